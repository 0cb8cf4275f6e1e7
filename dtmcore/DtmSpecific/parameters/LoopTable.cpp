// The analog loop and the mapping of the device variables: loop current, percent of range, alarm
// selection, analog channel flags, transfer function, range values, variable codes, and the
// communication statistics counts.
#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"
#include "dtmcore/DtmSpecific/updaters/UpdateRules.h"

using namespace ParameterTable;

namespace {

constexpr Entry kAlarm[] = {{0, L"high"}, {1, L"low"}};
// One known bit, the mask 1, without a description key.
constexpr Entry kLoopFlags[] = {{1}};
constexpr Entry kTransferFunction[] = {{0, L"linear"}, {1, L"square_root"}};

// Both rules hang on the primary variable code, since a change of the primary variable affects
// more than the code itself, such as the limits of the PV.
constexpr UpdaterMaker kPrimaryVariableRules[] = {&MakeUpdater<CUpdater_pv_limits>,
                                                  &MakeUpdater<CUpdater_primary_variable_code>};

constexpr Family NUM = Family::Numeric;
constexpr Family INDEX = Family::Index;
// Ids of index arrays in IndexArrayTable.cpp. The two differ in one element: 46001 offers the
// variables 0 to 3, while 46000 leaves out 0, the temperature. The primary variable code has to
// use the first array, the other codes use the second.
constexpr LONG PV_DEVICE_VARIABLES = 46000;
constexpr LONG DEVICE_VARIABLES = 46001;

// A communication counter of 16 bits: read only, limited to 0 to 65535 and marked dynamic.
constexpr Row Count(LONG id, const wchar_t* name)
{
    return Row{.family = NUM,
               .id = id,
               .name = name,
               .type = 11,
               .label = RULE,
               .help = RULE,
               .range = MakeRange(0, 65535),
               .handling = 0,
               .dynamic = true};
}

// In the INDEX rows, length carries the id of the array that the code selects from and type is 1.
// The primary variable code defaults to 1 because its array has no element 0; there, 1 leads to
// the parameter 41001. The other variable codes switch the default off with applyDefault. The
// range values start as 0 to 16, and since their range is the whole float range, the table itself
// does not stop a lower value above the upper one. The dynamic flag marks the measured values,
// loop current and percent of range, and the three counters; settings such as the alarm selection
// go without it.
constexpr Row kRows[] = {
    {.family = NUM,
     .id = 531,
     .name = L"loopCurrent",
     .type = 50,
     .label = L"loop_current",
     .help = L"loop_current_help",
     .displayFormat = L"%.3f",
     .editFormat = L"%8.3f",
     .constantUnit = L"mA",
     .range = WHOLE_FLOAT_RANGE,
     .handling = 2,
     .dynamic = true},
    {.family = Family::Enumeration,
     .id = 532,
     .name = L"loop_alarm_code",
     .type = 60,
     .label = L"alarm_select",
     .help = L"alarm_code_help",
     .entries = kAlarm,
     .handling = 2},
    {.family = Family::BitEnumeration,
     .id = 533,
     .name = L"loop_flags",
     .type = 70,
     .label = L"analog_channel_flags",
     .help = L"analog_channel_flags_help",
     .entries = kLoopFlags,
     .handling = 0},
    {.family = NUM,
     .id = 534,
     .name = L"percentRange",
     .type = 50,
     .label = L"pv_percent_range",
     .help = L"percent_of_range_help",
     .displayFormat = L"%.2f",
     .constantUnit = L"Percent",
     .range = WHOLE_FLOAT_RANGE,
     .handling = 0,
     .dynamic = true,
     .signalType = 1},
    {.family = Family::Enumeration,
     .id = 535,
     .name = L"transfer_function",
     .type = 60,
     .label = L"transfer_function",
     .help = L"transfer_function_help",
     .entries = kTransferFunction,
     .handling = 0,
     .signalType = 1},
    {.family = NUM,
     .id = 536,
     .name = L"upperRange_value",
     .type = 50,
     .label = L"pv_urv",
     .help = L"upper_range_value_help",
     .hasDefault = true,
     .defaultValue = 16.0,
     .editFormat = L"%8.3f",
     .range = WHOLE_FLOAT_RANGE,
     .handling = 2,
     .signalType = 1},
    {.family = NUM,
     .id = 537,
     .name = L"lowerRange_value",
     .type = 50,
     .label = L"pv_lrv",
     .help = L"lower_range_value_help",
     .hasDefault = true,
     .defaultValue = 0.0,
     .editFormat = L"%8.3f",
     .range = WHOLE_FLOAT_RANGE,
     .handling = 2,
     .signalType = 1},
    {.family = INDEX,
     .id = 538,
     .name = L"device_variable_code",
     .type = 1,
     .length = DEVICE_VARIABLES,
     .label = RULE,
     .help = L"index_into_dynamic_variables_array_help",
     .applyDefault = false,
     .handling = 3,
     .deviceParameter = false},
    {.family = INDEX,
     .id = 539,
     .name = L"primary_variable_code",
     .type = 1,
     .length = PV_DEVICE_VARIABLES,
     .label = RULE,
     .help = RULE,
     .hasDefault = true,
     .defaultValue = 1.0,
     .handling = 2,
     .updaters = kPrimaryVariableRules},
    {.family = INDEX,
     .id = 540,
     .name = L"secondary_variable_code",
     .type = 1,
     .length = DEVICE_VARIABLES,
     .label = L"secondary_variable_is",
     .help = L"secondary_variable_code_is_help",
     .applyDefault = false,
     .handling = 2},
    {.family = INDEX,
     .id = 541,
     .name = L"tertiary_variable_code",
     .type = 1,
     .length = DEVICE_VARIABLES,
     .label = L"tertiary_variable_is",
     .help = L"tertiary_variable_code_is_help",
     .applyDefault = false,
     .handling = 2},
    {.family = INDEX,
     .id = 542,
     .name = L"quaternary_variable_code",
     .type = 1,
     .length = DEVICE_VARIABLES,
     .label = L"quaternary_variable_is",
     .help = L"quaternary_variable_code_is_help",
     .applyDefault = false,
     .handling = 2},
    Count(543, L"STX_count"),
    Count(544, L"ACK_count"),
    Count(545, L"BACK_count"),
};

} // namespace

// The rows are compile-time constants, so the view can be requested at any time and in any order
// relative to the other tables.
std::span<const Row> DeviceTables::LoopRows()
{
    return kRows;
}
