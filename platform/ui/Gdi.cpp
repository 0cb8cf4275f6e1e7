// Drawing objects, device contexts, system colours, lines, fills and bitmap transfers.
#include "platform/ui/Gdi.h"

#include "platform/ui/GdiInternals.h"
#include "platform/win32/ErrorMessages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

using namespace platform;
using namespace platform::gdi;

namespace {

// Hands out pens, brushes, fonts, bitmaps and device contexts as integer handles, keeps what they
// stand for in these tables, and draws through the contexts onto cairo surfaces. Drawing calls
// take the lock, find the context, then either write pixels directly (FillDirect) or go from Begin
// to Done; both ways end in Finish, which clears the spare byte of bitmap pixels. A context holds
// its selected objects by shared pointer as well as by handle, so deleting a handle leaves the
// context able to draw. The tables are shared by all threads and must be touched under Mutex(),
// which is recursive because the functions here call each other while holding it.
struct Tables {
    // Shared ownership: the table holds one reference, and contexts or callers in the middle of an
    // operation may hold more. Erasing an entry therefore ends the handle, not necessarily the
    // object.
    std::unordered_map<std::uintptr_t, std::shared_ptr<Object>> objects;
    // Sole ownership: the raw pointers that FindDc returns point into these entries and dangle
    // once DeleteContext has run for the handle.
    std::unordered_map<std::uintptr_t, std::unique_ptr<DeviceContext>> contexts;
    // Objects and contexts count up from separate bases in steps of 4, and a value is not reused
    // after deletion. The ranges stay apart for the first 67,108,864 objects (0x10000000 / 4),
    // which GetObjectType relies on to tell the two sorts of handle apart. Both bases are far
    // above 1 to 31, the values ResolveBrush reads as system colours.
    std::uintptr_t nextObject = 0x40000000u;
    std::uintptr_t nextContext = 0x50000000u;
    // Indexed by the stock constants, with slot 19 used for the 1x1 bitmap of new memory contexts.
    // Slots that EnsureStockLocked doesn't fill stay null.
    std::array<HGDIOBJ, 20> stock{};
    // One brush for each kPalette entry at the same index, so the two arrays must keep the same
    // length.
    std::array<HBRUSH, 31> sysBrushes{};
    // The objects a new context starts with.
    std::shared_ptr<PenObject> defaultPen;
    std::shared_ptr<BrushObject> defaultBrush;
    std::shared_ptr<FontObject> defaultFont;
};

// The tables are created on first use and never destroyed, so code that runs during static
// destruction can still look up and release handles.
Tables& T()
{
    static auto* tables = new Tables;
    return *tables;
}

// Position is meaning here: entry i is the colour for system index i, so an entry can't be moved
// or dropped without shifting those after it. RGB puts red in the lowest byte, which makes RGB(10,
// 36, 106) the value 0x006A240A.
constexpr std::array<COLORREF, 31> kPalette = {
    RGB(212, 208, 200), // COLOR_SCROLLBAR
    RGB(58, 110, 165),  // COLOR_BACKGROUND
    RGB(10, 36, 106),   // COLOR_ACTIVECAPTION
    RGB(128, 128, 128), // COLOR_INACTIVECAPTION
    RGB(212, 208, 200), // COLOR_MENU
    RGB(255, 255, 255), // COLOR_WINDOW
    RGB(0, 0, 0),       // COLOR_WINDOWFRAME
    RGB(0, 0, 0),       // COLOR_MENUTEXT
    RGB(0, 0, 0),       // COLOR_WINDOWTEXT
    RGB(255, 255, 255), // COLOR_CAPTIONTEXT
    RGB(212, 208, 200), // COLOR_ACTIVEBORDER
    RGB(212, 208, 200), // COLOR_INACTIVEBORDER
    RGB(128, 128, 128), // COLOR_APPWORKSPACE
    RGB(10, 36, 106),   // COLOR_HIGHLIGHT
    RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
    RGB(212, 208, 200), // COLOR_BTNFACE
    RGB(128, 128, 128), // COLOR_BTNSHADOW
    RGB(128, 128, 128), // COLOR_GRAYTEXT
    RGB(0, 0, 0),       // COLOR_BTNTEXT
    RGB(212, 208, 200), // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),    // COLOR_3DDKSHADOW
    RGB(212, 208, 200), // COLOR_3DLIGHT
    RGB(0, 0, 0),       // COLOR_INFOTEXT
    RGB(255, 255, 225), // COLOR_INFOBK
    RGB(181, 181, 181), // 25
    RGB(0, 0, 128),     // COLOR_HOTLIGHT
    RGB(166, 202, 240), // COLOR_GRADIENTACTIVECAPTION
    RGB(192, 192, 192), // COLOR_GRADIENTINACTIVECAPTION
    RGB(10, 36, 106),   // COLOR_MENUHILIGHT
    RGB(212, 208, 200), // COLOR_MENUBAR
};

// Registers an object under the next free handle; the caller already holds the lock. The first
// object gets 0x40000000, the second 0x40000004.
HGDIOBJ InsertLocked(std::shared_ptr<Object> object)
{
    const std::uintptr_t value = T().nextObject;
    T().nextObject += 4;
    T().objects.emplace(value, std::move(object));
    return reinterpret_cast<HGDIOBJ>(value);
}

// The stock flag is what makes DeleteObject leave the brush in the table. The system colour
// brushes are made here too, so they are kept in the same way.
HGDIOBJ StockBrush(COLORREF color, UINT style = BS_SOLID)
{
    auto brush = std::make_shared<BrushObject>();
    brush->stock = true;
    brush->color = color;
    brush->style = style;
    return InsertLocked(brush);
}

HGDIOBJ StockPen(COLORREF color, int style = PS_SOLID)
{
    auto pen = std::make_shared<PenObject>();
    pen->stock = true;
    pen->color = color;
    pen->style = style;
    return InsertLocked(pen);
}

// Height follows the LOGFONT convention: a positive value is the cell height, a negative one the
// character height without internal leading. Hence 16 for the system font asks for a 16-pixel cell
// and -11 for the GUI font asks for 11-pixel characters.
HGDIOBJ StockFont(LONG height, LONG weight, const wchar_t* face)
{
    auto font = std::make_shared<FontObject>();
    font->stock = true;
    font->logFont.lfHeight = height;
    font->logFont.lfWeight = weight;
    font->logFont.lfCharSet = DEFAULT_CHARSET;
    // At most LF_FACESIZE - 1 characters are copied, which leaves the last element for the
    // terminating zero.
    std::wcsncpy(font->logFont.lfFaceName, face, LF_FACESIZE - 1);
    return InsertLocked(font);
}

// Stock objects, made once (gdi lock held).
void EnsureStockLocked()
{
    // The white brush is the first slot filled and serves as the "already done" mark. The lock
    // held by the caller keeps another thread from seeing the set half made.
    if (T().stock[WHITE_BRUSH])
        return;
    auto& s = T().stock;
    s[WHITE_BRUSH] = StockBrush(RGB(255, 255, 255));
    s[LTGRAY_BRUSH] = StockBrush(RGB(192, 192, 192));
    s[GRAY_BRUSH] = StockBrush(RGB(128, 128, 128));
    s[DKGRAY_BRUSH] = StockBrush(RGB(64, 64, 64));
    s[BLACK_BRUSH] = StockBrush(RGB(0, 0, 0));
    // BS_NULL makes ResolveBrush return no object, so the colour given here is not painted.
    s[NULL_BRUSH] = StockBrush(0, BS_NULL);
    s[WHITE_PEN] = StockPen(RGB(255, 255, 255));
    s[BLACK_PEN] = StockPen(RGB(0, 0, 0));
    s[NULL_PEN] = StockPen(0, PS_NULL);
    // The system font of a context that has no other: bold, with a 16-pixel cell.
    s[SYSTEM_FONT] = StockFont(16, FW_BOLD, L"System");
    s[DEFAULT_GUI_FONT] = StockFont(-11, FW_NORMAL, L"MS Shell Dlg");
    // These are separate objects from the stock brushes above, even where the colours agree, such
    // as the white of index 5.
    for (std::size_t i = 0; i < kPalette.size(); ++i)
        T().sysBrushes[i] = static_cast<HBRUSH>(StockBrush(kPalette[i]));
    // A default bitmap for memory contexts.
    auto bitmap = NewBitmap(1, 1, false);
    // Marked by hand because NewBitmap makes ordinary bitmaps; without the flag DeleteObject would
    // drop the bitmap that CreateCompatibleDC selects into each new memory context.
    bitmap->stock = true;
    s[19] = InsertLocked(bitmap);
    // The typed pointers are kept so that SelectDefaults can fill a context without three table
    // lookups. They have to be taken after the slots above are filled.
    T().defaultPen = LookupAs<PenObject>(s[BLACK_PEN]);
    T().defaultBrush = LookupAs<BrushObject>(s[WHITE_BRUSH]);
    T().defaultFont = LookupAs<FontObject>(s[SYSTEM_FONT]);
}

// Gives -1, 0 or 1 from the two comparisons, without a branch.
int Sign(int v)
{
    return (v > 0) - (v < 0);
}

// Sets handle and object together for pen, brush and font; the two must name the same thing, since
// GetCurrentObject reports the handle while drawing uses the object. The lock must be held, as
// stock objects may be made here.
void SelectDefaults(DeviceContext& dc)
{
    EnsureStockLocked();
    dc.pen = T().stock[BLACK_PEN];
    dc.brush = T().stock[WHITE_BRUSH];
    dc.font = T().stock[SYSTEM_FONT];
    dc.penObject = T().defaultPen;
    dc.brushObject = T().defaultBrush;
    dc.fontObject = T().defaultFont;
}

// Points a memory context at a bitmap, with the whole bitmap as its clip. The old target is
// released first. A bitmap without a surface (zero width or height) leaves surface and clip null,
// and drawing into the context then has no effect.
void SetMemoryTarget(DeviceContext& dc, const std::shared_ptr<BitmapObject>& bitmap)
{
    dc.target.Reset();
    dc.target.bitmap = bitmap;
    if (!bitmap || !bitmap->surface)
        return;
    // The target takes its own cairo reference, which Target::Reset gives back. The pixels belong
    // to the bitmap, so the target holds that by shared pointer too.
    dc.target.surface = cairo_surface_reference(bitmap->surface);
    // A bottom-up bitmap stores its top row last in memory, so coordinates have to be mirrored for
    // it in Begin, SourcePattern, Finish and GetPixel.
    dc.target.flipped = bitmap->bottomUp;
    dc.target.height = bitmap->height;
    cairo_rectangle_int_t all{0, 0, bitmap->width, bitmap->height};
    dc.target.clip = cairo_region_create_rectangle(&all);
}

// Pixels of one 1-pixel line, the end excluded (Bresenham).
void LinePixels(cairo_t* cr, int x0, int y0, int x1, int y1)
{
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = Sign(x1 - x0);
    const int sy = Sign(y1 - y0);
    if (dy == 0) {
        // Going left, the excluded end is the smaller x, so the strip starts one further right.
        // From x 5 to 2 it starts at 3 and is 3 wide: pixels 3, 4 and 5, with 2 left out.
        cairo_rectangle(cr, std::min(x0, x1) + (sx < 0 ? 1 : 0), y0, dx, 1);
        return;
    }
    if (dx == 0) {
        cairo_rectangle(cr, x0, std::min(y0, y1) + (sy < 0 ? 1 : 0), 1, -dy);
        return;
    }
    // dy is kept negative, so one error term serves both axes. From (0,0) to (2,1): dx 2, dy -1,
    // error 1. The first pass marks (0,0) and steps both ways to (1,1) with error 2; the second
    // marks (1,1) and steps only x to (2,1), where the loop ends without marking it.
    int error = dx + dy;
    int x = x0;
    int y = y0;
    while (!(x == x1 && y == y1)) {
        cairo_rectangle(cr, x, y, 1, 1);
        // Both tests use the value from before either step. Reading error again after the x step
        // would change when y moves and the walk could miss its end point.
        const int e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            x += sx;
        }
        if (e2 <= dx) {
            error += dx;
            y += sy;
        }
    }
}

