// Internal to the platform library: calls through thread queues and the window table that the
// message functions consult. Functions ending in Locked expect the kernel lock to be held.
#pragma once

#include "platform/win32/Window.h"

#include <cstdint>
#include <functional>

namespace platform::queue {

// The internal message that carries a queued call; DispatchMessageW runs it.
constexpr UINT WM_PLATFORM_CALL = 0xC0F1;

// Queues a call to thread tid. run executes on that thread when its message is dispatched; drop
// runs instead (on the thread that discards it) when the queue or apartment goes away first.
// False when the thread has no queue, or when accept (checked under the kernel lock, together
// with the queueing) answers false.
bool PostCall(DWORD tid, std::function<void()> run, std::function<void()> drop,
              const std::function<bool()>& accept = {});
// Discards the queued calls of thread tid, running their drop functions.
void DropCalls(DWORD tid);
void EnsureQueueLocked(DWORD tid);
bool HasQueueLocked(DWORD tid);
// Removes the queued messages of a window that is being destroyed.
void RemoveWindowMessagesLocked(DWORD tid, HWND window);

// Window timers, for the message functions. A due timer of thread tid that the filter takes
// (window, message range and PM_QS_ classes as PeekMessageW has them) gives its WM_TIMER; with
// remove the timer moves to its next period.
bool TakeDueTimerLocked(DWORD tid, HWND filter, UINT filterMin, UINT filterMax, DWORD classes, std::uint64_t now,
                        bool remove, MSG* message);
// The earliest due time of those timers; the largest value when there is none.
std::uint64_t NextTimerDueLocked(DWORD tid, HWND filter, UINT filterMin, UINT filterMax, DWORD classes);
void RemoveWindowTimersLocked(HWND window);
// Whether a window timer of thread tid is about to tick: one of a period of at most
// kShortTimerPeriod that has not ticked since it was set (a pane that clears itself, a first tick).
// Timers of longer periods are a screen's periodic work, or texts that stay for seconds.
constexpr std::uint64_t kShortTimerPeriod = 1000;
bool ShortTimerPendingLocked(DWORD tid);
// Whether thread tid has something to handle: a message, a queued call, a quit, input, painting
// or a due timer, whatever a filter would take.
bool QueueHoldsWorkLocked(DWORD tid, std::uint64_t now);

// An outside source of input for thread tid (the live display): drain runs on that thread in
// the message functions after SignalInputSource, which any thread may call, and wakes its waits.
void SetInputSource(DWORD tid, std::function<void()> drain);
void SignalInputSource(DWORD tid);
// Wakes the message waits of thread tid after a window's painting became due (kernel lock held).
void WakeForPaintLocked(DWORD tid);

// Hooks and keyboard state, for the message functions (kernel lock not held).
void RunGetMessageHooks(MSG* message, bool removed);
void TrackKeyState(const MSG& message);

// Window table, for the message functions.
DWORD WindowOwnerLocked(HWND window);
WNDPROC WindowProcLocked(HWND window);

} // namespace platform::queue
