// Fonts, text extents, text output and the text layout of DrawText.
#include "platform/ui/GdiText.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/GdiInternals.h"
#include "platform/ui/Rectangles.h"
#include "platform/win32/ErrorMessages.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <vector>

using namespace platform;
using namespace platform::gdi;
namespace fonts = platform::ui::fonts;

namespace {

// Creates fonts, measures strings and paints them on device contexts through cairo. A font's face
// is realized on first use and then kept in its FontObject, so measuring and drawing work from the
// same metrics. DrawTextW and DrawTextExW both go to LayoutAndDraw, which splits the input into
// paragraphs, strips prefix marks, expands tabs, wraps and shortens lines, and then either reports
// their extent or paints them. Wrapping and shortening share LastFitting, which keeps down the
// number of text measurements. Functions that look up a device context hold the recursive mutex
// meanwhile, and painting runs between Begin and Done.
const fonts::Face& FaceOf(FontObject& font)
{
    if (!font.face)
        font.face = fonts::Realize(font.logFont);
    return *font.face;
}

const fonts::Face& FaceOf(DeviceContext& dc)
{
    // A context without a font takes what ResolveFont gives for a null handle and keeps it, so
    // later calls find it in place.
    if (!dc.fontObject)
        dc.fontObject = ResolveFont(nullptr);
    return FaceOf(*dc.fontObject);
}

// Copies the caller's characters. Null gives an empty string and a negative count reads up to the
// terminator; any other count is taken literally, so the buffer must hold that many characters.
std::wstring Text(LPCWSTR text, int count)
{
    if (!text)
        return {};
    if (count < 0)
        return std::wstring(text);
    return std::wstring(text, static_cast<std::size_t>(count));
}

// One output line, or a whole paragraph before wrapping. underline is an index into text, after
// the marks are removed, and -1 means none. A width that is not negative is trusted later, so code
// that changes text must also update it.
struct Line {
    std::wstring text;
    int underline = -1;
    int width = -1; // -1 until measured
};

// Removes the "&" marks of a line: "&x" underlines x, "&&" is one "&".
Line Unprefix(const std::wstring& text, bool prefix, bool hidePrefix)
{
    Line line;
    if (!prefix) {
        line.text = text;
        return line;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&') {
            // The pair is tested before the single mark, so "&&&x" becomes "&x" with underline 1:
            // the first two give the literal character, the third marks x.
            if (i + 1 < text.size() && text[i + 1] == L'&') {
                line.text += L'&';
                ++i;
                continue;
            }
            // The marked character is appended by the next pass, so its index is the present
            // length: "Sa&ve" gives "Save" with underline 2. Only the first mark counts, and a
            // trailing one is dropped with nothing to mark.
            if (i + 1 < text.size() && line.underline < 0 && !hidePrefix)
                line.underline = static_cast<int>(line.text.size());
            continue;
        }
        line.text += text[i];
    }
    return line;
}

std::wstring ExpandTabs(const std::wstring& text, const fonts::Face& face, int tabLength)
{
    std::wstring out;
    // Both factors are at least 1, since stop is a divisor below.
    const int stop = std::max(1, tabLength) * std::max(1, face.averageWidth);
    for (wchar_t c : text) {
        if (c != L'\t') {
            out += c;
            continue;
        }
        const int width = fonts::TextWidth(face, out);
        // Text that ends exactly on a stop moves on to the next one: with stop 40, width 43 and
        // width 40 both give 80.
        const int next = (width / stop + 1) * stop;
        // At least 1, or the loop below would not advance for a space of no width. Whole spaces
        // can overshoot the stop: from 43 to 80 with spaces of 3 pixels takes 13 of them and ends
        // at 82.
        const int space = std::max(1, fonts::TextWidth(face, L" "));
        for (int w = width; w < next; w += space)
            out += L' ';
    }
    return out;
}

