// litehtml's container: fonts, text, pictures and boxes drawn with cairo.
#include "platform/components/browser/PageContainer.h"

#include "platform/com/Text.h"
#include "platform/components/WebAddress.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>

namespace platform::components {

namespace {

// Serves litehtml's requests for fonts, text sizes, files and drawing, and keeps what one page
// needs for them: its address, base address, title, pictures and the set of style sheets read.
// Names are resolved to full addresses first and then read through the read callback, so no file
// is opened here. Pictures are decoded once and shared by measuring and drawing. A new page needs
// Reset and SetPageAddress before litehtml parses it, and drawing must run between BeginDrawing
// and EndDrawing, which closes clips left open.
std::wstring Wide(const litehtml::tchar_t* text)
{
    return text ? platform::FromUtf8(text) : std::wstring();
}

// litehtml gives colour channels from 0 to 255 and cairo takes 0 to 1, so 51 becomes 0.2. The
// divisor must stay a floating-point number: whole-number division would turn each value below 255
// into 0.
void Source(cairo_t* cr, const litehtml::web_color& color)
{
    cairo_set_source_rgba(cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0);
}

// Undoes the cast made by Handle. A null handle stays null, and the drawing methods test for that
// before they draw.
cairo_t* Cairo(litehtml::uint_ptr hdc)
{
    return reinterpret_cast<cairo_t*>(hdc);
}

// Reading a PNG picture from memory.
struct PngBytes {
    // Borrowed, not owned: the string must outlive the decoding.
    const std::string* bytes;
    // How many bytes cairo has taken so far; it stays at or below the size of the string.
    std::size_t offset;
};

// cairo calls this repeatedly and wants exactly the length it asks for. With 100 bytes and an
// offset of 90, a request for 16 finds 10 left and fails, which makes the decoding fail as a
// whole.
cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length)
{
    auto* source = static_cast<PngBytes*>(closure);
    if (source->bytes->size() - source->offset < length)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, source->bytes->data() + source->offset, length);
    source->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

// The eight bytes that open a PNG file. They are compared before decoding, so data of another
// format does not reach cairo.
constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A picture wider or higher than this counts as one that could not be read.
constexpr int kMaxPictureSide = 8192;
// The most style sheets one page reads, its links and their imports together.
constexpr std::size_t kMaxStyleSheets = 64;

} // namespace

// One entry of the picture cache. It owns its cairo surface, and an entry without a surface
// records a failed read.
struct PageContainer::Picture {
    ~Picture()
    {
        if (surface)
            cairo_surface_destroy(surface);
    }
    cairo_surface_t* surface = nullptr; // null: the picture could not be read
    int width = 0;
    int height = 0;
};

PageContainer::PageContainer(Callbacks callbacks) : m_callbacks(std::move(callbacks)) {}

// Defined here because the map of unique_ptr needs the complete Picture type to delete its
// entries; the header only declares it.
PageContainer::~PageContainer() = default;

void PageContainer::SetPageAddress(const std::wstring& address)
{
    m_page = address;
    // The base belongs to the page before; litehtml reports a new one through set_base_url while
    // it parses.
    m_base.clear();
}

void PageContainer::SetViewSize(int width, int height)
{
    m_width = width;
    m_height = height;
}

// Pointers obtained from PictureOf end here. Emptying the set of style sheets lets the next page,
// or the same page refreshed, read them again.
void PageContainer::Reset()
{
    m_pictures.clear();
    m_styleSheets.clear();
    m_title.clear();
    m_base.clear();
}

void PageContainer::EndDrawing()
{
    // Clips that a drawing left open.
    while (m_clips > 0) {
        // Each open clip stands for one cairo_save. Undoing them gives the caller its context back
        // unclipped, which Paint needs for the focus ring it draws afterwards.
        cairo_restore(m_cr);
        --m_clips;
    }
    m_cr = nullptr;
}

std::wstring PageContainer::Resolve(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl) const
{
    // The nearest base wins: the one given with the name, then the page's base address, then the
    // page itself. A picture named in an imported sheet is thus found relative to that sheet,
    // whose address import_css has handed back.
    std::wstring base = baseurl && *baseurl ? ResolveAddress(m_page, Wide(baseurl)) : m_base.empty() ? m_page : m_base;
    return ResolveAddress(base, Wide(src));
}

