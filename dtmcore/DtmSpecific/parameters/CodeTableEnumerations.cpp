// Code tables of the HART Common Tables, one enumeration each: entries that map the codes to keys.
// None holds a device value. Keys follow the rule unless given.
#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"
#include "dtmcore/DtmSpecific/parameters/RowForms.h"

using namespace ParameterTable;
using namespace ParameterTable::Forms;

namespace {

// Supplies the enumeration rows for the HART code tables, which the parameter tables fetch as one
// span. Each entry array pairs a code with a text key and, where given, a help key; kRows then
// joins each array to a parameter id and a name. Everything is constexpr data with static storage,
// so no set-up call is needed and the span stays valid for the whole run. Some arrays list single
// bits and others whole codes, which matters when an entry is added.
constexpr const wchar_t* H = ENUM_HELP_RULE;

// The members are positional, so RULE has to be written out wherever a help key follows it, as for
// code 4. Code 5 has no entry.
constexpr Entry kPhysicalSignaling[] = {
    {0, L"bell_202_current"}, {1, L"bell_202_voltage"}, {2, L"rs_485"}, {3, L"rs_232", L"rs_232_help"}, {4, RULE, H},
    {6, L"special"},
};
// The codes are single bits, so one value can carry several of them: 65 is 64 + 1. Bits 16 and 32
// have no entry.
constexpr Entry kFlagAssignment[] = {
    {1, L"Multisens_Dev", L"multi_sensor_fld_dev"},
    {2, L"EEPROM_Ctrl"},
    {4, L"protocol_bridge_device"},
    {8},
    {64, L"psk_capable_device"},
    {128, L"psk_loop_current_disabled"},
};
// Five codes share one key, so the key alone does not tell which code was meant.
constexpr Entry kOperatingModes[] = {
    {0, L"reserved"}, {250, L"reserved"}, {251, L"reserved"}, {252, L"reserved"}, {253, L"reserved"}};
constexpr Entry kAnalogOutputNumbers[] = {{0, RULE, H}, {1, RULE, H}, {2, RULE, H}, {3, RULE, H}, {4, RULE, H}};
constexpr Entry kLoopCurrentModes[] = {{0, L"disabled_loop_current_mode"}, {1, L"enabled_loop_current_mode"}};
// Single bits again: a value of 3 means that both maintenance_required and device_variable_alert
// are set.
constexpr Entry kExtendedDeviceStatus[] = {{1, L"maintenance_required"}, {2, L"device_variable_alert"}, {4}};
// Whole codes, unlike kLockDeviceStatus: here 2 alone asks for a permanent lock.
constexpr Entry kLockDevice[] = {{0, L"unlock"}, {1, L"temporary_lock"}, {2, L"permanent_lock"}, {3}};
constexpr Entry kWriteDeviceVariable[] = {{0, L"normal_device_variable"}, {1, L"fix_value"}};
// The codes run from 4 to 14 and then jump to 250, so a code cannot serve as an index into the
// array.
constexpr Entry kDeviceVariableFamilies[] = {
    {4, L"temperature_family"},  {5, L"pressure_family"},     {6, L"actuator_family"},       {7, L"simple_pid_family"},
    {8, L"ph_family"},           {9, L"conductivity_family"}, {10, L"totalizer_family"},     {11, L"level_family"},
    {12, L"vortex_flow_family"}, {13, L"mag_flow_family"},    {14, L"coriolis_flow_family"}, {250, L"not_used"},
};
// After 0 the codes continue at 64 and run to 96 without a gap; 1 to 63 have no entry.
constexpr Entry kDeviceVariableClassifications[] = {
    {0, L"device_variable_not_classified"},
    {64, L"temperature_classification"},
    {65, L"pressure_classification"},
    {66, L"volumetric_flow_classification"},
    {67, L"velocity_classification"},
    {68, L"volume_classification"},
    {69, L"length_classification"},
    {70, L"time_classification"},
    {71, L"mass_classification"},
    {72, L"mass_flow_classification"},
    {73, L"mass_per_volume_classification"},
    {74, L"viscosity_classification"},
    {75, L"angular_velocity_classification"},
    {76, L"area_classification"},
    {77, L"energy_work_classification"},
    {78, L"force_classification"},
    {79, L"power_classification"},
    {80, L"frequency_classification"},
    {81, L"analytical_classification"},
    {82, L"capacitance_classification"},
    {83, L"emf_classification"},
    {84, L"current_classification"},
    {85, L"resistance_classification"},
    {86, L"angle_classification"},
    {87, L"conductance_classification"},
    {88, L"volume_per_volume_classification"},
    {89, L"volume_per_mass_classification"},
    {90, L"concentration_classification"},
    {91, L"valve_actuator_classification"},
    {92, L"level_classification"},
    {93, L"vortex_flow_classification"},
    {94, L"mag_flow_classification"},
    {95, L"coriolis_flow_classification"},
    {96, L"acceleration_classification"},
};
// 3 has an entry of its own although it equals 1 + 2, because these are whole codes and not bits
// to be combined.
constexpr Entry kTrimPoints[] = {{0},
                                 {1, L"lower_trim_point_supported"},
                                 {2, L"upper_trim_point_supported"},
                                 {3, L"lower_and_upper_trim_point_supported"}};
constexpr Entry kCaptureModes[] = {{0, L"disabled_capture"},
                                   {1, L"enabled_capture_from_specified_field_device"},
                                   {2, L"enabled_capture_from_back_messages"}};
constexpr Entry kPhysicalLayers[] = {{0, L"asynchronous_fsk"}, {1, L"synchronous_psk"}};
// Bits that occur together: a permanently locked device reports 3, which is 1 for the lock and 2
// for its permanence.
constexpr Entry kLockDeviceStatus[] = {
    {1, L"device_is_locked"}, {2, L"lock_is_permanent"}, {4, L"locked_by_primary_master"}, {8}, {16}};
// Used by two rows, 453 and 461, so a change here alters both enumerations. The same holds for
// kFourBits with rows 454 and 455.
constexpr Entry kOffOn[] = {{0}, {1}};
constexpr Entry kFourBits[] = {{1}, {2}, {4}, {8}};
// Seven bits, 1 to 64; 128 has no entry.
constexpr Entry kStandardizedStatus0[] = {{1, RULE, H},  {2, RULE, H},  {4, RULE, H}, {8, RULE, H},
                                          {16, RULE, H}, {32, RULE, H}, {64, RULE, H}};
constexpr Entry kStandardizedStatus1[] = {{1, L"reserved"}};
constexpr Entry kStandardizedStatus2[] = {{1}, {2}};
// Bit 2 has no entry, so the list goes from 1 to 4.
constexpr Entry kStandardizedStatus3[] = {{1, RULE, H}, {4}, {8}};
constexpr Entry kReservedDeviceVariables[] = {{243}, {244}, {245}, {246}, {247}, {248}, {249}};
constexpr Entry kClockFlags[] = {{1, RULE, H}, {2, RULE, H}};
constexpr Entry kSiControl[] = {{0, RULE, H}, {1, RULE, H}};
// The codes have gaps, for example between 4 and 129 and at 143. A new profile needs its explicit
// code, not just the next position.
constexpr Entry kDeviceProfiles[] = {{1}, {2}, {3}, {4}, {129}, {130}, {131}, {132}, {140}, {141}, {142}, {144}};

// The ids run from 439 to 464 without a gap or a repeat. A new table needs an id that no other row
// uses, and its array has to be declared above this list.
constexpr Row kRows[] = {
    CodeTable(439, L"physical_signaling_codes", kPhysicalSignaling),
    CodeTable(440, L"flag_assignment", kFlagAssignment),
    CodeTable(441, L"operating_mode_code", kOperatingModes),
    CodeTable(442, L"analog_output_numbers_code", kAnalogOutputNumbers),
    CodeTable(443, L"loop_current_mode_codes", kLoopCurrentModes),
    CodeTable(444, L"extended_device_status_codes", kExtendedDeviceStatus),
    CodeTable(445, L"lock_device_codes", kLockDevice),
    CodeTable(446, L"write_device_variable_codes", kWriteDeviceVariable),
    CodeTable(447, L"device_variable_family_codes", kDeviceVariableFamilies),
    CodeTable(448, L"device_variable_classification_codes", kDeviceVariableClassifications),
    CodeTable(449, L"trim_point_codes", kTrimPoints),
    CodeTable(450, L"capture_mode_codes", kCaptureModes),
    CodeTable(451, L"physical_layer_type_codes", kPhysicalLayers),
    CodeTable(452, L"lock_device_status_codes", kLockDeviceStatus),
    CodeTable(453, L"analog_channel_flags", kOffOn),
    CodeTable(454, L"analog_channel_saturated_codes", kFourBits),
    CodeTable(455, L"analog_channel_fixed_codes", kFourBits),
    CodeTable(456, L"standardized_status_0_codes", kStandardizedStatus0),
    CodeTable(457, L"standardized_status_1_codes", kStandardizedStatus1),
    CodeTable(458, L"standardized_status_2_codes", kStandardizedStatus2),
    CodeTable(459, L"standardized_status_3_codes", kStandardizedStatus3),
    CodeTable(460, L"device_variable_code_codes", kReservedDeviceVariables),
    CodeTable(461, L"time_set_codes", kOffOn),
    CodeTable(462, L"real_time_clock_flag_codes", kClockFlags),
    CodeTable(463, L"si_control_codes", kSiControl),
    CodeTable(464, L"device_profile_codes", kDeviceProfiles),
};

} // namespace

std::span<const Row> DeviceTables::CodeTableRows()
{
    // The span refers to kRows itself and copies nothing; its length follows the array, so an
    // added row needs no change here.
    return kRows;
}
