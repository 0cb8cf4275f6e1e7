// The tooltip control "tooltips_class32": a popup window that shows the text of a tool (a window,
// or a rectangle of a window) when the mouse rests on it. It learns of the mouse from the messages
// relayed to it (TTM_RELAYEVENT); it shows a tip after the initial delay, hides it after the
// automatic pop-down delay, when the mouse leaves the tool or a button is pressed. TTS_BALLOON
// draws a rounded balloon whose stem points at the mouse. The tooltip window never takes the
// mouse or the focus.
#pragma once

#include "platform/controls/CommonNotifications.h"

#include <cstddef>

inline const wchar_t* const TOOLTIPS_CLASSW = L"tooltips_class32";

constexpr DWORD TTS_ALWAYSTIP = 0x01; // also while the tool's window is not active
constexpr DWORD TTS_NOPREFIX = 0x02;  // "&" is shown, not removed
constexpr DWORD TTS_BALLOON = 0x40;

// Tool flags.
constexpr UINT TTF_IDISHWND = 0x0001;  // uId is the tool's window; the tool is that whole window
constexpr UINT TTF_CENTERTIP = 0x0002; // the tip is centred below the tool
constexpr UINT TTF_SUBCLASS = 0x0010;  // not supported: the tool's mouse messages must be relayed
constexpr UINT TTF_TRANSPARENT = 0x0100;

struct TOOLINFOW {
    UINT cbSize = sizeof(TOOLINFOW);
    UINT uFlags = 0;
    HWND hwnd = nullptr; // the window that holds the tool and is asked for its text
    UINT_PTR uId = 0;    // the tool's id, or its window (TTF_IDISHWND)
    RECT rect;           // the tool's rectangle in the client coordinates of hwnd
    HINSTANCE hinst = nullptr;
    LPWSTR lpszText = nullptr; // the text, LPSTR_TEXTCALLBACKW, or null for none
    LPARAM lParam = 0;
    void* lpReserved = nullptr;
};
using LPTOOLINFOW = TOOLINFOW*;
using TTTOOLINFOW = TOOLINFOW;
// The record sizes the control accepts: without lParam, without lpReserved, whole.
constexpr UINT TTTOOLINFOW_V1_SIZE = static_cast<UINT>(offsetof(TOOLINFOW, lParam));
constexpr UINT TTTOOLINFOW_V2_SIZE = static_cast<UINT>(offsetof(TOOLINFOW, lpReserved));
constexpr UINT TTTOOLINFOW_V3_SIZE = static_cast<UINT>(sizeof(TOOLINFOW));

// Delay kinds of TTM_SETDELAYTIME (lParam: milliseconds in the low word; -1 the default).
constexpr WPARAM TTDT_AUTOMATIC = 0; // sets all three from the initial delay
constexpr WPARAM TTDT_RESHOW = 1;    // from one tool's tip to the next: initial / 5
constexpr WPARAM TTDT_AUTOPOP = 2;   // how long a tip stays: initial x 10
constexpr WPARAM TTDT_INITIAL = 3;   // how long the mouse must rest: 500 ms by default

// wParam TRUE shows tips, FALSE hides the tip and shows none.
constexpr UINT TTM_ACTIVATE = WM_USER + 1;
constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;
// lParam: the MSG of a mouse message of a tool's window.
constexpr UINT TTM_RELAYEVENT = WM_USER + 7;
constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
constexpr UINT TTM_GETDELAYTIME = WM_USER + 21;
// lParam: the widest a tip may be, in pixels, before its text wraps (-1: no limit); answers the
// previous width.
constexpr UINT TTM_SETMAXTIPWIDTH = WM_USER + 24;
constexpr UINT TTM_GETMAXTIPWIDTH = WM_USER + 25;
constexpr UINT TTM_POP = WM_USER + 28;
// lParam: a TOOLINFOW of an accepted size. ADDTOOL answers TRUE when the tool was added (a tool of
// the same window and id is replaced); DELTOOL, NEWTOOLRECT and UPDATETIPTEXT find the tool by its
// window and id; GETTOOLINFO and GETCURRENTTOOL fill in the record (the text pointer is the
// control's own copy) and answer TRUE when there is such a tool.
constexpr UINT TTM_ADDTOOLW = WM_USER + 50;
constexpr UINT TTM_DELTOOLW = WM_USER + 51;
constexpr UINT TTM_NEWTOOLRECTW = WM_USER + 52;
constexpr UINT TTM_GETTOOLINFOW = WM_USER + 53;
// wParam: the buffer size in characters; the tool's text (not asked of a callback tool's window).
constexpr UINT TTM_GETTEXTW = WM_USER + 56;
constexpr UINT TTM_UPDATETIPTEXTW = WM_USER + 57;
// The tool whose tip is shown (FALSE when none; lParam may be null to ask only that).
constexpr UINT TTM_GETCURRENTTOOLW = WM_USER + 59;

// Sent to the tool's window (wParam and idFrom: the tool's id) before its tip shows, for a tool
// with LPSTR_TEXTCALLBACKW: the answer is lpszText (a text of the asked window that stays valid
// while the tip shows), or szText.
constexpr UINT TTN_GETDISPINFOW = TTN_FIRST - 10;
struct NMTTDISPINFOW {
    NMHDR hdr;
    LPWSTR lpszText = nullptr;
    WCHAR szText[80] = {};
    HINSTANCE hinst = nullptr;
    UINT uFlags = 0;
    LPARAM lParam = 0;
};
using LPNMTTDISPINFOW = NMTTDISPINFOW*;
