/*
 * Simulates a HART transmitter as named byte fields plus a table of command layouts that say where
 * request bytes go and what the reply is made of. The constructor fills both, and InstallOn makes
 * a simulated device pass its requests to Answer. Answer takes the lock and picks the layout that
 * fits the request; MethodCommand handles effects beyond storing and echoing, and otherwise Store
 * writes the fields and AppendReply builds the reply from them. Field widths stay as constructed,
 * because request lengths are computed from them.
 */
#include "tools/simhart/PeltoDeviceImage.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace simhart {

namespace {

// The name of a numbered field ("x3"), written by appending: GCC 12 warns falsely (-Wrestrict)
// when a string is put behind a literal with operator+.
std::string Numbered(const char* stem, int number)
{
    std::string name(stem);
    name += std::to_string(number);
    return name;
}

// Reply layout shared by commands 0, 11 and 21. #FE is a constant byte and the other words are
// field names in wire order; with the widths defined below the reply is 22 bytes long.
const char* const IDENTITY = "#FE device_type request_preambles universal_revision transmitter_revision "
                             "software_revision hw_rev_signaling device_flags device_id response_preambles "
                             "max_device_variables config_change_counter ext_status manufacturer_id "
                             "private_label device_profile";

// Splits a layout at white space. An empty layout gives no tokens, and a token is not empty, so
// callers may look at token[0] without a check.
std::vector<std::string> Tokens(const std::string& layout)
{
    std::vector<std::string> tokens;
    std::istringstream stream(layout);
    std::string token;
    while (stream >> token) {
        tokens.push_back(token);
    }
    return tokens;
}

// Expects the digits without the leading '#': "FE" gives 254.
BYTE HexByte(const std::string& text)
{
    return static_cast<BYTE>(std::stoul(text, nullptr, 16));
}

} // namespace