// The source of a transfer: the surface and the matrix from source logical coordinates to it.
bool SourcePattern(DeviceContext& src, int sx, int sy, cairo_pattern_t*& pattern)
{
    if (!src.target.surface)
        return false;
    pattern = cairo_pattern_create_for_surface(src.target.surface);
    cairo_matrix_t m;
    // Source logical point -> surface point.
    const double ox = src.target.origin.x + src.viewport.x;
    const double oy = src.target.origin.y + src.viewport.y;
    if (src.target.flipped)
        cairo_matrix_init(&m, 1, 0, 0, -1, ox + sx, src.target.height - (oy + sy));
    else
        cairo_matrix_init_translate(&m, ox + sx, oy + sy);
    cairo_pattern_set_matrix(pattern, &m);
    return true;
}

} // namespace

namespace platform::gdi {

// Recursive because locked functions call others that lock again: FillRects calls FillRect, which
// calls FindDc, ResolveBrush and Lookup. Like the tables, the mutex is never destroyed.
std::recursive_mutex& Mutex()
{
    static auto* mutex = new std::recursive_mutex;
    return *mutex;
}

// The destructor body runs before the members are destroyed, so the surface is released while the
// pixel buffer it points into still exists.
BitmapObject::~BitmapObject()
{
    if (surface)
        cairo_surface_destroy(surface);
}

// Clears the top byte of each pixel in the area, which cairo and FillDirect may set to 0xFF, so
// the buffer holds plain 0x00RRGGBB values. The area is in stored rows and columns, not logical
// coordinates; it is cut to the bitmap, and an empty result does nothing.
void BitmapObject::Normalize(const RECT& area)
{
    if (!surface)
        return;
    const LONG left = std::max<LONG>(area.left, 0);
    const LONG top = std::max<LONG>(area.top, 0);
    const LONG right = std::min<LONG>(area.right, width);
    const LONG bottom = std::min<LONG>(area.bottom, height);
    if (left >= right || top >= bottom)
        return;
    // Flush before touching the memory and mark it dirty afterwards: cairo needs the pair to
    // finish pending drawing first and to drop anything it has cached of the old pixels.
    cairo_surface_flush(surface);
    for (LONG y = top; y < bottom; ++y) {
        std::uint32_t* row = pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (LONG x = left; x < right; ++x)
            row[x] &= 0x00FFFFFFu;
    }
    cairo_surface_mark_dirty_rectangle(surface, left, top, right - left, bottom - top);
}

// Negative sizes become 0. The surface borrows the pixel vector instead of copying it, so drawing
// and direct access see the same memory, and the vector must not be resized while the surface
// exists.
std::shared_ptr<BitmapObject> NewBitmap(int width, int height, bool bottomUp)
{
    auto bitmap = std::make_shared<BitmapObject>();
    bitmap->width = std::max(width, 0);
    bitmap->height = std::max(height, 0);
    bitmap->bottomUp = bottomUp;
    bitmap->pixels.assign(static_cast<std::size_t>(bitmap->width) * static_cast<std::size_t>(bitmap->height), 0);
    // Without an area no surface is made and the pointer stays null, which the users of a bitmap
    // test for.
    if (bitmap->width > 0 && bitmap->height > 0)
        bitmap->surface =
            cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bitmap->pixels.data()),
                                                CAIRO_FORMAT_RGB24, bitmap->width, bitmap->height, bitmap->width * 4);
    return bitmap;
}