// The face name is ignored and Tahoma used throughout. The font handle goes to litehtml, which
// gives it back through delete_font.
litehtml::uint_ptr PageContainer::create_font(const litehtml::tchar_t*, int size, int weight,
                                              litehtml::font_style italic, unsigned int decoration,
                                              litehtml::font_metrics* fm)
{
    LOGFONTW lf;
    // A negative height asks GDI for the character height instead of the cell height. The lower
    // bound of 1 matters because 0 would select a default size.
    lf.lfHeight = -std::clamp(size, 1, 500);
    lf.lfWeight = std::clamp(weight, 100, 900);
    lf.lfItalic = italic == litehtml::fontStyleItalic ? 1 : 0;
    lf.lfUnderline = (decoration & litehtml::font_decoration_underline) ? 1 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::wcscpy(lf.lfFaceName, L"Tahoma");
    HFONT font = CreateFontIndirectW(&lf);
    if (fm) {
        int ascent = 0;
        const SIZE cell = platform::ui::FontTextExtent(font, L"x", &ascent);
        fm->height = cell.cy;
        fm->ascent = ascent;
        fm->descent = cell.cy - ascent;
        // An estimate from the ascent, not a measured value: an ascent of 13 gives 143 / 20 = 7.
        // It is kept at 1 or more for tiny fonts.
        fm->x_height = std::max(1, ascent * 11 / 20);
        // Spaces need drawing only when underlined, so that the line runs on between words.
        fm->draw_spaces = lf.lfUnderline != 0;
    }
    return reinterpret_cast<litehtml::uint_ptr>(font);
}

void PageContainer::delete_font(litehtml::uint_ptr font)
{
    if (font)
        DeleteObject(reinterpret_cast<HFONT>(font));
}

// Must measure with the same font and text conversion that draw_text uses, or words would be drawn
// wider or narrower than the room laid out for them.
int PageContainer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font)
{
    return platform::ui::FontTextExtent(reinterpret_cast<HFONT>(font), Wide(text)).cx;
}

void PageContainer::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr font,
                              litehtml::web_color color, const litehtml::position& pos)
{
    cairo_t* cr = Cairo(hdc);
    if (!cr)
        return;
    Source(cr, color);
    platform::ui::DrawFontText(cr, reinterpret_cast<HFONT>(font), pos.x, pos.y, Wide(text));
}

int PageContainer::pt_to_px(int pt) const
{
    // 96 pixels and 72 points make an inch. Multiplying first keeps the precision: 10pt gives 960
    // / 72 = 13, while 96 / 72 alone would be cut to 1.
    return pt * 96 / 72;
}

int PageContainer::get_default_font_size() const
{
    // The same size that the master style sheet gives body.
    return 13;
}

const litehtml::tchar_t* PageContainer::get_default_font_name() const
{
    return "Tahoma";
}

void PageContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker)
{
    cairo_t* cr = Cairo(hdc);
    if (!cr || marker.marker_type == litehtml::list_style_type_none)
        return;
    // The marker fills the shorter side of its box and is at least 2 pixels wide, so it stays
    // visible with small fonts.
    const double size = std::max(2, std::min(marker.pos.width, marker.pos.height));
    const double cx = marker.pos.x + marker.pos.width / 2.0;
    const double cy = marker.pos.y + marker.pos.height / 2.0;
    Source(cr, marker.color);
    cairo_new_path(cr);
    switch (marker.marker_type) {
    case litehtml::list_style_type_square:
        cairo_rectangle(cr, cx - size / 2, cy - size / 2, size, size);
        cairo_fill(cr);
        break;
    case litehtml::list_style_type_circle:
        cairo_set_line_width(cr, 1);
        // The line is 1 wide and centred on the arc. Taking half a pixel off the radius keeps it
        // inside: size 6 gives radius 2.5 and an outer edge at 3.
        cairo_arc(cr, cx, cy, size / 2 - 0.5, 0, 2 * M_PI);
        cairo_stroke(cr);
        break;
    default: // discs, also for the numbered kinds, which litehtml writes as text itself
        cairo_arc(cr, cx, cy, size / 2, 0, 2 * M_PI);
        cairo_fill(cr);
        break;
    }
}

