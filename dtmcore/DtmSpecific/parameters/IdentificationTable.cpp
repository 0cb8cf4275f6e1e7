// The HART data every field device shares: response code and communication status of a reply, the
// universal identification values, the long tag, message, descriptor, date and final assembly
// number, and the eight device-variable codes of requests.
#include "DeviceModel/parameters/DummyUpdater.h"
#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"

using namespace ParameterTable;

namespace {

// Each entry carries its own value, so the gaps in the list (1, 8 to 15, 17 to 31 and others) need
// no filler entries and the position in the array means nothing: 16 is the eighth entry. The
// strings are description keys.
constexpr Entry kResponseCodes[] = {
    {0, L"success"},
    {2, L"invalid_selection"},
    {3, L"passed_parameter_too_large"},
    {4, L"passed_parameter_too_small"},
    {5, L"too_few_data_bytes_recieved"},
    {6, L"xmtr_specific_command_error"},
    {7, L"in_write_protect_mode"},
    {16, L"access_restricted"},
    {32, L"busy"},
    {33, L"delayed_response_initiated"},
    {34, L"delayed_response_running"},
    {35, L"delayed_response_dead"},
    {36, L"delayed_response_conflict"},
    {64, L"Command_not_implemented"},
};
// The values are single-bit masks, not consecutive codes, because one status byte can report
// several errors at once. A value of 24, for example, is 8 + 16 and stands for a longitudinal
// parity error together with a framing error. Any entry added here must again be a single bit that
// no other entry uses.
constexpr Entry kCommunicationErrors[] = {
    {2, L"buffer_overflow"}, {8, L"longitudinal_parity_error"}, {16, L"framing_error"},
    {32, L"overrun_error"},  {64, L"vertical_parity_error"},
};

// A one-element list, since a row takes its updaters as an array. Only the long tag row uses it.
constexpr UpdaterMaker kDummy[] = {&MakeUpdater<CDummyUpdater>};

constexpr Family NUM = Family::Numeric;

// Builds a numeric row from the fields that differ between the universal values; whatever is not
// named here keeps the default of Row. Rows that need more are wrapped: WithDefault adds a start
// value, Dynamic sets the dynamic flag. A handling of 0 makes the value read only, as for the
// device id.
constexpr Row Identification(LONG id, const wchar_t* name, LONG type, const wchar_t* label, const wchar_t* help,
                             Range range, LONG handling)
{
    return Row{.family = NUM,
               .id = id,
               .name = name,
               .type = type,
               .label = label,
               .help = help,
               .range = range,
               .handling = handling};
}

// A device-variable code of a request: selects an element of the device-variable array.
constexpr Row VariableCode(LONG id, const wchar_t* name)
{
    // For the Index family the length field holds the id of an index array, not a size. 46001 is
    // deviceVariables in IndexArrayTable.cpp, whose elements are 0 to 3, so a code of 2 selects
    // the parameter 41002. If that array gets another id, this number must follow. The code
    // belongs to a request and not to the device's data, hence deviceParameter is false and no
    // default is applied.
    return Row{.family = Family::Index,
               .id = id,
               .name = name,
               .type = 1,
               .length = 46001,
               .label = LOWER_RULE,
               .help = LOWER_RULE,
               .applyDefault = false,
               .handling = 3,
               .deviceParameter = false};
}

// Takes the row by value and returns the changed copy, so it can wrap another row builder inside
// the constant table, as the configuration change counter does.
constexpr Row Dynamic(Row row)
{
    row.dynamic = true;
    return row;
}

// The upper limits follow the width of the value: 255 for type 10, 65535 for type 11 and 16777215,
// which is 2^24 - 1, for type 12. A type and its range therefore have to be changed together.
// Designated initializers must keep the order in which Row declares its fields, otherwise the
// table does not compile. The ids run from 490 to 513 without a gap, and each one has to stay
// unique.
constexpr Row kRows[] = {
    {.family = Family::Enumeration,
     .id = 490,
     .name = L"response_code",
     .type = 60,
     .label = L"command_specific_response_code",
     .help = L"command_specific_response_code_help",
     .entries = kResponseCodes,
     .handling = 0},
    {.family = Family::BitEnumeration,
     .id = 491,
     .name = L"comm_status",
     .type = 70,
     .label = L"communications_error_summary",
     .help = L"communications_error_summary_help",
     .entries = kCommunicationErrors,
     .handling = 0,
     .dynamic = true},
    Identification(492, L"request_preambles", 10, L"number_of_request_preambles", L"number_of_request_preambles_help",
                   MakeRange(0, 255), 0),
    Identification(493, L"universal_revision", 10, L"universal_revision", L"universal_revision_help", MakeRange(7, 255),
                   0),
    WithDefault(Identification(494, L"transmitter_revision", 10, L"transmitter_revision", L"field_device_revision_help",
                               MakeRange(0, 255), 0),
                2.0),
    Identification(495, L"software_revision", 10, L"software_revision", L"field_device_software_revision_help",
                   MakeRange(0, 255), 0),
    Identification(496, L"hardware_revision", 10, L"hardware_revision", L"hardware_revision_help", MakeRange(0, 255),
                   0),
    Identification(497, L"device_id", 12, L"device_identification", L"field_device_identification_help",
                   MakeRange(0, 16777215), 0),
    Identification(498, L"response_preambles", 10, L"number_of_response_preambles",
                   L"number_of_response_preambles_help", MakeRange(5, 20), 2),
    Identification(499, L"max_num_device_variables", 10, L"maximum_number_of_device_variables",
                   L"maximum_number_of_device_variables_help", MakeRange(0, 255), 0),
    Dynamic(Identification(500, L"config_change_counter", 11, L"configuration_change_counter",
                           L"configuration_change_counter_help", MakeRange(0, 65535), 0)),
    {.family = Family::String,
     .id = 501,
     .name = L"longTag",
     .type = 81,
     .length = 32,
     .label = L"long_tag",
     .help = L"long_tag_help",
     .handling = 2,
     .updaters = kDummy},
    VariableCode(502, L"device_variable_code_1"),
    VariableCode(503, L"device_variable_code_2"),
    VariableCode(504, L"device_variable_code_3"),
    VariableCode(505, L"device_variable_code_4"),
    VariableCode(506, L"device_variable_code_5"),
    VariableCode(507, L"device_variable_code_6"),
    VariableCode(508, L"device_variable_code_7"),
    VariableCode(509, L"device_variable_code_8"),
    {.family = Family::String,
     .id = 510,
     .name = L"message",
     .type = 80,
     .length = 32,
     .label = L"message",
     .help = L"message_help",
     .handling = 2},
    {.family = Family::String,
     .id = 511,
     .name = L"descriptor",
     .type = 80,
     .length = 16,
     .label = L"descriptor",
     .help = L"discriptor_help",
     .handling = 2},
    {.family = Family::Date, .id = 512, .name = L"date", .label = L"date", .help = L"date_help", .handling = 2},
    {.family = NUM,
     .id = 513,
     .name = L"final_assembly_number",
     .type = 12,
     .label = L"final_assembly_number",
     .help = L"final_assembly_number_help",
     .editFormat = L"%8u",
     .range = MakeRange(0, 16777215),
     .handling = 2},
};

} // namespace

// Hands out a view of the constant array, not a copy. The array has static storage, so the span
// stays valid for the whole run and can be kept by the caller.
std::span<const Row> DeviceTables::IdentificationRows()
{
    return kRows;
}