// Fields come first and layouts last; among the fields, a target must be defined before Alias
// names it, because Alias looks it up at once. Values are hex digits in wire order, and their
// number settles the width of the field: "05" is one byte, "41400000" is the four-byte float 12.0.
CPeltoDeviceImage::CPeltoDeviceImage()
{
    // Identity (command 0): manufacturer 107, expanded device type 0x6BE9, device revision 2.
    Define("device_type", L"6BE9");
    Define("request_preambles", L"05");
    Define("universal_revision", L"07");
    Define("transmitter_revision", L"02");
    Define("software_revision", L"03");
    Define("hw_rev_signaling", L"08"); // hardware revision 1, Bell 202 current
    Define("device_flags", L"00");
    Define("device_id", L"0A1B2C");
    Define("response_preambles", L"05");
    Define("max_device_variables", L"03");
    Define("config_change_counter", L"0007");
    Define("ext_status", L"00");
    Define("manufacturer_id", L"006B");
    Define("private_label", L"006B");
    Define("device_profile", L"01");

    // Texts: tag "PT-4711 ", descriptor "TANK 3 LEVEL", message "ZELK PELTO TRANSMITTER" (packed
    // ASCII); long tag "PELTO-PT-4711", process unit tag "UNIT-7" (ASCII).
    Define("tag", L"414B74DF1C60");
    // Packed ASCII stores four 6-bit characters in three bytes, so 16 characters take 12 bytes.
    // The first three, 50138B, split into the codes 14 01 0E 0B, which are T, A, N, K without
    // their upper bits.
    Define("descriptor", L"50138B83380C15614C820820");
    Define("date", L"1A0C7E"); // 26.12.2026
    Define("message", L"68530B81014C50F814481393349514152820820820820820");
    Define("final_assembly", L"012345");
    Define("long_tag", L"50454C544F2D50542D3437313100000000000000000000000000000000000000");
    Define("process_unit_tag", L"554E49542D370000000000000000000000000000000000000000000000000000");
    Define("polling_address", L"00");
    Define("loop_current_mode", L"01");

    // Device variables 0 temperature (21.5 degC), 1 pressure (2.5 bar), 2 level (1.25 m), 3 volume
    // (3.0 m3): classification, unit, value, status byte, family, limits, damping, span, update
    // period, simulation.
    const wchar_t* const rows[4][11] = {
        // class unit   value       status usl         lsl         damping     span        family period      sim
        {L"40", L"20", L"41AC0000", L"C0", L"43160000", L"C2200000", L"3F000000", L"3F800000", L"04", L"3F800000",
         L"00"},
        {L"41", L"07", L"40200000", L"C0", L"41200000", L"BF800000", L"3F800000", L"3DCCCCCD", L"05", L"3E800000",
         L"00"},
        {L"45", L"2D", L"3FA00000", L"C0", L"41A00000", L"00000000", L"40000000", L"3C23D70A", L"06", L"3F000000",
         L"00"},
        {L"42", L"2B", L"40400000", L"C0", L"42C80000", L"00000000", L"40000000", L"3CA3D70A", L"07", L"3F000000",
         L"00"},
    };
    // The names stand in the same order as the cells of a row, since both are read with the same
    // index c. Row 1, column 2 becomes "dv1.value", for example. A new column needs a cell in all
    // four rows and a larger bound in the loop.
    const char* const columns[11] = {"class",   "unit", "value",  "status", "usl",      "lsl",
                                     "damping", "span", "family", "period", "simulated"};
    for (int v = 0; v < 4; ++v) {
        for (int c = 0; c < 11; ++c) {
            Define("dv" + std::to_string(v) + "." + columns[c], rows[v][c]);
        }
        // Reported by command 54 and derived by command 79 from the "simulated" field, so it is no
        // column of the table.
        Define("dv" + std::to_string(v) + ".simread", L"00");
    }
    Define("transducer_serial", L"00A5F1");
    // The four variables share this one buffer: a serial number written with command 49 shows up
    // in the replies of commands 14 and 54, whichever variable is asked for.
    for (int v = 0; v < 4; ++v) {
        Alias("dv" + std::to_string(v) + ".serial", "transducer_serial");
    }

    // Loop and ranges: 12.0 mA, 50 %, range 0.0 to 5.0 in the pressure unit.
    Define("loop_current", L"41400000");
    // Keeps the current that command 40 brings back when fixed-current mode ends, so it starts out
    // equal to loop_current.
    Define("measured_loop_current", L"41400000");
    Define("loop_current_fixed", L"00");
    Define("percent_range", L"42480000");
    Define("alarm_code", L"00");
    Define("transfer_function", L"00");
    Define("urv", L"40A00000");
    Define("lrv", L"00000000");
    Define("write_protect", L"00");
    Define("loop_flags", L"01");
    Define("pv_code", L"01");
    Define("sv_code", L"00");
    Define("tv_code", L"02");
    Define("qv_code", L"03");
    // The pv names are second names for the buffers of variable 1. A unit written with command 44
    // as dv1.unit is therefore the one command 1 reports as pv.unit.
    Alias("pv.unit", "dv1.unit");
    Alias("pv.value", "dv1.value");
    // The slot of code 245 (loop current) in command 9.
    Define("dummy", L"00");
    // Class, unit and status of code 245 share one zero byte, while its value is the live loop
    // current and follows command 40.
    Alias("dv245.class", "dummy");
    Alias("dv245.unit", "dummy");
    Alias("dv245.status", "dummy");
    Alias("dv245.value", "loop_current");
    Define("time_stamp", L"00FA0000");

    // Additional status (command 48), clock, statistics.
    for (int i = 0; i < 6; ++i) {
        Define("device_specific_status_" + std::to_string(i), L"00");
    }
    Define("operating_mode", L"00");
    Define("standardized_status_0", L"00");
    Define("standardized_status_1", L"00");
    Define("time_set", L"00");
    Define("last_clock_date", L"010C7E");
    Define("last_clock_time", L"0A4CB800"); // 12:00:00
    Define("current_date", L"1A0C7E");
    Define("current_time", L"0C5C1000"); // 14:00:00
    Define("rtc_flag", L"00");
    Define("stx_count", L"0123");
    Define("ack_count", L"0120");
    Define("back_count", L"0003");

    // Status map: 88 classes, two per byte (even entry in the low nibble), and simulation.
    Define("statusmap", std::wstring(88, L'3'));
    Define("simulate_mode", L"00");
    Define("simulate_bit_index", L"00");
    Define("simulate_bit_value", L"00");

    // Sensor module (command 130).
    Define("tis_fw_rev", L"0102");
    Define("tis_hw_rev", L"0003");
    Define("tis_ser_nr", L"5330383135343231"); // "S0815421"
    Define("tis_baudrate", L"04");
    Define("tis_measurement_cell", L"04");
    Define("tis_pressure_type", L"01");
    Define("tis_precision", L"03");
    Define("tis_pressure_unit", L"07");
    Define("tis_mbe", L"41200000");
    Define("tis_mba", L"BF800000");
    Define("tis_mbe_limit", L"41A00000");
    Define("tis_mba_limit", L"C0000000");
    Define("tis_offset_temperature", L"FFF6");
    Define("dummy_2_bytes", L"0000");

    // Device-specific values.
    Define("loop_limit_mode", L"01");
    Define("dp_pv_unit", L"07");
    Define("dp_pv_max", L"40F00000");
    Define("dp_pv_min", L"BF000000");
    Define("dp_p_unit", L"07");
    Define("dp_p_max", L"40F00000");
    Define("dp_p_min", L"BF000000");
    Define("dp_t_unit", L"20");
    Define("dp_t_max", L"42480000");
    Define("dp_t_min", L"C2200000");
    Define("dp_p_max_factory", L"41A00000");
    Define("dp_p_min_factory", L"BF800000");
    Define("dp_t_max_factory", L"42C80000");
    Define("dp_t_min_factory", L"C2200000");
    Define("hour_unit", L"34");
    Define("hour_cust", L"0004D2");     // 1234 h
    Define("hour_internal", L"00162E"); // 5678 h
    Define("reset_index", L"01");
    Define("fw_version", L"0203");
    Define("fw_version_ascii", L"30322E30332E303031");  // "02.03.001"
    Define("serial_number", L"5054303031323334353637"); // "PT001234567"
    Define("manufacturing_date", L"0F037E");            // 15.03.2026
    Define("password_new", L"00000000");
    Define("password", L"00000000");
    Define("density_unit", L"5B");
    Define("density", L"3F866666"); // 1.05
    Define("pressure_offset", L"00000000");
    Define("level_offset", L"00000000");
    Define("volume_lin_mode", L"00");
    Define("scale_in_low_level", L"00000000");
    Define("scale_in_low_percent", L"00000000");
    Define("scale_in_high_level", L"41200000");
    Define("scale_in_high_percent", L"42C80000");
    Define("scale_out_low_volume", L"00000000");
    Define("scale_out_high_volume", L"42C80000");
    // Hex 20 is 32, the number of x/y pairs defined below. The same 32 stands in the Points answer
    // and in CopyTable, so a different table size has to be changed in all these places.
    Define("max_points", L"20");
    Define("points_to_use", L"02");
    Define("lin_state_active", L"01");
    Define("lin_state_shadow", L"00");
    Define("lin_write_mode", L"01");
    Define("lin_description", L"54414E4B203320434F4E450000000000"); // "TANK 3 CONE"
    for (int i = 0; i < 32; ++i) {
        // Point i: x = y = 0 but for point 1 at (100, 100).
        Define(Numbered("x", i), i == 1 ? L"42C80000" : L"00000000");
        Define(Numbered("y", i), i == 1 ? L"42C80000" : L"00000000");
    }
    // The table the device linearises with. Commands 180 to 184 read and write the table above;
    // switching from write mode 2 to mode 1 makes it the active one, to mode 3 drops the edits.
    Define("active_points_to_use", L"02");
    // The active table starts with the same contents as the edit table. Leaving write mode with
    // mode 3 copies it back, so both sets need the same fields with the same widths.
    Define("active_lin_description", L"54414E4B203320434F4E450000000000");
    for (int i = 0; i < 32; ++i) {
        Define(Numbered("ax", i), i == 1 ? L"42C80000" : L"00000000");
        Define(Numbered("ay", i), i == 1 ? L"42C80000" : L"00000000");
    }
    Define("display_connected", L"01");
    Define("display_contrast", L"80");
    Define("display_language", L"01");
    Define("main_mapping", L"F6");
    Define("second_mapping", L"00");
    Define("trend_mode", L"01");
    Define("drag_bits", L"02");                            // reserved 0, maximum indicator on, minimum indicator off
    Define("customer_unit_text", L"484C0000000000000000"); // "HL"
    Define("reset_cfg_mode", L"0000");

    const std::string identity = IDENTITY;
    // An entry holds command, transaction, kind, request layout and reply layout. A plain word is
    // a field, "~n" skips n request bytes, "#hh" is a constant reply byte, "@n" repeats request
    // byte n, and "{n}" in a name becomes the decimal value of request byte n. For command 53, the
    // request 02 2D skips 02, writes 2D to dv2.unit and answers 02 2D. Where a command has several
    // entries, such as 38 and 48, their request lengths must differ, because the first one that
    // fits is taken.
    m_layouts = {
        {0, 0, Kind::Plain, "", identity},
        {11, 0, Kind::Identify, "tag", identity},
        {21, 0, Kind::Identify, "long_tag", identity},
        {1, 0, Kind::Plain, "", "pv.unit pv.value"},
        {2, 0, Kind::Plain, "", "loop_current percent_range"},
        {3, 0, Kind::Plain, "", "loop_current dv1.unit dv1.value dv0.unit dv0.value"},
        {6, 0, Kind::Plain, "polling_address loop_current_mode", "polling_address loop_current_mode"},
        {7, 0, Kind::Plain, "", "polling_address loop_current_mode"},
        {8, 0, Kind::Plain, "", "dv1.class dv0.class #FA #FA"},
        {9, 0, Kind::Slots, "", "dv{0}.class dv{0}.unit dv{0}.value dv{0}.status"},
        {12, 0, Kind::Plain, "", "message"},
        {13, 0, Kind::Plain, "", "tag descriptor date"},
        {14, 0, Kind::Plain, "", "dv1.serial dv1.unit dv1.usl dv1.lsl dv1.span"},
        {15, 0, Kind::Plain, "",
         "alarm_code transfer_function dv1.unit urv lrv dv1.damping write_protect #FA loop_flags"},
        {16, 0, Kind::Plain, "", "final_assembly"},
        {17, 0, Kind::Plain, "message", "message"},
        {18, 0, Kind::Plain, "tag descriptor date", "tag descriptor date"},
        {19, 0, Kind::Plain, "final_assembly", "final_assembly"},
        {20, 0, Kind::Plain, "", "long_tag"},
        {22, 0, Kind::Plain, "long_tag", "long_tag"},
        {33, 0, Kind::Slots, "", "dv{0}.unit dv{0}.value"},
        {34, 0, Kind::Plain, "dv1.damping", "dv1.damping"},
        {35, 0, Kind::Plain, "dv1.unit urv lrv", "dv1.unit urv lrv"},
        {36, 0, Kind::Plain, "", ""},
        {37, 0, Kind::Plain, "", ""},
        {38, 0, Kind::Plain, "", "config_change_counter"},
        {38, 1, Kind::Plain, "~2", "config_change_counter"},
        {40, 0, Kind::Plain, "loop_current", "loop_current"},
        {42, 0, Kind::Plain, "", ""},
        {43, 0, Kind::Plain, "", ""},
        {44, 0, Kind::Plain, "dv1.unit", "dv1.unit"},
        {48, 0, Kind::Plain, "",
         "device_specific_status_0 device_specific_status_1 device_specific_status_2 device_specific_status_3 "
         "device_specific_status_4 device_specific_status_5 ext_status operating_mode standardized_status_0 "
         "standardized_status_1"},
        {48, 1, Kind::Plain, "~10",
         "device_specific_status_0 device_specific_status_1 device_specific_status_2 device_specific_status_3 "
         "device_specific_status_4 device_specific_status_5 ext_status #00 standardized_status_0 "
         "standardized_status_1"},
        {49, 0, Kind::Plain, "transducer_serial", "transducer_serial"},
        {50, 0, Kind::Plain, "", "pv_code sv_code tv_code qv_code"},
        {51, 0, Kind::Plain, "pv_code sv_code", "pv_code sv_code #FA #FA"},
        {52, 0, Kind::Plain, "~1", "@0"},
        {53, 0, Kind::Plain, "~1 dv{0}.unit", "@0 dv{0}.unit"},
        {54, 0, Kind::Plain, "~1",
         "@0 dv{0}.serial dv{0}.unit dv{0}.usl dv{0}.lsl dv{0}.damping dv{0}.span dv{0}.class dv{0}.family "
         "dv{0}.period dv{0}.simread"},
        {59, 0, Kind::Plain, "response_preambles", "response_preambles"},
        {79, 0, Kind::Plain, "~1 dv{0}.simulated dv{0}.unit dv{0}.value dv{0}.status",
         "@0 dv{0}.simulated dv{0}.unit dv{0}.value dv{0}.status"},
        {89, 0, Kind::Plain, "time_set last_clock_date last_clock_time ~2", "time_set last_clock_date last_clock_time"},
        {90, 0, Kind::Plain, "", "current_date current_time last_clock_date last_clock_time rtc_flag"},
        {95, 0, Kind::Plain, "", "stx_count ack_count back_count"},
        {130, 0, Kind::Plain, "",
         "tis_fw_rev tis_hw_rev tis_ser_nr tis_baudrate tis_measurement_cell tis_pressure_type tis_precision "
         "tis_pressure_unit tis_mbe tis_mba tis_mbe_limit tis_mba_limit tis_offset_temperature dummy_2_bytes"},
        {140, 0, Kind::Plain, "", "loop_limit_mode"},
        {141, 0, Kind::Plain, "loop_limit_mode", "loop_limit_mode"},
        {150, 0, Kind::Plain, "",
         "dp_pv_unit dp_pv_max dp_pv_min dp_p_unit dp_p_max dp_p_min dp_t_unit dp_t_max dp_t_min"},
        {151, 0, Kind::Plain, "",
         "dp_p_unit dp_p_max_factory dp_p_min_factory dp_t_unit dp_t_max_factory dp_t_min_factory"},
        {152, 0, Kind::Plain, "", "hour_unit hour_cust hour_internal"},
        {153, 0, Kind::Plain, "reset_index", "reset_index"},
        {156, 0, Kind::Plain, "", "fw_version fw_version_ascii serial_number manufacturing_date"},
        {161, 0, Kind::Plain, "write_protect password", "write_protect password"},
        {162, 0, Kind::Plain, "password_new password", "password_new password"},
        {165, 0, Kind::Plain, "", "density_unit density dv1.unit pressure_offset dv2.unit level_offset"},
        {166, 0, Kind::Plain, "density_unit density", "density_unit density"},
        {167, 0, Kind::Plain, "dv1.unit pressure_offset", "dv1.unit pressure_offset"},
        {168, 0, Kind::Plain, "dv2.unit level_offset", "dv2.unit level_offset"},
        {172, 0, Kind::Plain, "",
         "volume_lin_mode dv2.unit scale_in_low_level scale_in_low_percent scale_in_high_level "
         "scale_in_high_percent dv3.unit scale_out_low_volume scale_out_high_volume"},
        {174, 0, Kind::Plain, "volume_lin_mode", "volume_lin_mode"},
        {175, 0, Kind::Plain,
         "dv2.unit scale_in_low_level scale_in_low_percent scale_in_high_level scale_in_high_percent",
         "dv2.unit scale_in_low_level scale_in_low_percent scale_in_high_level scale_in_high_percent"},
        {176, 0, Kind::Plain, "dv3.unit scale_out_low_volume scale_out_high_volume",
         "dv3.unit scale_out_low_volume scale_out_high_volume"},
        {180, 0, Kind::Plain, "", "max_points points_to_use lin_state_active lin_state_shadow lin_description"},
        {181, 0, Kind::Plain, "lin_write_mode", "lin_write_mode lin_state_active lin_state_shadow"},
        {182, 0, Kind::Plain, "points_to_use lin_description", "points_to_use lin_description"},
        {183, 0, Kind::Points, "", ""},
        {184, 0, Kind::Plain, "~1 ~1 x{0} y{0}", "@0 @1 x{0} y{0}"},
        {190, 0, Kind::Plain, "",
         "display_connected display_contrast display_language main_mapping second_mapping trend_mode drag_bits "
         "customer_unit_text"},
        {191, 0, Kind::Plain, "display_language main_mapping second_mapping",
         "display_language main_mapping second_mapping"},
        {192, 0, Kind::Plain, "customer_unit_text", "customer_unit_text"},
        {193, 0, Kind::Plain, "trend_mode drag_bits", "trend_mode drag_bits"},
        {199, 0, Kind::Plain, "reset_cfg_mode", "reset_cfg_mode"},
        {200, 0, Kind::Plain, "alarm_code", "alarm_code"},
        {520, 0, Kind::Plain, "", "process_unit_tag"},
        {521, 0, Kind::Plain, "process_unit_tag", "process_unit_tag"},
        {523, 0, Kind::StatusMap, "", ""},
        {524, 0, Kind::StatusMap, "", ""},
        {525, 0, Kind::Plain, "", ""},
        {526, 0, Kind::Plain, "simulate_mode", "simulate_mode"},
        {527, 0, Kind::Plain, "simulate_bit_index simulate_bit_value", "simulate_bit_index simulate_bit_value"},
    };
}

