// The ControlData documents that the UI service answers for parameters of every kind in both data
// sets, with the control kind of each, and the age of device values on the replaceable clock.
#include "DeviceModel/parameters/BitEnumParameter.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/HARTIndexArray.h"
#include "DeviceModel/parameters/ImageParameter.h"
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/StringParameter.h"
#include "DeviceModel/parameters/ValueType.h"
#include "DeviceModel/uidescription/MenuBuilder.h"
#include "DeviceModel/uidescription/ParameterDescriptionBuilder.h"
#include "DeviceModel/uidescription/tests/UIServiceTestSupport.h"
#include "dtmframework/base/LanguageSupport.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Module.h"
#include "tools/common/GoldenText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace uiservice_test;

namespace {

// The one view with its own label for parameter 112; it is also part of that parameter's golden
// file name.
constexpr LONG kView = 1005010;

std::wstring ModuleFolder()
{
    wchar_t file[4096] = {};
    GetModuleFileNameW(nullptr, file, 4096);
    const std::wstring executable(file);
    // The trailing backslash is kept so that a relative path can be appended directly. Without any
    // backslash, npos + 1 wraps to 0 and the result is empty.
    return executable.substr(0, executable.rfind(L'\\') + 1);
}

class ControlDataGoldenTest : public ::testing::Test {
protected:
    // The parameters carry text keys as labels, so the texts are registered along with them before
    // any test asks for a description. The service comes last, because it is given pointers to the
    // data sets filled here.
    ControlDataGoldenTest()
    {
        static const wchar_t* const texts[][2] = {
            {L"SCALED_LABEL", L"Scaled"},
            {L"COUNT_LABEL", L"Count"},
            {L"RATIO_LABEL", L"Ratio"},
            {L"MODE_LABEL", L"Mode"},
            {L"MODE_OFF", L"Off"},
            {L"MODE_ON", L"On"},
            {L"VARIABLE_LABEL", L"Variable"},
            {L"ELEMENT_TEMPERATURE", L"Temperature"},
            {L"ELEMENT_PRESSURE", L"Pressure"},
            {L"STATUS_LABEL", L"Status"},
            {L"BIT_A", L"Bit A"},
            {L"BIT_B", L"Bit B"},
            {L"BIT_B_HELP", L"Help of bit B"},
            {L"TEXT_LABEL", L"Text"},
            {L"DATE_LABEL", L"Date"},
            {L"DAMPING_LABEL", L"Damping"},
            {L"DAMPING_VIEW_LABEL", L"Filter time"},
            {L"DAMPING_HELP", L"Time constant"},
            {L"UNIT_SECONDS", L"s"},
            {L"UNKNOWN_VALUE", L"Unknown"},
        };
        for (const auto& text : texts)
            GetLanguageSupport().AddText(_bstr_t(text[0]), _bstr_t(text[1]));
        GetLanguageSupport().AddText(L"IMAGE_KEY", _bstr_t((ModuleFolder() + L"Images\\pressure.bmp").c_str()));
        // Both sets get the same parameters, but several values differ, so an answer taken from
        // the wrong set does not match its golden file.
        for (CVirtualMemory* dataSet : {&m_sets.online, &m_sets.offline})
            Fill(*dataSet, dataSet == &m_sets.online);
        UIServiceCollaborators collaborators;
        collaborators.parameters = &m_sets.parameters;
        collaborators.commonServices = &m_sets.services;
        m_service = std::make_unique<CMenuBuilder>(collaborators);
    }

