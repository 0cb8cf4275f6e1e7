// The monitors of the screen: one primary monitor of the screen's size (1920 x 1080, as
// GetDeviceCaps reports), whose work area is the whole monitor (there is no task bar).
#pragma once

#include "platform/ui/Rectangles.h"

using HMONITOR = struct HMONITOR__*;

constexpr DWORD MONITOR_DEFAULTTONULL = 0x00000000;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 0x00000001;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 0x00000002;

constexpr DWORD MONITORINFOF_PRIMARY = 0x00000001;

struct MONITORINFO {
    DWORD cbSize = sizeof(MONITORINFO);
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags = 0;
};
using LPMONITORINFO = MONITORINFO*;

// The monitor that holds the screen point; for a point on no monitor, null with
// MONITOR_DEFAULTTONULL, else the primary (nearest) one.
HMONITOR MonitorFromPoint(POINT point, DWORD flags);
// FALSE for an unknown monitor or a record whose cbSize is not sizeof(MONITORINFO).
BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info);
