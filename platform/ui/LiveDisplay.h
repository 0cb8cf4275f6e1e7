// The live back end: while it is open, every visible top-level window of the thread that opened it
// shows in a real X11 window of its size and place. The window system paints into a picture of the
// window as it always does; what is drawn is copied to the X window, which is repainted from that
// picture when X exposes it. X mouse and keyboard events go through the input path
// (platform/ui/Input.h); the X connection wakes the thread's message waits, and its events are
// handled inside them. An X window that another client destroys is a window the user closed
// (WM_CLOSE for one with a caption; a window that stays shows again in a new X window); X errors of
// the connection never end the process, and a broken connection closes every window.
#pragma once

#include "platform/win32/Window.h"

#include <string>

namespace platform::ui {

class LiveDisplay {
public:
    // Connects to the X server (null: $DISPLAY) for the calling thread; false with a message when it
    // cannot. Already open: true.
    static bool Open(const char* display = nullptr, std::string* error = nullptr);
    // Closes the X windows and the connection (on the thread that opened it).
    static void Close();
    static bool IsOpen();
    // Whether the open connection broke (its server ended, or a client killed it).
    static bool ConnectionLost();
    // The X window that shows a top-level window; 0 when there is none.
    static unsigned long XWindowOf(HWND window);
    // Sends what is pending to the X server and waits until it has handled it.
    static void Sync();
};

} // namespace platform::ui
