// The dragged outline of a splitter bar.
#include "platform/controls/SplitterGhost.h"

#include "platform/controls/CommonControlPainting.h"
#include "platform/ui/Painting.h"
#include "platform/ui/WindowManager.h"

namespace platform::controls {

namespace {

// Makes a child window of the splitter that looks like a dotted bar. CreateSplitterGhost registers
// the window class on first use, then creates and shows the window; GhostProc paints it and lets
// the mouse through. The handle goes to the caller, and as a child the window is destroyed with
// the splitter at the latest.
const wchar_t* const kGhostClass = L"ZelkSplitterGhost";

LRESULT GhostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCHITTEST:
        // Mouse input goes on to the window beneath, so the ghost does not intercept it.
        return HTTRANSPARENT;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT client;
        GetClientRect(window, &client);
        paint::Fill(dc, client, COLOR_BTNFACE);
        HBRUSH shadow = GetSysColorBrush(COLOR_3DDKSHADOW);
        // Odd rows start one pixel further right, with dots at 1, 3, 5 instead of 0, 2, 4, which
        // makes a checkerboard.
        for (LONG y = 0; y < client.bottom; ++y)
            for (LONG x = y & 1; x < client.right; x += 2) {
                RECT dot{x, y, x + 1, y + 1};
                FillRect(dc, &dot, shadow);
            }
        EndPaint(window, &ps);
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

HWND CreateSplitterGhost(HWND splitter, const RECT& bar)
{
    // Runs once; a failed registration is remembered, so later calls return null too.
    static const bool registered = [] {
        WNDCLASSEXW cls;
        cls.lpfnWndProc = &GhostProc;
        cls.lpszClassName = kGhostClass;
        return RegisterClassExW(&cls) != 0;
    }();
    if (!registered)
        return nullptr;
    HWND ghost = CreateWindowExW(0, kGhostClass, nullptr, WS_CHILD, bar.left, bar.top, bar.right - bar.left,
                                 bar.bottom - bar.top, splitter, nullptr, nullptr, nullptr);
    // Created without WS_VISIBLE, the ghost is raised above its siblings and shown in one step,
    // without activation.
    if (ghost)
        SetWindowPos(ghost, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    return ghost;
}

} // namespace platform::controls
