// The heading band, the read-only text box and the vertical etched line: their geometry, what
// they paint and how ControlData and input permission reach them.
#include "platform/controls/EditControl.h"
#include "platform/ui/GdiText.h"
#include "platform/ui/Render.h"
#include "uiframework/controls/FdtStaticControl.h"
#include "uiframework/controls/FdtStaticEditControl.h"
#include "uiframework/controls/SeparatorLine.h"
#include "uiframework/controls/tests/ControlTestSupport.h"

namespace {

using namespace controltest;

// GoogleTest builds a new fixture object for each test, so nothing set on its members in one test
// carries over into the next.
class StaticControlsTest : public ControlFixture {};

// The colour of band i of the heading's gradient.
COLORREF BandColour(int i)
{
    // Integer division cuts each channel down separately. Band 128 gives 32 + 108 * 128 / 255 = 32
    // + 54 = 86 for red, 175 for green and 77 for blue. The end colour RGB(140, 200, 90) would
    // need i = 255, while a gradient of 255 bands ends at i = 254, one step short of it. The
    // multiplication has to come before the division, or each fraction would drop to 0.
    return RGB(32 + (140 - 32) * i / 255, 151 + (200 - 151) * i / 255, 64 + (90 - 64) * i / 255);
}

TEST_F(StaticControlsTest, AHeadingBandIs400By20AndIgnoresControlData)
{
    CFdtStaticControl band(1, view.get(), &controller);
    // The size comes from the window, so it is zero until Create. Code that lays controls out must
    // create them before it asks for their extent.
    EXPECT_EQ(band.GetSize().cx, 0) << "no window, no size";
    band.SetPosition(5, 5);
    band.Create();
    EXPECT_EQ(band.GetSize().cx, 400);
    EXPECT_EQ(band.GetSize().cy, 20);
    EXPECT_EQ(band.GetTypeName(), _bstr_t(L"FdtStaticControl"));
    band.SetLabel(L"Process values");
    // Update returns whether the extent of the control changed. The band ignores the label in
    // ControlData, so it answers false and the text given by SetLabel stays.
    EXPECT_FALSE(band.Update(Parse(L"<ControlData label='other' value='3'/>").node));
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(band.m_hWnd), _bstr_t(L"Process values"));
    band.SetPosition(12, 30);
    EXPECT_EQ(band.GetPosition().x, 12);
    EXPECT_EQ(band.GetPosition().y, 30);
    EXPECT_EQ(band.GetSize().cx, 400) << "moving keeps the size";
    EXPECT_EQ(band.GetPainter().GetStartColor(), RGB(32, 151, 64));
    EXPECT_EQ(band.GetPainter().GetEndColor(), RGB(140, 200, 90));
}

// The band is cut into 255 steps whatever its width. At 255 pixels each step is one pixel wide, at
// 510 it is two, so x 0 and 1 share band 0 and x 2 begins band 1. At 100 pixels several steps fall
// on one pixel, and the last pixel must still show band 254.
TEST_F(StaticControlsTest, TheBandRunsFromDarkToLightGreenOverItsWholeWidth)
{
    struct Case {
        int width;
        std::vector<std::pair<int, COLORREF>> probes;
    };
    const std::vector<Case> cases = {
        {255, {{0, BandColour(0)}, {1, BandColour(1)}, {128, BandColour(128)}, {254, BandColour(254)}}},
        {300, {{0, BandColour(0)}, {299, BandColour(254)}}},
        {510, {{0, BandColour(0)}, {1, BandColour(0)}, {2, BandColour(1)}, {509, BandColour(254)}}},
        {100, {{0, BandColour(0)}, {99, BandColour(254)}}},
        // In single precision 255 * (1023 / 255) falls short of 1023.
        {1023, {{0, BandColour(0)}, {1022, BandColour(254)}}},
    };
    // Pins the helper itself to a number worked out by hand: 108 * 254 / 255 is 107, so red is 32
    // + 107 = 139. Without it a mistake in BandColour could hide behind the probes that use it.
    EXPECT_EQ(BandColour(254), RGB(139, 199, 89));
    for (const Case& c : cases) {
        CFdtStaticControl band(1, view.get(), &controller);
        band.Create();
        ::MoveWindow(band.m_hWnd, 0, 100, c.width, 20, FALSE);
        // Only the band is rendered, so the probes count from its own left edge and not from its
        // place in the parent. No label is set, so no text covers the gradient in the probed row.
        const platform::RenderedImage picture = platform::RenderWindow(band.m_hWnd);
        // The probes are chosen for exactly this width, so a wrong width ends the test here rather
        // than giving a row of misleading colour failures.
        ASSERT_EQ(picture.Width(), c.width);
        for (const auto& [x, colour] : c.probes)
            EXPECT_EQ(picture.Pixel(x, 1), colour) << "width " << c.width << ", x " << x;
    }
}

