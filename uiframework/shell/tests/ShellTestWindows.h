// Plain windows for the shell's tests: each logs the messages it receives, and a pump that runs the
// calling thread's queue (and so its message hooks).
#pragma once

#include "platform/ui/WindowManager.h"
#include "platform/ui/WindowMessages.h"

#include <vector>

namespace shelltest {

struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Every message that a window of the class "ShellTest.Window" received on this thread.
std::vector<Received>& ReceivedMessages();
std::vector<Received> ReceivedBy(HWND window, UINT message);

HWND CreateTestWindow(DWORD style, int x, int y, int width, int height, HWND parent = nullptr, DWORD exStyle = 0);
HWND CreateButton(HWND parent, int x, int y, DWORD extraStyle = WS_TABSTOP);

// Runs the queue until it is empty; the number of messages taken out.
int Pump();

} // namespace shelltest
