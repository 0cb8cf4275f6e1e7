// The tooltip control: its tools, the tip that the relayed mouse brings after the initial delay and
// that leaves after the pop-down delay, when the mouse leaves or a button is pressed; texts asked of
// the tool's window, wrapping at the widest tip, and the balloon.
#include "platform/controls/ToolTips.h"
#include "platform/controls/CommonControlSupport.h"
#include "platform/controls/tests/ControlsTestSupport.h"
#include "platform/ui/Input.h"
#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ctltest;
namespace ui = platform::ui;

namespace {

// The tooltip of the running test, shared by RelayProc and the fixture's helpers. While it is null
// nothing is relayed.
HWND g_tip = nullptr;

// A window that relays its mouse messages to the tooltip, as a view's mouse hook does.
LRESULT RelayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && g_tip) {
        // Time and screen point are left at zero, so the client position in lParam is the only one
        // this record carries.
        MSG msg{window, message, wParam, lParam, 0, POINT{}};
        SendMessageW(g_tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    }
    // Relaying only lets the tooltip look on; the window still handles its message in the usual
    // way.
    return DefWindowProcW(window, message, wParam, lParam);
}

// Runs the tooltip on a clock that only the test moves, with two separate windows as tools, so
// delays can be checked to the millisecond without real waiting.
class ToolTipsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A static local registers the class once for the whole process. The class stays
        // registered between tests, and registering the same name again would fail.
        static const bool registered = [] {
            WNDCLASSEXW cls;
            cls.lpfnWndProc = &RelayProc;
            cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_WINDOW + 1));
            cls.lpszClassName = L"ControlsTest.Relay";
            return RegisterClassExW(&cls) != 0;
        }();
        ASSERT_TRUE(registered);
        tool = host.Create(L"ControlsTest.Relay", WS_VISIBLE, 20, 20, 100, 40, 7);
        other = host.Create(L"ControlsTest.Relay", WS_VISIBLE, 200, 20, 100, 40, 8);
    }
    void TearDown() override
    {
        // A test may already have destroyed its tip, so the handle is checked first.
        if (IsWindow(g_tip))
            DestroyWindow(g_tip);
        // Without this, the relay windows of the next test would send to a window that no longer
        // exists.
        g_tip = nullptr;
    }

    HWND MakeTip(DWORD style = 0)
    {
        // Overwrites the handle of an earlier tip without destroying it; a test that makes several
        // has to destroy each one itself.
        g_tip =
            CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, style, 0, 0, 0, 0, host.Window(), nullptr, nullptr, nullptr);
        return g_tip;
    }

    TOOLINFOW Info(HWND window, const wchar_t* text, UINT size = TTTOOLINFOW_V2_SIZE)
    {
        TOOLINFOW info;
        info.cbSize = size;
        // With TTF_IDISHWND the id is a window handle and the whole window is the tool. The hwnd
        // member names the window the tool belongs to, here the host.
        info.uFlags = TTF_IDISHWND;
        info.hwnd = host.Window();
        info.uId = reinterpret_cast<UINT_PTR>(window);
        info.lpszText = const_cast<LPWSTR>(text);
        return info;
    }

    // The result tells whether the tooltip took the tool.
    bool Add(HWND window, const wchar_t* text)
    {
        TOOLINFOW info = Info(window, text);
        return SendMessageW(g_tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
    }

    // The mouse moves onto the point of the window through the input path.
    void MoveTo(HWND window, POINT client)
    {
        // The move reaches the tooltip only through RelayProc, so over a window of another class
        // the tooltip hears nothing of it.
        ui::MoveMouse(ScreenPoint(window, client));
        Pump();
    }

    void Wait(int milliseconds)
    {
        // Time moves first, then the queue is run, so that timers which have now come due can
        // fire.
        clock->Advance(static_cast<std::uint64_t>(milliseconds));
        Pump();
    }

    // Member order matters here: the clock is put in place before the host window is created and
    // is taken away only after the host has been destroyed.
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>(1000);
    platform::ScopedClockForTesting useClock{clock};
    Host host;
    HWND tool = nullptr;
    HWND other = nullptr;
};