// Looks in the cache first and reads on a miss. The result is not null, even on failure, but its
// surface may be. The cache keeps ownership, and adding further pictures does not move the entry.
PageContainer::Picture* PageContainer::PictureOf(const std::wstring& address)
{
    auto it = m_pictures.find(address);
    if (it != m_pictures.end())
        return it->second.get();
    auto picture = std::make_unique<Picture>();
    std::string bytes;
    if (m_callbacks.read && m_callbacks.read(address, bytes) && bytes.size() > sizeof kPngSignature &&
        std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0) {
        PngBytes source{&bytes, 0};
        cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(&ReadPng, &source);
        // cairo returns a surface object even when decoding fails, so the status must be asked,
        // and the rejected surface still has to be destroyed.
        if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
            cairo_image_surface_get_width(surface) <= kMaxPictureSide &&
            cairo_image_surface_get_height(surface) <= kMaxPictureSide) {
            picture->surface = surface;
            picture->width = cairo_image_surface_get_width(surface);
            picture->height = cairo_image_surface_get_height(surface);
        } else {
            cairo_surface_destroy(surface);
        }
    }
    Picture* result = picture.get();
    // Failures are stored too, so a missing picture is not read again at each layout and drawing
    // until Reset.
    m_pictures[address] = std::move(picture);
    return result;
}

void PageContainer::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool)
{
    // Only fills the cache ahead of layout; the size and the drawing find the picture there.
    PictureOf(Resolve(src, baseurl));
}

void PageContainer::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz)
{
    const Picture* picture = PictureOf(Resolve(src, baseurl));
    sz.width = picture->surface ? picture->width : 0;
    sz.height = picture->surface ? picture->height : 0;
}

void PageContainer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg)
{
    cairo_t* cr = Cairo(hdc);
    if (!cr)
        return;
    // The clip, shift and scale below change the context, and the matching restore keeps them from
    // reaching what litehtml draws next.
    cairo_save(cr);
    cairo_rectangle(cr, bg.clip_box.x, bg.clip_box.y, bg.clip_box.width, bg.clip_box.height);
    cairo_clip(cr);
    if (bg.color.alpha) {
        Source(cr, bg.color);
        cairo_paint(cr);
    }
    if (!bg.image.empty()) {
        const Picture* picture = PictureOf(Resolve(bg.image.c_str(), bg.baseurl.c_str()));
        if (picture->surface && bg.image_size.width > 0 && bg.image_size.height > 0) {
            // Scale from the picture's own pixels to the size wanted: a picture 32 wide shown at
            // 64 gives 2.
            const double sx = static_cast<double>(bg.image_size.width) / picture->width;
            const double sy = static_cast<double>(bg.image_size.height) / picture->height;
            // The shift comes before the scale, so that the position counts in page pixels and is
            // not multiplied by it.
            cairo_translate(cr, bg.position_x, bg.position_y);
            cairo_scale(cr, sx, sy);
            cairo_pattern_t* pattern = cairo_pattern_create_for_surface(picture->surface);
            cairo_pattern_set_extend(pattern, bg.repeat == litehtml::background_repeat_no_repeat ? CAIRO_EXTEND_NONE
                                                                                                 : CAIRO_EXTEND_REPEAT);
            cairo_set_source(cr, pattern);
            // The rectangle is in picture pixels, after the scale. For a repeated picture it is
            // simply huge, and the clip to clip_box set above limits what is painted.
            if (bg.repeat == litehtml::background_repeat_no_repeat)
                cairo_rectangle(cr, 0, 0, picture->width, picture->height);
            else
                cairo_rectangle(cr, -1e6, -1e6, 2e6, 2e6);
            cairo_fill(cr);
            cairo_pattern_destroy(pattern);
        }
    }
    cairo_restore(cr);
}

void PageContainer::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                                 const litehtml::position& pos, bool)
{
    cairo_t* cr = Cairo(hdc);
    if (!cr)
        return;
    // Sides are filled rectangles inside the box. A bottom border of 2 in a box at y 10 with
    // height 50 starts at 58. Left and right are drawn last and so cover the corners.
    auto side = [&](const litehtml::border& b, double x, double y, double w, double h) {
        if (b.width <= 0 || b.style == litehtml::border_style_none || b.style == litehtml::border_style_hidden)
            return;
        Source(cr, b.color);
        cairo_rectangle(cr, x, y, w, h);
        cairo_fill(cr);
    };
    side(borders.top, pos.x, pos.y, pos.width, borders.top.width);
    side(borders.bottom, pos.x, pos.y + pos.height - borders.bottom.width, pos.width, borders.bottom.width);
    side(borders.left, pos.x, pos.y, borders.left.width, pos.height);
    side(borders.right, pos.x + pos.width - borders.right.width, pos.y, borders.right.width, pos.height);
}