HGDIOBJ Insert(std::shared_ptr<Object> object)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    return InsertLocked(std::move(object));
}

// Returns a shared pointer, so the object stays usable after the lock is released, even if another
// thread deletes the handle meanwhile. Unknown handles, null among them, give a null pointer.
std::shared_ptr<Object> Lookup(HGDIOBJ handle)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    auto it = T().objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == T().objects.end() ? nullptr : it->second;
}

// Returns null both for an unknown handle and for a brush that paints nothing; FillRect has to
// look again to tell them apart.
std::shared_ptr<BrushObject> ResolveBrush(HBRUSH brush)
{
    const auto value = reinterpret_cast<std::uintptr_t>(brush);
    std::shared_ptr<BrushObject> object;
    // By Windows convention a brush argument may be a system colour index plus one. COLOR_WINDOW
    // is 5, so the value 6 picks sysBrushes[5], white. The added one keeps index 0 distinct from a
    // null handle.
    if (value >= 1 && value <= kPalette.size()) {
        std::lock_guard<std::recursive_mutex> lock(Mutex());
        EnsureStockLocked();
        object = LookupAs<BrushObject>(T().sysBrushes[value - 1]);
    } else {
        object = LookupAs<BrushObject>(brush);
    }
    if (object && object->style == BS_NULL)
        return nullptr;
    return object;
}

// Falls back to the stock system font when the handle yields no font, so text code has a font to
// work with even for null.
std::shared_ptr<FontObject> ResolveFont(HFONT font)
{
    if (auto object = LookupAs<FontObject>(font))
        return object;
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    EnsureStockLocked();
    return LookupAs<FontObject>(T().stock[SYSTEM_FONT]);
}

// Gives back the target's references and returns it to the empty state, after which it can be
// filled again or destroyed.
void Target::Reset()
{
    if (surface)
        cairo_surface_destroy(surface);
    surface = nullptr;
    if (clip)
        cairo_region_destroy(clip);
    clip = nullptr;
    origin = POINT{};
    flipped = false;
    height = 0;
    damage = nullptr;
    // Released last: the bitmap owns the pixels, and the surface over them has already been let go
    // above.
    bitmap.reset();
}

// The lock taken here ends on return, so a caller that goes on using the pointer needs its own
// lock around both the lookup and the use.
DeviceContext* FindDc(HDC dc)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    auto it = T().contexts.find(reinterpret_cast<std::uintptr_t>(dc));
    return it == T().contexts.end() ? nullptr : it->second.get();
}

// Takes the prepared context by value and moves it into the table. Defaults are selected last, so
// a pen, brush or font the caller had set would be replaced.
HDC NewDc(DeviceContext context)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    auto dc = std::make_unique<DeviceContext>(std::move(context));
    SelectDefaults(*dc);
    const std::uintptr_t value = T().nextContext;
    T().nextContext += 4;
    T().contexts.emplace(value, std::move(dc));
    return reinterpret_cast<HDC>(value);
}

// Removes the context and, if something was drawn, reports the area to the target's damage
// callback. An unknown handle is ignored.
void DeleteContext(HDC handle)
{
    std::unique_ptr<DeviceContext> dc;
    {
        std::lock_guard<std::recursive_mutex> lock(Mutex());
        auto it = T().contexts.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == T().contexts.end())
            return;
        // Taken out of the table first: from here no lookup finds the context, and the callback
        // below runs after the lock taken here has been released.
        dc = std::move(it->second);
        T().contexts.erase(it);
    }
    // The callback gets the bounding box of the whole clip in surface coordinates, not just the
    // parts drawn, and once for the context's lifetime rather than after each drawing call.
    if (dc->drawn && dc->target.damage && dc->target.clip) {
        cairo_rectangle_int_t e;
        cairo_region_get_extents(dc->target.clip, &e);
        dc->target.damage(RECT{e.x, e.y, e.x + e.width, e.y + e.height});
    }
    dc->target.Reset();
}

// Returns a cairo context set up so that callers can draw in logical coordinates; it must be
// handed to Done or destroyed. The order matters: mirror first, then clip in target coordinates,
// then move the origin. Translating earlier would shift the clip along with the viewport.
cairo_t* Begin(DeviceContext& dc)
{
    // Stands in when the context has no surface, so callers need no special case. The empty clip
    // set below keeps drawing from reaching it.
    static cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(dc.target.surface ? dc.target.surface : scratch);
    if (dc.target.flipped) {
        cairo_matrix_t flip;
        // Maps y to height - y. In a bitmap 100 high, logical rows 10 to 20 land on stored rows 80
        // to 90.
        cairo_matrix_init(&flip, 1, 0, 0, -1, 0, dc.target.height);
        cairo_transform(cr, &flip);
    }
    if (dc.target.surface && dc.target.clip) {
        const int n = cairo_region_num_rectangles(dc.target.clip);
        for (int i = 0; i < n; ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(dc.target.clip, i, &r);
            // All rectangles go into one path before the single cairo_clip. Clipping after each
            // would intersect them and leave nothing of a region with separate parts.
            cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        }
        cairo_clip(cr);
    } else {
        cairo_rectangle(cr, 0, 0, 0, 0);
        cairo_clip(cr);
    }
    cairo_translate(cr, dc.target.origin.x + dc.viewport.x, dc.target.origin.y + dc.viewport.y);
    // Edges fall on whole pixels, as GDI drawing does, with no blended colours that would upset
    // later comparisons with a key colour.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    return cr;
}

