// The built-ins without a page: numbers and parameters assigned to parameters, and language
// texts copied into a method's byte buffer.
#include "DeviceModel/methods/BuiltInGetDictionaryString.h"
#include "DeviceModel/methods/BuiltInValueAssign.h"
#include "DeviceModel/methods/BuiltInVarAssign.h"
#include "DeviceModel/methods/tests/MethodTestBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace method_test;

namespace {

class Assignments : public ::testing::Test, public MethodDataSet {
protected:
    // Runs the built-in once and hands back its result: 1 when the number was stored, 0 when it
    // was refused. What the parameter holds afterwards is checked separately through Value().
    LONG Assign(LONG id, double value)
    {
        CBuiltInValueAssign builtIn(&online, id, value);
        builtIn.Execute();
        return builtIn.GetResult();
    }
};

TEST_F(Assignments, ANumberIsSetWhenTheTypeCanHoldItAndRefusedOtherwise)
{
    struct Case {
        LONG id;
        double value;
        LONG result;
        const wchar_t* stored;
    };
    // Each integer type is tried at a limit and one step beyond it. Fractions are cut toward zero
    // before the range counts: 3.9 gives 3, -1.5 gives -1, and -0.5 still fits an unsigned type as
    // 0, whereas -1 is refused. The enumerations differ: 0.5 is refused there and not cut to the
    // entry 0.
    const Case cases[] = {
        {kUInt8, 3.9, 1, L"3"},
        {kUInt8, 255, 1, L"255"},
        {kUInt8, -0.5, 1, L"0"},
        {kUInt8, 300, 0, L"7"},
        {kUInt8, -1, 0, L"7"},
        {kUInt16, 65535, 1, L"65535"},
        {kUInt16, 65536, 0, L"7"},
        {kUInt24, 16777215, 1, L"16777215"},
        {kUInt24, 16777216, 0, L"7"},
        {kUInt32, 4294967295.0, 1, L"4294967295"},
        {kUInt32, 4294967296.0, 0, L"7"},
        {kInt8, -128, 1, L"-128"},
        {kInt8, 128, 0, L"7"},
        {kInt16, -1.5, 1, L"-1"},
        {kInt16, 40000, 0, L"7"},
        {kInt24, -8388608, 1, L"-8388608"},
        {kInt24, 8388608, 0, L"7"},
        {kInt32, -2147483648.0, 1, L"-2147483648"},
        {kInt32, 2147483648.0, 0, L"7"},
        {kUInt8, NAN, 0, L"7"},
        {kUInt8, INFINITY, 0, L"7"},
        // Enumerations take one of their entries.
        {kEnum8, 1, 1, L"1"},
        {kEnum8, 2, 0, L"0"},
        {kEnum8, 0.5, 0, L"0"},
        {kEnum8, 256, 0, L"0"},
        {kEnum16, 300, 1, L"300"},
        {kEnum16, 10, 1, L"10"},
        {kEnum16, 2, 0, L"1"},
        // No number goes into a text or a bit enumeration; an unknown id sets nothing.
        {kAscii, 5, 0, L""},
        {kDeviceStatus, 1, 0, L"0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_wstring(c.id) + L" " + std::to_wstring(c.value));
        // The start value is what a refused assignment must leave behind, so it has to differ from
        // what a wrong write would store. Numbers start at 7; the enumerations need one of their
        // own entries, 0 and 1. The text and the bit enumeration keep what the data set gave them,
        // which the table expects as empty and 0.
        if (c.id == kEnum8)
            Set(kEnum8, L"0");
        else if (c.id == kEnum16)
            Set(kEnum16, L"1");
        else if (c.id != kAscii && c.id != kDeviceStatus)
            Set(c.id, L"7");
        EXPECT_EQ(Assign(c.id, c.value), c.result);
        EXPECT_EQ(Value(c.id), c.stored);
    }
    // An id without a parameter answers 0 and raises nothing.
    EXPECT_EQ(Assign(4242, 1), 0);
}

TEST_F(Assignments, FloatingPointValues)
{
    EXPECT_EQ(Assign(kFloat, 2.5), 1);
    // The text is parsed back before comparing, so the test does not depend on how many digits the
    // value's format shows.
    EXPECT_FLOAT_EQ(static_cast<float>(std::wcstod(Value(kFloat).c_str(), nullptr)), 2.5f);
    Set(kFloat, L"1");
    // 1e39 lies beyond the largest float, about 3.4e38, though a double holds it; it is refused
    // and not stored as infinity, and the 1 set before stays.
    EXPECT_EQ(Assign(kFloat, 1e39), 0);
    EXPECT_FLOAT_EQ(static_cast<float>(std::wcstod(Value(kFloat).c_str(), nullptr)), 1.0f);
    EXPECT_EQ(Assign(kDouble, 1e300), 1);
    // Read from the value wrapper and not from text, so that no formatting rounds the number.
    EXPECT_DOUBLE_EQ(Parameter(kDouble)->GetValueWrapper()->GetDouble(), 1e300);
}

TEST_F(Assignments, AParameterGoesIntoAParameterOfTheSameValueTypeOnly)
{
    Set(kFloat, L"3.5");
    Set(kOtherFloat, L"1");
    Set(kUInt8, L"9");
    CBuiltInVarAssign same(&online, kOtherFloat, kFloat);
    same.Execute();
    EXPECT_EQ(same.GetResult(), 1);
    // The two started as 1 and 3.5, so equal texts prove that the copy took place.
    EXPECT_EQ(Value(kOtherFloat), Value(kFloat));

    // The value types decide, not the number: as a plain number 3.5 would go into this parameter
    // as 3, but from a float parameter it is refused and the 9 stays.
    CBuiltInVarAssign other(&online, kUInt8, kFloat);
    other.Execute();
    EXPECT_EQ(other.GetResult(), 0);
    EXPECT_EQ(Value(kUInt8), L"9");

    CBuiltInVarAssign unknown(&online, kUInt8, 4242);
    unknown.Execute();
    EXPECT_EQ(unknown.GetResult(), 0);
    EXPECT_EQ(Value(kUInt8), L"9");
}

TEST(DictionaryString, TheTextIsCutToTheBufferAndKeepsItsCharacters)
{
    InstallIdentityTexts();
    GetLanguageSupport().AddText(_bstr_t(L"TEST_HELLO"), _bstr_t(L"Hello"));
    GetLanguageSupport().AddText(_bstr_t(L"TEST_GREETING"), _bstr_t(L"Grüße"));
    struct Case {
        const wchar_t* key;
        LONG size;
        std::vector<unsigned char> bytes;
    };
    // "Hello" has five bytes: a buffer of 5 is filled without a closing zero, and one of 8 is
    // padded with three. The greeting has seven bytes; a size of 3 would end inside the two-byte
    // ü, so that byte becomes 0, while a size of 4 ends just behind it.
    const Case cases[] = {
        {L"TEST_HELLO", 3, {'H', 'e', 'l'}},
        {L"TEST_HELLO", 5, {'H', 'e', 'l', 'l', 'o'}},
        {L"TEST_HELLO", 8, {'H', 'e', 'l', 'l', 'o', 0, 0, 0}},
        // UTF-8, never a character cut in two.
        {L"TEST_GREETING", 8, {'G', 'r', 0xC3, 0xBC, 0xC3, 0x9F, 'e', 0}},
        {L"TEST_GREETING", 3, {'G', 'r', 0}},
        {L"TEST_GREETING", 4, {'G', 'r', 0xC3, 0xBC}},
    };
    for (const Case& c : cases) {
        // Two bytes more than the built-in is told of, filled with 0xAA, make a write past the end
        // visible.
        std::vector<unsigned char> buffer(static_cast<std::size_t>(c.size) + 2, 0xAA);
        CBuiltInGetDictionaryString builtIn(c.key);
        builtIn.CopyTo(buffer.data(), c.size);
        EXPECT_TRUE(builtIn.Exists());
        EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + c.size), c.bytes) << c.key << c.size;
        // Nothing beyond the buffer's size is written.
        EXPECT_EQ(buffer[static_cast<std::size_t>(c.size)], 0xAA);
    }
}

TEST(DictionaryString, AMissingKeyIsNoTextOfTheLanguage)
{
    InstallIdentityTexts();
    CBuiltInGetDictionaryString builtIn(L"TEST_NO_SUCH_KEY");
    EXPECT_FALSE(builtIn.Exists());
    // The text for a missing key contains the key but is not the bare key, so Exists() is what
    // tells a missing text from a found one.
    EXPECT_NE(builtIn.GetText().wstr().find(L"TEST_NO_SUCH_KEY"), std::wstring::npos);
    EXPECT_NE(builtIn.GetText().wstr(), L"TEST_NO_SUCH_KEY");
}

} // namespace
