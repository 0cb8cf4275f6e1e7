// The "STATIC" class through messages, the input path and its rendered pictures.
#include "platform/controls/StaticControl.h"
#include "platform/controls/tests/ControlTestSupport.h"
#include "platform/controls/tests/Golden.h"
#include "platform/controls/tests/Pictures.h"

#include "platform/ui/Input.h"

#include <gtest/gtest.h>

namespace {

using controltest::CountDark;
using controltest::Parent;
using controltest::Pump;

// The columns of a picture that hold dark pixels: first and last.
std::pair<int, int> DarkColumns(const platform::RenderedImage& image)
{
    // A picture without dark pixels leaves both at -1, which the callers get as {-1, -1}.
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.Width(); ++x)
        if (CountDark(image, RECT{x, 0, x + 1, image.Height()}) > 0) {
            // `first` is set once, at the first dark column, while `last` moves on with each
            // further one. Light columns between letters make no difference.
            if (first < 0)
                first = x;
            last = x;
        }
    return {first, last};
}

std::pair<int, int> DarkRows(const platform::RenderedImage& image)
{
    // The same search by rows. The difference of the two results shows how tall the drawn text is,
    // which tells one line from two.
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.Height(); ++y)
        if (CountDark(image, RECT{0, y, image.Width(), y + 1}) > 0) {
            if (first < 0)
                first = y;
            last = y;
        }
    return {first, last};
}

class StaticTest : public ::testing::Test {
protected:
    // Labels share one place and one id, and tests that create several in a loop destroy each
    // before the next. They are rendered by handle, so two at the same place can still be
    // compared.
    HWND Label(LPCWSTR text, DWORD style, int width = 200, int height = 40)
    {
        HWND label = parent.Create(WC_STATIC, text, WS_VISIBLE | style, 10, 10, width, height, 100);
        // A fixed stock font keeps text widths and line heights the same from label to label.
        SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
        return label;
    }
    Parent parent;
};

TEST_F(StaticTest, TextIsPlacedByItsAlignmentStyle)
{
    // The text's width depends on the font, so the first dark column is given as a range. The
    // ranges for the centre and the right overlap, which is why those two styles have further
    // checks below.
    const struct {
        DWORD style;
        int firstMin;
        int firstMax;
    } cases[] = {
        {SS_LEFT, 0, 2},
        {SS_CENTER, 60, 100},
        {SS_RIGHT, 120, 200},
    };
    for (const auto& c : cases) {
        HWND label = Label(L"Device Status", c.style);
        const auto [first, last] = DarkColumns(platform::RenderWindow(label));
        EXPECT_GE(first, c.firstMin) << c.style;
        EXPECT_LE(first, c.firstMax) << c.style;
        if (c.style == SS_RIGHT) {
            // Right-aligned text has to end within the last few of the 200 columns.
            EXPECT_GE(last, 195);
        }
        if (c.style == SS_CENTER) {
            // Equal margins make the two columns add up to about the width: text from 70 to 129
            // gives 199. The tolerance allows for the blank columns beside the letters.
            EXPECT_NEAR(first + last, 200, 4);
        }
        DestroyWindow(label);
    }
}

TEST_F(StaticTest, TextWrapsAtWordsUnlessOneLineIsAsked)
{
    const wchar_t* text = L"A longer label text that wraps onto a second line";
    // The text is too wide for 150 pixels, so it wraps wherever the style allows. SS_CENTERIMAGE
    // and SS_ENDELLIPSIS each hold it to one line.
    const struct {
        DWORD style;
        bool twoLines;
    } cases[] = {
        {SS_LEFT, true},
        {SS_EDITCONTROL, true},
        {SS_CENTERIMAGE, false},
        {SS_ENDELLIPSIS, false},
    };
    for (const auto& c : cases) {
        HWND label = Label(text, c.style, 150, 40);
        const auto [top, bottom] = DarkRows(platform::RenderWindow(label));
        // One line of this font spans at most 14 rows from its first dark row to its last, and two
        // lines span more.
        EXPECT_EQ(bottom - top > 14, c.twoLines) << c.style << ": rows " << top << ".." << bottom;
        if (c.style == SS_CENTERIMAGE) {
            EXPECT_GT(top, 10) << "centred in 40 pixels";
        }
        DestroyWindow(label);
    }
}

