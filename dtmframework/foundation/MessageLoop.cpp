#include "dtmframework/foundation/MessageLoop.h"

#include "platform/com/Apartment.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Messages.h"

namespace Threading {

namespace {

bool IsUserInput(UINT message)
{
    return (message >= 0x0100 && message <= 0x0109) || (message >= 0x0200 && message <= 0x020D);
}

// Handles every waiting message; a WM_QUIT is not dispatched (that would lose it) but taken aside
// for the thread's own message loop: true, with its exit code. With handles, it stops after the
// message that left them signalled (their wait result in signalled), so that a wait ends while
// messages keep coming.
bool PumpKeepingQuit(int& quitCode, DWORD count = 0, const HANDLE* handles = nullptr, bool waitAll = false,
                     DWORD* signalled = nullptr)
{
    bool quit = false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quit = true;
            quitCode = static_cast<int>(msg.wParam);
            continue;
        }
        if (IsUserInput(msg.message))
            continue; // the user cannot type or click into the thread's windows while it waits
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (count) {
            const DWORD result = WaitForMultipleObjects(count, handles, waitAll, 0);
            if (result != WAIT_TIMEOUT) {
                *signalled = result;
                break;
            }
        }
    }
    return quit;
}

} // namespace

void PumpMessages()
{
    int quitCode = 0;
    if (PumpKeepingQuit(quitCode))
        PostQuitMessage(quitCode);
}

DWORD WaitForObjectsWithMessageLoop(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    DWORD remaining = milliseconds;
    bool quit = false;
    int quitCode = 0;
    DWORD result;
    for (;;) {
        result = MsgWaitForMultipleObjects(count, handles, waitAll, remaining, 0x04FF);
        if (result != WAIT_OBJECT_0 + count)
            break;
        DWORD signalled = WAIT_TIMEOUT;
        quit = PumpKeepingQuit(quitCode, count, handles, waitAll, &signalled) || quit;
        if (signalled != WAIT_TIMEOUT) {
            result = signalled;
            break;
        }
        if (milliseconds == INFINITE)
            continue;
        DWORD elapsed = GetTickCount() - start; // unsigned: the tick count may wrap
        if (elapsed >= milliseconds) {
            result = WAIT_TIMEOUT;
            break;
        }
        remaining = milliseconds - elapsed;
    }
    // A quit that came while waiting ends the thread's own loop once the wait is over.
    if (quit)
        PostQuitMessage(quitCode);
    return result;
}

bool WaitForObjectWithMessageLoop(HANDLE handle, DWORD milliseconds)
{
    return WaitForObjectsWithMessageLoop(1, &handle, false, milliseconds) == WAIT_OBJECT_0;
}

bool IsSingleThreadedApartment()
{
    return platform::KindOf(platform::CurrentApartment()) == platform::ApartmentKind::SingleThreaded;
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
