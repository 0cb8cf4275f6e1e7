#include "dtmframework/foundation/MessageLoop.h"

#include "platform/win32/Clock.h"
#include "platform/win32/Messages.h"

namespace Threading {

namespace {

bool IsUserInput(UINT message)
{
    return (message >= 0x0100 && message <= 0x0109) || (message >= 0x0200 && message <= 0x020D);
}

} // namespace

void PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (IsUserInput(msg.message))
            continue; // the user cannot type or click into the thread's windows while it waits
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

DWORD WaitForObjectsWithMessageLoop(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    DWORD remaining = milliseconds;
    for (;;) {
        DWORD result = MsgWaitForMultipleObjects(count, handles, waitAll, remaining, 0x04FF);
        if (result != WAIT_OBJECT_0 + count)
            return result;
        PumpMessages();
        if (milliseconds == INFINITE)
            continue;
        DWORD elapsed = GetTickCount() - start; // unsigned: the tick count may wrap
        if (elapsed >= milliseconds)
            return WAIT_TIMEOUT;
        remaining = milliseconds - elapsed;
    }
}

bool WaitForObjectWithMessageLoop(HANDLE handle, DWORD milliseconds)
{
    return WaitForObjectsWithMessageLoop(1, &handle, false, milliseconds) == WAIT_OBJECT_0;
}

DWORD PumpingWait(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds)
{
    return WaitForObjectsWithMessageLoop(count, handles, waitAll, milliseconds);
}

bool WaitForSingleHandle(HANDLE handle, DWORD milliseconds)
{
    return WaitForObjectWithMessageLoop(handle, milliseconds);
}

} // namespace Threading