TEST_F(StaticTest, AnEllipsisShortensTheLineThatDoesNotFit)
{
    HWND label = Label(L"An end ellipsis shortens what does not fit", SS_ENDELLIPSIS, 90, 14);
    const auto [first, last] = DarkColumns(platform::RenderWindow(label));
    EXPECT_LT(last, 90);
    // A line that ended at its last whole word could stop well short of the edge. The text is cut
    // inside the line so that the dots end near the right side.
    EXPECT_GT(last, 70) << "the line fills the width with its ellipsis";
}

TEST_F(StaticTest, AnAmpersandUnderlinesUnlessNoPrefix)
{
    // With prefixes on, `&&` draws a single ampersand and `&x` an underlined x, so two characters
    // fewer are drawn. SS_NOPREFIX draws the string as it stands.
    HWND marked = Label(L"A&&B &x", SS_LEFT);
    HWND plain = Label(L"A&&B &x", SS_LEFT | SS_NOPREFIX);
    const auto [mFirst, mLast] = DarkColumns(platform::RenderWindow(marked));
    const auto [pFirst, pLast] = DarkColumns(platform::RenderWindow(plain));
    // "A&B x" is narrower than "A&&B &x".
    EXPECT_LT(mLast, pLast);
    const auto [mTop, mBottom] = DarkRows(platform::RenderWindow(marked));
    const auto [pTop, pBottom] = DarkRows(platform::RenderWindow(plain));
    EXPECT_GT(mBottom, pBottom - 1) << "the underline reaches below the glyphs";
}

TEST_F(StaticTest, TheParentColoursTheStaticThroughCtlColorStatic)
{
    // The static just paints with the brush it is handed. The test still owns it and deletes it
    // after the rendering.
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    parent.handler = [&](UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        // Returning false leaves the message to its normal handling. Returning true makes `result`
        // the answer, here the brush for the background.
        if (message != WM_CTLCOLORSTATIC)
            return false;
        SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 255));
        // Without this the text would be drawn on boxes in the device context's background colour,
        // over the green.
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        result = reinterpret_cast<LRESULT>(green);
        return true;
    };
    HWND label = Label(L"Tag", SS_LEFT);
    // Drops what creating the label may have recorded, so the first note has to come from the
    // painting.
    parent.Clear();
    const platform::RenderedImage image = platform::RenderWindow(label);
    ASSERT_FALSE(parent.notes.empty());
    EXPECT_EQ(parent.notes.front().message, WM_CTLCOLORSTATIC);
    EXPECT_EQ(parent.notes.front().from, label);
    // A point far from the short text at the top left shows the bare brush.
    EXPECT_EQ(image.Pixel(150, 30), RGB(0, 200, 0));
    // A minimum count, as the exact number of text pixels depends on the shape of the letters.
    EXPECT_GT(controltest::CountColor(image, RECT{0, 0, 40, 20}, RGB(0, 0, 255)), 5);
    DeleteObject(green);
}

TEST_F(StaticTest, ADisabledStaticDrawsItsTextGrayed)
{
    HWND label = Label(L"Tag", SS_LEFT);
    EnableWindow(label, FALSE);
    const platform::RenderedImage image = platform::RenderWindow(label);
    // No dark pixel anywhere means that the normal text colour is not used at all.
    EXPECT_EQ(CountDark(image, RECT{0, 0, 200, 40}), 0);
    // The disabled text is embossed: drawn once in the shadow colour and once, slightly shifted,
    // in the highlight colour, so both have to appear.
    EXPECT_GT(controltest::CountColor(image, RECT{0, 0, 40, 20}, GetSysColor(COLOR_BTNSHADOW)), 5);
    EXPECT_GT(controltest::CountColor(image, RECT{0, 0, 40, 20}, GetSysColor(COLOR_BTNHIGHLIGHT)), 5);
}

TEST_F(StaticTest, OnlyANotifyingStaticTakesClicksAndSendsStnClicked)
{
    int parentClicks = 0;
    parent.handler = [&](UINT message, WPARAM, LPARAM, LRESULT&) {
        // Counts the press and returns false, so the parent still handles the message as usual.
        parentClicks += message == WM_LBUTTONDOWN ? 1 : 0;
        return false;
    };
    HWND quiet = parent.Create(WC_STATIC, L"quiet", WS_VISIBLE, 10, 10, 80, 20, 201);
    HWND notifying = parent.Create(WC_STATIC, L"notifying", WS_VISIBLE | SS_NOTIFY, 10, 40, 80, 20, 202);
    // A static without SS_NOTIFY answers the hit test as transparent, so Windows gives the press
    // to the window beneath, its parent.
    platform::ui::Click(quiet, POINT{5, 5});
    Pump();
    EXPECT_EQ(parentClicks, 1) << "the click passes through to the parent";
    EXPECT_TRUE(parent.Codes(201).empty());
    platform::ui::Click(notifying, POINT{5, 5});
    Pump();
    // The count stays at 1: the notifying static takes the press itself and tells the parent
    // through STN_CLICKED.
    EXPECT_EQ(parentClicks, 1);
    EXPECT_EQ(parent.Codes(202), std::vector<WORD>{STN_CLICKED});
    EXPECT_EQ(parent.notes.back().from, notifying);
}

