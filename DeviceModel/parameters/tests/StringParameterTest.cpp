/*
 * Exercises string parameters with type codes 80 to 83: packed six-bit text, one-byte characters,
 * bit strings and hexadecimal octets. The factory places each parameter in a fresh data set; the
 * tests then feed it typed text, raw bytes or wrapper text and compare the stored bytes with the
 * text shown back. Typed input that is refused returns false with a message and leaves the value
 * as it was, whereas bad default and wrapper texts throw.
 */
#include "DeviceModel/parameters/StringParameter.h"
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/tests/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

using namespace model_test;
using Bytes = std::vector<BYTE>;

namespace {

class StringParameterFixture : public ::testing::Test {
protected:
    void SetUp() override { InstallModelTexts(); }
    // The pointer stays valid only as long as the fixture's data set, so the tests neither delete
    // nor keep it.
    CStringParameter* Create(LONG typeCode, DWORD length, LONG id = 1)
    {
        return CParameterFactory(&dataSet, &services).CreateStringParameter(id, L"Text", typeCode, length);
    }
    // Takes GetSize() bytes, which is the stored size and not the declared length: 8 packed
    // characters give 6 bytes, 8 bits give 1.
    static Bytes ValueBytes(CStringParameter* parameter)
    {
        const BYTE* data = parameter->GetData();
        return Bytes(data, data + parameter->GetSize());
    }

    // Declared before the data set, which receives its address, so that it is destroyed after it.
    TestCommonServices services;
    CVirtualMemory dataSet{nullptr, &services, L"OnlineParameters", true};
};

// In a refused case the bytes and the shown text describe the untouched initial value, because
// each case starts with a newly created parameter.
struct TextCase {
    LONG typeCode;
    // Counts characters for codes 80 and 81, bits for 82 and bytes for 83, where each byte takes
    // two hex digits of text.
    DWORD length;
    const wchar_t* text;
    bool accepted;
    Bytes bytes;          // afterwards
    const wchar_t* shown; // engineering value afterwards
    const wchar_t* message;
};

class StringTextInput : public StringParameterFixture, public ::testing::WithParamInterface<TextCase> {};

} // namespace

TEST_P(StringTextInput, EncodesOrRefusesTypedText)
{
    const TextCase& c = GetParam();
    CStringParameter* parameter = Create(c.typeCode, c.length);
    _bstr_t message(L"");
    EXPECT_EQ(c.accepted, parameter->SetFromEngineeringValue(c.text, message));
    EXPECT_EQ(c.bytes, ValueBytes(parameter));
    EXPECT_EQ(std::wstring(c.shown), parameter->GetEngineeringValue().wstr());
    EXPECT_EQ(std::wstring(c.message), message.wstr());
}

// Packed text is upper-cased, padded with spaces and cut to six bits per character: "ab" becomes
// 000001 000010 100000 100000, which is 04 28 20, and four more spaces give 82 08 20. One-byte
// text is padded with zeros instead, and U+0100 is refused because it does not fit a byte. Bit
// strings and octets need their exact length; a text that is too short gets the same "At most"
// message as one that is too long.
INSTANTIATE_TEST_SUITE_P(
    AllEncodings, StringTextInput,
    ::testing::Values(TextCase{80, 8, L"ab", true, {0x04, 0x28, 0x20, 0x82, 0x08, 0x20}, L"AB", L""},
                      TextCase{80, 4, L"ABCD", true, {0x04, 0x20, 0xC4}, L"ABCD", L""},
                      TextCase{80, 4, L"", true, {0x82, 0x08, 0x20}, L"", L""},
                      TextCase{80, 8, L"abcdefghi", false, {0, 0, 0, 0, 0, 0}, L"????????", L"At most 8"},
                      TextCase{80, 8, L"a~", false, {0, 0, 0, 0, 0, 0}, L"????????", L"Invalid packed ASCII"},
                      TextCase{81, 4, L"ab", true, {0x61, 0x62, 0x00, 0x00}, L"ab", L""},
                      TextCase{81, 4, L"12345", false, {0, 0, 0, 0}, L"", L"At most 4"},
                      TextCase{81, 4, L"a\u0100", false, {0, 0, 0, 0}, L"", L"Invalid ASCII"},
                      TextCase{81, 4, L"\u00e9t\u00e9", true, {0xE9, 0x74, 0xE9, 0x00}, L"\u00e9t\u00e9", L""},
                      TextCase{82, 8, L"10000001", true, {0x81}, L"10000001", L""},
                      TextCase{82, 8, L"1000", false, {0x00}, L"00000000", L"At most 8"},
                      TextCase{82, 8, L"1000000x", false, {0x00}, L"00000000", L"Invalid bit string"},
                      TextCase{83, 2, L"0a1b", true, {0x0A, 0x1B}, L"0A1B", L""},
                      TextCase{83, 2, L"0A1", false, {0x00, 0x00}, L"0000", L"At most 2"},
                      TextCase{83, 2, L"0G00", false, {0x00, 0x00}, L"0000", L"Invalid octets"}));

// Four packed characters fill three bytes and eight bits fill one, so 6 characters (36 bits) and
// 12 or 7 bits would end inside a byte. The refusal must come before the data set has changed: no
// parameter added, no buffer space taken.
TEST_F(StringParameterFixture, LengthsThatDoNotFillWholeUnitsAreRefusedAtCreation)
{
    for (const auto& [typeCode, length] : {std::pair<LONG, DWORD>{80, 6}, {82, 12}, {82, 7}}) {
        SCOPED_TRACE(testing::Message() << "type " << typeCode << " length " << length);
        EXPECT_THROW(Create(typeCode, length), std::range_error);
        EXPECT_EQ(0, dataSet.GetAddedCount());
        EXPECT_EQ(0u, dataSet.GetBuffer(false)->GetSize());
    }
}