// Creates a new buffer each time. Defining a name again would leave aliases made earlier on the
// old buffer, so Define belongs before Alias.
void CPeltoDeviceImage::Define(const std::string& name, const std::wstring& hex)
{
    m_fields[name] = std::make_shared<Bytes>(FromHex(hex));
}

// Copies the shared pointer and not the bytes, so a write through either name is seen through
// both. An undefined target throws std::out_of_range.
void CPeltoDeviceImage::Alias(const std::string& name, const std::string& target)
{
    m_fields[name] = m_fields.at(target);
}

// Gives direct access to the stored bytes. Callers hold m_mutex, and they assign to the reference
// so that aliases see the change. An unknown name throws, which Answer turns into response code 2.
CPeltoDeviceImage::Bytes& CPeltoDeviceImage::Ref(const std::string& name)
{
    auto it = m_fields.find(name);
    if (it == m_fields.end()) {
        throw std::out_of_range("the image has no field " + name);
    }
    return *it->second;
}

// Returns a copy made under the lock, so the caller's bytes stay as they are while requests go on
// changing the image. An unknown name throws std::out_of_range.
std::vector<BYTE> CPeltoDeviceImage::Field(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return *m_fields.at(name);
}

// A different width is refused because RequestLength takes the expected request size from the
// fields; a wider field would make correct requests look too short. Setting an alias also changes
// its target.
void CPeltoDeviceImage::SetField(const std::string& name, const std::vector<BYTE>& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Bytes& field = Ref(name);
    if (field.size() != bytes.size()) {
        throw std::invalid_argument("the field " + name + " keeps its width");
    }
    field = bytes;
}