// Ends what Begin started. The drawn rectangle is in logical coordinates; null means the extent is
// unknown and the clip's extent is used instead.
void Done(DeviceContext& dc, cairo_t* cr, const RECT* drawn)
{
    RECT area{};
    if (dc.target.surface && dc.target.bitmap && !drawn) {
        // Everything the clip let through, in device coordinates (the bitmap's rows and columns).
        double x1, y1, x2, y2;
        // Has to happen before cairo_destroy, since both the clip and the transformation live in
        // the cairo context.
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        // All four corners are converted and the smallest and largest taken, because a mirrored
        // context swaps top and bottom.
        double xs[] = {x1, x2, x1, x2};
        double ys[] = {y1, y1, y2, y2};
        for (int i = 0; i < 4; ++i)
            cairo_user_to_device(cr, &xs[i], &ys[i]);
        // Rounded outwards, so a partly covered pixel at the edge is included.
        area = RECT{static_cast<LONG>(std::floor(*std::min_element(xs, xs + 4))),
                    static_cast<LONG>(std::floor(*std::min_element(ys, ys + 4))),
                    static_cast<LONG>(std::ceil(*std::max_element(xs, xs + 4))),
                    static_cast<LONG>(std::ceil(*std::max_element(ys, ys + 4)))};
    }
    cairo_destroy(cr);
    Finish(dc, drawn, area);
}

// Marks the context as drawn, which makes DeleteContext report damage, and tidies up the surface.
// With a drawn rectangle the area argument is replaced; without one it must already be in stored
// rows and columns, as Done computes it.
void Finish(DeviceContext& dc, const RECT* drawn, RECT area)
{
    if (!dc.target.surface)
        return;
    dc.drawn = true;
    // Window surfaces only need flushing. The drawn rectangle isn't read on this path, so for
    // windows any non-null pointer will do, which FillRects and FillDirect make use of.
    if (!dc.target.bitmap) {
        cairo_surface_flush(dc.target.surface);
        return;
    }
    if (drawn) {
        // Corners are sorted first because a mirrored transfer passes a rectangle whose right is
        // less than its left.
        RECT r = ToSurface(dc, RECT{std::min(drawn->left, drawn->right), std::min(drawn->top, drawn->bottom),
                                    std::max(drawn->left, drawn->right), std::max(drawn->top, drawn->bottom)});
        if (dc.target.clip) {
            cairo_rectangle_int_t e;
            cairo_region_get_extents(dc.target.clip, &e);
            area = RECT{std::max<LONG>(r.left, e.x), std::max<LONG>(r.top, e.y), std::min<LONG>(r.right, e.x + e.width),
                        std::min<LONG>(r.bottom, e.y + e.height)};
        } else {
            area = r;
        }
        // Top and bottom trade places when mirrored. At height 100, rows 10 to 20 become 100 - 20
        // = 80 to 100 - 10 = 90.
        if (dc.target.flipped)
            area = RECT{area.left, dc.target.height - area.bottom, area.right, dc.target.height - area.top};
    }
    dc.target.bitmap->Normalize(area);
}

RECT ToSurface(const DeviceContext& dc, const RECT& r)
{
    const LONG ox = dc.target.origin.x + dc.viewport.x;
    const LONG oy = dc.target.origin.y + dc.viewport.y;
    return RECT{r.left + ox, r.top + oy, r.right + ox, r.bottom + oy};
}

// Fills by writing pixels itself, without a cairo context, for upright RGB24 image surfaces. False
// means nothing was written and the caller must draw through Begin and Done. One colour fills all
// rectangles; drawn, when given, is the area to finish in one go. At least one rectangle is
// expected, since rects[0] is read.
bool FillDirect(DeviceContext& dc, const RECT* rects, std::size_t count, COLORREF color, const RECT* drawn)
{
    cairo_surface_t* surface = dc.target.surface;
    if (!surface || dc.target.flipped || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_RGB24)
        return false;
    cairo_surface_flush(surface);
    const cairo_rectangle_int_t bounds{0, 0, cairo_image_surface_get_width(surface),
                                       cairo_image_surface_get_height(surface)};
    // No clip means no rectangles to write through, so nothing is painted, just as Begin clips
    // everything away in that case.
    const int clips = dc.target.clip ? cairo_region_num_rectangles(dc.target.clip) : 0;
    auto* pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
    // Stride is in bytes and is turned into 32-bit pixels to match the pointer's step.
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) / 4;
    // As cairo writes an opaque colour into a picture without alpha.
    const std::uint32_t pixel = 0xFF000000u | ToPixel(color);
    // 64-bit sums, so rectangles near the limits of LONG can't wrap around when the origins are
    // added.
    const std::int64_t dx = static_cast<std::int64_t>(dc.target.origin.x) + dc.viewport.x;
    const std::int64_t dy = static_cast<std::int64_t>(dc.target.origin.y) + dc.viewport.y;
    for (std::size_t i = 0; i < count; ++i) {
        const RECT& r = rects[i];
        if (r.right <= r.left || r.bottom <= r.top)
            continue;
        for (int k = 0; k < clips; ++k) {
            cairo_rectangle_int_t c;
            cairo_region_get_rectangle(dc.target.clip, k, &c);
            // The left edge is the greatest of three: rectangle, clip part and surface; the right
            // edge below is the smallest. Rectangle 10 to 50 against a clip part 30 to 80 on a
            // surface 40 wide gives 30 to 40.
            const std::int64_t left = std::max({r.left + dx, std::int64_t{c.x}, std::int64_t{bounds.x}});
            const std::int64_t top = std::max({r.top + dy, std::int64_t{c.y}, std::int64_t{bounds.y}});
            const std::int64_t right =
                std::min({r.right + dx, std::int64_t{c.x} + c.width, std::int64_t{bounds.x} + bounds.width});
            const std::int64_t bottom =
                std::min({r.bottom + dy, std::int64_t{c.y} + c.height, std::int64_t{bounds.y} + bounds.height});
            // Needs no separate test for an empty width: fill_n writes nothing when the count is
            // zero or negative, as it is for a clip part lying beside the rectangle.
            for (std::int64_t y = top; y < bottom; ++y)
                std::fill_n(pixels + static_cast<std::size_t>(y) * stride + left, right - left, pixel);
        }
    }
    cairo_surface_mark_dirty(surface);
    // A bitmap without a common area is finished one rectangle at a time, so pixels between the
    // rectangles aren't touched. A window needs only one call, and its rectangle serves as a mere
    // marker.
    if (drawn || !dc.target.bitmap)
        Finish(dc, drawn ? drawn : &rects[0], {});
    else
        for (std::size_t i = 0; i < count; ++i)
            Finish(dc, &rects[i], {});
    return true;
}

