// The text layout of DrawText and the font system's caches: lines shortened with "..." and broken
// at spaces as the rules say (checked against the rules written out plainly), each text shaped
// once for measuring and drawing, measured only where its placement needs the width, a repaint
// drawn from what is kept, the shortening and the breaking linear in the text, and the caches
// bounded.
#include "platform/ui/Fonts.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/GdiText.h"
#include "platform/ui/TextCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace fonts = platform::ui::fonts;

namespace {

// Realises the context's font (which shapes texts of its own) before a test counts shapings.
void RealizeFont(HDC dc)
{
    SIZE size;
    GetTextExtentPoint32W(dc, L"", 0, &size);
}

// A memory context on a white top-down bitmap of its own, black text in the dialog font.
class Picture {
public:
    Picture(int width, int height) : m_width(width), m_height(height)
    {
        BITMAPINFO info;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_bits = static_cast<std::uint32_t*>(bits);
        m_dc = CreateCompatibleDC(nullptr);
        SelectObject(m_dc, m_bitmap);
        SelectObject(m_dc, GetStockObject(DEFAULT_GUI_FONT));
        SetTextColor(m_dc, RGB(0, 0, 0));
        SetBkColor(m_dc, RGB(255, 255, 0));
        SetBkMode(m_dc, TRANSPARENT);
        Clear();
        RealizeFont(m_dc);
    }
    ~Picture()
    {
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    HDC Dc() const { return m_dc; }
    void Clear()
    {
        RECT all{0, 0, m_width, m_height};
        FillRect(m_dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    std::vector<std::uint32_t> Pixels() const
    {
        return std::vector<std::uint32_t>(m_bits, m_bits + static_cast<std::size_t>(m_width) * m_height);
    }
    // The pixels of one DrawTextW on a cleared picture.
    std::vector<std::uint32_t> Draw(const std::wstring& text, RECT rect, UINT format)
    {
        Clear();
        DrawTextW(m_dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
        return Pixels();
    }

private:
    int m_width;
    int m_height;
    HBITMAP m_bitmap = nullptr;
    std::uint32_t* m_bits = nullptr;
    HDC m_dc = nullptr;
};

int Width(HDC dc, const std::wstring& text)
{
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// The rules written out plainly. A line that does not fit keeps its longest start that fits with
// "..." after it, found one character shorter at a time.
std::wstring PlainEllipsis(HDC dc, const std::wstring& text, int width)
{
    if (Width(dc, text) <= width)
        return text;
    std::wstring start = text;
    while (!start.empty() && Width(dc, start + L"...") > width)
        start.pop_back();
    return start + L"...";
}

// A line takes the next word while the text from its start to the word's end fits; the first word
// of a line always. The first line keeps the paragraph's leading spaces, the others start at a
// word; no line keeps its trailing spaces.
std::vector<std::wstring> PlainWrap(HDC dc, const std::wstring& text, int width)
{
    std::vector<std::wstring> lines;
    std::size_t lineStart = 0;
    std::size_t lineEnd = 0;
    bool empty = true;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == L' ')
            ++i;
        if (i >= text.size())
            break;
        const std::size_t wordStart = i;
        while (i < text.size() && text[i] != L' ')
            ++i;
        if (empty) {
            lineEnd = i;
            empty = false;
        } else if (Width(dc, text.substr(lineStart, i - lineStart)) <= width) {
            lineEnd = i;
        } else {
            lines.push_back(text.substr(lineStart, lineEnd - lineStart));
            lineStart = wordStart;
            lineEnd = i;
        }
    }
    lines.push_back(text.substr(lineStart, (empty ? text.size() : lineEnd) - lineStart));
    return lines;
}

// A face of the given height, weight and underline, selected into the context while it lives.
class SelectedFont {
public:
    SelectedFont(HDC dc, LONG height, LONG weight, bool underline) : m_dc(dc)
    {
        LOGFONTW font{};
        font.lfHeight = height;
        font.lfWeight = weight;
        font.lfUnderline = underline ? 1 : 0;
        m_font = CreateFontIndirectW(&font);
        m_old = SelectObject(dc, m_font);
        RealizeFont(dc);
    }
    ~SelectedFont()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_font);
    }
    SelectedFont(const SelectedFont&) = delete;
    SelectedFont& operator=(const SelectedFont&) = delete;

private:
    HDC m_dc;
    HFONT m_font;
    HGDIOBJ m_old;
};

const std::wstring kLines[] = {
    L"Primary variable",
    L"Sensor temperature compensation coefficient of the transmitter",
    L"AVAVAVAVAVAVAVAV To. Ty, Wa LT Yo",
    L"cafe\u0301 na\u00efve e\u0301e\u0301e\u0301e\u0301 \u00c5ngstr\u00f6m",
    L"WWWWWWWWWWWWWWWWWWWWWWWWWWWW",
    L"iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii",
    L"iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiWWWWWWWWWWWWWWWWWWWWWWWW",
    L"WWWWWWWWWWWWWWWWWWWiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii",
    L"x",
};

TEST(TextLayoutTest, ALineThatDoesNotFitKeepsItsLongestStartThatFitsWithDots)
{
    Picture picture(420, 40);
    const int widths[] = {0, 5, 12, 57, 150, 400};
    const struct {
        LONG height;
        LONG weight;
        bool underline;
    } faces[] = {{-11, FW_NORMAL, false}, {-16, FW_BOLD, false}, {-11, FW_NORMAL, true}};
    for (const auto& face : faces) {
        SelectedFont font(picture.Dc(), face.height, face.weight, face.underline);
        for (const std::wstring& text : kLines)
            for (int width : widths)
                for (UINT alignment : {DT_LEFT, DT_RIGHT}) {
                    const std::wstring expected = PlainEllipsis(picture.Dc(), text, width);
                    const RECT box{4, 4, 4 + width, 30};
                    const UINT format = DT_SINGLELINE | DT_NOPREFIX | alignment;
                    RECT measured = box;
                    DrawTextW(picture.Dc(), text.c_str(), -1, &measured, format | DT_END_ELLIPSIS | DT_CALCRECT);
                    EXPECT_EQ(measured.right - box.left, Width(picture.Dc(), expected))
                        << "width " << width << ", face " << face.height << " " << face.underline;
                    EXPECT_EQ(picture.Draw(text, box, format | DT_END_ELLIPSIS), picture.Draw(expected, box, format))
                        << "width " << width << ", face " << face.height << " " << face.underline << ", alignment "
                        << alignment;
                }
    }
}

TEST(TextLayoutTest, AParagraphBreaksAtTheSpacesWhereTheNextWordWouldPassTheEdge)
{
    const std::wstring paragraphs[] = {
        L"one two three four five six seven eight nine ten",
        L"   leading spaces and  double  spaces   trailing   ",
        L"Averyveryverylongwordthatdoesnotfitanywhere then short words",
        L"a b c d e f g h i j k l m n o p q r s t u v w x y z",
        L"WWWW ii WWWWWWWW i WW iiiiiiiiiiii WWW i WWWWWWWWWWWWWWWW ii",
        L"AVAV To. Ty, Wa LT Yo AVAV To. Ty, Wa LT Yo cafe\u0301 na\u00efve",
        L"The upper range value of the primary variable is the value of the primary variable at 20 mA of the loop "
        L"current; the lower range value is its value at 4 mA. Both are set in the unit of the primary variable.",
        L"     ",
        L"",
    };
    Picture picture(640, 420);
    const int widths[] = {0, 20, 60, 150, 600};
    for (const std::wstring& text : paragraphs)
        for (int width : widths)
            for (UINT alignment : {DT_LEFT, DT_CENTER}) {
                const std::vector<std::wstring> lines = PlainWrap(picture.Dc(), text, width);
                std::wstring joined;
                int widest = 0;
                for (std::size_t i = 0; i < lines.size(); ++i) {
                    joined += (i ? L"\n" : L"") + lines[i];
                    widest = std::max(widest, Width(picture.Dc(), lines[i]));
                }
                const RECT box{4, 4, 4 + width, 416};
                const UINT format = DT_NOPREFIX | alignment;
                RECT measured = box;
                const int height =
                    DrawTextW(picture.Dc(), text.c_str(), -1, &measured, format | DT_WORDBREAK | DT_CALCRECT);
                EXPECT_EQ(height, static_cast<int>(lines.size()) * 13) << "width " << width;
                EXPECT_EQ(measured.right - box.left, widest) << "width " << width;
                EXPECT_EQ(picture.Draw(text, box, format | DT_WORDBREAK), picture.Draw(joined, box, format))
                    << "width " << width << ", alignment " << alignment;
            }
}

// The smallest rectangle that holds every pixel of the colour, empty when there is none.
RECT Bounds(const std::vector<std::uint32_t>& pixels, int width, COLORREF color)
{
    const std::uint32_t pixel = (static_cast<std::uint32_t>(GetRValue(color)) << 16) |
                                (static_cast<std::uint32_t>(GetGValue(color)) << 8) | GetBValue(color);
    RECT bounds{0, 0, 0, 0};
    bool any = false;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if ((pixels[i] & 0x00FFFFFFu) != pixel)
            continue;
        const LONG x = static_cast<LONG>(i % static_cast<std::size_t>(width));
        const LONG y = static_cast<LONG>(i / static_cast<std::size_t>(width));
        bounds = any ? RECT{std::min(bounds.left, x), std::min(bounds.top, y), std::max(bounds.right, x + 1),
                            std::max(bounds.bottom, y + 1)}
                     : RECT{x, y, x + 1, y + 1};
        any = true;
    }
    return bounds;
}

TEST(TextLayoutTest, AnOpaqueBackgroundFillsTheLinesCellCutToTheRectangleWhicheverWayRoundItIsGiven)
{
    Picture picture(120, 24);
    SetBkMode(picture.Dc(), OPAQUE);
    const std::wstring text = L"Abc";
    const LONG w = Width(picture.Dc(), text);
    const LONG h = 13;
    const struct {
        RECT rect;
        UINT format;
        RECT background;
    } cases[] = {
        {{10, 4, 110, 20}, DT_LEFT, {10, 4, 10 + w, 4 + h}},
        {{10, 4, 110, 20}, DT_RIGHT, {110 - w, 4, 110, 4 + h}},
        {{10, 4, 14, 20}, DT_LEFT, {10, 4, 14, 4 + h}},
        {{10, 4, 14, 20}, DT_LEFT | DT_NOCLIP, {10, 4, 10 + w, 4 + h}},
        {{10, 4, 110, 10}, DT_LEFT, {10, 4, 10 + w, 10}},
        // Given right to left: no room, the line centred on the left edge, cut to the rectangle.
        {{14, 4, 10, 20}, DT_CENTER, {std::max<LONG>(10, 14 - w / 2), 4, 14, 4 + h}},
    };
    for (const auto& c : cases) {
        const RECT bounds =
            Bounds(picture.Draw(text, c.rect, c.format | DT_SINGLELINE | DT_NOPREFIX), 120, RGB(255, 255, 0));
        EXPECT_EQ(bounds.left, c.background.left) << c.rect.left << " " << c.rect.right << " " << c.format;
        EXPECT_EQ(bounds.top, c.background.top) << c.rect.left << " " << c.rect.right << " " << c.format;
        EXPECT_EQ(bounds.right, c.background.right) << c.rect.left << " " << c.rect.right << " " << c.format;
        EXPECT_EQ(bounds.bottom, c.background.bottom) << c.rect.left << " " << c.rect.right << " " << c.format;
    }
}

// A text no test has drawn or measured before, so that nothing of it is kept: each of its lines
// begins with a number of its own.
std::wstring Fresh(const std::wstring& text)
{
    static int serial = 0;
    std::wstring fresh;
    std::size_t start = 0;
    for (std::size_t end = text.find(L'\n'); start <= text.size(); end = text.find(L'\n', start)) {
        if (end == std::wstring::npos)
            end = text.size();
        fresh +=
            (start ? L"\n" : L"") + (L"Fresh" + std::to_wstring(++serial) + L" ") + text.substr(start, end - start);
        start = end + 1;
    }
    return fresh;
}

std::uint64_t Shaped()
{
    return fonts::Counts().texts;
}

TEST(TextShapingTest, ALineIsShapedOnceAndMeasuredOnlyWherePlacingItNeedsItsWidth)
{
    const struct {
        const wchar_t* text;
        UINT format;
        int background;
        std::uint64_t shapes; // the first time
    } cases[] = {
        {L"Left on a transparent background", DT_SINGLELINE | DT_LEFT | DT_NOPREFIX, TRANSPARENT, 1},
        {L"Left on an opaque background", DT_SINGLELINE | DT_LEFT | DT_NOPREFIX, OPAQUE, 1},
        {L"Centred", DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX, TRANSPARENT, 1},
        {L"Right", DT_SINGLELINE | DT_RIGHT | DT_NOPREFIX, TRANSPARENT, 1},
        {L"Two lines\nleft", DT_LEFT | DT_NOPREFIX, TRANSPARENT, 2},
        {L"Measured and left", DT_SINGLELINE | DT_LEFT | DT_NOPREFIX | DT_CALCRECT, TRANSPARENT, 1},
        // Underlined as drawn; measured without the underline.
        {L"&Save left", DT_SINGLELINE | DT_LEFT, TRANSPARENT, 1},
        {L"&Save centred", DT_SINGLELINE | DT_CENTER, TRANSPARENT, 2},
    };
    Picture picture(300, 40);
    for (const auto& c : cases) {
        SetBkMode(picture.Dc(), c.background);
        const std::wstring text = Fresh(c.text);
        const RECT box{4, 4, 290, 36};
        const bool measure = (c.format & DT_CALCRECT) != 0;
        std::uint64_t before = Shaped();
        std::vector<std::uint32_t> fresh;
        if (measure) {
            RECT measured = box;
            DrawTextW(picture.Dc(), text.c_str(), -1, &measured, c.format);
        } else {
            fresh = picture.Draw(text, box, c.format);
        }
        EXPECT_EQ(Shaped() - before, c.shapes) << static_cast<const void*>(c.text);
        // Drawn again (after a measurement: drawn at last) from what is kept, with the same pixels.
        before = Shaped();
        const std::vector<std::uint32_t> again = picture.Draw(text, box, c.format & ~DT_CALCRECT);
        EXPECT_EQ(Shaped() - before, 0u) << static_cast<const void*>(c.text);
        if (!measure) {
            EXPECT_EQ(again, fresh) << static_cast<const void*>(c.text);
        }
    }
    // A text measured first and drawn after, and text out at a point.
    SetBkMode(picture.Dc(), TRANSPARENT);
    const std::wstring measured = Fresh(L"Measured, then drawn centred");
    std::uint64_t before = Shaped();
    EXPECT_GT(Width(picture.Dc(), measured), 0);
    RECT box{4, 4, 290, 36};
    DrawTextW(picture.Dc(), measured.c_str(), -1, &box, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX);
    EXPECT_EQ(Shaped() - before, 1u);
    const std::wstring out = Fresh(L"Text out on a transparent background");
    before = Shaped();
    TextOutW(picture.Dc(), 4, 4, out.c_str(), static_cast<int>(out.size()));
    TextOutW(picture.Dc(), 4, 20, out.c_str(), static_cast<int>(out.size()));
    EXPECT_EQ(Shaped() - before, 1u);
}

// Words of a device's texts in an order of their own for each seed, up to length characters.
std::wstring Words(std::size_t length, unsigned seed)
{
    static const wchar_t* const kWords[] = {L"Sensor",  L"temperature", L"compensation", L"of",    L"the",
                                            L"primary", L"variable",    L"upper",        L"range", L"value",
                                            L"loop",    L"current",     L"in",           L"mA"};
    std::wstring text;
    std::uint64_t state = seed;
    while (text.size() < length) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        text += (text.empty() ? L"" : L" ") + std::wstring(kWords[(state >> 33) % std::size(kWords)]);
    }
    text.resize(length);
    return text;
}