    static void Fill(CVirtualMemory& dataSet, bool online)
    {
        CParameterFactory factory(&dataSet, nullptr);
        CNumericParameter* scaled = factory.CreateNumericParameter(101, L"scaled", EUInt16);
        scaled->SetLabel(L"SCALED_LABEL");
        scaled->SetDisplayFormat(_bstr_t(L"%.2f"));
        scaled->SetMinimum(0, 0);
        scaled->SetMaximum(5000, 0);
        scaled->GetValueWrapper()->SetUInt16(online ? 2345 : 1234);
        CNumericParameter* count = factory.CreateNumericParameter(102, L"count", EUInt8);
        count->SetLabel(L"COUNT_LABEL");
        count->SetDisplayFormat(_bstr_t(L"%u"));
        count->SetMinimum(0, 0);
        count->SetMaximum(200, 0);
        count->GetValueWrapper()->SetUInt8(online ? 8 : 7);
        CNumericParameter* ratio = factory.CreateNumericParameter(103, L"ratio", EFloat);
        ratio->SetLabel(L"RATIO_LABEL");
        ratio->SetDisplayFormat(_bstr_t(L"%.1f"));
        ratio->SetMinimum(0, 0);
        ratio->SetMaximum(10, 0);
        ratio->GetValueWrapper()->SetFloat(online ? 3.5f : 2.5f);
        auto* mode = dynamic_cast<CEnum8Parameter*>(factory.CreateEnumParameter(104, L"mode", EEnum8));
        mode->SetLabel(L"MODE_LABEL");
        mode->AddPossibleValue(static_cast<BYTE>(0), L"MODE_OFF", L"");
        mode->AddPossibleValue(static_cast<BYTE>(1), L"MODE_ON", L"");
        // The online value 9 has no entry among the possible values 0 and 1, which covers an
        // enumeration value without a description. The offline value 1 is "On".
        mode->GetValueWrapper()->SetUInt8(online ? 9 : 1);
        // The index parameter 105 refers to this array by its id 46001, and its value 1 selects
        // the element labelled "Pressure".
        CHARTIndexArray* array = factory.CreateIndexArray(46001, L"deviceVariables");
        array->AddElement(0, 41000, L"ELEMENT_TEMPERATURE", L"");
        array->AddElement(1, 41001, L"ELEMENT_PRESSURE", L"");
        CNumericParameter* variable = factory.CreateIndexParameter(105, L"variable", 1, 46001);
        variable->SetLabel(L"VARIABLE_LABEL");
        variable->GetValueWrapper()->SetUInt8(1);
        CBitEnumParameter* status = factory.CreateBitEnumParameter(106, L"status", EBitEnum8);
        status->SetLabel(L"STATUS_LABEL");
        status->AddBit(1, L"BIT_A", L"");
        // Only this bit has a help text and, below, a status class, so the golden file shows a bit
        // with them next to one without.
        status->AddBit(2, L"BIT_B", L"BIT_B_HELP");
        status->SetBitStatusClass(2, 6);
        status->GetValueWrapper()->SetUInt8(2);
        _bstr_t message;
        CStringParameter* text = factory.CreateStringParameter(107, L"text", EPackedAscii, 8);
        text->SetLabel(L"TEXT_LABEL");
        text->SetFromEngineeringValue(online ? L"ONLINE" : L"OFFLINE", message);
        // No value is set here, so the golden file shows a string parameter as the factory leaves
        // it.
        factory.CreateStringParameter(108, L"octets", EOctetString, 8)->SetLabel(L"TEXT_LABEL");
        CValueWrapper* date = factory.CreateDateParameter(109, L"date")->GetValueWrapper();
        date->SetYear(1900 + 124);
        date->SetMonth(3);
        date->SetDay(5);
        // The chain above keeps only the value wrapper of the date, so the parameter is looked up
        // again by its id to get a label.
        dataSet.GetPrimitiveParameter(109)->SetLabel(L"DATE_LABEL");
        CNumericParameter* writeOnly = factory.CreateNumericParameter(110, L"write_only", EUInt8);
        writeOnly->SetLabel(L"COUNT_LABEL");
        // Parameters 110 and 111 differ from an ordinary number only in their handling, one write
        // and one read, so their golden files show what the handling alone changes.
        writeOnly->SetHandling(PARAMETER_HANDLING_WRITE);
        writeOnly->GetValueWrapper()->SetUInt8(55);
        CNumericParameter* readOnly = factory.CreateNumericParameter(111, L"read_only", EUInt8);
        readOnly->SetLabel(L"COUNT_LABEL");
        readOnly->SetHandling(PARAMETER_HANDLING_READ);
        readOnly->GetValueWrapper()->SetUInt8(66);
        // A negative id checks that the tag is written as an unsigned number; -254 appears as
        // 4294967042 in the golden file name.
        CStringParameter* tag = factory.CreateStringParameter(-254, L"tag", EPackedAscii, 8);
        tag->SetLabel(L"TEXT_LABEL");
        tag->SetFromEngineeringValue(L"PT-4711", message);
        factory.CreateImageParameter(60000, L"picture", L"IMAGE_KEY", 3);
        CNumericParameter* damping = factory.CreateNumericParameter(112, L"damping", EFloat);
        damping->SetLabel(L"DAMPING_LABEL");
        // This label applies to requests for kView only. Parameter 112 is therefore requested once
        // with that view and once with view 0.
        damping->SetLabelForContext(kView, _bstr_t(L"DAMPING_VIEW_LABEL"));
        damping->SetHelp(L"DAMPING_HELP");
        damping->SetConstantUnit(L"UNIT_SECONDS");
        damping->SetDisplayFormat(_bstr_t(L"%.1f"));
        damping->SetMinimum(0, 0);
        damping->SetMaximum(60, 0);
        damping->SetDynamic(true);
        damping->GetValueWrapper()->SetFloat(2);
        CNumericParameter* pin = factory.CreateNumericParameter(113, L"pin", EUInt16);
        pin->SetLabel(L"COUNT_LABEL");
        // The secret flag is the point of this parameter; the golden file fixes what may be shown
        // of the value 4711.
        pin->SetSecret(true);
        pin->GetValueWrapper()->SetUInt16(4711);
    }