// Empty or inverted rectangles are skipped, because cairo would paint one with a negative width or
// height as if its corners were swapped.
void FillSurfaceRect(cairo_t* cr, const RECT& rect, COLORREF color)
{
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    cairo_set_source_rgb(cr, Red(color), Green(color), Blue(color));
    cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    cairo_fill(cr);
}

} // namespace platform::gdi

// An index outside 0 to 30 gives 0, which is also black, so the result alone doesn't show that the
// index was bad.
DWORD GetSysColor(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= kPalette.size())
        return 0;
    return kPalette[static_cast<std::size_t>(index)];
}

// The returned brush is shared and marked stock; a caller that passes it to DeleteObject gets TRUE
// and the brush stays.
HBRUSH GetSysColorBrush(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= kPalette.size())
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    EnsureStockLocked();
    return T().sysBrushes[static_cast<std::size_t>(index)];
}

// With a null window the target isn't filled in, and the context serves for measuring and state
// only. For a real window the flag false asks WindowTarget for the ordinary area; GetWindowDC
// passes true.
HDC GetDC(HWND window)
{
    DeviceContext dc;
    dc.window = window;
    if (window && !platform::ui::paint::WindowTarget(window, false, dc.target)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return NewDc(std::move(dc));
}

HDC GetWindowDC(HWND window)
{
    DeviceContext dc;
    dc.window = window;
    dc.wholeWindow = true;
    if (window && !platform::ui::paint::WindowTarget(window, true, dc.target)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return NewDc(std::move(dc));
}

// Memory contexts are refused here and go through DeleteDC instead. The window argument plays no
// part.
int ReleaseDC(HWND, HDC dc)
{
    DeviceContext* context = FindDc(dc);
    if (!context || context->memory)
        return 0;
    DeleteContext(dc);
    return 1;
}

// The argument context is ignored, as all bitmaps here share one pixel format. The result starts
// with the shared 1x1 bitmap, so a caller must select its own before drawing anything larger.
HDC CreateCompatibleDC(HDC)
{
    DeviceContext dc;
    dc.memory = true;
    HDC handle = NewDc(std::move(dc));
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    DeviceContext* context = FindDc(handle);
    // Slot 19 is certain to be filled, because NewDc has just run EnsureStockLocked through
    // SelectDefaults.
    context->bitmap = T().stock[19];
    SetMemoryTarget(*context, LookupAs<BitmapObject>(context->bitmap));
    return handle;
}

BOOL DeleteDC(HDC dc)
{
    DeviceContext* context = FindDc(dc);
    if (!context) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DeleteContext(dc);
    return TRUE;
}

// Fixed answers, whatever the context: a 1920 by 1080 screen, 32 bits per pixel, 96 dots per inch.
// Callers that turn points into pixels thus get 9 * 96 / 72 = 12 for a 9-point font.
int GetDeviceCaps(HDC, int index)
{
    switch (index) {
    case HORZRES:
        return 1920;
    case VERTRES:
        return 1080;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    default:
        return 0;
    }
}

// Returns the earlier mode so the caller can restore it; 0 means failure, as neither valid mode
// has that value.
int SetBkMode(HDC dc, int mode)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    DeviceContext* c = FindDc(dc);
    if (!c || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    const int previous = c->bkMode;
    c->bkMode = mode;
    return previous;
}

int GetBkMode(HDC dc)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    DeviceContext* c = FindDc(dc);
    return c ? c->bkMode : 0;
}

COLORREF SetBkColor(HDC dc, COLORREF color)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    DeviceContext* c = FindDc(dc);
    if (!c)
        return CLR_INVALID;
    const COLORREF previous = c->bkColor;
    // Dropping the top byte also means a stored colour can't equal CLR_INVALID (0xFFFFFFFF), so
    // that return value stays an unmistakable sign of failure.
    c->bkColor = color & 0x00FFFFFFu;
    return previous;
}

COLORREF GetBkColor(HDC dc)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    DeviceContext* c = FindDc(dc);
    return c ? c->bkColor : CLR_INVALID;
}

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    DeviceContext* c = FindDc(dc);
    if (!c)
        return CLR_INVALID;
    const COLORREF previous = c->textColor;
    c->textColor = color & 0x00FFFFFFu;
    return previous;
}

COLORREF GetTextColor(HDC dc)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    DeviceContext* c = FindDc(dc);
    return c ? c->textColor : CLR_INVALID;
}

// The viewport is an offset added to the target's own origin whenever logical points are turned
// into surface points. It applies to later calls only; what is already drawn doesn't move.
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    DeviceContext* c = FindDc(dc);
    if (!c)
        return FALSE;
    if (previous)
        *previous = c->viewport;
    c->viewport = POINT{x, y};
    return TRUE;
}

BOOL GetViewportOrgEx(HDC dc, POINT* origin)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    DeviceContext* c = FindDc(dc);
    if (!c || !origin)
        return FALSE;
    *origin = c->viewport;
    return TRUE;
}

BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* previous)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    DeviceContext* c = FindDc(dc);
    if (!c)
        return FALSE;
    if (previous)
        *previous = c->viewport;
    c->viewport.x += dx;
    c->viewport.y += dy;
    return TRUE;
}

// Returns the clip's bounding box in logical coordinates. The rectangle is emptied first, so a
// NULLREGION result comes with a defined value.
int GetClipBox(HDC dc, LPRECT rect)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    DeviceContext* c = FindDc(dc);
    if (!c || !rect)
        return RGN_ERROR;
    *rect = RECT{};
    if (!c->target.surface || !c->target.clip || cairo_region_is_empty(c->target.clip))
        return NULLREGION;
    cairo_rectangle_int_t e;
    cairo_region_get_extents(c->target.clip, &e);
    // The reverse of ToSurface. With target origin 20 and viewport 5, a clip from 30 to 130 is
    // reported as 5 to 105.
    const LONG ox = c->target.origin.x + c->viewport.x;
    const LONG oy = c->target.origin.y + c->viewport.y;
    *rect = RECT{e.x - ox, e.y - oy, e.x + e.width - ox, e.y + e.height - oy};
    return cairo_region_num_rectangles(c->target.clip) == 1 ? SIMPLEREGION : COMPLEXREGION;
}

HGDIOBJ GetStockObject(int index)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    EnsureStockLocked();
    // Slot 19, the bitmap for memory contexts, is internal and is refused here. Indexes inside the
    // range that have no object return the null of their empty slot.
    if (index < 0 || index >= 19)
        return nullptr;
    return T().stock[static_cast<std::size_t>(index)];
}

