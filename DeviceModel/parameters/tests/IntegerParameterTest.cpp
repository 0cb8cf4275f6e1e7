/*
 * Checks how integer parameters of one to four bytes, signed and unsigned, take typed text,
 * wrapper calls, raw bytes and default values, and what they leave in the data set's buffer. The
 * fixture installs the message texts first, because the expected refusals are compared word for
 * word, and then builds parameters through the factory into one shared data set. Parameters made
 * in the same test therefore lie one behind the other, and a write that is too wide would show in
 * the neighbour. Many cases compare the stored bytes as well as the answer, which pins byte order
 * and sign extension together with rounding and limits.
 */
#include "DeviceModel/parameters/IntegerParameters.h"
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/tests/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace model_test;
using Bytes = std::vector<BYTE>;

namespace {

class IntegerParameterFixture : public ::testing::Test {
protected:
    void SetUp() override { InstallModelTexts(); }

    // The factory lives only for this call, while the tests go on using the parameter it returns.
    // A test that creates several parameters passes a different id for each, since they share one
    // data set.
    CNumericParameter* Create(LONG typeCode, LONG id = 1)
    {
        CParameterFactory factory(&dataSet, &services);
        return factory.CreateNumericParameter(id, L"Value", typeCode);
    }
    // The value's bytes in the main buffer.
    Bytes ValueBytes(CNumericParameter* parameter)
    {
        // Takes exactly GetSize() bytes, three for the 24-bit types, so the bytes of a following
        // parameter stay out of the comparison.
        const BYTE* data = parameter->GetData();
        return Bytes(data, data + parameter->GetSize());
    }

    // Declared before the data set, which is given its address: members are destroyed in reverse
    // order, so the services outlive it.
    TestCommonServices services;
    CVirtualMemory dataSet{nullptr, &services, L"OnlineParameters", true};
};

struct TextCase {
    LONG typeCode;
    const wchar_t* text;
    bool accepted;
    Bytes bytes;            // the stored bytes afterwards (least significant first)
    const wchar_t* message; // the message afterwards ("" when untouched)
};

// The fixture already derives from testing::Test, so only the parameter interface is added here.
class IntegerTextInput : public IntegerParameterFixture, public ::testing::WithParamInterface<TextCase> {};

} // namespace

TEST_P(IntegerTextInput, StoresOrRefusesTypedText)
{
    const TextCase& c = GetParam();
    CNumericParameter* parameter = Create(c.typeCode);
    _bstr_t message(L"");
    // A known value of 1 goes in first, so that a refused text can be seen to leave it in place.
    ASSERT_TRUE(parameter->SetFromEngineeringValue(L"1", message));
    // Emptied again so that an accepted text must end with an empty message of its own.
    message = L"";
    EXPECT_EQ(c.accepted, parameter->SetFromEngineeringValue(c.text, message));
    EXPECT_EQ(c.bytes, ValueBytes(parameter));
    EXPECT_EQ(std::wstring(c.message), message.wstr());
}

// Codes 10 to 13 are unsigned with one to four bytes, 18 to 21 signed with the same widths. Halves
// round away from zero: 12.5 is stored as 13 (0x0D) and -2.5 as -3 (0xFD). Refused texts leave the
// initial 1, in as many bytes as the type has.
INSTANTIATE_TEST_SUITE_P(
    AllWidths, IntegerTextInput,
    ::testing::Values(
        TextCase{10, L"255", true, {0xFF}, L""}, TextCase{10, L"0", true, {0x00}, L""},
        TextCase{10, L"12.5", true, {0x0D}, L""},
        TextCase{10, L"256", false, {0x01}, L"Value must lie between 0 and 255"},
        TextCase{10, L"300", false, {0x01}, L"Value must lie between 0 and 255"},
        TextCase{10, L"-1", false, {0x01}, L"Value must lie between 0 and 255"},
        TextCase{10, L"abc", false, {0x01}, L"Not a number"}, TextCase{10, L"", false, {0x01}, L"Not a number"},
        TextCase{10, L"1 ", false, {0x01}, L"Not a number"}, TextCase{10, L"nan", false, {0x01}, L"Not a number"},
        TextCase{11, L"65535", true, {0xFF, 0xFF}, L""}, TextCase{11, L"513", true, {0x01, 0x02}, L""},
        TextCase{11, L"65536", false, {0x01, 0x00}, L"Value must lie between 0 and 65535"},
        TextCase{12, L"16777215", true, {0xFF, 0xFF, 0xFF}, L""},
        TextCase{12, L"16777216", false, {0x01, 0x00, 0x00}, L"Value must lie between 0 and 16777215"},
        TextCase{13, L"4294967295", true, {0xFF, 0xFF, 0xFF, 0xFF}, L""},
        TextCase{13, L"4294967296", false, {0x01, 0, 0, 0}, L"Value must lie between 0 and 4294967295"},
        TextCase{18, L"-128", true, {0x80}, L""}, TextCase{18, L"127", true, {0x7F}, L""},
        TextCase{18, L"-2.5", true, {0xFD}, L""},
        TextCase{18, L"128", false, {0x01}, L"Value must lie between -128 and 127"},
        TextCase{18, L"-129", false, {0x01}, L"Value must lie between -128 and 127"},
        TextCase{19, L"-32768", true, {0x00, 0x80}, L""},
        TextCase{19, L"32768", false, {0x01, 0x00}, L"Value must lie between -32768 and 32767"},
        TextCase{20, L"-8388608", true, {0x00, 0x00, 0x80}, L""},
        TextCase{20, L"8388607", true, {0xFF, 0xFF, 0x7F}, L""},
        TextCase{20, L"8388608", false, {0x01, 0x00, 0x00}, L"Value must lie between -8388608 and 8388607"},
        TextCase{21, L"-2147483648", true, {0x00, 0x00, 0x00, 0x80}, L""},
        TextCase{21, L"2147483648", false, {0x01, 0, 0, 0}, L"Value must lie between -2147483648 and 2147483647"}));

