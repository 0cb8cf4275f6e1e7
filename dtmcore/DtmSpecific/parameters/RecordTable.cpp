// The records of the device: one per device variable, the analog output channel, the scaling of
// the primary variable, and the dynamic variables PV and SV that refer to records.
#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"
#include "dtmframework/base/DeviceParameterIds.h"

using namespace ParameterTable;

namespace {

// Columns: temperature, pressure, level, volume. The temperature record has no trim members.
constexpr DeviceVariableMember kDeviceVariableMembers[] = {
    {0, {106, 119, 140, 161}, L"{V}_DIGITAL_VALUE_Descr", L"digital_value_help"},
    {1, {107, 120, 141, 162}, L"units", L"{V}_DIGITAL_UNITS_Help"},
    {2, {110, 123, 144, 165}, L"{V}_DATA_QUALITY_Descr", L"process_data_quality_help"},
    {3, {111, 124, 145, 166}, L"{V}_LIMIT_STATUS_Descr", L"limit_status_help"},
    {4, {112, 125, 146, 167}, L"family_status", L"family_status_help"},
    {5, {109, 122, 143, 164}, L"classification", L"classification_help"},
    {6, {108, 121, 142, 163}, L"device_family", L"device_family_help"},
    {7, {113, 126, 147, 168}, L"usl", L"{V}_UPPER_SENSOR_LIMIT_Help"},
    {8, {114, 127, 148, 169}, L"lsl", L"{V}_LOWER_SENSOR_LIMIT_Help"},
    {9, {115, 128, 149, 170}, L"minimum_span", L"minimum_span_help"},
    {10, {116, 129, 150, 171}, L"{V}_DAMPING_VALUE_Descr", L"seconds_damping_value_help"},
    {11, {118, 139, 160, 181}, L"{V}_SIMULATED_Descr", L"{V}_SIMULATED_Help"},
    {12, {117, 130, 151, 172}, L"{V}_UPDATE_TIME_PERIOD_Descr", L""},
    {13, {105, 105, 105, 105}, L"sensor_serial_number", L"sensor_serial_number_help"},
    {15, {0, 120, 141, 162}, L"trim_unit", L"sensor_trim_unit_help"},
    {16, {0, 131, 152, 173}, L"lower_trim", L"lower_trim_help"},
    {17, {0, 132, 153, 174}, L"upper_trim", L"upper_trim_help"},
    {18, {0, 133, 154, 175}, L"trim_support", L"trim_support_help"},
    {19, {0, 134, 155, 176}, L"minimum_lower_trim", L"minimum_lower_trim_help"},
    {20, {0, 135, 156, 177}, L"maximum_lower_trim", L"maximum_lower_trim_help"},
    {21, {0, 136, 157, 178}, L"minimum_upper_trim", L"minimum_upper_trim_help"},
    {22, {0, 137, 158, 179}, L"maximum_upper_trim", L"maximum_upper_trim_help"},
    {23, {0, 138, 159, 180}, L"minimum_trim_diff", L"minimum_trim_diff_help"},
    {14, {101, 102, 103, 104}, L"{V}_SIMULATE_STATUS_Descr", L"{V}_SIMULATE_STATUS_Help"},
};

using device_parameters::kPrimaryVariableCode;

// Member ids run on across the records: 0 to 23 belong to the device variables, 24 to 26 are used
// here, 27 to 31 in the scaling, and 32 to 34 in the dynamic variables.
constexpr Member kAnalogIo[] = {
    {24, 531, L"loop_current", L"analog_value_help"},
    {25, 532, L"alarm_type", L"alarm_code_help"},
    {26, 533, L"analog_channel_flags", L"analog_channel_flags_help"},
};
// The unit of the variable that the primary-variable code selects when the records are made.
constexpr Choice kScalingUnits[] = {
    {1, 120, L"press_DIGITAL_UNITS_Help"},
    {2, 141, L"level_DIGITAL_UNITS_Help"},
    {3, 162, L"volume_DIGITAL_UNITS_Help"},
};
// Member 31 has no fixed parameter, hence the 0: the current primary variable code picks one from
// kScalingUnits, which also brings the help key. Code 2 gives parameter 141, the same one that
// column 2 of the device-variable members lists as the units of level. The choices cover codes 1
// to 3, so temperature, column 0, is not among them.
constexpr Member kScaling[] = {
    {.memberId = 31,
     .parameterId = 0,
     .description = L"units",
     .selectedBy = kPrimaryVariableCode,
     .choices = kScalingUnits},
    {27, 534, L"percent_of_range", L"percent_of_range_help"},
    {28, 535, L"transfer_function", L"transfer_function_help"},
    {29, 536, L"urv", L"upper_range_value_help"},
    {30, 537, L"lrv", L"lower_range_value_help"},
};
// Here the choices lead to record ids instead of parameter ids: code 1 to press, 2 to level, 3 to
// volume.
constexpr Choice kPrimaryDeviceVariable[] = {{1, 41001, nullptr}, {2, 41002, nullptr}, {3, 41003, nullptr}};
// With reference set, the ids name whole records: 41005 is the scaling and 41004 the analog output
// channel. Member 34 follows the variable code and must stay in step with kScalingUnits, or the
// record would pair one variable with the unit of another.
constexpr Member kPrimaryVariable[] = {
    {.memberId = 34,
     .parameterId = 0,
     .reference = true,
     .selectedBy = kPrimaryVariableCode,
     .choices = kPrimaryDeviceVariable},
    {.memberId = 32, .parameterId = 41005, .reference = true},
    {.memberId = 33, .parameterId = 41004, .reference = true},
};
// The same member id 34 as in the primary variable, but tied to the temperature record without a
// selector.
constexpr Member kSecondaryVariable[] = {{.memberId = 34, .parameterId = 41000, .reference = true}};

// Records are created in this order, so the referring records 41006 and 41007 stand after the ones
// they point to. A record takes either a column of kDeviceVariableMembers or a member list of its
// own: 41002 uses column 2, where member 7 is parameter 147. Changing the order of the columns
// there means changing the numbers here.
constexpr Record kRecords[] = {
    {.id = 41000, .name = L"temperature", .deviceVariableColumn = 0},
    {.id = 41001, .name = L"press", .deviceVariableColumn = 1},
    {.id = 41002, .name = L"level", .deviceVariableColumn = 2},
    {.id = 41003, .name = L"volume", .deviceVariableColumn = 3},
    {.id = 41004, .name = L"analog_io", .members = kAnalogIo},
    {.id = 41005, .name = L"scaling", .members = kScaling},
    {.id = 41006, .name = L"primary_variable", .members = kPrimaryVariable},
    {.id = 41007, .name = L"secondary_variable", .members = kSecondaryVariable},
};

} // namespace

std::span<const DeviceVariableMember> DeviceTables::DeviceVariableMembers()
{
    return kDeviceVariableMembers;
}

// The records hold only column numbers for the device variables, so this span is of use together
// with DeviceVariableMembers. Both refer to static arrays and stay valid after the call.
std::span<const Record> DeviceTables::Records()
{
    return kRecords;
}
