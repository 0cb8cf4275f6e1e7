/*
 * Enters text into single parameters and checks what is accepted, how it is shown and what the
 * values are before anything is entered. The parameterized suite shares one online and one offline
 * data set; an accepted value goes from the first to the second as bytes and must read the same
 * there. The remaining tests fill a fresh data set each, because they depend on initial values or
 * on the texts attached to entries and bits.
 */
#include "DeviceModel/parameters/EnumParameter.h"
#include "dtmcore/DtmSpecific/parameters/tests/DeviceModelPasses.h"

#include <gtest/gtest.h>

#include <string>

using definitions_test::FilledDataSet;

namespace {

// One entry attempt. The shown text may differ from the typed one, since display formats and upper
// case apply: "12.34" in parameter 106 is shown as "12.3".
struct Input {
    LONG id;
    const wchar_t* text;
    // Null: refused, the value stays as it was.
    const wchar_t* shown;
};

void PrintTo(const Input& input, std::ostream* out)
{
    *out << input.id << " \"" << _bstr_t(input.text).utf8() << "\"";
}

// The data sets are filled once for the whole suite, so values stay from case to case. A case must
// not rely on an initial value.
class TypedValueTest : public ::testing::TestWithParam<Input> {
protected:
    static void SetUpTestSuite()
    {
        online = new FilledDataSet(true, nullptr);
        offline = new FilledDataSet(false, nullptr);
    }
    static void TearDownTestSuite()
    {
        delete online;
        delete offline;
    }
    static FilledDataSet* online;
    static FilledDataSet* offline;
};
FilledDataSet* TypedValueTest::online = nullptr;
FilledDataSet* TypedValueTest::offline = nullptr;

// A value entered in one data set, moved as bytes into the other and shown there.
TEST_P(TypedValueTest, EnteredValueRoundTripsThroughTheDataSetsWithinItsLimits)
{
    const Input& input = GetParam();
    CPrimitiveParameter* entered = online->dataSet.GetPrimitiveParameter(input.id);
    CPrimitiveParameter* copy = offline->dataSet.GetPrimitiveParameter(input.id);
    // Read at run time because an earlier case may have changed the parameter; a refused entry
    // must leave exactly this text.
    const _bstr_t before = entered->GetEngineeringValue();

    _bstr_t message;
    const bool accepted = entered->SetFromEngineeringValue(input.text, message);
    ASSERT_EQ(accepted, input.shown != nullptr) << message.utf8();
    if (!accepted) {
        EXPECT_EQ(entered->GetEngineeringValue(), before);
        return;
    }
    EXPECT_EQ(entered->GetEngineeringValue(), _bstr_t(input.shown));
    // Only the raw bytes cross over. The offline parameter formats them itself, so both
    // definitions have to agree on width, byte order and display format.
    offline->dataSet.SetParameterData(input.id, entered->GetData());
    EXPECT_EQ(copy->GetEngineeringValue(), _bstr_t(input.shown));
}

// Limits are tested in pairs on either side of the edge. Parameter 498 takes 5 and 20 but refuses
// 4 and 21; 513 takes 16777215, the largest 24-bit number, and refuses one more; 501 takes 32
// characters and refuses 33.
INSTANTIATE_TEST_SUITE_P(
    Families, TypedValueTest,
    ::testing::Values(
        // Numbers: ranges (bounds included), display formats.
        Input{498, L"5", L"5"}, Input{498, L"20", L"20"}, Input{498, L"4", nullptr}, Input{498, L"21", nullptr},
        Input{493, L"6", nullptr}, Input{493, L"7", L"7"}, Input{96, L"255", L"255"}, Input{96, L"256", nullptr},
        Input{513, L"16777215", L"16777215"}, Input{513, L"16777216", nullptr}, Input{543, L"65535", L"65535"},
        Input{116, L"99.9", L"99.9"}, Input{116, L"100", nullptr}, Input{116, L"-0.1", nullptr},
        Input{106, L"12.34", L"12.3"}, Input{113, L"1.5", L"1.500"}, Input{531, L"12.3456", L"12.346"},
        Input{80006, L"2014", nullptr}, Input{80006, L"2015", L"2015"}, Input{80009, L"24", nullptr},
        Input{80010, L"59", L"59"}, Input{80010, L"60", nullptr}, Input{80011, L"60", nullptr},
        // Index parameter.
        Input{539, L"3", L"3"},
        // Enumerations: only listed values, 8 and 16 bits.
        Input{5, L"5", L"5"}, Input{5, L"2", nullptr}, Input{120, L"171", L"171"}, Input{120, L"3", nullptr},
        Input{488, L"17230", L"17230"}, Input{488, L"21844", nullptr}, Input{470, L"27625", L"27625"},
        Input{468, L"108", nullptr}, Input{98, L"12", L"12"}, Input{98, L"4", nullptr},
        // Bit enumerations take any value of their width.
        Input{514, L"255", L"255"}, Input{491, L"66", L"66"},
        // Strings: length limits, packed ASCII in upper case.
        Input{501, L"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", L"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"},
        Input{501, L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", nullptr}, Input{511, L"tank 7", L"TANK 7"},
        Input{511, L"ABCDEFGHIJKLMNOPQ", nullptr},
        // Date and HART time.
        Input{512, L"2024-02-29", L"2024-02-29"}, Input{512, L"2024-13-01", nullptr},
        Input{551, L"12:34:56", L"12:34:56"}, Input{551, L"24:00:00", nullptr}));

TEST(TypedValue, InitialValuesFollowTheDefaultsAndFirstEntries)
{
    // Filled anew, since the shared data sets have been changed by the entry cases.
    FilledDataSet filled(false, nullptr);
    auto value = [&](LONG id) { return filled.dataSet.GetPrimitiveParameter(id)->GetEngineeringValue(); };
    // Defaults, first entries, and values that stay zero bytes because no default is applied.
    EXPECT_EQ(value(5), _bstr_t(L"4"));
    EXPECT_EQ(value(86), _bstr_t(L"5"));
    EXPECT_EQ(value(15), _bstr_t(L"6"));
    EXPECT_EQ(value(93), _bstr_t(L"6"));
    EXPECT_EQ(value(162), _bstr_t(L"41"));
    EXPECT_EQ(value(107), _bstr_t(L"32"));
    EXPECT_EQ(value(539), _bstr_t(L"1"));
    EXPECT_EQ(value(494), _bstr_t(L"2"));
    EXPECT_EQ(value(558), _bstr_t(L"0"));
    // One below 21844, which the same parameter refuses as an entry in the cases above.
    EXPECT_EQ(value(488), _bstr_t(L"21843"));
    EXPECT_EQ(value(512), _bstr_t(L"2000-01-01"));
}

// Initial values that only mark "not read yet" lie outside their ranges, which keeps them from
// being written to the device; what is entered or read replaces them.
TEST(TypedValue, NotReadYetValuesLieOutsideTheirRanges)
{
    FilledDataSet filled(false, nullptr);
    // Initial values do not pass the check made on entry: 498 starts outside 5 to 20, although
    // typing such a number would be refused.
    for (LONG id : {493, 498, 80006, 80007, 80008}) {
        EXPECT_FALSE(filled.dataSet.GetNumericParameter(id)->IsValueInRange()) << id;
    }
    _bstr_t message;
    ASSERT_TRUE(filled.dataSet.GetPrimitiveParameter(498)->SetFromEngineeringValue(L"5", message));
    EXPECT_TRUE(filled.dataSet.GetNumericParameter(498)->IsValueInRange());
}

TEST(TypedValue, EntriesAndBitsCarryTheirKeys)
{
    FilledDataSet filled(false, nullptr);
    auto* units = filled.dataSet.GetEnumerationParameter(120);
    // No text is registered for these keys here, so the key itself comes back and can be compared.
    EXPECT_EQ(units->GetDescriptionForValue(171), _bstr_t(L"m_H20_4_degrees_C"));
    EXPECT_EQ(units->GetHelpForValue(171), _bstr_t(L"meters_of_water_4_degrees_C_help"));
    // The label depends on the context: the same enumeration has one key for 1005008 and another
    // for 1005001.
    EXPECT_EQ(units->GetLabelForContext(1005008), _bstr_t(L"PV_UNIT"));
    EXPECT_EQ(units->GetLabelForContext(1005001), _bstr_t(L"pressureUnits_Label"));

    auto* byte14 = dynamic_cast<CBitEnumParameter*>(filled.dataSet.GetParameter(520));
    ASSERT_NE(byte14, nullptr);
    // Bits are addressed by mask and not by position: 32 is the sixth bit, whose key ends in 6,
    // and 64 is the seventh.
    EXPECT_EQ(byte14->GetDescriptionForBit(32), _bstr_t(L"fld_dev_stat14_6"));
    EXPECT_EQ(byte14->GetDescriptionForBit(64), _bstr_t(L"fld_dev_stat14_7"));

    // The customer's volume unit text as it was when the enumeration was made.
    EXPECT_EQ(filled.dataSet.GetEnumerationParameter(162)->GetDescriptionForValue(240), _bstr_t(L""));
    EXPECT_EQ(filled.dataSet.GetEnumerationParameter(162)->GetHelpForValue(240), _bstr_t(L"volumeUnits_240_EnumHelp"));
}

TEST(TypedValue, FactoryAccessIsSecret)
{
    FilledDataSet filled(false, nullptr);
    EXPECT_TRUE(filled.dataSet.GetParameter(80001)->IsSecret());
    // The counterpart shows that the mark is set for single parameters and not for the whole data
    // set.
    EXPECT_FALSE(filled.dataSet.GetParameter(80015)->IsSecret());
}

} // namespace
