// The density of the medium and its unit (the device's and the DTM's copy), the pressure and
// level offsets, the volume linearisation mode, the scaling of the volume and the NAMUR good text.
#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"
#include "dtmcore/DtmSpecific/parameters/RowForms.h"
#include "dtmcore/DtmSpecific/parameters/SharedEntries.h"
#include "dtmcore/DtmSpecific/updaters/UpdateRules.h"

using namespace ParameterTable;
using namespace ParameterTable::Forms;
using namespace ParameterTable::Shared;

namespace {

// These numbers are the upper and lower operands of the computed limits below.
// GuidedSetupTable.cpp repeats the level pair, so a changed number has to be changed in both
// places.
constexpr LONG PRESSURE_USL = 126;
constexpr LONG PRESSURE_LSL = 127;
constexpr LONG LEVEL_USL = 147;
constexpr LONG LEVEL_LSL = 148;

constexpr UpdaterMaker kDensityUnitRule[] = {&MakeUpdater<CUpdater_v_density_unit>};
constexpr UpdaterMaker kLocalDensityUnitRule[] = {&MakeUpdater<CUpdater_l_v_density_unit>};
// Both scale-in levels, low and high, share this rule, while the two percent values have one rule
// each.
constexpr UpdaterMaker kScaleInLevelRule[] = {&MakeUpdater<CUpdater_v_scale_in_level>};
constexpr UpdaterMaker kScaleInLowPercentRule[] = {&MakeUpdater<CUpdater_v_scale_in_low_percent>};
constexpr UpdaterMaker kScaleInHighPercentRule[] = {&MakeUpdater<CUpdater_v_scale_in_high_percent>};
constexpr Entry kLinModes[] = {{0}, {1}, {2}, {3}};
constexpr Entry kGoodBit[] = {{1}};

// Builds the device's row and the DTM's copy alike, so both offer the same units and start at 96.
// Label and help are parameters because the copy uses the keys of v_density_unit; the caller wraps
// the copy in Local.
constexpr Row DensityUnit(LONG id, const wchar_t* name, const wchar_t* label, const wchar_t* help,
                          std::span<const UpdaterMaker> rule)
{
    return WithDefault(Row{.family = Family::Enumeration,
                           .id = id,
                           .name = name,
                           .type = 60,
                           .label = label,
                           .help = help,
                           .entries = kDensityUnits,
                           .updaters = rule},
                       96);
}
// An offset that reaches a fifth of the span of its measured value either way.
constexpr Row Offset(LONG id, const wchar_t* name, LONG upper, LONG lower)
{
    // The fixed range of 0 to 0 only fills the argument, since both ends get a computed limit.
    // With measuring limits of 0 and 10 the span is 10, so the factors -0.2 and 0.2 allow -2 to 2.
    Row row = KeyedFloat(id, name, MakeRange(0.0, 0.0), 0.0, nullptr);
    row.computedMinimum = {Limit::SpanTimesFactor, upper, lower, -0.2};
    row.computedMaximum = {Limit::SpanTimesFactor, upper, lower, 0.2};
    return row;
}
// Works on its own copy of the row and replaces both fields, so a constant unit set earlier is
// cleared when the caller passes none.
constexpr Row Scaling(Row row, std::span<const UpdaterMaker> rule, const wchar_t* unit = nullptr)
{
    row.updaters = rule;
    row.constantUnit = unit;
    return row;
}

// Only the minimum is computed; the maximum stays at the fixed 10. With level limits of 0 and 10
// the minimum becomes 0 - 2 = -2.
constexpr Row LowLevel()
{
    Row row = KeyedFloat(426, L"v_scale_in_low_level", MakeRange(0.0, 10.0), 0.0, L"%.3f");
    row.computedMinimum = {Limit::FifthOfSpanBelowLower, LEVEL_USL, LEVEL_LSL};
    return row;
}
// Mirrors LowLevel: the minimum stays at 0 and the maximum is computed, 10 + 2 = 12 for level
// limits of 0 and 10. The default of 10 lies outside the fixed range of 0 to 0, so the computed
// maximum must stay.
constexpr Row HighLevel()
{
    Row row = KeyedFloat(428, L"v_scale_in_high_level", MakeRange(0.0, 0.0), 10.0, L"%.3f");
    row.computedMaximum = {Limit::FifthOfSpanAboveUpper, LEVEL_USL, LEVEL_LSL};
    return row;
}

// The defaults form a matching set: level 0 to 10, percent 0 to 100 and volume 0 to 100. The
// percent ranges reach one beyond the scale on their outer side only, down to -1 for the low point
// and up to 101 for the high point.
constexpr Row kRows[] = {
    DensityUnit(421, L"v_density_unit", RULE, RULE, kDensityUnitRule),
    Local(
        DensityUnit(600, L"l_v_density_unit", L"v_density_unit_Label", L"v_density_unit_Help", kLocalDensityUnitRule)),
    KeyedFloat(422, L"v_density", WHOLE_FLOAT_RANGE, 1.0, L"%.4f"),
    Offset(423, L"v_pressure_offset", PRESSURE_USL, PRESSURE_LSL),
    Offset(424, L"v_level_offset", LEVEL_USL, LEVEL_LSL),
    {.family = Family::Enumeration,
     .id = 425,
     .name = L"v_volume_lin_mode",
     .type = 60,
     .label = RULE,
     .help = RULE,
     .entries = kLinModes},
    Scaling(LowLevel(), kScaleInLevelRule),
    Scaling(KeyedFloat(427, L"v_scale_in_low_percent", MakeRange(-1.0, 100.0), 0.0, L"%.3f"), kScaleInLowPercentRule,
            L"v_scale_in_low_percent_ConstantUnit"),
    Scaling(HighLevel(), kScaleInLevelRule),
    Scaling(KeyedFloat(429, L"v_scale_in_high_percent", MakeRange(0.0, 101.0), 100.0, L"%.3f"), kScaleInHighPercentRule,
            L"v_scale_in_high_percent_ConstantUnit"),
    KeyedFloat(430, L"v_scale_out_low_volume", MakeRange(-100000.0, 20000000.0), 0.0, L"%.3f"),
    KeyedFloat(431, L"v_scale_out_high_volume", MakeRange(-100000.0, 20000000.0), 100.0, L"%.3f"),
    Local(WithDefault(Row{.family = Family::BitEnumeration,
                          .id = 432,
                          .name = L"namurGoodText",
                          .type = 70,
                          .label = RULE,
                          .help = L"namurGoodText_help",
                          .entries = kGoodBit,
                          .handling = 0},
                      1)),
};

} // namespace

std::span<const Row> DeviceTables::DensityScalingRows()
{
    return kRows;
}
