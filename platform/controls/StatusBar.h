// The status bar "msctls_statusbar32": a row of parts (panes) along the bottom of its parent, each
// with a text, an icon and a tip text. It takes its height and the bottom of its parent when it is
// created (unless CCS_NORESIZE) and afterwards stays where its parent moves it. With SBARS_TOOLTIPS
// a part's tip text shows when the mouse rests on it. A click on a part sends NM_CLICK (NMMOUSE:
// dwItemSpec the part, pt in client coordinates) to the parent.
#pragma once

#include "platform/controls/CommonNotifications.h"

inline const wchar_t* const STATUSCLASSNAMEW = L"msctls_statusbar32";

constexpr DWORD SBARS_SIZEGRIP = 0x0100; // not drawn: the last part reaches the right border
constexpr DWORD SBARS_TOOLTIPS = 0x0800;
constexpr DWORD SBT_TOOLTIPS = SBARS_TOOLTIPS;

// Drawing kinds of a part's text (high byte of SB_SETTEXTW's wParam).
constexpr WPARAM SBT_NOBORDERS = 0x0100;
constexpr WPARAM SBT_POPOUT = 0x0200;
constexpr WPARAM SBT_RTLREADING = 0x0400;
constexpr WPARAM SBT_OWNERDRAW = 0x1000; // refused: parts draw their own text

// wParam: the number of parts (1 to 256); lParam: their right edges in client coordinates, -1 for
// the right border. Parts that remain keep their texts, tips and icons. TRUE when set.
constexpr UINT SB_SETPARTS = WM_USER + 4;
// wParam: the size of the array at lParam (may be null); answers the number of parts.
constexpr UINT SB_GETPARTS = WM_USER + 6;
// lParam: three ints: the horizontal and vertical borders and the spacing between parts.
constexpr UINT SB_GETBORDERS = WM_USER + 7;
// wParam: the part; lParam: its RECT in client coordinates. FALSE for no such part.
constexpr UINT SB_GETRECT = WM_USER + 10;
// wParam: the part (low byte) and the drawing kind; lParam: the text. FALSE for no such part.
constexpr UINT SB_SETTEXTW = WM_USER + 11;
// wParam: the part. LENGTH answers the length (low word) and drawing kind (high word); GETTEXT
// also copies the text to lParam, which must hold the length and the terminator.
constexpr UINT SB_GETTEXTLENGTHW = WM_USER + 12;
constexpr UINT SB_GETTEXTW = WM_USER + 13;
// wParam: the part; lParam: the icon (null: none). The bar does not own the icon.
constexpr UINT SB_SETICON = WM_USER + 15;
constexpr UINT SB_SETTIPTEXTW = WM_USER + 17;
// wParam: the part (low word) and the buffer size in characters (high word); lParam: the buffer.
constexpr UINT SB_GETTIPTEXTW = WM_USER + 19;
constexpr UINT SB_GETICON = WM_USER + 20;
