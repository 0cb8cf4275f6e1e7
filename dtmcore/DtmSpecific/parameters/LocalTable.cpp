// Values that live in the DTM rather than in the device: the units of the device-variable
// simulation, the simulated value and status bit, placeholders for command bytes the DTM does not
// keep, the factory access, the method lists of the loop warning, a split system date and time,
// the connection state and the precision of the primary variable.
#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"
#include "dtmcore/DtmSpecific/parameters/SharedEntries.h"
#include "dtmcore/DtmSpecific/updaters/UpdateRules.h"

using namespace ParameterTable;
using namespace ParameterTable::Shared;

namespace {

// Matched by description key against the name of the method that starts; the values are positions.
constexpr Entry kLoopWarningMethods[] = {
    {0, L"meth_set_dv1_to_zero"},
    {1, L"meth_set_dv2_to_zero"},
    {2, L"meth_set_lrv"},
    {3, L"meth_set_urv"},
    {4, L"meth_reset_delivery_default"},
    {5, L"meth_restart_device"},
    {6, L"meth_reset_factory_default"},
    {7, L"transmitter_loop_test"},
};
// The counterpart of the list above; no method name appears in both. The keys have to match the
// method names exactly, so renaming a method means changing its key here as well.
constexpr Entry kWithoutLoopWarningMethods[] = {
    {0, L"meth_reset_hour_counter_dragpointer"}, {1, L"meth_reset_pv_dragpointer"},
    {2, L"meth_reset_pressure_dragpointer"},     {3, L"meth_reset_temperature_dragpointer"},
    {4, L"meth_reset_all_drag_pointers"},
};
// The entry for 1 stands before the entry for 0, so position and value differ here. Whoever reads
// the list has to go by the value.
constexpr Entry kSetReset[] = {{1, L"status_simulate_value_codes_SET"}, {0, L"status_simulate_value_codes_RESET"}};

// Attached to ConnectionState alone, which ties the extended field device status rule to that
// parameter.
constexpr UpdaterMaker kConnectionStateRule[] = {&MakeUpdater<CUpdater_extended_fld_device_status>};

constexpr Family NUM = Family::Numeric;
constexpr Family ENUM = Family::Enumeration;

// Builds the unit selection for one kind of simulated device variable. The row refers to the
// entries passed in, so they must have static storage like the shared unit lists. The label and
// help are given as RULE instead of explicit keys. The unit is kept in the DTM, which is why
// deviceParameter is false although the user can choose it.
constexpr Row SimulationUnit(LONG id, const wchar_t* name, std::span<const Entry> units)
{
    return Row{.family = ENUM,
               .id = id,
               .name = name,
               .type = 60,
               .label = RULE,
               .help = RULE,
               .entries = units,
               .handling = 2,
               .deviceParameter = false};
}
// A field of the system date and time; the default 0 is applied before the range is set.
constexpr Row DateTimeField(LONG id, const wchar_t* name, LONG type, const wchar_t* format, const wchar_t* label,
                            const wchar_t* help, double minimum, double maximum)
{
    // Because of that order, a field can start with a value outside its own limits: year, month
    // and day begin at 0 although their minimums are 2015, 1 and 1. For hour, minute and second, 0
    // is an ordinary value. A 0 in the year therefore means that no date has been filled in yet.
    // One format serves both display and editing; %2d pads with a blank, so the month 3 appears as
    // " 3". The limits are checked per field only, so a day of 31 is within range whatever the
    // month.
    return Row{.family = NUM,
               .id = id,
               .name = name,
               .type = type,
               .label = label,
               .help = help,
               .displayFormat = format,
               .editFormat = format,
               .range = MakeRange(minimum, maximum),
               .handling = 0,
               .deviceParameter = false};
}

// The table is not sorted by id: local values from 546 to 558 are mixed with others from 80001
// upwards, so a new row needs a check of the whole table, and of the images that also use ids
// above 80000, for a free id. The defaults of the simulated units are unit codes and not
// positions, so each must occur in the list given to the same row: 7 in the pressure units, 45 in
// the level units, 41 in the volume units. Where a row is written out, defaultValue goes together
// with hasDefault, as for the factory access, which starts at 0 and thus not granted.
constexpr Row kRows[] = {
    SimulationUnit(546, L"l_v_simulated_unit_temperature", kTemperatureUnits),
    WithDefault(SimulationUnit(547, L"l_v_simulated_unit_pressure", kPressureUnits), 7),
    WithDefault(SimulationUnit(548, L"l_v_simulated_unit_level", kLevelUnits), 45),
    WithDefault(SimulationUnit(549, L"l_v_simulated_unit_volume", kVolumeUnits), 41),
    {.family = NUM,
     .id = 555,
     .name = L"dummy_2_bytes",
     .type = 11,
     .label = L"",
     .applyDefault = false,
     .handling = 3,
     .deviceParameter = false},
    {.family = NUM, .id = 556, .name = L"dummy_1_byte", .type = 10, .label = L"", .applyDefault = false, .handling = 0},
    {.family = NUM,
     .id = 80001,
     .name = L"factory_access_granted",
     .type = 10,
     .label = L"factory_access_granted_label",
     .help = L"factory_access_granted_help",
     .hasDefault = true,
     .defaultValue = 0.0,
     // Granted by the DTM alone: the user interface cannot write it.
     .handling = 0,
     .deviceParameter = false,
     .secret = true},
    {.family = ENUM,
     .id = 80004,
     .name = L"loop_warning_methods",
     .type = 60,
     .label = L"loop_warning_methods_label",
     .help = L"loop_warning_methods_help",
     .entries = kLoopWarningMethods,
     .applyDefault = false,
     .deviceParameter = false},
    {.family = ENUM,
     .id = 80005,
     .name = L"without_loop_warning_methods",
     .type = 60,
     .label = L"without_loop_warning_methods_label",
     .help = L"without_loop_warning_methods_help",
     .entries = kWithoutLoopWarningMethods,
     .applyDefault = false,
     .deviceParameter = false},
    DateTimeField(80006, L"SystemDateTime_year", 11, L"%4d", L"lYear", L"lYear_help", 2015, 9999),
    DateTimeField(80007, L"SystemDateTime_month", 10, L"%2d", L"lMonth", L"lMonth_help", 1, 12),
    DateTimeField(80008, L"SystemDateTime_day", 10, L"%2d", L"lDay", L"lDay_help", 1, 31),
    DateTimeField(80009, L"SystemDateTime_hour", 10, L"%2d", L"lHour", L"lHour_help", 0, 23),
    DateTimeField(80010, L"SystemDateTime_minute", 10, L"%2d", L"lMinute", L"lMinute_help", 0, 59),
    DateTimeField(80011, L"SystemDateTime_second", 10, L"%2d", L"lSecond", L"lSecond_help", 0, 59),
    {.family = NUM,
     .id = 557,
     .name = L"simulatedFloatDvValue",
     .type = 50,
     .applyDefault = false,
     .range = WHOLE_FLOAT_RANGE,
     .handling = 2,
     .deviceParameter = false},
    {.family = ENUM,
     .id = 558,
     .name = L"simStatusBitSetUnset",
     .type = 60,
     .label = L"simStatusBitSetUnset_LABEL",
     .entries = kSetReset,
     .applyDefault = false,
     .deviceParameter = false,
     .controlStyle = 2,
     .setOptionLayout = true,
     .optionsHorizontal = true,
     .optionsPerLine = -1,
     .requireEnum8 = true},
    {.family = NUM,
     .id = 80015,
     .name = L"ConnectionState",
     .type = 10,
     .hasDefault = true,
     .defaultValue = 0.0,
     .handling = 3,
     .deviceParameter = false,
     .updaters = kConnectionStateRule},
    {.family = NUM,
     .id = 80016,
     .name = L"PV_PRECISION",
     .type = 10,
     .hasDefault = true,
     .defaultValue = 0.0,
     .handling = 3,
     .deviceParameter = false},
};

} // namespace

// Returns a view of the constant table. Nothing is built at run time, and the span remains valid
// as long as the program runs.
std::span<const Row> DeviceTables::LocalRows()
{
    return kRows;
}
