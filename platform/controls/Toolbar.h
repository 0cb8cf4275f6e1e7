// The toolbar "ToolbarWindow32": a row of image buttons (push and check buttons, separators) of one
// size that its image list gives. A click on an enabled button (press and release on it) toggles a
// check button first, then sends WM_COMMAND (the button's id, code 0, the toolbar) to the parent.
// With TBSTYLE_TOOLTIPS it keeps a tooltip whose tools are its buttons; their texts are asked of the
// parent with TTN_GETDISPINFOW (wParam and idFrom: the button's id). Button captions are not
// drawn: the string pool holds texts for the owner (the tooltip labels).
#pragma once

#include "platform/controls/CommonNotifications.h"
#include "platform/ui/Images.h"

inline const wchar_t* const TOOLBARCLASSNAMEW = L"ToolbarWindow32";

constexpr DWORD TBSTYLE_TOOLTIPS = 0x0100;

// Button styles.
constexpr BYTE BTNS_BUTTON = 0x00;
constexpr BYTE BTNS_SEP = 0x01; // a gap of iBitmap pixels (8 when iBitmap is not positive)
constexpr BYTE BTNS_CHECK = 0x02;
// Button states.
constexpr BYTE TBSTATE_CHECKED = 0x01;
constexpr BYTE TBSTATE_PRESSED = 0x02;
constexpr BYTE TBSTATE_ENABLED = 0x04;
constexpr BYTE TBSTATE_HIDDEN = 0x08;

struct TBBUTTON {
    int iBitmap = 0; // the picture of the image list
    int idCommand = 0;
    BYTE fsState = 0;
    BYTE fsStyle = 0;
    BYTE bReserved[6] = {};
    DWORD_PTR dwData = 0;
    INT_PTR iString = -1;
};
using LPTBBUTTON = TBBUTTON*;

// wParam: a button's id. ENABLEBUTTON and CHECKBUTTON (lParam's low word: on or off) and SETSTATE
// answer TRUE when there is such a button; GETSTATE answers its state or -1; ISBUTTONxxx nonzero
// when it is so.
constexpr UINT TB_ENABLEBUTTON = WM_USER + 1;
constexpr UINT TB_CHECKBUTTON = WM_USER + 2;
constexpr UINT TB_ISBUTTONENABLED = WM_USER + 9;
constexpr UINT TB_ISBUTTONCHECKED = WM_USER + 10;
constexpr UINT TB_SETSTATE = WM_USER + 17;
constexpr UINT TB_GETSTATE = WM_USER + 18;
// wParam: a button's index; FALSE for no such button.
constexpr UINT TB_DELETEBUTTON = WM_USER + 22;
constexpr UINT TB_GETBUTTON = WM_USER + 23; // lParam: the TBBUTTON to fill in
constexpr UINT TB_BUTTONCOUNT = WM_USER + 24;
// The index of the button with the id wParam, -1 for none.
constexpr UINT TB_COMMANDTOINDEX = WM_USER + 25;
constexpr UINT TB_GETITEMRECT = WM_USER + 29; // lParam: the RECT (client coordinates)
// wParam: sizeof(TBBUTTON); records are always read at that size.
constexpr UINT TB_BUTTONSTRUCTSIZE = WM_USER + 30;
// Gives the toolbar its width across the parent and its height (below its parent's top edge).
constexpr UINT TB_AUTOSIZE = WM_USER + 33;
constexpr UINT TB_GETTOOLTIPS = WM_USER + 35;
// lParam: the image list (not owned; its picture size is the buttons' picture size); answers the
// previous one.
constexpr UINT TB_SETIMAGELIST = WM_USER + 48;
constexpr UINT TB_GETIMAGELIST = WM_USER + 49;
constexpr UINT TB_GETBUTTONSIZE = WM_USER + 58; // width in the low word, height in the high word
// wParam: the number of TBBUTTON records at lParam, appended in order; TRUE when added.
constexpr UINT TB_ADDBUTTONSW = WM_USER + 68;
// wParam: null, lParam: texts one after the other, each ended by a zero, the last by two; answers
// the pool index of the first one (-1 for texts given as string resources, which are not kept).
constexpr UINT TB_ADDSTRINGW = WM_USER + 77;
// wParam: the buffer size (low word) and the pool index (high word); lParam: the buffer. Answers
// the text's length, -1 for no such text.
constexpr UINT TB_GETSTRINGW = WM_USER + 91;
