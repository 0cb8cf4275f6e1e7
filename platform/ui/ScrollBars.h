// The scroll bars of a window (WS_HSCROLL, WS_VSCROLL) and the scrolling of its client area.
#pragma once

#include "platform/ui/Gdi.h"

struct SCROLLINFO {
    UINT cbSize = sizeof(SCROLLINFO);
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};
using LPSCROLLINFO = SCROLLINFO*;

constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

// Sets range, page and position (the position is kept between nMin and nMax - nPage + 1). The bar
// shows while the page is smaller than the range and hides otherwise (SIF_DISABLENOSCROLL keeps it,
// disabled); showing or hiding it changes the client area (WM_SIZE). Returns the position.
int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info);
int SetScrollPos(HWND window, int bar, int position, BOOL redraw);
int GetScrollPos(HWND window, int bar);
BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw);
BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum);
BOOL ShowScrollBar(HWND window, int bar, BOOL show);

constexpr UINT SW_SCROLLCHILDREN = 0x0001;
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;
// Scrolls the client area (scroll: the part that moves, null the whole client area; clip: what may
// change) by dx, dy: the picture moves, the uncovered part becomes invalid with SW_INVALIDATE
// (erased with SW_ERASE), and SW_SCROLLCHILDREN moves the children (those inside scroll when it is
// given) along. update receives the uncovered rectangle. region must be null. Returns
// NULLREGION, SIMPLEREGION or COMPLEXREGION for the uncovered part.
int ScrollWindowEx(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN region, LPRECT update,
                   UINT flags);