TEST_F(ToolTipsTest, ToolsAreAddedReplacedAndDeletedByWindowAndId)
{
    ASSERT_NE(MakeTip(), nullptr);
    EXPECT_TRUE(Add(tool, L"first"));
    // A tool is identified by its hwnd and uId together, and both are the same as in the line
    // before.
    EXPECT_TRUE(Add(tool, L"second")); // the same tool again replaces it
    EXPECT_TRUE(Add(other, L"other"));
    EXPECT_EQ(SendMessageW(g_tip, TTM_GETTOOLCOUNT, 0, 0), 2);
    wchar_t buffer[32] = {};
    // The query's text pointer is the buffer to fill; the 32 in wParam below is its capacity in
    // characters.
    TOOLINFOW query = Info(tool, buffer);
    // The result is the length of "second" without its terminator.
    EXPECT_EQ(SendMessageW(g_tip, TTM_GETTEXTW, 32, reinterpret_cast<LPARAM>(&query)), 6);
    EXPECT_STREQ(buffer, L"second");
    TOOLINFOW remove = Info(tool, nullptr);
    SendMessageW(g_tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&remove));
    EXPECT_EQ(SendMessageW(g_tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    TOOLINFOW gone = Info(tool, nullptr);
    EXPECT_FALSE(SendMessageW(g_tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&gone)));
}

TEST_F(ToolTipsTest, RecordsOfAnotherSizeAreRefused)
{
    MakeTip();
    // Sizes between and beyond the known ones are refused as well, so the check is for an exact
    // size and not for a minimum.
    for (UINT size : {0u, 12u, TTTOOLINFOW_V1_SIZE + 1, TTTOOLINFOW_V3_SIZE + 8}) {
        TOOLINFOW info = Info(tool, L"x", size);
        EXPECT_FALSE(SendMessageW(g_tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info))) << size;
    }
    for (UINT size : {TTTOOLINFOW_V1_SIZE, TTTOOLINFOW_V2_SIZE, TTTOOLINFOW_V3_SIZE}) {
        TOOLINFOW info = Info(tool, L"x", size);
        EXPECT_TRUE(SendMessageW(g_tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info))) << size;
    }
    // The three accepted records name the same window and id, so each replaced the one before.
    EXPECT_EQ(SendMessageW(g_tip, TTM_GETTOOLCOUNT, 0, 0), 1);
}

TEST_F(ToolTipsTest, TheTipShowsBelowTheCursorAfterTheInitialDelayAndPopsDownAfterTheAutoPopDelay)
{
    MakeTip();
    SendMessageW(g_tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 32767);
    Add(tool, L"Tag of the device");
    MoveTo(tool, POINT{30, 10});
    EXPECT_FALSE(IsWindowVisible(g_tip));
    // The initial delay is 500 milliseconds. One less must show nothing, and the one millisecond
    // that follows must bring the tip.
    Wait(499);
    EXPECT_FALSE(IsWindowVisible(g_tip));
    Wait(1);
    ASSERT_TRUE(IsWindowVisible(g_tip));
    // The record goes in without a tool, and the control fills in the one whose tip is showing.
    TOOLINFOW current = Info(nullptr, nullptr);
    ASSERT_TRUE(SendMessageW(g_tip, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&current)));
    EXPECT_EQ(current.uId, reinterpret_cast<UINT_PTR>(tool));
    RECT tip;
    GetWindowRect(g_tip, &tip);
    const POINT cursor = ScreenPoint(tool, POINT{30, 10});
    EXPECT_EQ(tip.left, cursor.x);
    // The tip starts 20 pixels below the cursor and lines up with it on the left.
    EXPECT_EQ(tip.top, cursor.y + 20);
    // The frame and the margins add 10 pixels to the width of the text.
    EXPECT_EQ(
        tip.right - tip.left,
        platform::controls::TextWidth(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), L"Tag of the device") + 10);
    // The tip never takes the mouse: a point on it is the window below.
    EXPECT_NE(WindowFromPoint(POINT{tip.left + 2, tip.top + 2}), g_tip);
    // Together with the next step this makes 32767, the pop-down delay set above.
    Wait(32766);
    EXPECT_TRUE(IsWindowVisible(g_tip));
    Wait(1);
    EXPECT_FALSE(IsWindowVisible(g_tip));
    // It stays down while the mouse rests on the same tool.
    MoveTo(tool, POINT{31, 10});
    // Twice the initial delay, so a tip that was going to return would be visible by now.
    Wait(1000);
    EXPECT_FALSE(IsWindowVisible(g_tip));
}

