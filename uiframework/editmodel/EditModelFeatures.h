// What sets the four controls' edit models apart: one table per control, read by the one source of
// the edit model.
#pragma once

struct EditModelFeatures {
    const wchar_t* name;
    // Built-in views made at start.
    bool pvChartView;
    bool linTableView;
    bool dashboardView;
    // The navigation pane hidden at start.
    bool navigationHiddenAtStart;
    // The device state pane set to "no state" and answering clicks at start.
    bool deviceStatePane;
    // The PV chart's timer and timer 10 started at start (else timer 10 waits for "Online").
    bool timersAtStart;
    // Dialogs 700 and 800 made on request.
    bool customDialogs;
    // Views in the history at which the resource guard reports its limit.
    unsigned historyLimit;
    // Actions 13, the export, import and print methods and the guided-setup button 702.
    bool onlineActions;
    // Notifications 132, 133, 148 and 150, 1910 and 1920.
    bool onlineNotifications;
    // Notification 1900 refreshes the PV chart.
    bool pvChartNotification;
    // Notification 122 leaves the built-in views alone.
    bool skipBuiltInViewsOn122;
    // Notification 130 selects the navigation entry of its text.
    bool selectViewOn130;
    // A language change sets the texts of the PV chart and the lin table again.
    bool builtInTextsOnLanguageChange;
    // Notification 100 hands values to the lin table.
    bool linTableValues;
    // ReloadLayout and RefreshCurrentView rest in method mode; ReloadLayout suspends screen updates.
    bool methodModeGuards;
    // A layout reload ends by bringing the selected navigation entry into sight.
    bool ensureVisibleAfterReload;
    // The identity check and upload are asked of the DTM (op 0), and the status text's online
    // state enables the toolbar buttons.
    bool identityCheck;
    // The navigation pane is shown while the identity check and upload start.
    bool navigationPaneForUpload;
    // The PV chart's edit-session operations: record, save to a file, clear (0: the hook is empty).
    long pvChartRecordOp;
    long pvChartSaveOp;
    long pvChartClearOp;
    // The access states, the data set's export and import operations and ShowView.
    bool dataSetOps;
    // StartDeviceMethod starts the method (else the hook is empty).
    bool startsMethods;
    // The hooks StartTimer and RequestParameterRead act (else they are empty).
    bool timerAndReadHooks;
    // The print and factory-access toolbar buttons.
    bool onlineToolbar;
    // The data-source pane follows parameter 471 (else it shows the device).
    bool dataSourceFrom471;
    // A click on the status area selects the diagnosis menu's view (else it shows a message).
    bool statusClickSelectsDiagnosis;
    // The device state pane from parameter 479: 0 never, 1 while online (0 offline), 2 always.
    int deviceStateRule;
};

// clang-format off
inline constexpr EditModelFeatures kOnlineFeatures{
    L"online",     true,  true,  true,  false, true,  true,  true,  25, true,  true,  true,  true,  true,  true,  true,  true,  true,  true,  true,
    22, 24, 27, true,  true,  true,  true,  true,  true,  1};
inline constexpr EditModelFeatures kObserveFeatures{
    L"observe",    true,  false, true,  false, false, true,  false, 20, false, false, true,  false, false, false, false, false, true,  false, true,
    23, 25, 26, false, true,  true,  false, false, false, 0};
inline constexpr EditModelFeatures kSimulationFeatures{
    L"simulation", false, false, false, true,  false, false, false, 20, false, false, false, false, false, false, false, false, false, false, false,
    0,  0,  0,  false, false, false, false, false, false, 2};
inline constexpr EditModelFeatures kDiagnosisFeatures{
    L"diagnosis",  false, false, false, false, false, false, false, 20, false, false, false, false, false, false, false, false, false, false, true,
    0,  0,  0,  false, false, false, false, false, true,  2};
// clang-format on
