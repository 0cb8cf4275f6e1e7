// The HART identification and configuration codes, the status bytes the device reports, the clock
// values, and the local code tables of device-variable status fields, countries and master modes.
#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"
#include "dtmcore/DtmSpecific/parameters/RowForms.h"
#include "dtmcore/DtmSpecific/parameters/SharedEntries.h"
#include "dtmcore/DtmSpecific/updaters/UpdateRules.h"

using namespace ParameterTable;
using namespace ParameterTable::Shared;
using ParameterTable::Forms::CodeTable;

namespace {

// Used by two rows, manufacturer_id and private_label_distributor, so an entry added here is
// offered by both.
constexpr Entry kManufacturer[] = {{107, L"ZELK"}};
// An entry of a code alone, with no text given. 27625 is greater than 255 and does not fit in one
// byte; its row has type 61, like the country rows with their two-letter codes.
constexpr Entry kDeviceType[] = {{27625}};
// The codes are not contiguous: 5 is left out, so code 6 stands at index 5. An entry has to be
// found by its code, never by its position.
constexpr Entry kPhysicalSignaling[] = {
    {0, L"bell_202_current"}, {1, L"bell_202_voltage"}, {2, L"rs_485"}, {3, L"rs_232"}, {4}, {6, L"special"},
};
constexpr Entry kOperatingMode[] = {{0, L"reserved"}};
constexpr Entry kLoopCurrentMode[] = {{0, L"disabled_loop_current_mode"}, {1, L"enabled_loop_current_mode"}};
// Each entry is a mask of one bit, and several can be set together: 0x41 is Multisens_Dev with
// psk_capable_device. The bits 0x10 and 0x20 have no entry.
constexpr Entry kDeviceFlags[] = {
    {0x01, L"Multisens_Dev"},          {0x02, L"EEPROM_Ctrl"},
    {0x04, L"protocol_bridge_device"}, {0x08},
    {0x40, L"psk_capable_device"},     {0x80, L"psk_loop_current_disabled"},
};
// Codes with gaps, not a range: 142 and 144 are listed, 143 is not.
constexpr Entry kDeviceProfile[] = {{1}, {2}, {3}, {4}, {129}, {130}, {131}, {132}, {140}, {141}, {142}, {144}};
// Two ASCII letters, the first in the high byte: US, JP, DE, FR, ES, RU, CN.
constexpr Entry kCountryCodeTable[] = {
    {21843, RULE, ENUM_HELP_RULE}, {19024, RULE, ENUM_HELP_RULE}, {17477, RULE, ENUM_HELP_RULE},
    {18002, RULE, ENUM_HELP_RULE}, {17747, RULE, ENUM_HELP_RULE}, {21077, RULE, ENUM_HELP_RULE},
    {17230, RULE, ENUM_HELP_RULE},
};
// The same seven codes in the same order as kCountryCodeTable, but without label and help rules.
// This list serves the parameter country_code and the other one the code table country_code_codes,
// so a new country has to be entered in both. For US the code is 85 * 256 + 83 = 21843.
constexpr Entry kCountryCodes[] = {{21843}, {19024}, {17477}, {18002}, {17747}, {21077}, {17230}};
constexpr Entry kMasterMode[] = {{0, RULE, ENUM_HELP_RULE}, {1, RULE, ENUM_HELP_RULE}};
// The help keys carry the mask in decimal, so 0x10 has the key with 16. The key for 0x02 ends
// differently from the others, so one pattern would not give them all and each is spelled out. Bit
// 0x04 has no entry.
constexpr Entry kExtendedStatus[] = {
    {0x01, RULE, L"extended_fld_device_status_1_BitEnumDescr_help"},
    {0x02, RULE, L"extended_fld_device_status_2_BitEnumHelp"},
    {0x08, RULE, L"extended_fld_device_status_8_BitEnumDescr_help"},
    {0x10, RULE, L"extended_fld_device_status_16_BitEnumDescr_help"},
    {0x20, RULE, L"extended_fld_device_status_32_BitEnumDescr_help"},
};
// As above, the keys contain the decimal mask, and the one for 0x80 has an ending of its own. The
// bits from 0x04 to 0x20 have no entries.
constexpr Entry kStandardizedStatus0[] = {
    {0x01, RULE, L"standardized_status_0_1_BitEnumDescr_help"},
    {0x02, RULE, L"standardized_status_0_2_BitEnumDescr_help"},
    {0x40, RULE, L"standardized_status_0_64_BitEnumDescr_help"},
    {0x80, RULE, L"standardized_status_0_128_BitEnumHelp"},
};
constexpr Entry kStandardizedStatus1[] = {{0x01, RULE, L"standardized_status_1_1_BitEnumDescr_help"}};
constexpr Entry kStandardizedStatus2[] = {{0x01}, {0x02}};
// Bit 0x02 is left out, so the third entry is mask 0x08 and not 0x04.
constexpr Entry kStandardizedStatus3[] = {{0x01}, {0x04}, {0x08}};
// Shared by the saturated and the fixed status of the analog outputs, so a given bit position is
// the same entry in both parameters.
constexpr Entry kAnalogChannels[] = {{0x01}, {0x02}, {0x04}, {0x08}};
constexpr Entry kClockFlags[] = {
    {0x01, RULE, L"real_time_clock_flag_1_BitEnumDescr_help"},
    {0x02, RULE, L"real_time_clock_flag_2_BitEnumDescr_help"},
};

// The rule lists hold functions that make updaters, not updaters. The constant table can therefore
// serve several data sets, as in the tests that fill two from the same rows.
constexpr UpdaterMaker kWriteProtect[] = {&MakeUpdater<CUpdater_write_protect>};
constexpr UpdaterMaker kExtendedStatusRule[] = {&MakeUpdater<CUpdater_extended_fld_device_status>};
constexpr UpdaterMaker kStandardizedStatus1Rule[] = {&MakeUpdater<CUpdater_standardized_status_1>};

// Short names for the two families used most below: ENUM rows hold one code out of their entries,
// BITS rows a combination of one-bit masks.
constexpr Family ENUM = Family::Enumeration;
constexpr Family BITS = Family::BitEnumeration;


// The rows are not sorted by id: 554 comes before 486, and 552 and 553 before 550 and 551. Code
// that needs a certain row must look for its id and not compute an index. Within a row the members
// follow Row's declaration order, as designated initializers require. The date and time rows name
// neither type nor entries. Each row marked dynamic has handling 0. last_clock_time alone switches
// applyDefault off, so a change to the handling of defaults should be checked against it.
constexpr Row kRows[] = {
    CodeTable(465, L"process_data_status", kDataQuality, 60),
    CodeTable(466, L"limit_status", kLimitStatus, 60),
    CodeTable(467, L"device_family_status", kFamilyStatus, 60),
    {.family = ENUM,
     .id = 468,
     .name = L"manufacturer_id",
     .type = 61,
     .label = L"manufacturer_id",
     .help = L"manufacturer_id_code_help",
     .entries = kManufacturer,
     .handling = 0},
    {.family = ENUM,
     .id = 469,
     .name = L"private_label_distributor",
     .type = 61,
     .label = L"private_label_distributor",
     .help = L"private_label_distributor_help",
     .entries = kManufacturer,
     .handling = 0},
    {.family = ENUM,
     .id = 470,
     .name = L"device_type",
     .type = 61,
     .label = L"device_type",
     .help = L"manufacturers_device_type_help",
     .entries = kDeviceType,
     .handling = 0},
    {.family = ENUM,
     .id = 471,
     .name = L"write_protect",
     .type = 60,
     .label = L"write_protect",
     .help = L"write_protect_mode_help",
     .entries = kOffOn,
     .handling = 2,
     .updaters = kWriteProtect},
    {.family = ENUM,
     .id = 472,
     .name = L"physical_signaling_code",
     .type = 60,
     .label = L"physical_signalling_code",
     .help = L"physical_signalling_code_help",
     .entries = kPhysicalSignaling,
     .handling = 0},
    {.family = ENUM,
     .id = 473,
     .name = L"operatingMode",
     .type = 60,
     .label = L"operating_mode_1",
     .help = L"operating_mode_1_help",
     .entries = kOperatingMode,
     .handling = 0},
    {.family = ENUM,
     .id = 474,
     .name = L"loop_current_mode",
     .type = 60,
     .label = L"loop_current_mode",
     .help = L"loop_current_mode_help",
     .entries = kLoopCurrentMode,
     .handling = 2},
    {.family = BITS,
     .id = 475,
     .name = L"device_flags",
     .type = 70,
     .label = L"device_flags",
     .help = L"field_device_flags_help",
     .entries = kDeviceFlags,
     .handling = 0},
    {.family = ENUM,
     .id = 476,
     .name = L"device_profile",
     .type = 60,
     .label = RULE,
     .help = RULE,
     .entries = kDeviceProfile,
     .handling = 0},
    CodeTable(477, L"country_code_codes", kCountryCodeTable, 61),
    CodeTable(478, L"master_mode_code", kMasterMode, 60),
    {.family = BITS,
     .id = 479,
     .name = L"extended_fld_device_status",
     .type = 70,
     .label = RULE,
     .help = L"extended_field_device_status_help",
     .entries = kExtendedStatus,
     .handling = 0,
     .dynamic = true,
     .updaters = kExtendedStatusRule},
    {.family = BITS,
     .id = 480,
     .name = L"standardized_status_0",
     .type = 70,
     .label = RULE,
     .help = RULE,
     .entries = kStandardizedStatus0,
     .handling = 0,
     .dynamic = true},
    {.family = BITS,
     .id = 481,
     .name = L"standardized_status_1",
     .type = 70,
     .label = RULE,
     .help = RULE,
     .entries = kStandardizedStatus1,
     .handling = 0,
     .dynamic = true,
     .updaters = kStandardizedStatus1Rule},
    {.family = BITS,
     .id = 482,
     .name = L"standardized_status_2",
     .type = 70,
     .label = RULE,
     .help = RULE,
     .entries = kStandardizedStatus2,
     .handling = 0,
     .dynamic = true},
    {.family = BITS,
     .id = 483,
     .name = L"standardized_status_3",
     .type = 70,
     .label = RULE,
     .help = RULE,
     .entries = kStandardizedStatus3,
     .handling = 0,
     .dynamic = true},
    {.family = BITS,
     .id = 484,
     .name = L"analog_channel_saturated1",
     .type = 70,
     .label = L"analog_output_saturated",
     .help = L"analog_output_saturated_help",
     .entries = kAnalogChannels,
     .handling = 0,
     .dynamic = true},
    {.family = BITS,
     .id = 485,
     .name = L"analog_channel_fixed1",
     .type = 70,
     .label = L"analog_output_fixed",
     .help = L"analog_output_fixed_help",
     .entries = kAnalogChannels,
     .handling = 0,
     .dynamic = true},
    {.family = Family::HartTime,
     .id = 554,
     .name = L"time_stamp",
     .label = RULE,
     .help = RULE,
     .handling = 0,
     .dynamic = true},
    {.family = ENUM,
     .id = 486,
     .name = L"time_set",
     .type = 60,
     .label = RULE,
     .help = RULE,
     .entries = kOffOn,
     .handling = 1},
    {.family = Family::Date,
     .id = 552,
     .name = L"current_date",
     .label = RULE,
     .help = RULE,
     .handling = 0,
     .dynamic = true},
    {.family = Family::HartTime,
     .id = 553,
     .name = L"current_time",
     .label = L"last_clock_time_Label",
     .help = L"last_clock_time_Help",
     .handling = 0,
     .dynamic = true},
    {.family = Family::Date, .id = 550, .name = L"last_clock_date", .label = RULE, .help = RULE, .handling = 2},
    {.family = Family::HartTime,
     .id = 551,
     .name = L"last_clock_time",
     .label = RULE,
     .help = RULE,
     .applyDefault = false,
     .handling = 2},
    {.family = BITS,
     .id = 487,
     .name = L"real_time_clock_flag",
     .type = 70,
     .label = RULE,
     .help = RULE,
     .entries = kClockFlags,
     .handling = 0},
    {.family = ENUM,
     .id = 488,
     .name = L"country_code",
     .type = 61,
     .label = RULE,
     .help = RULE,
     .entries = kCountryCodes,
     .handling = 2},
    {.family = ENUM,
     .id = 489,
     .name = L"si_control",
     .type = 60,
     .label = RULE,
     .help = RULE,
     .entries = kOffOn,
     .handling = 2},
};

} // namespace

// A view of the static table, valid for the whole run. The table itself is local to this source,
// so this is the way other code reaches the rows.
std::span<const Row> DeviceTables::UniversalStatusRows()
{
    return kRows;
}
