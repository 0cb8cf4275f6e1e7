// The progress bar: range, position, delta and step through its messages, and the bar it draws
// smooth, in blocks and vertical.
#include "platform/controls/ProgressBar.h"
#include "platform/controls/tests/ControlsTestSupport.h"

#include <gtest/gtest.h>

using namespace ctltest;

namespace {

// gtest builds a new fixture for each test, so a bar starts with its default range, position and
// step and nothing carries over from an earlier test.
class ProgressBarTest : public ::testing::Test {
protected:
    // With the default 204 x 20, an edge and a gap of one pixel each on both sides leave 204 - 4 =
    // 200 pixels for the bar. On the default range one percent is therefore two pixels, which the
    // pixel checks below rely on.
    HWND Bar(DWORD style, int width = 204, int height = 20)
    {
        return host.Create(PROGRESS_CLASSW, WS_VISIBLE | style, 10, 10, width, height);
    }
    Host host;
};

TEST_F(ProgressBarTest, StartsAtZeroOfZeroToHundredWithStepTen)
{
    HWND bar = Bar(0);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 0);
    PBRANGE range;
    // The answer is the limit that wParam selects, low for TRUE and high for FALSE. The structure
    // is filled with both limits, and a null lParam asks for the answer alone.
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range)), 0);
    EXPECT_EQ(range.iLow, 0);
    EXPECT_EQ(range.iHigh, 100);
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 100);
    // PBM_SETSTEP answers the step it replaces, which is how the default of 10 is read. It leaves
    // the step at 5, so it comes last.
    EXPECT_EQ(SendMessageW(bar, PBM_SETSTEP, 5, 0), 10);
}

TEST_F(ProgressBarTest, PositionMessagesAnswerThePreviousPositionAndStayInsideTheRange)
{
    HWND bar = Bar(PBS_SMOOTH);
    // The old range comes back packed, low limit in the low word and high limit in the high word.
    EXPECT_EQ(SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(10, 60)), MAKELRESULT(0, 100));
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 10); // moved into the new range
    // The rows run on one bar in order, so each `previous` is the `now` of the row before it, and
    // the first row starts from the 10 that the new range forced. The last row passes -3 through
    // an unsigned WPARAM. The bar has to read it as signed, get 10 - 3 = 7 and clamp that to 10.
    struct Case {
        UINT message;
        WPARAM value;
        LRESULT previous;
        LRESULT now;
    } cases[] = {
        {PBM_SETPOS, 30, 10, 30},
        {PBM_DELTAPOS, 15, 30, 45},
        {PBM_DELTAPOS, 100, 45, 60}, // clamped at the high end
        {PBM_SETPOS, 5, 60, 10},     // and at the low end
        {PBM_DELTAPOS, static_cast<WPARAM>(-3), 10, 10},
    };
    for (const Case& c : cases) {
        // The answer is the position before the message, even where the new one is clamped: adding
        // 100 to 45 answers 45 and leaves 60.
        EXPECT_EQ(SendMessageW(bar, c.message, c.value, 0), c.previous) << c.message << " " << c.value;
        EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), c.now) << c.message << " " << c.value;
    }
}

TEST_F(ProgressBarTest, StepItMovesByTheStepAndStartsOverPastTheEnd)
{
    HWND bar = Bar(0);
    SendMessageW(bar, PBM_SETSTEP, 40, 0);
    // PBM_STEPIT answers the position before the step, so two steps of 40 answer 0 and 40 and
    // leave 80.
    EXPECT_EQ(SendMessageW(bar, PBM_STEPIT, 0, 0), 0);
    EXPECT_EQ(SendMessageW(bar, PBM_STEPIT, 0, 0), 40);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 80);
    SendMessageW(bar, PBM_STEPIT, 0, 0);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 20); // 120 is 20 past the end
}

TEST_F(ProgressBarTest, ThirtyTwoBitRangesAreKept)
{
    HWND bar = Bar(0);
    // PBM_SETRANGE packs both limits into 16-bit words, where 70000 has no room. PBM_SETRANGE32
    // gives each limit a parameter of its own.
    SendMessageW(bar, PBM_SETRANGE32, static_cast<WPARAM>(-500), 70000);
    PBRANGE range;
    SendMessageW(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.iLow, -500);
    EXPECT_EQ(range.iHigh, 70000);
    // 69000 is also above 65535. Cut to 16 bits it would read back as 69000 - 65536 = 3464.
    SendMessageW(bar, PBM_SETPOS, 69000, 0);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 69000);
}

TEST_F(ProgressBarTest, ASmoothBarFillsItsShareInTheHighlightColour)
{
    HWND bar = Bar(PBS_SMOOTH); // 200 pixels inside the edge and the gap
    SendMessageW(bar, PBM_SETPOS, 25, 0);
    const platform::RenderedImage image = platform::RenderWindow(bar);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // The fill begins at x = 2, behind the edge and the gap, and covers 2 to 51. Pixels 51 and 52
    // pin its end to the exact column.
    EXPECT_EQ(image.Pixel(2, 10), highlight);
    EXPECT_EQ(image.Pixel(51, 10), highlight); // 25 % of 200 ends at 2 + 50
    EXPECT_EQ(image.Pixel(52, 10), face);
    EXPECT_EQ(image.Pixel(150, 10), face);
    // The edge is sunken: shadow colour at the top left, highlight at the bottom right, where
    // (203, 19) is the last pixel of the 204 x 20 window.
    EXPECT_EQ(image.Pixel(0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(image.Pixel(203, 19), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(CompareGolden(image, "progress-smooth"), "");
}

TEST_F(ProgressBarTest, BlocksLeaveGapsAndAVerticalBarGrowsFromTheBottom)
{
    HWND blocks = Bar(0);
    SendMessageW(blocks, PBM_SETPOS, 50, 0);
    const platform::RenderedImage image = platform::RenderWindow(blocks);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    // Blocks of 10 (two thirds of 16) with gaps of 2: pixels 2..11 filled, 12 and 13 not.
    EXPECT_EQ(image.Pixel(2, 10), highlight);
    // Block and gap repeat every 12 pixels, so the second block starts at 2 + 12 = 14.
    EXPECT_EQ(image.Pixel(11, 10), highlight);
    EXPECT_NE(image.Pixel(12, 10), highlight);
    EXPECT_EQ(image.Pixel(14, 10), highlight);
    // Half of 200 pixels ends near x = 102, so 160 is empty even if the last block is drawn whole.
    EXPECT_NE(image.Pixel(160, 10), highlight);

    // A height of 104 leaves 100 pixels inside, rows 2 to 101. Half of them, filled from the
    // bottom, are rows 52 to 101, so row 52 is the topmost filled one and row 50 is still empty.
    HWND vertical = host.Create(PROGRESS_CLASSW, WS_VISIBLE | PBS_SMOOTH | PBS_VERTICAL, 250, 10, 20, 104);
    SendMessageW(vertical, PBM_SETPOS, 50, 0);
    const platform::RenderedImage upright = platform::RenderWindow(vertical);
    EXPECT_EQ(upright.Pixel(10, 100), highlight);
    EXPECT_EQ(upright.Pixel(10, 52), highlight);
    EXPECT_NE(upright.Pixel(10, 50), highlight);
    EXPECT_EQ(CompareGolden(upright, "progress-vertical"), "");
}

} // namespace
