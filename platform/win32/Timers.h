// Window timers: WM_TIMER for a window at a fixed period, on the replaceable clock
// (platform/win32/Clock.h), so that tests move time instead of waiting for it.
#pragma once

#include "platform/win32/Window.h"

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// Sets timer id of the window, or replaces the one of that id, with the period elapse (kept
// between USER_TIMER_MINIMUM and USER_TIMER_MAXIMUM): the first tick comes one full period after
// this call. Each tick is a WM_TIMER (wParam: the id, lParam: 0) for the window's procedure on
// the thread that owns the window. Returns the id (1 for id 0); 0 with ERROR_INVALID_WINDOW_HANDLE
// for a null or unknown window, ERROR_ACCESS_DENIED when the caller does not own the window and
// ERROR_INVALID_PARAMETER for a timer procedure (ticks go to the window procedure only).
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC timerProc);
// FALSE with ERROR_INVALID_PARAMETER when the window has no timer of that id, with the errors of
// SetTimer for the window. A destroyed window's timers end with it.
BOOL KillTimer(HWND window, UINT_PTR id);

// How ticks arrive: a WM_TIMER is never queued. The message functions make one when a timer's
// time has come and the queue holds no posted message that their filter takes; one per timer
// however many periods have passed. Taking it (PM_REMOVE) moves the timer to the first period
// boundary after now. Message waits of the owning thread (GetMessageW, MsgWaitForMultipleObjects
// with QS_TIMER, the COM-aware waits) wake when a timer comes due.