// The largest k in [low, high] (low > 0) for which fits(k) holds, or low - 1 when fits(low) does
// not; fits holds up to some k and not above it (a longer text is never narrower). Starts at the
// guess and widens its steps from there, so that a good guess costs two calls and a bad one a few
// more: each line is measured a few times, not once for every character or word it holds.
template <class Fits> std::size_t LastFitting(std::size_t low, std::size_t high, std::size_t guess, Fits fits)
{
    // An empty range is legal: WrapParagraph passes one for the last word and gets that word back
    // without a call to fits.
    if (high < low)
        return low - 1;
    guess = std::clamp(guess, low, high);
    std::size_t good = low - 1; // fits, or low - 1
    std::size_t bad = high + 1; // does not fit, or high + 1
    if (fits(guess)) {
        good = guess;
        // Gallops upwards. With high 20, guess 5 and true answer 8, the probes 5, 6 and 8 fit and
        // 12 does not; the bisection then rejects 10 and 9 and returns 8.
        for (std::size_t step = 1; good < high; step *= 2) {
            const std::size_t probe = std::min(good + step, high);
            if (!fits(probe)) {
                bad = probe;
                break;
            }
            good = probe;
        }
    } else {
        bad = guess;
        for (std::size_t step = 1; bad > low; step *= 2) {
            // The step is cut to the distance to low, so the unsigned subtraction cannot wrap. If
            // low itself fails, good is still low - 1 and the bisection below has nothing to do.
            const std::size_t probe = bad - std::min(step, bad - low);
            if (fits(probe)) {
                good = probe;
                break;
            }
            bad = probe;
        }
    }
    // good fits or is low - 1, bad does not fit or is high + 1; each turn halves the gap without
    // breaking that.
    while (bad - good > 1) {
        const std::size_t middle = good + (bad - good) / 2;
        if (fits(middle))
            good = middle;
        else
            bad = middle;
    }
    return good;
}

// Breaks a paragraph into lines no wider than width where it can, at spaces; a word wider than
// the line stays whole on a line of its own. A line takes words while the text from its start to
// the word's end fits; the end of each line is searched from a guess at the characters a line holds.
void WrapParagraph(const fonts::Face& face, const Line& paragraph, int width, std::vector<Line>& lines)
{
    const std::wstring& text = paragraph.text;
    // Adds the characters [from, to) as a line and moves the underline index to count from the
    // line's start. An underline on a space dropped at a break belongs to no line and disappears.
    auto emit = [&](std::size_t from, std::size_t to) {
        Line line;
        line.text = text.substr(from, to - from);
        if (paragraph.underline >= static_cast<int>(from) && paragraph.underline < static_cast<int>(to))
            line.underline = paragraph.underline - static_cast<int>(from);
        lines.push_back(line);
    };
    struct Word {
        std::size_t start;
        std::size_t end;
    };
    std::vector<Word> words;
    for (std::size_t i = 0; i < text.size();) {
        while (i < text.size() && text[i] == L' ')
            ++i;
        if (i >= text.size())
            break;
        const std::size_t start = i;
        while (i < text.size() && text[i] != L' ')
            ++i;
        words.push_back(Word{start, i});
    }
    // An empty or all-space paragraph still yields one line, so blank lines keep their height.
    if (words.empty()) {
        emit(0, text.size());
        return;
    }
    // Pixels per character: the average character width to begin with, then what the last line
    // measured.
    double pitch = std::max(1, face.averageWidth);
    std::size_t lineStart = 0; // the first line keeps the paragraph's leading spaces
    for (std::size_t first = 0; first < words.size();) {
        // The room in characters, from the current pitch: 100 pixels at 5 per character give 20.
        const double room = std::max(0, width) / pitch;
        // The word at first is on the line whether it fits or not, so both the guess and the
        // search start at the word after it.
        std::size_t guess = first + 1;
        while (guess + 1 < words.size() && static_cast<double>(words[guess + 1].end - lineStart) <= room)
            ++guess;
        // Every later probe that fits lies higher than the one before, so the last width stored
        // belongs to the word LastFitting returns. It stays -1 when no second word fits.
        int measured = -1;
        const std::size_t last = LastFitting(first + 1, words.size() - 1, guess, [&](std::size_t j) {
            const int w = fonts::TextWidth(face, text.substr(lineStart, words[j].end - lineStart));
            if (w > width)
                return false;
            measured = w;
            return true;
        });
        if (last > first && measured > 0)
            pitch = static_cast<double>(measured) / static_cast<double>(words[last].end - lineStart);
        emit(lineStart, words[last].end);
        // The next line begins at a word, so the spaces at the break are dropped, while those
        // between words of one line stay.
        first = last + 1;
        if (first < words.size())
            lineStart = words[first].start;
    }
}