TEST_F(IntegerParameterFixture, RangeRefusalKeepsTheOldValueAndNamesTheRange)
{
    CNumericParameter* parameter = Create(19);
    parameter->SetMinimum(-100, 0);
    parameter->SetMaximum(100, 0);
    _bstr_t message(L"");
    // -2.5 is rounded to -3, which lies well inside -100 to 100.
    EXPECT_TRUE(parameter->SetFromEngineeringValue(L"-2.5", message));
    EXPECT_EQ(-3, parameter->GetValueWrapper()->GetInt16());
    EXPECT_FALSE(parameter->SetFromEngineeringValue(L"150", message));
    // The configured range is named here, not the type's own -32768 to 32767.
    EXPECT_EQ(std::wstring(L"Value must lie between -100 and 100"), message.wstr());
    EXPECT_EQ(-3, parameter->GetValueWrapper()->GetInt16());
    // Validation looks at the stored -3, which is in range; the refused 150 is not held against
    // the parameter.
    EXPECT_TRUE(parameter->ValidateWithMessage(message));
}

TEST_F(IntegerParameterFixture, AParameterSitsBehindTheOnesCreatedBefore)
{
    Create(10, 1);
    CNumericParameter* second = Create(11, 2);
    // The one-byte value takes position 0, so the two-byte value starts at 1 and the buffer grows
    // to 1 + 2 = 3 bytes.
    EXPECT_EQ(1u, second->GetValueWrapper()->GetPosition());
    EXPECT_EQ(0u, second->GetValueWrapper()->GetUInt16());
    EXPECT_EQ(3u, dataSet.GetBuffer(false)->GetSize());
}

TEST_F(IntegerParameterFixture, SettersNotifyOnlyAChange)
{
    CNumericParameter* parameter = Create(11);
    RecordingObserver observer;
    parameter->AddObserver(&observer);
    // A new value is already 0, so writing 0 is no change and nobody is told.
    parameter->GetValueWrapper()->SetUInt16(0);
    EXPECT_TRUE(observer.updated.empty());
    parameter->GetValueWrapper()->SetUInt16(7);
    parameter->GetValueWrapper()->SetUInt16(7);
    // Only the step from 0 to 7 counts; the second 7 finds the same value.
    EXPECT_EQ(1u, observer.updated.size());
}

// What happens to a value that does not fit depends on the wrapper and the setter: some throw,
// some leave the old value without a word. Narrow values are widened to the full width. Each block
// uses ids of its own because the data set lives through the whole test.
TEST_F(IntegerParameterFixture, WrapperSettersRefuseIgnoreOrWiden)
{
    {
        CNumericParameter* p = Create(10, 1);
        CValueWrapper* w = p->GetValueWrapper();
        // Caught by hand rather than with EXPECT_THROW, so that the text of the exception can be
        // compared too.
        try {
            w->SetUInt32(256);
            ADD_FAILURE() << "256 must be refused";
        } catch (const std::range_error& error) {
            EXPECT_STREQ("Value out of range", error.what());
        }
        w->SetUInt32(255);
        EXPECT_EQ(255, w->GetUInt8());
        w->SetInt8(-1);
        EXPECT_EQ(255, w->GetUInt8());
    }
    {
        CNumericParameter* p = Create(20, 2);
        CValueWrapper* w = p->GetValueWrapper();
        // Both values fit 32 bits but lie one step outside the 24-bit range of -8388608 to
        // 8388607.
        EXPECT_THROW(w->SetInt32(8388608), std::range_error);
        EXPECT_THROW(w->SetInt32(-8388609), std::range_error);
        w->SetInt32(-8388608);
        EXPECT_EQ((Bytes{0x00, 0x00, 0x80}), ValueBytes(p));
        // The three bytes must be sign-extended on reading; without that, 0x800000 would come back
        // as +8388608.
        EXPECT_EQ(-8388608, w->GetInt32());
    }
    {
        CNumericParameter* p = Create(20, 3);
        // Lies directly behind the three bytes of p, so a four-byte write through p would destroy
        // its 0x5A.
        CNumericParameter* after = Create(10, 4);
        after->GetValueWrapper()->SetUInt8(0x5A);
        // -2 is 0xFFFE in 16 bits; the third byte has to be filled with the sign, 0xFF, to stay -2
        // in 24 bits.
        p->GetValueWrapper()->SetInt16(-2);
        EXPECT_EQ((Bytes{0xFE, 0xFF, 0xFF}), ValueBytes(p));
        p->GetValueWrapper()->SetInt8(-3);
        EXPECT_EQ((Bytes{0xFD, 0xFF, 0xFF}), ValueBytes(p));
        EXPECT_EQ(0x5A, after->GetValueWrapper()->GetUInt8());
    }
    {
        CNumericParameter* p = Create(11, 5);
        p->GetValueWrapper()->SetInt8(5);
        EXPECT_EQ((Bytes{0x05, 0x00}), ValueBytes(p));
    }
    {
        CNumericParameter* p = Create(13, 6);
        p->GetValueWrapper()->SetUInt8(7);
        EXPECT_EQ(7u, p->GetValueWrapper()->GetUInt32());
        p->GetValueWrapper()->SetUInt16(7);
        EXPECT_EQ((Bytes{0x07, 0, 0, 0}), ValueBytes(p));
    }
    {
        CNumericParameter* p = Create(18, 7);
        // Neither 200 nor -200 fits a signed byte. Unlike the 24-bit wrapper above, this one does
        // not throw: the value stays 0 until -100, which fits.
        p->GetValueWrapper()->SetInt32(200);
        p->GetValueWrapper()->SetInt32(-200);
        EXPECT_EQ(0, p->GetValueWrapper()->GetInt8());
        p->GetValueWrapper()->SetInt32(-100);
        EXPECT_EQ(-100, p->GetValueWrapper()->GetInt32());
    }
}

