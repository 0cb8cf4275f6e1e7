// Pictures from files and resources, icons, cursors and image lists.
#include "platform/ui/Images.h"

#include "platform/ui/GdiInternals.h"
#include "platform/ui/ImageFiles.h"
#include "platform/ui/ResourceFile.h"
#include "platform/win32/ErrorMessages.h"
#include "platform/win32/FilePaths.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

using namespace platform;
using namespace platform::gdi;
using platform::ui::images::Picture;

namespace {

// Backs the Win32 picture calls with a table of icons and cursors, a table of image lists, and
// shared bitmap objects, with cairo doing the scaling and drawing. A load goes from name to path,
// through the decoded-picture cache or the decoder, and ends as a bitmap or an icon handle.
// Pictures stay in straight colour in memory and are premultiplied only when handed to cairo. Both
// tables and their handle counter are guarded by the recursive gdi mutex, while the cache has a
// lock of its own. Icons are held by shared pointer, so one in use outlives the destruction of its
// handle.
constexpr DWORD kInvalidData = 13; // ERROR_INVALID_DATA

// A picture's cairo surface, made on its first drawing and kept for the next ones (gdi lock held);
// a copy of its holder makes its own.
class KeptSurface {
public:
    KeptSurface() = default;
    // The copy starts without a surface. Copying the pointer would make both destructors destroy
    // the same surface, and CopyImage would draw its rescaled picture through a surface of the old
    // size.
    KeptSurface(const KeptSurface&) {}
    KeptSurface& operator=(const KeptSurface&) = delete;
    ~KeptSurface()
    {
        if (m_surface)
            cairo_surface_destroy(m_surface);
    }
    // The surface returned still belongs to this object; a caller that may outlive it takes a
    // cairo reference, as DrawPicture does.
    cairo_surface_t* Of(const Picture& p);

private:
    cairo_surface_t* m_surface = nullptr;
};

// The object behind both HICON and HCURSOR; the two kinds share one table and one handle range.
struct IconObject {
    Picture picture; // straight colour, never changed once the icon is made
    KeptSurface surface;
    bool cursor = false;
    // Set by LoadCursorW for stock cursors and carried over by CopyImage; -1 for pictures loaded
    // from files or taken from a list.
    int shape = -1;
    // A stock cursor is handed out again by LoadCursorW, so DestroyIcon reports success but leaves
    // it in the table.
    bool stock = false;
};

// Pictures are scaled or cut to cx by cy as they are added. When masked is false they are made
// fully opaque on the way in, so drawing needs no special case.
struct ImageList {
    int cx = 0;
    int cy = 0;
    bool masked = false;
    std::vector<Picture> pictures;
};

// Read and change these only with Mutex() held.
struct Tables {
    std::map<std::uintptr_t, std::shared_ptr<IconObject>> icons;
    std::map<std::uintptr_t, std::unique_ptr<ImageList>> lists;
    // One counter serves icons and lists alike, so a value never names both. It only moves up, so
    // a destroyed handle is not soon mistaken for a new object.
    std::uintptr_t next = 0x60000000u;
    std::map<int, HCURSOR> stockCursors;
};

Tables& T()
{
    // Allocated and never freed, so the tables remain usable by code that runs during static
    // destruction.
    static auto* tables = new Tables;
    return *tables;
}

// Takes the lock itself; LoadCursorW calls it with the lock already held, which works because the
// mutex is recursive.
HICON NewIcon(std::shared_ptr<IconObject> icon)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    const std::uintptr_t value = T().next;
    T().next += 4;
    T().icons.emplace(value, std::move(icon));
    return reinterpret_cast<HICON>(value);
}

// Returns a share in the icon, so the caller may go on using it after the lock is released, even
// if another thread destroys the handle. An unknown handle gives null.
std::shared_ptr<IconObject> FindIcon(HICON icon)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    auto it = T().icons.find(reinterpret_cast<std::uintptr_t>(icon));
    return it == T().icons.end() ? nullptr : it->second;
}

// Returns a bare pointer that ImageList_Destroy can invalidate, so the caller must hold Mutex()
// for as long as it uses the list.
ImageList* FindList(HIMAGELIST list)
{
    auto it = T().lists.find(reinterpret_cast<std::uintptr_t>(list));
    return it == T().lists.end() ? nullptr : it->second.get();
}