    // The service holds pointers into the data sets. It is declared after them so that it is
    // destroyed first.
    TwoDataSets m_sets;
    std::unique_ptr<CUIServiceBase> m_service;
};

// The golden document of a request: tests/data/controldata/<online|offline>-<id>[-view<view>].xml,
// which the tests of the controls' parameter descriptors read as well.
std::wstring Golden(LONG dataSet, LONG view, LONG id)
{
    // Data set 2, view 1005010 and id 112 give "online-112-view1005010.xml". With view 0 the view
    // part is left out, and every data set other than 2 counts as offline.
    const std::string name = std::string(dataSet == 2 ? "online-" : "offline-") +
                             std::to_string(static_cast<ULONG>(id)) + (view ? "-view" + std::to_string(view) : "") +
                             ".xml";
    const std::string text = ReadTestData("controldata/" + name);
    // A fatal assertion cannot be used in a function that returns a value. A missing file is
    // reported by name here and the caller's comparison then runs against an empty text.
    EXPECT_FALSE(text.empty()) << name;
    return _bstr_t(text.c_str()).wstr();
}

} // namespace

TEST_F(ControlDataGoldenTest, EachKindOfParameterIsDescribedWithItsControlKind)
{
    struct Case {
        LONG dataSet;
        LONG view;
        LONG id;
        LONG kind;
    };
    // The last two rows expect the unknown kind: 46001 is the index array, which is no control,
    // and 4711 was never created. Both still have a golden document, so an unknown id must be
    // answered, not refused.
    const Case cases[] = {
        {2, 0, 101, CONTROL_KIND_NUMERIC},     {1, 0, 101, CONTROL_KIND_NUMERIC},
        {2, 0, 102, CONTROL_KIND_NUMERIC},     {1, 0, 103, CONTROL_KIND_NUMERIC},
        {2, 0, 104, CONTROL_KIND_ENUMERATION}, {1, 0, 104, CONTROL_KIND_ENUMERATION},
        {2, 0, 105, CONTROL_KIND_ENUMERATION}, {2, 0, 106, CONTROL_KIND_BIT_ENUMERATION},
        {1, 0, 107, CONTROL_KIND_STRING},      {2, 0, 108, CONTROL_KIND_STRING},
        {2, 0, 109, CONTROL_KIND_DATE_TIME},   {2, 0, 110, CONTROL_KIND_NUMERIC},
        {2, 0, 111, CONTROL_KIND_NUMERIC},     {2, 0, -254, CONTROL_KIND_STRING},
        {2, kView, 112, CONTROL_KIND_NUMERIC}, {1, 0, 112, CONTROL_KIND_NUMERIC},
        {1, 0, 113, CONTROL_KIND_NUMERIC},     {2, 0, 46001, CONTROL_KIND_UNKNOWN},
        {2, 0, 4711, CONTROL_KIND_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dataSet) + "/" + std::to_string(c.id));
        // The kind starts at -1 for every case, so a result left over from the previous case
        // cannot pass for a new one.
        LONG kind = -1;
        EXPECT_EQ(m_service->GetParameterDescription(c.dataSet, c.view, c.id, &kind).wstr(),
                  Golden(c.dataSet, c.view, c.id));
        EXPECT_EQ(kind, c.kind);
    }
    // The image's path is the test program's folder.
    LONG kind = -1;
    // The expected text is put together here because it contains the folder of the running test
    // program, which no stored file could know. The action id 3 is the one given to the factory in
    // Fill.
    EXPECT_EQ(m_service->GetParameterDescription(2, 0, 60000, &kind).wstr(),
              L"<ControlData tag=\"60000\" name=\"\" label=\"\" value=\"\" unit=\"\" dynamic=\"0\" available=\"1\" "
              L"enabled=\"1\" modified=\"0\" imagePath=\"" +
                  ModuleFolder() + L"Images\\pressure.bmp\" actionId=\"3\"/>");
    EXPECT_EQ(kind, CONTROL_KIND_UNKNOWN);
}

