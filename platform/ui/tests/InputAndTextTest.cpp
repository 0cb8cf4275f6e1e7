// The input path (mouse messages with capture while a button is held, double clicks, the wheel
// passed up to the parent, keys with their characters and the keyboard state seen by a hook) and
// text metrics that depend only on the font and the text.
#include "platform/ui/Images.h"
#include "platform/ui/Input.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/win32/Threads.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace uitest;
namespace ui = platform::ui;

namespace {

// Injects mouse and keyboard input into real windows and checks which messages arrive, in what
// order and with what coordinates. A test creates its windows through the fixture's recorder,
// clears the log, injects input, runs Pump so that the queued messages are handled, and then reads
// the log. A handler installed with On answers a message itself by returning true, or merely
// watches it by returning false. The text tests use no window: they measure on a screen device
// context against exact pixel numbers, and the last test needs a fresh process to see the fonts
// fail to load.
class InputTest : public ::testing::Test {
protected:
    Windows windows;
};

// Keeps one window's messages from WM_MOUSEFIRST to WM_MOUSELAST, in logged order. WM_NCHITTEST,
// WM_SETCURSOR and key messages lie outside that range, so the lists compared by the tests hold
// only moves, buttons and the wheel.
std::vector<UINT> MouseMessages(const std::vector<Logged>& log, HWND window)
{
    std::vector<UINT> out;
    for (const Logged& l : log)
        if (l.window == window && l.message >= WM_MOUSEFIRST && l.message <= WM_MOUSELAST)
            out.push_back(l.message);
    return out;
}

TEST_F(InputTest, AClickGivesMoveDownAndUpAtTheClientPointOfTheWindowUnderIt)
{
    HWND top = windows.Create(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
    HWND child = windows.Create(WS_CHILD | WS_VISIBLE, 20, 10, 50, 30, top, 1);
    Pump();
    windows.ClearLog();
    // The point is in client coordinates of the child, which sits at (120, 110) on the screen. So
    // (5, 6) is screen point (125, 116), and the message must bring 5 and 6 back.
    ASSERT_TRUE(ui::Click(child, POINT{5, 6}));
    Pump();
    EXPECT_EQ(MouseMessages(windows.log, child), (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}));
    // The child covers the point, and unlike the wheel a click is not passed up to the parent.
    EXPECT_TRUE(MouseMessages(windows.log, top).empty());
    for (const Logged& l : windows.log) {
        if (l.window == child && l.message == WM_LBUTTONDOWN) {
            // The low word holds x and the high word y, both signed. A window that holds the mouse
            // can get points left of or above itself, so the macros keep the sign.
            EXPECT_EQ(GET_X_LPARAM(l.lParam), 5);
            EXPECT_EQ(GET_Y_LPARAM(l.lParam), 6);
            EXPECT_EQ(l.wParam & MK_LBUTTON, MK_LBUTTON);
        }
    }
    // WM_SETCURSOR came first, with the hit-test code and the mouse message.
    EXPECT_EQ(windows.MessagesOf(child).front(), WM_NCHITTEST);
    // Clicking beside the child reaches the parent.
    windows.ClearLog();
    // In the client area of top the child covers x 20 to 69 and y 10 to 39, so this point belongs
    // to the parent alone.
    ui::Click(top, POINT{150, 50});
    Pump();
    EXPECT_EQ(MouseMessages(windows.log, top), (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(InputTest, TheWindowThatGotThePressKeepsTheMouseUntilTheRelease)
{
    HWND top = windows.Create(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    HWND a = windows.Create(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, 1);
    HWND b = windows.Create(WS_CHILD | WS_VISIBLE, 100, 0, 50, 50, top, 2);
    windows.ClearLog();
    ui::MoveMouse(POINT{10, 10});
    // From this press until the release at time 1100 the mouse belongs to a, so the move to x =
    // 120 goes there although b covers x 100 to 149.
    ui::PressButton(ui::Button::Left, true, POINT{10, 10}, 1000);
    ui::MoveMouse(POINT{120, 10}); // over b, but a holds the mouse
    ui::PressButton(ui::Button::Left, false, POINT{120, 10}, 1100);
    // With the button up the window is looked up by position again, which makes this the one move
    // that b receives.
    ui::MoveMouse(POINT{121, 10});
    Pump();
    EXPECT_EQ(MouseMessages(windows.log, a),
              (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP}));
    EXPECT_EQ(MouseMessages(windows.log, b), (std::vector<UINT>{WM_MOUSEMOVE}));
    for (const Logged& l : windows.log) {
        if (l.window == a && l.message == WM_LBUTTONUP) {
            EXPECT_EQ(GET_X_LPARAM(l.lParam), 120) << "client coordinates of a, outside it";
        }
    }
    // An explicit capture takes the mouse wherever it is.
    SetCapture(b);
    windows.ClearLog();
    // The point lies over a, but b has the capture, and no button needs to be held for that.
    ui::MoveMouse(POINT{10, 10});
    Pump();
    EXPECT_EQ(MouseMessages(windows.log, b), (std::vector<UINT>{WM_MOUSEMOVE}));
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
}

// The upper window covers x 50 to 109 and y 20 to 49, so (60, 30) lies in both. HTTRANSPARENT as
// the answer to the hit test sends the search on to the window beneath, for WindowFromPoint and
// for injected moves alike.
TEST_F(InputTest, ATopLevelWindowThatLetsTheMouseThroughLeavesThePointToTheWindowBelow)
{
    HWND below = windows.Create(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    HWND above = windows.Create(WS_POPUP | WS_VISIBLE, 50, 20, 60, 30);
    EXPECT_EQ(WindowFromPoint(POINT{60, 30}), above);
    windows.On(above, [](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_NCHITTEST)
            return false;
        result = HTTRANSPARENT;
        return true;
    });
    EXPECT_EQ(WindowFromPoint(POINT{60, 30}), below);
    windows.ClearLog();
    ui::MoveMouse(POINT{60, 30});
    Pump();
    EXPECT_EQ(MouseMessages(windows.log, below), (std::vector<UINT>{WM_MOUSEMOVE}));
    EXPECT_TRUE(MouseMessages(windows.log, above).empty());
}

TEST_F(InputTest, ASecondPressSoonAndNearIsADoubleClickForClassesThatWantIt)
{
    HWND top = windows.Create(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    windows.ClearLog();
    // Two clicks at one point give five messages: one move, a down and an up, then the double
    // click in place of the second down, and its up.
    ui::Click(top, POINT{10, 10}, ui::Button::Left, 2);
    Pump();
    EXPECT_EQ(MouseMessages(windows.log, top),
              (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
    // Timed presses: within 500 ms and 4 pixels.
    const struct {
        // The gap runs from press to press, not from the release at 10010. Both limits are
        // inclusive: 500 ms with 4 pixels still doubles, while 501 ms alone or 5 pixels alone does
        // not.
        DWORD gap;
        int dx;
        bool doubled;
    } cases[] = {{100, 0, true}, {500, 4, true}, {501, 0, false}, {100, 5, false}};
    for (const auto& c : cases) {
        // This press lies some 100 pixels from the ones below, far beyond the limit of 4. Without
        // it the first press of a case could pair with the last press of the case before.
        ui::Click(top, POINT{150, 90}); // forgets the last press
        windows.ClearLog();
        ui::PressButton(ui::Button::Left, true, POINT{50, 50}, 10000);
        ui::PressButton(ui::Button::Left, false, POINT{50, 50}, 10010);
        ui::PressButton(ui::Button::Left, true, POINT{50 + c.dx, 50}, 10000 + c.gap);
        ui::PressButton(ui::Button::Left, false, POINT{50 + c.dx, 50}, 10000 + c.gap);
        Pump();
        const auto messages = MouseMessages(windows.log, top);
        EXPECT_EQ(std::count(messages.begin(), messages.end(), WM_LBUTTONDBLCLK), c.doubled ? 1 : 0)
            << "gap " << c.gap << " dx " << c.dx;
    }
}

TEST_F(InputTest, TheWheelGoesUpToAParentThatHandlesIt)
{
    HWND top = windows.Create(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    HWND child = windows.Create(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, 1);
    int delta = 0;
    // The child has no handler, so its default handling hands the wheel to the parent. The deltas
    // are added up rather than stored, so a message delivered twice would give -240 instead of
    // -120.
    windows.On(top, [&](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT&) {
        if (message == WM_MOUSEWHEEL)
            delta += GET_WHEEL_DELTA_WPARAM(wParam);
        return false;
    });
    ui::Wheel(POINT{10, 10}, -WHEEL_DELTA);
    Pump();
    EXPECT_EQ(delta, -WHEEL_DELTA);
    (void)child;
}

// A hook procedure is a plain function that gets no context from its installer, so the hook handle
// and the results live in globals.
HHOOK g_keyHook = nullptr;
// One entry for each key-down taken from the queue: the virtual key, and whether Shift was down at
// that moment. It outlives a test, so it is cleared before the hook is set.
std::vector<std::pair<WPARAM, bool>> g_tabsWithShift;
// Runs for each message the thread reads from its queue. The PM_REMOVE test skips messages that
// are only peeked at and stay queued, which would otherwise be recorded again when they are
// removed. A negative key state means the key is down. The call is always passed on, so other
// hooks keep working.
LRESULT KeyHook(int code, WPARAM wParam, LPARAM lParam)
{
    auto* msg = reinterpret_cast<MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && msg->message == WM_KEYDOWN)
        g_tabsWithShift.emplace_back(msg->wParam, GetKeyState(VK_SHIFT) < 0);
    return CallNextHookEx(g_keyHook, code, wParam, lParam);
}

TEST_F(InputTest, KeysGiveTheirCharactersAndAHookSeesTheShiftState)
{
    HWND top = windows.Create(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    // Key messages go to the window with the focus, not to the one under the mouse.
    SetFocus(top);
    g_tabsWithShift.clear();
    g_keyHook = SetWindowsHookExW(WH_GETMESSAGE, &KeyHook, nullptr, GetCurrentThreadId());
    windows.ClearLog();
    ui::Key(VK_TAB, ui::kShift);
    ui::Type(L"aB");
    ui::Key(VK_RETURN);
    Pump();
    // The hook sees a message only when it is read from the queue, so it has to stay in place
    // until Pump is done.
    UnhookWindowsHookEx(g_keyHook);
    std::wstring chars;
    for (const Logged& l : windows.log)
        if (l.message == WM_CHAR)
            chars += static_cast<wchar_t>(l.wParam);
    // Shift+Tab still gives a tab character and Return a carriage return.
    EXPECT_EQ(chars, L"\taB\r");
    // An assertion rather than an expectation, because the reads by index need both entries.
    ASSERT_GE(g_tabsWithShift.size(), 2u);
    // Shift is itself a key press and comes before the Tab it modifies. It already counts as down
    // in its own message.
    EXPECT_EQ(g_tabsWithShift[0], (std::pair<WPARAM, bool>{VK_SHIFT, true}));
    EXPECT_EQ(g_tabsWithShift[1], (std::pair<WPARAM, bool>{VK_TAB, true}));
    EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "released afterwards";
    // F1 becomes WM_HELP with the help id of the window.
    SetWindowContextHelpId(top, 77);
    DWORD_PTR helpId = 0;
    windows.On(top, [&](HWND, UINT message, WPARAM, LPARAM lParam, LRESULT&) {
        if (message == WM_HELP)
            helpId = reinterpret_cast<HELPINFO*>(lParam)->dwContextId;
        // Returning false lets the message go on to its normal handling; the handler only copies
        // the id out of the HELPINFO.
        return false;
    });
    ui::Key(VK_F1);
    Pump();
    EXPECT_EQ(helpId, 77u);
}

TEST_F(InputTest, TheClassCursorIsSetOverTheClientAreaAndAParentMayOverrideIt)
{
    WNDCLASSEXW cls;
    GetClassInfoExW(nullptr, L"UiTest.Window", &cls);
    // Everything else of the copied class stays as it was, its window procedure included; only the
    // name and the cursor differ.
    cls.lpszClassName = L"UiTest.HandWindow";
    cls.hCursor = LoadCursorW(nullptr, IDC_HAND);
    RegisterClassExW(&cls);
    HWND top = windows.Create(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    HWND hand = CreateWindowExW(0, L"UiTest.HandWindow", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, nullptr,
                                nullptr, nullptr);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    ui::MoveMouse(POINT{10, 10});
    // No Pump comes before this check: the cursor changes during the move itself, not when the
    // queued WM_MOUSEMOVE is handled.
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
    EXPECT_EQ(ui::CursorShape(GetCursor()), 1);
    // By default a child offers WM_SETCURSOR to its parent before it uses its class cursor. TRUE
    // from the parent ends the matter there, so the hand is not put back over the wait cursor.
    windows.On(top, [](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_SETCURSOR)
            return false;
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        result = TRUE;
        return true;
    });
    ui::MoveMouse(POINT{11, 10});
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
    Pump();
    // A class can be unregistered only when no window of it is left, so the window goes first.
    DestroyWindow(hand);
    UnregisterClassW(L"UiTest.HandWindow", nullptr);
}

// Text metrics: whole pixels that depend only on the font and the text.
TEST(TextMetricsTest, ExtentsAreFixedForAFixedFont)
{
    HDC dc = GetDC(nullptr);
    // The pixel numbers below hold for 96 pixels to the inch, so that is checked first.
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW metrics;
    ASSERT_TRUE(GetTextMetricsW(dc, &metrics));
    // The cell height is the sum of the other two: 11 above the baseline and 2 below make 13.
    EXPECT_EQ(metrics.tmHeight, 13);
    EXPECT_EQ(metrics.tmAscent, 11);
    EXPECT_EQ(metrics.tmDescent, 2);
    const struct {
        const wchar_t* text;
        LONG width;
    } cases[] = {
        {L"", 0},
        {L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 310},
        {L"W", 10},
    };
    for (const auto& c : cases) {
        SIZE size;
        // The length is passed as a count. Zero characters give width 0 but still the full cell
        // height of 13.
        ASSERT_TRUE(GetTextExtentPoint32W(dc, c.text, static_cast<int>(std::wcslen(c.text)), &size));
        // A failure prints the address of the text, since a wide string cannot be written to the
        // narrow message stream.
        EXPECT_EQ(size.cx, c.width) << static_cast<const void*>(c.text);
        EXPECT_EQ(size.cy, 13);
    }
    // The same text measures the same every time, and a longer text is the sum of its parts.
    SIZE a;
    SIZE b;
    SIZE ab;
    GetTextExtentPoint32W(dc, L"Primary Value", 13, &a);
    GetTextExtentPoint32W(dc, L"Primary Value", 13, &b);
    EXPECT_EQ(a.cx, b.cx);
    GetTextExtentPoint32W(dc, L"Primary ValuePrimary Value", 26, &ab);
    // Exactly twice the width: nothing is added or lost where the two copies meet.
    EXPECT_EQ(ab.cx, 2 * a.cx);
    // Bold is wider; the faces of the dialog templates are the same font.
    LOGFONTW font{};
    // A negative height asks for the character height without internal leading, in pixels. At 96
    // to the inch, 8 points are 8 * 96 / 72 = 10.67, rounded to 11.
    font.lfHeight = -11;
    font.lfWeight = FW_BOLD;
    HFONT bold = CreateFontIndirectW(&font);
    HGDIOBJ old = SelectObject(dc, bold);
    SIZE wide;
    GetTextExtentPoint32W(dc, L"Primary Value", 13, &wide);
    EXPECT_GT(wide.cx, a.cx);
    // A font must be out of the device context before it is deleted, so the earlier one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(bold);
    LOGFONTW shell{};
    shell.lfHeight = -11;
    std::wcscpy(shell.lfFaceName, L"MS Shell Dlg 2");
    HFONT dlg = CreateFontIndirectW(&shell);
    old = SelectObject(dc, dlg);
    SIZE same;
    GetTextExtentPoint32W(dc, L"Primary Value", 13, &same);
    EXPECT_EQ(same.cx, a.cx);
    LOGFONTW back{};
    EXPECT_EQ(GetObjectW(dlg, sizeof back, &back), static_cast<int>(sizeof back));
    // The font answers with the face name it was asked for, although it measures the same as the
    // default one.
    EXPECT_STREQ(back.lfFaceName, L"MS Shell Dlg 2");
    SelectObject(dc, old);
    DeleteObject(dlg);
    ReleaseDC(nullptr, dc);
}

TEST(TextMetricsTest, DrawTextMeasuresWrappedLinesAtTheCellHeight)
{
    HDC dc = GetDC(nullptr);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    // With DT_CALCRECT nothing is drawn. The right edge of 60 is the limit for wrapping, and the
    // measured size is written back into the rectangle.
    RECT r{0, 0, 60, 0};
    const int height = DrawTextW(dc, L"one two three four", -1, &r, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(height % 13, 0);
    // At least two lines of 13, which shows that the text really was wrapped.
    EXPECT_GE(height, 26);
    EXPECT_LE(r.right, 60);
    RECT single{0, 0, 0, 0};
    // Without DT_SINGLELINE the line feed starts a second line, so the height is 2 * 13.
    EXPECT_EQ(DrawTextW(dc, L"a\nb", -1, &single, DT_CALCRECT), 26);
    RECT prefix{0, 0, 0, 0};
    RECT plain{0, 0, 0, 0};
    DrawTextW(dc, L"&File", -1, &prefix, DT_CALCRECT | DT_SINGLELINE);
    DrawTextW(dc, L"File", -1, &plain, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(prefix.right, plain.right) << "the mark takes no room";
    RECT noPrefix{0, 0, 0, 0};
    // With DT_NOPREFIX the ampersand is an ordinary character and adds its own width.
    DrawTextW(dc, L"&File", -1, &noPrefix, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_GT(noPrefix.right, plain.right);
    ReleaseDC(nullptr, dc);
}

TEST(FontDeathTest, AMissingFontIsAClearStartUpError)
{
    // In this style the child runs the test program anew instead of just forking. A forked child
    // could inherit fonts already loaded here, and the override would then come too late.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_TRUE(platform::ui::CheckFonts().empty());
    EXPECT_DEATH(
        {
            setenv(platform::ui::kFontDirectoryOverride, "/nonexistent-font-folder", 1);
            // A fresh process of the test: the font set is loaded on first use.
            HDC dc = GetDC(nullptr);
            SIZE size;
            GetTextExtentPoint32W(dc, L"x", 1, &size);
        },
        "tahoma.ttf is missing; the user interface needs the Tahoma-metric fonts");
    // The setenv above took effect only in the child process, so this one needs its own.
    setenv(platform::ui::kFontDirectoryOverride, "/nonexistent-font-folder", 1);
    // CheckFonts reports a problem as text instead of ending the process, and it follows the
    // override even after an earlier call found nothing wrong.
    EXPECT_NE(platform::ui::CheckFonts().find("fonts-wine"), std::string::npos);
    // The environment outlives the test, and later tests in this process need the real fonts.
    unsetenv(platform::ui::kFontDirectoryOverride);
}

} // namespace
