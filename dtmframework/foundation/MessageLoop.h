// Waits that keep a thread's windows and apartment responsive by pumping its messages.
#pragma once

#include "platform/win32/Synchronization.h"

namespace Threading {

// Removes and handles every waiting message of the calling thread. Keyboard (0x0100-0x0109) and
// mouse (0x0200-0x020D) input is removed and dropped; everything else is translated and
// dispatched, except WM_QUIT, which is posted again so that the thread's own loop still ends.
void PumpMessages();

// As WaitForMultipleObjects, pumping messages meanwhile: WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i,
// WAIT_FAILED, or WAIT_TIMEOUT when the time is up. A WM_QUIT that arrives meanwhile is posted again
// when the wait ends.
DWORD WaitForObjectsWithMessageLoop(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds);
// True only when the handle was signalled (not abandoned, not timed out, no failure).
bool WaitForObjectWithMessageLoop(HANDLE handle, DWORD milliseconds);

// Whether the calling thread is a single-threaded apartment, whose queue serves the calls of other
// threads (a frame's thread holds many DTMs): a wait there holds up every wait that runs inside it.
bool IsSingleThreadedApartment();

// The same two waits under the names their callers use.
DWORD PumpingWait(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds);
bool WaitForSingleHandle(HANDLE handle, DWORD milliseconds);

} // namespace Threading