// Replaces each "{n}" with the decimal value of request byte n: with a request starting 02,
// "dv{0}.unit" becomes "dv2.unit". The search restarts from the front and still ends, since the
// inserted text contains no brace.
std::string CPeltoDeviceImage::Substitute(const std::string& token, const Bytes& request)
{
    std::string result = token;
    for (std::size_t open = result.find('{'); open != std::string::npos; open = result.find('{')) {
        const std::size_t close = result.find('}', open);
        const std::size_t index = std::stoul(result.substr(open + 1, close - open - 1));
        // A byte the request does not have becomes "?", which occurs in no field name. The lookup
        // then fails instead of reading past the end of the request.
        const std::string value = index < request.size() ? std::to_string(request[index]) : "?";
        result.replace(open, close - open + 1, value);
    }
    return result;
}

// Adds up skipped bytes and field widths. Command 35, "dv1.unit urv lrv", needs 1 + 4 + 4 = 9
// bytes. The result is -1 when a substituted name is no field, so the caller can tell an unknown
// selection from a wrong length.
int CPeltoDeviceImage::RequestLength(const std::string& layout, const Bytes& request)
{
    int length = 0;
    for (const std::string& token : Tokens(layout)) {
        if (token[0] == '~') {
            length += std::stoi(token.substr(1));
            continue;
        }
        auto it = m_fields.find(Substitute(token, request));
        if (it == m_fields.end()) {
            return -1;
        }
        length += static_cast<int>(it->second->size());
    }
    return length;
}