TEST_F(StaticControlsTest, TheLabelIsBoldFromTheMarginOnOneLine)
{
    CFdtStaticControl band(1, view.get(), &controller);
    band.Create();
    band.SetPosition(0, 0);
    band.SetLabel(L"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    // The parent window is rendered here, not the band, so that pixels below the band can be
    // looked at too. With the band at 0, 0 the coordinates of both are the same.
    const platform::RenderedImage picture = platform::RenderWindow(window.m_hWnd);
    ASSERT_TRUE(band.GetPainter().GetBoldFont());
    LOGFONTW font{};
    GetObjectW(band.GetPainter().GetBoldFont(), sizeof font, &font);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    const COLORREF ink = GetSysColor(COLOR_CAPTIONTEXT);
    int firstInk = -1;
    // Columns form the outer loop, so the first hit is the leftmost inked column. Only pixels in
    // the exact text colour count, not blended glyph edges. If none is found, firstInk stays -1
    // and the check against 10 fails.
    for (int x = 0; x < 400 && firstInk < 0; ++x)
        for (int y = 0; y < 20 && firstInk < 0; ++y)
            if (picture.Pixel(x, y) == ink)
                firstInk = x;
    EXPECT_GE(firstInk, 10) << "nothing drawn in the margin";
    // The text starts at 10, but a glyph may begin a little inside its cell, hence the few pixels
    // of play.
    EXPECT_LT(firstInk, 14);
    bool inkAtTheEdge = false;
    for (int y = 0; y < 20; ++y)
        inkAtTheEdge = inkAtTheEdge || picture.Pixel(398, y) == ink || picture.Pixel(397, y) == ink;
    EXPECT_TRUE(inkAtTheEdge) << "a long label runs to the right edge, cut there";
    // The band covers rows 0 to 19, so row 21 belongs to the parent, and ink there would mean that
    // the label had run on below the band.
    for (int x = 0; x < 400; ++x)
        EXPECT_NE(picture.Pixel(x, 21), ink) << "one line only, x " << x;
}

// A disabled window gets no mouse or keyboard input, so a disabled text box could not be scrolled
// by the user. It is read-only anyway and therefore stays enabled. The permission reaches the
// controls only through UpdateEnableState, which has to be called after each change of
// inputEnabled.
TEST_F(StaticControlsTest, TheBandIsDisabledWhileInputIsForbiddenTheTextBoxNever)
{
    CFdtStaticControl band(1, view.get(), &controller);
    CFdtStaticEditControl box(2, view.get(), &controller, false, false);
    band.Create();
    box.Create();
    edit.inputEnabled = false;
    band.UpdateEnableState();
    box.UpdateEnableState();
    EXPECT_FALSE(IsWindowEnabled(band.m_hWnd));
    EXPECT_TRUE(IsWindowEnabled(box.m_hWnd));
    edit.inputEnabled = true;
    band.UpdateEnableState();
    EXPECT_TRUE(IsWindowEnabled(band.m_hWnd));
}

TEST_F(StaticControlsTest, TheTextBoxIsAReadOnlyMultiLineEditOf350By160)
{
    CFdtStaticEditControl box(2, view.get(), &controller, false, false);
    box.Create();
    EXPECT_EQ(box.GetSize().cx, 350);
    EXPECT_EQ(box.GetSize().cy, 160);
    EXPECT_EQ(box.GetTypeName(), _bstr_t(L"FdtStaticTextControl"));
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(box.m_hWnd, GWL_STYLE));
    // The scroll bars show only while the text needs them (the next test).
    for (DWORD flag : {ES_READONLY, ES_MULTILINE, ES_AUTOVSCROLL, ES_AUTOHSCROLL, WS_TABSTOP})
        EXPECT_TRUE(style & flag) << std::hex << flag;
    EXPECT_TRUE(GetWindowLongPtrW(box.m_hWnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);

    CFdtStaticEditControl other(3, view.get(), &controller, false, false);
    // Width and height are set before Create, which then makes the window in that size instead of
    // the default 350 by 160.
    other.SetControlWidth(200);
    other.SetControlHeight(60);
    other.Create();
    EXPECT_EQ(other.GetSize().cx, 200);
    EXPECT_EQ(other.GetSize().cy, 60);
}

TEST_F(StaticControlsTest, TheTextBoxShowsEachScrollBarOnlyWhileItsTextNeedsIt)
{
    std::wstring longLine = L"A note";
    // Each pass adds 13 characters to the 6 of the start, so the loop ends at 162, far more than
    // fits in one line of a box 350 pixels wide.
    while (longLine.size() < 160)
        longLine += L" that goes on";
    std::wstring manyLines;
    // Twenty lines in a box 160 pixels high would leave 8 pixels for each, less than a line of
    // text needs.
    for (int i = 0; i < 20; ++i)
        manyLines += L"Line " + std::to_wstring(i) + L"\n";
    struct Case {
        const char* what;
        std::wstring text;
        bool horizontal;
        bool vertical;
    };
    const Case cases[] = {
        {"a short note", L"Measured values refresh every second.", false, false},
        {"a long line", longLine, true, false},
        {"many lines", manyLines, false, true},
        {"both", manyLines + longLine, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFdtStaticEditControl box(2, view.get(), &controller, false, false);
        box.Create();
        box.SetPosition(0, 0);
        box.SetLabel(c.text.c_str());
        const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(box.m_hWnd, GWL_STYLE));
        EXPECT_EQ((style & WS_HSCROLL) != 0, c.horizontal);
        EXPECT_EQ((style & WS_VSCROLL) != 0, c.vertical);
        // The read-only text lies on the face colour, as the bars do: the white inner edge of a raised
        // arrow button tells a bar, the left arrow of the horizontal one at the bottom left inside the
        // client edge, the up arrow of the vertical one at the top right.
        const platform::RenderedImage picture = platform::RenderWindow(box.m_hWnd);
        // Pictures are written only if the environment variable names a folder. The number in the
        // file name is the index of the case, taken from the address of c, so c must stay a
        // reference into the array.
        if (const char* folder = std::getenv("ZELK_PICTURE_DIR"))
            picture.WritePng(std::string(folder) + "/static-edit-" + std::to_string(&c - cases) + ".png");
        const COLORREF edge = GetSysColor(COLOR_BTNHIGHLIGHT);
        // With a client edge of 2 and a bar of 17 pixels the probe lies at 3, 142, and the one for
        // the vertical bar at 332, 3. Both arrows keep their places when the two bars show
        // together, as only the bottom right corner is then shared.
        EXPECT_EQ(picture.Pixel(2 + 1, 160 - 2 - 17 + 1) == edge, c.horizontal) << "bottom left";
        EXPECT_EQ(picture.Pixel(350 - 2 - 17 + 1, 2 + 1) == edge, c.vertical) << "top right";
    }
}

// The edit control breaks a line only at a carriage return with a line feed. A pair that is
// already there must not get a second carriage return: in "a\r\n\nb" the first line feed is left
// alone and only the second one is completed.
TEST_F(StaticControlsTest, OnlyALoneLineFeedBecomesCarriageReturnAndLineFeed)
{
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"one\ntwo", L"one\r\ntwo"},
        {L"one\r\ntwo", L"one\r\ntwo"},
        {L"\n", L"\r\n"},
        {L"a\n\nb", L"a\r\n\r\nb"},
        {L"a\r\n\nb", L"a\r\n\r\nb"},
        {L"plain", L"plain"},
        {L"end\n", L"end\r\n"},
        {L"", L""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CFdtStaticEditControl::WithCarriageReturns(in), out) << _bstr_t(in.c_str()).utf8();
}