TEST(TextShapingTest, ShorteningALineShapesItOnceAndAFewOfItsStarts)
{
    Picture picture(160, 24);
    for (std::size_t length : {100u, 400u, 1600u}) {
        const std::wstring text = Fresh(Words(length, 1));
        const fonts::ShapingCounts before = fonts::Counts();
        RECT box{4, 4, 154, 20};
        DrawTextW(picture.Dc(), text.c_str(), -1, &box, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        const fonts::ShapingCounts after = fonts::Counts();
        // The whole line once; then starts of about 30 characters with dots, the last of them drawn.
        EXPECT_LE(after.texts - before.texts, 12u) << length;
        EXPECT_LE(after.characters - before.characters, text.size() + 12 * 40) << length;
    }
}

TEST(TextShapingTest, BreakingAParagraphShapesEachLineAFewTimes)
{
    Picture picture(1000, 40);
    unsigned seed = 1;
    for (int width : {150, 600, 2000}) {
        const std::wstring paragraph = Fresh(Words(1600, ++seed));
        const fonts::ShapingCounts before = fonts::Counts();
        RECT box{0, 0, width, 20};
        DrawTextW(picture.Dc(), paragraph.c_str(), -1, &box, DT_WORDBREAK | DT_NOPREFIX);
        const fonts::ShapingCounts after = fonts::Counts();
        const std::vector<std::wstring> lines = PlainWrap(picture.Dc(), paragraph, width);
        // Each line is shaped a few times with a word more or less, the whole text a few times over.
        EXPECT_LE(after.texts - before.texts, 4 * lines.size() + 8) << width;
        EXPECT_LE(after.characters - before.characters, 4 * paragraph.size()) << width;
    }
}

TEST(TextShapingTest, TheKeptWidthsAndLinesStayWithinTheirBoundsAndKeepTheLatest)
{
    Picture picture(40, 20);
    const std::wstring first = Fresh(L"kept first");
    Width(picture.Dc(), first);
    std::wstring last;
    for (std::size_t i = 0; i < fonts::kKeptWidths + 10; ++i) {
        last = Fresh(L"kept");
        Width(picture.Dc(), last);
    }
    const fonts::ShapingCounts counts = fonts::Counts();
    EXPECT_EQ(counts.keptWidths, fonts::kKeptWidths);
    EXPECT_EQ(counts.keptLines, fonts::kKeptLines);
    std::uint64_t before = Shaped();
    Width(picture.Dc(), last);
    EXPECT_EQ(Shaped() - before, 0u);
    Width(picture.Dc(), first);
    EXPECT_EQ(Shaped() - before, 1u) << "the first text was let go";
}

TEST(TextCacheTest, TheLeastRecentlyUsedGoFirstWithinEntriesAndCharacters)
{
    fonts::TextCache<int> cache(3, 10);
    auto key = [](const wchar_t* text, int face = 1, int underline = -1) {
        return fonts::TextKey{face, underline, text};
    };
    ASSERT_NE(cache.Insert(key(L"aa"), 1), nullptr);
    cache.Insert(key(L"bb"), 2);
    cache.Insert(key(L"aa", 2), 3); // another face
    ASSERT_NE(cache.Find(key(L"aa")), nullptr);
    cache.Insert(key(L"aa", 1, 0), 4); // underlined: a fourth entry, "bb" goes
    EXPECT_EQ(cache.Size(), 3u);
    EXPECT_EQ(cache.Find(key(L"bb")), nullptr);
    EXPECT_EQ(*cache.Find(key(L"aa")), 1);
    EXPECT_EQ(*cache.Find(key(L"aa", 2)), 3);
    EXPECT_EQ(*cache.Find(key(L"aa", 1, 0)), 4);
    EXPECT_EQ(cache.Characters(), 6u);
    // Held again: replaced in place.
    cache.Insert(key(L"aa"), 5);
    EXPECT_EQ(cache.Size(), 3u);
    EXPECT_EQ(*cache.Find(key(L"aa")), 5);
    // Ten characters at most: the least recently used go until the new text fits.
    cache.Insert(key(L"cccccccc"), 6);
    EXPECT_EQ(cache.Characters(), 10u);
    EXPECT_EQ(cache.Size(), 2u);
    EXPECT_EQ(*cache.Find(key(L"aa")), 5);
    EXPECT_EQ(cache.Find(key(L"aa", 2)), nullptr);
    // A text longer than the whole cache is not kept, and the value stays with the caller.
    int value = 7;
    EXPECT_EQ(cache.Insert(key(L"ddddddddddd"), std::move(value)), nullptr);
    EXPECT_EQ(cache.Size(), 2u);
    EXPECT_EQ(*cache.Find(key(L"cccccccc")), 6);
}

} // namespace
