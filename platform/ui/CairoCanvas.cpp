// Cairo drawing on device contexts.
#include "platform/ui/CairoCanvas.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/GdiInternals.h"

#include <cstdint>
#include <cstring>

namespace platform::ui {

namespace {

// The realised face of a font (null: DEFAULT_GUI_FONT); the gdi lock is held.
const fonts::Face* FaceOf(HFONT font)
{
    // The face is realised on first use and kept in the font object, so later calls reuse it. The
    // returned pointer is borrowed from that object.
    auto object = gdi::ResolveFont(font ? font : reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    if (!object)
        return nullptr;
    if (!object->face)
        object->face = fonts::Realize(object->logFont);
    return object->face.get();
}

} // namespace

bool DrawWithCairo(HDC dc, const std::function<void(cairo_t*)>& draw)
{
    // The mutex is recursive because draw runs under it and may call DrawFontText or
    // FontTextExtent, which lock it again.
    std::lock_guard<std::recursive_mutex> lock(gdi::Mutex());
    gdi::DeviceContext* context = gdi::FindDc(dc);
    if (!context)
        return false;
    cairo_t* cr = gdi::Begin(*context);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    // The save and restore pair undoes whatever source, clip or transform the callback sets.
    cairo_save(cr);
    draw(cr);
    cairo_restore(cr);
    gdi::Done(*context, cr);
    return true;
}

bool FillCheck(HDC dc, const RECT& rect, COLORREF even, COLORREF odd)
{
    std::lock_guard<std::recursive_mutex> lock(gdi::Mutex());
    gdi::DeviceContext* context = gdi::FindDc(dc);
    if (!context)
        return false;
    // An empty or inverted rectangle counts as drawn, but an unknown device context has already
    // failed above.
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return true;
    // Two pixels by two, repeated from the logical origin and taken pixel for pixel.
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 2, 2);
    // Cairo requires a flush before direct access to the pixels and a dirty mark after it.
    cairo_surface_flush(tile);
    unsigned char* data = cairo_image_surface_get_data(tile);
    const int stride = cairo_image_surface_get_stride(tile);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            // Pixel (1, 0) has sum 1 and gets odd at byte 4; pixel (1, 1) has sum 2 and gets even
            // at stride + 4.
            const std::uint32_t pixel = gdi::ToPixel((x + y) % 2 == 0 ? even : odd);
            std::memcpy(data + y * stride + x * 4, &pixel, sizeof pixel);
        }
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    // Repeating maps logical pixel (5, 2) to tile pixel (1, 0), which is odd like the sum 7. The
    // nearest filter keeps the two colours from blending.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_t* cr = gdi::Begin(*context);
    cairo_set_source(cr, pattern);
    cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    cairo_fill(cr);
    gdi::Done(*context, cr, &rect);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(tile);
    return true;
}

void DrawFontText(cairo_t* cr, HFONT font, double x, double y, const std::wstring& text)
{
    std::lock_guard<std::recursive_mutex> lock(gdi::Mutex());
    const fonts::Face* face = FaceOf(font);
    // A font without a face draws nothing and reports no error.
    if (face && !text.empty())
        fonts::Draw(cr, *face, x, y, text, -1);
}

SIZE FontTextExtent(HFONT font, const std::wstring& text, int* ascent)
{
    std::lock_guard<std::recursive_mutex> lock(gdi::Mutex());
    const fonts::Face* face = FaceOf(font);
    // The ascent is written even without a face, as 0, and the extent is then 0 by 0.
    if (ascent)
        *ascent = face ? face->ascent : 0;
    return face ? SIZE{fonts::TextWidth(*face, text), face->height} : SIZE{};
}

} // namespace platform::ui
