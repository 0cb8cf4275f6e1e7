// The codes of the notifications that the DTM sends its controls (through the UI manager) and
// that the controls act on.
#pragma once

#include "platform/com/Types.h"

namespace ControlNotification {
enum : LONG {
    // A parameter's value is not up to date (its id as text).
    NotUpToDate = 100,
    // The menu entry to show (its id as text).
    MenuToShow = 130,
    // The navigation status of the offline view.
    NavigationStatus = 131,
    // The access states: factory access and the import and export.
    FactoryAccess = 132,
    ImportExportAccess = 133,
    // The method page of an edit action, its end, and the start of an export or import.
    EditActionStarted = 1600,
    EditActionEnded = 1601,
    FileMethodStarting = 1602,
    // A PV chart's parameters after a sample, and the path of a written chart file.
    ChartParameters = 1900,
    ChartFileWritten = 1901,
    // The linearisation table was read, or its write ended.
    LinearisationTableRead = 1910,
    LinearisationTableWritten = 1920,
    // New dashboard values.
    DashboardData = 1930,
};
} // namespace ControlNotification