TEST_F(IntegerParameterFixture, ConversionsAWrapperDoesNotOfferFail)
{
    CNumericParameter* p = Create(12);
    EXPECT_THROW(p->GetValueWrapper()->GetUInt8(), std::exception);
    EXPECT_THROW(p->GetValueWrapper()->SetDouble(1.0), std::exception);
    EXPECT_THROW(p->GetValueWrapper()->GetFloat(), std::exception);
}

TEST_F(IntegerParameterFixture, ValueTextsOfTheSameBytesSignedAndUnsigned)
{
    CNumericParameter* unsignedValue = Create(13, 1);
    CNumericParameter* signedValue = Create(21, 2);
    const BYTE ones[] = {0xFF, 0xFF, 0xFF, 0xFF};
    // SetData takes no length, so the array must hold at least as many bytes as the value is wide,
    // here four.
    unsignedValue->SetData(ones);
    signedValue->SetData(ones);
    EXPECT_EQ(std::wstring(L"4294967295"), unsignedValue->GetValueWrapper()->GetValueText().wstr());
    EXPECT_EQ(std::wstring(L"-1"), signedValue->GetValueWrapper()->GetValueText().wstr());
    EXPECT_EQ(std::wstring(L"4294967295"), unsignedValue->GetEngineeringValue().wstr());
    // A double holds every 32-bit integer exactly, so an exact comparison is right here.
    EXPECT_EQ(4294967295.0, unsignedValue->GetValueWrapper()->GetDouble());
}

TEST_F(IntegerParameterFixture, TypeLimitsOnly)
{
    CNumericParameter* p = Create(20);
    EXPECT_TRUE(p->HasTypeLimitsOnly());
    // A range equal to the type's limits restricts nothing and still counts as having type limits
    // only.
    p->AddRange(-8388608, 8388607);
    EXPECT_TRUE(p->HasTypeLimitsOnly());
    p->SetRange(new CNumericRange(0, 8388607));
    EXPECT_FALSE(p->HasTypeLimitsOnly());
    p->SetRange(new CNumericRange(-8388608, 8388607));
    // The first range equals the type's limits, but a second one in the chain is enough to turn
    // the answer to false.
    p->AddRange(0, 1);
    EXPECT_FALSE(p->HasTypeLimitsOnly());
}

TEST_F(IntegerParameterFixture, DefaultValueIsRoundedLikeTypedInput)
{
    // 2.5 and -2.5 tell rounding away from zero (3 and -3) from rounding to even, which would give
    // 2 and -2.
    const std::pair<double, SHORT> cases[] = {{2.5, 3}, {-2.5, -3}, {2.4, 2}};
    LONG id = 1;
    for (const auto& [defaultValue, stored] : cases) {
        CNumericParameter* p = Create(19, id++);
        p->SetDefaultValue(defaultValue);
        p->ApplyDefaultValue();
        EXPECT_EQ(stored, p->GetValueWrapper()->GetInt16()) << defaultValue;
    }
}

TEST_F(IntegerParameterFixture, ConvenienceAccessorsOfSigned16)
{
    // Built directly, without the factory, yet it reports type code 19, the code the factory takes
    // for two signed bytes.
    CInt16Parameter parameter(9, L"Offset", &dataSet);
    parameter.SetValue(-1234);
    EXPECT_EQ(-1234, parameter.GetValue());
    EXPECT_EQ(0, parameter.GetByteOrder());
    EXPECT_EQ(19, parameter.GetValueType());
}
