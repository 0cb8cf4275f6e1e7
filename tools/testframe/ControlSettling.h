// Waiting until a control open in the test frame has settled, on what the DTM and the control
// report: every thread of the platform rests (the DTM's worker has no request left and waits for no
// device answer, its notifications are delivered, the frame thread has no message, painting or
// timer to handle and no timer of the window system is about to tick; the periodic timers of a
// screen, its cyclic reads, dashboard and chart, go on), and the control's navigation tree is in
// use again (the identity check and upload that going online runs keep it disabled).
//
//     if (WaitUntilSettled(frame, invokeId, kSettleAfterOpening) != Settling::Settled) ...
#pragma once

#include "platform/win32/Window.h"

#include <chrono>
#include <string>

namespace testframe {

class CTestFrame;

// The longest waits: after opening, the start may run the identity check and the upload.
inline constexpr std::chrono::seconds kSettleAfterOpening{120};
inline constexpr std::chrono::seconds kSettleAfterSelecting{60};

enum class Settling { Settled, Closed, TimedOut };

// From a thread other than the frame's; Closed when the control's window went away meanwhile.
Settling WaitUntilSettled(CTestFrame& frame, const std::wstring& invokeId, std::chrono::milliseconds limit);

// On the frame thread: handles the thread's waiting messages.
void PumpWaitingMessages();
// On the frame thread: the first descendant of the class, depth first; with visibleOnly, one that
// is shown (and every window on the way to it).
HWND FindWindowOfClass(HWND root, const wchar_t* className, bool visibleOnly);
// The control's navigation tree, shown or hidden; none when it has no tree.
HWND NavigationTree(HWND control);

} // namespace testframe
