// Internal to the platform library: the font set (the Tahoma-metric font files, loaded once) and
// the realised faces that fonts draw and measure with. Callers hold the gdi lock.
//
// A text is shaped (laid out by pango) once and then kept: its width in one bounded cache, its
// shaped line, ready to draw again, in a smaller one; both are keyed by the face and the text (and
// the underlined character, for drawing).
#pragma once

#include "platform/ui/GdiText.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using PangoFontDescription = struct _PangoFontDescription;
using cairo_t = struct _cairo;

namespace platform::ui::fonts {

struct Face {
    ~Face();
    int id = 0; // of this face alone, for the caches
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
// The face that a context with the font selected draws with: the stock SYSTEM_FONT's for null or a
// handle of no font, as selecting it leaves a new context's font. The gdi lock is held.
const Face& FaceOfSelected(HFONT font);
// The advance width of the text, in whole pixels.
int TextWidth(const Face& face, const std::wstring& text);
// Draws the text in the current source colour of cr with its cell's top-left corner at (x, y) in
// the user space of cr, turned by the face's escapement around that corner; the character at
// underline (an index into text, or -1) is underlined.
void Draw(cairo_t* cr, const Face& face, double x, double y, const std::wstring& text, int underline);
// Empty when the font files are there; else the start-up error.
std::string Missing();

// The bounds of the caches: texts whose widths are kept, and texts kept shaped for drawing.
constexpr std::size_t kKeptWidths = 2048;
constexpr std::size_t kKeptWidthCharacters = 65536;
constexpr std::size_t kKeptLines = 256;
constexpr std::size_t kKeptLineCharacters = 16384;

// What has been shaped since the font set was loaded, and what the caches hold now.
struct ShapingCounts {
    std::uint64_t texts = 0;
    std::uint64_t characters = 0;
    std::size_t keptWidths = 0;
    std::size_t keptLines = 0;
};
ShapingCounts Counts();

} // namespace platform::ui::fonts