// The kind of the object decides what it replaces. The earlier handle is returned for the caller
// to select again later.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    DeviceContext* c = FindDc(dc);
    std::shared_ptr<Object> o = Lookup(object);
    if (!c || !o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HGDIOBJ previous = nullptr;
    switch (o->kind) {
    case Kind::Pen:
        previous = c->pen;
        c->pen = object;
        // Holding the object itself keeps it alive while selected, even after DeleteObject has
        // removed its handle. Brush and font work the same way.
        c->penObject = std::static_pointer_cast<PenObject>(o);
        break;
    case Kind::Brush:
        previous = c->brush;
        c->brush = object;
        c->brushObject = std::static_pointer_cast<BrushObject>(o);
        break;
    case Kind::Font:
        previous = c->font;
        c->font = object;
        c->fontObject = std::static_pointer_cast<FontObject>(o);
        break;
    case Kind::Bitmap:
        // A window context draws on the window's surface, which can't be exchanged for a bitmap.
        if (!c->memory) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        previous = c->bitmap;
        c->bitmap = object;
        // Rebuilds surface, clip and mirroring for the new bitmap; the viewport and the other
        // selected objects stay as they are.
        SetMemoryTarget(*c, std::static_pointer_cast<BitmapObject>(o));
        break;
    }
    return previous;
}

BOOL DeleteObject(HGDIOBJ object)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    auto it = T().objects.find(reinterpret_cast<std::uintptr_t>(object));
    if (it == T().objects.end())
        return FALSE;
    // Reports success without removing anything, so code that deletes what GetStockObject or
    // GetSysColorBrush returned does no harm to others.
    if (it->second->stock)
        return TRUE;
    // A context that still holds it keeps the object alive until it is replaced.
    T().objects.erase(it);
    return TRUE;
}

DWORD GetObjectType(HGDIOBJ object)
{
    // Contexts are looked up first; their handles come from a range of their own, so an object
    // handle isn't taken for a context.
    if (DeviceContext* c = FindDc(static_cast<HDC>(object)))
        return c->memory ? OBJ_MEMDC : OBJ_DC;
    std::shared_ptr<Object> o = Lookup(object);
    if (!o)
        return 0;
    switch (o->kind) {
    case Kind::Pen:
        return OBJ_PEN;
    case Kind::Brush:
        return OBJ_BRUSH;
    case Kind::Font:
        return OBJ_FONT;
    case Kind::Bitmap:
        return OBJ_BITMAP;
    }
    return 0;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    DeviceContext* c = FindDc(dc);
    if (!c)
        return nullptr;
    switch (type) {
    case OBJ_PEN:
        return c->pen;
    case OBJ_BRUSH:
        return c->brush;
    case OBJ_FONT:
        return c->font;
    case OBJ_BITMAP:
        return c->bitmap;
    default:
        return nullptr;
    }
}

// Supports solid and null pens; other styles are refused rather than drawn as solid. A width of 0
// or less becomes 1, so LineTo treats it as a one-pixel line.
HPEN CreatePen(int style, int width, COLORREF color)
{
    if (style != PS_SOLID && style != PS_NULL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto pen = std::make_shared<PenObject>();
    pen->style = style;
    pen->width = std::max(width, 1);
    pen->color = color & 0x00FFFFFFu;
    return static_cast<HPEN>(Insert(pen));
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto brush = std::make_shared<BrushObject>();
    brush->color = color & 0x00FFFFFFu;
    return static_cast<HBRUSH>(Insert(brush));
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    DeviceContext* c = FindDc(dc);
    if (!c)
        return FALSE;
    if (previous)
        *previous = c->position;
    c->position = POINT{x, y};
    return TRUE;
}

// Draws from the current position with the selected pen and leaves the position at (x, y), so
// successive calls make a connected line.
BOOL LineTo(HDC dc, int x, int y)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    DeviceContext* c = FindDc(dc);
    if (!c)
        return FALSE;
    const POINT from = c->position;
    // Moved before the pen is checked: with a null pen nothing is painted, but the next line must
    // still start here.
    c->position = POINT{x, y};
    const auto& pen = c->penObject;
    if (!pen || pen->style == PS_NULL)
        return TRUE;
    cairo_t* cr = Begin(*c);
    cairo_set_source_rgb(cr, Red(pen->color), Green(pen->color), Blue(pen->color));
    if (pen->width <= 1) {
        // Thin lines are built from whole pixels, because a cairo stroke wouldn't promise the same
        // pixels or leave out the end one.
        LinePixels(cr, from.x, from.y, x, y);
        cairo_fill(cr);
    } else {
        cairo_set_line_width(cr, pen->width);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // Half a pixel is added because cairo coordinates lie on pixel corners; the wide line is
        // centred on the pixel's middle.
        cairo_move_to(cr, from.x + 0.5, from.y + 0.5);
        cairo_line_to(cr, x + 0.5, y + 0.5);
        cairo_stroke(cr);
    }
    // The line's pixels, its end included; a wide line with its width (and round caps) all round.
    const LONG reach = pen->width <= 1 ? 0 : pen->width;
    // The added 1 makes right and bottom exclusive. From (10,10) to (20,10) with width 3, this
    // gives left 7, top 7, right 24, bottom 14.
    const RECT drawn{std::min(from.x, x) - reach, std::min(from.y, y) - reach, std::max(from.x, x) + reach + 1,
                     std::max(from.y, y) + reach + 1};
    Done(*c, cr, &drawn);
    return TRUE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    if (!rect)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    DeviceContext* c = FindDc(dc);
    if (!c)
        return 0;
    auto b = ResolveBrush(brush);
    // No brush to paint with: a null-style brush, or a null handle, counts as done and returns 1;
    // a handle that isn't in the table returns 0.
    if (!b)
        return Lookup(brush) || reinterpret_cast<std::uintptr_t>(brush) <= 31 ? 1 : 0;
    // The direct fill is tried first; cairo takes over for mirrored bitmaps, for other surface
    // types and for contexts with no surface.
    if (FillDirect(*c, rect, 1, b->color))
        return 1;
    cairo_t* cr = Begin(*c);
    FillSurfaceRect(cr, *rect, b->color);
    Done(*c, cr, rect);
    return 1;
}

namespace platform::gdi {

// Fills several rectangles with one brush, looking up context and brush once where it can. An
// empty list counts as success before the context is even looked at.
int FillRects(HDC dc, const RECT* rects, std::size_t count, HBRUSH brush)
{
    if (!rects || count == 0)
        return 1;
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    DeviceContext* c = FindDc(dc);
    auto b = c ? ResolveBrush(brush) : nullptr;
    // A bitmap takes its drawn pixels rectangle by rectangle, as FillRect gives them.
    if (!c || !b || (c->target.surface && c->target.bitmap)) {
        int result = 1;
        for (std::size_t i = 0; i < count; ++i)
            result = FillRect(dc, &rects[i], brush);
        return result;
    }
    if (FillDirect(*c, rects, count, b->color))
        return 1;
    cairo_t* cr = Begin(*c);
    for (std::size_t i = 0; i < count; ++i)
        FillSurfaceRect(cr, rects[i], b->color);
    // The first rectangle only shows that an area was given. Bitmaps have gone through the loop
    // above, so Finish doesn't use it to find pixels.
    Done(*c, cr, &rects[0]);
    return 1;
}

} // namespace platform::gdi

