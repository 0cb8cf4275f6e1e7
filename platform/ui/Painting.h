// Invalidation and painting. A window's update region collects what must be painted again; the
// message functions give WM_PAINT to a window whose update region is not empty, BeginPaint takes
// it (erasing the background through WM_ERASEBKGND first when asked) and validates it.
#pragma once

#include "platform/ui/Gdi.h"

struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = FALSE; // TRUE when the background still has to be erased
    RECT rcPaint;
    BOOL fRestore = FALSE;
    BOOL fIncUpdate = FALSE;
    BYTE rgbReserved[32] = {};
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

// Adds the rectangle (client coordinates; null: the whole client area) to the update region of a
// visible window. A window without WS_CLIPCHILDREN passes it on to the children it covers. A null
// window invalidates every top-level window.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
// The smallest rectangle around the update region (client coordinates); FALSE when it is empty.
BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
// Sends WM_PAINT at once when the window's painting is due.
BOOL UpdateWindow(HWND window);

constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;
// Regions are not supported: region must be null.
BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags);

// Locks the painting of a window and its descendants: no WM_PAINT, and device contexts draw
// nowhere, until the lock ends; then what was due (and what was drawn meanwhile) is painted.
// Locks nest: each call with a window counts one lock of that window (a second window may be
// locked while the first is), and each LockWindowUpdate(NULL) ends the lock taken last on the
// calling thread. FALSE for NULL when the thread holds no lock.
BOOL LockWindowUpdate(HWND window);

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