// A cairo surface (premultiplied) of the picture; the caller destroys it.
cairo_surface_t* Surface(const Picture& p)
{
    // Sides are raised to at least 1, so an empty picture gives a single transparent pixel and the
    // loops below do not run.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(p.width, 1), std::max(p.height, 1));
    cairo_surface_flush(s);
    for (int y = 0; y < p.height; ++y) {
        // Rows are found by cairo's stride in bytes, which need not equal width times 4.
        auto* row =
            reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
        for (int x = 0; x < p.width; ++x) {
            const std::uint32_t c =
                p.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)];
            const std::uint32_t a = c >> 24;
            // Adding 127 before dividing by 255 rounds to nearest: alpha 128 and channel 200 give
            // (25600 + 127) / 255 = 100. Alpha 255 leaves a channel unchanged.
            const auto pre = [a](std::uint32_t v) { return (v * a + 127) / 255; };
            row[x] = (a << 24) | (pre((c >> 16) & 0xFF) << 16) | (pre((c >> 8) & 0xFF) << 8) | pre(c & 0xFF);
        }
    }
    // Cairo must be told that the pixels were written directly, or it may go on using what it knew
    // of them before.
    cairo_surface_mark_dirty(s);
    return s;
}

cairo_surface_t* KeptSurface::Of(const Picture& p)
{
    // The picture is looked at on the first call only. This holds because an icon's picture does
    // not change once the icon is made.
    if (!m_surface)
        m_surface = Surface(p);
    return m_surface;
}

// The reverse of Surface: divides the colour by alpha again. The surface stays with the caller.
Picture FromSurface(cairo_surface_t* s)
{
    cairo_surface_flush(s);
    Picture p;
    p.width = cairo_image_surface_get_width(s);
    p.height = cairo_image_surface_get_height(s);
    p.pixels.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
    for (int y = 0; y < p.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                                 y * cairo_image_surface_get_stride(s));
        for (int x = 0; x < p.width; ++x) {
            std::uint32_t c = row[x];
            const std::uint32_t a = c >> 24;
            // Without alpha there is no colour to recover and the division would be by zero, so
            // the pixel becomes plain 0.
            if (a == 0)
                c = 0;
            else if (a < 255) {
                // Alpha 128 and stored channel 100 give (25500 + 64) / 128 = 199, one off the 200
                // that Surface started from, so a round trip can lose a little. A channel equal to
                // alpha gives exactly 255; the clamp keeps a larger one from spilling into its
                // neighbour when the pixel is packed.
                const auto un = [a](std::uint32_t v) { return std::min<std::uint32_t>(255u, (v * 255u + a / 2) / a); };
                c = (a << 24) | (un((c >> 16) & 0xFF) << 16) | (un((c >> 8) & 0xFF) << 8) | un(c & 0xFF);
            }
            p.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)] = c;
        }
    }
    return p;
}

// Stretches each side on its own, without keeping the proportions. An unchanged size, or a side of
// zero or less, returns a plain copy, which also spares the pixels the rounding of premultiplying
// and back.
Picture Scale(const Picture& p, int cx, int cy)
{
    if ((cx == p.width && cy == p.height) || cx <= 0 || cy <= 0 || p.width <= 0 || p.height <= 0)
        return p;
    cairo_surface_t* source = Surface(p);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cx, cy);
    cairo_t* cr = cairo_create(target);
    cairo_scale(cr, static_cast<double>(cx) / p.width, static_cast<double>(cy) / p.height);
    cairo_set_source_surface(cr, source, 0, 0);
    // The filter belongs to the source pattern, so it has to be set after the source; setting a
    // new source would bring back the default.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    Picture scaled = FromSurface(target);
    cairo_surface_destroy(target);
    cairo_surface_destroy(source);
    return scaled;
}

