// The two print layouts, which no control shows: the documentation service prints them screen by
// screen, the device's configuration and values, and the data set. Both roots are 1007000.
#include "dtmcore/DtmSpecific/menus/MenuTables.h"
#include "dtmcore/DtmSpecific/menus/SharedMenuRows.h"

namespace MenuTable {

namespace {

// Parts that both layouts share.
constexpr Group kBasicSetup[] = {
    Cap(L"{m_config_basic_setup}"),
    Par(60004),
    Cap(L"{m_config_basic_setup_device_group_Label}"),
    Par(-254, 501, 4, 511, 510),
    ParRO(471),
    Cap(L"{m_config_basic_setup_pv_mode_group_Label}"),
    Par(539),
    Cap(L"{m_config_basic_setup_range_group_Label}"),
    Ref(R{0, 34, 1}, R{0, 32, 30}, R{0, 32, 29}),
    Cap(L"{m_config_basic_setup_PV_damping_group_Label}"),
    Ref(R{0, 34, 10}),
};

// Only the data set's volume menu takes these rows. The other print layout uses
// kPrintApplicationVolume, which puts 60002, 60003 and a column break in front of the same scale
// parameters.
constexpr Group kApplicationVolume[] = {
    Cap(L"{m_config_volume_scale_in_group_Label}"),
    Par(426, 427, 428, 429, 425),
    Cap(L"{m_config_volume_scale_out_group_Label}"),
    Par(430, 431, 162, 382),
};

// The linearisation table as pairs of points: x, then y.
constexpr Group kLinearisation[] = {
    Cap(L"{m_config_application_volume_lintab}"),
    Par(304, 303),
    PointPairs(90000, 90032, 32),
};

// Both print layouts take this table. The three range references are read-only here, unlike in the
// online output menu, and the online rows with the methods for setting the range have no
// counterpart. What stays without the read-only flag is 397, the path {0, 33, 25} and the last Par
// row.
constexpr Group kOutput[] = {
    Cap(L"{m_config_output}"),
    RefRO(R{0, 34, 1}, R{0, 32, 30}, R{0, 32, 29}),
    Cap(L"{m_config_output_apply_range_values_group_Label}"),
    Par(397),
    Ref(R{0, 33, 25}),
    RefRO(R{0, 32, 28}),
    NC(),
    Cap(L"{m_config_output_pv_sensor_limits_group_Label}"),
    RefRO(R{0, 34, 8}, R{0, 34, 7}, R{0, 34, 9}),
    Cap(L"{m_config_output_hart_output_group_Label}"),
    ParRO(-255),
    Par(474, 498, 492),
};

// The id row is at the limit of ten items, as in the online table, so another id needs a new row.
// Parameter 487 has a caption of its own here, while the online menu lists it together with 552
// and 553 and follows it with a method.
constexpr Group kHart[] = {
    Cap(L"{m_config_hart}"),
    Cap(L"{m_config_hart_id_group_Label}"),
    Par(-254, 501, 4, 511, 510, 497, 105, 513, 512, 500),
    NC(),
    Cap(L"{m_config_hart_revision_group_Label}"),
    Par(493, 494),
    Cap(L"{m_config_hart_dev_comm_stat_group_Label}"),
    Par(543, 544),
    Cap(L"{m_config_hart_rtc_time_group_Label}"),
    Par(552, 553),
    Cap(L"{m_config_hart_rtc_time_rtc_flag_group_Label}"),
    Par(487),
};

// The parameter rows match those of the online table, id by id and in the same order, but they are
// a separate copy: a status added to one must be added to the other. The heading is two plain
// captions in place of the online two-column caption with its entry id.
constexpr Group kNe107[] = {
    Cap(L"{m_config_ne_107}"),
    Cap(L"{m_config_ne107_status_mapping_group_Label}"),
    Cap(L"{m_config_ne107_field_device_status_group_Label}"),
    ParRO(12, 10, 8, 7, 6, 5),
    Cap(L"{m_config_ne107_device_specific_status_group_Label}"),
    ParRO(13, 14, 16, 17),
    NC(),
    Cap(L"{m_config_ne107_standard_status_group_Label}"),
    ParRO(84, 83, 78, 77, 85, 62),
};

// "ZELK_HART_PELTO_PRINT" only.
constexpr Group kPrintRoot[] = {Cap(L"{PRINT_HEADLINE}")};
constexpr Group kPrintApplication[] = {
    Cap(L"{m_config_application}"),
    Par(60007),
    Cap(L"{m_config_basic_setup_pv_mode_group_Label}"),
};
// The column break puts 60002 and 60003 ahead of the scales, which follow in the next column. The
// ids from 426 to 382 repeat kApplicationVolume and have to be changed in both tables.
constexpr Group kPrintApplicationVolume[] = {
    Par(60002, 60003),
    NC(),
    Cap(L"{m_config_volume_scale_in_group_Label}"),
    Par(426, 427, 428, 429, 425),
    Cap(L"{m_config_volume_scale_out_group_Label}"),
    Par(430, 431, 162, 382),
};
// The column break comes directly after the heading, so all parameters of this table follow it,
// with 60008 behind 373 and 375. In kDataSetLocalDisplay 60008 stands before the break instead.
constexpr Group kPrintLocalDisplay[] = {
    Cap(L"{m_config_local_display}"),
    NC(),
    Par(373, 375, 60008),
    Cap(L"{m_config_local_display_values_group_Label}"),
    Par(376, 377),
    Cap(L"{m_config_local_display_indicators_group_Label}"),
    Par(380, 379, 378),
};
// The write-protection group has its caption only.
constexpr Group kPrintDevice[] = {
    Cap(L"{m_config_device}"),
    Par(469, 470, 417, 418),
    Cap(L"{m_config_device_revision_group_Label}"),
    Par(496, 495, 416),
    Cap(L"{m_config_device_hour_counter_group_Label}"),
    ParRO(412),
    Cap(L"{m_config_device_write_protection_group_Label}"),
    Cap(L"{m_config_device_sensor_info_group_Label}"),
    Par(393, 392, 389),
};
// Each group splits into a ParRO row and a plain Par row because the read-only flag applies to a
// whole row. The Bit row makes two calls, one for mask 2 of parameter 479 and one for mask 1 of
// parameter 480, so a single bit of each parameter is shown and not its full value. The level and
// temperature groups come after the column break.
constexpr Group kPrintDeviceVariables[] = {
    Cap2(L"{m_diagnostic_device_variables_Label}", 1006028),
    NR(),
    Cap(L"{m_diagnostic_device_variables_pressure_group_Label}"),
    ParRO(531, 119),
    Par(123, 124),
    Cap(L"{m_diagnostic_device_variables_volume_group_Label}"),
    ParRO(161),
    Par(165, 166),
    Cap(L"{m_diagnostic_summary_device_variables_group_Label}"),
    Bit(B{479, 2}, B{480, 1}),
    NC(),
    Cap(L"{m_diagnostic_device_variables_level_group_Label}"),
    ParRO(140),
    Par(144, 145),
    Cap(L"{m_diagnostic_device_variables_sensor_temperature_group_Label}"),
    ParRO(106),
    Par(110, 111),
};
// "ZELK_HART_PELTO_PRINT_DATA_SET" only.
constexpr Group kDataSetRoot[] = {Cap(L"{PRINT_DTM_DATA_SET_HEADLINE}")};
constexpr Group kDataSetApplication[] = {Cap(L"{m_config_application}"), Par(60007)};
// Holds the same parameters as kPrintLocalDisplay; only the place of 60008 and of the column break
// differs.
constexpr Group kDataSetLocalDisplay[] = {
    Cap(L"{m_config_local_display}"),
    Par(60008),
    NC(),
    Par(373, 375),
    Cap(L"{m_config_local_display_values_group_Label}"),
    Par(376, 377),
    Cap(L"{m_config_local_display_indicators_group_Label}"),
    Par(380, 379, 378),
};
// Differs from kPrintDevice in one row: 471 is listed read-only under the write-protection
// caption. Other changes to the device rows belong in both tables.
constexpr Group kDataSetDevice[] = {
    Cap(L"{m_config_device}"),
    Par(469, 470, 417, 418),
    Cap(L"{m_config_device_revision_group_Label}"),
    Par(496, 495, 416),
    Cap(L"{m_config_device_hour_counter_group_Label}"),
    ParRO(412),
    Cap(L"{m_config_device_write_protection_group_Label}"),
    ParRO(471),
    Cap(L"{m_config_device_sensor_info_group_Label}"),
    Par(393, 392, 389),
};

// "ZELK_HART_PELTO_PRINT"
constexpr Menu kPrintBasicSetupMenu{1050002, L"Online menu: m_config_basic_setup_print_online",
                                    L"{m_config_basic_setup}", true, kBasicSetup};
// The menus defined for this layout have ids of the form 1050xxx and names ending in
// _print_online, apart from the root. That keeps them distinct from the online menus with the same
// labels: 1050006 here and 1005006 there are both the volume menu. This menu needs its own
// definition for that reason and borrows only its rows from the shared header.
constexpr Menu kPrintPressureMenu{1050004, L"Online menu: m_config_application_pressure_print_online",
                                  L"{m_config_application_pressure}", true, Shared::kApplicationPressure};
// Unlike the online menu 1005007, which has no rows, this one lists the table itself: 304 and 303
// first, then 32 pairs of x and y. The x ids run from 90000 to 90031 and the y ids from 90032 to
// 90063, so the two ranges meet without overlapping; a larger count would make x run into y.
constexpr Menu kPrintLinearisationMenu{1050007, L"Online menu: m_config_application_volume_lintab_print_online",
                                       L"{m_config_application_volume_lintab}", true, kLinearisation};
constexpr const Menu* kPrintVolumeChildren[] = {&kPrintLinearisationMenu};
// The builder receives the volume rows first and then the linearisation menu nested inside this
// one.
constexpr Menu kPrintVolumeMenu{1050006,
                                L"Online menu: m_config_application_volume_print_online",
                                L"{m_config_application_volume}",
                                true,
                                kPrintApplicationVolume,
                                kPrintVolumeChildren};
// The level menu is the shared object itself, with the id and name it has there, while its two
// neighbours are defined for this layout. A change to it therefore reaches this layout, the data
// set layout and the online menus.
constexpr const Menu* kPrintApplicationChildren[] = {&kPrintPressureMenu, &Shared::kLevelMenu, &kPrintVolumeMenu};
constexpr Menu kPrintApplicationMenu{1050003,
                                     L"Online menu: m_config_application_print_online",
                                     L"{m_config_application}",
                                     true,
                                     kPrintApplication,
                                     kPrintApplicationChildren};
constexpr Menu kPrintLocalDisplayMenu{1050013, L"Online menu: m_config_local_display_print_online",
                                      L"{m_config_local_display}", true, kPrintLocalDisplay};
// Takes the same rows as kDataSetOutputMenu; the two menus differ in id and name only.
constexpr Menu kPrintOutputMenu{1050008, L"Online menu: m_config_output_print_online", L"{m_config_output}", true,
                                kOutput};
constexpr Menu kPrintDeviceMenu{1050009, L"Online menu: m_config_device_print_online", L"{m_config_device}", true,
                                kPrintDevice};
constexpr Menu kPrintHartMenu{1050011, L"Online menu: m_config_hart_print_online", L"{m_config_hart}", true, kHart};
constexpr Menu kPrintNe107Menu{1050012, L"Online menu: m_config_ne_107_print_online", L"{m_config_ne_107}", true,
                               kNe107};
constexpr Menu kPrintDeviceVariablesMenu{1050194, L"Online menu: m_diagnostic_device_variables_print_online",
                                         L"{m_diagnostic_device_variables_Label}", true, kPrintDeviceVariables};
constexpr const Menu* kPrintDiagnosisChildren[] = {&kPrintDeviceVariablesMenu};
// The rows come from the shared header, and the device variables are printed as a sub-menu after
// them.
constexpr Menu kPrintDiagnosisMenu{1050035,
                                   L"Online menu: diagnostic_root_menu_print_online",
                                   L"{diagnostic_root_menu_Label}",
                                   true,
                                   Shared::kDiagnosis,
                                   kPrintDiagnosisChildren};
// Prints only the leading kPrintedDragPointerRows rows of the shared table. Rows meant for print
// must therefore stand at its front: inserting one there without raising the count pushes the last
// printed row out. The count must not exceed the number of rows, which first() requires.
constexpr Menu kPrintDragPointerMenu{
    1050700, L"Drag Pointer Menu_print_online", L"{DRAG_POINTER_MENU}", true,
    std::span<const Group>(Shared::kDragPointers).first(Shared::kPrintedDragPointerRows)};
// The menus are built in this order. The last two, diagnosis and drag pointers, have no
// counterpart in the data set layout, and the factory access menu of the online control is absent
// from both.
constexpr const Menu* kPrintRootChildren[] = {&kPrintBasicSetupMenu, &kPrintApplicationMenu, &kPrintLocalDisplayMenu,
                                              &kPrintOutputMenu,     &kPrintDeviceMenu,      &kPrintHartMenu,
                                              &kPrintNe107Menu,      &kPrintDiagnosisMenu,   &kPrintDragPointerMenu};
// Shares its id and name with kDataSetRootMenu. The two never meet in one layout, so the label and
// the layout's progId tell them apart.
constexpr Menu kPrintRootMenu{
    1007000, L"Printing Device Configuration", L"{PRINT_HEADLINE}", true, kPrintRoot, kPrintRootChildren};

// "ZELK_HART_PELTO_PRINT_DATA_SET"
constexpr Menu kDataSetBasicSetupMenu{1005002, L"Online menu: m_config_basic_setup", L"{m_config_basic_setup}", true,
                                      kBasicSetup};
// The menus of the data set layout repeat the id, name and label of their online counterparts,
// here 1005007, while their rows come from this file. A changed id or label in the online tables
// has to be carried over by hand.
constexpr Menu kDataSetLinearisationMenu{1005007, L"Online menu: m_config_application_volume_lintab",
                                         L"{m_config_application_volume_lintab}", true, kLinearisation};
constexpr const Menu* kDataSetVolumeChildren[] = {&kDataSetLinearisationMenu};
constexpr Menu kDataSetVolumeMenu{1005006,
                                  L"Online menu: m_config_application_volume",
                                  L"{m_config_application_volume}",
                                  true,
                                  kApplicationVolume,
                                  kDataSetVolumeChildren};
// Pressure and level are the very objects that the online application menu refers to; only the
// volume menu is defined here, because its rows and its linearisation sub-menu differ from the
// online ones.
constexpr const Menu* kDataSetApplicationChildren[] = {&Shared::kPressureMenu, &Shared::kLevelMenu,
                                                       &kDataSetVolumeMenu};
constexpr Menu kDataSetApplicationMenu{1005003,
                                       L"Online menu: m_config_application",
                                       L"{m_config_application}",
                                       true,
                                       kDataSetApplication,
                                       kDataSetApplicationChildren};
// Built right after the application menu although its id, 1005013, is the highest in this layout's
// own 1005xxx range; the order comes from kDataSetRootChildren.
constexpr Menu kDataSetLocalDisplayMenu{1005013, L"Online menu: m_config_local_display", L"{m_config_local_display}",
                                        true, kDataSetLocalDisplay};
constexpr Menu kDataSetOutputMenu{1005008, L"Online menu: m_config_output", L"{m_config_output}", true, kOutput};
constexpr Menu kDataSetDeviceMenu{1005009, L"Online menu: m_config_device", L"{m_config_device}", true, kDataSetDevice};
constexpr Menu kDataSetHartMenu{1005011, L"Online menu: m_config_hart", L"{m_config_hart}", true, kHart};
constexpr Menu kDataSetNe107Menu{1005012, L"Online menu: m_config_ne_107", L"{m_config_ne_107}", true, kNe107};
// The same sequence as the online root menu without the factory access menu. A screen added to the
// online control appears in the data set print only when it is also entered here.
constexpr const Menu* kDataSetRootChildren[] = {
    &kDataSetBasicSetupMenu, &kDataSetApplicationMenu, &kDataSetLocalDisplayMenu, &kDataSetOutputMenu,
    &kDataSetDeviceMenu,     &kDataSetHartMenu,        &kDataSetNe107Menu};
constexpr Menu kDataSetRootMenu{1007000,
                                L"Printing Device Configuration",
                                L"{PRINT_DTM_DATA_SET_HEADLINE}",
                                true,
                                kDataSetRoot,
                                kDataSetRootChildren};

} // namespace

// The layout table keeps the address of the returned menu in a static array, so the reference must
// be to an object with static storage, as it is here.
const Menu& DeviceConfigurationPrintMenu()
{
    return kPrintRootMenu;
}

// The counterpart for the data set layout, with the same lifetime requirement on what it returns.
const Menu& DataSetPrintMenu()
{
    return kDataSetRootMenu;
}

} // namespace MenuTable
