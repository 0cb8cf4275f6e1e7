// Internal to the platform library: calls through thread queues and the window table that the
// message functions consult. Functions ending in Locked expect the kernel lock to be held.
#pragma once

#include "platform/win32/Window.h"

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

// Window table, for the message functions.
DWORD WindowOwnerLocked(HWND window);
WNDPROC WindowProcLocked(HWND window);

} // namespace platform::queue
