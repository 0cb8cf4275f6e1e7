// The date-time picker "SysDateTimePick32": a date or a time shown in fields of a display format
// (the locale's short date, DTS_TIMEFORMAT the locale's time, or the format of DTM_SETFORMATW), each
// field chosen with the mouse or the Left and Right keys and changed with Up and Down or typed
// digits. A date picker drops down a month calendar from its button (or F4, Alt+Down): DTN_DROPDOWN
// before it shows; a chosen day becomes the date (DTN_DATETIMECHANGE), then it closes
// (DTN_CLOSEUP), as it does on Escape, a click beside it or the loss of the focus, which stays with
// the picker while the calendar is down. DTS_UPDOWN (part of DTS_TIMEFORMAT) shows spin buttons
// instead. Each change by the user sends DTN_DATETIMECHANGE with the new time; DTM_SETSYSTEMTIME
// sends nothing and refuses a SYSTEMTIME that does not exist. The background is erased with
// WM_ERASEBKGND (the window colour, the face colour while disabled) and the fields are drawn on it.
// WM_GETTEXT gives the text shown.
#pragma once

#include "platform/controls/CommonNotifications.h"
#include "platform/win32/LocalTime.h"

inline const wchar_t* const DATETIMEPICK_CLASSW = L"SysDateTimePick32";

constexpr DWORD DTS_UPDOWN = 0x0001;
constexpr DWORD DTS_SHOWNONE = 0x0002; // not supported: there is always a date
constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000;
constexpr DWORD DTS_LONGDATEFORMAT = 0x0004; // shown as the short date
constexpr DWORD DTS_TIMEFORMAT = 0x0009;
constexpr DWORD DTS_RIGHTALIGN = 0x0020; // the calendar's right edge under the picker's

constexpr DWORD GDT_ERROR = static_cast<DWORD>(-1);
constexpr DWORD GDT_VALID = 0;
constexpr DWORD GDT_NONE = 1;

constexpr UINT DTM_FIRST = 0x1000;
// lParam: the SYSTEMTIME to fill in (the day of the week included); answers GDT_VALID.
constexpr UINT DTM_GETSYSTEMTIME = DTM_FIRST + 1;
// wParam: GDT_VALID; lParam: the SYSTEMTIME (years 1601 to 9999). FALSE and no change for a time
// that does not exist, for GDT_NONE or a null time.
constexpr UINT DTM_SETSYSTEMTIME = DTM_FIRST + 2;
// The calendar while it is dropped down, else null.
constexpr UINT DTM_GETMONTHCAL = DTM_FIRST + 8;
// lParam: the display format; null: the style's format again.
constexpr UINT DTM_SETFORMATW = DTM_FIRST + 50;

constexpr UINT DTN_CLOSEUP = DTN_FIRST2 - 0;
constexpr UINT DTN_DROPDOWN = DTN_FIRST2 - 1;
constexpr UINT DTN_DATETIMECHANGE = DTN_FIRST2 - 6;

struct NMDATETIMECHANGE {
    NMHDR nmhdr;
    DWORD dwFlags = GDT_VALID;
    SYSTEMTIME st;
};
using LPNMDATETIMECHANGE = NMDATETIMECHANGE*;