// Copies the request into the fields from left to right. The length must already have been matched
// with RequestLength, as AnswerLocked does, because the copy itself does not check for the end of
// the request.
void CPeltoDeviceImage::Store(const std::string& layout, const Bytes& request)
{
    std::size_t position = 0;
    for (const std::string& token : Tokens(layout)) {
        if (token[0] == '~') {
            position += std::stoul(token.substr(1));
            continue;
        }
        Bytes& field = Ref(Substitute(token, request));
        std::copy(request.begin() + static_cast<std::ptrdiff_t>(position),
                  request.begin() + static_cast<std::ptrdiff_t>(position + field.size()), field.begin());
        position += field.size();
    }
}

// Appends to the reply and leaves what is already there, which the slot and point answers rely on.
// Fields are read at the time of the call, so after Store the reply shows the values just written.
void CPeltoDeviceImage::AppendReply(const std::string& layout, const Bytes& request, Bytes& reply)
{
    for (const std::string& token : Tokens(layout)) {
        if (token[0] == '#') {
            reply.push_back(HexByte(token.substr(1)));
        } else if (token[0] == '@') {
            reply.push_back(request.at(std::stoul(token.substr(1))));
        } else {
            const Bytes& field = Ref(Substitute(token, request));
            reply.insert(reply.end(), field.begin(), field.end());
        }
    }
}