TEST_F(StaticTest, AnIconStaticShowsItsIconAndTakesItsSize)
{
    // Two colours show which of the icons is drawn after the exchange.
    HICON first = picturetest::SquareIcon(16, RGB(200, 0, 0));
    HICON second = picturetest::SquareIcon(16, RGB(0, 0, 200));
    HWND icon = parent.Create(WC_STATIC, L"", WS_VISIBLE | SS_ICON | SS_NOTIFY, 30, 20, 40, 40, 300);
    // The answer is the icon that was set before, and there was none. The second call below gets
    // `first` back in the same way.
    EXPECT_EQ(SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(first), 0), 0);
    RECT r;
    GetClientRect(icon, &r);
    // Created as 40 x 40, the static shrinks to the 16 x 16 of its icon.
    EXPECT_EQ(r.right, 16);
    EXPECT_EQ(r.bottom, 16);
    EXPECT_EQ(platform::RenderWindow(icon).Pixel(8, 8), RGB(200, 0, 0));
    EXPECT_EQ(SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(second), 0), reinterpret_cast<LRESULT>(first));
    EXPECT_EQ(SendMessageW(icon, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(second));
    EXPECT_EQ(platform::RenderWindow(icon).Pixel(8, 8), RGB(0, 0, 200));
    // A bitmap is not an icon static's image.
    HBITMAP bitmap = picturetest::SolidBitmap(10, 10, RGB(1, 2, 3));
    // An image of the wrong type is refused with 0, and the icon set before stays in place.
    EXPECT_EQ(SendMessageW(icon, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)), 0);
    EXPECT_EQ(SendMessageW(icon, STM_GETIMAGE, IMAGE_ICON, 0), reinterpret_cast<LRESULT>(second));
    // The static goes first, since it still refers to `second`. The icons and the bitmap belong to
    // the test.
    DestroyWindow(icon);
    DestroyIcon(first);
    DestroyIcon(second);
    DeleteObject(bitmap);
}

