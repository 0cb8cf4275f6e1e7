/*
 * Alternates two checks until a control is ready for the next step: a wait on the calling thread
 * until the other threads rest, then a look at the navigation tree on the frame thread. Both share
 * one deadline, and a tree still disabled sends the loop round again. The window helpers serve
 * that look and run on the frame thread.
 */
#include "tools/testframe/ControlSettling.h"

#include "platform/win32/Messages.h"
#include "platform/win32/Threads.h"
#include "tools/testframe/TestFrame.h"

#include <thread>

namespace testframe {

namespace {

std::wstring ClassName(HWND window)
{
    wchar_t name[128] = {};
    GetClassNameW(window, name, 128);
    return name;
}

} // namespace

void PumpWaitingMessages()
{
    MSG message;
    // The cap ends the loop even when handling one message brings the next, as with a window that
    // never validates its painted area and gets WM_PAINT again and again.
    for (int i = 0; i < 100000 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

HWND FindWindowOfClass(HWND root, const wchar_t* className, bool visibleOnly)
{
    for (HWND child = root ? GetWindow(root, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (visibleOnly && !IsWindowVisible(child))
            continue;
        if (ClassName(child) == className)
            return child;
        if (HWND found = FindWindowOfClass(child, className, visibleOnly))
            return found;
    }
    return nullptr;
}

HWND NavigationTree(HWND control)
{
    return FindWindowOfClass(control, L"ZelkNavigationArea", false);
}

Settling WaitUntilSettled(CTestFrame& frame, const std::wstring& invokeId, std::chrono::milliseconds limit)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + limit;
    for (;;) {
        // The cast drops fractions, so less than one millisecond left already counts as timed out.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0 || !platform::WaitUntilOtherThreadsRest(left))
            return Settling::TimedOut;
        // Once everything rests, the control tells whether it is in use; the look changes nothing.
        bool open = false;
        bool ready = false;
        frame.Thread().Run([&] {
            HWND control = frame.UIControlWindow(invokeId);
            open = control != nullptr;
            HWND tree = NavigationTree(control);
            ready = !tree || IsWindowEnabled(tree);
            return S_OK;
        });
        // Tested before ready, because a control without a window has no tree either and so leaves
        // ready true.
        if (!open)
            return Settling::Closed;
        if (ready)
            return Settling::Settled;
        // A tree kept out of use while everything rests waits for an outside event: looked at again.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace testframe
