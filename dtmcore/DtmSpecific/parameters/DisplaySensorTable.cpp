// The local display of the transmitter, the selector of a configuration reset and the data of the
// sensor module.
#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"
#include "dtmcore/DtmSpecific/parameters/ResetCodes.h"
#include "dtmcore/DtmSpecific/parameters/RowForms.h"
#include "dtmcore/DtmSpecific/parameters/SharedEntries.h"

using namespace ParameterTable;
using namespace ParameterTable::Forms;
using namespace ParameterTable::Shared;

namespace {

constexpr Entry kConnectedStates[] = {{0}, {1}, {252}};
constexpr Entry kLanguages[] = {{0}, {1}, {2}, {3}};
// 244, 245 and 246 are device variable codes: percent of range, loop current, primary variable.
constexpr Entry kMainValues[] = {{0}, {1}, {2}, {3}, {244}, {245}, {246}};
// Offers the codes of kMainValues except 246, the primary variable, and adds 30 to 32 and 40 to
// 42.
constexpr Entry kSecondValues[] = {{0}, {1}, {2}, {3}, {244}, {245}, {30}, {31}, {32}, {40}, {41}, {42}};
// The only list in this table whose entries ask for a help text besides the label.
constexpr Entry kTrendModes[] = {{0, RULE, ENUM_HELP_RULE}, {1, RULE, ENUM_HELP_RULE}};
constexpr Entry kOnOff[] = {{0}, {1}};
// The values come from ResetCodes.h, so a code changed there reaches this selection without an
// edit here.
constexpr Entry kResetModes[] = {{RESET_TO_DELIVERY_DEFAULT}, {RESET_TO_FACTORY_DEFAULT}};
constexpr Entry kBaudRates[] = {{2}, {4}, {5}};
constexpr Entry kMeasurementCells[] = {{4}, {5}};
constexpr Entry kPressureTypes[] = {{1}, {2}};
// The units are not in numerical order, so a new one should be checked against the whole list to
// avoid a duplicate.
constexpr Entry kSensorPressureUnits[] = {
    PressureUnit(7),   PressureUnit(8),   PressureUnit(6),   PressureUnit(10),  PressureUnit(11),  PressureUnit(174),
    PressureUnit(12),  PressureUnit(237), PressureUnit(239), PressureUnit(171), PressureUnit(5),   PressureUnit(1),
    PressureUnit(2),   PressureUnit(179), PressureUnit(177), PressureUnit(13),  PressureUnit(9),   PressureUnit(3),
    PressureUnit(4),   PressureUnit(14),  PressureUnit(145), PressureUnit(170), PressureUnit(172), PressureUnit(173),
    PressureUnit(175), PressureUnit(176), PressureUnit(178), PressureUnit(238),
};

// KeyedNumber gets no display format here, so it is set on the finished row. Without the last
// argument the format is null, as for the two limits v_tis_mbe_limit and v_tis_mba_limit.
constexpr Row Number(LONG id, const wchar_t* name, LONG type, Range range, LONG handling,
                     const wchar_t* displayFormat = nullptr)
{
    Row row = KeyedNumber(id, name, type, range, handling);
    row.displayFormat = displayFormat;
    return row;
}

// The full ranges of an unsigned 8-bit and 16-bit value. In the rows below kByte goes with type 10
// and kWord with type 11, and the two must be changed together.
constexpr Range kByte = MakeRange(0, 255);
constexpr Range kWord = MakeRange(0, 65535);

// Id 382 is left out because CustomerTextRows holds it. A default has to be one of the entries of
// its own list: 1 is in kLanguages and 246 in kMainValues, but 246 would not fit the second
// display value. The offset temperature is the one signed whole number, with the 16-bit range of
// -32768 to 32767.
constexpr Row kRows[] = {
    KeyedSelection(373, L"v_local_display_connected_state", kConnectedStates, 0),
    Number(374, L"v_local_display_contrast", 10, kByte, 0),
    WithDefault(KeyedSelection(375, L"v_local_display_language_code", kLanguages, 2), 1),
    WithDefault(KeyedSelection(376, L"v_main_value_display_mapping", kMainValues, 2), 246),
    KeyedSelection(377, L"v_second_value_display_mapping", kSecondValues, 2),
    KeyedSelection(378, L"v_trend_indicator_mode", kTrendModes, 2),
    KeyedSelection(379, L"v_drag_indicator_mode_min", kOnOff, 2),
    KeyedSelection(380, L"v_drag_indicator_mode_max", kOnOff, 2),
    Number(381, L"v_drag_reserved", 10, kByte, 2),
    KeyedSelection(383, L"v_reset_cfg_mode", kResetModes, 2, 61),
    Number(384, L"v_tis_fw_rev", 11, kWord, 0),
    Number(385, L"v_tis_hw_rev", 11, kWord, 0),
    {.family = Family::String,
     .id = 386,
     .name = L"v_tis_ser_nr",
     .type = 81,
     .length = 8,
     .label = RULE,
     .help = RULE,
     .handling = 0},
    KeyedSelection(387, L"v_tis_baudrate", kBaudRates, 0),
    KeyedSelection(388, L"v_tis_measurement_cell", kMeasurementCells, 0),
    KeyedSelection(389, L"v_tis_pressure_type", kPressureTypes, 0),
    Number(390, L"v_tis_precision", 10, kByte, 0),
    KeyedSelection(391, L"v_tis_pressure_unit", kSensorPressureUnits, 0),
    Number(392, L"v_tis_mbe", 50, WHOLE_FLOAT_RANGE, 0, L"%.3f"),
    Number(393, L"v_tis_mba", 50, WHOLE_FLOAT_RANGE, 0, L"%.3f"),
    Number(394, L"v_tis_mbe_limit", 50, WHOLE_FLOAT_RANGE, 0),
    Number(395, L"v_tis_mba_limit", 50, WHOLE_FLOAT_RANGE, 0),
    Number(396, L"v_tis_offset_temperature", 19, MakeRange(-32768, 32767), 0),
};

} // namespace

std::span<const Row> DeviceTables::DisplaySensorRows()
{
    // The rows hold spans onto the lists above, and both are static, so the caller may keep the
    // result.
    return kRows;
}
