/*
 * Runs one fuzz input against a parameter picked from a fixed data set, types the input's text
 * into it and reports the first property that does not hold. An empty result means that the input
 * passed or held no bytes. Otherwise the result names the parameter's value type and what went
 * wrong. The data set lives for the whole process, so the chosen parameter is put back to its
 * default before typing; without that a result would depend on the inputs run before.
 */
#include "DeviceModel/parameters/fuzz/ParameterTextFuzzEntry.h"

#include "DeviceModel/parameters/BitEnumParameter.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/StringParameter.h"
#include "DeviceModel/parameters/ValueType.h"
#include "DeviceModel/parameters/tests/ModelTestSupport.h"
#include "platform/com/Text.h"

#include <vector>

namespace model::fuzz {

namespace {

// A data set with one parameter of each type that takes typed text.
class TextInputDataSet {
public:
    TextInputDataSet()
    {
        model_test::InstallModelTexts();
        // The factory ends with this constructor, while the pointers it returned stay in use for
        // as long as the data set.
        CParameterFactory factory(&m_dataSet, &m_services);
        LONG id = 1;
        for (LONG type : {10, 11, 12, 13, 18, 19, 20, 21, 50, 51})
            m_parameters.push_back(factory.CreateNumericParameter(id++, L"number", type));
        // Ranges, a scale and display formats as device descriptions give them.
        auto* scaled = factory.CreateNumericParameter(id++, L"scaled", 50);
        scaled->SetScale(0.1);
        scaled->SetOffset(-40);
        scaled->AddRange(-4, 100);
        // Two decimals can drop digits of the typed number, so a typed 1.234 may show as 1.23. The
        // entry function therefore compares shown texts with each other and not with the typed
        // one.
        scaled->SetDisplayFormat(L"%.2f");
        m_parameters.push_back(scaled);
        auto* ranged = factory.CreateNumericParameter(id++, L"ranged", 19);
        // The two ranges leave a gap: 500 lies between the lowest and the highest limit but in
        // neither range.
        ranged->AddRange(-100, 100);
        ranged->AddRange(1000, 2000);
        m_parameters.push_back(ranged);
        auto* precise = factory.CreateNumericParameter(id++, L"precise", 51);
        precise->SetDisplayFormat(L"%.6g");
        m_parameters.push_back(precise);

        // The factory returns the common base class, and the cast is unchecked, so the class must
        // match the type code: 60 goes with CEnum8Parameter, 61 with CEnum16Parameter, 62 with
        // CEnum24Parameter and 63 with CEnum32Parameter.
        auto* enum8 = static_cast<CEnum8Parameter*>(factory.CreateEnumParameter(id++, L"enum8", 60));
        enum8->AddPossibleValue(BYTE{0}, L"off", L"");
        enum8->AddPossibleValue(BYTE{7}, L"on", L"");
        m_parameters.push_back(enum8);
        auto* enum16 = static_cast<CEnum16Parameter*>(factory.CreateEnumParameter(id++, L"enum16", 61));
        enum16->AddPossibleValue(WORD{300}, L"wide", L"");
        m_parameters.push_back(enum16);
        auto* enum24 = static_cast<CEnum24Parameter*>(factory.CreateEnumParameter(id++, L"enum24", 62));
        enum24->AddPossibleValue(DWORD{0x123456}, L"large", L"");
        m_parameters.push_back(enum24);
        auto* enum32 = static_cast<CEnum32Parameter*>(factory.CreateEnumParameter(id++, L"enum32", 63));
        // The largest DWORD, 4294967295 in decimal, does not fit a signed 32-bit number, so the
        // text conversion has to work unsigned.
        enum32->AddPossibleValue(DWORD{0xFFFFFFFF}, L"all", L"");
        m_parameters.push_back(enum32);
        for (LONG type : {70, 71, 72, 73}) {
            CBitEnumParameter* bits = factory.CreateBitEnumParameter(id++, L"bits", type);
            bits->AddBit(0x01, L"first", L"");
            bits->AddBit(0x80, L"last", L"");
            m_parameters.push_back(bits);
        }
        m_parameters.push_back(factory.CreateStringParameter(id++, L"packed", 80, 8));
        m_parameters.push_back(factory.CreateStringParameter(id++, L"ascii", 81, 8));
        m_parameters.push_back(factory.CreateStringParameter(id++, L"bitstring", 82, 16));
        m_parameters.push_back(factory.CreateStringParameter(id++, L"octets", 83, 4));
        m_parameters.push_back(factory.CreateDateParameter(id++, L"date"));
        m_parameters.push_back(factory.CreateHartTimeParameter(id++, L"time"));
    }

