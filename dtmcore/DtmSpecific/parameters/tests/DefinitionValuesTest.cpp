/*
 * Builds data sets from the device parameter tables and checks the ranges, defaults, accepted
 * inputs and access rights that result. FilledDataSet supplies a finished data set, while
 * CreateWithValuesBefore creates the tables in turn and lets a test change values in between, to
 * show that later tables compute their limits and texts from the values held at that moment. The
 * unit conversions are checked on plain numbers without a data set. The parameters are addressed
 * by the ids of the table rows, so a changed id, default or limit there has to be followed here.
 */
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/StringParameter.h"
#include "DeviceModel/parameters/tests/ModelTestSupport.h"
#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"
#include "dtmcore/DtmSpecific/parameters/ParameterTableCreator.h"
#include "dtmcore/DtmSpecific/parameters/UnitConversions.h"
#include "dtmcore/DtmSpecific/parameters/UserVolumeUnit.h"
#include "dtmcore/DtmSpecific/parameters/tests/DeviceModelPasses.h"
#include "dtmframework/base/LanguageSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

using definitions_test::FilledDataSet;

namespace {

// The parameter tables created one after the other; before the table that begins with a given id
// the test may change values that later blocks read.
void CreateWithValuesBefore(CVirtualMemory& dataSet, LONG beforeId, const std::function<void()>& change)
{
    CParameterTableCreator creator(&dataSet, nullptr, nullptr);
    // Remembers whether the wanted table was met, for the check at the end.
    bool changed = false;
    for (const auto& table : DeviceParameterTables().parameters) {
        // Only the first row of a table is compared, and empty tables are passed over because
        // front() needs an element. The change runs before this table is created, so it can reach
        // only parameters of earlier tables.
        if (!table.empty() && table.front().id == beforeId) {
            // The data set is half made: the update rules of the values set here stay out.
            const ParameterIdList withRules = dataSet.GetParametersWithUpdaters();
            // The list is taken once and used for both loops, so exactly the parameters switched
            // off are switched on again. Parameters made by later tables are not in it and are not
            // touched.
            for (LONG id : withRules) {
                dataSet.GetPrimitiveParameter(id)->SetUpdatersEnabled(false);
            }
            change();
            for (LONG id : withRules) {
                dataSet.GetPrimitiveParameter(id)->SetUpdatersEnabled(true);
            }
            changed = true;
        }
        creator.CreateParameters(table);
    }
    // Without this, a table whose first row got another id would leave the change undone, and the
    // test would go on with the default values. ASSERT_TRUE returns from the function it stands
    // in, which therefore has to return void.
    ASSERT_TRUE(changed) << "no table begins with " << beforeId;
}

// Minimum and maximum of the range the parameter holds. The id must name a numeric parameter that
// has a range, since both pointers are used directly.
std::pair<double, double> RangeOf(CVirtualMemory& dataSet, LONG id)
{
    const CNumericRange* range = dataSet.GetNumericParameter(id)->GetOptions().GetRanges();
    return {range->GetMinimum(), range->GetMaximum()};
}

// Sensor limits and the ranges expected from them. With s = upper - lower, a fifth of s is the
// margin: limits 0 and 10 give s = 10 and a margin of 2.
struct LimitCase {
    float lower;
    float upper;
    // From lower - s / 5 to 10: for limits 0 and 10 this is -2 to 10. The upper end is the same in
    // all cases.
    std::pair<double, double> lowLevel;
    // From 0 to upper + s / 5, so 0 to 12 for limits 0 and 10. Here the lower end stays the same.
    std::pair<double, double> highLevel;
    // The margin to both sides of zero, -2 to 2 in the same case.
    std::pair<double, double> offset;
};

// Limits computed from the sensor limits that the blocks read when they run.
TEST(ComputedLimits, FollowTheSensorLimitsHeldWhenTheBlocksRun)
{
    // The first case shows that the span is computed in double: 1e9 - 1 = 999999999, a fifth is
    // 199999999.8, and 1 minus that is -199999998.8. In float the subtraction would round back to
    // 1e9 and lose the 1. The last case has equal limits, so the span and the margin are 0.
    for (const LimitCase& c :
         {LimitCase{1.0f, 1e9f, {-199999998.8, 10.0}, {0.0, 1199999999.8}, {-199999999.8, 199999999.8}},
          LimitCase{0.0f, 10.0f, {-2.0, 10.0}, {0.0, 12.0}, {-2.0, 2.0}},
          LimitCase{5.0f, 5.0f, {5.0, 10.0}, {0.0, 5.0}, {0.0, 0.0}}}) {
        CVirtualMemory dataSet(nullptr, nullptr, L"OnlineParameters", true);
        // By the time the table beginning with 184 is reached, the sensor limits set here must
        // already exist, and the parameters checked below must not have been computed yet.
        CreateWithValuesBefore(dataSet, 184, [&] {
            // Both pairs of sensor limits, 127 with 126 and 148 with 147, get the same values, so
            // the expected ranges hold whichever pair a computed limit is taken from.
            for (LONG id : {127, 148}) {
                dataSet.GetPrimitiveParameter(id)->GetValueWrapper()->SetFloat(c.lower);
            }
            for (LONG id : {126, 147}) {
                dataSet.GetPrimitiveParameter(id)->GetValueWrapper()->SetFloat(c.upper);
            }
        });
        for (LONG id : {192, 426}) {
            // EXPECT_DOUBLE_EQ allows a few units in the last place, which covers the rounding of
            // the fifth.
            EXPECT_DOUBLE_EQ(RangeOf(dataSet, id).first, c.lowLevel.first) << id << " " << c.upper;
            EXPECT_DOUBLE_EQ(RangeOf(dataSet, id).second, c.lowLevel.second) << id;
        }
        for (LONG id : {194, 428}) {
            EXPECT_DOUBLE_EQ(RangeOf(dataSet, id).first, c.highLevel.first) << id;
            EXPECT_DOUBLE_EQ(RangeOf(dataSet, id).second, c.highLevel.second) << id << " " << c.upper;
        }
        for (LONG id : {423, 424}) {
            EXPECT_DOUBLE_EQ(RangeOf(dataSet, id).first, c.offset.first) << id;
            EXPECT_DOUBLE_EQ(RangeOf(dataSet, id).second, c.offset.second) << id;
        }
    }
}

// The customer's unit text enters the volume units as a text: shown as it is, never looked up
// as a key, whatever it holds.
TEST(CustomerVolumeUnit, TextIsShownAsItIsAndNeverTranslated)
{
    // Holds characters that are special in markup, so that any escaping on the way would show up
    // in the comparison.
    const _bstr_t text(L"<m3>&\"x");
    // Registers the very same text as a key with a translation. If the description were looked up,
    // the result would be "translated" and the comparison below would fail.
    GetLanguageSupport().AddText(text, L"translated");
    CVirtualMemory dataSet(nullptr, nullptr, L"OnlineParameters", true);
    // The text has to be in parameter 382 before the unit enumerations are created, since they
    // take it over when they are made.
    CreateWithValuesBefore(dataSet, 5, [&] {
        _bstr_t message;
        ASSERT_TRUE(dataSet.GetPrimitiveParameter(382)->SetFromEngineeringValue(text, message)) << message.utf8();
    });
    for (LONG id : {162, 189, 80017, 549}) {
        CEnumParameter* units = dataSet.GetEnumerationParameter(id);
        EXPECT_EQ(units->GetDescriptionForValue(240).utf8(), text.utf8()) << id;
        // The customer's entry is the last one and is marked as a text; the first entry is not, so
        // the mark applies to the single entry and not to the whole list.
        EXPECT_TRUE(units->GetPossibleValues().back().IsDescriptionText()) << id;
        EXPECT_FALSE(units->GetPossibleValues().front().IsDescriptionText()) << id;
    }
    // Only the description is a text. The help of the same entry remains a key.
    EXPECT_EQ(dataSet.GetEnumerationParameter(80017)->GetHelpForValue(240), _bstr_t(L"l_volumeUnits_240_EnumHelp"));

    CEnumParameter* volumeUnits = dataSet.GetEnumerationParameter(162);
    // Checks the second way to the description, through the current value instead of a given code.
    // 240 fits in the 8 bits of this enumeration.
    volumeUnits->GetValueWrapper()->SetUInt8(240);
    EXPECT_EQ(volumeUnits->GetValueDescriptionText().utf8(), text.utf8());
    // The language texts are shared by the whole process, so the entry is taken out again before
    // other tests run.
    GetLanguageSupport().RemoveText(text);
}

TEST(CustomerVolumeUnit, ATextThatReadsLikeAKeyStaysAText)
{
    FilledDataSet filled(false, nullptr);
    CEnumParameter* units = filled.dataSet.GetEnumerationParameter(162);
    // The text chosen by the customer is here the same string as the key for unknown values. It
    // must come back unchanged, as the description of a known entry.
    SetUserVolumeUnitEntry(*units, UNKNOWN_VALUE_KEY, L"volumeUnits_240_EnumHelp");
    _bstr_t message;
    EXPECT_TRUE(units->SetFromEngineeringValue(L"240", message)) << message.utf8();
    EXPECT_EQ(units->GetValueDescriptionText().utf8(), _bstr_t(UNKNOWN_VALUE_KEY).utf8());
    // The counterpart to 240 above: 239 has no entry, so replacing the customer's unit has not
    // opened the list to other codes.
    EXPECT_FALSE(units->SetFromEngineeringValue(L"239", message));
}

TEST(CustomerVolumeUnit, ReplacingTheEntryLeavesOneEntryWithTheLastText)
{
    FilledDataSet filled(false, nullptr);
    CEnumParameter* units = filled.dataSet.GetEnumerationParameter(398);
    // One list that begins empty and one that already has entries (189) are run through the same
    // replacements, so both adding and replacing are covered.
    ASSERT_TRUE(units->GetPossibleValues().empty());
    for (const wchar_t* text : {L"barrel", L"tank", L"drum"}) {
        SetUserVolumeUnitEntry(*units, text, L"");
        SetUserVolumeUnitEntry(*filled.dataSet.GetEnumerationParameter(189), text, L"l_volumeUnits_240_EnumHelp");
    }
    // Three rounds of adding without removing would leave three entries here.
    ASSERT_EQ(units->GetPossibleValueCount(), 1);
    EXPECT_EQ(units->GetDescriptionForValue(240), _bstr_t(L"drum"));
    EXPECT_TRUE(units->GetPossibleValues().front().IsDescriptionText());
    CEnumParameter* local = filled.dataSet.GetEnumerationParameter(189);
    // The count includes the one entry 240, so the replacements have neither piled up nor removed
    // the other units.
    EXPECT_EQ(local->GetPossibleValueCount(), 7);
    EXPECT_EQ(local->GetDescriptionForValue(240), _bstr_t(L"drum"));
    EXPECT_EQ(local->GetHelpForValue(240), _bstr_t(L"l_volumeUnits_240_EnumHelp"));
}

TEST(UnitConversions, ConvertBetweenUnitsOfAFixedSizeAndRefuseOthers)
{
    using Conversion = bool (*)(double, DWORD, DWORD, double&);
    struct Case {
        Conversion convert;
        DWORD from;
        DWORD to;
        double value;
        // Empty when the conversion has to be refused.
        std::optional<double> converted;
    };
    const Conversion volume = ConvertVolume;
    const Conversion density = ConvertDensity;
    // Expected values follow value / factor(from) * factor(to): 1 hectolitre is 1 / 0.01 *
    // 0.00628981077 = 0.628981077 barrels. Codes without a factor are tried on both sides, as in 0
    // to 41 and 41 to 0, because either one alone must cause the refusal.
    for (const Case& c : {
             Case{volume, 41, 40, 10.0, 2.64172052},    Case{volume, 43, 41, 1.0, 1000.0},
             Case{volume, 41, 113, 2.0, 122.0474882},   Case{volume, 112, 43, 0.035314667, 0.001},
             Case{volume, 240, 57, 5.0, 5.0},           Case{volume, 42, 41, 100.0, 454.609},
             Case{volume, 236, 46, 1.0, 0.628981077},   Case{volume, 111, 43, 1.0, 0.764554858},
             Case{volume, 41, 44, 1.0, std::nullopt},   Case{volume, 166, 41, 1.0, std::nullopt},
             Case{volume, 110, 41, 1.0, std::nullopt},  Case{volume, 0, 41, 1.0, std::nullopt},
             Case{volume, 41, 0, 1.0, std::nullopt},    Case{density, 91, 96, 1.0, 1.0},
             Case{density, 92, 96, 1000.0, 1.0},        Case{density, 96, 94, 1.0, 62.4279737},
             Case{density, 94, 96, 62.4279737, 1.0},    Case{density, 97, 95, 1000.0, 1.0},
             Case{density, 93, 92, 1.0, 119.826427},    Case{density, 90, 96, 1.0, std::nullopt},
             Case{density, 96, 104, 1.0, std::nullopt}, Case{density, 96, 0, 1.0, std::nullopt},
         }) {
        const auto trace = std::to_string(c.from) + " " + std::to_string(c.to);
        // All values and factors used here are positive, so no conversion can give -1. If it is
        // still there afterwards, result was not written.
        double result = -1.0;
        EXPECT_EQ(c.convert(c.value, c.from, c.to, result), c.converted.has_value()) << trace;
        if (c.converted) {
            // An absolute tolerance, needed because the factors and the expected values are
            // rounded decimals.
            EXPECT_NEAR(result, *c.converted, 1e-6) << trace;
        } else {
            EXPECT_EQ(result, -1.0) << trace;
        }
    }
}

struct Input {
    LONG id;
    const wchar_t* text;
    // Null: refused.
    const wchar_t* shown;
};
// GoogleTest finds this function through the namespace of Input and uses it to print the parameter
// of a case, instead of a dump of its bytes. It has to stay in the same namespace as the type.
void PrintTo(const Input& input, std::ostream* out)
{
    *out << input.id << " \"" << _bstr_t(input.text).utf8() << "\"";
}

class DefinitionValueTest : public ::testing::TestWithParam<Input> {};

// Each case gets a data set of its own, so an accepted value cannot influence the next case.
TEST_P(DefinitionValueTest, AcceptsOnlyWhatTheDefinitionAllows)
{
    FilledDataSet filled(false, nullptr);
    const Input& input = GetParam();
    CPrimitiveParameter* parameter = filled.dataSet.GetPrimitiveParameter(input.id);
    const _bstr_t before = parameter->GetEngineeringValue();
    _bstr_t message;
    bool accepted = parameter->SetFromEngineeringValue(input.text, message);
    // Numbers are judged in two steps: the text must be taken as a number, and the number must
    // then lie in the range. A value may thus be stored and still count as refused here.
    if (auto* numeric = dynamic_cast<CNumericParameter*>(parameter); numeric != nullptr && accepted) {
        accepted = numeric->IsValueInRange();
    }
    ASSERT_EQ(accepted, input.shown != nullptr) << message.utf8();
    if (input.shown != nullptr) {
        // The text shown is the formatted stored value, not the input: "100.0" returns as
        // "100.000", and -1e38 returns with the digits of the nearest float.
        EXPECT_EQ(parameter->GetEngineeringValue(), _bstr_t(input.shown));
    } else if (dynamic_cast<CNumericParameter*>(parameter) == nullptr) {
        // A refused entry must leave the old value in place. Numeric parameters are left out
        // because their range is checked only after the value has been set.
        EXPECT_EQ(parameter->GetEngineeringValue(), before);
    }
}

// Many cases stand on both sides of a limit: 370 takes 8 but neither 0 nor 9, 369 takes 31 but not
// 32, 193 takes -1 but not -1.1, and 419 takes four characters but not five. 16777215 is 2^24 - 1,
// the largest 24-bit number. Lists that look alike are told apart as well: 376 accepts 246 and 377
// refuses it.
INSTANTIATE_TEST_SUITE_P(
    Tables, DefinitionValueTest,
    ::testing::Values(
        // Point counts, indices and the signed and 24-bit ranges.
        Input{370, L"0", nullptr}, Input{370, L"8", L"8"}, Input{370, L"9", nullptr}, Input{369, L"31", L"31"},
        Input{369, L"32", nullptr}, Input{200, L"1", nullptr}, Input{303, L"32", L"32"}, Input{300, L"-128", L"-128"},
        Input{396, L"-32768", L"-32768"}, Input{412, L"16777215", L"16777215"},
        // Linearisation and scaling values.
        Input{202, L"100.0", L"100.000"}, Input{203, L"100.1", nullptr}, Input{193, L"-1", L"-1.000"},
        Input{193, L"-1.1", nullptr}, Input{195, L"101", L"101.000"}, Input{429, L"101.5", nullptr},
        Input{90000, L"-1e38", L"-99999996802856924650656260769173209088.000"},
        // Enumerations: 16-bit manufacturer and reset codes, code tables hold only their codes.
        Input{438, L"24576", L"24576"}, Input{438, L"225", nullptr}, Input{438, L"24634", nullptr},
        Input{383, L"512", L"512"}, Input{433, L"170", nullptr}, Input{433, L"239", L"239"}, Input{435, L"29", nullptr},
        Input{440, L"3", nullptr}, Input{377, L"246", nullptr}, Input{376, L"246", L"246"}, Input{391, L"238", L"238"},
        Input{404, L"170", L"170"},
        // Strings by their lengths.
        Input{419, L"1234", L"1234"}, Input{419, L"12345", nullptr}, Input{417, L"12345678901", L"12345678901"},
        Input{416, L"1234567890", nullptr}, Input{386, L"ABCDEFGH", L"ABCDEFGH"}));

TEST(DefinitionValues, InitialValuesFollowDefaultsAndFirstEntries)
{
    FilledDataSet filled(false, nullptr);
    auto value = [&](LONG id) { return filled.dataSet.GetPrimitiveParameter(id)->GetEngineeringValue(); };
    struct Expected {
        LONG id;
        const wchar_t* text;
    };
    // The values are compared as text, so the number of decimals is checked too: 190 shows four
    // and 195 three. Enumerations show their code, such as 41 for litres in 189 and 94 for pounds
    // per cubic foot in 199.
    for (const Expected e : {Expected{184, L"1"},       Expected{80014, L"0"},       Expected{187, L"7"},
                             Expected{188, L"45"},      Expected{189, L"41"},        Expected{80017, L"41"},
                             Expected{191, L"0"},       Expected{199, L"94"},        Expected{80012, L"94"},
                             Expected{190, L"1.0000"},  Expected{195, L"100.000"},   Expected{197, L"100.000"},
                             Expected{204, L"0"},       Expected{297, L"31"},        Expected{302, L"3"},
                             Expected{300, L"32"},      Expected{90001, L"100.000"}, Expected{90033, L"100.000"},
                             Expected{90002, L"0.000"}, Expected{370, L"8"},         Expected{375, L"1"},
                             Expected{376, L"246"},     Expected{383, L"256"},       Expected{391, L"7"},
                             Expected{404, L"7"},       Expected{401, L"32"},        Expected{411, L"52"},
                             Expected{414, L"1"},       Expected{398, L"0"},         Expected{418, L"2000-01-01"},
                             Expected{421, L"96"},      Expected{600, L"96"},        Expected{428, L"10.000"},
                             Expected{433, L"32"},      Expected{438, L"0"},         Expected{447, L"4"},
                             Expected{460, L"243"},     Expected{464, L"1"}}) {
        EXPECT_EQ(value(e.id), _bstr_t(e.text)) << e.id;
    }
    // Visibility follows from the initial values as well: of these two parameters, one is shown
    // and the other hidden before anything is entered.
    EXPECT_TRUE(filled.dataSet.GetPrimitiveParameter(90001)->IsVisible());
    EXPECT_FALSE(filled.dataSet.GetPrimitiveParameter(90034)->IsVisible());
}

// Secrets are masked everywhere; the factory access is granted by the DTM alone, so the user
// interface cannot write it.
TEST(DefinitionValues, PasswordsAreSecretAndFactoryAccessIsReadOnly)
{
    FilledDataSet filled(false, nullptr);
    for (LONG id : {419, 420}) {
        auto* field = dynamic_cast<CStringParameter*>(filled.dataSet.GetParameter(id));
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->IsSecret()) << id;
        EXPECT_TRUE(field->IsPassword()) << id;
        // Being secret does not make a field read-only: the user must still be able to enter it.
        EXPECT_EQ(field->GetHandling(), PARAMETER_HANDLING_WRITE) << id;
    }
    EXPECT_EQ(filled.dataSet.GetPrimitiveParameter(80001)->GetHandling(), PARAMETER_HANDLING_READ);
    // A string that is not masked, to show that the mark is set for certain parameters and not for
    // all strings.
    EXPECT_FALSE(filled.dataSet.GetParameter(417)->IsSecret());
}

} // namespace