// Paints a one-pixel border inside the rectangle. Unlike FillRect, it returns 0 when the brush
// paints nothing.
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    DeviceContext* c = FindDc(dc);
    auto b = ResolveBrush(brush);
    if (!c || !b)
        return 0;
    const RECT& r = *rect;
    // For a rectangle (0, 0, 10, 5) these are row 0, row 4, column 0 and column 9. The corners are
    // covered twice, which doesn't show because the colour is opaque.
    const RECT sides[] = {RECT{r.left, r.top, r.right, r.top + 1}, RECT{r.left, r.bottom - 1, r.right, r.bottom},
                          RECT{r.left, r.top, r.left + 1, r.bottom}, RECT{r.right - 1, r.top, r.right, r.bottom}};
    // The whole rectangle is passed as the drawn area, so a bitmap is finished once rather than
    // once for each side.
    if (FillDirect(*c, sides, 4, b->color, rect))
        return 1;
    cairo_t* cr = Begin(*c);
    FillSurfaceRect(cr, RECT{r.left, r.top, r.right, r.top + 1}, b->color);
    FillSurfaceRect(cr, RECT{r.left, r.bottom - 1, r.right, r.bottom}, b->color);
    FillSurfaceRect(cr, RECT{r.left, r.top, r.left + 1, r.bottom}, b->color);
    FillSurfaceRect(cr, RECT{r.right - 1, r.top, r.right, r.bottom}, b->color);
    Done(*c, cr, rect);
    return 1;
}

COLORREF GetPixel(HDC dc, int x, int y)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    DeviceContext* c = FindDc(dc);
    if (!c || !c->target.surface || !c->target.clip)
        return CLR_INVALID;
    int sx = x + c->target.origin.x + c->viewport.x;
    int sy = y + c->target.origin.y + c->viewport.y;
    // Checked before mirroring, since the clip is kept in upright coordinates.
    if (!cairo_region_contains_point(c->target.clip, sx, sy))
        return CLR_INVALID;
    // A row index needs the extra 1 that edges don't: at height 100, row 0 is stored as row 99.
    if (c->target.flipped)
        sy = c->target.height - 1 - sy;
    cairo_surface_t* s = c->target.surface;
    // Pending cairo drawing has to reach the memory before it is read directly.
    cairo_surface_flush(s);
    if (sx < 0 || sy < 0 || sx >= cairo_image_surface_get_width(s) || sy >= cairo_image_surface_get_height(s))
        return CLR_INVALID;
    const unsigned char* row = cairo_image_surface_get_data(s) + sy * cairo_image_surface_get_stride(s);
    std::uint32_t p;
    std::memcpy(&p, row + sx * 4, sizeof p);
    return FromPixel(p);
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    DeviceContext* c = FindDc(dc);
    if (!c)
        return CLR_INVALID;
    cairo_t* cr = Begin(*c);
    // Right and bottom are exclusive, so this covers exactly one pixel and Done finishes just that
    // one.
    const RECT pixel{x, y, x + 1, y + 1};
    FillSurfaceRect(cr, pixel, color);
    Done(*c, cr, &pixel);
    return color & 0x00FFFFFFu;
}

// Zero sizes are accepted and give a bitmap without a surface. Rows are stored top-down, so no
// mirroring is needed when it is selected.
HBITMAP CreateCompatibleBitmap(HDC, int width, int height)
{
    if (width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return static_cast<HBITMAP>(Insert(NewBitmap(width, height, false)));
}

// Makes a bitmap whose pixels the caller can reach through bits. Accepted are uncompressed 32-bit
// images with sides up to 32767 and no section handle.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD)
{
    // Cleared before any check, so a caller that ignores a failure finds null and not an old
    // pointer.
    if (bits)
        *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section || info->bmiHeader.biBitCount != 32 ||
        info->bmiHeader.biCompression != BI_RGB || info->bmiHeader.biWidth <= 0 || info->bmiHeader.biHeight == 0 ||
        info->bmiHeader.biWidth > 32767 || std::abs(info->bmiHeader.biHeight) > 32767) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const LONG height = info->bmiHeader.biHeight;
    // The sign of the height gives the row order: 200 means 200 rows with the bottom one first in
    // memory, -200 the same number with the top one first.
    auto bitmap = NewBitmap(info->bmiHeader.biWidth, std::abs(height), height > 0);
    bitmap->dibSection = true;
    // Points into the bitmap's own buffer, so it is valid only as long as the bitmap object
    // exists.
    if (bits)
        *bits = bitmap->pixels.data();
    return static_cast<HBITMAP>(Insert(bitmap));
}

// Describes an object by filling the Windows structure for its kind, and returns the bytes
// written, or 0 on failure.
int GetObjectW(HGDIOBJ object, int size, LPVOID buffer)
{
    std::shared_ptr<Object> o = Lookup(object);
    if (!o)
        return 0;
    // With no buffer the needed size is returned, so callers can ask first. A buffer that is too
    // small gets nothing rather than part of a structure.
    auto copy = [&](const void* data, int n) {
        if (!buffer)
            return n;
        if (size < n)
            return 0;
        std::memcpy(buffer, data, static_cast<std::size_t>(n));
        return n;
    };
    switch (o->kind) {
    case Kind::Font:
        return copy(&static_cast<FontObject&>(*o).logFont, static_cast<int>(sizeof(LOGFONTW)));
    case Kind::Pen: {
        auto& p = static_cast<PenObject&>(*o);
        LOGPEN pen;
        pen.lopnStyle = static_cast<UINT>(p.style);
        pen.lopnWidth = POINT{p.width, 0};
        pen.lopnColor = p.color;
        return copy(&pen, static_cast<int>(sizeof pen));
    }
    case Kind::Brush: {
        auto& b = static_cast<BrushObject&>(*o);
        LOGBRUSH brush;
        brush.lbStyle = b.style;
        brush.lbColor = b.color;
        return copy(&brush, static_cast<int>(sizeof brush));
    }
    case Kind::Bitmap: {
        auto& b = static_cast<BitmapObject&>(*o);
        DIBSECTION dib;
        dib.dsBm.bmWidth = b.width;
        dib.dsBm.bmHeight = b.height;
        // Four bytes a pixel and no padding, matching the stride NewBitmap gives to cairo.
        dib.dsBm.bmWidthBytes = b.width * 4;
        dib.dsBm.bmPlanes = 1;
        dib.dsBm.bmBitsPixel = 32;
        dib.dsBm.bmBits = b.dibSection ? b.pixels.data() : nullptr;
        dib.dsBmih.biWidth = b.width;
        // Follows the DIB rule that a negative height marks top-down rows.
        dib.dsBmih.biHeight = b.bottomUp ? b.height : -b.height;
        dib.dsBmih.biBitCount = 32;
        dib.dsBmih.biSizeImage = static_cast<DWORD>(b.width * b.height * 4);
        // The long form is given only for DIB sections, and only if it fits or just the size is
        // asked for. A caller with room for a BITMAP alone gets that part, as it does for other
        // bitmaps.
        if (b.dibSection && (size >= static_cast<int>(sizeof(DIBSECTION)) || !buffer))
            return copy(&dib, static_cast<int>(sizeof dib));
        return copy(&dib.dsBm, static_cast<int>(sizeof(BITMAP)));
    }
    }
    return 0;
}

