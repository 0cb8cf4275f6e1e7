// The guided setup's working copies of device configuration values, its wizard step and the units
// it applied last. None of them is read from the device.
#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"
#include "dtmcore/DtmSpecific/parameters/RowForms.h"
#include "dtmcore/DtmSpecific/parameters/SharedEntries.h"
#include "dtmcore/DtmSpecific/updaters/UpdateRules.h"

using namespace ParameterTable;
using namespace ParameterTable::Forms;
using namespace ParameterTable::Shared;

namespace {

// The same numbers as in DensityScalingTable.cpp: the working copies take their level limits from
// the same pair as the device's values.
constexpr LONG LEVEL_USL = 147;
constexpr LONG LEVEL_LSL = 148;

// Attached to both l_primary_variable_code and the wizard step, so the two rows share one kind of
// updater.
constexpr UpdaterMaker kBreadcrumb[] = {&MakeUpdater<CUpdaterl_primary_variable_code>};
constexpr UpdaterMaker kVolumeUnitsRule[] = {&MakeUpdater<CUpdater_l_volumeUnits>};
constexpr UpdaterMaker kLinModeRule[] = {&MakeUpdater<CUpdater_l_v_columne_lin_mode>};

// The same four modes as v_volume_lin_mode offers. A mode added to only one of the lists could not
// be carried between the device's value and its copy.
constexpr Entry kLinModes[] = {{0}, {1}, {2}, {3}};

// A float working copy with keys by the rule, shown and edited with three decimals.
constexpr Row Copy(LONG id, const wchar_t* name, double minimum, double maximum, double defaultValue)
{
    // Goes through Local, whereas the helpers that write out a Row themselves clear
    // deviceParameter directly.
    return Local(KeyedFloat(id, name, MakeRange(minimum, maximum), defaultValue, L"%.3f"));
}
constexpr Row WithUnit(Row row, const wchar_t* unit)
{
    row.constantUnit = unit;
    return row;
}
// Sets only the computed minimum on its own copy of the row; the fixed maximum given to Copy stays
// as it is.
constexpr Row WithMinimum(Row row, ComputedLimit limit)
{
    row.computedMinimum = limit;
    return row;
}
constexpr Row WithMaximum(Row row, ComputedLimit limit)
{
    row.computedMaximum = limit;
    return row;
}
// Label and help are parameters since several copies borrow the keys of another variable. No
// default is set, so a caller that needs one has to add it.
constexpr Row Units(LONG id, const wchar_t* name, const wchar_t* label, const wchar_t* help,
                    std::span<const Entry> units)
{
    return Row{.family = Family::Enumeration,
               .id = id,
               .name = name,
               .type = 60,
               .label = label,
               .help = help,
               .entries = units,
               .deviceParameter = false};
}
constexpr Row WithRules(Row row, std::span<const UpdaterMaker> rules)
{
    row.updaters = rules;
    return row;
}
// The ends of the measuring range accept any float. The edit format pads to eight characters, so
// 1.5 is written as three spaces and 1.500, while the display format adds no padding.
constexpr Row RangeValue(LONG id, const wchar_t* name, const wchar_t* label, const wchar_t* help)
{
    return Row{.family = Family::Numeric,
               .id = id,
               .name = name,
               .type = 50,
               .label = label,
               .help = help,
               .displayFormat = L"%.3f",
               .editFormat = L"%8.3f",
               .range = WHOLE_FLOAT_RANGE,
               .handling = 3,
               .deviceParameter = false};
}

// A fifth of the level span is allowed beyond either end. With an upper limit of 4 and a lower
// limit of -1 the span is 5 and a fifth is 1, which gives a minimum of -2 and a maximum of 5.
constexpr ComputedLimit kBelowLevelRange{Limit::FifthOfSpanBelowLower, LEVEL_USL, LEVEL_LSL};
constexpr ComputedLimit kAboveLevelRange{Limit::FifthOfSpanAboveUpper, LEVEL_USL, LEVEL_LSL};

// Ids 184 to 199 are mixed with ids from 80012 up, and the position in the list, not the id, sets
// the order of creation. Id 189 is also kGuidedVolumeUnits in DtmParameterIds.h, so both must
// change together. The scaling copies have the fixed ranges of the device rows 426 to 431, but the
// high level starts at 0 here and at 10 there. The two rows for the last density unit share their
// label and help keys and differ in id and name.
constexpr Row kRows[] = {
    {.family = Family::Index,
     .id = 184,
     .name = L"l_primary_variable_code",
     .type = 1,
     .length = 46000,
     .label = L"l_primary_variable_code_label",
     .help = L"l_primary_variable_code_help",
     .hasDefault = true,
     .defaultValue = 1.0,
     .handling = 3,
     .deviceParameter = false,
     .updaters = kBreadcrumb},
    {.family = Family::Numeric,
     .id = 80014,
     .name = L"GuidedSetup_WizardStep",
     .type = 10,
     .hasDefault = true,
     .defaultValue = 0.0,
     .handling = 3,
     .deviceParameter = false,
     .updaters = kBreadcrumb},
    RangeValue(185, L"l_upperRange_value", L"pv_urv", L"upper_range_value_help"),
    RangeValue(186, L"l_lowerRange_value", L"pv_lrv", L"lower_range_value_help"),
    Units(187, L"l_pressureUnits", L"pressure_value_unit", RULE, kPressureUnits),
    Units(188, L"l_levelUnits", L"level_value_unit", RULE, kLevelUnits),
    WithRules(Units(189, L"l_volumeUnits", RULE, RULE, kVolumeUnits), kVolumeUnitsRule),
    Units(80017, L"l_volumeUnitsGuidedSetup", L"l_volumeUnits_Label", L"l_volumeUnits_Help", kGuidedSetupVolumeUnits),
    {.family = Family::Numeric,
     .id = 190,
     .name = L"l_v_density",
     .type = 50,
     .label = RULE,
     .help = RULE,
     .hasDefault = true,
     .defaultValue = 1.0,
     .displayFormat = L"%.4f",
     .editFormat = L"%.4f",
     .range = WHOLE_FLOAT_RANGE,
     .deviceParameter = false},
    WithRules(Units(191, L"l_v_volume_lin_mode", RULE, RULE, kLinModes), kLinModeRule),
    WithMinimum(Copy(192, L"l_v_scale_in_low_level", 0.0, 10.0, 0.0), kBelowLevelRange),
    WithUnit(Copy(193, L"l_v_scale_in_low_percent", -1.0, 100.0, 0.0), L"l_v_scale_in_low_percent_ConstantUnit"),
    WithMaximum(Copy(194, L"l_v_scale_in_high_level", 0.0, 0.0, 0.0), kAboveLevelRange),
    WithUnit(Copy(195, L"l_v_scale_in_high_percent", 0.0, 101.0, 100.0), L"l_v_scale_in_high_percent_ConstantUnit"),
    Copy(196, L"l_v_scale_out_low_volume", -100000.0, 20000000.0, 0.0),
    Copy(197, L"l_v_scale_out_high_volume", -100000.0, 20000000.0, 100.0),
    {.family = Family::Numeric,
     .id = 198,
     .name = L"backup_pv_mode_value",
     .type = 10,
     .label = RULE,
     .help = RULE,
     .range = MakeRange(0, 255),
     .handling = 3,
     .deviceParameter = false},
    Units(199, L"l_v_lastDensityUnit", L"v_l_densityUnit_label", L"v_l_densityUnit_help", kDensityUnits),
    Units(80012, L"v_lastDensityUnitGuidedSetup", L"v_l_densityUnit_label", L"v_l_densityUnit_help", kDensityUnits),
};

} // namespace

std::span<const Row> DeviceTables::GuidedSetupRows()
{
    // Returns a view and copies nothing; the rows are constants, and the values the user edits are
    // not stored in them.
    return kRows;
}