TEST_F(ToolTipsTest, LeavingTheToolOrPressingAButtonTakesTheTipAway)
{
    MakeTip();
    Add(tool, L"one");
    Add(other, L"two");
    MoveTo(tool, POINT{5, 5});
    Wait(500);
    ASSERT_TRUE(IsWindowVisible(g_tip));
    // Out of the tool onto a window that relays nothing: the tip goes at the next check.
    ui::MoveMouse(POINT{5, 5});
    Pump();
    // No mouse message reaches the tooltip out there, so it has to notice by itself that the
    // cursor has left; 100 milliseconds are enough for that.
    Wait(100);
    EXPECT_FALSE(IsWindowVisible(g_tip));

    MoveTo(tool, POINT{5, 5});
    Wait(500);
    ASSERT_TRUE(IsWindowVisible(g_tip));
    // The button message takes the same relay path as the moves, and the tip goes without any time
    // passing.
    ui::Click(tool, POINT{6, 5});
    Pump();
    EXPECT_FALSE(IsWindowVisible(g_tip));
    // Longer than the initial delay: a mouse at rest does not bring the tip back after a click.
    Wait(600);
    EXPECT_FALSE(IsWindowVisible(g_tip));

    // From one tool's tip to the next tool: the shorter reshow delay.
    MoveTo(other, POINT{5, 5});
    Wait(500);
    ASSERT_TRUE(IsWindowVisible(g_tip));
    // The old tip goes at once, and the new one needs only 100 milliseconds instead of 500 because
    // a tip was showing a moment ago.
    MoveTo(tool, POINT{5, 5});
    EXPECT_FALSE(IsWindowVisible(g_tip));
    Wait(100);
    EXPECT_TRUE(IsWindowVisible(g_tip));
}

TEST_F(ToolTipsTest, AnInactiveTooltipShowsNothing)
{
    MakeTip();
    Add(tool, L"one");
    SendMessageW(g_tip, TTM_ACTIVATE, FALSE, 0);
    MoveTo(tool, POINT{5, 5});
    // Twice the initial delay, so a tip that was only late would have appeared.
    Wait(1000);
    EXPECT_FALSE(IsWindowVisible(g_tip));
    SendMessageW(g_tip, TTM_ACTIVATE, TRUE, 0);
    // Activating alone is not what the test waits on: a move to a new point is relayed first, and
    // the full initial delay runs from there.
    MoveTo(tool, POINT{6, 5});
    Wait(500);
    EXPECT_TRUE(IsWindowVisible(g_tip));
}