// Makes a gdi bitmap and returns its handle. Bitmap pixels carry no alpha here, so the picture is
// flattened first.
HBITMAP BitmapOf(const Picture& p, bool dibSection)
{
    auto bitmap = NewBitmap(p.width, p.height, false);
    bitmap->dibSection = dibSection;
    for (std::size_t i = 0; i < bitmap->pixels.size(); ++i) {
        const std::uint32_t c = p.pixels[i];
        const std::uint32_t a = c >> 24;
        // Transparent parts on white.
        const auto over = [a](std::uint32_t v) { return (v * a + 255u * (255u - a) + 127) / 255; };
        bitmap->pixels[i] = (over((c >> 16) & 0xFF) << 16) | (over((c >> 8) & 0xFF) << 8) | over(c & 0xFF);
    }
    // The pixels were written behind cairo's back, so a surface that exists already must be
    // marked.
    if (bitmap->surface)
        cairo_surface_mark_dirty(bitmap->surface);
    return static_cast<HBITMAP>(Insert(bitmap));
}

// Gives top-down rows whatever the bitmap's order, and makes each pixel opaque, since the bitmap's
// top byte is not used as alpha.
Picture PictureOfBitmap(const BitmapObject& b)
{
    Picture p;
    p.width = b.width;
    p.height = b.height;
    p.pixels.resize(b.pixels.size());
    for (int y = 0; y < b.height; ++y) {
        // For a bottom-up bitmap of height 3, picture row 0 comes from stored row 2 and row 2 from
        // stored row 0.
        const int row = b.bottomUp ? b.height - 1 - y : y;
        for (int x = 0; x < b.width; ++x)
            p.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(b.width) + static_cast<std::size_t>(x)] =
                0xFF000000u | b.pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(b.width) +
                                       static_cast<std::size_t>(x)];
    }
    return p;
}

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.clear();
    char block[16384];
    // The last short read sets the fail state but still delivers bytes, so gcount is tested as
    // well. A file of 40000 bytes arrives as 16384, 16384 and 7232, and the next read gives 0 and
    // ends the loop. An empty file succeeds with no bytes.
    while (in.read(block, sizeof block) || in.gcount() > 0)
        bytes.insert(bytes.end(), block, block + in.gcount());
    return true;
}

// The pictures of files as LoadImage made them (decoded, made transparent, scaled), kept for the
// next loads of the same file at the same size: a control that opens again finds its icons here.
// A kept picture is served only for the very bytes it was decoded from, so a file written again is
// decoded again (however soon). Process-wide and locked; bounded: past the bound all are let go.
class DecodedPictures {
public:
    // Whatever changes the result for the same bytes must be part of the key and of its ordering,
    // or one request would be served another's picture.
    struct Key {
        std::string path;
        int cx = 0; // the size asked (0: the picture's own)
        int cy = 0;
        std::uint32_t transparent = 0; // the colour that replaces the first pixel's (0: none)
        bool operator<(const Key& other) const
        {
            return std::tie(path, cx, cy, transparent) < std::tie(other.path, other.cx, other.cy, other.transparent);
        }
    };

    bool Find(const Key& key, const std::vector<std::uint8_t>& bytes, Picture& picture)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_pictures.find(key);
        // The full contents are compared, not a time or a size. The caller has therefore read the
        // file already; a hit saves the decoding and scaling, not the reading.
        if (it == m_pictures.end() || it->second.bytes != bytes)
            return false;
        picture = it->second.picture;
        ++m_served;
        return true;
    }
    void Keep(const Key& key, const std::vector<std::uint8_t>& bytes, const Picture& picture)
    {
        const std::size_t size = Size(bytes, picture);
        // An entry over a quarter of the bound, 4 MiB, is not kept, so one large picture cannot
        // push out the many small ones.
        if (size > kKeptBytes / 4)
            return;
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_pictures.find(key);
        // The old entry goes first, with its size taken off, so that it does not count against the
        // bound; emplace would also leave an existing entry as it was.
        if (it != m_pictures.end()) {
            m_bytes -= Size(it->second.bytes, it->second.picture);
            m_pictures.erase(it);
        }
        // After clearing, the new entry is sure to fit, as it is at most a quarter of the bound.
        if (m_pictures.size() >= kKept || m_bytes + size > kKeptBytes) {
            m_pictures.clear();
            m_bytes = 0;
        }
        m_pictures.emplace(key, Entry{bytes, picture});
        m_bytes += size;
    }
    // Called before the decoding, so files that turn out to be unreadable pictures are counted
    // too.
    void CountDecode()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_decoded;
    }
    platform::ui::PictureLoadCounts Counts()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return {m_decoded, m_served, m_pictures.size()};
    }

