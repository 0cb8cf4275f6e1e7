// Internal to the platform library: the font set (the Tahoma-metric font files, loaded once) and
// the realised faces that fonts draw and measure with. Callers hold the gdi lock.
#pragma once

#include "platform/ui/GdiText.h"

#include <cairo.h>

#include <memory>
#include <string>

using PangoFontDescription = struct _PangoFontDescription;

namespace platform::ui::fonts {

struct Face {
    ~Face();
    PangoFontDescription* description = nullptr;
    int em = 0;      // character height in pixels
    int ascent = 0;  // the font's Windows ascent at em, rounded
    int descent = 0; // the font's Windows descent at em, rounded
    int height = 0;  // ascent + descent: the cell height
    int averageWidth = 0;
    int baseUnitX = 0; // dialog base unit: (width of "A".."Z" "a".."z" / 26 + 1) / 2
    int escapement = 0;
    bool underline = false;
    bool bold = false;
};

// The face of a logical font; every face name means the platform's one font.
std::shared_ptr<const Face> Realize(const LOGFONTW& font);
// The advance width of the text, in whole pixels.
int TextWidth(const Face& face, const std::wstring& text);
// Draws the text in the current source colour of cr with its cell's top-left corner at (x, y) in
// the user space of cr, turned by the face's escapement around that corner; the character at
// underline (an index into text, or -1) is underlined.
void Draw(cairo_t* cr, const Face& face, double x, double y, const std::wstring& text, int underline);
// Empty when the font files are there; else the start-up error.
std::string Missing();

} // namespace platform::ui::fonts
