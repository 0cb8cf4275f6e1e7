// The configuration menus of the online control: device_root_menu and its subtree.
#include "dtmcore/DtmSpecific/menus/MenuTables.h"
#include "dtmcore/DtmSpecific/menus/SharedMenuRows.h"

namespace MenuTable {

namespace {

// Row order is screen order, because AddGroup turns the rows into builder calls from top to
// bottom: what stands before NC() comes ahead of the column break, the rest after it. Flags belong
// to a whole row, so 471 needs a ParRO row of its own next to the plain Par row. The print layouts
// keep a separate kBasicSetup without the dialog and the method; a parameter added here does not
// appear there by itself.
constexpr Group kBasicSetup[] = {
    Cap2(L"{m_config_basic_setup}", 1006031),
    NR(),
    Dlg(700),
    Cap(L"{m_config_basic_setup_device_group_Label}"),
    Par(-254, 501, 4, 511, 510),
    NC(),
    ParRO(471),
    Meth(L"meth_enable_or_disble_protect_mode"),
    Cap(L"{m_config_basic_setup_pv_mode_group_Label}"),
    Par(539),
    Cap(L"{m_config_basic_setup_range_group_Label}"),
    Ref(R{0, 34, 1}, R{0, 32, 30}, R{0, 32, 29}),
    RefRO(R{0, 34, 8}, R{0, 34, 7}),
    Cap(L"{m_config_basic_setup_PV_damping_group_Label}"),
    Ref(R{0, 34, 10}),
};

// Parameter 539 is also in kBasicSetup under the same caption key, so it can be reached from both
// screens.
constexpr Group kApplication[] = {
    Cap(L"{m_config_application}"),
    Par(60007),
    Cap(L"{m_config_basic_setup_pv_mode_group_Label}"),
    Par(539),
};

// Here a lEmptyLabel caption separates 425 and 382 from the scale values; the print tables put
// them in the same Par rows as the scales.
constexpr Group kApplicationVolume[] = {
    Cap2(L"{m_config_application_volume}", 1006033),
    NR(),
    Par(60002, 60003),
    NC(),
    Cap(L"{m_config_volume_scale_in_group_Label}"),
    Par(426, 427, 428, 429),
    Cap(L"{lEmptyLabel}"),
    Par(425),
    Cap(L"{m_config_volume_scale_out_group_Label}"),
    Par(430, 431, 162),
    Cap(L"{lEmptyLabel}"),
    Par(382),
};

constexpr Group kLocalDisplay[] = {
    Cap2(L"{m_config_local_display}", 1006034),
    NR(),
    Par(60008),
    NC(),
    Par(373, 375),
    Cap(L"{m_config_local_display_values_group_Label}"),
    Par(376, 377),
    Cap(L"{m_config_local_display_indicators_group_Label}"),
    Par(380, 379, 378),
};

// The first three references are the ones kBasicSetup shows, again without the read-only flag; the
// print layouts show them read-only. The paths {0, 33, 25} and {0, 32, 28} stand in two rows
// because only the second is read-only.
constexpr Group kOutput[] = {
    Cap2(L"{m_config_output}", 1006035),
    NR(),
    Ref(R{0, 34, 1}, R{0, 32, 30}, R{0, 32, 29}),
    Cap(L"{m_config_output_apply_range_values_group_Label}"),
    Meth(L"meth_set_lrv", L"meth_set_urv"),
    Cap(L"{lEmptyLabel}"),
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

constexpr Group kDevice[] = {
    Cap2(L"{m_config_device}", 1006036),
    NR(),
    Par(469, 470, 417, 418),
    Cap(L"{m_config_device_revision_group_Label}"),
    Par(496, 495, 416),
    Cap(L"{m_config_device_hour_counter_group_Label}"),
    ParRO(412),
    Meth(L"meth_reset_hour_counter_dragpointer"),
    NC(),
    Cap(L"{m_config_device_write_protection_group_Label}"),
    ParRO(471),
    Meth(L"meth_enable_or_disble_protect_mode", L"meth_change_pin"),
    Cap(L"{lEmptyLabel}"),
    Meth(L"meth_reset_delivery_default", L"meth_restart_device"),
    Cap(L"{m_config_device_sensor_info_group_Label}"),
    Par(393, 392, 389),
};

// These rows are used by kFactoryAccessMenu alone, and neither print layout has a counterpart for
// them.
constexpr Group kFactoryAccess[] = {
    Cap(L"{m_config_device_factory_access}"),
    Meth(L"meth_reset_factory_default"),
    Par(408, 407, 409, 410, 413),
};

// The first Par row holds ten items, which is kGroupCapacity. An eleventh id would reach the throw
// in Append and stop the table from compiling, so further ids need a second Par row.
constexpr Group kHart[] = {
    Cap2(L"{m_config_hart}", 1006037),
    NR(),
    Cap(L"{m_config_hart_id_group_Label}"),
    Par(-254, 501, 4, 511, 510, 497, 105, 513, 512, 500),
    NC(),
    Cap(L"{m_config_hart_revision_group_Label}"),
    Par(493, 494),
    Cap(L"{m_config_hart_dev_comm_stat_group_Label}"),
    Par(543, 544),
    Cap(L"{m_config_hart_rtc_time_group_Label}"),
    Par(552, 553, 487),
    Meth(L"meth_set_real_time_clock"),
};

// Every parameter row here is ParRO, so the screen only displays its values. The print layouts
// hold the same ids in the same order in a table of their own.
constexpr Group kNe107[] = {
    Cap2(L"{m_config_ne107_status_mapping_group_Label}", 1006038),
    NR(),
    Cap(L"{m_config_ne107_field_device_status_group_Label}"),
    ParRO(12, 10, 8, 7, 6, 5),
    Cap(L"{m_config_ne107_device_specific_status_group_Label}"),
    ParRO(13, 14, 16, 17),
    NC(),
    Cap(L"{m_config_ne107_standard_status_group_Label}"),
    ParRO(84, 83, 78, 77, 85, 62),
};

// The root contributes a single caption; its content comes from the menus in kRootChildren.
constexpr Group kRoot[] = {
    Cap(L"{device_root_menu_Label}"),
};

constexpr Menu kBasicSetupMenu{1005002, L"Online menu: m_config_basic_setup", L"{m_config_basic_setup}", true,
                               kBasicSetup};
// The control fills this view with its linearisation table view.
constexpr Menu kLinearisationMenu{
    1005007, L"Online menu: m_config_application_volume_lintab", L"{m_config_application_volume_lintab}", true, {}};
// Menu keeps only a span over this array and owns nothing, so the array needs static storage. It
// also has to be declared before the menu that refers to it, which is why the tree is written from
// the leaves up to the root.
constexpr const Menu* kVolumeChildren[] = {&kLinearisationMenu};
constexpr Menu kVolumeMenu{1005006,
                           L"Online menu: m_config_application_volume",
                           L"{m_config_application_volume}",
                           true,
                           kApplicationVolume,
                           kVolumeChildren};
// The pressure and level menus are shared objects that the data set print layout refers to as
// well, so a change to them shows up in both places.
constexpr const Menu* kApplicationChildren[] = {&Shared::kPressureMenu, &Shared::kLevelMenu, &kVolumeMenu};
constexpr Menu kApplicationMenu{
    1005003, L"Online menu: m_config_application", L"{m_config_application}", true, kApplication, kApplicationChildren};
constexpr Menu kLocalDisplayMenu{1005013, L"Online menu: m_config_local_display", L"{m_config_local_display}", true,
                                 kLocalDisplay};
constexpr Menu kOutputMenu{1005008, L"Online menu: m_config_output", L"{m_config_output}", true, kOutput};
constexpr Menu kDeviceMenu{1005009, L"Online menu: m_config_device", L"{m_config_device}", true, kDevice};
// Shown and hidden by the core while the factory access is granted.
constexpr Menu kFactoryAccessMenu{1005010, L"Online menu: m_config_device_factory_access",
                                  L"{m_config_device_factory_access}", false, kFactoryAccess};
constexpr Menu kHartMenu{1005011, L"Online menu: m_config_hart", L"{m_config_hart}", true, kHart};
constexpr Menu kNe107Menu{1005012, L"Online menu: m_config_ne_107", L"{m_config_ne_107}", true, kNe107};

// The position in this array decides the build order, not the id: 1005013 is built after 1005003
// and its sub-menus, and before 1005008.
constexpr const Menu* kRootChildren[] = {&kBasicSetupMenu, &kApplicationMenu,   &kLocalDisplayMenu, &kOutputMenu,
                                         &kDeviceMenu,     &kFactoryAccessMenu, &kHartMenu,         &kNe107Menu};
constexpr Menu kRootMenu{1005001,      L"Online menu: device_root_menu", L"{device_root_menu_Label}", true, kRoot,
                         kRootChildren};

} // namespace

// Returns a reference to a constant with static storage, so the layout table can keep its address
// for the life of the process.
const Menu& DeviceRootMenu()
{
    return kRootMenu;
}

} // namespace MenuTable