TEST_F(StaticControlsTest, TheTextBoxTakesItsLabelFromControlDataAndKeepsItsLinesWhenWidened)
{
    CFdtStaticEditControl box(2, view.get(), &controller, false, false);
    box.Create();
    box.SetPosition(10, 20);
    box.SetLabel(L"first line\nsecond line");
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(box.m_hWnd), _bstr_t(L"first line\r\nsecond line"));
    EXPECT_FALSE(box.Update(Parse(L"<ControlData value='x'/>").node));
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(box.m_hWnd), _bstr_t(L"first line\r\nsecond line"))
        << "no label, no change";
    // The line feed is written as a character reference because an XML parser turns a literal line
    // break inside an attribute into a space.
    EXPECT_FALSE(box.Update(Parse(L"<ControlData label='note&#10;more'/>").node));
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(box.m_hWnd), _bstr_t(L"note\r\nmore"));

    // SetLabelWidth can only widen the box: 300 is below the present 350 and changes nothing, 420
    // is taken. Height, position and text must survive the widening.
    box.SetLabelWidth(300);
    EXPECT_EQ(box.GetSize().cx, 350) << "a narrower grant keeps the width";
    box.SetLabelWidth(420);
    EXPECT_EQ(box.GetSize().cx, 420);
    EXPECT_EQ(box.GetSize().cy, 160);
    EXPECT_EQ(box.GetPosition().x, 10);
    EXPECT_EQ(box.GetPosition().y, 20);
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(box.m_hWnd), _bstr_t(L"note\r\nmore")) << "the lines are kept";
    // An empty label differs from a missing one: the missing label above left the text as it was,
    // this one clears it.
    EXPECT_FALSE(box.Update(Parse(L"<ControlData label=''/>").node));
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(box.m_hWnd), _bstr_t(L"")) << "an empty label empties the box";
}

