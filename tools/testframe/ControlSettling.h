// Waiting until a control open in the test frame has settled: its navigation tree in use again (the
// identity check and upload that going online runs keep it disabled), nothing waiting on the frame
// thread, and no call reaching the frame for a quiet while. A screen that reads the device
// periodically is never that quiet: after a while, a short pause between two readings will do.
//
//     if (WaitUntilSettled(frame, invokeId, kSettleAfterOpening) != Settling::Settled) ...
#pragma once

#include "platform/win32/Window.h"

#include <chrono>
#include <string>

namespace testframe {

class CTestFrame;

struct SettleTimes {
    // How long nothing may happen.
    std::chrono::milliseconds quiet;
    // The longest wait.
    std::chrono::seconds limit;
    // After this time the pause between two periodic readings is quiet enough.
    std::chrono::seconds periodicAfter{10};
    std::chrono::milliseconds quietBetweenReadings{300};
};

// After opening, the start may wait for the DTM before the identity check and upload begin.
inline constexpr SettleTimes kSettleAfterOpening{std::chrono::milliseconds(3000), std::chrono::seconds(120)};
inline constexpr SettleTimes kSettleAfterSelecting{std::chrono::milliseconds(1000), std::chrono::seconds(60)};

enum class Settling { Settled, Closed, TimedOut };

// From a thread other than the frame's; Closed when the control's window went away meanwhile.
Settling WaitUntilSettled(CTestFrame& frame, const std::wstring& invokeId, const SettleTimes& times);

// On the frame thread: handles the thread's waiting messages.
void PumpWaitingMessages();
// On the frame thread: the first descendant of the class, depth first; with visibleOnly, one that
// is shown (and every window on the way to it).
HWND FindWindowOfClass(HWND root, const wchar_t* className, bool visibleOnly);
// The control's navigation tree, shown or hidden; none when it has no tree.
HWND NavigationTree(HWND control);

} // namespace testframe