    // The remainder makes any byte a valid choice: with 27 parameters, byte 26 picks the last one
    // and byte 28 picks index 1. Adding or moving a parameter in the constructor changes which one
    // a stored input chooses.
    CParameterBase* Parameter(std::uint8_t choice) const { return m_parameters[choice % m_parameters.size()]; }
    // The model's log records of earlier inputs are of no use and would only pile up.
    void ForgetLog() { m_services.logger.records.clear(); }

private:
    // Must stay declared before m_dataSet, which takes its address on construction and is
    // destroyed first.
    model_test::TestCommonServices m_services;
    CVirtualMemory m_dataSet{nullptr, &m_services, L"OfflineParameters", false};
    std::vector<CParameterBase*> m_parameters;
};

// Copies the bytes, so that the snapshot keeps the old value when the parameter changes
// afterwards.
std::vector<BYTE> Bytes(CParameterBase* parameter)
{
    const BYTE* data = parameter->GetData();
    return std::vector<BYTE>(data, data + parameter->GetSize());
}

std::string Describe(CParameterBase* parameter)
{
    return platform::ToUtf8(ValueTypeToString(static_cast<CPrimitiveParameter*>(parameter)->GetValueType()).wstr());
}

} // namespace

std::string ParameterTextFuzzEntry(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return {};
    // Built once: each input starts from the chosen parameter's default value.
    static TextInputDataSet dataSet;
    CParameterBase* parameter = dataSet.Parameter(data[0]);
    static_cast<CPrimitiveParameter*>(parameter)->ApplyDefaultValue();
    dataSet.ForgetLog();
    // A one-byte input leaves no text, so it tests typing an empty string.
    const _bstr_t typed(platform::FromUtf8(reinterpret_cast<const char*>(data + 1), size - 1));

    const std::vector<BYTE> before = Bytes(parameter);
    const std::wstring shownBefore = parameter->GetEngineeringValue().wstr();
    _bstr_t message;
    if (!parameter->SetFromEngineeringValue(typed, message)) {
        if (message.length() == 0)
            return Describe(parameter) + ": refused without a message";
        // The bytes and the shown text are compared separately, since a refused text could alter
        // one of them without the other.
        if (Bytes(parameter) != before || parameter->GetEngineeringValue().wstr() != shownBefore)
            return Describe(parameter) + ": a refused text changed the value";
        return {};
    }

    // The shown text may be a normal form of the typed one ("-0.00" typed shows as "0.00"), so the
    // text settles after one round: from then on typing the shown text shows it unchanged.
    std::wstring shown = parameter->GetEngineeringValue().wstr();
    // Round 0 asks only that the shown text is accepted; the text may still change. Round 1 types
    // the result and requires it back unchanged. Texts that go A, B, B pass, while A, B, C is
    // reported.
    for (int round = 0; round < 2; ++round) {
        _bstr_t again;
        if (!parameter->SetFromEngineeringValue(_bstr_t(shown), again))
            return Describe(parameter) + ": refuses the value it shows, \"" + platform::ToUtf8(shown) +
                   "\": " + platform::ToUtf8(again.wstr());
        const std::wstring next = parameter->GetEngineeringValue().wstr();
        if (round == 1 && next != shown)
            return Describe(parameter) + ": the shown value \"" + platform::ToUtf8(shown) + "\" shows as \"" +
                   platform::ToUtf8(next) + "\" when typed";
        shown = next;
    }
    return {};
}

} // namespace model::fuzz
