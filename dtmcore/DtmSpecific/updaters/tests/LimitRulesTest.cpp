// The rules of the simulation flags, the scaling limits, the linearisation points and the write
// protection, in the online and the offline data set.
#include "DeviceModel/parameters/NumericRange.h"
#include "dtmcore/DtmSpecific/updaters/tests/RuleBench.h"

#include <gtest/gtest.h>

using namespace rules_test;

namespace {

// Reads the limit now in force for a numeric parameter, which lets the tests see what a rule has
// set without going through an input check.
double Minimum(RuleBench& bench, CVirtualMemory& dataSet, LONG id)
{
    return bench.Get<CNumericParameter>(dataSet, id).GetRanges()->GetMinimum();
}
double Maximum(RuleBench& bench, CVirtualMemory& dataSet, LONG id)
{
    return bench.Get<CNumericParameter>(dataSet, id).GetRanges()->GetMaximum();
}

// Each test runs twice: true takes the online data set, false the offline one. Expectations on
// shared methods and on notes to the online control depend on this flag.
class LimitRules : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(OnlineAndOffline, LimitRules, ::testing::Bool());

// One step of the simulation sequence: the flag to write, its new value and the state expected
// afterwards.
struct SimulationCase {
    LONG flag;
    BYTE value;
    // The simulated flags of 119, 140, 106, 161 and the end-simulation method afterwards.
    bool simulated[4];
    bool methodEnabled;
};

// The flags 102, 103, 101 and 104 belong to the variables 119, 140, 106 and 161. Bit 0x80 alone
// decides: 0x81 and 0xFF count as simulated, 0x01 and 0x7F do not. The method that ends the
// simulation stays enabled while at least one flag is set, as in the third step, where 119 is
// released but 140 still simulates.
TEST_P(LimitRules, SimulationFlagsMarkTheirVariableAndEnableTheEndOfSimulationOnline)
{
    const bool online = GetParam();
    RuleBench bench;
    CVirtualMemory& dataSet = bench.DataSet(online);
    LabelledMethod& endSimulation = bench.operations.Method(20025);
    // A known start: the offline run expects the method to be still disabled after each step.
    endSimulation.enabled = false;
    // Steps in order; each starts where the one before ended.
    const SimulationCase steps[] = {
        {102, 0x80, {true, false, false, false}, true}, {103, 0x81, {true, true, false, false}, true},
        {102, 0x01, {false, true, false, false}, true}, {103, 0x00, {false, false, false, false}, false},
        {101, 0x80, {false, false, true, false}, true}, {104, 0xFF, {false, false, true, true}, true},
        {101, 0x7F, {false, false, false, true}, true}, {104, 0x00, {false, false, false, false}, false},
    };
    const LONG targets[] = {119, 140, 106, 161};
    for (const SimulationCase& step : steps) {
        bench.Value(dataSet, step.flag).SetUInt8(step.value);
        // All four variables are checked after each write, so a rule that touched a neighbour's
        // flag would fail too.
        for (size_t index = 0; index < 4; ++index) {
            EXPECT_EQ(dataSet.GetPrimitiveParameter(targets[index])->IsSimulated(), step.simulated[index])
                << step.flag << " " << int(step.value) << " target " << targets[index];
        }
        // The method is shared: only the online data set's flags decide it.
        EXPECT_EQ(endSimulation.enabled, online && step.methodEnabled) << step.flag << " " << int(step.value);
    }
    EXPECT_TRUE(bench.ui.notes.empty());
}

// The scaling limits lie a fifth of the span outside the sensor limits. With 10 and 0 the fifth is
// 2, which gives a maximum of 12 and a minimum of -2.
TEST_P(LimitRules, LevelSensorLimitsWidenTheScalingLimitsByAFifth)
{
    RuleBench bench;
    CVirtualMemory& dataSet = bench.DataSet(GetParam());
    bench.QuietFloat(dataSet, 147, 10.0f);
    bench.Value(dataSet, 148).SetFloat(0.0f);
    EXPECT_DOUBLE_EQ(Maximum(bench, dataSet, 194), 12.0);
    EXPECT_DOUBLE_EQ(Minimum(bench, dataSet, 192), -2.0);
    EXPECT_DOUBLE_EQ(Maximum(bench, dataSet, 428), 12.0);
    EXPECT_DOUBLE_EQ(Minimum(bench, dataSet, 426), -2.0);
    // With the upper limit below the lower one the span is -5 and its fifth -1. The same formula
    // then gives -5 - 1 = -6 as maximum and 0 + 1 = 1 as minimum; the sign is not corrected.
    bench.Value(dataSet, 147).SetFloat(-5.0f);
    EXPECT_DOUBLE_EQ(Maximum(bench, dataSet, 194), -6.0);
    EXPECT_DOUBLE_EQ(Minimum(bench, dataSet, 192), 1.0);
    const wchar_t* own = GetParam() ? kOnline : kOffline;
    EXPECT_TRUE(bench.Received(own, 122, L"147"));
    EXPECT_TRUE(bench.Received(own, 122, L"148"));
    EXPECT_TRUE(GetParam() || bench.NotesTo(kOnline).empty());
}

// The low and the high value each limit the other with a gap of 0.001, both in the level values
// and in the percent values, so the two can never be set equal.
TEST_P(LimitRules, ScaleInValuesKeepTheirCounterpartsApart)
{
    RuleBench bench;
    CVirtualMemory& dataSet = bench.DataSet(GetParam());
    bench.QuietFloat(dataSet, 426, 1.0f);
    // One write updates both directions: the high value 8 caps the low side at 7.999, and the low
    // value 1 stored before lifts the high side to 1.001.
    bench.Value(dataSet, 428).SetFloat(8.0f);
    EXPECT_NEAR(Maximum(bench, dataSet, 192), 7.999, 1e-9);
    EXPECT_NEAR(Maximum(bench, dataSet, 426), 7.999, 1e-9);
    EXPECT_NEAR(Minimum(bench, dataSet, 194), 1.001, 1e-9);
    EXPECT_NEAR(Minimum(bench, dataSet, 428), 1.001, 1e-9);

    // For the percent values each side has its own rule, so two writes are needed: 429 sets the
    // maximum of the low side, 427 the minimum of the high side.
    bench.Value(dataSet, 429).SetFloat(90.0f);
    EXPECT_NEAR(Maximum(bench, dataSet, 427), 89.999, 1e-9);
    EXPECT_NEAR(Maximum(bench, dataSet, 193), 89.999, 1e-9);
    bench.Value(dataSet, 427).SetFloat(10.0f);
    EXPECT_NEAR(Minimum(bench, dataSet, 429), 10.001, 1e-9);
    EXPECT_NEAR(Minimum(bench, dataSet, 195), 10.001, 1e-9);
}

TEST_P(LimitRules, PointsInUseShowTheFirstPointsOnly)
{
    RuleBench bench;
    CVirtualMemory& dataSet = bench.DataSet(GetParam());
    struct Case {
        DWORD used;
        LONG shown;
    };
    // 0 and 1 behave as 2: the first two points are always there.
    for (const Case c : {Case{2, 2}, Case{32, 32}, Case{0, 2}, Case{1, 2}, Case{7, 7}, Case{200, 32}}) {
        // A different value first, so that the rule runs.
        bench.Quietly(dataSet, 303, [&](CValueWrapper& value) { value.SetUInt32(c.used + 1); });
        // The x values start at 90000 and the y values at 90032. They get opposite visibility in a
        // checkerboard, so for each point one of the two starts out wrong whatever the expected
        // result is, and a rule that skipped a point would be noticed.
        for (LONG point = 2; point < 32; ++point) {
            dataSet.GetPrimitiveParameter(90000 + point)->SetVisible(point % 2 == 0);
            dataSet.GetPrimitiveParameter(90032 + point)->SetVisible(point % 2 != 0);
        }
        bench.Value(dataSet, 303).SetUInt32(c.used);
        for (LONG point = 2; point < 32; ++point) {
            // Points count from 0: with 7 in use, the points 2 to 6 are visible and 7 to 31
            // hidden. A count of 200 is limited to the 32 points there are.
            EXPECT_EQ(dataSet.GetPrimitiveParameter(90000 + point)->IsVisible(), point < c.shown)
                << c.used << " x " << point;
            EXPECT_EQ(dataSet.GetPrimitiveParameter(90032 + point)->IsVisible(), point < c.shown)
                << c.used << " y " << point;
        }
    }
}

// Only the value 1 selects LabelSpec5; 0 and 2 both select LabelSpec6. An offline run has to leave
// the label at the bench's initial text.
TEST_P(LimitRules, WriteProtectionLabelsTheProtectMethodFromTheOnlineDataSetOnly)
{
    const bool online = GetParam();
    RuleBench bench;
    CVirtualMemory& dataSet = bench.DataSet(online);
    LabelledMethod& protect = bench.operations.Method(20008);
    bench.Value(dataSet, 471).SetUInt32(1);
    EXPECT_EQ(protect.label, online ? L"meth_enable_or_disble_protect_mode_LabelSpec5" : L"initial");
    bench.Value(dataSet, 471).SetUInt32(0);
    EXPECT_EQ(protect.label, online ? L"meth_enable_or_disble_protect_mode_LabelSpec6" : L"initial");
    bench.Value(dataSet, 471).SetUInt32(2);
    EXPECT_EQ(protect.label, online ? L"meth_enable_or_disble_protect_mode_LabelSpec6" : L"initial");
    // The label is changed on the method object itself, and no note goes to either control.
    EXPECT_TRUE(bench.ui.notes.empty());
}

} // namespace