TEST_F(StringParameterFixture, BitStringOfSeveralBytesTakesItsOwnValueBack)
{
    CStringParameter* bits = Create(82, 16);
    _bstr_t message(L"");
    ASSERT_TRUE(bits->SetFromEngineeringValue(L"1000000000000011", message)) << message.wstr();
    // The first character is the highest bit of the first byte: 10000000 is 0x80 and 00000011 is
    // 0x03.
    EXPECT_EQ((Bytes{0x80, 0x03}), ValueBytes(bits));
    // The shown text must itself be valid input, so writing it back unchanged still counts as
    // accepted.
    EXPECT_TRUE(bits->SetFromEngineeringValue(bits->GetEngineeringValue(), message)) << message.wstr();
    EXPECT_EQ(std::wstring(L"1000000000000011"), bits->GetEngineeringValue().wstr());
}

TEST_F(StringParameterFixture, AsciiValuesAreShownTrimmedAndEndAtAZeroByte)
{
    CStringParameter* parameter = Create(81, 4);
    const BYTE spaced[] = {0x20, 0x41, 0x42, 0x20};
    parameter->SetData(spaced);
    EXPECT_EQ(std::wstring(L"AB"), parameter->GetEngineeringValue().wstr());
    // The text ends at the zero byte, so 0x42 is not shown, and 0xFF leaves no character either.
    // This time the value is read through the wrapper.
    const BYTE cut[] = {0x41, 0xFF, 0x00, 0x42};
    parameter->SetData(cut);
    EXPECT_EQ(std::wstring(L"A"), parameter->GetValueWrapper()->GetValueText().wstr());
}

TEST_F(StringParameterFixture, RewritingTheSameTextNotifiesNothing)
{
    CStringParameter* parameter = Create(80, 8);
    RecordingObserver observer;
    parameter->AddObserver(&observer);
    _bstr_t message(L"");
    parameter->SetFromEngineeringValue(L"TAG", message);
    // Upper-casing gives the same bytes as "TAG", so the second write changes nothing and the
    // observer keeps its single update.
    parameter->SetFromEngineeringValue(L"tag", message);
    EXPECT_EQ(1u, observer.updated.size());
}

TEST_F(StringParameterFixture, DefaultTextsAreCheckedAndApplied)
{
    CStringParameter* tag = Create(80, 8, 1);
    // Unlike typed text, a default is not upper-cased for the caller: lower case is refused, and
    // so are nine characters for a length of eight.
    EXPECT_THROW(tag->SetDefaultValue(L"abc"), std::invalid_argument);
    EXPECT_THROW(tag->SetDefaultValue(L"ABCDEFGHI"), std::invalid_argument);
    tag->SetDefaultValue(L"PT-100");
    tag->ApplyDefaultValue();
    EXPECT_EQ(std::wstring(L"PT-100"), tag->GetEngineeringValue().wstr());

    CStringParameter* bits = Create(82, 8, 2);
    // Before any default is set, bit strings and octets report zeros over their full length.
    EXPECT_EQ(std::wstring(L"00000000"), bits->GetDefaultValue().wstr());
    EXPECT_THROW(bits->SetDefaultValue(L"0101"), std::invalid_argument);
    CStringParameter* octets = Create(83, 2, 3);
    EXPECT_EQ(std::wstring(L"0000"), octets->GetDefaultValue().wstr());
    EXPECT_THROW(octets->SetDefaultValue(L"XYZW"), std::invalid_argument);
    CStringParameter* ascii = Create(81, 4, 4);
    // The one-byte encoding takes a default without checking it; all 15 characters come back
    // although the length is 4.
    ascii->SetDefaultValue(L"anything at all");
    EXPECT_EQ(std::wstring(L"anything at all"), ascii->GetDefaultValue().wstr());
}

TEST_F(StringParameterFixture, PasswordsAreSecretAndStringsTravelAsStored)
{
    CStringParameter* pin = Create(81, 4);
    EXPECT_FALSE(pin->IsSecret());
    pin->SetPassword(true);
    EXPECT_TRUE(pin->IsPassword());
    EXPECT_TRUE(pin->IsSecret());
    // Here 1 stands for bytes sent in their stored order; numeric parameters, whose bytes are
    // reversed, report 0.
    EXPECT_EQ(1, pin->GetByteOrder());
}

TEST_F(StringParameterFixture, OctetStringsShowTheHexUnit)
{
    GetLanguageSupport().AddText(L"hex", L"hex");
    CStringParameter* octets = Create(83, 2);
    EXPECT_EQ(std::wstring(L"hex"), octets->GetConstantUnit().wstr());
    EXPECT_EQ(std::wstring(L"hex"), octets->GetUnitText().wstr());
}

// The wrapper has no message to fill in, so it throws. It is also stricter than typed input:
// lower-case packed text is refused instead of upper-cased, and reading a text as a number throws
// too.
TEST_F(StringParameterFixture, WrappersRefuseTextsTheyCannotStore)
{
    CStringParameter* bits = Create(82, 8, 1);
    EXPECT_THROW(bits->GetValueWrapper()->SetValueText(L"101"), std::invalid_argument);
    CStringParameter* octets = Create(83, 2, 2);
    EXPECT_THROW(octets->GetValueWrapper()->SetValueText(L"0A"), std::invalid_argument);
    CStringParameter* tag = Create(80, 4, 3);
    EXPECT_THROW(tag->GetValueWrapper()->SetValueText(L"abcd"), std::invalid_argument);
    EXPECT_THROW(tag->GetValueWrapper()->GetUInt8(), std::exception);
}
