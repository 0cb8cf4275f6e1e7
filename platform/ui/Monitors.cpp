// The one monitor of the screen.
#include "platform/ui/Monitors.h"

#include "platform/ui/Gdi.h"

namespace {

// The handle is a fixed number, not an address: it is compared and must not be dereferenced.
HMONITOR Primary()
{
    return reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(0x10001));
}

RECT ScreenArea()
{
    return RECT{0, 0, GetDeviceCaps(nullptr, HORZRES), GetDeviceCaps(nullptr, VERTRES)};
}

} // namespace

HMONITOR MonitorFromPoint(POINT point, DWORD flags)
{
    const RECT screen = ScreenArea();
    // PtInRect leaves out the right and bottom edges: on a 1920 wide screen x = 1919 is on the
    // monitor, x = 1920 is not.
    if (PtInRect(&screen, point) || flags == MONITOR_DEFAULTTOPRIMARY || flags == MONITOR_DEFAULTTONEAREST)
        return Primary();
    return nullptr;
}

BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info)
{
    if (monitor != Primary() || !info || info->cbSize != sizeof(MONITORINFO))
        return FALSE;
    info->rcMonitor = ScreenArea();
    info->rcWork = info->rcMonitor;
    info->dwFlags = MONITORINFOF_PRIMARY;
    return TRUE;
}
