// Cairo drawing on device contexts.
#include "platform/ui/CairoCanvas.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/GdiInternals.h"

namespace platform::ui {

namespace {

// The realised face of a font (null: DEFAULT_GUI_FONT); the gdi lock is held.
const fonts::Face* FaceOf(HFONT font)
{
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
    std::lock_guard<std::recursive_mutex> lock(gdi::Mutex());
    gdi::DeviceContext* context = gdi::FindDc(dc);
    if (!context)
        return false;
    cairo_t* cr = gdi::Begin(*context);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_save(cr);
    draw(cr);
    cairo_restore(cr);
    gdi::Done(*context, cr);
    return true;
}

void DrawFontText(cairo_t* cr, HFONT font, double x, double y, const std::wstring& text)
{
    std::lock_guard<std::recursive_mutex> lock(gdi::Mutex());
    const fonts::Face* face = FaceOf(font);
    if (face && !text.empty())
        fonts::Draw(cr, *face, x, y, text, -1);
}

SIZE FontTextExtent(HFONT font, const std::wstring& text, int* ascent)
{
    std::lock_guard<std::recursive_mutex> lock(gdi::Mutex());
    const fonts::Face* face = FaceOf(font);
    if (ascent)
        *ascent = face ? face->ascent : 0;
    return face ? SIZE{fonts::TextWidth(*face, text), face->height} : SIZE{};
}

} // namespace platform::ui