// Answers the kinds whose request is not a fixed list of fields. They check their own lengths and
// do not pass through ExecuteLocked. An empty optional is returned only for a kind without a case
// here.
std::optional<SimAnswer> CPeltoDeviceImage::AnswerSpecial(const Layout& layout, const Bytes& request)
{
    constexpr BYTE kTooFewDataBytes = 5;
    constexpr BYTE kInvalidSelection = 2;
    SimAnswer answer;
    switch (layout.kind) {
    case Kind::Identify:
        // For this kind the request layout is a single field name. A request of another width gets
        // code 5, one of the right width with other contents gets code 2, and only an exact match
        // is given the identity.
        if (request.size() != Ref(layout.request).size()) {
            answer.responseCode = kTooFewDataBytes;
        } else if (request != Ref(layout.request)) {
            answer.responseCode = kInvalidSelection;
        } else {
            AppendReply(layout.reply, request, answer.data);
        }
        return answer;
    case Kind::Slots: {
        if (layout.command == 9) {
            answer.data = Ref("ext_status");
        }
        // One bad code discards the whole answer, including slots already written. With the
        // initial values, command 9 for codes 1 and 245 answers 00, then 01 41 07 40200000 C0,
        // then F5 00 00 41400000 00, then the time stamp 00FA0000.
        for (BYTE code : request) {
            const std::string slot = "dv" + std::to_string(code);
            if (m_fields.find(slot + ".unit") == m_fields.end()) {
                return SimAnswer{{}, kInvalidSelection};
            }
            answer.data.push_back(code);
            // The single code is passed as the request, so "{0}" means this slot and not the first
            // one.
            AppendReply(layout.reply, Bytes{code}, answer.data);
        }
        if (layout.command == 9) {
            const Bytes& stamp = Ref("time_stamp");
            answer.data.insert(answer.data.end(), stamp.begin(), stamp.end());
        }
        return answer;
    }
    case Kind::Points: {
        // The two bytes are the first point and the number of points. 30 and 2 reach exactly the
        // end of the table; 31 and 2 add up to 33 and are refused. The size is tested first so
        // that no missing byte is read.
        if (request.size() != 2 || request[0] + request[1] > 32) {
            return SimAnswer{{}, request.size() < 2 ? kTooFewDataBytes : kInvalidSelection};
        }
        answer.data = request;
        for (int i = request[0]; i < request[0] + request[1]; ++i) {
            AppendReply(Numbered("x", i) + ' ' + Numbered("y", i), request, answer.data);
        }
        return answer;
    }
    case Kind::StatusMap: {
        Bytes& map = Ref("statusmap");
        // First class and number of classes must both be even, because a byte holds two classes
        // and only whole bytes are moved. The map has 44 bytes, so first plus number may reach 88.
        if (request.size() < 2 || request[0] % 2 != 0 || request[1] % 2 != 0 ||
            request[0] + request[1] > static_cast<int>(2 * map.size())) {
            return SimAnswer{{}, request.size() < 2 ? kTooFewDataBytes : kInvalidSelection};
        }
        // From here on the unit is bytes: a request for 6 classes from class 4 covers 3 bytes from
        // byte 2.
        const std::size_t first = request[0] / 2;
        const std::size_t count = request[1] / 2;
        // Command 524 writes before the shared reply is built, so its answer shows the new
        // contents; command 523 goes straight to the reply.
        if (layout.command == 524) {
            if (request.size() != 2 + count) {
                return SimAnswer{{}, kTooFewDataBytes};
            }
            std::copy(request.begin() + 2, request.end(), map.begin() + static_cast<std::ptrdiff_t>(first));
        }
        answer.data = {request[0], request[1]};
        answer.data.insert(answer.data.end(), map.begin() + static_cast<std::ptrdiff_t>(first),
                           map.begin() + static_cast<std::ptrdiff_t>(first + count));
        return answer;
    }
    default:
        return std::nullopt;
    }
}

// Entry point for requests. The mutex is not recursive, so nothing called from here may use Field,
// SetField or another member that locks. An empty result means that the command is not in the
// table.
std::optional<SimAnswer> CPeltoDeviceImage::Answer(int command, const std::vector<BYTE>& request, int& transaction)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    try {
        return AnswerLocked(command, request, transaction);
    } catch (const std::exception&) {
        // A request that names a field the image does not have (an unknown device variable).
        transaction = -1;
        return SimAnswer{{}, 2};
    }
}

// Tries the layouts in table order and takes the first whose length equals that of the request.
// For command 48, an empty request selects transaction 0 and ten bytes select transaction 1.
// Layouts of other kinds are taken without a length comparison.
std::optional<SimAnswer> CPeltoDeviceImage::AnswerLocked(int command, const Bytes& request, int& transaction)
{
    bool known = false;
    bool selectsUnknown = false;
    for (const Layout& layout : m_layouts) {
        if (layout.command != command) {
            continue;
        }
        known = true;
        if (layout.kind != Kind::Plain) {
            transaction = layout.transaction;
            return AnswerSpecial(layout, request);
        }
        const int length = RequestLength(layout.request, request);
        if (length < 0) {
            selectsUnknown = true;
        }
        if (length != static_cast<int>(request.size())) {
            continue;
        }
        transaction = layout.transaction;
        // Injections are drawn only here, after a plain layout has fitted. A request of the wrong
        // length or of another kind leaves them waiting.
        std::optional<Injection> injected;
        for (auto it = m_injections.begin(); it != m_injections.end(); ++it) {
            if (it->command == command) {
                injected = *it;
                // The entry was copied first, because it disappears with its last use. The loop
                // must end right after the erase, since the iterator is no longer valid.
                if (--it->count == 0) {
                    m_injections.erase(it);
                }
                break;
            }
        }
        // An injected error skips execution, so nothing is stored and the reply data shows the
        // present field values. With response code 0 the command runs normally and only the device
        // status is replaced.
        if (injected && injected->responseCode != 0) {
            SimAnswer answer{{}, injected->responseCode, injected->deviceStatus};
            AppendReply(layout.reply, request, answer.data);
            return answer;
        }
        SimAnswer answer = ExecuteLocked(layout, request);
        if (injected) {
            answer.deviceStatus = injected->deviceStatus;
        }
        return answer;
    }
    if (known) {
        // The request does not fit any layout of the command: it selects what the device does not
        // have (invalid selection), or it has the wrong length (too few data bytes).
        transaction = -1;
        return SimAnswer{{}, static_cast<BYTE>(selectsUnknown ? 2 : 5)};
    }
    return std::nullopt;
}

// Refusals come first, so a refused command changes nothing. MethodCommand may then finish the
// command itself; when it returns nothing, storing and replying follow here, even if it has
// already changed some fields.
SimAnswer CPeltoDeviceImage::ExecuteLocked(const Layout& layout, const Bytes& request)
{
    if (std::optional<BYTE> refusal = RefuseWrite(layout)) {
        return SimAnswer{{}, *refusal};
    }
    if (std::optional<SimAnswer> answer = MethodCommand(layout, request)) {
        return *answer;
    }
    // Has to be read before Store, which overwrites lin_write_mode for the table mode command;
    // ChangeTableMode needs both the old and the new mode.
    const BYTE previousMode = Ref("lin_write_mode")[0];
    Store(layout.request, request);
    if (layout.command == kTableModeCommand) {
        ChangeTableMode(previousMode);
    }
    SimAnswer answer;
    AppendReply(layout.reply, request, answer.data);
    return answer;
}

