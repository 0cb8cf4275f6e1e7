// The "COMBOBOX" window class as a drop-down list (CBS_DROPDOWNLIST; the other kinds behave as one):
// a selection field with a drop-down button, and a list of texts that drops down below it (above,
// when it would leave the screen) as a popup window of the class "ComboLBox".
//
// The combo box window is as high as its selection field (CB_GETITEMHEIGHT with -1, the font's
// line plus two pixels) and its edges; the height it is given (at creation or by SetWindowPos) is
// the height of the box with its list dropped down, the list showing as many whole lines as fit
// in it (one at least, none beyond the items; CB_GETDROPPEDCONTROLRECT). WS_VSCROLL gives the list
// a scroll bar when it holds more items than it shows.
//
// A press on the box takes the focus and drops the list; while it is down the list has the mouse:
// moving over it highlights an item, releasing the button over an item picks it, a press outside
// closes the list. The keys go to the box: closed, the arrow keys, Home, End, Page Up and Page
// Down select at once (CBN_SELCHANGE), F4 or Alt+Down drop the list; dropped, the arrows move the
// selection, Enter picks, Escape closes, F4 picks. The wheel over the focused closed box selects
// the next or previous item, over the list it scrolls. The parent gets, in this order: for a drop
// CBN_DROPDOWN before the list shows; for a pick CBN_SELCHANGE (when the selection changed), then
// CBN_SELENDOK, then CBN_CLOSEUP once the list is gone; for a dismissal (Escape, a press outside,
// the focus leaving, CB_SHOWDROPDOWN FALSE) CBN_SELENDCANCEL, then CBN_CLOSEUP; CBN_SETFOCUS and
// CBN_KILLFOCUS (after a dismissal) with the focus. CB_SETCURSEL sends nothing. The selection
// field asks the parent for colours with WM_CTLCOLOREDIT (WM_CTLCOLORSTATIC while disabled); the
// list asks the combo box window with WM_CTLCOLORLISTBOX, which passes it on to the parent with
// itself as the control.
#pragma once

#include "platform/ui/WindowMessages.h"

constexpr DWORD CBS_SIMPLE = 0x0001;
constexpr DWORD CBS_DROPDOWN = 0x0002;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;

inline const wchar_t* const WC_COMBOBOX = L"ComboBox";
inline const wchar_t* const WC_COMBOLBOX = L"ComboLBox";

constexpr LRESULT CB_ERR = -1;
constexpr LRESULT CB_ERRSPACE = -2;

// lParam: the text; answers its index.
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
// wParam: the index, lParam: a buffer for the text and its terminator; answers the length.
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_RESETCONTENT = 0x014B;
// wParam: the index, -1 for no selection; answers the index, or CB_ERR for none.
constexpr UINT CB_SETCURSEL = 0x014E;
// wParam: TRUE to drop the list, FALSE to close it.
constexpr UINT CB_SHOWDROPDOWN = 0x014F;
// lParam: a RECT for the screen rectangle of the box with its list dropped down.
constexpr UINT CB_GETDROPPEDCONTROLRECT = 0x0152;
// wParam: -1 for the selection field, else an item.
constexpr UINT CB_GETITEMHEIGHT = 0x0154;
constexpr UINT CB_GETDROPPEDSTATE = 0x0157;

// Notification codes (WM_COMMAND).
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_SETFOCUS = 3;
constexpr WORD CBN_KILLFOCUS = 4;
constexpr WORD CBN_DROPDOWN = 7;
constexpr WORD CBN_CLOSEUP = 8;
constexpr WORD CBN_SELENDOK = 9;
constexpr WORD CBN_SELENDCANCEL = 10;