TEST_F(ToolTipsTest, ACallbackToolAsksItsWindowForTheTextWithItsId)
{
    MakeTip();
    // The tooltip receives only a pointer to this text, so the text must outlive the handler's
    // call.
    static wchar_t label[] = L"Print";
    UINT_PTR askedId = 0;
    int asked = 0;
    host.onMessage = [&](UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        // The pointer is not followed until the message is known to be WM_NOTIFY, since the lParam
        // of other messages need not be an address. The order of the tests in the condition
        // ensures this.
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
        if (message != WM_NOTIFY || info->hdr.code != TTN_GETDISPINFOW)
            return false;
        ++asked;
        // For WM_NOTIFY the wParam is the sender's id, and a tooltip puts the tool's id there.
        askedId = wParam;
        EXPECT_EQ(info->hdr.hwndFrom, g_tip);
        info->lpszText = label;
        result = 1;
        return true;
    };
    TOOLINFOW info;
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.hwnd = host.Window();
    info.uId = 11;
    // The rectangle is in client coordinates of the host, and the point used below, 25, 105, lies
    // just inside it.
    info.rect = RECT{20, 100, 120, 140};
    info.lpszText = LPSTR_TEXTCALLBACKW;
    ASSERT_TRUE(SendMessageW(g_tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
    // A rectangle tool is found by the messages of its window: the host's.
    MSG msg{host.Window(), WM_MOUSEMOVE, 0, MAKELPARAM(25, 105), 0, POINT{}};
    // The cursor is moved for real and the message is then relayed by hand, because only windows
    // of the relay class pass theirs on.
    ui::MoveMouse(ScreenPoint(host.Window(), POINT{25, 105}));
    SendMessageW(g_tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    Wait(500);
    ASSERT_TRUE(IsWindowVisible(g_tip));
    // Showing the tip once asks for the text once.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(askedId, 11u);
    RECT tip;
    GetWindowRect(g_tip, &tip);
    EXPECT_EQ(tip.right - tip.left,
              platform::controls::TextWidth(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), L"Print") + 10);
    const platform::RenderedImage image = platform::RenderWindow(g_tip);
    // The rectangle leaves out the border, so only the dark pixels of the text count.
    EXPECT_GT(CountDark(image, RECT{2, 2, image.Width() - 2, image.Height() - 2}), 20);
    EXPECT_EQ(image.Pixel(0, 0), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(image.Pixel(2, 1), GetSysColor(COLOR_INFOBK));
    EXPECT_EQ(CompareGolden(image, "tooltip"), "");
}

TEST_F(ToolTipsTest, AmpersandsAreRemovedUnlessNoPrefixAndLongTextsWrapAtTheWidestTip)
{
    const HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    for (const bool noPrefix : {false, true}) {
        MakeTip(noPrefix ? TTS_NOPREFIX : 0);
        Add(tool, L"&Save && close");
        // The second pass uses a point one pixel lower than the first.
        MoveTo(tool, POINT{5, 5 + (noPrefix ? 1 : 0)});
        Wait(500);
        RECT tip;
        GetWindowRect(g_tip, &tip);
        // Without TTS_NOPREFIX a single ampersand disappears and a doubled one becomes one: "&Save
        // && close" is measured as "Save & close".
        EXPECT_EQ(tip.right - tip.left,
                  platform::controls::TextWidth(font, noPrefix ? L"&Save && close" : L"Save & close") + 10);
        // The next MakeTip overwrites the handle, so this tip has to go first. Moving the mouse
        // away then lets the next pass enter the tool afresh.
        DestroyWindow(g_tip);
        ui::MoveMouse(POINT{0, 0});
        Pump();
    }
    MakeTip();
    SendMessageW(g_tip, TTM_SETMAXTIPWIDTH, 0, 300);
    EXPECT_EQ(SendMessageW(g_tip, TTM_GETMAXTIPWIDTH, 0, 0), 300);
    const std::wstring text(60, L'x');
    std::wstring words;
    // Thirty words of six characters make 180, far too wide for 300 pixels, and the spaces give
    // places to break.
    for (int i = 0; i < 30; ++i)
        words += L"value ";
    Add(tool, words.c_str());
    MoveTo(tool, POINT{5, 5});
    Wait(500);
    RECT tip;
    GetWindowRect(g_tip, &tip);
    EXPECT_LE(tip.right - tip.left, 300);
    // A height of three text lines or more shows that the text was wrapped and not merely cut off
    // at the width.
    EXPECT_GE(tip.bottom - tip.top, 3 * platform::controls::CellHeight(font));
}

TEST_F(ToolTipsTest, ABalloonHasARoundedFramedBodyAndAStemUpToTheMouse)
{
    MakeTip(TTS_BALLOON);
    Add(tool, L"Value out of range");
    const POINT cursor = ScreenPoint(tool, POINT{40, 20});
    MoveTo(tool, POINT{40, 20});
    Wait(500);
    ASSERT_TRUE(IsWindowVisible(g_tip));
    RECT tip;
    GetWindowRect(g_tip, &tip);
    EXPECT_EQ(tip.top, cursor.y); // the stem's tip is at the mouse
    const platform::RenderedImage image = platform::RenderWindow(g_tip);
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    const COLORREF fill = GetSysColor(COLOR_INFOBK);
    // The column of the cursor within the picture. The checks of the stem count from here, since
    // the balloon may lie to either side of the mouse.
    const int stemX = cursor.x - tip.left;
    EXPECT_EQ(image.Pixel(stemX, 0), frame);                           // the tip of the stem
    EXPECT_EQ(image.Pixel(stemX + 2, 8), fill);                        // inside the stem
    EXPECT_EQ(image.Pixel(stemX + 14, 3), GetSysColor(COLOR_BTNFACE)); // beside it
    EXPECT_EQ(image.Pixel(stemX + 30, 12), frame);                     // the body's top edge
    EXPECT_EQ(image.Pixel(0, 12), GetSysColor(COLOR_BTNFACE));         // the rounded corner leaves it out
    EXPECT_EQ(image.Pixel(0, 20), frame);                              // the body's left edge
    EXPECT_EQ(image.Pixel(4, 20), fill);
    // The margins leave out the stem, the frame and the rounded corners, so what is counted is the
    // text.
    EXPECT_GT(CountDark(image, RECT{9, 19, image.Width() - 9, image.Height() - 7}), 30);
    EXPECT_EQ(CompareGolden(image, "tooltip-balloon"), "");
}

TEST_F(ToolTipsTest, AToolTipAskedForAsAChildBecomesAPopupOwnedByTheTopWindow)
{
    HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_CHILD | TTS_BALLOON, 0, 0, 0, 0, tool, nullptr, nullptr,
                               nullptr);
    // Handing the tip to the fixture lets TearDown destroy it.
    g_tip = tip;
    ASSERT_NE(tip, nullptr);
    // The child style must be gone from the created window, although it was asked for.
    EXPECT_FALSE(GetWindowLongW(tip, GWL_STYLE) & static_cast<LONG>(WS_CHILD));
    EXPECT_EQ(GetAncestor(tip, GA_PARENT), nullptr);
    // The tool's window was passed as parent, but an owner has to be a top-level window, so the
    // host's window takes that place.
    EXPECT_EQ(GetWindow(tip, GW_OWNER), host.Window());
}

} // namespace
