/*
 * Exercises numeric parameters that hold a four-byte float (type code 50) or an eight-byte double
 * (type code 51). Values come in as typed text, which is parsed, range checked and then stored, or
 * as raw bytes, which can also bring in NaN and infinity. The tests compare the stored bytes, the
 * displayed text and the validation message, with particular attention to the limits of each type.
 * Float and double do not agree everywhere, notably on NaN.
 */
#include "DeviceModel/parameters/DoubleParameter.h"
#include "DeviceModel/parameters/FloatParameter.h"
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/tests/ModelTestSupport.h"
#include "platform/win32/tests/CommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace model_test;
using Bytes = std::vector<BYTE>;

namespace {

// The float limits written out as doubles, used when a float parameter has no range. The same
// limits set as an explicit range are printed shorter, as 3.40282E+38.
constexpr const wchar_t* FLOAT_RANGE_TEXT =
    L"Value must lie between -3.4028234663852886e+38 and 3.4028234663852886e+38";

class RealParameterFixture : public ::testing::Test {
protected:
    void SetUp() override { InstallModelTexts(); }

    // Tests that create several parameters must pass different ids, because they share one data
    // set.
    CNumericParameter* Create(LONG typeCode, LONG id = 1)
    {
        CParameterFactory factory(&dataSet, &services);
        return factory.CreateNumericParameter(id, L"Value", typeCode);
    }
    Bytes ValueBytes(CNumericParameter* parameter)
    {
        const BYTE* data = parameter->GetData();
        return Bytes(data, data + parameter->GetSize());
    }
    // Goes round the text parser, which refuses nan and inf. T must be as wide as the value: float
    // for type code 50, double for 51.
    template <typename T> void StoreRaw(CNumericParameter* parameter, T value)
    {
        BYTE bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        parameter->SetData(bytes);
    }

    TestCommonServices services;
    CVirtualMemory dataSet{nullptr, &services, L"OnlineParameters", true};
};

// One typed text with its outcome. For refused text the expected bytes are all zero, because the
// parameter must keep its initial value.
struct TextCase {
    LONG typeCode;
    double minimum; // NaN: no range
    double maximum;
    const wchar_t* text;
    bool accepted;
    Bytes bytes;
    const wchar_t* message;
};

class RealTextInput : public RealParameterFixture, public ::testing::WithParamInterface<TextCase> {};

// NaN is unequal even to itself, so this marker has to be tested with isnan and not with a
// comparison.
constexpr double NO_RANGE = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST_P(RealTextInput, StoresOrRefusesTypedText)
{
    const TextCase& c = GetParam();
    CNumericParameter* parameter = Create(c.typeCode);
    if (!std::isnan(c.minimum)) {
        parameter->AddRange(c.minimum, c.maximum);
    }
    _bstr_t message(L"");
    EXPECT_EQ(c.accepted, parameter->SetFromEngineeringValue(c.text, message));
    EXPECT_EQ(c.bytes, ValueBytes(parameter));
    // The message starts empty, so for accepted text this also shows that nothing was written to
    // it.
    EXPECT_EQ(std::wstring(c.message), message.wstr());
}

// Bytes are listed low byte first: 1.5 as a float is 0x3FC00000, hence 00 00 C0 3F. The text 1e39
// fits a double but not a float and gives a range message, while 1e309 overflows the double itself
// and is not a number. The text 100.000001 passes a maximum of 100 because the nearest float is
// exactly 100. The subnormal cases must keep their last bit, down to the smallest double with only
// the lowest bit set.
INSTANTIATE_TEST_SUITE_P(
    FloatAndDouble, RealTextInput,
    ::testing::Values(
        TextCase{50, NO_RANGE, 0, L"1.5", true, {0x00, 0x00, 0xC0, 0x3F}, L""},
        TextCase{50, NO_RANGE, 0, L"-2", true, {0x00, 0x00, 0x00, 0xC0}, L""},
        TextCase{50, NO_RANGE, 0, L"1e39", false, {0, 0, 0, 0}, FLOAT_RANGE_TEXT},
        TextCase{50,
                 -3.4028234663852886e38,
                 3.4028234663852886e38,
                 L"-1e39",
                 false,
                 {0, 0, 0, 0},
                 L"Value must lie between -3.40282E+38 and 3.40282E+38"},
        TextCase{50, 0, 100, L"1e39", false, {0, 0, 0, 0}, L"Value must lie between 0.00 and 100.00"},
        TextCase{50, 0, 100, L"150", false, {0, 0, 0, 0}, L"Value must lie between 0.00 and 100.00"},
        TextCase{50, 0, 100, L"100.000001", true, {0x00, 0x00, 0xC8, 0x42}, L""},
        TextCase{50, NO_RANGE, 0, L"nan", false, {0, 0, 0, 0}, L"Not a number"},
        TextCase{50, NO_RANGE, 0, L"inf", false, {0, 0, 0, 0}, L"Not a number"},
        TextCase{50, NO_RANGE, 0, L"1,5", false, {0, 0, 0, 0}, L"Not a number"},
        TextCase{51, NO_RANGE, 0, L"1.5", true, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, L""},
        TextCase{51, NO_RANGE, 0, L"1e308", true, {0xA0, 0xC8, 0xEB, 0x85, 0xF3, 0xCC, 0xE1, 0x7F}, L""},
        TextCase{51, NO_RANGE, 0, L"1e309", false, {0, 0, 0, 0, 0, 0, 0, 0}, L"Not a number"},
        TextCase{51, NO_RANGE, 0, L"4.9406564584124654e-324", true, {1, 0, 0, 0, 0, 0, 0, 0}, L""},
        TextCase{
            51, NO_RANGE, 0, L"-2.2250738585072009e-308", true, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x80}, L""},
        TextCase{51, 0, 100, L"150", false, {0, 0, 0, 0, 0, 0, 0, 0}, L"Value must lie between 0.00 and 100.00"},
        TextCase{51, 0, 100, L"-inf", false, {0, 0, 0, 0, 0, 0, 0, 0}, L"Not a number"}));

