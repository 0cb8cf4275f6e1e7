// The value-type names of the user-interface side: every name in any case of its letters, the
// names without code, and the same under a Turkish locale, whose lower case of "I" is a dotless i.
#include "uiframework/editmodel/ValueType.h"
#include "uiframework/editmodel/NumericParameterDescriptor.h"
#include "uiframework/editmodel/tests/DescriptorTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cwctype>
#include <string>

using namespace editmodel_test;

namespace {

struct Name {
    const wchar_t* lower;
    const wchar_t* dtm; // as the DTM writes it
    EValueType code;
};

const Name kNames[] = {
    {L"euint8", L"EUInt8", EUInt8},
    {L"euint16", L"EUInt16", EUInt16},
    {L"euint24", L"EUInt24", EUInt24},
    {L"euint32", L"EUInt32", EUInt32},
    {L"eint8", L"EInt8", EInt8},
    {L"eint16", L"EInt16", EInt16},
    {L"eint24", L"EInt24", EInt24},
    {L"eint32", L"EInt32", EInt32},
    {L"efloat", L"EFloat", EFloat},
    {L"edouble", L"EDouble", EDouble},
    {L"eenum8", L"EEnum8", EEnum8},
    {L"eenum16", L"EEnum16", EEnum16},
    {L"eenum24", L"EEnum24", EEnum24},
    {L"eenum32", L"EEnum32", EEnum32},
    {L"ebitenum8", L"EBitEnum8", EBitEnum8},
    {L"ebitenum16", L"EBitEnum16", EBitEnum16},
    {L"ebitenum24", L"EBitEnum24", EBitEnum24},
    {L"ebitenum32", L"EBitEnum32", EBitEnum32},
    {L"epackedascii", L"EPackedAscii", EPackedAscii},
    {L"eascii", L"EAscii", EAscii},
    {L"edate", L"EDate", EDate},
    {L"etime", L"ETime", ETime},
    {L"ebitstring", L"EBitString", EBitString},
    {L"effvisible", L"EFFVisible", EFFVisible},
    {L"efftimevalue", L"EFFTimeValue", EFFTimeValue},
    {L"effdateandtime", L"EFFDateAndTime", EFFDateAndTime},
    {L"effduration", L"EFFDuration", EFFDuration},
    {L"effvaluearray", L"EFFValueArray", EFFValueArray},
    {L"eboolean", L"EBoolean", EBoolean},
    {L"eindex8", L"EIndex8", EIndex8},
    {L"eindex16", L"EIndex16", EIndex16},
    {L"eindex24", L"EIndex24", EIndex24},
    {L"eindex32", L"EIndex32", EIndex32},
    {L"eunknownvaluetype", L"EUnknownValueType", EUnknownValueType},
    {L"eharttime", L"EHARTTime", EHartTime},
};

// Names of the DTM that the user-interface side has no code for.
const wchar_t* const kUnnamed[] = {L"EUInt64", L"EInt40", L"EOctetString", L"ECustomDate", L"", L"EUInt8 ", L"uint8"};

std::wstring Upper(const wchar_t* text)
{
    std::wstring upper(text);
    for (wchar_t& c : upper)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    return upper;
}

// The value type a descriptor reads from a ControlData element of that name.
EValueType ReadByDescriptor(const std::wstring& name)
{
    const CNumericParameterDescriptor descriptor(2, 1, nullptr,
                                                 _bstr_t((L"<ControlData valueType=\"" + name + L"\"/>").c_str()));
    return descriptor.GetValueType();
}

void ExpectEveryName()
{
    for (const Name& name : kNames) {
        for (const std::wstring& text : {std::wstring(name.lower), Upper(name.lower), std::wstring(name.dtm)}) {
            SCOPED_TRACE(_bstr_t(text.c_str()).utf8());
            EXPECT_EQ(ParseValueType(text.c_str()), name.code);
            EXPECT_EQ(ParseValueTypeText(_bstr_t(text.c_str())), name.code);
            EXPECT_EQ(ReadByDescriptor(text), name.code);
        }
    }
    for (const wchar_t* text : kUnnamed) {
        SCOPED_TRACE(_bstr_t(text).utf8());
        EXPECT_EQ(Outcome([&] { ParseValueType(text); }), "std: Can't convert the passed string to EValueType");
        EXPECT_EQ(Outcome([&] { ParseValueTypeText(_bstr_t(text)); }),
                  "std: Can't convert the passed string to EValueType");
        EXPECT_EQ(ReadByDescriptor(text), EUnknownValueType);
    }
}

// Sets the Turkish locale for its lifetime, from the system's locales or from those the build made.
class TurkishLocale {
public:
    TurkishLocale()
    {
        const char* previous = std::setlocale(LC_ALL, nullptr);
        m_previous = previous ? previous : "C";
        m_set = std::setlocale(LC_ALL, "tr_TR.UTF-8") != nullptr;
        if (!m_set) {
            setenv("LOCPATH", ZELK_TEST_LOCALES, 1);
            m_set = std::setlocale(LC_ALL, "tr_TR.UTF-8") != nullptr;
        }
    }
    ~TurkishLocale()
    {
        std::setlocale(LC_ALL, m_previous.c_str());
        unsetenv("LOCPATH");
    }
    bool IsSet() const { return m_set; }

private:
    std::string m_previous;
    bool m_set = false;
};

} // namespace

TEST(ValueType, EveryNameGivesItsCodeInAnyCase)
{
    ExpectEveryName();
}

TEST(ValueType, EveryNameGivesItsCodeUnderATurkishLocale)
{
    TurkishLocale locale;
    ASSERT_TRUE(locale.IsSet()) << "no tr_TR.UTF-8 locale, neither the system's nor in " << ZELK_TEST_LOCALES;
    ASSERT_EQ(std::towlower(L'I'), L'\u0131') << "the locale lower-cases I to a dotless i";
    ExpectEveryName();
}

TEST(ValueType, TheTextIsNotChanged)
{
    wchar_t text[] = L"EUInt8";
    EXPECT_EQ(ParseValueType(text), EUInt8);
    EXPECT_EQ(std::wstring(text), L"EUInt8");
    const _bstr_t shared(L"EFLOAT");
    const _bstr_t copy = shared;
    EXPECT_EQ(ParseValueTypeText(copy), EFloat);
    EXPECT_EQ(shared.wstr(), L"EFLOAT");
}

TEST(ValueType, OnlyAsciiLettersAreFolded)
{
    // A capital dotted I is no I: the name does not match, whatever a locale would make of it.
    EXPECT_EQ(Outcome([] { ParseValueType(L"E\u0130NT8"); }), "std: Can't convert the passed string to EValueType");
    EXPECT_EQ(Outcome([] { ParseValueType(L"e\u0131nt8"); }), "std: Can't convert the passed string to EValueType");
    EXPECT_EQ(Outcome([] { ParseValueTypeText(_bstr_t(std::wstring(L"euint8\0x", 8))); }),
              "std: Can't convert the passed string to EValueType");
}