private:
    static constexpr std::size_t kKept = 256;
    static constexpr std::size_t kKeptBytes = 16u * 1024u * 1024u;
    // Counts the file's bytes and 4 bytes per pixel: a 32 by 32 picture from a 5000-byte file
    // weighs 5000 + 4096 = 9096.
    static std::size_t Size(const std::vector<std::uint8_t>& bytes, const Picture& picture)
    {
        return bytes.size() + picture.pixels.size() * sizeof(std::uint32_t);
    }
    struct Entry {
        std::vector<std::uint8_t> bytes;
        Picture picture;
    };
    std::mutex m_lock;
    std::map<Key, Entry> m_pictures;
    // The sum of Size over the kept entries; each insertion, replacement and clearing must keep it
    // in step.
    std::size_t m_bytes = 0;
    std::uint64_t m_decoded = 0;
    std::uint64_t m_served = 0;
};

DecodedPictures& Decoded()
{
    static DecodedPictures decoded;
    return decoded;
}

// The picture of the file as LoadImage gives it, from the kept pictures when the file holds what
// it held then; false with the error code set when it cannot be read.
bool PictureOfFile(const std::string& path, int cx, int cy, bool transparent, Picture& picture)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(path, bytes)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    // The added alpha byte keeps the colour from being 0 even when the window colour is black, so
    // 0 can stand for no replacement. With the colour in the key, a change of the system colour
    // leads to a new decoding.
    const DecodedPictures::Key key{path, cx, cy, transparent ? 0xFF000000u | ToPixel(GetSysColor(COLOR_WINDOW)) : 0u};
    if (Decoded().Find(key, bytes, picture))
        return true;
    Decoded().CountDecode();
    // The width also picks the entry of an icon file, and 0 takes the first one. Only the error
    // code is reported, so no message is asked for.
    if (!ui::images::ReadPicture(bytes.data(), bytes.size(), cx, picture, nullptr)) {
        SetLastError(kInvalidData);
        return false;
    }
    if (key.transparent && !picture.pixels.empty()) {
        // Copied before the loop, which overwrites the first pixel itself. The replacement comes
        // before scaling, because scaling blends neighbouring pixels and they would no longer
        // match exactly.
        const std::uint32_t first = picture.pixels[0];
        for (auto& p : picture.pixels)
            if (p == first)
                p = key.transparent;
    }
    // A side of 0 keeps the picture's own length: a 48 by 16 picture asked for at 0 by 32 becomes
    // 48 by 32.
    picture = Scale(picture, cx ? cx : picture.width, cy ? cy : picture.height);
    Decoded().Keep(key, bytes, picture);
    return true;
}

// The picture scaled into the rectangle; through its kept surface when it has one.
void DrawPicture(HDC handle, int x, int y, int cx, int cy, const Picture& p, KeptSurface* kept = nullptr)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    DeviceContext* dc = FindDc(handle);
    if (!dc || p.width <= 0 || p.height <= 0)
        return;
    // A kept surface gets an extra reference, so the destroy at the end is right in both cases: it
    // drops that reference or frees the temporary surface.
    cairo_surface_t* source = kept ? cairo_surface_reference(kept->Of(p)) : Surface(p);
    cairo_t* cr = Begin(*dc);
    // The move comes before the scaling, so x and y stay in the context's units and are not
    // stretched with the picture.
    cairo_translate(cr, x, y);
    cairo_scale(cr, static_cast<double>(cx) / p.width, static_cast<double>(cy) / p.height);
    cairo_set_source_surface(cr, source, 0, 0);
    // At its own size the picture is copied pixel for pixel; smoothing is used only when it is
    // stretched.
    cairo_pattern_set_filter(cairo_get_source(cr),
                             cx == p.width && cy == p.height ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    // Given in the picture's units: a 16-pixel picture drawn 32 wide has a factor of 2, so this
    // rectangle covers the 32 asked for.
    cairo_rectangle(cr, 0, 0, p.width, p.height);
    cairo_fill(cr);
    const RECT drawn{x, y, x + cx, y + cy};
    Done(*dc, cr, &drawn);
    cairo_surface_destroy(source);
}

} // namespace