TEST_F(ControlDataGoldenTest, AnOnlineDeviceValueTooOldOnTheClockIsNotAvailableUntilTheLimitIsLifted)
{
    auto clock = std::make_shared<platform::ManualClock>();
    // The manual clock replaces the real one only for this scope, so time moves solely by the
    // Advance calls below.
    platform::ScopedClockForTesting useIt(clock);
    clock->SetUtc(1709636400000); // 2024-03-05 11:00:00 UTC
    // Read as a little-endian float these bytes are 0x40400000, which is 3.0. The last check of
    // this test looks for that value.
    const BYTE bytes[4] = {0, 0, 0x40, 0x40};
    for (CVirtualMemory* dataSet : {&m_sets.online, &m_sets.offline})
        dataSet->SetParameterData(112, bytes); // received from the device now
    const auto available = [this](LONG dataSet) {
        const std::wstring text = m_service->GetParameterDescription(dataSet, 0, 112).wstr();
        // The searched text is 11 characters long, so at + 11 is the first character of the
        // attribute value, 0 or 1. A missing attribute gives a text that equals neither.
        const size_t at = text.find(L"available=\"");
        return at == std::wstring::npos ? std::wstring(L"<missing>") : text.substr(at + 11, 1);
    };
    // Times are in milliseconds. The limit itself still counts as fresh: 10000 passes, 11000 does
    // not.
    clock->Advance(10000);
    EXPECT_EQ(available(2), L"1") << "10 s is within the limit";
    clock->Advance(1000);
    EXPECT_EQ(available(2), L"0") << "11 s is older than the limit";
    EXPECT_EQ(available(1), L"1") << "an offline value is never too old";
    // The age is judged at each request and not stored. Lifting the limit makes the same old value
    // available again, and setting it back to 10 makes it unavailable without new data.
    m_service->SetValueAgeLimit(-1);
    EXPECT_EQ(available(2), L"1");
    clock->Advance(1000000000);
    EXPECT_EQ(available(2), L"1") << "no limit while a device method runs";
    m_service->SetValueAgeLimit(10);
    EXPECT_EQ(available(2), L"0");
    EXPECT_EQ(available(1), L"1");
    EXPECT_EQ(m_service->GetParameterDescription(1, 0, 112).wstr().find(L"refreshing"), std::wstring::npos);

    // The offline builder of the instance values keeps its 10 s, whatever the limit.
    m_service->SetValueAgeLimit(-1);
    // The list names parameter 112 twice, once from the offline instance set and once from the
    // online set. Both values are long past 10 s, so neither the lifted limit nor the offline
    // builder may mark one unavailable.
    const std::wstring instance =
        m_service
            ->GetViewDataForControls(2, 0,
                                     L"<ListOfControls><Control tag='112' showInstanceDatasetIcon='1'/>"
                                     L"<Control tag='112'/></ListOfControls>")
            .wstr();
    EXPECT_EQ(instance.find(L"available=\"0\""), std::wstring::npos) << "offline values are not aged";
    EXPECT_NE(instance.find(L"value=\"3.0\""), std::wstring::npos) << instance;
}
