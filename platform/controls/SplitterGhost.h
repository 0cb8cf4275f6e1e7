// Internal to the platform library: the outline of a splitter bar while it is dragged without live
// resizing, a child window on top of the splitter's panes drawn in a fine check of the shadow and
// face colours; it takes no mouse input.
#pragma once

#include "platform/win32/Window.h"

namespace platform::controls {

HWND CreateSplitterGhost(HWND splitter, const RECT& bar);

} // namespace platform::controls
