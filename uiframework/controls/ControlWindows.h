// The small windows the labelled controls make around their main window.
#pragma once

#include "platform/ui/Gdi.h"
#include "platform/win32/Window.h"

namespace controls {

// The stock DEFAULT_GUI_FONT of the controls' texts.
HFONT GuiFont();
// A child window of the class with DEFAULT_GUI_FONT and no text.
HWND CreateChild(const wchar_t* className, DWORD style, int x, int y, int width, int height, HWND parent,
                 DWORD exStyle = 0);
// Destroys the window when it exists and forgets it.
void DestroyChild(HWND& window);
// The window's rectangle in its parent's client coordinates.
RECT PlaceInParent(HWND window);

} // namespace controls
