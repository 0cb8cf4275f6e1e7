// The etched vertical line that the column layouts draw between their columns.
#pragma once

#include "platform/win32/Window.h"

class IApplicationViewLayout;

// A one pixel wide etched line at (x, y) in the client coordinates of the view's window, or none
// when the view has no window.
HWND CreateDividerLine(IApplicationViewLayout* view, int x, int y, int height);
// Destroys the line when it still exists and empties the handle.
void DestroyDividerLine(HWND& line);
