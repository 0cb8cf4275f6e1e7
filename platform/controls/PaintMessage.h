// Internal to the platform library: the painting messages, answered alike by every control.
#pragma once

#include "platform/ui/Painting.h"

namespace platform::controls {

// WM_PAINT (between BeginPaint and EndPaint) or WM_PRINTCLIENT (into the device context it hands) of
// the window, drawn by paint(HDC); 0, the answer to both.
template <class Paint> LRESULT PaintMessage(HWND window, UINT message, WPARAM wParam, Paint&& paint)
{
    if (message == WM_PRINTCLIENT) {
        paint(reinterpret_cast<HDC>(wParam));
        return 0;
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    paint(dc);
    EndPaint(window, &ps);
    return 0;
}

} // namespace platform::controls
