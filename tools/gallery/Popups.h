// The picture of a gallery window with the pop-up windows it owns (a dropped list, a calendar, a
// tooltip, a menu) drawn over it where they are on the screen.
#pragma once

#include "platform/ui/RenderedImage.h"
#include "platform/win32/Window.h"

namespace gallery {

// The window and its visible popups, drawn bottom first on a picture that holds them all; the
// desktop colour where none lies.
platform::RenderedImage RenderWithPopups(HWND gallery);

} // namespace gallery