// Finds a path first, from the name itself or from the module's resources by number, and then
// treats both alike. The result is an HBITMAP or an icon handle, depending on type; null comes
// with the error code set.
HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags)
{
    if (!name || (type != IMAGE_BITMAP && type != IMAGE_ICON && type != IMAGE_CURSOR)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::wstring path;
    if (flags & LR_LOADFROMFILE) {
        if (IS_INTRESOURCE(name)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        path = name;
    } else {
        if (!IS_INTRESOURCE(name)) {
            SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
            return nullptr;
        }
        const ui::ResourceFile* file = ui::ResourcesOf(instance);
        const int id = static_cast<int>(reinterpret_cast<std::uintptr_t>(name));
        if (file)
            path = type == IMAGE_BITMAP ? file->BitmapPath(id) : file->IconPath(id);
        // Covers both a module without resources and a number that it does not have.
        if (path.empty()) {
            SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
            return nullptr;
        }
    }
    // Applies only when both sides are 0. Without the flag, zeros mean the picture's own size.
    if ((type != IMAGE_BITMAP) && cx == 0 && cy == 0 && (flags & LR_DEFAULTSIZE)) {
        cx = 32;
        cy = 32;
    }
    Picture picture;
    if (!PictureOfFile(ToSystemPath(path), cx, cy, (flags & LR_LOADTRANSPARENT) != 0, picture))
        return nullptr;
    if (type == IMAGE_BITMAP)
        return BitmapOf(picture, (flags & LR_CREATEDIBSECTION) != 0);
    auto icon = std::make_shared<IconObject>();
    icon->picture = std::move(picture);
    icon->cursor = type == IMAGE_CURSOR;
    return NewIcon(icon);
}

// Sides of 0 keep the original's length. Any type other than IMAGE_BITMAP is looked up as an icon
// or cursor.
HANDLE CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags)
{
    if (type == IMAGE_BITMAP) {
        auto bitmap = LookupAs<BitmapObject>(image);
        if (!bitmap)
            return nullptr;
        Picture p = PictureOfBitmap(*bitmap);
        return BitmapOf(Scale(p, cx ? cx : p.width, cy ? cy : p.height),
                        (flags & LR_CREATEDIBSECTION) != 0 || bitmap->dibSection);
    }
    auto icon = FindIcon(static_cast<HICON>(image));
    if (!icon)
        return nullptr;
    auto copy = std::make_shared<IconObject>(*icon);
    // The copy of a stock cursor belongs to the caller, so DestroyIcon must be able to remove it.
    copy->stock = false;
    copy->picture = Scale(icon->picture, cx ? cx : icon->picture.width, cy ? cy : icon->picture.height);
    return NewIcon(copy);
}

// Serves only the system cursors, named by number with no instance; other requests give null. Each
// shape is made once and the same handle is returned from then on.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name)
{
    if (instance || !IS_INTRESOURCE(name))
        return nullptr;
    const int id = static_cast<int>(reinterpret_cast<std::uintptr_t>(name));
    int shape;
    switch (id) {
    case 32512:
        shape = 0;
        break;
    case 32649:
        shape = 1;
        break;
    case 32513:
        shape = 2;
        break;
    case 32514:
        shape = 3;
        break;
    case 32644:
        shape = 4;
        break;
    case 32645:
        shape = 5;
        break;
    default:
        return nullptr;
    }
    // Held from the lookup to the insertion, so two threads cannot both create the same shape.
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    auto it = T().stockCursors.find(shape);
    if (it != T().stockCursors.end())
        return it->second;
    auto cursor = std::make_shared<IconObject>();
    cursor->cursor = true;
    cursor->shape = shape;
    cursor->stock = true;
    // A single transparent pixel, so that drawing, copying and GetIconInfo work on a stock cursor
    // as on any other; what it looks like is told by its shape number.
    cursor->picture.width = 1;
    cursor->picture.height = 1;
    cursor->picture.pixels.assign(1, 0);
    HCURSOR handle = NewIcon(cursor);
    T().stockCursors[shape] = handle;
    return handle;
}

// Creates two new bitmaps on each call, which the caller has to delete.
BOOL GetIconInfo(HICON icon, ICONINFO* info)
{
    auto object = FindIcon(icon);
    if (!object || !info)
        return FALSE;
    const Picture& p = object->picture;
    Picture colour = p;
    Picture mask = p;
    for (std::size_t i = 0; i < p.pixels.size(); ++i) {
        // Any alpha above 0 counts as opaque: 0x80FF0000 gives colour 0xFFFF0000 and a black mask.
        // Transparent pixels give black colour and a white mask. Alpha is forced to 255 in both,
        // or BitmapOf would blend them with white.
        const bool opaque = (p.pixels[i] >> 24) != 0;
        colour.pixels[i] = opaque ? (p.pixels[i] | 0xFF000000u) : 0xFF000000u;
        mask.pixels[i] = opaque ? 0xFF000000u : 0xFFFFFFFFu;
    }
    info->fIcon = object->cursor ? FALSE : TRUE;
    // Only cursors have a hot spot of their own; an icon reports its centre, 16 for a width of 32.
    info->xHotspot = static_cast<DWORD>(object->cursor ? p.hotX : p.width / 2);
    info->yHotspot = static_cast<DWORD>(object->cursor ? p.hotY : p.height / 2);
    info->hbmColor = BitmapOf(colour, true);
    info->hbmMask = BitmapOf(mask, true);
    return TRUE;
}

BOOL DestroyIcon(HICON icon)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    auto it = T().icons.find(reinterpret_cast<std::uintptr_t>(icon));
    if (it == T().icons.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Drops only the table's share; a thread that is drawing the icon keeps its own until it is
    // done.
    if (!it->second->stock)
        T().icons.erase(it);
    return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor)
{
    return DestroyIcon(cursor);
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT flags)
{
    auto object = FindIcon(icon);
    // DrawPicture returns nothing, so an unknown context is detected here for the result.
    if (!object || !FindDc(dc))
        return FALSE;
    const Picture& p = object->picture;
    // Only a request for the mask alone takes the other path; any other combination, even no flag,
    // draws the picture with its alpha.
    if ((flags & DI_NORMAL) != DI_MASK) {
        DrawPicture(dc, x, y, cx ? cx : p.width, cy ? cy : p.height, p, &object->surface);
        return TRUE;
    }
    Picture drawn = p;
    for (auto& c : drawn.pixels)
        c = (c >> 24) ? 0xFF000000u : 0xFFFFFFFFu;
    // Drawn without the icon's kept surface, since that one holds the colours and not the mask.
    DrawPicture(dc, x, y, cx ? cx : p.width, cy ? cy : p.height, drawn);
    return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon)
{
    return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

// The last two parameters, the initial and growth counts, are ignored because the vector grows as
// needed.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int)
{
    if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096)
        return nullptr;
    auto list = std::make_unique<ImageList>();
    list->cx = cx;
    list->cy = cy;
    list->masked = (flags & ILC_MASK) != 0;
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    const std::uintptr_t value = T().next;
    T().next += 4;
    T().lists.emplace(value, std::move(list));
    return reinterpret_cast<HIMAGELIST>(value);
}

BOOL ImageList_Destroy(HIMAGELIST list)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    return T().lists.erase(reinterpret_cast<std::uintptr_t>(list)) ? TRUE : FALSE;
}

