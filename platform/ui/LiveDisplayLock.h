// The display's own lock of Xlib, apart from the platform's headers, whose names clash with Xlib's
// internal ones.
#pragma once

#include <X11/Xlib.h>

namespace platform::ui::live {

// Takes the display's lock (not the one of XLockDisplay) for the thread.
void RetakeDisplayLock(Display* display);

} // namespace platform::ui::live
