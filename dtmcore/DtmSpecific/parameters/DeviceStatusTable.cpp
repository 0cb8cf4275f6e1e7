// The device-specific status bytes of the additional device status: bytes 0 to 5 and 14 to 24, one
// bit enumeration per byte; every bit carries the key of the device's own status message.
#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"

using namespace ParameterTable;

namespace {

// Only the masks 1, 2, 8 and 16 have an entry. The help keys of this byte end in the mask itself,
// whereas the label keys of the other bytes end in the bit's position.
constexpr Entry kByte0[] = {
    {1, RULE, L"device_specific_status_0_1_BitEnumDescr_help"},
    {2, RULE, L"device_specific_status_0_2_BitEnumDescr_help"},
    {8, RULE, L"device_specific_status_0_8_BitEnumDescr_help"},
    {16, RULE, L"device_specific_status_0_16_BitEnumDescr_help"},
};
// The key's last number is the bit position counted from 1, not the mask: mask 16 is the fifth bit
// and takes fld_dev_stat1_5. A byte value of 20 is 16 + 4 and so stands for the keys ending in 5
// and 3.
constexpr Entry kByte1[] = {
    {1, L"fld_dev_stat1_1"},  {2, L"fld_dev_stat1_2"},  {4, L"fld_dev_stat1_3"},  {8, L"fld_dev_stat1_4"},
    {16, L"fld_dev_stat1_5"}, {32, L"fld_dev_stat1_6"}, {64, L"fld_dev_stat1_7"}, {128, L"fld_dev_stat1_8"},
};
// The first number in each key is the byte's number, so a list copied for another byte needs it
// changed in all eight keys.
constexpr Entry kByte2[] = {
    {1, L"fld_dev_stat2_1"},  {2, L"fld_dev_stat2_2"},  {4, L"fld_dev_stat2_3"},  {8, L"fld_dev_stat2_4"},
    {16, L"fld_dev_stat2_5"}, {32, L"fld_dev_stat2_6"}, {64, L"fld_dev_stat2_7"}, {128, L"fld_dev_stat2_8"},
};
constexpr Entry kByte3[] = {
    {1, L"fld_dev_stat3_1"},  {2, L"fld_dev_stat3_2"},  {4, L"fld_dev_stat3_3"},  {8, L"fld_dev_stat3_4"},
    {16, L"fld_dev_stat3_5"}, {32, L"fld_dev_stat3_6"}, {64, L"fld_dev_stat3_7"}, {128, L"fld_dev_stat3_8"},
};
constexpr Entry kByte4[] = {
    {1, L"fld_dev_stat4_1"},  {2, L"fld_dev_stat4_2"},  {4, L"fld_dev_stat4_3"},  {8, L"fld_dev_stat4_4"},
    {16, L"fld_dev_stat4_5"}, {32, L"fld_dev_stat4_6"}, {64, L"fld_dev_stat4_7"}, {128, L"fld_dev_stat4_8"},
};
// The last byte of the first group. Bytes 6 to 13 have no list here, and the next one belongs to
// byte 14.
constexpr Entry kByte5[] = {
    {1, L"fld_dev_stat5_1"},  {2, L"fld_dev_stat5_2"},  {4, L"fld_dev_stat5_3"},  {8, L"fld_dev_stat5_4"},
    {16, L"fld_dev_stat5_5"}, {32, L"fld_dev_stat5_6"}, {64, L"fld_dev_stat5_7"}, {128, L"fld_dev_stat5_8"},
};
// Mask 32 carries the key of its own bit position, as in every other byte.
constexpr Entry kByte14[] = {
    {1, L"fld_dev_stat14_1"},  {2, L"fld_dev_stat14_2"},  {4, L"fld_dev_stat14_3"},  {8, L"fld_dev_stat14_4"},
    {16, L"fld_dev_stat14_5"}, {32, L"fld_dev_stat14_6"}, {64, L"fld_dev_stat14_7"}, {128, L"fld_dev_stat14_8"},
};
// From byte 14 on, the list's name gives the byte's number and not its place in kRows: this is the
// eighth row.
constexpr Entry kByte15[] = {
    {1, L"fld_dev_stat15_1"},  {2, L"fld_dev_stat15_2"},  {4, L"fld_dev_stat15_3"},  {8, L"fld_dev_stat15_4"},
    {16, L"fld_dev_stat15_5"}, {32, L"fld_dev_stat15_6"}, {64, L"fld_dev_stat15_7"}, {128, L"fld_dev_stat15_8"},
};
constexpr Entry kByte16[] = {
    {1, L"fld_dev_stat16_1"},  {2, L"fld_dev_stat16_2"},  {4, L"fld_dev_stat16_3"},  {8, L"fld_dev_stat16_4"},
    {16, L"fld_dev_stat16_5"}, {32, L"fld_dev_stat16_6"}, {64, L"fld_dev_stat16_7"}, {128, L"fld_dev_stat16_8"},
};
constexpr Entry kByte17[] = {
    {1, L"fld_dev_stat17_1"},  {2, L"fld_dev_stat17_2"},  {4, L"fld_dev_stat17_3"},  {8, L"fld_dev_stat17_4"},
    {16, L"fld_dev_stat17_5"}, {32, L"fld_dev_stat17_6"}, {64, L"fld_dev_stat17_7"}, {128, L"fld_dev_stat17_8"},
};
// The masks are the eight powers of two from 1 to 128, so every bit of the byte has its own entry
// and no two entries overlap.
constexpr Entry kByte18[] = {
    {1, L"fld_dev_stat18_1"},  {2, L"fld_dev_stat18_2"},  {4, L"fld_dev_stat18_3"},  {8, L"fld_dev_stat18_4"},
    {16, L"fld_dev_stat18_5"}, {32, L"fld_dev_stat18_6"}, {64, L"fld_dev_stat18_7"}, {128, L"fld_dev_stat18_8"},
};
constexpr Entry kByte19[] = {
    {1, L"fld_dev_stat19_1"},  {2, L"fld_dev_stat19_2"},  {4, L"fld_dev_stat19_3"},  {8, L"fld_dev_stat19_4"},
    {16, L"fld_dev_stat19_5"}, {32, L"fld_dev_stat19_6"}, {64, L"fld_dev_stat19_7"}, {128, L"fld_dev_stat19_8"},
};
// For example, a value of 130 is 128 + 2 and stands for fld_dev_stat20_8 and fld_dev_stat20_2.
constexpr Entry kByte20[] = {
    {1, L"fld_dev_stat20_1"},  {2, L"fld_dev_stat20_2"},  {4, L"fld_dev_stat20_3"},  {8, L"fld_dev_stat20_4"},
    {16, L"fld_dev_stat20_5"}, {32, L"fld_dev_stat20_6"}, {64, L"fld_dev_stat20_7"}, {128, L"fld_dev_stat20_8"},
};
constexpr Entry kByte21[] = {
    {1, L"fld_dev_stat21_1"},  {2, L"fld_dev_stat21_2"},  {4, L"fld_dev_stat21_3"},  {8, L"fld_dev_stat21_4"},
    {16, L"fld_dev_stat21_5"}, {32, L"fld_dev_stat21_6"}, {64, L"fld_dev_stat21_7"}, {128, L"fld_dev_stat21_8"},
};
constexpr Entry kByte22[] = {
    {1, L"fld_dev_stat22_1"},  {2, L"fld_dev_stat22_2"},  {4, L"fld_dev_stat22_3"},  {8, L"fld_dev_stat22_4"},
    {16, L"fld_dev_stat22_5"}, {32, L"fld_dev_stat22_6"}, {64, L"fld_dev_stat22_7"}, {128, L"fld_dev_stat22_8"},
};
constexpr Entry kByte23[] = {
    {1, L"fld_dev_stat23_1"},  {2, L"fld_dev_stat23_2"},  {4, L"fld_dev_stat23_3"},  {8, L"fld_dev_stat23_4"},
    {16, L"fld_dev_stat23_5"}, {32, L"fld_dev_stat23_6"}, {64, L"fld_dev_stat23_7"}, {128, L"fld_dev_stat23_8"},
};
// The last byte described. A further byte needs its own list and a row in kRows that refers to it.
constexpr Entry kByte24[] = {
    {1, L"fld_dev_stat24_1"},  {2, L"fld_dev_stat24_2"},  {4, L"fld_dev_stat24_3"},  {8, L"fld_dev_stat24_4"},
    {16, L"fld_dev_stat24_5"}, {32, L"fld_dev_stat24_6"}, {64, L"fld_dev_stat24_7"}, {128, L"fld_dev_stat24_8"},
};

// Fixes what all status bytes have in common, so that the rows differ only in id, name, texts and
// bits. The help key is passed in because it starts with field_device_status and not with the
// row's own name.
constexpr Row Byte(LONG id, const wchar_t* name, const wchar_t* label, const wchar_t* help, std::span<const Entry> bits)
{
    // The bytes are read only (handling 0) and change by themselves (dynamic). The entries are
    // kept as a span, so the list passed in must outlive the row. Designated initialisers have to
    // follow the order in which Row declares its members.
    return Row{.family = Family::BitEnumeration,
               .id = id,
               .name = name,
               .type = 70,
               .label = label,
               .help = help,
               .entries = bits,
               .handling = 0,
               .dynamic = true};
}

// The ids run on without a gap although the byte numbers do not: bytes 0 to 5 have the id 514 +
// byte, bytes 14 to 24 the id 506 + byte. Byte 14 is therefore 520, directly after byte 5 with
// 519. Pairing a row with the wrong list would still compile, so the number in the name, the help
// key and the list must be kept equal by hand.
constexpr Row kRows[] = {
    Byte(514, L"device_specific_status_0", RULE, L"field_device_status_0_help", kByte0),
    Byte(515, L"device_specific_status_1", NAME, L"field_device_status_1_help", kByte1),
    Byte(516, L"device_specific_status_2", NAME, L"field_device_status_2_help", kByte2),
    Byte(517, L"device_specific_status_3", NAME, L"field_device_status_3_help", kByte3),
    Byte(518, L"device_specific_status_4", NAME, L"field_device_status_4_help", kByte4),
    Byte(519, L"device_specific_status_5", NAME, L"field_device_status_5_help", kByte5),
    Byte(520, L"device_specific_status_14", NAME, L"field_device_status_14_help", kByte14),
    Byte(521, L"device_specific_status_15", NAME, L"field_device_status_15_help", kByte15),
    Byte(522, L"device_specific_status_16", NAME, L"field_device_status_16_help", kByte16),
    Byte(523, L"device_specific_status_17", NAME, L"field_device_status_17_help", kByte17),
    Byte(524, L"device_specific_status_18", NAME, L"field_device_status_18_help", kByte18),
    Byte(525, L"device_specific_status_19", NAME, L"field_device_status_19_help", kByte19),
    Byte(526, L"device_specific_status_20", NAME, L"field_device_status_20_help", kByte20),
    Byte(527, L"device_specific_status_21", NAME, L"field_device_status_21_help", kByte21),
    Byte(528, L"device_specific_status_22", NAME, L"field_device_status_22_help", kByte22),
    Byte(529, L"device_specific_status_23", NAME, L"field_device_status_23_help", kByte23),
    Byte(530, L"device_specific_status_24", NAME, L"field_device_status_24_help", kByte24),
};

} // namespace

std::span<const Row> DeviceTables::DeviceStatusRows()
{
    // The array becomes a span with its length taken from the type, so an added row needs no count
    // to be adjusted.
    return kRows;
}