// Modes 1 to 4 are the ones Windows defines. Transfer distinguishes only HALFTONE, which smooths
// scaled copies; the rest pick the nearest pixel.
int SetStretchBltMode(HDC dc, int mode)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    DeviceContext* c = FindDc(dc);
    if (!c || mode < 1 || mode > 4)
        return 0;
    const int previous = c->stretchMode;
    c->stretchMode = mode;
    return previous;
}

int GetStretchBltMode(HDC dc)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    DeviceContext* c = FindDc(dc);
    return c ? c->stretchMode : 0;
}

namespace {

// Common body of the three blits. It maps each destination pixel back to the source, optionally
// leaving out one colour. Width and height may be negative for mirrored copies.
BOOL Transfer(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh, DWORD rop,
              bool keyed, COLORREF key)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    DeviceContext* d = FindDc(dest);
    if (!d)
        return FALSE;
    // These operations need no source, so the source handle isn't looked at and may be null.
    if (rop == BLACKNESS || rop == WHITENESS || rop == PATCOPY) {
        cairo_t* cr = Begin(*d);
        COLORREF color = rop == WHITENESS ? RGB(255, 255, 255) : 0;
        if (rop == PATCOPY) {
            if (!d->brushObject || d->brushObject->style == BS_NULL) {
                // Begin has already made the cairo context, which is destroyed here without Done
                // because nothing was drawn.
                cairo_destroy(cr);
                return TRUE;
            }
            color = d->brushObject->color;
        }
        const RECT drawn{x, y, x + width, y + height};
        FillSurfaceRect(cr, drawn, color);
        Done(*d, cr, &drawn);
        return TRUE;
    }
    if (rop != SRCCOPY)
        return FALSE;
    DeviceContext* s = FindDc(source);
    // An empty transfer succeeds as long as the source exists. Returning here also keeps the
    // divisions by width and height below from dividing by zero.
    if (!s || width == 0 || height == 0 || sw == 0 || sh == 0)
        return s ? TRUE : FALSE;
    cairo_pattern_t* pattern = nullptr;
    if (!SourcePattern(*s, sx, sy, pattern))
        return TRUE;
    cairo_surface_t* keyedCopy = nullptr;
    if (keyed) {
        // The source rectangle with the key colour made transparent.
        cairo_surface_t* plain = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::abs(sw), std::abs(sh));
        cairo_t* pc = cairo_create(plain);
        cairo_set_source(pc, pattern);
        // Copies the pixels as they are instead of blending them with the blank surface.
        cairo_set_operator(pc, CAIRO_OPERATOR_SOURCE);
        cairo_paint(pc);
        cairo_destroy(pc);
        cairo_surface_flush(plain);
        keyedCopy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::abs(sw), std::abs(sh));
        cairo_surface_flush(keyedCopy);
        const std::uint32_t keyPixel = ToPixel(key);
        for (int row = 0; row < std::abs(sh); ++row) {
            auto* in = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(plain) +
                                                              row * cairo_image_surface_get_stride(plain));
            auto* out = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(keyedCopy) +
                                                         row * cairo_image_surface_get_stride(keyedCopy));
            for (int col = 0; col < std::abs(sw); ++col) {
                // The top byte of an RGB24 pixel carries no meaning, so it is masked off before
                // comparing with the key.
                const std::uint32_t p = in[col] & 0x00FFFFFFu;
                // Fully transparent pixels must be 0 in all channels because ARGB32 holds colours
                // premultiplied by alpha; at full alpha the colour stays unchanged.
                out[col] = p == keyPixel ? 0u : (p | 0xFF000000u);
            }
        }
        cairo_surface_mark_dirty(keyedCopy);
        cairo_surface_destroy(plain);
        cairo_pattern_destroy(pattern);
        // The copy starts at the source rectangle's corner, so the new pattern keeps its identity
        // matrix; sx, sy and any mirroring were used up when the copy was painted.
        pattern = cairo_pattern_create_for_surface(keyedCopy);
    }
    cairo_t* cr = Begin(*d);
    cairo_matrix_t scale;
    cairo_pattern_get_matrix(pattern, &scale);
    // Destination logical point -> source logical point, then the source's own matrix.
    cairo_matrix_t toSource;
    // Scales about the destination corner. With x 100, width 50 and sw 25, destination 110 becomes
    // 110 * 0.5 - 100 * 0.5 = 5, five pixels into the source rectangle.
    cairo_matrix_init(&toSource, static_cast<double>(sw) / width, 0, 0, static_cast<double>(sh) / height,
                      -x * static_cast<double>(sw) / width, -y * static_cast<double>(sh) / height);
    cairo_matrix_t combined;
    // cairo applies the first matrix first, so the scaling comes before the source's offset and
    // mirroring; swapping them would scale the offset too.
    cairo_matrix_multiply(&combined, &toSource, &scale);
    cairo_pattern_set_matrix(pattern, &combined);
    // Smoothing is used only when the size changes, so a one-to-one copy keeps its exact pixels in
    // any mode.
    const bool halftone = d->stretchMode == HALFTONE && (sw != width || sh != height);
    cairo_pattern_set_filter(pattern, halftone ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_set_source(cr, pattern);
    // OVER leaves the destination showing where the keyed copy is transparent; a plain copy
    // replaces it outright.
    cairo_set_operator(cr, keyed ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
    // A negative width extends to the left: x 50 with width -20 covers 30 to 50.
    cairo_rectangle(cr, std::min(x, x + width), std::min(y, y + height), std::abs(width), std::abs(height));
    cairo_fill(cr);
    const RECT drawn{x, y, x + width, y + height};
    Done(*d, cr, &drawn);
    cairo_pattern_destroy(pattern);
    // The pattern holds its own reference to the copy; this one is from its creation and has to be
    // given back separately.
    if (keyedCopy)
        cairo_surface_destroy(keyedCopy);
    return TRUE;
}

} // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop)
{
    // The source size equals the destination size, so the scale is 1 and the stretch mode has no
    // influence.
    return Transfer(dest, x, y, width, height, source, sx, sy, width, height, rop, false, 0);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh, DWORD rop)
{
    return Transfer(dest, x, y, width, height, source, sx, sy, sw, sh, rop, false, 0);
}

BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh,
                    UINT transparent)
{
    // Mirroring isn't offered for keyed copies, so negative sizes fail before any drawing.
    if (width < 0 || height < 0 || sw < 0 || sh < 0)
        return FALSE;
    return Transfer(dest, x, y, width, height, source, sx, sy, sw, sh, SRCCOPY, true, transparent);
}
