// The tab control "SysTabControl32": a strip of tabs with texts along one side of a display area
// (top by default, TCS_BOTTOM, TCS_VERTICAL on the left, TCS_VERTICAL | TCS_RIGHT on the right), in
// one row that scrolls with two arrows, or in several rows (TCS_MULTILINE; vertical tabs always)
// with the selected tab's row next to the display area. A click on a tab, or an arrow key while the
// control has the focus, asks the parent with TCN_SELCHANGING (a nonzero answer keeps the
// selection), selects the tab and sends TCN_SELCHANGE; TCM_SETCURSEL selects without asking. Tabs
// take the font of WM_SETFONT: vertical tabs read it as turned text (escapement 900 reads upwards,
// 2700 downwards). The first tab inserted is selected.
#pragma once

#include "platform/controls/CommonNotifications.h"

inline const wchar_t* const WC_TABCONTROLW = L"SysTabControl32";

constexpr DWORD TCS_BOTTOM = 0x0002;
constexpr DWORD TCS_RIGHT = 0x0002; // with TCS_VERTICAL
constexpr DWORD TCS_VERTICAL = 0x0080;
constexpr DWORD TCS_MULTILINE = 0x0200;
constexpr DWORD TCS_FOCUSONBUTTONDOWN = 0x1000; // a click gives the control the focus
constexpr DWORD TCS_FOCUSNEVER = 0x8000;

constexpr UINT TCIF_TEXT = 0x0001;
constexpr UINT TCIF_IMAGE = 0x0002; // kept, not drawn
constexpr UINT TCIF_PARAM = 0x0008;
constexpr UINT TCIF_STATE = 0x0010;

struct TCITEMW {
    UINT mask = 0;
    DWORD dwState = 0;
    DWORD dwStateMask = 0;
    LPWSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = -1;
    LPARAM lParam = 0;
};
using LPTCITEMW = TCITEMW*;

constexpr UINT TCHT_NOWHERE = 0x0001;
constexpr UINT TCHT_ONITEMICON = 0x0002;
constexpr UINT TCHT_ONITEMLABEL = 0x0004;
constexpr UINT TCHT_ONITEM = TCHT_ONITEMICON | TCHT_ONITEMLABEL;
struct TCHITTESTINFO {
    POINT pt;
    UINT flags = 0;
};

constexpr UINT TCM_FIRST = 0x1300;
constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
// wParam: the index; FALSE (or -1 for INSERTITEM) when there is no such tab.
constexpr UINT TCM_DELETEITEM = TCM_FIRST + 8;
constexpr UINT TCM_DELETEALLITEMS = TCM_FIRST + 9;
// wParam: the index; lParam: its RECT (client coordinates, as unselected).
constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;
// The selected index, -1 for none; SETCURSEL answers the previous one (-1 and no change for an index
// that does not exist).
constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;
// lParam: a TCHITTESTINFO; answers the tab at its point, -1 for none.
constexpr UINT TCM_HITTEST = TCM_FIRST + 13;
constexpr UINT TCM_GETROWCOUNT = TCM_FIRST + 44;
constexpr UINT TCM_GETITEMW = TCM_FIRST + 60;
constexpr UINT TCM_SETITEMW = TCM_FIRST + 61;
// wParam: where (past the end: appended); lParam: the TCITEMW. Answers the new tab's index.
constexpr UINT TCM_INSERTITEMW = TCM_FIRST + 62;

constexpr UINT TCN_SELCHANGE = TCN_FIRST - 1;
constexpr UINT TCN_SELCHANGING = TCN_FIRST - 2;
