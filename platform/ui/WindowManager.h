// Showing, placing, enabling and focusing windows, their rectangles, the mouse capture and the
// cursor.
#pragma once

#include "platform/ui/Rectangles.h"
#include "platform/ui/WindowMessages.h"

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(static_cast<std::intptr_t>(1));
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2));

// Sends WM_SHOWWINDOW, then shows or hides the window through SetWindowPos; a shown window is
// repainted whole, a hidden one uncovers its place in its parent. Returns whether the window
// had WS_VISIBLE before.
BOOL ShowWindow(HWND window, int command);
// Moves, sizes, shows or hides the window and changes its place in its siblings' Z order:
// WM_WINDOWPOSCHANGING (the WINDOWPOS may be changed), then WM_WINDOWPOSCHANGED, whose default
// handling sends WM_SIZE and WM_MOVE. insertAfter: HWND_TOP, HWND_BOTTOM or the sibling that the
// window then follows. Unless SWP_NOREDRAW, the old place and the window are repainted.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL BringWindowToTop(HWND window);

// The window rectangle in screen coordinates.
BOOL GetWindowRect(HWND window, LPRECT rect);
// The client area: (0, 0, width, height).
BOOL GetClientRect(HWND window, LPRECT rect);
// From the client coordinates of from to those of to (null: the screen); returns the horizontal
// offset in the low word and the vertical one in the high word.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
BOOL ScreenToClient(HWND window, POINT* point);
BOOL ClientToScreen(HWND window, POINT* point);

// Sets or clears WS_DISABLED and sends WM_ENABLE; a disabled window that has the focus, or holds
// it in a child, loses it. Returns whether the window was disabled before.
BOOL EnableWindow(HWND window, BOOL enable);

// The keyboard focus of the calling thread: WM_KILLFOCUS to the window that loses it (wParam: the
// new one), then WM_SETFOCUS to the new one (wParam: the old one). Returns the previous focus;
// null (and no change) for a window of another thread.
HWND SetFocus(HWND window);
HWND GetFocus();

// The mouse capture: mouse messages go to the capture window wherever the mouse is. The window
// that loses it receives WM_CAPTURECHANGED.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

// The deepest visible, enabled window at the screen point; a window that answers WM_NCHITTEST
// with HTTRANSPARENT lets the windows below it have the point.
HWND WindowFromPoint(POINT point);
constexpr UINT CWP_ALL = 0x0000;
constexpr UINT CWP_SKIPINVISIBLE = 0x0001;
constexpr UINT CWP_SKIPDISABLED = 0x0002;
constexpr UINT CWP_SKIPTRANSPARENT = 0x0004;
// The direct child at the point (client coordinates of parent), or parent itself.
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags);

// The cursor shown over the window system; returns the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// The window rectangle that gives a client area of rect with these styles (borders, edges,
// caption and scroll bars added); menu must be FALSE.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