// Shortens a line that does not fit into width to its longest start that fits with "..." after it.
void Ellipsize(const fonts::Face& face, Line& line, int width)
{
    // The whole line is measured first; if it fits, that width is stored so that alignment need
    // not measure it again.
    const int whole = fonts::TextWidth(face, line.text);
    if (whole <= width) {
        line.width = whole;
        return;
    }
    const std::wstring& text = line.text;
    // The dots take their share of the width first. For 40 characters 200 pixels wide, room for
    // 100 and dots of 10, the guess is 90 * 40 / 200 = 18 characters.
    const int dots = fonts::TextWidth(face, L"...");
    // As many characters as the room left by the dots holds at the line's own average width.
    const std::size_t guess =
        whole > 0 ? static_cast<std::size_t>(std::max(0, width - dots)) * text.size() / static_cast<std::size_t>(whole)
                  : text.size();
    // Holds the width of the result. If not even one character fits beside the dots, the line
    // becomes "..." alone, even where that is wider than the room.
    int kept = dots;
    const std::size_t length = LastFitting(1, text.size(), guess, [&](std::size_t k) {
        const int w = fonts::TextWidth(face, text.substr(0, k) + L"...");
        if (w > width)
            return false;
        kept = w;
        return true;
    });
    // An index at or past the cut would otherwise underline one of the dots.
    if (line.underline >= static_cast<int>(length))
        line.underline = -1;
    line.text = text.substr(0, length) + L"...";
    line.width = kept;
}

