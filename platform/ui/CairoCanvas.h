// Drawing with cairo on a device context, for windows that draw shapes GDI does not have (the hosted
// components' dials, discs, curves and pages): the cairo context draws where the device context
// draws, in its logical coordinates, clipped as it is clipped; text goes through the platform's one
// font, as GDI text does.
#pragma once

#include "platform/ui/GdiText.h"

#include <cairo.h>

#include <functional>
#include <string>

namespace platform::ui {

// Calls draw with a cairo context on what the device context draws on (antialiasing on, nothing
// else set); false, without calling it, for an unknown device context. The callback may use the
// text functions below but no other GDI function.
bool DrawWithCairo(HDC dc, const std::function<void(cairo_t*)>& draw);
// Fills the rectangle (logical coordinates) with a fine check of two colours, in one drawing: even
// where the sum of a pixel's logical coordinates is even, odd where it is odd (the track of a
// scroll bar, a checked toolbar button). false for an unknown device context.
bool FillCheck(HDC dc, const RECT& rect, COLORREF even, COLORREF odd);
// Draws the text in the font (null: DEFAULT_GUI_FONT) in the current source colour of cr, with
// the top-left corner of its cell at (x, y) of cr's user space.
void DrawFontText(cairo_t* cr, HFONT font, double x, double y, const std::wstring& text);
// The width of the text in the font and the font's cell height, in pixels; the ascent, when
// asked for, is the distance from the cell's top to the base line.
SIZE FontTextExtent(HFONT font, const std::wstring& text, int* ascent = nullptr);

} // namespace platform::ui
