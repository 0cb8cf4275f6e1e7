// The rules of the primary variable: unit entries, records, unit relations, menu entries, range
// limits and formats, the guided setup's breadcrumb and note, and the customer's volume unit.
#include "DeviceModel/parameters/NumericRange.h"
#include "dtmcore/DtmSpecific/updaters/UpdateRules.h"
#include "dtmcore/DtmSpecific/updaters/tests/RuleBench.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <utility>

using namespace rules_test;

namespace {

constexpr LONG kCode = 539;
constexpr LONG kPvUnit = 398;

// Keeps the order and any repeated values, so that a test can count how often a value is offered.
std::vector<DWORD> Values(const CEnumParameter& parameter)
{
    std::vector<DWORD> values;
    for (const auto& entry : parameter.GetPossibleValues()) {
        values.push_back(entry.GetValue());
    }
    return values;
}

// Walks the ids upwards, so the result can be compared directly with the ascending lists made by
// Range.
std::vector<LONG> VisibleEntries(RuleBench& bench)
{
    std::vector<LONG> visible;
    for (LONG id = kFirstVariableEntry; id <= kLastVariableEntry; ++id) {
        if (bench.Entry(id).visible) {
            visible.push_back(id);
        }
    }
    return visible;
}

// Both ends are included: Range(1006006, 1006008) gives three ids.
std::vector<LONG> Range(LONG first, LONG last)
{
    std::vector<LONG> ids;
    for (LONG id = first; id <= last; ++id) {
        ids.push_back(id);
    }
    return ids;
}

// Everything the rule of the primary-variable code builds, as text.
std::wstring Built(RuleBench& bench, CVirtualMemory& dataSet)
{
    std::wostringstream out;
    auto& units = bench.Get<CEnumParameter>(dataSet, kPvUnit);
    out << L"398=" << bench.Value(dataSet, kPvUnit).GetUInt32() << L":";
    for (const auto& entry : units.GetPossibleValues()) {
        out << entry.GetValue() << L"," << entry.GetDescriptionKey().wstr() << L"," << entry.GetHelpKey().wstr() << L","
            << entry.IsDescriptionText() << L";";
    }
    // Both the member ids and what they refer to are written, so a member left over from another
    // code or pointing to the wrong parameter changes the text.
    for (LONG record : {41005L, 41006L}) {
        out << L"\n" << record << L":";
        for (const auto& [id, member] : bench.Get<CStandardCollectionParameter>(dataSet, record).GetMembers()) {
            out << id << L"," << member.m_parameterId << L"," << member.m_name.wstr() << L"," << member.m_label.wstr()
                << L"," << member.m_kind << L";";
        }
    }
    // The relation between value and unit is held from both sides, the unit of a value and the
    // dependents of a unit. Both are written out because a switch has to move both.
    for (LONG value : {536L, 537L}) {
        out << L"\nunit of " << value << L"=" << dataSet.GetPrimitiveParameter(value)->GetUnitParameter()->GetId();
    }
    // 120, 141 and 162 are the units of pressure, level and volume. Listing the dependents of all
    // three shows a range value that stayed behind at its former unit.
    for (LONG unit : {120L, 141L, 162L}) {
        out << L"\ndependents of " << unit << L":";
        for (CPrimitiveParameter* dependent : dataSet.GetPrimitiveParameter(unit)->GetDependentParameters()) {
            out << dependent->GetId() << L",";
        }
    }
    out << L"\nimage=" << bench.Get<CImageParameter>(dataSet, 60007).GetImagePath().wstr();
    out << L"\nentries:";
    for (LONG id : VisibleEntries(bench)) {
        out << id << L",";
    }
    return out.str();
}

class PrimaryVariableRules : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(OnlineAndOffline, PrimaryVariableRules, ::testing::Bool());

// One switch of the primary variable code: the unit stored before it, and the unit, unit count,
// menu entries, record members and image expected after it.
struct SwitchCase {
    BYTE code;
    DWORD unitBefore;
    DWORD unitAfter;
    std::vector<LONG> visible;
    size_t unitCount;
    LONG record;
    LONG unitParameter;
    const wchar_t* image;
};

// Writes the code once and checks everything that has to follow it. The menu entries are the
// exception: they belong to the online control, so an offline switch must leave them as they were.
TEST_P(PrimaryVariableRules, CodeSelectsUnitsRecordsRelationsImageAndEntries)
{
    const bool online = GetParam();
    // The entries of a variable are two blocks of three, the second one nine ids after the first.
    std::vector<LONG> pressure = Range(1006006, 1006008);
    for (LONG id : Range(1006015, 1006017)) {
        pressure.push_back(id);
    }
    std::vector<LONG> level = Range(1006003, 1006005);
    for (LONG id : Range(1006012, 1006014)) {
        level.push_back(id);
    }
    std::vector<LONG> volume = Range(1006000, 1006002);
    for (LONG id : Range(1006009, 1006011)) {
        volume.push_back(id);
    }
    // The rows come in pairs for each code. In the first the stored unit does not suit the new
    // variable and is replaced, such as 239 by 151 for level; in the second it suits and is kept,
    // such as 45.
    const SwitchCase cases[] = {
        {2, 239, 151, level, 6, 41002, 141, L"pv_mode_level_ImagePath"},
        {2, 45, 45, level, 6, 41002, 141, L"pv_mode_level_ImagePath"},
        {1, 151, 239, pressure, 28, 41001, 120, L"pv_mode_pressure_ImagePath"},
        {1, 7, 7, pressure, 28, 41001, 120, L"pv_mode_pressure_ImagePath"},
        {3, 7, 240, volume, 19, 41003, 162, L"pv_mode_volume_ImagePath"},
        {3, 43, 43, volume, 19, 41003, 162, L"pv_mode_volume_ImagePath"},
    };
    for (const SwitchCase& c : cases) {
        RuleBench bench;
        CVirtualMemory& dataSet = bench.DataSet(online);
        // The code must differ from the one under test beforehand, otherwise the write would be no
        // change and the rule would not run.
        bench.QuietUInt8(dataSet, kCode, c.code == 1 ? 2 : 1);
        bench.QuietUInt8(dataSet, kPvUnit, static_cast<BYTE>(c.unitBefore));
        // Taken after the preparation and before the switch, as the reference for the offline run.
        const std::vector<LONG> entriesBefore = VisibleEntries(bench);

        bench.Value(dataSet, kCode).SetUInt8(c.code);

        const auto& units = bench.Get<CEnumParameter>(dataSet, kPvUnit);
        EXPECT_EQ(bench.Value(dataSet, kPvUnit).GetUInt32(), c.unitAfter) << int(c.code);
        EXPECT_EQ(units.GetPossibleValueCount(), static_cast<LONG>(c.unitCount)) << int(c.code);
        // The menu entries are the online control's: the offline data set leaves them.
        EXPECT_EQ(VisibleEntries(bench), online ? c.visible : entriesBefore) << int(c.code);
        const auto& members = bench.Get<CStandardCollectionParameter>(dataSet, 41006).GetMembers();
        // A fatal check, because the at calls below would throw for a missing member.
        ASSERT_EQ(members.size(), 3u);
        EXPECT_EQ(members.at(34).m_parameterId, c.record);
        EXPECT_EQ(members.at(32).m_parameterId, 41005);
        EXPECT_EQ(members.at(33).m_parameterId, 41004);
        const auto& scaling = bench.Get<CStandardCollectionParameter>(dataSet, 41005).GetMembers();
        ASSERT_EQ(scaling.size(), 5u);
        EXPECT_EQ(scaling.at(31).m_parameterId, c.unitParameter);
        EXPECT_EQ(scaling.at(31).m_name, _bstr_t(L"units"));
        EXPECT_EQ(scaling.at(30).m_parameterId, 537);
        // 536 and 537 are the two range values; both must take their unit from the parameter of
        // the selected variable.
        for (LONG value : {536L, 537L}) {
            EXPECT_EQ(dataSet.GetPrimitiveParameter(value)->GetUnitParameter()->GetId(), c.unitParameter);
        }
        EXPECT_EQ(bench.Get<CImageParameter>(dataSet, 60007).GetImagePath(), _bstr_t(c.image));
        // The structure changed: the data set's own control is told so (130).
        EXPECT_TRUE(bench.Received(online ? kOnline : kOffline, 130, L"539")) << int(c.code);
        if (!online) {
            EXPECT_TRUE(bench.NotesTo(kOnline).empty());
        }
    }
}

// The result may depend only on the last code, not on the way there. One bench goes from 3 through
// 1, 2 and 3 to 1, the other straight from 3 to 1, and both have to end with the same text from
// Built.
TEST_P(PrimaryVariableRules, SwitchingOneTwoThreeOneEqualsOneSwitch)
{
    RuleBench often;
    RuleBench once;
    CVirtualMemory& oftenSet = often.DataSet(GetParam());
    CVirtualMemory& onceSet = once.DataSet(GetParam());
    often.QuietUInt8(oftenSet, kCode, 3);
    once.QuietUInt8(onceSet, kCode, 3);
    for (BYTE code : {1, 2, 3, 1}) {
        often.Value(oftenSet, kCode).SetUInt8(code);
    }
    once.Value(onceSet, kCode).SetUInt8(1);
    EXPECT_EQ(Built(often, oftenSet), Built(once, onceSet));
    // Each range value is a dependent of its unit once.
    const auto& dependents = oftenSet.GetPrimitiveParameter(120)->GetDependentParameters();
    // The comparison above would pass if both benches held the same duplicate, so the number of
    // entries is checked on its own.
    EXPECT_EQ(std::count(dependents.begin(), dependents.end(), oftenSet.GetPrimitiveParameter(536)), 1);
    EXPECT_EQ(std::count(dependents.begin(), dependents.end(), oftenSet.GetPrimitiveParameter(537)), 1);
}

// The codes 4, 0 and 255 have no device variable. Writing one throws, and the exception has to
// come before the first change, so that units, records, relations, image and entries still show
// pressure.
TEST_P(PrimaryVariableRules, CodeWithoutVariableChangesNothing)
{
    RuleBench bench;
    CVirtualMemory& dataSet = bench.DataSet(GetParam());
    bench.QuietUInt8(dataSet, kCode, 2);
    // This write is meant to run the rule, so that the snapshot holds a state the rule itself has
    // built; the quiet 2 before it makes the write a change.
    bench.Value(dataSet, kCode).SetUInt8(1);
    const std::wstring before = Built(bench, dataSet);
    for (BYTE code : {4, 0, 255}) {
        EXPECT_ANY_THROW(bench.Value(dataSet, kCode).SetUInt8(code)) << int(code);
        EXPECT_EQ(Built(bench, dataSet), before) << int(code);
    }
}

// The text in parameter 382 becomes the description of unit 240 in the three lists that offer
// volume units. It is shown exactly as stored: neither a translation under the same key nor the %s
// in it may alter it.
TEST_P(PrimaryVariableRules, CustomerUnitTextIsShownAsTextInEveryVolumeUnitList)
{
    RuleBench bench;
    CVirtualMemory& dataSet = bench.DataSet(GetParam());
    // A text that is also a key of the language file stays the device's text.
    const _bstr_t text(L"TANK %s m3");
    // Registers a translation under the very text of the unit. A list that treated the text as a
    // key would show "translated" and fail.
    GetLanguageSupport().AddText(L"TANK %s m3", L"translated");
    bench.Value(dataSet, kCode).SetUInt8(2);
    bench.Value(dataSet, kCode).SetUInt8(3);
    bench.Value(dataSet, 382).SetValueText(text);
    for (LONG id : {LONG{162}, LONG{189}, kPvUnit}) {
        auto& units = bench.Get<CEnumParameter>(dataSet, id);
        EXPECT_TRUE(units.HasPossibleValue(240)) << id;
        const std::vector<DWORD> values = Values(units);
        // The entry for 240 has to be replaced, not added a second time.
        EXPECT_EQ(std::count(values.begin(), values.end(), 240u), 1) << id;
        EXPECT_EQ(units.GetDescriptionForValue(240), text) << id;
        // The list entry is checked above; with 240 as the stored value, the text shown for the
        // value itself can be checked as well.
        bench.QuietUInt8(dataSet, id, 240);
        EXPECT_EQ(units.GetValueDescriptionText(), text) << id;
    }
    // The switch to volume after the text was set shows it too.
    bench.Value(dataSet, kCode).SetUInt8(1);
    bench.Value(dataSet, kCode).SetUInt8(3);
    EXPECT_EQ(bench.Get<CEnumParameter>(dataSet, kPvUnit).GetDescriptionForValue(240), text);
    // Only the description is the customer's text; the help still comes from a key.
    EXPECT_EQ(bench.Get<CEnumParameter>(dataSet, kPvUnit).GetHelpForValue(240),
              _bstr_t(L"v_dragpointer_pv_unit_240_enumHelp5"));

    // A pressure drag pointer offers no volume unit.
    bench.Value(dataSet, kCode).SetUInt8(1);
    // With pressure selected, the new text must reach the volume unit 162 but must not bring unit
    // 240 into the list of 398.
    bench.Value(dataSet, 382).SetValueText(L"other");
    // The language support is reached through a global function and not through the bench, so the
    // added text is taken out again for the tests that follow.
    GetLanguageSupport().RemoveText(L"TANK %s m3");
    EXPECT_FALSE(bench.Get<CEnumParameter>(dataSet, kPvUnit).HasPossibleValue(240));
    EXPECT_EQ(bench.Get<CEnumParameter>(dataSet, 162).GetDescriptionForValue(240), _bstr_t(L"other"));
}

// One set of sensor limits with the formats, the precision and the range limits that the rule
// derives from it.
struct LimitCase {
    BYTE code;
    float limits[6]; // pressure, level, volume: upper and lower
    const wchar_t* pvFormat;
    BYTE precision;
    double minimum;
    double maximum;
    const wchar_t* variableFormats[3];
};

// Two results come from each pair of limits. The span picks the number of decimals: 1500 gives
// one, 100 two, 10 three, 1 four and 0.5 five. A fifth of the span is added outside the limits of
// the selected variable, so the limits 1.5 and 1 become 1.6 and 0.9.
TEST_P(PrimaryVariableRules, SensorLimitsGiveFormatsAndRangeLimits)
{
    // The fourth row has its upper limit below the lower one. The span of -1 gives five decimals
    // and a fifth of -0.2, so the minimum is 0.2 and the maximum -1.2.
    const LimitCase cases[] = {
        {1, {10, 0, 2, 1, 100, 0}, L"%.3f", 3, -2, 12, {L"%.3f", L"%.4f", L"%.2f"}},
        {2, {10, 0, 1.5f, 1, 100, 0}, L"%.5f", 5, 0.9, 1.6, {L"%.3f", L"%.5f", L"%.2f"}},
        {3, {10, 0, 2, 1, 20000, 0}, L"%.0f", 0, -4000, 24000, {L"%.3f", L"%.4f", L"%.0f"}},
        {3, {10, 0, 2, 1, -1, 0}, L"%.5f", 5, 0.2, -1.2, {L"%.3f", L"%.4f", L"%.5f"}},
        {1, {1500, 0, 2, 1, 100, 0}, L"%.1f", 1, -300, 1800, {L"%.1f", L"%.4f", L"%.2f"}},
    };
    for (const LimitCase& c : cases) {
        RuleBench bench;
        CVirtualMemory& dataSet = bench.DataSet(GetParam());
        bench.QuietUInt8(dataSet, kCode, c.code);
        // The order matches the limits array: upper and lower limit of pressure, of level and of
        // volume.
        const LONG ids[] = {126, 127, 147, 148, 168, 169};
        for (size_t index = 0; index < 6; ++index) {
            bench.QuietFloat(dataSet, ids[index], c.limits[index]);
        }
        // The five other limits are already in place, so moving 126 away and writing it back gives
        // one run that sees the complete set.
        bench.Quietly(dataSet, 126, [&](CValueWrapper& value) { value.SetFloat(c.limits[0] + 1); });
        bench.Value(dataSet, 126).SetFloat(c.limits[0]);
        for (LONG id : {536L, 537L, 400L, 399L}) {
            auto& numeric = bench.Get<CNumericParameter>(dataSet, id);
            EXPECT_EQ(numeric.GetOptions().GetDisplayFormat(), _bstr_t(c.pvFormat)) << id;
            EXPECT_EQ(numeric.GetOptions().GetEditFormat(), _bstr_t(c.pvFormat)) << id;
        }
        // The precision is the number of decimals in the format of the primary variable, 3 for
        // "%.3f".
        EXPECT_EQ(bench.Value(dataSet, 80016).GetUInt32(), c.precision);
        for (LONG id : {536L, 537L}) {
            EXPECT_NEAR(bench.Get<CNumericParameter>(dataSet, id).GetRanges()->GetMinimum(), c.minimum, 1e-4) << id;
            EXPECT_NEAR(bench.Get<CNumericParameter>(dataSet, id).GetRanges()->GetMaximum(), c.maximum, 1e-4) << id;
        }
        // The parameters that take the format of pressure, of level and of volume, whatever the
        // primary variable code is.
        const std::vector<LONG> formatted[] = {{119, 423, 406, 405, 408, 407}, {140, 424}, {161}};
        for (size_t variable = 0; variable < 3; ++variable) {
            for (LONG id : formatted[variable]) {
                EXPECT_EQ(bench.Get<CNumericParameter>(dataSet, id).GetOptions().GetDisplayFormat(),
                          _bstr_t(c.variableFormats[variable]))
                    << id;
            }
        }
    }
}

// A limit can change through a typed write or through raw bytes from the device, and these reach a
// rule by different entry points. Both must give the same computed limits.
TEST_P(PrimaryVariableRules, ComputedLimitsFollowTheSensorLimitsWhetherTypedOrFromTheDevice)
{
    struct Case {
        const char* how;
        bool fromDevice;
    };
    for (const Case& c : {Case{"typed", false}, Case{"from the device", true}}) {
        SCOPED_TRACE(c.how);
        RuleBench bench;
        CVirtualMemory& dataSet = bench.DataSet(GetParam());
        // Stores a limit on the way the case asks for. The raw path copies the float's four bytes
        // unchanged, so both ways store the same number.
        auto set = [&](LONG id, float value) {
            if (c.fromDevice) {
                BYTE bytes[4];
                std::memcpy(bytes, &value, sizeof bytes);
                dataSet.SetParameterData(id, bytes);
            } else {
                bench.Value(dataSet, id).SetFloat(value);
            }
        };
        // Pressure from -1 to 10 bar, level from 0.5 to 3 m.
        set(126, 10.0f);
        set(127, -1.0f);
        set(147, 3.0f);
        set(148, 0.5f);
        // Returns minimum and maximum as a pair, read again at each call.
        const auto range = [&](LONG id) {
            const CNumericRange* ranges = bench.Get<CNumericParameter>(dataSet, id).GetRanges();
            return std::pair<double, double>(ranges->GetMinimum(), ranges->GetMaximum());
        };
        // The pressure span is 10 - (-1) = 11, so the offset 423 may move by a fifth of it, 2.2,
        // to either side. The level span of 2.5 gives 0.5 for offset 424, and it widens the limits
        // to 0.5 - 0.5 = 0 and 3 + 0.5 = 3.5.
        EXPECT_NEAR(range(423).first, -2.2, 1e-9);
        EXPECT_NEAR(range(423).second, 2.2, 1e-9);
        EXPECT_NEAR(range(424).first, -0.5, 1e-9);
        EXPECT_NEAR(range(424).second, 0.5, 1e-9);
        EXPECT_NEAR(range(426).first, 0.0, 1e-9);
        EXPECT_NEAR(range(428).second, 3.5, 1e-9);

        // A value outside the computed limits is refused and the offset stays.
        _bstr_t message;
        auto& offset = bench.Get<CNumericParameter>(dataSet, 423);
        // A refused entry has to leave a message for the user and keep the stored offset at 0.
        EXPECT_FALSE(offset.SetFromEngineeringValue(_bstr_t(L"-47110"), message));
        EXPECT_NE(message.length(), 0u);
        EXPECT_EQ(bench.Value(dataSet, 423).GetFloat(), 0.0f);
        // Values just inside and just outside the limit of 2.2 show that the input check uses the
        // computed limits.
        EXPECT_TRUE(offset.SetFromEngineeringValue(_bstr_t(L"-2.1"), message)) << message.wstr();
        EXPECT_FALSE(offset.SetFromEngineeringValue(_bstr_t(L"2.3"), message));
    }
}

// Code 4 has no device variable. Unlike the rule of the code itself, the rule of the sensor limits
// accepts it: it still formats pressure from its span of 50, but leaves the format, the limits and
// the precision of the primary variable alone.
TEST_P(PrimaryVariableRules, CodeWithoutVariableOnlyFormatsTheDeviceVariables)
{
    RuleBench bench;
    CVirtualMemory& dataSet = bench.DataSet(GetParam());
    auto& upper = bench.Get<CNumericParameter>(dataSet, 536);
    const _bstr_t format = upper.GetOptions().GetDisplayFormat();
    const double minimum = upper.GetRanges()->GetMinimum();
    const DWORD precision = bench.Value(dataSet, 80016).GetUInt32();
    // Written quietly, because a normal write of 4 would run the rule that throws for it.
    bench.QuietUInt8(dataSet, kCode, 4);
    bench.QuietFloat(dataSet, 127, 0);
    bench.Value(dataSet, 126).SetFloat(50);
    EXPECT_EQ(upper.GetOptions().GetDisplayFormat(), format);
    EXPECT_EQ(upper.GetRanges()->GetMinimum(), minimum);
    EXPECT_EQ(bench.Value(dataSet, 80016).GetUInt32(), precision);
    EXPECT_EQ(bench.Get<CNumericParameter>(dataSet, 119).GetOptions().GetDisplayFormat(), _bstr_t(L"%.3f"));
}

// The decimals follow the difference of the two temperature limits, not their size: 85 and 80 have
// a span of 5 and get four. The reversed limits -10 and 10 give -20 and end with five.
TEST_P(PrimaryVariableRules, TemperatureSpanFormatsTheFactoryDragPointers)
{
    struct Case {
        float upper;
        float lower;
        const wchar_t* format;
    };
    for (const Case c : {Case{100, 0, L"%.2f"}, Case{85, 80, L"%.4f"}, Case{0.5f, 0, L"%.5f"}, Case{-10, 10, L"%.5f"},
                         Case{20000, -40, L"%.0f"}}) {
        RuleBench bench;
        CVirtualMemory& dataSet = bench.DataSet(GetParam());
        bench.QuietFloat(dataSet, 114, c.lower);
        // One more than the wanted limit, so that the next write is a change and runs the rule.
        bench.Quietly(dataSet, 113, [&](CValueWrapper& value) { value.SetFloat(c.upper + 1); });
        bench.Value(dataSet, 113).SetFloat(c.upper);
        EXPECT_EQ(bench.Get<CNumericParameter>(dataSet, 410).GetOptions().GetDisplayFormat(), _bstr_t(c.format));
        EXPECT_EQ(bench.Get<CNumericParameter>(dataSet, 409).GetOptions().GetDisplayFormat(), _bstr_t(c.format));
    }
}

// The image depends on the guided setup's variable code and its step together. A pair without an
// image, such as code 1 with step 2, leaves the former image in place.
TEST_P(PrimaryVariableRules, BreadcrumbFollowsTheGuidedSetupAndReachesTheOnlineControl)
{
    const bool online = GetParam();
    struct Case {
        BYTE code;
        BYTE step;
        const wchar_t* image; // null: unchanged
    };
    const Case cases[] = {
        {1, 0, L"Breadcrumb_PV_SELECTION_PRESSURE"},
        {1, 4, L"Breadcrumb_PV_SELECTION_PRESSURE_PRESSURE"},
        {1, 2, nullptr},
        {2, 3, L"Breadcrumb_PV_SELECTION_LEVEL_LEVEL_DENSITY"},
        {2, 5, nullptr},
        {3, 5, L"Breadcrumb_PV_SELECTION_VOLUME_SCALE_IN"},
        {3, 7, L"Breadcrumb_PV_SELECTION_VOLUME_RANGES"},
        {0, 0, nullptr},
    };
    for (const Case& c : cases) {
        RuleBench bench;
        CVirtualMemory& dataSet = bench.DataSet(online);
        auto& image = bench.Get<CImageParameter>(dataSet, 80002);
        // A marker path, so that an unchanged image can be told from one that was set.
        image.SetImagePath(L"before");
        bench.QuietUInt8(dataSet, 184, c.code);
        bench.Quietly(dataSet, 80014, [&](CValueWrapper& value) { value.SetUInt8(c.step + 1); });
        // Drops the notes of the preparation; what is counted below comes from the one write of
        // the step.
        bench.ui.notes.clear();
        bench.Value(dataSet, 80014).SetUInt8(c.step);
        EXPECT_EQ(image.GetImagePath(), _bstr_t(c.image != nullptr ? c.image : L"before"))
            << int(c.code) << "/" << int(c.step);
        // Control data goes to the online control exactly once per step, even when the image stays
        // the same. An offline step sends none.
        const auto notes = bench.NotesTo(kOnline);
        const auto pushed = std::count_if(notes.begin(), notes.end(), [](const auto& note) {
            return note.code == 5002 && note.text.find(L"<ControlData") == 0;
        });
        EXPECT_EQ(pushed, online ? 1 : 0) << int(c.code) << "/" << int(c.step);
    }
}

// Mode 3 has a note and mode 1 has none, so the second write has to empty the entry again. The %s
// in the text must arrive as it stands and not be taken as a format.
TEST_P(PrimaryVariableRules, LinearisationNoteIsWrittenIntoItsEntryForTheOnlineControl)
{
    const bool online = GetParam();
    RuleBench bench;
    CVirtualMemory& dataSet = bench.DataSet(online);
    // The control id is part of the expected message, which is the id, a semicolon and the text.
    const LONG controlId = bench.Entry(kLinModeNote).controlId;
    bench.Value(dataSet, 191).SetUInt8(3);
    const std::wstring text = L"Enter the points of the vessel; %s stays";
    EXPECT_EQ(bench.Entry(kLinModeNote).text.wstr(), online ? text : L"");
    EXPECT_EQ(bench.Received(kOnline, 5003, std::to_wstring(controlId) + L";" + text), online);
    bench.Value(dataSet, 191).SetUInt8(1);
    EXPECT_EQ(bench.Entry(kLinModeNote).text.wstr(), L"");
    // The empty text is sent too, as the id and semicolon alone; otherwise the online control
    // would go on showing the old note.
    EXPECT_EQ(bench.Received(kOnline, 5003, std::to_wstring(controlId) + L";"), online);
    EXPECT_NE(controlId, 0);
}

// Here the menus are built after the code is stored. The quiet writes do not run the rule, so the
// right entries can only come from the moment the rule is given the menu builder.
TEST(PrimaryVariableCodeRule, MenusHandedOverShowTheEntriesOfTheCurrentCode)
{
    struct Case {
        BYTE code;
        LONG firstShown;
    };
    for (const Case c : {Case{1, 1006006}, Case{2, 1006003}, Case{3, 1006000}}) {
        RuleBench bench(false);
        bench.QuietUInt8(bench.online, kCode, c.code);
        // The offline data set holds another code; its rule leaves the online control's entries.
        bench.QuietUInt8(bench.offline, kCode, c.code == 1 ? 2 : 1);
        bench.BuildMenus();
        const std::vector<LONG> visible = VisibleEntries(bench);
        // Fatal, because the fourth element is read below.
        ASSERT_EQ(visible.size(), 6u) << int(c.code);
        EXPECT_EQ(visible.front(), c.firstShown) << int(c.code);
        // The fourth visible entry begins the second block, nine ids after the first.
        EXPECT_EQ(visible[3], c.firstShown + 9) << int(c.code);
    }
    // A code without device variable leaves every entry as the menus were built.
    RuleBench bench(false);
    bench.QuietUInt8(bench.online, kCode, 4);
    bench.BuildMenus();
    // 18 entries are the six of each of the three variables: nothing was hidden.
    EXPECT_EQ(VisibleEntries(bench).size(), 18u);
}

// Device models may refer to one common copy of the menu entries. A rule that changes an entry
// must do so for its own device model only, and a bench made later has to start from the unchanged
// entries.
TEST(PrimaryVariableCodeRule, EntriesItChangesInOneDeviceModelStayAsTheyWereInEveryOther)
{
    RuleBench first;
    RuleBench second;
    const std::vector<LONG> shown = VisibleEntries(second);
    // Both benches show the same code: their menus refer to one copy of the entries.
    ASSERT_EQ(&first.Entry(kLinModeNote), &second.Entry(kLinModeNote));
    // A code other than the present one, so that the write really switches the visible entries.
    const BYTE other = first.Value(first.online, kCode).GetUInt8() == 2 ? 3 : 2;

    first.Value(first.online, kCode).SetUInt8(other);
    first.Value(first.online, 191).SetUInt8(3);
    EXPECT_NE(VisibleEntries(first), shown);
    EXPECT_EQ(first.Entry(kLinModeNote).text.wstr(), L"Enter the points of the vessel; %s stays");
    EXPECT_EQ(VisibleEntries(second), shown);
    EXPECT_EQ(second.Entry(kLinModeNote).text.wstr(), L"");
    // Nor does a bench made afterwards see them.
    RuleBench later;
    EXPECT_EQ(VisibleEntries(later), shown);
    EXPECT_EQ(later.Entry(kLinModeNote).text.wstr(), L"");
    // The new bench shares its entry with the second one again, so the change in the first has not
    // replaced the common copy.
    EXPECT_EQ(&later.Entry(kLinModeNote), &second.Entry(kLinModeNote));
}

// Without menus the note has no entry and no control id, so the rule must not send a text message
// (5003).
TEST(LinearisationNoteRule, WithoutMenusNothingIsSent)
{
    RuleBench bench(false);
    bench.Value(bench.online, 191).SetUInt8(3);
    for (const auto& note : bench.ui.notes) {
        EXPECT_NE(note.code, 5003);
    }
    // Shows that the write did take place and was reported, so the missing message is not due to a
    // write without effect.
    EXPECT_TRUE(bench.Received(kOnline, 122, L"191"));
}

} // namespace
