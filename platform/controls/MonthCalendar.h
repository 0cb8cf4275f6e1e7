// The month calendar "SysMonthCal32", as the date-time picker drops it down: one month with its
// title, the day names of the locale (weeks from Sunday), six weeks of days around it and today's
// date below. A click on a day (or on today's date) or Return selects it and sends MCN_SELECT; the
// arrows of the title, Page Up and Page Down turn the month, the arrow keys move the selected day.
// Notifications go to the window given as the creation parameter (lpCreateParams), else the parent
// or owner.
#pragma once

#include "platform/controls/CommonNotifications.h"
#include "platform/win32/LocalTime.h"

inline const wchar_t* const MONTHCAL_CLASSW = L"SysMonthCal32";

constexpr UINT MCM_FIRST = 0x1000;
// lParam: the SYSTEMTIME of the selected day; SETCURSEL answers FALSE for a date that does not
// exist (the selection stays).
constexpr UINT MCM_GETCURSEL = MCM_FIRST + 1;
constexpr UINT MCM_SETCURSEL = MCM_FIRST + 2;
// lParam: the RECT that the calendar needs (its window's size).
constexpr UINT MCM_GETMINREQRECT = MCM_FIRST + 9;

constexpr UINT MCN_SELECT = MCN_FIRST + 4;
struct NMSELCHANGE {
    NMHDR nmhdr;
    SYSTEMTIME stSelStart;
    SYSTEMTIME stSelEnd;
};
using LPNMSELCHANGE = NMSELCHANGE*;