// The default of every numeric row, applied as the number, leaves what typing the text that prints
// it exactly left (the way defaults were applied before): with the row's range, and without one as
// when the block applies it.
TEST(DefinitionValues, EveryNumericDefaultIsAppliedAsTheTextThatPrintsItWouldBe)
{
    using model_test::OutcomeOf;
    using model_test::StoreEngineering;
    // Two equal data sets, so that what one way of storing leaves behind cannot hide a difference
    // in the other.
    FilledDataSet byText(false, nullptr);
    FilledDataSet byNumber(false, nullptr);
    int compared = 0;
    for (const auto& table : DeviceParameterTables().parameters) {
        for (const ParameterTable::Row& row : table) {
            // Only these two families are created as numeric parameters that this comparison can
            // handle; other rows are passed over.
            if (row.family != ParameterTable::Family::Numeric && row.family != ParameterTable::Family::Index) {
                continue;
            }
            auto* text = dynamic_cast<CNumericParameter*>(byText.dataSet.GetParameter(row.id));
            auto* number = dynamic_cast<CNumericParameter*>(byNumber.dataSet.GetParameter(row.id));
            ASSERT_TRUE(text != nullptr && number != nullptr) << row.id;
            // The pass with the range must come first, because the second one removes it from both
            // parameters and nothing restores it.
            for (bool withRange : {true, false}) {
                if (!withRange) {
                    text->SetRange(nullptr);
                    number->SetRange(nullptr);
                }
                const double value = text->GetDefaultValue();
                const model_test::NumericOutcome typed = StoreEngineering(*text, value, true);
                EXPECT_EQ(StoreEngineering(*number, value, false), typed) << row.id << " range " << withRange;
                // Overwrites the stored bytes with a pattern, since the number was stored just
                // before. If ApplyDefaultValue did nothing, the pattern would remain and the
                // comparison would fail.
                const std::vector<BYTE> pattern(number->GetSize(), 0xA5);
                number->SetData(pattern.data());
                number->ApplyDefaultValue();
                // The stored flag and the message are handed over from the typed outcome, because
                // ApplyDefaultValue returns neither here. What is really compared is the state of
                // the parameter.
                EXPECT_EQ(OutcomeOf(*number, typed.stored, typed.message), typed) << row.id << " range " << withRange;
                ++compared;
            }
        }
    }
    // Fails if the tables have no numeric row at all, in which case the loops would have checked
    // nothing.
    EXPECT_GT(compared, 0);
}
