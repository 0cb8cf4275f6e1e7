// The loop limit mode, the drag pointers of the primary variable, the pressure and the
// temperature, the hour counter, the device information and the write-protection password fields.
#include "DeviceModel/parameters/DummyUpdater.h"
#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"
#include "dtmcore/DtmSpecific/parameters/RowForms.h"
#include "dtmcore/DtmSpecific/parameters/SharedEntries.h"

using namespace ParameterTable;
using namespace ParameterTable::Forms;
using namespace ParameterTable::Shared;

namespace {

constexpr UpdaterMaker kDummy[] = {&MakeUpdater<CDummyUpdater>};
constexpr Entry kOnOff[] = {{0}, {1}};
// The single unit, 52, names its label and help keys directly instead of leaving them to the rule.
constexpr Entry kHours[] = {{52, L"hr", L"hours_help"}};
constexpr Entry kResetTargets[] = {{1}, {2}, {3}, {4}, {10}, {202}, {203}, {210}, {233}};

// Read only; a dynamic value changes by itself.
constexpr Row Number(LONG id, const wchar_t* name, LONG type, Range range, bool dynamic)
{
    // The closing 0 is the handling that makes the row read only; callers choose only whether the
    // value is dynamic.
    Row row = KeyedNumber(id, name, type, range, 0);
    row.dynamic = dynamic;
    return row;
}
// A recorded extreme of a measured value: read only, changes by itself.
constexpr Row DragPointer(LONG id, const wchar_t* name, const wchar_t* displayFormat = nullptr)
{
    // The recorded value may be any float, so no narrower range is set. The format is optional:
    // the temperature pair 402 and 403 shows one decimal, the other pointers pass none.
    Row row = Number(id, name, 50, WHOLE_FLOAT_RANGE, true);
    row.displayFormat = displayFormat;
    return row;
}
// The handling is a parameter because the password fields use 1, while the device's own texts are
// read only with 0.
constexpr Row Text(LONG id, const wchar_t* name, DWORD length, LONG handling)
{
    return Row{.family = Family::String,
               .id = id,
               .name = name,
               .type = 81,
               .length = length,
               .label = RULE,
               .help = RULE,
               .handling = handling};
}
// A field the user types a write-protection password into; its value is a secret.
constexpr Row Password(LONG id, const wchar_t* name)
{
    // The length is fixed at 4 for both fields. The password and secret marks are separate members
    // of the row, and a new password field needs both, so it should be built here and not with
    // Text alone.
    Row row = Text(id, name, 4, 1);
    row.password = true;
    row.secret = true;
    return row;
}
constexpr Row Aligned(Row row)
{
    row.alignment = 2;
    return row;
}
// Replaces whatever updaters the row had; only the serial number is passed through it.
constexpr Row WithDummyRule(Row row)
{
    row.updaters = kDummy;
    return row;
}

// 16777215 is 2^24 - 1, the largest unsigned 24-bit number. Both hour counters use it together
// with type 12.
constexpr Range kHourCount = MakeRange(0, 16777215);

// The unit of the primary variable's pointers has an empty entry list here, unlike the temperature
// and pressure units, which name shared lists. The pressure pointers come with the maximum first
// (405, then 406), the other pairs from the device with the minimum first, so ids should not be
// assigned by pattern.
constexpr Row kRows[] = {
    WithDefault(KeyedSelection(397, L"v_loop_limit_mode", kOnOff, 2), 1),
    KeyedSelection(398, L"v_dragpointer_pv_unit", {}, 0),
    DragPointer(399, L"v_dragpointer_pv_min"),
    DragPointer(400, L"v_dragpointer_pv_max"),
    KeyedSelection(401, L"v_dragpointer_t_unit", kTemperatureUnits, 0),
    DragPointer(402, L"v_dragpointer_t_min", L"%.1f"),
    DragPointer(403, L"v_dragpointer_t_max", L"%.1f"),
    WithDefault(KeyedSelection(404, L"v_dragpointer_p_unit", kAllPressureUnits, 0), 7),
    DragPointer(405, L"v_dragpointer_p_max"),
    DragPointer(406, L"v_dragpointer_p_min"),
    DragPointer(407, L"v_dragpointer_p_max_factory"),
    DragPointer(408, L"v_dragpointer_p_min_factory"),
    DragPointer(409, L"v_dragpointer_t_min_factory"),
    DragPointer(410, L"v_dragpointer_t_max_factory"),
    KeyedSelection(411, L"v_hour_counter_unit", kHours, 0),
    Number(412, L"v_hour_counter_cust", 12, kHourCount, true),
    Number(413, L"v_hour_counter_internal", 12, kHourCount, true),
    KeyedSelection(414, L"v_reset_dragpointer_or_hour_counter_index", kResetTargets, 2),
    Number(415, L"v_fw_version", 11, MakeRange(0, 65535), false),
    Aligned(Text(416, L"v_fw_version_ascii", 9, 0)),
    WithDummyRule(Text(417, L"v_serial_number", 11, 0)),
    {.family = Family::Date, .id = 418, .name = L"v_manufacturing_date", .label = RULE, .help = RULE, .handling = 0},
    Password(419, L"v_wp_password_new"),
    Password(420, L"v_wp_password"),
};

} // namespace

std::span<const Row> DeviceTables::DragPointerRows()
{
    // The order of the rows is kept in the span, and with it the order in which their blocks are
    // created.
    return kRows;
}
