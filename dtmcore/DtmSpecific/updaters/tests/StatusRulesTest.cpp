// The status rules: status classes of the status bits, the bits and choices that depend on
// status-map variable 012, the NE 107 images and the simulation methods of the standardized status.
#include "dtmcore/DtmSpecific/updaters/tests/RuleBench.h"

#include <gtest/gtest.h>

using namespace rules_test;

namespace {

// Checks the status rules by writing a parameter value into a bench data set and reading back what
// the rule changed on other parameters, on the notes of the controls or on the shared methods.
// Input tables drive the class and image tests, while the tests around variable 012 follow a
// sequence of writes. A write through bench.Value runs the rules; the Quiet helpers only prepare a
// starting value. The steps within a test therefore depend on their order, but each test builds
// its own bench and shares no data set with the next.
struct StatusMapCase {
    LONG source;
    LONG target;
    DWORD mask;
};
// Every rule of the family with its source, target and bit.
const StatusMapCase kStatusMapCases[] = {
    {5, -256, 1}, {6, -256, 2}, {7, -256, 4}, {8, -256, 8}, {10, -256, 32}, {12, -256, 128}, {13, 514, 1}, {14, 514, 2},
    {16, 514, 8}, {62, 479, 2}, {77, 480, 1}, {78, 480, 2}, {83, 480, 64},  {84, 480, 128},  {85, 481, 1},
};

// Values 6 and 2 both map to class 3, so the mapping cannot be inverted to recover the value from
// the class.
struct ClassCase {
    BYTE value;
    LONG statusClass;
};
const ClassCase kClasses[] = {{0, 8}, {1, 4}, {3, 7}, {4, 5}, {5, 6}, {6, 3}, {2, 3}};

// The parameter picks the data set the test works on: true is online, false is offline.
class StatusMapRules : public ::testing::TestWithParam<bool> {};

TEST_P(StatusMapRules, EachVariableClassifiesOnlyItsOwnBit)
{
    RuleBench bench;
    CVirtualMemory& dataSet = bench.DataSet(GetParam());
    for (const StatusMapCase& c : kStatusMapCases) {
        auto& target = bench.Get<CBitEnumParameter>(dataSet, c.target);
        // The assertion ends the test here if the bit is missing, since the class checks below
        // would have nothing to compare.
        ASSERT_TRUE(target.HasBit(c.mask)) << c.source;
        for (const ClassCase& k : kClasses) {
            // Start from another class, so that each write is a change.
            bench.QuietUInt8(dataSet, c.source, k.value == 6 ? 0 : 6);
            // Class 1 is no expected result in kClasses, so a rule that did not run shows up as a
            // leftover 1.
            target.SetBitStatusClass(c.mask, 1);
            std::vector<LONG> others;
            // The snapshot holds the class of each bit in GetBits order, including the bit under
            // test, so the later comparison can go by position.
            for (const auto& bit : target.GetBits()) {
                others.push_back(target.GetBitStatusClass(bit.GetValue()));
            }
            bench.Value(dataSet, c.source).SetUInt8(k.value);
            EXPECT_EQ(target.GetBitStatusClass(c.mask), k.statusClass) << c.source << " value " << int(k.value);
            size_t index = 0;
            for (const auto& bit : target.GetBits()) {
                if (bit.GetValue() != c.mask) {
                    EXPECT_EQ(target.GetBitStatusClass(bit.GetValue()), others[index]) << c.source;
                }
                // The index also advances past the skipped bit; otherwise later bits would be
                // compared with their neighbour's class.
                ++index;
            }
        }
    }
    // The family answers 0: no control is told anything.
    EXPECT_TRUE(bench.ui.notes.empty());
}

INSTANTIATE_TEST_SUITE_P(OnlineAndOffline, StatusMapRules, ::testing::Bool());

// Keeps the order of the parameter's own list, so comparing the result with a vector checks order
// as well as content.
std::vector<DWORD> Bits(const CBitEnumParameter& parameter)
{
    std::vector<DWORD> bits;
    for (const auto& bit : parameter.GetBits()) {
        bits.push_back(bit.GetValue());
    }
    return bits;
}
std::vector<DWORD> Values(const CEnumParameter& parameter)
{
    std::vector<DWORD> values;
    for (const auto& entry : parameter.GetPossibleValues()) {
        values.push_back(entry.GetValue());
    }
    return values;
}

TEST_P(StatusMapRules, VariableTwelveRemovesAndRestoresBitSixteenAndItsSimulationChoice)
{
    RuleBench bench;
    CVirtualMemory& dataSet = bench.DataSet(GetParam());
    auto& status = bench.Get<CBitEnumParameter>(dataSet, 514);
    auto& choices = bench.Get<CEnumParameter>(dataSet, 98);
    CPrimitiveParameter* variable = dataSet.GetPrimitiveParameter(17);
    // Choice 11 carries the text of status bit 8 and choice 12 that of bit 16. Restoring must put
    // 12 back between 11 and 57, not at the end.
    const std::vector<DWORD> withoutTwelve{0, 1, 2, 3, 5, 6, 8, 9, 11, 57, 72, 73, 78, 79};
    const std::vector<DWORD> withTwelve{0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 57, 72, 73, 78, 79};

    // Starting quietly at 1 makes the write of 6 a change, and leaves exactly two writes that run
    // rules for the note count at the end.
    bench.QuietUInt8(dataSet, 17, 1);
    bench.Value(dataSet, 17).SetUInt8(6);
    EXPECT_EQ(Bits(status), (std::vector<DWORD>{1, 2, 8}));
    EXPECT_EQ(status.GetDescriptionForBit(8), _bstr_t(L"device_specific_status_0_8_BitEnumDescr"));
    EXPECT_EQ(status.GetHelpForBit(8), _bstr_t(L"device_specific_status_0_8_BitEnumDescr_help"));
    EXPECT_EQ(Values(choices), withoutTwelve);
    EXPECT_EQ(choices.GetDescriptionForValue(11), _bstr_t(L"device_specific_status_0_8_BitEnumDescr"));
    EXPECT_FALSE(variable->IsValid());

    bench.Value(dataSet, 17).SetUInt8(1);
    EXPECT_EQ(Bits(status), (std::vector<DWORD>{1, 2, 8, 16}));
    EXPECT_EQ(Values(choices), withTwelve);
    EXPECT_EQ(choices.GetDescriptionForValue(12), _bstr_t(L"device_specific_status_0_16_BitEnumDescr"));
    EXPECT_TRUE(variable->IsValid());
    EXPECT_EQ(status.GetBitStatusClass(16), 4);
    // Each change told the data set's own control that values changed (122).
    const wchar_t* own = GetParam() ? kOnline : kOffline;
    EXPECT_EQ(bench.NotesTo(own).size(), 2u);
    EXPECT_TRUE(bench.Received(own, 122, L"17"));
}

TEST_P(StatusMapRules, VariableTwelveKeepsTheClassesTheOtherVariablesGaveTheirBits)
{
    RuleBench bench;
    CVirtualMemory& dataSet = bench.DataSet(GetParam());
    auto& status = bench.Get<CBitEnumParameter>(dataSet, 514);
    // 008 failure, 009 out of specification, 011 function check: each a class other than the one
    // a new bit starts with.
    bench.Value(dataSet, 13).SetUInt8(3);
    bench.Value(dataSet, 14).SetUInt8(4);
    bench.Value(dataSet, 16).SetUInt8(5);
    // Reads the classes afresh at each call, so the same check serves after every write and
    // re-evaluation.
    const auto classes = [&] {
        return std::vector<LONG>{status.GetBitStatusClass(1), status.GetBitStatusClass(2), status.GetBitStatusClass(8)};
    };
    const std::vector<LONG> expected{7, 5, 6};
    ASSERT_EQ(classes(), expected);

    // The value 6 takes bit 16 away, and 1 comes last so that the bit is present again for the
    // class check after the loop.
    for (BYTE value : {BYTE{6}, BYTE{0}, BYTE{1}}) {
        bench.Value(dataSet, 17).SetUInt8(value);
        EXPECT_EQ(classes(), expected) << "variable 012 set to " << int(value);
    }
    EXPECT_EQ(status.GetBitStatusClass(16), 4);
    // The re-evaluations of a whole data set run variable 012's rule after the others.
    for (bool firstEntryPoint : {true, false}) {
        dataSet.RunAllUpdaters(firstEntryPoint);
        EXPECT_EQ(classes(), expected) << firstEntryPoint;
        EXPECT_EQ(status.GetBitStatusClass(16), 4) << firstEntryPoint;
    }
}

struct ImageCase {
    BYTE connection;
    DWORD status;
    const wchar_t* image;
};
// Rows with several bits fix the precedence: 0x09 holds 0x08 and 0x01 and shows failure, 0x30
// shows 0x10 over 0x20, and 0x21 shows 0x20 over 0x01. Connection 0 outranks them, as the first
// row has the same 0x09 yet expects the passive image.
const ImageCase kImageCases[] = {
    {0, 0x09, L"NE107_Image_Passive"},
    {1, 0x00, L"NE107_Image_Good"},
    {1, 0x08, L"NE107_Image_Failure"},
    {1, 0x09, L"NE107_Image_Failure"},
    {1, 0x10, L"NE107_Image_OutOfSpecification"},
    {1, 0x30, L"NE107_Image_OutOfSpecification"},
    {1, 0x20, L"NE107_Image_CheckFunction"},
    {1, 0x21, L"NE107_Image_CheckFunction"},
    {1, 0x01, L"NE107_Image_Maintenance"},
    {1, 0x02, L"NE107_Image_Good"},
};

TEST_P(StatusMapRules, NeImagesFollowTheExtendedStatusAndTheConnection)
{
    RuleBench bench;
    CVirtualMemory& dataSet = bench.DataSet(GetParam());
    for (const ImageCase& c : kImageCases) {
        bench.QuietUInt8(dataSet, 80015, c.connection);
        // Flipping bit 0x40 gives a start that differs from the target, for example 0x49 before
        // 0x09, so the next write is a change in each row.
        bench.Quietly(dataSet, 479, [&](CValueWrapper& value) { value.SetUInt32(c.status ^ 0x40); });
        bench.Value(dataSet, 479).SetUInt32(c.status);
        EXPECT_EQ(bench.Get<CImageParameter>(dataSet, 80013).GetImagePath(), _bstr_t(c.image)) << c.status;
        EXPECT_EQ(bench.Get<CImageParameter>(dataSet, 80018).GetImagePath(), _bstr_t(c.image) + L"_Small") << c.status;
    }
    // The rule on the connection state gives the same pictures.
    bench.Value(dataSet, 80015).SetUInt8(0);
    // The last row left connection 1 with the good image, so the passive one can only come from
    // the connection write.
    EXPECT_EQ(bench.Get<CImageParameter>(dataSet, 80013).GetImagePath(), _bstr_t(L"NE107_Image_Passive"));
}

TEST(StandardizedStatusRule, OnlineDataSetSetsTheSimulationMethodsOfflineLeavesThem)
{
    RuleBench bench;
    LabelledMethod& mode = bench.operations.Method(20028);
    LabelledMethod& statusBit = bench.operations.Method(20029);

    // The offline part must come first: both data sets share one method layer, and the online
    // writes below replace the initial label.
    bench.Value(bench.offline, 481).SetUInt8(1);
    EXPECT_EQ(mode.label, L"initial");
    EXPECT_TRUE(statusBit.enabled);
    bench.Value(bench.offline, 481).SetUInt8(0);
    EXPECT_EQ(mode.label, L"initial");
    EXPECT_TRUE(statusBit.enabled);
    EXPECT_TRUE(bench.NotesTo(kOnline).empty());

    bench.QuietUInt8(bench.online, 481, 0x81);
    // Going from 0x81 to 0x80 clears bit 0 but leaves the value nonzero, so the expected disabling
    // follows that bit and not the whole byte.
    bench.Value(bench.online, 481).SetUInt8(0x80);
    EXPECT_EQ(mode.label, L"meth_simulate_mode_LabelSpec8");
    EXPECT_FALSE(statusBit.enabled);
    bench.Value(bench.online, 481).SetUInt8(0x01);
    EXPECT_EQ(mode.label, L"meth_simulate_mode_LabelSpec7");
    EXPECT_TRUE(statusBit.enabled);
    EXPECT_TRUE(bench.Received(kOnline, 122, L"481"));
}

} // namespace
