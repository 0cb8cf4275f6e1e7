// The "EDIT" window class: single-line and multi-line text boxes.
//
// The text is typed (WM_CHAR), deleted with Backspace and Delete, selected with the mouse (a
// double click selects a word) or with Shift and the arrow, Home and End keys, and cut, copied,
// pasted, cleared and undone (one step; a second undo takes it back) through WM_CUT, WM_COPY,
// WM_PASTE, WM_CLEAR, WM_UNDO or the control keys Ctrl+X, C, V and Z; Ctrl+A selects the whole
// text, also in a read-only box. A change of the text by the user or by a message (WM_SETTEXT and
// EM_REPLACESEL included) sends EN_CHANGE to the parent once the text has changed; the focus sends
// EN_SETFOCUS and EN_KILLFOCUS. What the user types or pastes is held to the limit of EM_LIMITTEXT
// (and, without ES_AUTOHSCROLL, to what fits in a single-line box), as EM_REPLACESEL is;
// WM_SETTEXT is not. ES_UPPERCASE turns typed, pasted and replaced letters into capitals.
// A read-only box (ES_READONLY, set with EM_SETREADONLY) keeps its caret and selection but takes
// no changes, and like a disabled box asks its parent for colours with WM_CTLCOLORSTATIC (the face
// colour by default) instead of WM_CTLCOLOREDIT. A password box (ES_PASSWORD, or
// EM_SETPASSWORDCHAR) shows its password character for each character, copies nothing and keeps
// its text on a cut. The text of a single-line box starts one pixel below its top edge; it scrolls
// sideways with ES_AUTOHSCROLL to keep the caret in view. A multi-line box breaks lines at "\r\n",
// wraps words unless it has ES_AUTOHSCROLL or WS_HSCROLL, scrolls by its scroll bars and the mouse
// wheel (three lines a notch) and keeps the caret in view. Styles are read at each use, so style
// changes made with SetWindowLongPtrW (alignment, ES_UPPERCASE, ES_AUTOHSCROLL) take effect at once.
#pragma once

#include "platform/ui/WindowMessages.h"

constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_UPPERCASE = 0x0008;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_READONLY = 0x0800;

inline const wchar_t* const WC_EDIT = L"Edit";

// wParam, lParam: DWORD pointers (may be null) for the start and end of the selection; answers
// both in one value (low and high word).
constexpr UINT EM_GETSEL = 0x00B0;
// wParam: start, lParam: end (-1: the end of the text); a start of -1 removes the selection. The
// caret goes to the end given.
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_SCROLLCARET = 0x00B7;
constexpr UINT EM_GETMODIFY = 0x00B8;
constexpr UINT EM_SETMODIFY = 0x00B9;
// wParam: TRUE to keep an undo step, lParam: the text that replaces the selection.
constexpr UINT EM_REPLACESEL = 0x00C2;
// wParam: the most characters the user may enter; 0 lifts the limit.
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
constexpr UINT EM_UNDO = 0x00C7;
// wParam: the character shown for each character of the text; 0 shows the text itself.
constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr UINT EM_GETPASSWORDCHAR = 0x00D2;
constexpr UINT EM_GETLIMITTEXT = 0x00D5;

// Notification codes (WM_COMMAND).
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;