int ImageList_GetImageCount(HIMAGELIST handle)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    ImageList* list = FindList(handle);
    return list ? static_cast<int>(list->pictures.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST handle, int* cx, int* cy)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    ImageList* list = FindList(handle);
    if (!list || !cx || !cy)
        return FALSE;
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}

// Index -1 appends; any other index must already exist. Returns the index used, or -1 on failure.
// The list stores its own scaled copy, so the icon may be destroyed afterwards.
int ImageList_ReplaceIcon(HIMAGELIST handle, int index, HICON icon)
{
    auto object = FindIcon(icon);
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    ImageList* list = FindList(handle);
    if (!list || !object || index < -1 || index >= static_cast<int>(list->pictures.size()))
        return -1;
    Picture p = Scale(object->picture, list->cx, list->cy);
    if (!list->masked)
        for (auto& c : p.pixels)
            c |= 0xFF000000u;
    if (index == -1) {
        list->pictures.push_back(std::move(p));
        return static_cast<int>(list->pictures.size()) - 1;
    }
    list->pictures[static_cast<std::size_t>(index)] = std::move(p);
    return index;
}

int ImageList_AddIcon(HIMAGELIST list, HICON icon)
{
    return ImageList_ReplaceIcon(list, -1, icon);
}

// Cuts a strip into pictures side by side and returns the index of the first one added.
int ImageList_AddMasked(HIMAGELIST handle, HBITMAP bitmap, COLORREF mask)
{
    auto object = LookupAs<BitmapObject>(bitmap);
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    ImageList* list = FindList(handle);
    if (!list || !object || object->width < list->cx || object->height <= 0)
        return -1;
    const Picture whole = PictureOfBitmap(*object);
    const std::uint32_t key = ToPixel(mask);
    const int first = static_cast<int>(list->pictures.size());
    // A strip 50 wide with cx 16 gives pictures at 0, 16 and 32; the last 2 columns are too narrow
    // for another and are left out.
    for (int left = 0; left + list->cx <= whole.width; left += list->cx) {
        Picture p;
        p.width = list->cx;
        p.height = list->cy;
        // Starts transparent, so the rows below a bitmap shorter than cy stay empty.
        p.pixels.assign(static_cast<std::size_t>(list->cx) * static_cast<std::size_t>(list->cy), 0);
        for (int y = 0; y < std::min(list->cy, whole.height); ++y)
            for (int x = 0; x < list->cx; ++x) {
                const std::uint32_t c =
                    whole.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(whole.width) +
                                 static_cast<std::size_t>(left + x)];
                // The alpha byte is masked off before comparing, because PictureOfBitmap has set
                // it to 255 and the key is compared as colour only. An unmasked list ignores the
                // key.
                p.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(list->cx) +
                         static_cast<std::size_t>(x)] =
                    (list->masked && (c & 0x00FFFFFFu) == key) ? 0u : (c | 0xFF000000u);
            }
        list->pictures.push_back(std::move(p));
    }
    return first;
}

