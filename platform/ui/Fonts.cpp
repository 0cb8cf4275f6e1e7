// The font set: the two Tahoma-metric font files added to a font configuration of the platform's
// own (no other font can stand in for them), the pango context that lays text out with whole-pixel
// advances, and the GDI metrics of each face, rounded from the font's Windows ascent and descent.
#include "platform/ui/Fonts.h"

#include "platform/com/Text.h"
#include "platform/ui/GdiInternals.h"
#include "platform/ui/TextCache.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <map>
#include <sys/stat.h>
#include <tuple>
#include <utility>
#include <vector>

namespace platform::ui::fonts {

namespace {

constexpr const char* kDefaultFolder = "/usr/share/wine/fonts";
constexpr const char* kRegularFile = "tahoma.ttf";
constexpr const char* kBoldFile = "tahomabd.ttf";

struct FileMetrics {
    int unitsPerEm = 2048;
    int winAscent = 0;
    int winDescent = 0;
};

// The glyphs of one run of a shaped line in its font, placed as pango places them when it draws
// the line's layout with the layout's top-left corner at (0, ascent - baseline).
struct GlyphRun {
    GlyphRun() = default;
    GlyphRun(GlyphRun&& other) noexcept : font(std::exchange(other.font, nullptr)), glyphs(std::move(other.glyphs)) {}
    GlyphRun& operator=(GlyphRun&& other) noexcept
    {
        std::swap(font, other.font);
        glyphs = std::move(other.glyphs);
        return *this;
    }
    ~GlyphRun()
    {
        if (font)
            cairo_scaled_font_destroy(font);
    }
    cairo_scaled_font_t* font = nullptr; // referenced
    std::vector<cairo_glyph_t> glyphs;
};

// A text shaped in a face, with the attributes it is drawn with (or none, to be measured); drawn
// any number of times.
struct ShapedLine {
    ShapedLine() = default;
    ShapedLine(ShapedLine&& other) noexcept
        : layout(std::exchange(other.layout, nullptr)), width(other.width), baseline(other.baseline),
          glyphs(other.glyphs), runs(std::move(other.runs))
    {
    }
    ShapedLine& operator=(ShapedLine&& other) noexcept
    {
        std::swap(layout, other.layout);
        width = other.width;
        baseline = other.baseline;
        glyphs = other.glyphs;
        runs = std::move(other.runs);
        return *this;
    }
    ~ShapedLine()
    {
        if (layout)
            g_object_unref(layout);
    }
    PangoLayout* layout = nullptr;
    int width = 0;         // whole pixels
    double baseline = 0.0; // from the top of the layout, in pixels
    // The glyph runs of a plain upright line, taken from its layout at its first drawing and drawn
    // from then on in place of it; Layout for a line its layout draws (attributes, a glyph no font
    // has, a turned face).
    enum class Glyphs { Unknown, Kept, Layout } glyphs = Glyphs::Unknown;
    std::vector<GlyphRun> runs;
};

struct FontSet {
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;
    FileMetrics regular;
    FileMetrics bold;
    std::map<std::tuple<LONG, LONG, LONG, bool>, std::shared_ptr<const Face>> faces;
    int nextFaceId = 1;
    // Widths of texts without attributes, and lines as they are drawn.
    TextCache<int> widths{kKeptWidths, kKeptWidthCharacters};
    TextCache<ShapedLine> lines{kKeptLines, kKeptLineCharacters};
    std::uint64_t shapedTexts = 0;
    std::uint64_t shapedCharacters = 0;
};

std::string Folder()
{
    const char* folder = std::getenv(kFontDirectoryOverride);
    return folder && *folder ? folder : kDefaultFolder;
}

bool IsFile(const std::string& path)
{
    struct stat s;
    return stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

bool ReadMetrics(const std::string& path, FileMetrics& metrics)
{
    FT_Library library;
    if (FT_Init_FreeType(&library))
        return false;
    FT_Face face;
    bool ok = false;
    if (FT_New_Face(library, path.c_str(), 0, &face) == 0) {
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        if (os2 && face->units_per_EM > 0) {
            metrics.unitsPerEm = face->units_per_EM;
            metrics.winAscent = os2->usWinAscent;
            metrics.winDescent = os2->usWinDescent;
            ok = metrics.winAscent + metrics.winDescent > 0;
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return ok;
}

[[noreturn]] void Fail(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

FontSet& Set()
{
    static FontSet* set = [] {
        const std::string problem = Missing();
        if (!problem.empty())
            Fail(problem);
        auto* s = new FontSet;
        const std::string folder = Folder();
        if (!ReadMetrics(folder + "/" + kRegularFile, s->regular) || !ReadMetrics(folder + "/" + kBoldFile, s->bold))
            Fail("platform fonts: the Tahoma font files in " + folder + " cannot be read");
        FcConfig* config = FcConfigCreate();
        if (!config ||
            !FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>((folder + "/" + kRegularFile).c_str())) ||
            !FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>((folder + "/" + kBoldFile).c_str())))
            Fail("platform fonts: the Tahoma font files in " + folder + " cannot be added to the font set");
        s->map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        if (!s->map)
            Fail("platform fonts: no font map for FreeType fonts");
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(s->map), config);
        FcConfigDestroy(config);
        s->context = pango_font_map_create_context(s->map);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        pango_cairo_context_set_font_options(s->context, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(s->context, 96.0);
        pango_context_set_round_glyph_positions(s->context, TRUE);
        return s;
    }();
    return *set;
}

int Round(double v)
{
    return static_cast<int>(std::floor(v + 0.5));
}

// The text laid out in the face: without attributes to be measured, else as it is drawn, with the
// character at underline (-1: none) underlined, or else the whole text when the face is underlined.
ShapedLine Shape(const Face& face, const std::wstring& text, bool drawn, int underline)
{
    FontSet& set = Set();
    const std::string utf8 = ToUtf8(text);
    ShapedLine line;
    line.layout = pango_layout_new(set.context);
    pango_layout_set_font_description(line.layout, face.description);
    pango_layout_set_text(line.layout, utf8.data(), static_cast<int>(utf8.size()));
    if (drawn && underline >= 0) {
        const auto start = static_cast<guint>(ToUtf8(text.substr(0, static_cast<std::size_t>(underline))).size());
        const auto end = static_cast<guint>(ToUtf8(text.substr(0, static_cast<std::size_t>(underline) + 1)).size());
        PangoAttrList* attributes = pango_attr_list_new();
        PangoAttribute* u = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        u->start_index = start;
        u->end_index = end;
        pango_attr_list_insert(attributes, u);
        pango_layout_set_attributes(line.layout, attributes);
        pango_attr_list_unref(attributes);
    } else if (drawn && face.underline) {
        PangoAttrList* attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        pango_layout_set_attributes(line.layout, attributes);
        pango_attr_list_unref(attributes);
    }
    int width = 0;
    int height = 0;
    pango_layout_get_size(line.layout, &width, &height);
    line.width = (width + PANGO_SCALE / 2) / PANGO_SCALE;
    line.baseline = static_cast<double>(pango_layout_get_baseline(line.layout)) / PANGO_SCALE;
    ++set.shapedTexts;
    set.shapedCharacters += text.size();
    return line;
}

// Whether the text is drawn as it is measured: without attributes.
bool Plain(const Face& face, int underline)
{
    return underline < 0 && !face.underline;
}

// The line of the text as it is drawn: kept, or shaped now and kept (with its width, when it has no
// attributes); spare holds it when it is too long to keep.
ShapedLine& LineOf(const Face& face, const std::wstring& text, int underline, ShapedLine& spare)
{
    FontSet& set = Set();
    if (ShapedLine* kept = set.lines.Find(TextView{face.id, underline, text}))
        return *kept;
    TextKey key{face.id, underline, text};
    spare = Shape(face, text, true, underline);
    if (Plain(face, underline)) {
        int width = spare.width;
        set.widths.Insert(key, std::move(width));
    }
    if (ShapedLine* kept = set.lines.Insert(std::move(key), std::move(spare)))
        return *kept;
    return spare;
}

// Takes the glyph runs of a plain line from its layout, placed as pango's cairo renderer places
// them: each run from the line's start and the widths of the runs before it, each glyph from the
// run's start and the advances before it. A line with a glyph its fonts lack (drawn as a box) or
// with runs moved off the baseline keeps to its layout.
void KeepGlyphs(ShapedLine& line, double ascent)
{
    line.glyphs = ShapedLine::Glyphs::Layout;
    std::vector<GlyphRun> runs;
    const double top = ascent - line.baseline;
    PangoLayoutIter* iter = pango_layout_get_iter(line.layout);
    bool drawable = true;
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        const int baseline = pango_layout_iter_get_baseline(iter);
        PangoLayoutLine* layoutLine = pango_layout_iter_get_line_readonly(iter);
        int runX = logical.x;
        for (GSList* l = layoutLine->runs; l && drawable; l = l->next) {
            const auto* run = static_cast<const PangoGlyphItem*>(l->data);
            if (run->y_offset || run->start_x_offset || run->end_x_offset ||
                !PANGO_IS_CAIRO_FONT(run->item->analysis.font)) {
                drawable = false;
                break;
            }
            GlyphRun kept;
            kept.font = cairo_scaled_font_reference(
                pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font)));
            const double baseX = static_cast<double>(runX) / PANGO_SCALE;
            const double baseY = top + static_cast<double>(baseline) / PANGO_SCALE;
            int position = 0;
            for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
                const PangoGlyphInfo& glyph = run->glyphs->glyphs[i];
                if (glyph.glyph != PANGO_GLYPH_EMPTY) {
                    if (glyph.glyph & PANGO_GLYPH_UNKNOWN_FLAG) {
                        drawable = false;
                        break;
                    }
                    const double x = baseX + static_cast<double>(position + glyph.geometry.x_offset) / PANGO_SCALE;
                    const double y = glyph.geometry.y_offset == 0
                                         ? baseY
                                         : baseY + static_cast<double>(glyph.geometry.y_offset) / PANGO_SCALE;
                    kept.glyphs.push_back(cairo_glyph_t{glyph.glyph, x, y});
                }
                position += glyph.geometry.width;
            }
            runX += pango_glyph_string_get_width(run->glyphs);
            if (!kept.font || cairo_scaled_font_status(kept.font) != CAIRO_STATUS_SUCCESS)
                drawable = false;
            runs.push_back(std::move(kept));
        }
    } while (drawable && pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    if (!drawable)
        return;
    line.runs = std::move(runs);
    line.glyphs = ShapedLine::Glyphs::Kept;
}

} // namespace

