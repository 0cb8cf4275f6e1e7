// What sets the four controls' edit models apart: one table per control, read by the edit model.
// Each table names every field, so that each value stands by its name.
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

inline constexpr EditModelFeatures kOnlineFeatures{
    .name = L"online",
    .pvChartView = true,
    .linTableView = true,
    .dashboardView = true,
    .navigationHiddenAtStart = false,
    .deviceStatePane = true,
    .timersAtStart = true,
    .customDialogs = true,
    .historyLimit = 25,
    .onlineActions = true,
    .onlineNotifications = true,
    .pvChartNotification = true,
    .skipBuiltInViewsOn122 = true,
    .selectViewOn130 = true,
    .builtInTextsOnLanguageChange = true,
    .linTableValues = true,
    .methodModeGuards = true,
    .ensureVisibleAfterReload = true,
    .identityCheck = true,
    .navigationPaneForUpload = true,
    .pvChartRecordOp = 22,
    .pvChartSaveOp = 24,
    .pvChartClearOp = 27,
    .dataSetOps = true,
    .startsMethods = true,
    .timerAndReadHooks = true,
    .onlineToolbar = true,
    .dataSourceFrom471 = true,
    .statusClickSelectsDiagnosis = true,
    .deviceStateRule = 1,
};

inline constexpr EditModelFeatures kObserveFeatures{
    .name = L"observe",
    .pvChartView = true,
    .linTableView = false,
    .dashboardView = true,
    .navigationHiddenAtStart = false,
    .deviceStatePane = false,
    .timersAtStart = true,
    .customDialogs = false,
    .historyLimit = 20,
    .onlineActions = false,
    .onlineNotifications = false,
    .pvChartNotification = true,
    .skipBuiltInViewsOn122 = false,
    .selectViewOn130 = false,
    .builtInTextsOnLanguageChange = false,
    .linTableValues = false,
    .methodModeGuards = false,
    .ensureVisibleAfterReload = true,
    .identityCheck = false,
    .navigationPaneForUpload = true,
    .pvChartRecordOp = 23,
    .pvChartSaveOp = 25,
    .pvChartClearOp = 26,
    .dataSetOps = false,
    .startsMethods = true,
    .timerAndReadHooks = true,
    .onlineToolbar = false,
    .dataSourceFrom471 = false,
    .statusClickSelectsDiagnosis = false,
    .deviceStateRule = 0,
};

inline constexpr EditModelFeatures kSimulationFeatures{
    .name = L"simulation",
    .pvChartView = false,
    .linTableView = false,
    .dashboardView = false,
    .navigationHiddenAtStart = true,
    .deviceStatePane = false,
    .timersAtStart = false,
    .customDialogs = false,
    .historyLimit = 20,
    .onlineActions = false,
    .onlineNotifications = false,
    .pvChartNotification = false,
    .skipBuiltInViewsOn122 = false,
    .selectViewOn130 = false,
    .builtInTextsOnLanguageChange = false,
    .linTableValues = false,
    .methodModeGuards = false,
    .ensureVisibleAfterReload = false,
    .identityCheck = false,
    .navigationPaneForUpload = false,
    .pvChartRecordOp = 0,
    .pvChartSaveOp = 0,
    .pvChartClearOp = 0,
    .dataSetOps = false,
    .startsMethods = false,
    .timerAndReadHooks = false,
    .onlineToolbar = false,
    .dataSourceFrom471 = false,
    .statusClickSelectsDiagnosis = false,
    .deviceStateRule = 2,
};

inline constexpr EditModelFeatures kDiagnosisFeatures{
    .name = L"diagnosis",
    .pvChartView = false,
    .linTableView = false,
    .dashboardView = false,
    .navigationHiddenAtStart = false,
    .deviceStatePane = false,
    .timersAtStart = false,
    .customDialogs = false,
    .historyLimit = 20,
    .onlineActions = false,
    .onlineNotifications = false,
    .pvChartNotification = false,
    .skipBuiltInViewsOn122 = false,
    .selectViewOn130 = false,
    .builtInTextsOnLanguageChange = false,
    .linTableValues = false,
    .methodModeGuards = false,
    .ensureVisibleAfterReload = false,
    .identityCheck = false,
    .navigationPaneForUpload = true,
    .pvChartRecordOp = 0,
    .pvChartSaveOp = 0,
    .pvChartClearOp = 0,
    .dataSetOps = false,
    .startsMethods = false,
    .timerAndReadHooks = false,
    .onlineToolbar = false,
    .dataSourceFrom471 = false,
    .statusClickSelectsDiagnosis = true,
    .deviceStateRule = 2,
};