BOOL ImageList_Remove(HIMAGELIST handle, int index)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    ImageList* list = FindList(handle);
    if (!list)
        return FALSE;
    if (index == -1) {
        list->pictures.clear();
        return TRUE;
    }
    if (index < 0 || index >= static_cast<int>(list->pictures.size()))
        return FALSE;
    // Later pictures move down by one, so indexes above this one that a caller has stored no
    // longer fit.
    list->pictures.erase(list->pictures.begin() + index);
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST handle, int index, HDC dc, int x, int y, UINT)
{
    Picture p;
    {
        std::lock_guard<std::recursive_mutex> lock(Mutex());
        ImageList* list = FindList(handle);
        if (!list || index < 0 || index >= static_cast<int>(list->pictures.size()))
            return FALSE;
        // Copied under the lock, so the drawing does not depend on the list, which another thread
        // may change or destroy meanwhile.
        p = list->pictures[static_cast<std::size_t>(index)];
    }
    DrawPicture(dc, x, y, p.width, p.height, p);
    return TRUE;
}

// The new icon has its own copy of the picture, independent of the list; the caller destroys it.
HICON ImageList_GetIcon(HIMAGELIST handle, int index, UINT)
{
    auto icon = std::make_shared<IconObject>();
    {
        std::lock_guard<std::recursive_mutex> lock(Mutex());
        ImageList* list = FindList(handle);
        if (!list || index < 0 || index >= static_cast<int>(list->pictures.size()))
            return nullptr;
        icon->picture = list->pictures[static_cast<std::size_t>(index)];
    }
    return NewIcon(icon);
}

namespace platform::ui {

// Gives -1 both for an unknown handle and for a cursor that has only a picture.
int CursorShape(HCURSOR cursor)
{
    auto object = FindIcon(cursor);
    return object ? object->shape : -1;
}

// An unknown handle gives 0 by 0; a stock cursor gives the 1 by 1 of its placeholder pixel.
SIZE IconSize(HICON icon)
{
    auto object = FindIcon(icon);
    return object ? SIZE{object->picture.width, object->picture.height} : SIZE{};
}

PictureLoadCounts PictureLoads()
{
    return Decoded().Counts();
}

} // namespace platform::ui