Face::~Face()
{
    if (description)
        pango_font_description_free(description);
}

std::string Missing()
{
    const std::string folder = Folder();
    for (const char* file : {kRegularFile, kBoldFile})
        if (!IsFile(folder + "/" + file))
            return "platform fonts: " + folder + "/" + file +
                   " is missing; the user interface needs the Tahoma-metric fonts tahoma.ttf and tahomabd.ttf "
                   "(Debian package fonts-wine, or set " +
                   kFontDirectoryOverride + " to their folder)";
    return {};
}

std::shared_ptr<const Face> Realize(const LOGFONTW& font)
{
    FontSet& set = Set();
    const bool bold = font.lfWeight >= 600;
    const auto key = std::make_tuple(font.lfHeight, font.lfWeight >= 600 ? 700 : 400, font.lfEscapement % 3600,
                                     font.lfUnderline != 0);
    auto it = set.faces.find(key);
    if (it != set.faces.end())
        return it->second;
    const FileMetrics& m = bold ? set.bold : set.regular;
    auto face = std::make_shared<Face>();
    int em = 11;
    if (font.lfHeight < 0)
        em = -font.lfHeight;
    else if (font.lfHeight > 0)
        em = std::max(1, Round(static_cast<double>(font.lfHeight) * m.unitsPerEm / (m.winAscent + m.winDescent)));
    face->em = em;
    face->ascent = Round(static_cast<double>(m.winAscent) * em / m.unitsPerEm);
    face->descent = Round(static_cast<double>(m.winDescent) * em / m.unitsPerEm);
    face->height = face->ascent + face->descent;
    face->bold = bold;
    face->underline = font.lfUnderline != 0;
    face->escapement = ((font.lfEscapement % 3600) + 3600) % 3600;
    face->id = set.nextFaceId++;
    face->description = pango_font_description_new();
    pango_font_description_set_family(face->description, "Tahoma");
    pango_font_description_set_weight(face->description, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(face->description, em * PANGO_SCALE);
    face->averageWidth = TextWidth(*face, L"x");
    face->baseUnitX = (TextWidth(*face, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
    set.faces.emplace(key, face);
    return face;
}

int TextWidth(const Face& face, const std::wstring& text)
{
    if (text.empty())
        return 0;
    FontSet& set = Set();
    if (const int* width = set.widths.Find(TextView{face.id, -1, text}))
        return *width;
    if (Plain(face, -1)) {
        // Shaped as it is drawn and kept, so that a drawing that follows shapes nothing.
        ShapedLine spare;
        return LineOf(face, text, -1, spare).width;
    }
    int width = Shape(face, text, false, -1).width;
    set.widths.Insert(TextKey{face.id, -1, text}, std::move(width));
    return width;
}

void Draw(cairo_t* cr, const Face& face, double x, double y, const std::wstring& text, int underline)
{
    if (text.empty())
        return;
    if (underline < 0 || static_cast<std::size_t>(underline) >= text.size())
        underline = -1;
    ShapedLine spare;
    ShapedLine& line = LineOf(face, text, underline, spare);
    // A plain line upright is drawn from its kept glyphs, as its layout would draw them.
    if (line.glyphs == ShapedLine::Glyphs::Unknown) {
        if (Plain(face, underline) && !face.escapement)
            KeepGlyphs(line, face.ascent);
        else
            line.glyphs = ShapedLine::Glyphs::Layout;
    }
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    cairo_translate(cr, x, y);
    if (line.glyphs == ShapedLine::Glyphs::Kept) {
        for (const GlyphRun& run : line.runs) {
            if (run.glyphs.empty())
                continue;
            cairo_set_scaled_font(cr, run.font);
            cairo_show_glyphs(cr, run.glyphs.data(), static_cast<int>(run.glyphs.size()));
        }
    } else {
        if (face.escapement)
            cairo_rotate(cr, -face.escapement * M_PI / 1800.0);
        cairo_move_to(cr, 0, face.ascent - line.baseline);
        pango_cairo_show_layout(cr, line.layout);
    }
    cairo_restore(cr);
}

ShapingCounts Counts()
{
    std::lock_guard<std::recursive_mutex> lock(gdi::Mutex());
    const FontSet& set = Set();
    return ShapingCounts{set.shapedTexts, set.shapedCharacters, set.widths.Size(), set.lines.Size()};
}

} // namespace platform::ui::fonts
