// The rules that convert stored values when a unit changes, and the re-evaluation of a whole data
// set in which one rule fails.
#include "DeviceModel/parameters/NumericRange.h"
#include "dtmcore/DtmSpecific/parameters/UnitConversions.h"
#include "dtmcore/DtmSpecific/updaters/UpdateRules.h"
#include "dtmcore/DtmSpecific/updaters/tests/RuleBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <set>
#include <string>

using namespace rules_test;

namespace {

constexpr LONG kGuidedVolumeUnit = 189;
constexpr LONG kLastGuidedVolumeUnit = 80017;
constexpr LONG kLowVolume = 196;
constexpr LONG kHighVolume = 197;

bool Modified(CVirtualMemory& dataSet, LONG id)
{
    const ParameterIdList modified = dataSet.GetModifiedParameters();
    return std::find(modified.begin(), modified.end(), id) != modified.end();
}

class UnitRules : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(OnlineAndOffline, UnitRules, ::testing::Bool());

TEST_P(UnitRules, VolumeUnitConvertsTheScaleOutValuesAndCommitsThem)
{
    const bool online = GetParam();
    RuleBench bench;
    CVirtualMemory& dataSet = bench.DataSet(online);
    bench.QuietUInt8(dataSet, kGuidedVolumeUnit, 41);
    bench.QuietUInt8(dataSet, kLastGuidedVolumeUnit, 41);
    bench.QuietFloat(dataSet, kLowVolume, 200.0f);
    bench.QuietFloat(dataSet, kHighVolume, 3000.0f);
    bench.Value(dataSet, kGuidedVolumeUnit).SetUInt8(43);
    EXPECT_FLOAT_EQ(bench.Value(dataSet, kLowVolume).GetFloat(), 0.2f);
    EXPECT_FLOAT_EQ(bench.Value(dataSet, kHighVolume).GetFloat(), 3.0f);
    EXPECT_EQ(bench.Value(dataSet, kLastGuidedVolumeUnit).GetUInt32(), 43u);
    // The converted values are no unapplied edits of the user.
    EXPECT_FALSE(Modified(dataSet, kLowVolume));
    EXPECT_FALSE(Modified(dataSet, kHighVolume));
    EXPECT_FALSE(Modified(dataSet, kLastGuidedVolumeUnit));
    const auto notes = bench.NotesTo(kOnline);
    const auto pushed = std::count_if(notes.begin(), notes.end(), [](const auto& note) { return note.code == 5002; });
    EXPECT_EQ(pushed, online ? 2 : 0);
    EXPECT_TRUE(bench.Received(online ? kOnline : kOffline, 122, L"189"));
}

TEST_P(UnitRules, EveryPairOfVolumeUnitsConvertsOrKeepsTheUnit)
{
    RuleBench bench;
    CVirtualMemory& dataSet = bench.DataSet(GetParam());
    // The seven codes of the lists, the device's other units with and without a size, and codes
    // of no volume unit.
    const BYTE codes[] = {40, 41, 43, 57, 112, 113, 240, 42, 46, 111, 236, 110, 124, 166, 0, 99, 255};
    const std::set<BYTE> withoutSize{110, 124, 166, 0, 99, 255};
    for (BYTE oldUnit : codes) {
        for (BYTE newUnit : codes) {
            if (oldUnit == newUnit) {
                continue;
            }
            for (float high : {3000.0f, 3.0e38f}) {
                bench.QuietUInt8(dataSet, kGuidedVolumeUnit, oldUnit);
                bench.QuietUInt8(dataSet, kLastGuidedVolumeUnit, oldUnit);
                bench.QuietFloat(dataSet, kLowVolume, 12.5f);
                bench.QuietFloat(dataSet, kHighVolume, high);
                bench.Value(dataSet, kGuidedVolumeUnit).SetUInt8(newUnit);
                const float low = bench.Value(dataSet, kLowVolume).GetFloat();
                const float highAfter = bench.Value(dataSet, kHighVolume).GetFloat();
                const BYTE unit = static_cast<BYTE>(bench.Value(dataSet, kGuidedVolumeUnit).GetUInt32());
                const auto trace =
                    std::to_string(oldUnit) + "->" + std::to_string(newUnit) + " " + std::to_string(high);
                EXPECT_TRUE(std::isfinite(low)) << trace;
                EXPECT_TRUE(std::isfinite(highAfter)) << trace;
                EXPECT_EQ(bench.Value(dataSet, kLastGuidedVolumeUnit).GetUInt32(), unit) << trace;
                if (withoutSize.count(oldUnit) != 0 || withoutSize.count(newUnit) != 0) {
                    // Nothing to convert with: the unit stays with its values.
                    EXPECT_EQ(unit, oldUnit) << trace;
                }
                if (unit == oldUnit) {
                    EXPECT_FALSE(Modified(dataSet, kGuidedVolumeUnit)) << trace << " the unit is no unapplied edit";
                    EXPECT_EQ(low, 12.5f) << trace;
                    EXPECT_EQ(highAfter, high) << trace;
                } else {
                    EXPECT_EQ(unit, newUnit) << trace;
                    double expected = 0.0;
                    ASSERT_TRUE(ConvertVolume(12.5, oldUnit, newUnit, expected)) << trace;
                    EXPECT_FLOAT_EQ(low, static_cast<float>(expected)) << trace;
                }
            }
        }
    }
}

TEST_P(UnitRules, ImperialGallonsBecomeLitresWithTheirVolumes)
{
    RuleBench bench;
    CVirtualMemory& dataSet = bench.DataSet(GetParam());
    // The guided setup copies the device's unit and volumes as they are.
    bench.QuietUInt8(dataSet, kGuidedVolumeUnit, 42);
    bench.QuietUInt8(dataSet, kLastGuidedVolumeUnit, 42);
    bench.QuietFloat(dataSet, kLowVolume, 0.0f);
    bench.QuietFloat(dataSet, kHighVolume, 100.0f);
    bench.Value(dataSet, kGuidedVolumeUnit).SetUInt8(41);
    EXPECT_EQ(bench.Value(dataSet, kGuidedVolumeUnit).GetUInt32(), 41u);
    EXPECT_EQ(bench.Value(dataSet, kLowVolume).GetFloat(), 0.0f);
    EXPECT_NEAR(bench.Value(dataSet, kHighVolume).GetFloat(), 454.609f, 1e-3);
    // Normal cubic metres have no size in litres: litres are refused and the volumes stay.
    bench.QuietUInt8(dataSet, kGuidedVolumeUnit, 166);
    bench.QuietUInt8(dataSet, kLastGuidedVolumeUnit, 166);
    bench.Value(dataSet, kGuidedVolumeUnit).SetUInt8(41);
    EXPECT_EQ(bench.Value(dataSet, kGuidedVolumeUnit).GetUInt32(), 166u);
    EXPECT_EQ(bench.Value(dataSet, kLastGuidedVolumeUnit).GetUInt32(), 166u);
    EXPECT_NEAR(bench.Value(dataSet, kHighVolume).GetFloat(), 454.609f, 1e-3);
}

constexpr LONG kDensityUnit = 421;
constexpr LONG kLastDensityUnit = 199;
constexpr LONG kDensity = 422;
constexpr LONG kGuidedDensityUnit = 600;
constexpr LONG kLastGuidedDensityUnit = 80012;
constexpr LONG kGuidedDensity = 190;
constexpr double kFactor = 62.4279737;

TEST_P(UnitRules, DensityUnitFirstRecordsThenConvertsTheUsersChange)
{
    RuleBench bench;
    CVirtualMemory& dataSet = bench.DataSet(GetParam());
    bench.QuietUInt8(dataSet, kDensityUnit, 94);
    bench.QuietUInt8(dataSet, kLastDensityUnit, 94);
    bench.QuietFloat(dataSet, kDensity, 1.5f);
    // First run: the unit is recorded, the density stays.
    bench.Value(dataSet, kDensityUnit).SetUInt8(96);
    EXPECT_FLOAT_EQ(bench.Value(dataSet, kDensity).GetFloat(), 1.5f);
    EXPECT_EQ(bench.Value(dataSet, kLastDensityUnit).GetUInt32(), 96u);
    EXPECT_EQ(bench.Value(dataSet, kLastGuidedDensityUnit).GetUInt32(), 96u);
    auto& density = bench.Get<CNumericParameter>(dataSet, kDensity);
    EXPECT_DOUBLE_EQ(density.GetRanges()->GetMinimum(), 0.001);
    EXPECT_DOUBLE_EQ(density.GetRanges()->GetMaximum(), 100.0);

    bench.Value(dataSet, kDensityUnit).SetUInt8(94);
    EXPECT_FLOAT_EQ(bench.Value(dataSet, kDensity).GetFloat(), static_cast<float>(1.5 * kFactor));
    EXPECT_DOUBLE_EQ(density.GetRanges()->GetMinimum(), 0.0624);
    EXPECT_DOUBLE_EQ(density.GetRanges()->GetMaximum(), 6242.7974);
    EXPECT_FALSE(Modified(dataSet, kDensity));
    bench.Value(dataSet, kDensityUnit).SetUInt8(96);
    EXPECT_NEAR(bench.Value(dataSet, kDensity).GetFloat(), 1.5f, 1e-5);
}

// Stores a value as the device's answer stores it.
void StoreFromDevice(CVirtualMemory& dataSet, LONG id, const void* bytes)
{
    dataSet.SetParameterData(id, static_cast<const BYTE*>(bytes));
}

TEST_P(UnitRules, DensityThatArrivesWithItsUnitFromTheDeviceIsKept)
{
    RuleBench bench;
    CVirtualMemory& dataSet = bench.DataSet(GetParam());
    // The data set knew the unit 96 already.
    bench.QuietUInt8(dataSet, kDensityUnit, 95);
    bench.Value(dataSet, kDensityUnit).SetUInt8(96);
    ASSERT_EQ(bench.Value(dataSet, kLastDensityUnit).GetUInt32(), 96u);
    // The device image holds 1000 lb/ft3, the density before the unit, as the reply lists them.
    const float deviceDensity = 1000.0f;
    BYTE densityBytes[4];
    std::memcpy(densityBytes, &deviceDensity, 4);
    StoreFromDevice(dataSet, kDensity, densityBytes);
    const float stored = bench.Value(dataSet, kDensity).GetFloat();
    ASSERT_NEAR(stored, deviceDensity, 1e-3);
    const BYTE unit = 94;
    StoreFromDevice(dataSet, kDensityUnit, &unit);
    EXPECT_EQ(bench.Value(dataSet, kDensity).GetFloat(), stored);
    EXPECT_EQ(bench.Value(dataSet, kLastDensityUnit).GetUInt32(), 94u);
    // The re-evaluations after the upload and after a consistency read keep it too.
    dataSet.RunAllUpdaters(false);
    dataSet.RunAllUpdaters(true);
    EXPECT_EQ(bench.Value(dataSet, kDensity).GetFloat(), stored);
}

TEST_P(UnitRules, GuidedDensityConvertsOnlyTheUsersChange)
{
    const bool online = GetParam();
    RuleBench bench;
    CVirtualMemory& dataSet = bench.DataSet(online);
    bench.QuietUInt8(dataSet, kGuidedDensityUnit, 96);
    bench.QuietUInt8(dataSet, kLastGuidedDensityUnit, 96);
    bench.QuietFloat(dataSet, kGuidedDensity, 2.0f);
    bench.Value(dataSet, kGuidedDensityUnit).SetUInt8(94);
    EXPECT_FLOAT_EQ(bench.Value(dataSet, kGuidedDensity).GetFloat(), static_cast<float>(2.0 * kFactor));
    EXPECT_EQ(bench.Value(dataSet, kLastGuidedDensityUnit).GetUInt32(), 94u);
    EXPECT_FALSE(Modified(dataSet, kGuidedDensity));
    auto& density = bench.Get<CNumericParameter>(dataSet, kGuidedDensity);
    EXPECT_DOUBLE_EQ(density.GetRanges()->GetMaximum(), 6242.7974);
    const auto notes = bench.NotesTo(kOnline);
    EXPECT_EQ(std::count_if(notes.begin(), notes.end(), [](const auto& note) { return note.code == 5002; }),
              online ? 1 : 0);

    // Once the edit is applied, a unit stored from raw bytes (a copy of the device's) is recorded,
    // not converted.
    bench.Value(dataSet, kGuidedDensityUnit).CommitValue();
    const BYTE unit = 96;
    dataSet.SetParameterData(kGuidedDensityUnit, &unit);
    EXPECT_FLOAT_EQ(bench.Value(dataSet, kGuidedDensity).GetFloat(), static_cast<float>(2.0 * kFactor));
    EXPECT_EQ(bench.Value(dataSet, kLastGuidedDensityUnit).GetUInt32(), 96u);
}

struct DensityCase {
    BYTE last;
    BYTE next;
    float density;
    // Null: the density cannot follow and the unit stays.
    std::optional<float> converted;
};
const DensityCase kDensityCases[] = {
    {91, 96, 1.0f, 1.0f},        // grams per cubic centimetre are kilograms per litre
    {92, 96, 1000.0f, 1.0f},     // kilograms per cubic metre
    {94, 96, 62.4279737f, 1.0f}, // pounds per cubic foot
    {96, 94, 2.0f, static_cast<float>(2.0 * kFactor)},
    {97, 94, 1000.0f, static_cast<float>(kFactor)}, // grams per litre
    {90, 96, 1.2f, std::nullopt},                   // specific gravity has no density unit's size
    {104, 94, 30.0f, std::nullopt},                 // neither have degrees API
};

// The rule of the device's unit (421, 199, 422) and of the guided setup's copy (600, 80012, 190).
struct DensityRule {
    LONG unit;
    LONG last;
    LONG density;
};
const DensityRule kDensityRules[] = {{kDensityUnit, kLastDensityUnit, kDensity},
                                     {kGuidedDensityUnit, kLastGuidedDensityUnit, kGuidedDensity}};

TEST_P(UnitRules, ADensityIsConvertedFromTheUnitRecordedToTheNewOneOrTheUnitStays)
{
    for (const DensityRule& rule : kDensityRules) {
        RuleBench bench;
        CVirtualMemory& dataSet = bench.DataSet(GetParam());
        // The device's rule converts from its second run on.
        bench.Value(dataSet, kDensityUnit).SetUInt8(94);
        for (const DensityCase& c : kDensityCases) {
            const auto trace =
                std::to_string(rule.unit) + ": " + std::to_string(c.last) + "->" + std::to_string(c.next);
            bench.QuietUInt8(dataSet, rule.unit, c.last);
            bench.QuietUInt8(dataSet, rule.last, c.last);
            bench.QuietFloat(dataSet, rule.density, c.density);
            bench.Value(dataSet, rule.unit).SetUInt8(c.next);
            const BYTE unit = static_cast<BYTE>(bench.Value(dataSet, rule.unit).GetUInt32());
            if (c.converted) {
                EXPECT_EQ(unit, c.next) << trace;
                EXPECT_FLOAT_EQ(bench.Value(dataSet, rule.density).GetFloat(), *c.converted) << trace;
                EXPECT_FALSE(Modified(dataSet, rule.density)) << trace;
            } else {
                EXPECT_EQ(unit, c.last) << trace;
                EXPECT_FALSE(Modified(dataSet, rule.unit)) << trace;
                EXPECT_EQ(bench.Value(dataSet, rule.density).GetFloat(), c.density) << trace;
            }
            EXPECT_EQ(bench.Value(dataSet, rule.last).GetUInt32(), unit) << trace;
        }
    }
}

TEST_P(UnitRules, AReEvaluationOfTheWholeDataSetRecordsTheDensityUnitsAndConvertsNothing)
{
    RuleBench bench;
    CVirtualMemory& dataSet = bench.DataSet(GetParam());
    bench.Value(dataSet, kDensityUnit).SetUInt8(94);
    // The device's density arrived with another unit than the one last recorded (as a copy of the
    // bytes leaves it), and the guided setup's copy holds its density in kilograms per litre while
    // its last unit is still the first entry, as after creation.
    bench.QuietUInt8(dataSet, kDensityUnit, 91);
    bench.QuietUInt8(dataSet, kLastDensityUnit, 96);
    bench.QuietFloat(dataSet, kDensity, 1.0f);
    bench.QuietUInt8(dataSet, kGuidedDensityUnit, 96);
    bench.QuietUInt8(dataSet, kLastGuidedDensityUnit, 94);
    bench.QuietFloat(dataSet, kGuidedDensity, 1.0f);
    for (bool firstEntryPoint : {true, false}) {
        dataSet.RunAllUpdaters(firstEntryPoint);
        EXPECT_EQ(bench.Value(dataSet, kDensity).GetFloat(), 1.0f) << firstEntryPoint;
        EXPECT_EQ(bench.Value(dataSet, kGuidedDensity).GetFloat(), 1.0f) << firstEntryPoint;
        EXPECT_EQ(bench.Value(dataSet, kDensityUnit).GetUInt32(), 91u);
        EXPECT_EQ(bench.Value(dataSet, kLastDensityUnit).GetUInt32(), 91u);
        EXPECT_EQ(bench.Value(dataSet, kGuidedDensityUnit).GetUInt32(), 96u);
        EXPECT_EQ(bench.Value(dataSet, kLastGuidedDensityUnit).GetUInt32(), 96u);
    }
    EXPECT_FALSE(dataSet.IsRunningAllUpdaters());
    // A change by the user afterwards converts from the unit recorded.
    bench.Value(dataSet, kGuidedDensityUnit).SetUInt8(94);
    EXPECT_FLOAT_EQ(bench.Value(dataSet, kGuidedDensity).GetFloat(), static_cast<float>(kFactor));
}

TEST_P(UnitRules, DensityTooLargeForTheNewUnitIsLeftAsItIs)
{
    RuleBench bench;
    CVirtualMemory& dataSet = bench.DataSet(GetParam());
    bench.QuietUInt8(dataSet, kGuidedDensityUnit, 96);
    bench.QuietUInt8(dataSet, kLastGuidedDensityUnit, 96);
    bench.QuietFloat(dataSet, kGuidedDensity, 3.0e38f);
    bench.Value(dataSet, kGuidedDensityUnit).SetUInt8(94);
    EXPECT_EQ(bench.Value(dataSet, kGuidedDensity).GetFloat(), 3.0e38f);
}

TEST(DataSetReEvaluation, FailingRuleIsLoggedAndEveryOtherRuleRuns)
{
    RuleBench bench;
    // A device that reports a primary variable code without variable.
    const BYTE code = 4;
    bench.QuietUInt8(bench.online, 5, 3);
    bench.QuietUInt8(bench.online, 85, 1);
    bench.online.GetPrimitiveParameter(539)->SetUpdatersEnabled(false);
    bench.online.SetParameterData(539, &code);
    bench.online.GetPrimitiveParameter(539)->SetUpdatersEnabled(true);
    bench.services.logger.records.clear();

    for (bool firstEntryPoint : {false, true}) {
        bench.Get<CBitEnumParameter>(bench.online, -256).SetBitStatusClass(1, 1);
        bench.Get<CBitEnumParameter>(bench.online, 481).SetBitStatusClass(1, 1);
        EXPECT_NO_THROW(bench.online.RunAllUpdaters(firstEntryPoint));
        // Rules before and after the failing one in the data set ran.
        EXPECT_EQ(bench.Get<CBitEnumParameter>(bench.online, -256).GetBitStatusClass(1), 7);
        EXPECT_EQ(bench.Get<CBitEnumParameter>(bench.online, 481).GetBitStatusClass(1), 4);
    }
    const auto failed = std::count_if(
        bench.services.logger.records.begin(), bench.services.logger.records.end(), [](const auto& record) {
            return record.level == 0 && record.message.find(L"parameter 539") != std::wstring::npos;
        });
    EXPECT_EQ(failed, 2);
}

} // namespace