TEST_F(StaticControlsTest, TheSeparatorLineLiesSixPixelsFromTheLeftEdge)
{
    CSeparatorLine line;
    // The right edge of a RECT is exclusive, so the window covers x 100 to 119 and y 50 to 89. The
    // etched line is the dark pixel at 100 + 6 and the light one at 107.
    RECT place{100, 50, 120, 90};
    ASSERT_TRUE(line.Create(window.m_hWnd, place, L"", WS_CHILD | WS_VISIBLE));
    CSeparatorLine thin;
    // Only x 200 belongs to this window. The line would start at 206, outside it, which leaves
    // just the background to paint.
    RECT thinPlace{200, 50, 201, 90};
    ASSERT_TRUE(thin.Create(window.m_hWnd, thinPlace, L"", WS_CHILD | WS_VISIBLE));
    // Something else under the thin window, so that a face-coloured pixel shows it painted.
    HWND under = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 190, 40, 30, 60, window.m_hWnd, nullptr,
                                 nullptr, nullptr);
    SetWindowPos(under, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    const platform::RenderedImage picture = platform::RenderWindow(window.m_hWnd);
    // Top row, middle and last row, so that a line which stops short at either end is noticed.
    for (int y : {50, 70, 89}) {
        EXPECT_EQ(picture.Pixel(105, y), GetSysColor(COLOR_BTNFACE)) << y;
        EXPECT_EQ(picture.Pixel(106, y), GetSysColor(COLOR_BTNSHADOW)) << y;
        EXPECT_EQ(picture.Pixel(107, y), GetSysColor(COLOR_BTNHIGHLIGHT)) << y;
        EXPECT_EQ(picture.Pixel(108, y), GetSysColor(COLOR_BTNFACE)) << y;
        EXPECT_EQ(picture.Pixel(119, y), GetSysColor(COLOR_BTNFACE)) << y;
        EXPECT_EQ(picture.Pixel(200, y), GetSysColor(COLOR_BTNFACE)) << "one pixel wide: the face only, y " << y;
    }
    DestroyWindow(under);
}

} // namespace
