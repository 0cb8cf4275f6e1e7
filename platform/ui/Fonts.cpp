// The font set: the two Tahoma-metric font files added to a font configuration of the platform's
// own (no other font can stand in for them), the pango context that lays text out with whole-pixel
// advances, and the GDI metrics of each face, rounded from the font's Windows ascent and descent.
#include "platform/ui/Fonts.h"

#include "platform/com/Text.h"
#include "platform/ui/GdiInternals.h"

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

struct FontSet {
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;
    FileMetrics regular;
    FileMetrics bold;
    std::map<std::tuple<LONG, LONG, LONG, bool>, std::shared_ptr<const Face>> faces;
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

PangoLayout* Layout(const Face& face, const std::string& utf8)
{
    PangoLayout* layout = pango_layout_new(Set().context);
    pango_layout_set_font_description(layout, face.description);
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    return layout;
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
    PangoLayout* layout = Layout(face, ToUtf8(text));
    int width = 0;
    int height = 0;
    pango_layout_get_size(layout, &width, &height);
    g_object_unref(layout);
    return (width + PANGO_SCALE / 2) / PANGO_SCALE;
}

void Draw(cairo_t* cr, const Face& face, double x, double y, const std::wstring& text, int underline)
{
    if (text.empty())
        return;
    const std::string utf8 = ToUtf8(text);
    PangoLayout* layout = Layout(face, utf8);
    if (underline >= 0 && static_cast<std::size_t>(underline) < text.size()) {
        const auto start = static_cast<guint>(ToUtf8(text.substr(0, static_cast<std::size_t>(underline))).size());
        const auto end = static_cast<guint>(ToUtf8(text.substr(0, static_cast<std::size_t>(underline) + 1)).size());
        PangoAttrList* attributes = pango_attr_list_new();
        PangoAttribute* u = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        u->start_index = start;
        u->end_index = end;
        pango_attr_list_insert(attributes, u);
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
    } else if (face.underline) {
        PangoAttrList* attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
    }
    const double baseline = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    cairo_translate(cr, x, y);
    if (face.escapement)
        cairo_rotate(cr, -face.escapement * M_PI / 1800.0);
    cairo_move_to(cr, 0, face.ascent - baseline);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
}

} // namespace platform::ui::fonts