TEST_F(RealParameterFixture, SpecialFloatValuesShowAndValidate)
{
    CNumericParameter* parameter = Create(50);
    _bstr_t message(L"untouched");

    StoreRaw(parameter, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(std::wstring(L"-/-"), parameter->GetEngineeringValue().wstr());
    // A float NaN is valid here and shown as a placeholder; valid values leave the message as it
    // was.
    EXPECT_TRUE(parameter->ValidateWithMessage(message));
    EXPECT_EQ(std::wstring(L"untouched"), message.wstr());

    StoreRaw(parameter, std::numeric_limits<float>::infinity());
    EXPECT_EQ(std::wstring(L">>>"), parameter->GetEngineeringValue().wstr());
    EXPECT_TRUE(parameter->ValidateWithMessage(message));
    // A range equal to the float limits does not exclude infinity, so the stored value stays
    // valid.
    parameter->AddRange(-3.4028234663852886e38, 3.4028234663852886e38);
    EXPECT_TRUE(parameter->ValidateWithMessage(message));
    // Puts 0 to 100 in place of the wide range, which would otherwise still admit the value.
    parameter->SetRange(new CNumericRange(0, 100));
    EXPECT_FALSE(parameter->ValidateWithMessage(message));
    EXPECT_EQ(std::wstring(L"Value must lie between 0.00 and 100.00"), message.wstr());

    StoreRaw(parameter, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(std::wstring(L"<<<"), parameter->GetEngineeringValue().wstr());
    EXPECT_FALSE(parameter->ValidateWithMessage(message));
}

TEST_F(RealParameterFixture, SpecialDoubleValuesValidateWithoutEscapingExceptions)
{
    CNumericParameter* parameter = Create(51);
    _bstr_t message(L"");

    StoreRaw(parameter, std::numeric_limits<double>::quiet_NaN());
    // Unlike the float case, a double NaN is rejected even without a range, and the message names
    // the limits of the type.
    EXPECT_FALSE(parameter->ValidateWithMessage(message));
    EXPECT_EQ(std::wstring(L"Value must lie between -1.79769313486231571e+308 and 1.79769313486231571e+308"),
              message.wstr());

    StoreRaw(parameter, std::numeric_limits<double>::infinity());
    EXPECT_EQ(std::wstring(L">>>"), parameter->GetEngineeringValue().wstr());
    // Without a range infinity passes; the range added next refuses it.
    EXPECT_TRUE(parameter->ValidateWithMessage(message));
    parameter->AddRange(0, 100);
    EXPECT_FALSE(parameter->ValidateWithMessage(message));
    EXPECT_EQ(std::wstring(L"Value must lie between 0.00 and 100.00"), message.wstr());
    EXPECT_FALSE(parameter->IsValueInRange());
}

// A comma locale would make locale-dependent parsing stop at the point in 1.5 and accept 2,5.
// Typed text must behave the other way round.
TEST_F(RealParameterFixture, TypedTextKeepsTheDecimalPointUnderACommaLocale)
{
    testlocale::CommaLocale locale;
    ZELK_REQUIRE_COMMA_LOCALE(locale);
    CNumericParameter* parameter = Create(51);
    _bstr_t message(L"");
    EXPECT_TRUE(parameter->SetFromEngineeringValue(L"1.5", message));
    EXPECT_EQ((Bytes{0, 0, 0, 0, 0, 0, 0xF8, 0x3F}), ValueBytes(parameter));
    EXPECT_FALSE(parameter->SetFromEngineeringValue(L"2,5", message));
    EXPECT_EQ(std::wstring(L"Not a number"), message.wstr());
}

TEST_F(RealParameterFixture, AcceptedFloatInputCarriesTheValidationMessage)
{
    CNumericParameter* parameter = Create(50);
    parameter->AddRange(0, 100);
    // Starts with a text so that accepted input can be seen to leave the caller's message alone.
    _bstr_t message(L"kept");
    EXPECT_TRUE(parameter->SetFromEngineeringValue(L"50", message));
    EXPECT_EQ(std::wstring(L"kept"), message.wstr());
    EXPECT_EQ(50.0f, dynamic_cast<CFloatParameter*>(parameter)->GetValue());
}

TEST_F(RealParameterFixture, IntegerSettersOfRealWrappersCompareAfterConversion)
{
    CNumericParameter* parameter = Create(50);
    RecordingObserver observer;
    parameter->AddObserver(&observer);
    parameter->GetValueWrapper()->SetInt16(3);
    // 3 converts to the same 3.0f from either integer type, so neither this write nor the next
    // counts as a change and the observer hears of one update.
    parameter->GetValueWrapper()->SetInt16(3);
    parameter->GetValueWrapper()->SetUInt8(3);
    EXPECT_EQ(1u, observer.updated.size());
    EXPECT_EQ(3.0, parameter->GetValueWrapper()->GetDouble());

    CNumericParameter* real = Create(51, 2);
    // Widening a float into a double wrapper is allowed. Reading it back as a float is refused,
    // and so is writing a double into a float wrapper.
    real->GetValueWrapper()->SetFloat(0.5f);
    EXPECT_EQ(0.5, real->GetValueWrapper()->GetDouble());
    EXPECT_THROW(real->GetValueWrapper()->GetFloat(), std::exception);
    EXPECT_THROW(parameter->GetValueWrapper()->SetDouble(1.0), std::exception);
}

TEST_F(RealParameterFixture, ValueTextsShowTheExactDoubleExpansion)
{
    CNumericParameter* parameter = Create(50);
    parameter->GetValueWrapper()->SetFloat(0.5f);
    EXPECT_EQ(std::wstring(L"0.5"), parameter->GetValueWrapper()->GetValueText().wstr());
    parameter->GetValueWrapper()->SetFloat(0.1f);
    // 0.1 has no exact float. The text shows the stored value with 18 digits, whereas 0.5 is exact
    // and stays short.
    EXPECT_EQ(std::wstring(L"0.100000001490116119"), parameter->GetValueWrapper()->GetValueText().wstr());
}

TEST_F(RealParameterFixture, TypeLimitsOnly)
{
    CNumericParameter* f = Create(50, 1);
    f->AddRange(-3.4028234663852886e38, 3.4028234663852886e38);
    EXPECT_TRUE(f->HasTypeLimitsOnly());
    // One bound inside the type's limits is enough to make it a real range.
    f->SetRange(new CNumericRange(0, 3.4028234663852886e38));
    EXPECT_FALSE(f->HasTypeLimitsOnly());
    CNumericParameter* d = Create(51, 2);
    d->AddRange(-DBL_MAX, DBL_MAX);
    EXPECT_TRUE(d->HasTypeLimitsOnly());
    // Has no range, so its minimum text comes from the type.
    CNumericParameter* open = Create(50, 3);
    EXPECT_EQ(std::wstring(L"-3.4028234663852886e+38"), open->GetMinimumText().wstr());
    EXPECT_EQ(std::wstring(L"1.79769313486231571e+308"), d->GetMaximumText().wstr());
}

TEST_F(RealParameterFixture, FloatInfinitiesAgainstBoundsBeyondTheFloatRange)
{
    // Whether infinity passes depends on the bound on its side. An open bound admits it, and so
    // does 3.4028235e38, which lies just above the largest float but rounds to it. A bound of 1e39
    // is too large for a float and refuses infinity.
    struct Case {
        const char* name;
        double minimum;
        double maximum;
        bool positiveValid;
        bool negativeValid;
    } cases[] = {
        {"OpenAboveFromSetMinimum", 0, NO_UPPER_LIMIT, true, false},
        {"OpenBelowFromSetMaximum", NO_LOWER_LIMIT, 0, false, true},
        {"BoundsThatRoundToTheFloatLimits", -3.4028235e38, 3.4028235e38, true, true},
        {"BoundsBeyondTheFloatRange", -1e39, 1e39, false, false},
    };
    LONG id = 1;
    for (const auto& c : cases) {
        // A new parameter for each case, so ranges from earlier cases cannot add up.
        CNumericParameter* parameter = Create(50, id++);
        parameter->AddRange(c.minimum, c.maximum);
        _bstr_t message(L"");
        StoreRaw(parameter, std::numeric_limits<float>::infinity());
        EXPECT_EQ(c.positiveValid, parameter->ValidateWithMessage(message)) << c.name;
        StoreRaw(parameter, -std::numeric_limits<float>::infinity());
        EXPECT_EQ(c.negativeValid, parameter->ValidateWithMessage(message)) << c.name;
    }
}
