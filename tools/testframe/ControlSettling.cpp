#include "tools/testframe/ControlSettling.h"

#include "platform/win32/Messages.h"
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

Settling WaitUntilSettled(CTestFrame& frame, const std::wstring& invokeId, const SettleTimes& times)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto lastChange = start;
    std::size_t lastCalls = frame.Recorder().Count();
    for (;;) {
        bool busy = true;
        bool open = false;
        frame.Thread().Run([&] {
            PumpWaitingMessages();
            HWND control = frame.UIControlWindow(invokeId);
            open = control != nullptr;
            // The identity check and upload of a control keep its tree out of use while they run.
            HWND tree = NavigationTree(control);
            MSG waiting;
            busy = (tree && !IsWindowEnabled(tree)) || PeekMessageW(&waiting, nullptr, 0, 0, PM_NOREMOVE);
            return S_OK;
        });
        if (!open)
            return Settling::Closed;
        const auto now = Clock::now();
        const std::size_t calls = frame.Recorder().Count();
        if (busy || calls != lastCalls) {
            lastChange = now;
            lastCalls = calls;
        }
        const auto quiet = now - start >= times.periodicAfter ? times.quietBetweenReadings : times.quiet;
        if (now - lastChange >= quiet)
            return Settling::Settled;
        if (now - start >= times.limit)
            return Settling::TimedOut;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace testframe
