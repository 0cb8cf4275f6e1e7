/*
 * Takes the display's internal lock with LockDisplay, which does nothing for a display without
 * lock functions.
 */
#include "platform/ui/LiveDisplayLock.h"

#include <X11/Xlibint.h>

namespace platform::ui::live {

void RetakeDisplayLock(Display* display)
{
    LockDisplay(display);
}

} // namespace platform::ui::live
