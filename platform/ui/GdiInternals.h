// Internal to the platform library: the drawing objects and device contexts behind the GDI
// handles, and what the window painting gives a context to draw on.
#pragma once

#include "platform/ui/GdiText.h"

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::ui::fonts {
struct Face;
}

namespace platform::gdi {

// One lock over the object table, the contexts and the font system. It is taken before the kernel
// lock, never while that is held.
std::recursive_mutex& Mutex();

enum class Kind { Pen, Brush, Font, Bitmap };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
    bool stock = false;
};

struct PenObject : Object {
    static constexpr Kind kKind = Kind::Pen;
    PenObject() : Object(kKind) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct BrushObject : Object {
    static constexpr Kind kKind = Kind::Brush;
    BrushObject() : Object(kKind) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
};

struct FontObject : Object {
    static constexpr Kind kKind = Kind::Font;
    FontObject() : Object(kKind) {}
    LOGFONTW logFont;
    std::shared_ptr<const ui::fonts::Face> face;
};

// A 32-bit bitmap: pixels 0x00RRGGBB, rows top-down in memory unless bottomUp.
struct BitmapObject : Object {
    static constexpr Kind kKind = Kind::Bitmap;
    BitmapObject() : Object(kKind) {}
    ~BitmapObject() override;
    int width = 0;
    int height = 0;
    bool bottomUp = false;
    bool dibSection = false;
    std::vector<std::uint32_t> pixels;
    cairo_surface_t* surface = nullptr; // over pixels
    // Clears the unused top byte of the pixels of the rectangle (memory rows and columns, cut to the
    // bitmap) after cairo drew into it.
    void Normalize(const RECT& area);
};

std::shared_ptr<BitmapObject> NewBitmap(int width, int height, bool bottomUp);
HGDIOBJ Insert(std::shared_ptr<Object> object);
std::shared_ptr<Object> Lookup(HGDIOBJ handle);
// The object of the handle when it is one of T's kind, else null.
template <class T> std::shared_ptr<T> LookupAs(HGDIOBJ handle)
{
    std::shared_ptr<Object> object = Lookup(handle);
    if (!object || object->kind != T::kKind)
        return nullptr;
    return std::static_pointer_cast<T>(std::move(object));
}
// A brush handle, including (HBRUSH)(COLOR_x + 1); null for none or NULL_BRUSH.
std::shared_ptr<BrushObject> ResolveBrush(HBRUSH brush);
std::shared_ptr<FontObject> ResolveFont(HFONT font); // stock SYSTEM_FONT for null or unknown

// What a context draws on: the surface, where the context's device origin lies on it, and the
// part of the surface it may draw (surface coordinates). surface null: nowhere.
struct Target {
    cairo_surface_t* surface = nullptr; // referenced
    POINT origin;
    cairo_region_t* clip = nullptr;          // owned
    bool flipped = false;                    // a bottom-up bitmap: surface row 0 is the picture's last row
    int height = 0;                          // of the surface, for flipped
    std::function<void(const RECT&)> damage; // told the surface rectangle that was drawn
    std::shared_ptr<BitmapObject> bitmap;    // memory contexts
    void Reset();
};

struct DeviceContext {
    bool memory = false;
    HWND window = nullptr;
    bool wholeWindow = false;
    Target target;
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ font = nullptr;
    HGDIOBJ bitmap = nullptr;
    std::shared_ptr<PenObject> penObject;
    std::shared_ptr<BrushObject> brushObject;
    std::shared_ptr<FontObject> fontObject;
    int bkMode = OPAQUE;
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF textColor = 0;
    POINT position;
    POINT viewport;
    int stretchMode = BLACKONWHITE;
    bool drawn = false;
};

DeviceContext* FindDc(HDC dc);
// A context on the target (window contexts: filled by the window painting).
HDC NewDc(DeviceContext context);
void DeleteContext(HDC dc);

// The cairo context of a drawing operation: clipped and moved to the context's logical
// coordinates; the operation calls Done afterwards with the logical rectangle that holds everything
// it drew (null: unknown, everything its clip lets through at the end), so that a memory bitmap is
// finished in that part only.
cairo_t* Begin(DeviceContext& dc);
void Done(DeviceContext& dc, cairo_t* cr, const RECT* drawn = nullptr);
// What Done does once cairo is finished: area is what a memory bitmap finishes when drawn is null.
void Finish(DeviceContext& dc, const RECT* drawn, RECT area);
// Fills the rectangles (logical coordinates, cut to the context's clip) with the colour straight in
// the pixels of a top-down picture, as Begin, a fill of each and Done would (drawn, or else each
// rectangle, for Done); false, drawing nothing, for any other target.
bool FillDirect(DeviceContext& dc, const RECT* rects, std::size_t count, COLORREF color, const RECT* drawn = nullptr);
// The logical rectangle in surface coordinates.
RECT ToSurface(const DeviceContext& dc, const RECT& logical);

inline double Red(COLORREF c)
{
    return GetRValue(c) / 255.0;
}
inline double Green(COLORREF c)
{
    return GetGValue(c) / 255.0;
}
inline double Blue(COLORREF c)
{
    return GetBValue(c) / 255.0;
}
inline std::uint32_t ToPixel(COLORREF c)
{
    return (static_cast<std::uint32_t>(GetRValue(c)) << 16) | (static_cast<std::uint32_t>(GetGValue(c)) << 8) |
           GetBValue(c);
}
inline COLORREF FromPixel(std::uint32_t p)
{
    return RGB(static_cast<BYTE>((p >> 16) & 0xFF), static_cast<BYTE>((p >> 8) & 0xFF), static_cast<BYTE>(p & 0xFF));
}
void FillSurfaceRect(cairo_t* cr, const RECT& rect, COLORREF color);

} // namespace platform::gdi

namespace platform::ui::paint {

// Fills target for a context of the window (client area, or the whole window); false for an
// unknown window. Implemented by the window painting.
bool WindowTarget(HWND window, bool wholeWindow, gdi::Target& target);

} // namespace platform::ui::paint
