// The codes of the edit-session operations that the controls ask of the DTM through
// IZelkParameterAccess::ManageEditSession.
#pragma once

#include "platform/com/Types.h"

namespace EditSessionOperation {
// An unscoped enum inside a namespace: the names need the EditSessionOperation prefix, yet convert
// to LONG without a cast.
enum : LONG {
    StartOnlineAccess = 0,
    CancelConsistencyUpload = 1,
    CommitEdits = 2,
    RevertEdits = 3,
    ReadParameter = 4,
    ApplyValue = 5,
    CancelReads = 6,
    CancelWrites = 7,
    Print = 8,
    UserDocumentation = 9,
    // No name has the value 10, so the numbers do not follow from the position in the list; keep
    // them written out when entries are added or moved.
    ConsistencyMarker = 11,
    PreEditActions = 12,
    PostEditAction = 13,
    MayClose = 14,
    ApplyOffline = 15,
    NavigationStatus = 16,
    RunCommand = 17,
    AccessStates = 18,
    ApplyOnline = 19,
    HartCommand = 20,
    ReadLinearisationTable = 21,
    OnlineChart = 22,
    ObserveChart = 23,
    ExportOnlineChart = 24,
    ExportObserveChart = 25,
    ClearObserveChart = 26,
    ClearOnlineChart = 27,
    ExportDataSet = 28,
    ImportDataSet = 29,
    WriteLinearisationTable = 30,
    Dashboard = 31,
};
} // namespace EditSessionOperation
