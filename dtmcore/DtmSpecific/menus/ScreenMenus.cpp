// The menus of the process-variable, diagnosis and simulation screens, the import and export menu
// and the hidden menus that device methods show as dialog steps.
#include "dtmcore/DtmSpecific/menus/MenuTables.h"
#include "dtmcore/DtmSpecific/menus/SharedMenuRows.h"

namespace MenuTable {

namespace {

// Process variables. The entry ids 1006000 to 1006008 (online) and 1006009 to 1006017 (observe)
// are three groups of three, volume, level and pressure, of which the primary-variable rule shows
// the one of the selected variable.
constexpr Group kProcessVariablesOnline[] = {
    Cap2(L"{process_variables_root_menu_Label}", 1006039),
    NR(),
    NR(),
    Cap(L"{m_process_variables_info_sensor_group_pressure_Label}"),
    ParWithIdsRO(E{161, 1006000}, E{140, 1006001}, E{119, 1006002}, E{140, 1006003}, E{119, 1006004}),
    TxtWithId(L"", 1006005),
    ParWithIdsRO(E{119, 1006006}),
    TxtWithId(L"", 1006007),
    TxtWithId(L"", 1006008),
    ParRO(106),
    Cap(L"{m_process_variables_info_status_1_group_Label}"),
    Cap(L"{m_process_variables_info_condensed_status_group_01_Label}"),
    Par(80018),
    Cap(L""),
    Bit(B{480, 1}, B{481, 1}, B{-256, 16}),
    NC(),
    Cap(L"{m_process_variables_info_analog_output_group_Label}"),
    ParRO(531, 534, 537, 536),
    Cap(L"{m_process_variables_info_status_2_group_Label}"),
    Bit(B{-256, 8}, B{-256, 4}),
};

// Row for row the same as kProcessVariablesOnline; only the entry ids differ. The value rows are
// shifted by nine, so 1006000 there is 1006009 here and 1006008 is 1006017, and the caption has
// 1006042 instead of 1006039. An id therefore names an entry of one screen only, and a row added
// to one table needs its twin in the other under a new id.
constexpr Group kProcessVariablesObserve[] = {
    Cap2(L"{process_variables_root_menu_Label}", 1006042),
    NR(),
    NR(),
    Cap(L"{m_process_variables_info_sensor_group_pressure_Label}"),
    ParWithIdsRO(E{161, 1006009}, E{140, 1006010}, E{119, 1006011}, E{140, 1006012}, E{119, 1006013}),
    TxtWithId(L"", 1006014),
    ParWithIdsRO(E{119, 1006015}),
    TxtWithId(L"", 1006016),
    TxtWithId(L"", 1006017),
    ParRO(106),
    Cap(L"{m_process_variables_info_status_1_group_Label}"),
    Cap(L"{m_process_variables_info_condensed_status_group_01_Label}"),
    Par(80018),
    Cap(L""),
    Bit(B{480, 1}, B{481, 1}, B{-256, 16}),
    NC(),
    Cap(L"{m_process_variables_info_analog_output_group_Label}"),
    ParRO(531, 534, 537, 536),
    Cap(L"{m_process_variables_info_status_2_group_Label}"),
    Bit(B{-256, 8}, B{-256, 4}),
};

// A variable's group is a caption, its value as a read-only row and then two more parameters. In a
// Bit row the first number is the parameter and the second the bit within it, so B{479, 2} is the
// bit of value 2 in parameter 479.
constexpr Group kDeviceVariables[] = {
    Cap2(L"{m_diagnostic_device_variables_Label}", 1006028),
    NR(),
    Cap(L"{m_diagnostic_device_variables_pressure_group_Label}"),
    ParRO(119),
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

// The status-bit method is wrapped in M{} with id 1006043 because a method given by name alone
// becomes an entry without an id, which a lookup by entry id could not reach. The rows after NC()
// belong to the second column.
constexpr Group kSimulation[] = {
    Cap2(L"{m_diagnostic_simulation_Label}", 1006041),
    NR(),
    Cap(L"{m_diagnostic_simulation_device_variables_group_Label}"),
    ParRO(119, 140, 161, 106),
    Cap(L"{m_diagnostic_simulation_device_variables_simulate_dv_group_Label}"),
    Bit(B{480, 1}),
    Meth(L"meth_simulate_dv", L"meth_end_dv_simulation"),
    Cap(L"{m_diagnostic_simulation_status_group_Label}"),
    Bit(B{481, 1}),
    Meth(L"meth_simulate_mode", M{L"meth_simulate_status_bit", 1006043}),
    NC(),
    Cap(L"{m_diagnostic_simulation_loop_current_group_Label}"),
    ParRO(531),
    Bit(B{-256, 8}),
    Meth(L"transmitter_loop_test"),
    Cap(L"{m_diagnostic_simulation_write_protection_group_Label}"),
    ParRO(471),
    Meth(L"meth_enable_or_disble_protect_mode"),
};

// After the caption come three pairs, a help text and then the method it belongs to: import,
// export, print. The order of the items is the order of the builder calls, so a text has to stay
// directly before its method.
constexpr Group kImportExport[] = {
    Cap(L"{import_export_menu_label}"), Txt(L"{IMPORT_STATIC_HELP_TEXT}"), Meth(L"meth_import_dummy"),
    Txt(L"{EXPORT_STATIC_HELP_TEXT}"),  Meth(L"meth_export_dummy"),        Txt(L"{PRINT_STATIC_HELP_TEXT}"),
    Meth(L"meth_print_dummy"),
};

// The guided setup's steps.
constexpr Group kPvSelection[] = {
    Par(80002, 184), Txt(L""), Txt(L""), Txt(L""), Txt(L""), Txt(L""),
};
// A guided step repeats the earlier choices as read-only rows and opens the next parameter for
// input: 184 was editable in kPvSelection, is read-only here, and 187 is now the editable one. The
// empty texts fill the step up to seven entries (1 + 1 + 1 + 4), the number that the other guided
// steps have as well.
constexpr Group kPressureUnitSelection[] = {
    Par(80002), ParRO(184), Par(187), Txt(L""), Txt(L""), Txt(L""), Txt(L""),
};
// Both 184 and 187 are now read-only and 188 is open for input. With one more parameter than the
// step before, one empty text fewer keeps the total at seven.
constexpr Group kLevelUnitSelection[] = {
    Par(80002), ParRO(184, 187), Par(188), Txt(L""), Txt(L""), Txt(L""),
};
// Here two parameters, 600 and 190, are open at once, so a single empty text is enough: 1 + 3 + 2
// + 1 entries.
constexpr Group kDensitySelection[] = {
    Par(80002),
    ParRO(184, 187, 188),
    Par(600, 190),
    Txt(L""),
};
// The confirmation on the pressure path lists 184 and 187 only, since 188, 600 and 190 belong to
// the level steps. Three empty texts put the question in the seventh and last place, where
// kAskBeforeWritingLevel has it too.
constexpr Group kAskBeforeWritingPressure[] = {
    Par(80002), ParRO(184, 187), Txt(L""), Txt(L""), Txt(L""), Txt(L"{GUIDED_SETUP_ASK_USER_TO_WRITE_PARAMETER}"),
};
// The five level choices fill the room that the pressure variant pads, so the question follows
// them directly and is again the seventh entry.
constexpr Group kAskBeforeWritingLevel[] = {
    Par(80002),
    ParRO(184, 187, 188, 600, 190),
    Txt(L"{GUIDED_SETUP_ASK_USER_TO_WRITE_PARAMETER}"),
};
// The caption counts as an entry of its own: 1 + 1 + 4 + 1 makes seven.
constexpr Group kScaleIn[] = {
    Par(80002),
    Cap(L"{m_config_volume_scale_in_group_Label}"),
    Par(192, 193, 194, 195),
    Txt(L""),
};
// 1006044 shows the note of the linearisation mode.
constexpr Group kScaleOut[] = {
    Par(80002, 191),
    TxtWithId(L"", 1006044),
    Cap(L"{m_config_volume_scale_out_group_Label}"),
    Par(189, 196, 197),
};
// These rows name their parameter by a path of three numbers instead of an id. The two references
// under {0, 32} can be edited, the two under {0, 34} are for reading only.
constexpr Group kShowRanges[] = {
    Par(80002), Ref(R{0, 32, 30}, R{0, 32, 29}), RefRO(R{0, 34, 8}, R{0, 34, 7}), Txt(L""), Txt(L""),
};
// The same four references in the same order as in kShowRanges, now read-only throughout. The
// closing text takes the place of one of the two empty ones.
constexpr Group kShowRangesDone[] = {
    Par(80002),
    RefRO(R{0, 32, 30}, R{0, 32, 29}, R{0, 34, 8}, R{0, 34, 7}),
    Txt(L""),
    Txt(L"{GUIDED_SETUP_CONFIGURATION_DONE}"),
};
// Custom dialog 800: the device clock.
constexpr Group kRealTimeClock[] = {
    Dlg(800),
};

// Device-variable and status-bit simulation.
constexpr Group kSimulatePressure[] = {ParRO(538), Par(547, 557, 465, 466)};
// The four device-variable tables differ in one parameter only: 547 for pressure, 548 for level,
// 549 for volume and 546 for temperature. The rows 538, 557, 465 and 466 are common to them, so a
// change to one of these has to be made four times.
constexpr Group kSimulateLevel[] = {ParRO(538), Par(548, 557, 465, 466)};
constexpr Group kSimulateVolume[] = {ParRO(538), Par(549, 557, 465, 466)};
constexpr Group kSimulateTemperature[] = {ParRO(538), Par(546, 557, 465, 466)};
// Parameter 98 is the only one here added through ParAuto, which sets a flag of its own in the
// builder call that Par and ParRO leave false.
constexpr Group kSimulateStatusBits[] = {ParAuto(98), Txt(L""), Par(558)};
constexpr Group kEndSimulation[] = {Txt(L"{meth_end_dv_simulation_2}"), Txt(L"")};

// The import and export methods of the core replace the texts of 1006045 to 1006047.
constexpr Group kCommunicationSummary[] = {Txt(L"{COMMUNICATION_SUMMARY_TITLE}"), Edit(L"", 1006045), Txt(L"")};
// Both texts are empty in the table and carry ids, because a plain Txt row could not be found
// again when the wording is known at run time.
constexpr Group kContinueImport[] = {TxtWithId(L"", 1006046), TxtWithId(L"", 1006047)};

// The controls fill the dashboard and the chart themselves.
constexpr Menu kDashboardMenu{
    1005102, L"Online menu: m_process_variables_dashboard", L"{m_process_variables_dashboard_Label}", true, {}};
// This one object hangs below the process variables and below the diagnosis. The online layout
// therefore holds menu 1005194 twice, and a change to its rows shows in both places.
constexpr Menu kDeviceVariablesMenu{1005194, L"Online menu: m_diagnostic_device_variables",
                                    L"{m_diagnostic_device_variables_Label}", true, kDeviceVariables};
// The rows come from the shared header, where the printout takes the first 13 of them. A row added
// before the write-protection caption also needs a new kPrintedDragPointerRows, or the
// static_assert there stops the build.
constexpr Menu kDragPointerMenu{1005700, L"Drag Pointer Menu", L"{DRAG_POINTER_MENU}", true, Shared::kDragPointers};
constexpr Menu kChartMenu{
    1005101, L"Online menu: m_process_variables_chart", L"{m_process_variables_chart_Label}", true, {}};
// The online and the observe variant share these children, so the two trees differ only in the
// entry ids of their root menu.
constexpr const Menu* kProcessVariablesChildren[] = {&kDashboardMenu, &kDeviceVariablesMenu, &kDragPointerMenu,
                                                     &kChartMenu};
constexpr Menu kProcessVariablesOnlineMenu{1005028,
                                           L"Online menu: process_variables_root_menu",
                                           L"{process_variables_root_menu_Label}",
                                           true,
                                           kProcessVariablesOnline,
                                           kProcessVariablesChildren};
// It has the same menu id, 1005028, and the same name as the online variant. That works because
// each layout lists just one of the two; a lookup by this id alone does not say which screen is
// meant.
constexpr Menu kProcessVariablesObserveMenu{1005028,
                                            L"Online menu: process_variables_root_menu",
                                            L"{process_variables_root_menu_Label}",
                                            true,
                                            kProcessVariablesObserve,
                                            kProcessVariablesChildren};

constexpr const Menu* kDiagnosisChildren[] = {&kDeviceVariablesMenu};
constexpr Menu kDiagnosisMenu{
    1005035,           L"Online menu: diagnostic_root_menu", L"{diagnostic_root_menu_Label}", true, Shared::kDiagnosis,
    kDiagnosisChildren};
constexpr Menu kSimulationMenu{1005199, L"Online menu: m_diagnostic_simulation", L"{m_diagnostic_simulation_Label}",
                               true, kSimulation};
// Shown and hidden by the core.
constexpr Menu kImportExportMenu{1005103, L"ONLINE_MENU_Import_Export", L"{import_export_menu_label}", false,
                                 kImportExport};

// From here on the menus are created invisible. The second field is the name by which a hidden
// menu is looked up, the third its label, so renaming the second one breaks the lookup even though
// everything still compiles.
constexpr Menu kPvSelectionMenu{1005023, L"ONLINE_MENU_GuidedSetup_PV_Selection", L"GuidedSetupPVSelection", false,
                                kPvSelection};
constexpr Menu kPressureUnitSelectionMenu{1005014, L"ONLINE_MENU_Guided_Setup_Pressure_Unit_Selection",
                                          L"GuidedSetupPressureUnitSelection", false, kPressureUnitSelection};
constexpr Menu kLevelUnitSelectionMenu{1005015, L"ONLINE_MENU_Guided_Setup_Level_Unit_Selection",
                                       L"GuidedSetupLevelUnitSelection", false, kLevelUnitSelection};
constexpr Menu kDensitySelectionMenu{1005016, L"ONLINE_MENU_Guided_Setup_Density_Selection",
                                     L"GuidedSetupDensitySelection", false, kDensitySelection};
constexpr Menu kAskBeforeWritingPressureMenu{1005022, L"ONLINE_MENU_Guided_Setup_Ask_User_Before_Writing_PRESSURE",
                                             L"Guided_Setup_Ask_User_Before_Writing_PRESSURE", false,
                                             kAskBeforeWritingPressure};
constexpr Menu kAskBeforeWritingLevelMenu{1005024, L"ONLINE_MENU_Guided_Setup_Ask_User_Before_Writing_LEVEL",
                                          L"Guided_Setup_Ask_User_Before_Writing_LEVEL", false, kAskBeforeWritingLevel};
constexpr Menu kScaleInMenu{1005018, L"ONLINE_MENU_Guided_Setup_Scale_In", L"GuidedSetupScaleIn", false, kScaleIn};
constexpr Menu kScaleOutMenu{1005019, L"ONLINE_MENU_Guided_Setup_Scale_Out", L"GuidedSetupScaleOut", false, kScaleOut};
constexpr Menu kShowRangesMenu{1005020, L"ONLINE_MENU_Guided_Setup_Show_Ranges", L"GuidedSetupShowRanges", false,
                               kShowRanges};
constexpr Menu kShowRangesDoneMenu{1005027, L"ONLINE_MENU_Guided_Setup_Show_Ranges_DONE",
                                   L"Guided_Setup_Show_Ranges_DONE", false, kShowRangesDone};
constexpr Menu kRealTimeClockMenu{1005021, L"ONLINE_MENU_Set_Real_Time_Clock", L"SetRealTimeClock", false,
                                  kRealTimeClock};

// The simulation menus appear in the online and in the simulation layout under the same ids and
// names. A lookup by name therefore also has to give the layout.
constexpr Menu kSimulatePressureMenu{1005104, L"ONLINE_SIMULATE_DV_PRES_MENU", L"SIMULATE_DV_PRES_MENU", false,
                                     kSimulatePressure};
constexpr Menu kSimulateLevelMenu{1005106, L"ONLINE_SIMULATE_DV_LVL_MENU", L"SIMULATE_DV_LVL_MENU", false,
                                  kSimulateLevel};
constexpr Menu kSimulateVolumeMenu{1005105, L"ONLINE_SIMULATE_DV_VOL_MENU", L"SIMULATE_DV_VOL_MENU", false,
                                   kSimulateVolume};
constexpr Menu kSimulateTemperatureMenu{1005107, L"ONLINE_SIMULATE_DV_TEMP_MENU", L"SIMULATE_DV_TEMP_MENU", false,
                                        kSimulateTemperature};
constexpr Menu kSimulateStatusBitsMenu{1005108, L"Online menu: SIMULATE_STATUS_BITS_MENU",
                                       L"{SIMULATE_STATUS_BITS_MENU}", false, kSimulateStatusBits};
constexpr Menu kEndSimulationMenu{1005109, L"Online menu: SIMULATE_END_DV_MENU", L"{SIMULATE_END_DV_MENU}", false,
                                  kEndSimulation};
constexpr Menu kCommunicationSummaryMenu{1005110, L"Online menu: COMMUNUICATION_SUMMARY_MENU",
                                         L"{COMMUNUICATION_SUMMARY_MENU}", false, kCommunicationSummary};
constexpr Menu kContinueImportMenu{1005111, L"Online menu: CONTINUE_IMPORT_MENU", L"{CONTINUE_IMPORT_MENU}", false,
                                   kContinueImport};

// These 23 menus follow the configuration tree with root 1005001, which makes 24 top menus in the
// online layout. A hidden menu has to be listed here as well, since a table that no list refers to
// never becomes part of a layout.
constexpr const Menu* kOnlineScreenMenus[] = {
    &kProcessVariablesOnlineMenu,
    &kDiagnosisMenu,
    &kSimulationMenu,
    &kImportExportMenu,
    &kPvSelectionMenu,
    &kPressureUnitSelectionMenu,
    &kLevelUnitSelectionMenu,
    &kDensitySelectionMenu,
    &kAskBeforeWritingPressureMenu,
    &kAskBeforeWritingLevelMenu,
    &kScaleInMenu,
    &kScaleOutMenu,
    &kShowRangesMenu,
    &kShowRangesDoneMenu,
    &kRealTimeClockMenu,
    &kSimulatePressureMenu,
    &kSimulateLevelMenu,
    &kSimulateVolumeMenu,
    &kSimulateTemperatureMenu,
    &kSimulateStatusBitsMenu,
    &kEndSimulationMenu,
    &kCommunicationSummaryMenu,
    &kContinueImportMenu,
};

constexpr const Menu* kObserveMenus[] = {&kProcessVariablesObserveMenu};
constexpr const Menu* kDiagnosisMenus[] = {&kDiagnosisMenu};
// The simulation screen stands alone, so it brings the hidden menus of its methods along: one
// visible menu and six hidden ones. A new simulation dialog belongs in this list and in
// kOnlineScreenMenus.
constexpr const Menu* kSimulationMenus[] = {&kSimulationMenu,     &kSimulatePressureMenu,    &kSimulateLevelMenu,
                                            &kSimulateVolumeMenu, &kSimulateTemperatureMenu, &kSimulateStatusBitsMenu,
                                            &kEndSimulationMenu};

} // namespace

// The span refers to a constant array with static storage, so it stays valid for the whole run and
// nothing is copied. The same holds for the three functions below.
std::span<const Menu* const> OnlineScreenMenus()
{
    return kOnlineScreenMenus;
}

std::span<const Menu* const> ObserveMenus()
{
    return kObserveMenus;
}

std::span<const Menu* const> DiagnosisMenus()
{
    return kDiagnosisMenus;
}

std::span<const Menu* const> SimulationMenus()
{
    return kSimulationMenus;
}

} // namespace MenuTable
