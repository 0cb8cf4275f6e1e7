// The status bar: its place and height, parts from right edges and the spacing between them, texts,
// icons and tip texts per part, the tip shown over a part, and NM_CLICK with the part clicked.
#include "platform/controls/StatusBar.h"
#include "platform/controls/ToolTips.h"
#include "platform/controls/tests/ControlsTestSupport.h"
#include "platform/ui/Input.h"
#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ctltest;
namespace ui = platform::ui;

namespace {

// Each test gets a bar in a host 900 pixels wide and 300 high. Tests that need several parts call
// TenPanes() first, since a new bar has one.
class StatusBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Size and place are zero because the bar finds both from its parent. SBARS_TOOLTIPS is
        // needed for the test of the tip text, and the id comes back in the click notification.
        bar = host.Create(STATUSCLASSNAMEW, WS_VISIBLE | WS_CLIPSIBLINGS | SBARS_TOOLTIPS, 0, 0, 0, 0, 59393);
        ASSERT_NE(bar, nullptr);
    }
    void TearDown() override
    {
        // SB_SETICON leaves the icon with its creator, so the fixture collects what Icon() makes
        // and destroys it here.
        for (HICON icon : icons)
            DestroyIcon(icon);
    }
    // The panes of the status area: widths 120, 24, 136, 24, 24, 24, 24, 140, 100 and the rest.
    void TenPanes()
    {
        // The third border value is the spacing between parts, which the edges below have to
        // include.
        int borders[3] = {};
        SendMessageW(bar, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
        const int widths[] = {120, 24, 136, 24, 24, 24, 24, 140, 100};
        int edges[10];
        int right = 0;
        for (int i = 0; i < 9; ++i) {
            // SB_SETPARTS takes right edges, not widths. The first is 120 + 2 = 122, the second
            // 122 + 24 + 2 = 148. As a part starts 2 pixels after the edge before it, the second
            // runs from 124 to 148 and has its 24 pixels.
            right += widths[i] + borders[2];
            edges[i] = right;
        }
        // -1 makes the last part reach to the bar's right border, whatever the bar's width.
        edges[9] = -1;
        // A failed ASSERT leaves this helper but not the test that called it. It also needs a
        // function that returns void.
        ASSERT_TRUE(SendMessageW(bar, SB_SETPARTS, 10, reinterpret_cast<LPARAM>(edges)));
    }
    RECT Pane(int part)
    {
        RECT r{};
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. If the
        // message fails, the caller gets the zeroed rectangle.
        EXPECT_TRUE(SendMessageW(bar, SB_GETRECT, part, reinterpret_cast<LPARAM>(&r)));
        return r;
    }
    HICON Icon(COLORREF color)
    {
        icons.push_back(SolidIcon(color));
        return icons.back();
    }
    Host host{100, 100, 900, 300};
    HWND bar = nullptr;
    std::vector<HICON> icons;
};

TEST_F(StatusBarTest, ItTakesTheBottomOfItsParentWithItsHeightAndReportsItsBorders)
{
    RECT r;
    GetWindowRect(bar, &r);
    // Converts from the screen to the host's client area, so the bar can be compared with the
    // host's 900 x 300.
    MapWindowPoints(nullptr, host.Window(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 900);
    EXPECT_EQ(r.bottom, 300);
    EXPECT_EQ(r.bottom - r.top, 22);
    // Filled with -1 so that the expected 0 of the first border has to be written by the message.
    int borders[3] = {-1, -1, -1};
    ASSERT_TRUE(SendMessageW(bar, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders)));
    EXPECT_EQ(borders[0], 0);
    EXPECT_EQ(borders[1], 2);
    EXPECT_EQ(borders[2], 2);
    EXPECT_EQ(SendMessageW(bar, SB_GETPARTS, 0, 0), 1);
    // A new bar has a single part, which takes the full width.
    EXPECT_EQ(Pane(0).right, 900);
}