int LayoutAndDraw(HDC handle, const std::wstring& input, RECT* rect, UINT format, DRAWTEXTPARAMS* params)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    DeviceContext* dc = FindDc(handle);
    if (!dc || !rect)
        return 0;
    const fonts::Face& face = FaceOf(*dc);
    const int leftMargin = params ? params->iLeftMargin : 0;
    const int rightMargin = params ? params->iRightMargin : 0;
    // Without params, or with a tab length of zero or less, stops are 8 average characters apart.
    const int tabLength = params && params->iTabLength > 0 ? params->iTabLength : 8;
    // Lines are placed inside the margins, but clipping and the DT_CALCRECT result go by the full
    // rect.
    RECT box{rect->left + leftMargin, rect->top, rect->right - rightMargin, rect->bottom};
    // A rectangle narrower than its margins counts as width 0, which makes wrapping put each word
    // on its own line.
    const int available = std::max(0, static_cast<int>(box.right - box.left));
    const bool single = (format & DT_SINGLELINE) != 0;

    std::vector<Line> paragraphs;
    if (single) {
        std::wstring flat;
        // Breaks are removed without a space in their place: "ab\r\ncd" becomes "abcd".
        for (wchar_t c : input)
            if (c != L'\r' && c != L'\n')
                flat += c;
        paragraphs.push_back(Unprefix(flat, !(format & DT_NOPREFIX), (format & DT_HIDEPREFIX) != 0));
    } else {
        std::size_t start = 0;
        // Runs one step past the end to close the last paragraph. Empty input therefore gives one
        // empty line, and "a\n" gives two lines, the second empty.
        for (std::size_t i = 0; i <= input.size(); ++i) {
            if (i < input.size() && input[i] != L'\r' && input[i] != L'\n')
                continue;
            paragraphs.push_back(
                Unprefix(input.substr(start, i - start), !(format & DT_NOPREFIX), (format & DT_HIDEPREFIX) != 0));
            // Skips the second half of "\r\n", which would otherwise add an empty paragraph. A
            // lone "\r" also breaks.
            if (i + 1 < input.size() && input[i] == L'\r' && input[i + 1] == L'\n')
                ++i;
            start = i + 1;
        }
    }
    std::vector<Line> lines;
    for (Line& paragraph : paragraphs) {
        // Tabs are expanded before wrapping, so the stops count from the start of the paragraph
        // and not of the wrapped line.
        if (format & DT_EXPANDTABS)
            paragraph.text = ExpandTabs(paragraph.text, face, tabLength);
        if ((format & DT_WORDBREAK) && !single)
            WrapParagraph(face, paragraph, available, lines);
        else
            lines.push_back(paragraph);
    }
    // Runs after wrapping, so an overlong word that was left whole on its line is shortened here.
    if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS))
        for (Line& line : lines)
            Ellipsize(face, line, available);
    // Measures a line when its width is first needed and stores it; lines from Ellipsize already
    // have theirs.
    auto widthOf = [&](Line& line) {
        if (line.width < 0)
            line.width = fonts::TextWidth(face, line.text);
        return line.width;
    };
    const int total = static_cast<int>(lines.size()) * face.height;
    int y = box.top;
    // Centres the cell in the box: a height of 13 in a box of 30 starts (30 - 13) / 2 = 8 below
    // the top. A cell taller than the box starts above it.
    if (single && (format & DT_VCENTER))
        y = box.top + (static_cast<int>(box.bottom - box.top) - face.height) / 2;
    else if (single && (format & DT_BOTTOM))
        y = box.bottom - face.height;
    // Counts the raw input, with its marks and line breaks, and is set for DT_CALCRECT as well.
    if (params)
        params->uiLengthDrawn = static_cast<UINT>(input.size());
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (Line& line : lines)
            widest = std::max(widest, widthOf(line));
        // The margins are added back, so a second call with this rect has exactly the widest line
        // as its available width, and that line fits without a break.
        rect->right = rect->left + leftMargin + widest + rightMargin;
        rect->bottom = rect->top + total;
        return total;
    }
    cairo_t* cr = Begin(*dc);
    if (!(format & DT_NOCLIP)) {
        cairo_rectangle(cr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
        cairo_clip(cr);
    }
    // A left-aligned line on a transparent background is drawn without its width.
    int lineTop = y;
    for (Line& line : lines) {
        int x = box.left;
        // DT_CENTER is tested first and wins over DT_RIGHT. A line wider than the room gets a
        // negative offset and sticks out on both sides.
        if (format & DT_CENTER)
            x = box.left + (available - widthOf(line)) / 2;
        else if (format & DT_RIGHT)
            x = box.right - widthOf(line);
        if (dc->bkMode == OPAQUE) {
            // Straight into the picture's pixels where it can, cut to the clip of the text.
            const RECT cell{x, lineTop, x + widthOf(line), lineTop + face.height};
            RECT clipped = cell;
            if (!(format & DT_NOCLIP)) {
                // The clip's rectangle, whichever way round it is given.
                const RECT clip{std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
                                std::max(rect->left, rect->right), std::max(rect->top, rect->bottom)};
                IntersectRect(&clipped, &cell, &clip);
            }
            // When FillDirect declines, the uncut cell is enough, since cr carries the clip set
            // above.
            if (!FillDirect(*dc, &clipped, 1, dc->bkColor))
                FillSurfaceRect(cr, cell, dc->bkColor);
        }
        cairo_set_source_rgb(cr, Red(dc->textColor), Green(dc->textColor), Blue(dc->textColor));
        fonts::Draw(cr, face, x, lineTop, line.text, line.underline);
        lineTop += face.height;
    }
    Done(*dc, cr);
    // Reports the distance from the rectangle's top to the bottom of the line: a 13-pixel line
    // placed 8 down returns 21.
    if (single && (format & (DT_VCENTER | DT_BOTTOM)))
        return y + face.height - static_cast<int>(rect->top);
    return total;
}

} // namespace