void PageContainer::set_caption(const litehtml::tchar_t* caption)
{
    m_title = Wide(caption);
}

void PageContainer::set_base_url(const litehtml::tchar_t* base_url)
{
    // An empty base clears the old one, and names are resolved against the page again.
    m_base = base_url && *base_url ? ResolveAddress(m_page, Wide(base_url)) : std::wstring();
}

// Nothing to do: litehtml asks for style sheets through import_css.
void PageContainer::link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) {}

void PageContainer::on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el)
{
    if (m_callbacks.anchor)
        m_callbacks.anchor(Wide(url), el);
}

void PageContainer::set_cursor(const litehtml::tchar_t* cursor)
{
    if (m_callbacks.cursor)
        m_callbacks.cursor(cursor && std::strcmp(cursor, "pointer") == 0);
}

void PageContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt)
{
    // Case is changed on wide characters, since changing single bytes would damage UTF-8
    // characters of several bytes.
    std::wstring wide = Wide(text.c_str());
    bool start = true;
    for (wchar_t& c : wide) {
        if (tt == litehtml::text_transform_uppercase)
            c = static_cast<wchar_t>(std::towupper(c));
        else if (tt == litehtml::text_transform_lowercase)
            c = static_cast<wchar_t>(std::towlower(c));
        else if (tt == litehtml::text_transform_capitalize && start)
            c = static_cast<wchar_t>(std::towupper(c));
        // A word starts after white space, so capitalising "ab cd" gives "Ab Cd".
        start = std::iswspace(c) != 0;
    }
    text = platform::ToUtf8(wide);
}

void PageContainer::import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl)
{
    const std::wstring address = Resolve(url.c_str(), baseurl.c_str());
    std::string bytes;
    // litehtml parses an imported sheet before it returns to the importing one: a sheet is read
    // once per page, so that sheets importing themselves or each other end.
    const bool fresh = m_styleSheets.size() < kMaxStyleSheets && m_styleSheets.insert(address).second;
    if (fresh && m_callbacks.read && m_callbacks.read(address, bytes))
        text = bytes;
    else
        text.clear();
    // The sheet's own address becomes the base for the names and imports inside it.
    baseurl = platform::ToUtf8(address);
}

void PageContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool valid_x,
                             bool valid_y)
{
    if (!m_cr)
        return;
    // Each clip saves the context once, and del_clip or EndDrawing restores it. Nested clips
    // narrow each other.
    cairo_save(m_cr);
    ++m_clips;
    // An axis that is not to be clipped gets a range far larger than a view, from -1e6 to 1e6.
    const double x = valid_x ? pos.x : -1e6;
    const double w = valid_x ? pos.width : 2e6;
    const double y = valid_y ? pos.y : -1e6;
    const double h = valid_y ? pos.height : 2e6;
    cairo_rectangle(m_cr, x, y, w, h);
    cairo_clip(m_cr);
}

void PageContainer::del_clip()
{
    // A restore without a save of ours would undo a state that belongs to the caller.
    if (!m_cr || m_clips == 0)
        return;
    cairo_restore(m_cr);
    --m_clips;
}

void PageContainer::get_client_rect(litehtml::position& client) const
{
    client = litehtml::position(0, 0, m_width, m_height);
}

std::shared_ptr<litehtml::element> PageContainer::create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                                 const std::shared_ptr<litehtml::document>&)
{
    // Null tells litehtml to create its own element for the tag.
    return nullptr;
}

void PageContainer::get_media_features(litehtml::media_features& media) const
{
    media.type = litehtml::media_type_screen;
    // Media queries see the real view size, while the device values below are fixed; 96 agrees
    // with pt_to_px.
    media.width = m_width;
    media.height = m_height;
    media.device_width = 1920;
    media.device_height = 1080;
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 256;
    media.resolution = 96;
}

void PageContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const
{
    language = "en";
    culture.clear();
}

} // namespace platform::components