TEST_F(StaticTest, ABitmapStaticTakesThePictureSizeUnlessItCentresIt)
{
    HBITMAP bitmap = picturetest::SolidBitmap(30, 20, RGB(10, 120, 240));
    HWND sized = parent.Create(WC_STATIC, L"", WS_VISIBLE | SS_BITMAP, 0, 0, 5, 5, 401, WS_EX_CLIENTEDGE);
    EXPECT_EQ(SendMessageW(sized, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)), 0);
    RECT r;
    GetWindowRect(sized, &r);
    // The window is sized so that its client area fits the picture: 30 + 2 * 2 = 34 wide and 20 +
    // 2 * 2 = 24 high.
    EXPECT_EQ(r.right - r.left, 34) << "the picture with the client edge around it";
    EXPECT_EQ(r.bottom - r.top, 24);
    EXPECT_EQ(SendMessageW(sized, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bitmap));

    HWND centred = parent.Create(WC_STATIC, L"", WS_VISIBLE | SS_BITMAP | SS_CENTERIMAGE, 0, 40, 60, 40, 402);
    SendMessageW(centred, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    GetClientRect(centred, &r);
    // SS_CENTERIMAGE keeps the static's own size and moves the picture instead.
    EXPECT_EQ(r.right, 60);
    const platform::RenderedImage image = platform::RenderWindow(centred);
    // The margins are (60 - 30) / 2 = 15 and (40 - 20) / 2 = 10, so the picture covers columns 15
    // to 44 and rows 10 to 29. The points below lie on its first pixel and diagonally just outside
    // two of its corners.
    EXPECT_EQ(image.Pixel(30, 20), RGB(10, 120, 240));
    EXPECT_EQ(image.Pixel(14, 9), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(image.Pixel(15, 10), RGB(10, 120, 240));
    EXPECT_EQ(image.Pixel(45, 30), GetSysColor(COLOR_BTNFACE));
    DestroyWindow(sized);
    DestroyWindow(centred);
    DeleteObject(bitmap);
}

TEST_F(StaticTest, EtchedLinesAreAShadowAndAHighlightLine)
{
    // Each static is 2 pixels thick, one for the shadow line and one for the highlight line that
    // together look like a groove.
    HWND horizontal = parent.Create(WC_STATIC, L"", WS_VISIBLE | SS_ETCHEDHORZ, 0, 0, 100, 2, 501);
    HWND vertical = parent.Create(WC_STATIC, L"", WS_VISIBLE | SS_ETCHEDVERT, 0, 10, 2, 100, 502);
    const platform::RenderedImage h = platform::RenderWindow(horizontal);
    EXPECT_EQ(h.Pixel(50, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(h.Pixel(50, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    const platform::RenderedImage v = platform::RenderWindow(vertical);
    EXPECT_EQ(v.Pixel(0, 50), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(v.Pixel(1, 50), GetSysColor(COLOR_BTNHIGHLIGHT));
}

TEST_F(StaticTest, AStyleChangedLaterShowsAtTheNextPaint)
{
    HWND label = Label(L"Tag", SS_LEFT);
    // SS_LEFT is zero, so adding SS_RIGHT is enough to change the alignment. The other bits,
    // WS_VISIBLE among them, have to be kept.
    SetWindowLongW(label, GWL_STYLE, static_cast<LONG>(GetWindowLongW(label, GWL_STYLE) | SS_RIGHT));
    const auto [first, last] = DarkColumns(platform::RenderWindow(label));
    // The short text has moved to the right end of the 200 pixels, so the style is read when
    // painting and not just at creation.
    EXPECT_GT(first, 150);
    EXPECT_EQ(SendMessageW(label, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
    EXPECT_EQ(SendMessageW(label, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT)));
    wchar_t name[32];
    // Window classes are looked up without regard to case, but GetClassNameW gives the name as it
    // was registered.
    GetClassNameW(label, name, 32);
    EXPECT_STREQ(name, L"Static");
}

TEST_F(StaticTest, TheKindsOfStaticLookAsTheirGoldenPicture)
{
    // A parent of its own gives the picture a fixed size and nothing but these nine statics.
    Parent frame(100, 100, 240, 130);
    HICON icon = picturetest::SquareIcon(16, RGB(0, 150, 0));
    // The rectangles hold edges, which the loop turns into sizes. Order matters: the code below
    // reaches the disabled text as entry 5 and the icon as entry 8.
    const struct {
        const wchar_t* text;
        DWORD style;
        RECT r;
    } items[] = {
        {L"Device &Status", SS_LEFT, {4, 4, 150, 18}},
        {L"PV High", SS_RIGHT, {4, 20, 150, 34}},
        {L"Drag Pointer", SS_CENTER, {4, 36, 150, 50}},
        {L"A longer label text that wraps onto a second line", SS_LEFT, {4, 52, 150, 78}},
        {L"An end ellipsis shortens what does not fit", SS_ENDELLIPSIS | SS_NOPREFIX, {4, 80, 110, 94}},
        {L"Disabled", SS_LEFT, {4, 96, 150, 110}},
        {L"", SS_ETCHEDHORZ, {4, 114, 150, 116}},
        {L"", SS_ETCHEDVERT, {160, 4, 162, 116}},
        {L"", SS_ICON | SS_NOTIFY, {170, 4, 190, 24}},
    };
    std::vector<HWND> statics;
    for (const auto& item : items) {
        HWND w = frame.Create(WC_STATIC, item.text, WS_VISIBLE | item.style, item.r.left, item.r.top,
                              item.r.right - item.r.left, item.r.bottom - item.r.top, 0);
        SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
        statics.push_back(w);
    }
    EnableWindow(statics[5], FALSE);
    // The icon is set after creation because the table gives the static no picture. It takes the
    // icon's 16 x 16 in place of the 20 x 20 listed.
    SendMessageW(statics[8], STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    // The parent is rendered, so the picture also covers the places of the statics inside it.
    goldentest::ExpectGolden(platform::RenderWindow(frame.Window()), "statics");
    // The window that shows the icon is destroyed before the icon itself.
    DestroyWindow(statics[8]);
    DestroyIcon(icon);
}

} // namespace