HFONT CreateFontIndirectW(const LOGFONTW* font)
{
    if (!font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<FontObject>();
    // The description is copied, so the caller's struct is free afterwards. No face is realized
    // here; that waits for the first FaceOf.
    object->logFont = *font;
    // The caller's array may be full and unterminated; this bounds any later read of the name.
    object->logFont.lfFaceName[LF_FACESIZE - 1] = L'\0';
    return static_cast<HFONT>(Insert(object));
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR face)
{
    LOGFONTW font;
    font.lfHeight = height;
    font.lfWidth = width;
    font.lfEscapement = escapement;
    font.lfOrientation = orientation;
    font.lfWeight = weight;
    // The casts from here on keep the low 8 bits, so a flag passed as 256 would become 0.
    font.lfItalic = static_cast<BYTE>(italic);
    font.lfUnderline = static_cast<BYTE>(underline);
    font.lfStrikeOut = static_cast<BYTE>(strikeOut);
    font.lfCharSet = static_cast<BYTE>(charSet);
    font.lfOutPrecision = static_cast<BYTE>(outPrecision);
    font.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    font.lfQuality = static_cast<BYTE>(quality);
    font.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // Copies at most 31 characters. wcsncpy adds no terminator to a longer name, but the array
    // starts out zeroed, so its last element ends the string.
    if (face)
        std::wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectW(&font);
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    DeviceContext* c = FindDc(dc);
    if (!c || !metrics)
        return FALSE;
    const fonts::Face& face = FaceOf(*c);
    *metrics = TEXTMETRICW{};
    metrics->tmHeight = face.height;
    metrics->tmAscent = face.ascent;
    metrics->tmDescent = face.descent;
    // The part of the cell beyond the em: a cell of 13 with an em of 11 gives 2.
    metrics->tmInternalLeading = face.height - face.em;
    metrics->tmAveCharWidth = face.averageWidth;
    // The width of "W" is reported as the widest character.
    metrics->tmMaxCharWidth = fonts::TextWidth(face, L"W");
    metrics->tmWeight = face.bold ? FW_BOLD : FW_NORMAL;
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size)
{
    // A negative count is refused here, unlike in DrawTextW, and null text passes only with count
    // 0.
    if (!size || count < 0 || (count > 0 && !text))
        return FALSE;
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    DeviceContext* c = FindDc(dc);
    if (!c)
        return FALSE;
    const fonts::Face& face = FaceOf(*c);
    size->cx = fonts::TextWidth(face, Text(text, count));
    size->cy = face.height;
    return TRUE;
}

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT*)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    DeviceContext* c = FindDc(dc);
    if (!c)
        return FALSE;
    // The count arrives unsigned, so the -1 that TextOutW passes on is the largest UINT and is
    // turned back before Text sees it.
    const std::wstring s = Text(text, count == static_cast<UINT>(-1) ? -1 : static_cast<int>(count));
    const fonts::Face& face = FaceOf(*c);
    cairo_t* cr = Begin(*c);
    // Filled before the clip and regardless of the text, so an empty string with ETO_OPAQUE simply
    // paints the rectangle.
    if ((options & ETO_OPAQUE) && rect)
        FillSurfaceRect(cr, *rect, c->bkColor);
    if ((options & ETO_CLIPPED) && rect) {
        cairo_rectangle(cr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
        cairo_clip(cr);
    }
    if (!s.empty()) {
        // The fill is an upright box, which would not match rotated text, so a face with an
        // escapement gets none.
        if (c->bkMode == OPAQUE && face.escapement == 0)
            FillSurfaceRect(cr, RECT{x, y, x + fonts::TextWidth(face, s), y + face.height}, c->bkColor);
        cairo_set_source_rgb(cr, Red(c->textColor), Green(c->textColor), Blue(c->textColor));
        fonts::Draw(cr, face, x, y, s, -1);
    }
    Done(*c, cr);
    return TRUE;
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count)
{
    return ExtTextOutW(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format)
{
    return LayoutAndDraw(dc, Text(text, count), rect, format, nullptr);
}

int DrawTextExW(HDC dc, LPWSTR text, int count, LPRECT rect, UINT format, DRAWTEXTPARAMS* params)
{
    return LayoutAndDraw(dc, Text(text, count), rect, format, params);
}

namespace platform::ui {

// Takes no lock of its own. The reference points into the font's realized face and is good only as
// long as that face is kept.
const fonts::Face& fonts::FaceOfSelected(HFONT font)
{
    return FaceOf(*ResolveFont(font));
}

std::string CheckFonts()
{
    return fonts::Missing();
}

SIZE DialogBaseUnits(HFONT font)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    // Held in a local so that the font object outlives the reads from its face below.
    auto object = ResolveFont(font);
    const fonts::Face& face = FaceOf(*object);
    return SIZE{face.baseUnitX, face.height};
}

} // namespace platform::ui
