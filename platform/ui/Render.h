// Rendering a window tree into a picture: the window (shown or not) and its visible descendants
// paint as they would on screen, through WM_NCPAINT, WM_ERASEBKGND and WM_PAINT (windows that
// paint through WM_PRINTCLIENT forward to it themselves), clipped by WS_CLIPCHILDREN and
// WS_CLIPSIBLINGS. Runs on the thread that owns the windows.
#pragma once

#include "platform/ui/RenderedImage.h"

#include <string>

namespace platform {

// The picture of the window's rectangle; empty for an unknown window.
RenderedImage RenderWindow(HWND window);
// Renders and writes a PNG file; false with a message when the window is unknown or the file cannot
// be written.
bool RenderWindowToPng(HWND window, const std::string& path, std::string* error = nullptr);

} // namespace platform
