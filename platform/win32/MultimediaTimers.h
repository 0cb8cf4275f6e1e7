// Multimedia timers: a callback at a fixed period (or once) on the process's timer thread, on the
// replaceable clock (platform/win32/Clock.h), so that tests move time instead of waiting for it.
#pragma once

#include "platform/com/Types.h"

using MMRESULT = UINT;
// timerId: the id timeSetEvent gave; message is 0; user: the value given to timeSetEvent.
using LPTIMECALLBACK = void (*)(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR reserved1, DWORD_PTR reserved2);

constexpr UINT TIME_ONESHOT = 0x0000;
constexpr UINT TIME_PERIODIC = 0x0001;
constexpr UINT TIME_CALLBACK_FUNCTION = 0x0000;
// timeKillEvent waits for a callback of the timer that runs on the timer thread meanwhile.
constexpr UINT TIME_KILL_SYNCHRONOUS = 0x0100;

constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;

// The longest period or delay a timer takes, in milliseconds.
constexpr UINT kMultimediaTimerMaximumDelay = 1000000;

// Starts a timer whose callback runs delay milliseconds from now on the timer thread, then every
// delay milliseconds for a periodic timer (a periodic timer that fell behind the clock catches up
// one callback after the other); a one-shot timer ends after its callback. The resolution is
// accepted and not used: the clock's milliseconds are the resolution. Returns the timer's id, 0
// for a null callback, a delay of 0 or above kMultimediaTimerMaximumDelay, or flags other than
// those above. One timer thread serves every timer of the process (started with the first timer,
// it stays); callbacks run one at a time.
MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
// Ends the timer: no callback of it starts afterwards. With TIME_KILL_SYNCHRONOUS, a callback of
// it that runs meanwhile has returned when this returns, unless the callback itself is the caller.
// A one-shot timer ends when its callback starts.
// MMSYSERR_INVALPARAM for an id that names no timer.
MMRESULT timeKillEvent(UINT timerId);
