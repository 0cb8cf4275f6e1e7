// The status map: for each bit of the field device status byte and of the first ten bytes of the
// additional device status, the status class under which the device reports it.
#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"
#include "dtmcore/DtmSpecific/parameters/SharedEntries.h"
#include "dtmcore/DtmSpecific/updaters/UpdateRules.h"

using namespace ParameterTable;
using namespace ParameterTable::Shared;

namespace {

// One array per rule type, each holding the address of a function that makes the updater, not an
// updater itself. A constexpr variable template at namespace scope has static storage, so a span
// over kRule<X> stays valid for the whole run, which the rows below depend on.
template <typename Rule> constexpr UpdaterMaker kRule[] = {&MakeUpdater<Rule>};

// Fixes what all status bits have in common, the family, type, help rule and list of classes, so
// that a row states only its id, name, label and handling. No default is named here, so that
// member keeps whatever Row itself initializes it with; variable_010, for example, is built this
// way.
constexpr Row Map(LONG id, const wchar_t* name, const wchar_t* label, LONG handling)
{
    // Designated initializers have to follow the order in which Row declares its members, so a new
    // member must be put in its declared place. Since all rows refer to the same kStatusMapCodes,
    // a change to that list reaches every status bit at once.
    return Row{.family = Family::Enumeration,
               .id = id,
               .name = name,
               .type = 60,
               .label = label,
               .help = RULE,
               .entries = kStatusMapCodes,
               .handling = handling};
}
// The fifth argument picks this overload. Handling and default stand side by side as bare numbers,
// and swapping them still compiles: in Map(5, ..., 2, 4) the handling is 2 and the default 4. A
// default of 0 is stated explicitly too, which is not the same call as leaving it out.
constexpr Row Map(LONG id, const wchar_t* name, const wchar_t* label, LONG handling, DWORD defaultValue)
{
    // Four arguments select the other overload, so this is no recursion; the default is laid over
    // the finished row.
    return WithDefault(Map(id, name, label, handling), defaultValue);
}
// Takes the row by value and returns the changed copy, so calls can be nested around Map inside
// the constexpr table and evaluated at compile time.
constexpr Row WithRule(Row row, std::span<const UpdaterMaker> rule)
{
    // Replaces the whole list instead of adding to it: a second WithRule around the same row would
    // drop the first rule. The span owns nothing, so the array behind it must have static storage.
    row.updaters = rule;
    return row;
}

// The id is the variable number plus 5, from 000 with id 5 to 087 with id 92: 88 rows for 11 bytes
// of 8 bits. Variables 000 to 007 belong to the device status byte; after that, position p of
// additional byte b is variable 8 + 8 * b + p - 1, so fld_dev_stat1_1 is 8 + 8 + 0 = 016. The
// updater's number must match the row's number, which the compiler cannot check. Row 5 must stay
// first, because the customer unit test finds the table by that id.
constexpr Row kRows[] = {
    WithRule(Map(5, L"statusmap_variable_000", L"PV_out_of_limits", 2, 4), kRule<CUpdater_StatusmapVariable000>),
    WithRule(Map(6, L"statusmap_variable_001", L"Non_PV_out_of_limits", 2, 4), kRule<CUpdater_StatusmapVariable001>),
    WithRule(Map(7, L"statusmap_variable_002", RULE, 2, 4), kRule<CUpdater_StatusmapVariable002>),
    WithRule(Map(8, L"statusmap_variable_003", RULE, 2, 0), kRule<CUpdater_StatusmapVariable003>),
    Map(9, L"statusmap_variable_004", L"more_status_available", 0, 0),
    WithRule(Map(10, L"statusmap_variable_005", L"cold_start", 0, 0), kRule<CUpdater_StatusmapVariable005>),
    Map(11, L"statusmap_variable_006", L"configuration_changed", 0, 0),
    WithRule(Map(12, L"statusmap_variable_007", L"device_malfunction", 2, 0), kRule<CUpdater_StatusmapVariable007>),
    WithRule(Map(13, L"statusmap_variable_008", RULE, 2, 0), kRule<CUpdater_StatusmapVariable008>),
    WithRule(Map(14, L"statusmap_variable_009", RULE, 2, 0), kRule<CUpdater_StatusmapVariable009>),
    Map(15, L"statusmap_variable_010", L"fld_dev_stat0_3", 2),
    WithRule(Map(16, L"statusmap_variable_011", RULE, 2, 0), kRule<CUpdater_StatusmapVariable011>),
    WithRule(Map(17, L"statusmap_variable_012", L"device_specific_status_0_16_BitEnumDescr", 2),
             kRule<CUpdater_StatusmapVariable012>),
    Map(18, L"statusmap_variable_013", L"fld_dev_stat0_6", 2),
    Map(19, L"statusmap_variable_014", L"fld_dev_stat0_7", 2),
    Map(20, L"statusmap_variable_015", L"fld_dev_stat0_8", 2),
    Map(21, L"statusmap_variable_016", L"fld_dev_stat1_1", 2),
    Map(22, L"statusmap_variable_017", L"fld_dev_stat1_2", 2),
    Map(23, L"statusmap_variable_018", L"fld_dev_stat1_3", 2),
    Map(24, L"statusmap_variable_019", L"fld_dev_stat1_4", 2),
    Map(25, L"statusmap_variable_020", L"fld_dev_stat1_5", 2),
    Map(26, L"statusmap_variable_021", L"fld_dev_stat1_6", 2),
    Map(27, L"statusmap_variable_022", L"fld_dev_stat1_7", 2),
    Map(28, L"statusmap_variable_023", L"fld_dev_stat1_8", 2),
    Map(29, L"statusmap_variable_024", L"fld_dev_stat2_1", 2),
    Map(30, L"statusmap_variable_025", L"fld_dev_stat2_2", 2),
    Map(31, L"statusmap_variable_026", L"fld_dev_stat2_3", 2),
    Map(32, L"statusmap_variable_027", L"fld_dev_stat2_4", 2),
    Map(33, L"statusmap_variable_028", L"fld_dev_stat2_5", 2),
    Map(34, L"statusmap_variable_029", L"fld_dev_stat2_6", 2),
    Map(35, L"statusmap_variable_030", L"fld_dev_stat2_7", 2),
    Map(36, L"statusmap_variable_031", L"fld_dev_stat2_8", 2),
    Map(37, L"statusmap_variable_032", L"fld_dev_stat3_1", 2),
    Map(38, L"statusmap_variable_033", L"fld_dev_stat3_2", 2),
    Map(39, L"statusmap_variable_034", L"fld_dev_stat3_3", 2),
    Map(40, L"statusmap_variable_035", L"fld_dev_stat3_4", 2),
    Map(41, L"statusmap_variable_036", L"fld_dev_stat3_5", 2),
    Map(42, L"statusmap_variable_037", L"fld_dev_stat3_6", 2),
    Map(43, L"statusmap_variable_038", L"fld_dev_stat3_7", 2),
    Map(44, L"statusmap_variable_039", L"fld_dev_stat3_8", 2),
    Map(45, L"statusmap_variable_040", L"fld_dev_stat4_1", 2),
    Map(46, L"statusmap_variable_041", L"fld_dev_stat4_2", 2),
    Map(47, L"statusmap_variable_042", L"fld_dev_stat4_3", 2),
    Map(48, L"statusmap_variable_043", L"fld_dev_stat4_4", 2),
    Map(49, L"statusmap_variable_044", L"fld_dev_stat4_5", 2),
    Map(50, L"statusmap_variable_045", L"fld_dev_stat4_6", 2),
    Map(51, L"statusmap_variable_046", L"fld_dev_stat4_7", 2),
    Map(52, L"statusmap_variable_047", L"fld_dev_stat4_8", 2),
    Map(53, L"statusmap_variable_048", L"fld_dev_stat5_1", 2),
    Map(54, L"statusmap_variable_049", L"fld_dev_stat5_2", 2),
    Map(55, L"statusmap_variable_050", L"fld_dev_stat5_3", 2),
    Map(56, L"statusmap_variable_051", L"fld_dev_stat5_4", 2),
    Map(57, L"statusmap_variable_052", L"fld_dev_stat5_5", 2),
    Map(58, L"statusmap_variable_053", L"fld_dev_stat5_6", 2),
    Map(59, L"statusmap_variable_054", L"fld_dev_stat5_7", 2),
    Map(60, L"statusmap_variable_055", L"fld_dev_stat5_8", 2),
    Map(61, L"statusmap_variable_056", L"maintenance_required", 0, 0),
    WithRule(Map(62, L"statusmap_variable_057", L"device_variable_alert", 2, 4), kRule<CUpdater_StatusmapVariable057>),
    Map(63, L"statusmap_variable_058", RULE, 2, 3),
    Map(64, L"statusmap_variable_059", RULE, 0, 0),
    Map(65, L"statusmap_variable_060", RULE, 0, 0),
    Map(66, L"statusmap_variable_061", RULE, 0, 0),
    Map(67, L"statusmap_variable_062", L"undefined", 2),
    Map(68, L"statusmap_variable_063", L"undefined", 2),
    Map(69, L"statusmap_variable_064", L"reserved", 2),
    Map(70, L"statusmap_variable_065", L"reserved", 2),
    Map(71, L"statusmap_variable_066", L"reserved", 2),
    Map(72, L"statusmap_variable_067", L"reserved", 2),
    Map(73, L"statusmap_variable_068", L"reserved", 2),
    Map(74, L"statusmap_variable_069", L"reserved", 2),
    Map(75, L"statusmap_variable_070", L"reserved", 2),
    Map(76, L"statusmap_variable_071", L"reserved", 2),
    WithRule(Map(77, L"statusmap_variable_072", RULE, 2, 5), kRule<CUpdater_StatusmapVariable072>),
    WithRule(Map(78, L"statusmap_variable_073", RULE, 2, 3), kRule<CUpdater_StatusmapVariable073>),
    Map(79, L"statusmap_variable_074", RULE, 2, 3),
    Map(80, L"statusmap_variable_075", RULE, 2, 3),
    Map(81, L"statusmap_variable_076", RULE, 2, 4),
    Map(82, L"statusmap_variable_077", RULE, 2, 4),
    WithRule(Map(83, L"statusmap_variable_078", RULE, 2, 3), kRule<CUpdater_StatusmapVariable078>),
    WithRule(Map(84, L"statusmap_variable_079", RULE, 2, 0), kRule<CUpdater_StatusmapVariable079>),
    WithRule(Map(85, L"statusmap_variable_080", RULE, 2, 0), kRule<CUpdater_StatusmapVariable080>),
    Map(86, L"statusmap_variable_081", RULE, 2, 5),
    Map(87, L"statusmap_variable_082", RULE, 2, 0),
    Map(88, L"statusmap_variable_083", L"undefined", 2),
    Map(89, L"statusmap_variable_084", L"undefined", 2),
    Map(90, L"statusmap_variable_085", L"undefined", 2),
    Map(91, L"statusmap_variable_086", L"undefined", 2),
    Map(92, L"statusmap_variable_087", L"undefined", 2),
};

} // namespace

// Hands out a view of the constant table without copying it. The rows live as long as the program,
// so callers may keep the span.
std::span<const Row> DeviceTables::StatusMapRows()
{
    return kRows;
}