TEST_F(StatusBarTest, PartsRunFromTheirRightEdgesAndTheLastReachesTheBorder)
{
    TenPanes();
    EXPECT_EQ(SendMessageW(bar, SB_GETPARTS, 0, 0), 10);
    // Each left edge is the right edge of the part before plus the spacing of 2: part 7 starts at
    // 390 + 2 = 392. The last part ends at the host's full width of 900.
    const struct {
        int part;
        LONG left;
        LONG right;
    } expected[] = {{0, 0, 122}, {1, 124, 148}, {2, 150, 286}, {7, 392, 532}, {8, 534, 634}, {9, 636, 900}};
    for (const auto& e : expected) {
        const RECT r = Pane(e.part);
        EXPECT_EQ(r.left, e.left) << e.part;
        EXPECT_EQ(r.right, e.right) << e.part;
        EXPECT_EQ(r.top, 2) << e.part;
        // The bar is 22 high with a border of 2 above and below, so parts run from 2 to 20.
        EXPECT_EQ(r.bottom, 20) << e.part;
    }
    int edges[12] = {};
    // wParam says how many edges the array can take. The answer is the number of parts, 10, even
    // though there is room for 12.
    EXPECT_EQ(SendMessageW(bar, SB_GETPARTS, 12, reinterpret_cast<LPARAM>(edges)), 10);
    EXPECT_EQ(edges[0], 122);
    // The edge is reported as it was set, not as the 900 it works out to.
    EXPECT_EQ(edges[9], -1);
    RECT none;
    // Parts are numbered 0 to 9, so 10 is the first that does not exist.
    EXPECT_FALSE(SendMessageW(bar, SB_GETRECT, 10, reinterpret_cast<LPARAM>(&none)));
    EXPECT_FALSE(SendMessageW(bar, SB_SETPARTS, 0, reinterpret_cast<LPARAM>(edges)));
    // The array has 12 entries, so a count of 300 has to be refused before the edges are read.
    EXPECT_FALSE(SendMessageW(bar, SB_SETPARTS, 300, reinterpret_cast<LPARAM>(edges)));
    // Refused counts leave the existing parts as they were.
    EXPECT_EQ(SendMessageW(bar, SB_GETPARTS, 0, 0), 10);
}

TEST_F(StatusBarTest, TextsTipsAndIconsBelongToTheirPart)
{
    TenPanes();
    ASSERT_TRUE(SendMessageW(bar, SB_SETTEXTW, 9, reinterpret_cast<LPARAM>(L"Upload finished")));
    // wParam combines the part's number with a drawing style in the higher bits. The style comes
    // back below in the high word, beside the text length.
    ASSERT_TRUE(SendMessageW(bar, SB_SETTEXTW, 7 | SBT_NOBORDERS, reinterpret_cast<LPARAM>(L"Operator")));
    EXPECT_EQ(SendMessageW(bar, SB_GETTEXTLENGTHW, 9, 0), MAKELRESULT(15, 0));
    EXPECT_EQ(SendMessageW(bar, SB_GETTEXTLENGTHW, 7, 0), MAKELRESULT(8, static_cast<int>(SBT_NOBORDERS)));
    wchar_t text[32];
    // SB_GETTEXTW is given no buffer size, so the buffer must be large enough: 15 characters and
    // the terminator fit in 32.
    SendMessageW(bar, SB_GETTEXTW, 9, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"Upload finished");
    EXPECT_FALSE(SendMessageW(bar, SB_SETTEXTW, 10, reinterpret_cast<LPARAM>(L"x")));
    // For an owner-drawn part lParam is the program's own value and no string, so 1234 must not be
    // read as an address.
    EXPECT_FALSE(SendMessageW(bar, SB_SETTEXTW, 3 | SBT_OWNERDRAW, 1234));

    ASSERT_TRUE(SendMessageW(bar, SB_SETTIPTEXTW, 1, reinterpret_cast<LPARAM>(L"Communication in progress")));
    wchar_t tip[8];
    // The high word of wParam is the buffer size with the terminator included, so 8 leaves room
    // for 7 characters.
    EXPECT_EQ(SendMessageW(bar, SB_GETTIPTEXTW, MAKEWPARAM(1, 8), reinterpret_cast<LPARAM>(tip)), 7);
    EXPECT_STREQ(tip, L"Communi"); // cut at the buffer's size

    HICON green = Icon(RGB(0, 160, 0));
    ASSERT_TRUE(SendMessageW(bar, SB_SETICON, 1, reinterpret_cast<LPARAM>(green)));
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(bar, SB_GETICON, 1, 0)), green);
    EXPECT_EQ(SendMessageW(bar, SB_GETICON, 2, 0), 0);
    // Fewer parts keep the texts of those that remain.
    int three[3] = {100, 200, -1};
    SendMessageW(bar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(three));
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(bar, SB_GETICON, 1, 0)), green);
    // Part 9 is gone and its text with it, so the length is 0.
    EXPECT_EQ(SendMessageW(bar, SB_GETTEXTLENGTHW, 9, 0), 0);
}