// A command counts as writing when its request layout names at least one field; layouts such as ""
// or "~2" pass without the checks. The result is the response code, or empty when the command may
// go on.
std::optional<BYTE> CPeltoDeviceImage::RefuseWrite(const Layout& layout)
{
    constexpr BYTE kInWriteProtectMode = 7;
    constexpr BYTE kInvalidModeSelection = 12;
    constexpr BYTE kWriteProtectCommand = 161;
    bool stores = false;
    for (const std::string& token : Tokens(layout.request)) {
        stores = stores || token[0] != '~';
    }
    if (!stores) {
        return std::nullopt;
    }
    // The write protection is lifted with its own command only.
    if (layout.command != kWriteProtectCommand && Ref("write_protect")[0] != 0) {
        return kInWriteProtectMode;
    }
    // The edit table may be changed only in write mode. The image starts in mode 1, so command 184
    // gets code 12 until command 181 has switched over. Write protection is tested earlier and
    // therefore wins with code 7.
    if ((layout.command == 182 || layout.command == 184) && Ref("lin_write_mode")[0] != kTableWriting) {
        return kInvalidModeSelection;
    }
    return std::nullopt;
}

// Copies points, point count and description between the edit table and the active one: true makes
// the edits active, false overwrites them with the active table. Bytes are assigned, so the two
// tables stay separate buffers.
void CPeltoDeviceImage::CopyTable(bool toActive)
{
    const char* const edit[] = {"x", "y"};
    const char* const active[] = {"ax", "ay"};
    for (int i = 0; i < 32; ++i) {
        for (int axis = 0; axis < 2; ++axis) {
            Bytes& target = Ref(Numbered(toActive ? active[axis] : edit[axis], i));
            target = Ref(Numbered(toActive ? edit[axis] : active[axis], i));
        }
    }
    Ref(toActive ? "active_points_to_use" : "points_to_use") = Ref(toActive ? "points_to_use" : "active_points_to_use");
    Ref(toActive ? "active_lin_description" : "lin_description") =
        Ref(toActive ? "lin_description" : "active_lin_description");
}

// Runs after the new mode is stored. Tables are copied only when write mode is left: to mode 1 the
// edits take effect, to mode 3 they are dropped. A change from 1 to 3 without write mode in
// between copies nothing.
void CPeltoDeviceImage::ChangeTableMode(BYTE previousMode)
{
    constexpr BYTE kTableInUse = 1;
    constexpr BYTE kTableClosed = 3;
    const BYTE mode = Ref("lin_write_mode")[0];
    if (mode == kTableWriting) {
        Ref("lin_state_shadow") = {1};
    } else if (previousMode == kTableWriting && mode == kTableInUse) {
        CopyTable(true);
        Ref("lin_state_active") = {1};
        Ref("lin_state_shadow") = {0};
    } else if (previousMode == kTableWriting && mode == kTableClosed) {
        CopyTable(false);
        Ref("lin_state_shadow") = {0};
    }
}

// Queues an answer for the next count requests that fit a plain layout of the command; for one
// command, earlier entries are used up first. A count of 0 is ignored, because the decrement on
// use would wrap around and keep the entry in the queue.
void CPeltoDeviceImage::InjectResponse(int command, BYTE responseCode, BYTE deviceStatus, unsigned count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (count > 0) {
        m_injections.push_back(Injection{command, responseCode, deviceStatus, count});
    }
}

// Replaces the whole list of codes command 199 accepts. With an empty list, that command answers
// code 2 to each well-formed request.
void CPeltoDeviceImage::SetResetCodes(const std::vector<WORD>& codes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_resetCodes = codes;
}

namespace {

// Reads four bytes, highest first, as an IEEE 754 float: 41 40 00 00 gives 12.0. The caller makes
// sure that there are four. memcpy moves the bits without converting the number.
float FloatOf(const std::vector<BYTE>& bytes)
{
    const DWORD bits = (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | bytes[3];
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The reverse of FloatOf: 23.0 gives 41 B8 00 00.
std::vector<BYTE> BytesOf(float value)
{
    DWORD bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return {BYTE(bits >> 24), BYTE(bits >> 16), BYTE(bits >> 8), BYTE(bits)};
}

} // namespace

// Sets bit 0 of standardized_status_1 while the status simulation or at least one of the four
// variables is simulated, and clears it otherwise. The other bits stay. Looking at all sources
// again matters: ending one simulation must not clear the bit while another still runs.
void CPeltoDeviceImage::UpdateSimulationStatus()
{
    bool active = Ref("simulate_mode")[0] != 0;
    for (int v = 0; v < 4; ++v) {
        active = active || Ref("dv" + std::to_string(v) + ".simulated")[0] != 0;
    }
    Bytes& status = Ref("standardized_status_1");
    status[0] = static_cast<BYTE>(active ? status[0] | 0x01 : status[0] & ~0x01);
}

// Carries out commands with effects beyond their layout. A returned answer is final; an empty
// result asks ExecuteLocked to store and reply as usual. Request lengths were already matched to
// the layout, so fixed positions can be read.
std::optional<SimAnswer> CPeltoDeviceImage::MethodCommand(const Layout& layout, const Bytes& request)
{
    constexpr BYTE kInvalidSelection = 2;
    constexpr BYTE kTooLarge = 3;
    constexpr BYTE kTooSmall = 4;
    constexpr BYTE kWrongPin = 9;
    constexpr float kHighestCurrent = 23.0f;
    constexpr float kLowestCurrent = 3.6f;
    SimAnswer answer;
    switch (layout.command) {
    case 40: {
        const float requested = FloatOf(request);
        if (requested == 0.0f) {
            // Leaving the fixed mode: the loop follows the measurement again.
            Ref("loop_current") = Ref("measured_loop_current");
            Ref("loop_current_fixed") = {0};
            answer.data = request;
            return answer;
        }
        // A value out of range is limited and still applied, with a code that says so: 25.0 sets
        // 23.0 with code 3, and 2.0 sets 3.6 with code 4. The reply carries the current actually
        // set.
        float fixed = requested;
        if (requested > kHighestCurrent) {
            fixed = kHighestCurrent;
            answer.responseCode = kTooLarge;
        } else if (requested < kLowestCurrent) {
            fixed = kLowestCurrent;
            answer.responseCode = kTooSmall;
        }
        // Saved only when fixed mode is entered. A second fixed value would otherwise overwrite
        // the measured current with the first one, and leaving the mode could not bring it back.
        if (Ref("loop_current_fixed")[0] == 0) {
            Ref("measured_loop_current") = Ref("loop_current");
        }
        Ref("loop_current") = BytesOf(fixed);
        Ref("loop_current_fixed") = {1};
        answer.data = Ref("loop_current");
        return answer;
    }
    case 161:
    case 162: {
        const Bytes& pin = Ref("password");
        // Position of the PIN in the request: behind the one protection byte for command 161,
        // behind the four bytes of the new PIN for command 162. It is compared before Store, which
        // writes the request's PIN into the same field.
        const std::size_t at = layout.command == 161 ? 1 : Ref("password_new").size();
        if (!std::equal(pin.begin(), pin.end(), request.begin() + static_cast<std::ptrdiff_t>(at))) {
            return SimAnswer{{}, kWrongPin};
        }
        Store(layout.request, request);
        if (layout.command == 162) {
            // The echo names the old PIN; the device goes on with the new one.
            AppendReply(layout.reply, request, answer.data);
            Ref("password") = Ref("password_new");
            return answer;
        }
        AppendReply(layout.reply, request, answer.data);
        return answer;
    }
    case 52: {
        Bytes& value = Ref("dv" + std::to_string(request.at(0)) + ".value");
        // The variable's value is set to zero here; the usual path then stores nothing, since the
        // layout only skips the number, and echoes that number.
        value = BytesOf(0.0f);
        return std::nullopt;
    }
    case 36:
    case 37:
        // The present value of variable 1 becomes the range end. With the initial 2.5, command 36
        // changes the range 0.0 to 5.0 into 0.0 to 2.5.
        Ref(layout.command == 36 ? "urv" : "lrv") = Ref("pv.value");
        return std::nullopt;
    case 153: {
        const BYTE index = request.at(0);
        const char* pointers[] = {"dp_pv", "dp_p", "dp_t"};
        const char* values[] = {"pv", "dv1", "dv0"};
        // Indexes 1 to 3 restart a pair of extremes at the present value, so maximum and minimum
        // become equal: index 3 sets dp_t_max and dp_t_min to 21.5 with the initial data. Another
        // index, apart from 10, is refused before reset_index is stored.
        if (index >= 1 && index <= 3) {
            const std::string source = std::string(values[index - 1]) + ".value";
            Ref(std::string(pointers[index - 1]) + "_max") = Ref(source);
            Ref(std::string(pointers[index - 1]) + "_min") = Ref(source);
        } else if (index == 10) {
            Ref("hour_cust") = {0, 0, 0};
        } else {
            return SimAnswer{{}, kInvalidSelection};
        }
        return std::nullopt;
    }
    case 199: {
        // The code arrives high byte first: 01 02 means 0x0102. An unlisted code is refused before
        // Store, so reset_cfg_mode keeps the last accepted one.
        const WORD code = static_cast<WORD>((request.at(0) << 8) | request.at(1));
        if (std::find(m_resetCodes.begin(), m_resetCodes.end(), code) == m_resetCodes.end()) {
            return SimAnswer{{}, kInvalidSelection};
        }
        return std::nullopt;
    }
    case 79:
    case 526: {
        Store(layout.request, request);
        if (layout.command == 79) {
            const std::string dv = "dv" + std::to_string(request.at(0));
            // Follows the flag just stored, so command 54 reports 80 while the variable is
            // simulated and 00 afterwards. Store has to run first, and the status bit is worked
            // out after it.
            Ref(dv + ".simread") = {static_cast<BYTE>(Ref(dv + ".simulated")[0] != 0 ? 0x80 : 0x00)};
        }
        UpdateSimulationStatus();
        AppendReply(layout.reply, request, answer.data);
        return answer;
    }
    case 89:
        Store(layout.request, request);
        // Only the value 1 sets the running clock; with others, the time sent is kept as the last
        // clock setting and the current fields stay.
        if (Ref("time_set")[0] == 1) {
            Ref("current_date") = Ref("last_clock_date");
            Ref("current_time") = Ref("last_clock_time");
        }
        AppendReply(layout.reply, request, answer.data);
        return answer;
    default:
        return std::nullopt;
    }
}

// The responder holds a plain pointer to this image, so the image must live for as long as the
// device may still call it.
void CPeltoDeviceImage::InstallOn(CSimulatedHartDevice& device)
{
    device.SetResponder([this](int command, const std::vector<BYTE>& request, int& transaction) {
        return Answer(command, request, transaction);
    });
}

} // namespace simhart