TEST_F(StatusBarTest, PanesAreDrawnSunkenWithTheirIconAndText)
{
    TenPanes();
    SendMessageW(bar, SB_SETICON, 0, reinterpret_cast<LPARAM>(Icon(RGB(0, 160, 0))));
    SendMessageW(bar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L"Connected"));
    SendMessageW(bar, SB_SETICON, 1, reinterpret_cast<LPARAM>(Icon(RGB(200, 0, 0))));
    SendMessageW(bar, SB_SETTEXTW, 9, reinterpret_cast<LPARAM>(L"Upload finished"));
    const platform::RenderedImage image = platform::RenderWindow(bar);
    const RECT pane = Pane(0);
    // The sunken look is one pixel of shadow at the top left and one of highlight at the bottom
    // right. Right and bottom are exclusive, hence the - 1.
    EXPECT_EQ(image.Pixel(pane.left, pane.top), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(image.Pixel(pane.right - 1, pane.bottom - 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(image.Pixel(pane.right, pane.top + 5), GetSysColor(COLOR_BTNFACE)); // the spacing
    // The icon fills the 16 pixels inside the edge (its border pixel is transparent).
    EXPECT_EQ(image.Pixel(pane.left + 2 + 8, pane.top + 1 + 8), RGB(0, 160, 0));
    // The icon is 16 x 16, and a transparent border one pixel wide leaves 14 x 14 coloured. The
    // exact count also shows that the icon is neither scaled nor cut.
    EXPECT_EQ(Count(image, RECT{pane.left, pane.top, pane.left + 22, pane.bottom}, RGB(0, 160, 0)), 14 * 14);
    // The text after the icon.
    EXPECT_GT(CountDark(image, RECT{pane.left + 20, pane.top + 1, pane.right - 1, pane.bottom - 1}), 30);
    // Part 2 was given no text. The area leaves out the edge, whose shadow might count as dark.
    EXPECT_EQ(CountDark(image, RECT{Pane(2).left + 1, 3, Pane(2).right - 1, 19}), 0);
    EXPECT_EQ(Count(image, Pane(1), RGB(200, 0, 0)), 14 * 14);
    EXPECT_EQ(CompareGolden(image, "status-bar"), "");
}

TEST_F(StatusBarTest, AClickTellsTheParentWhichPartWasClicked)
{
    TenPanes();
    NMMOUSE seen;
    host.onMessage = [&](UINT message, WPARAM, LPARAM lParam, LRESULT&) {
        // The structure behind lParam is valid just during the message, so it is copied. The code
        // is tested first because other notifications may carry a different structure.
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == NM_CLICK)
            seen = *reinterpret_cast<NMMOUSE*>(lParam);
        // Returning false leaves the message unhandled, and the host still records it in `notes`.
        return false;
    };
    const RECT six = Pane(6);
    ui::Click(bar, POINT{six.left + 5, 10});
    Pump();
    EXPECT_EQ(host.Codes(), (std::vector<UINT>{NM_CLICK}));
    EXPECT_EQ(host.notes[0].id, 59393u);
    EXPECT_EQ(host.notes[0].from, bar);
    // dwItemSpec carries the part's number, and the point is in the bar's own client coordinates.
    EXPECT_EQ(seen.dwItemSpec, 6u);
    EXPECT_EQ(seen.pt.x, six.left + 5);
    EXPECT_EQ(seen.pt.y, 10);
}

TEST_F(StatusBarTest, ThePartsTipTextShowsWhenTheMouseRestsOnIt)
{
    // The tip appears after a delay. On a manual clock the test decides when that has passed and
    // does not have to wait.
    auto clock = std::make_shared<platform::ManualClock>(1000);
    platform::ScopedClockForTesting useClock(clock);
    TenPanes();
    SendMessageW(bar, SB_SETTIPTEXTW, 3, reinterpret_cast<LPARAM>(L"Instance data set not equal device data set"));
    const RECT three = Pane(3);
    ui::MoveMouse(ScreenPoint(bar, POINT{three.left + 4, 8}));
    Pump();
    // The first Pump() delivers the mouse move, which starts the delay. The second one handles
    // what has become due after the clock was moved on.
    clock->Advance(500);
    Pump();
    HWND tip = nullptr;
    // The tip window is made by the bar and its handle is not known here. It is a top-level window
    // owned by the host, so the search goes through the top-level windows for a visible one with
    // that owner.
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
        if (GetWindow(w, GW_OWNER) == host.Window() && IsWindowVisible(w))
            tip = w;
    ASSERT_NE(tip, nullptr);
    TOOLINFOW current;
    // Has to be set before the message, because the size tells the tool tip which form of the
    // structure it may fill.
    current.cbSize = TTTOOLINFOW_V2_SIZE;
    ASSERT_TRUE(SendMessageW(tip, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&current)));
    // The tool's id is the number of the part under the mouse.
    EXPECT_EQ(current.uId, 3u);
    EXPECT_STREQ(current.lpszText, L"Instance data set not equal device data set");
    // Over a part without a tip text nothing shows.
    ui::MoveMouse(ScreenPoint(bar, POINT{Pane(2).left + 4, 8}));
    Pump();
    // Twice the time that brought up the first tip, so a tip for part 2 would have appeared by
    // now.
    clock->Advance(1000);
    Pump();
    EXPECT_FALSE(IsWindowVisible(tip));
}

} // namespace
