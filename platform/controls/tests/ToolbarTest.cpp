// The toolbar: its height and buttons of the picture size, the kinds of button and their states,
// the string pool, clicks that toggle check buttons before WM_COMMAND, and the tooltip texts that
// the parent gives.
#include "platform/controls/Toolbar.h"
#include "platform/controls/ToolTips.h"
#include "platform/controls/tests/ControlsTestSupport.h"
#include "platform/ui/Input.h"
#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace ctltest;
namespace ui = platform::ui;

namespace {

// Solid colours that no picture shares, so that one pixel read from a rendering tells which
// picture was drawn there.
constexpr COLORREF kRed = RGB(200, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 200);
constexpr COLORREF kGreen = RGB(0, 150, 0);

// Each test gets a fresh toolbar in a host window, with a list of three solid pictures. The tests
// send it toolbar messages directly or go through real mouse input. What the parent receives is
// seen through the host, either in its recorded notes or in a handler set as onMessage.
class ToolbarTest : public ::testing::Test {
protected:
    // The order matters: the structure size has to be told before buttons are added, and the 16 by
    // 15 pictures give the buttons the size that the tests count on.
    void SetUp() override
    {
        // Position and size are all zero, because the toolbar finds its own place and takes its
        // width from the parent.
        bar = host.Create(TOOLBARCLASSNAMEW, WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | TBSTYLE_TOOLTIPS, 0, 0, 0,
                          0, 0);
        ASSERT_NE(bar, nullptr);
        SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        // The position in this list is the image index of a button: 0 is red, 1 blue, 2 green.
        images = SolidImages({kRed, kBlue, kGreen}, 16, 15);
        SendMessageW(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    }
    // The fixture made the list and destroys it itself. The host, being a member, lives on until
    // after this, and the toolbar with it.
    void TearDown() override { ImageList_Destroy(images); }

    // The kinds of the toolbar area: 0 checked check button, 1 check button, 2 push button, other
    // a disabled push button.
    void Add(int id, int image, int kind)
    {
        TBBUTTON b;
        b.iBitmap = image;
        b.idCommand = id;
        // Kinds 0 and 1 are check buttons and differ in the state alone. Kind 3 gets state 0:
        // without TBSTATE_ENABLED a button is disabled.
        b.fsStyle = kind <= 1 ? BTNS_CHECK : BTNS_BUTTON;
        b.fsState = kind == 0 ? TBSTATE_CHECKED | TBSTATE_ENABLED : kind <= 2 ? TBSTATE_ENABLED : 0;
        b.iString = -1;
        ASSERT_TRUE(SendMessageW(bar, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&b)));
    }
    void Separator()
    {
        TBBUTTON b;
        // No width is asked for here, so the separator gets the default gap. It still counts as a
        // button and takes an index.
        b.iBitmap = -1;
        b.fsStyle = BTNS_SEP;
        SendMessageW(bar, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&b));
    }
    // Takes the index of a button, separators included, and gives its rectangle in client
    // coordinates of the toolbar.
    RECT Item(int index)
    {
        RECT r{};
        EXPECT_TRUE(SendMessageW(bar, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)));
        return r;
    }
    // Clicks the middle of the button, for the first one (12, 15) from the rectangle 0, 4, 24, 26.
    // The pump then lets the toolbar handle the input before the test looks at the result.
    void ClickButton(int index)
    {
        const RECT r = Item(index);
        ui::Click(bar, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        Pump();
    }

    Host host{100, 100, 400, 200};
    HWND bar = nullptr;
    HIMAGELIST images = nullptr;
};

TEST_F(ToolbarTest, ItSpansItsParentAndItsButtonsAreThePictureAndTheirFrame)
{
    RECT r;
    GetWindowRect(bar, &r);
    EXPECT_EQ(r.right - r.left, 400);
    // 4 pixels above the buttons, 22 for the buttons and 2 below them make 28.
    EXPECT_EQ(r.bottom - r.top, 28);
    // The 16 by 15 picture grows by 8 in width and 7 in height for the frame.
    EXPECT_EQ(SendMessageW(bar, TB_GETBUTTONSIZE, 0, 0), MAKELRESULT(24, 22));
    Add(10, 0, 0);
    Separator();
    Add(14, 1, 1);
    EXPECT_EQ(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0), 3);
    const RECT first = Item(0);
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(first.top, 4);
    EXPECT_EQ(first.right, 24);
    EXPECT_EQ(first.bottom, 26);
    EXPECT_EQ(Item(1).right - Item(1).left, 8); // a separator's default gap
    // 24 for the first button and 8 for the separator.
    EXPECT_EQ(Item(2).left, 32);
}

TEST_F(ToolbarTest, KindsGiveTheirStatesAndMessagesFindButtonsById)
{
    Add(10, 0, 0);
    Add(14, 1, 1);
    Add(11, 2, 2);
    // The order of adding gives the indexes: id 10 is at 0, 14 at 1, 11 at 2 and 13 at 3. The ids
    // are out of order on purpose of the lookups below, where index and id must not be mixed up.
    Add(13, 0, 3);
    const struct {
        int id;
        LRESULT state;
    } expected[] = {{10, TBSTATE_CHECKED | TBSTATE_ENABLED}, {14, TBSTATE_ENABLED}, {11, TBSTATE_ENABLED}, {13, 0}};
    for (const auto& e : expected)
        EXPECT_EQ(SendMessageW(bar, TB_GETSTATE, e.id, 0), e.state) << e.id;
    // An unknown id gives -1 and not 0, since 0 is the valid state of the disabled button 13.
    EXPECT_EQ(SendMessageW(bar, TB_GETSTATE, 99, 0), -1);
    EXPECT_EQ(SendMessageW(bar, TB_COMMANDTOINDEX, 11, 0), 2);
    EXPECT_EQ(SendMessageW(bar, TB_COMMANDTOINDEX, 99, 0), -1);
    // Button 13 began disabled, so this shows a real change of state.
    EXPECT_TRUE(SendMessageW(bar, TB_ENABLEBUTTON, 13, MAKELPARAM(TRUE, 0)));
    EXPECT_TRUE(SendMessageW(bar, TB_ISBUTTONENABLED, 13, 0));
    EXPECT_FALSE(SendMessageW(bar, TB_ENABLEBUTTON, 99, MAKELPARAM(TRUE, 0)));
    EXPECT_TRUE(SendMessageW(bar, TB_CHECKBUTTON, 14, MAKELPARAM(TRUE, 0)));
    EXPECT_TRUE(SendMessageW(bar, TB_ISBUTTONCHECKED, 14, 0));
    TBBUTTON b;
    ASSERT_TRUE(SendMessageW(bar, TB_GETBUTTON, 1, reinterpret_cast<LPARAM>(&b)));
    EXPECT_EQ(b.idCommand, 14);
    EXPECT_EQ(b.fsStyle, BTNS_CHECK);
    EXPECT_EQ(b.iString, -1);
    // Four buttons have the indexes 0 to 3, so 4 is the first one past the end.
    EXPECT_FALSE(SendMessageW(bar, TB_GETBUTTON, 4, reinterpret_cast<LPARAM>(&b)));
    // Deleting an unknown id's index (-1) deletes nothing.
    EXPECT_FALSE(SendMessageW(bar, TB_DELETEBUTTON, SendMessageW(bar, TB_COMMANDTOINDEX, 99, 0), 0));
    EXPECT_EQ(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0), 4);
    // Removes id 14 at index 1. The buttons behind it move up, which takes id 11 from index 2 to
    // 1.
    EXPECT_TRUE(SendMessageW(bar, TB_DELETEBUTTON, 1, 0));
    EXPECT_EQ(SendMessageW(bar, TB_COMMANDTOINDEX, 11, 0), 1);
}

TEST_F(ToolbarTest, TheStringPoolKeepsTextsByIndex)
{
    // One call can add several texts, separated by a null and ended by two, the last of which the
    // literal itself supplies. The result is the index of the first text added, so these become 0
    // and 1.
    EXPECT_EQ(SendMessageW(bar, TB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(L"Show navigation tree\0Print\0")), 0);
    std::wstring longLabel(255, L'x');
    longLabel += L"...";
    // Together with the terminator of c_str this makes the double null that ends the list. The
    // label is 255 + 3 = 258 characters long.
    longLabel.push_back(L'\0');
    EXPECT_EQ(SendMessageW(bar, TB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(longLabel.c_str())), 2);
    wchar_t buffer[260];
    // The low word is the size of the buffer in characters, the high word the index of the text.
    // The result is the length without the terminator.
    EXPECT_EQ(SendMessageW(bar, TB_GETSTRINGW, MAKEWPARAM(260, 1), reinterpret_cast<LPARAM>(buffer)), 5);
    EXPECT_STREQ(buffer, L"Print");
    EXPECT_EQ(SendMessageW(bar, TB_GETSTRINGW, MAKEWPARAM(260, 2), reinterpret_cast<LPARAM>(buffer)), 258);
    // Room for four characters and the terminator, so the text is cut after "Show".
    wchar_t small[5];
    SendMessageW(bar, TB_GETSTRINGW, MAKEWPARAM(5, 0), reinterpret_cast<LPARAM>(small));
    EXPECT_STREQ(small, L"Show");
    // The pool holds the indexes 0 to 2.
    EXPECT_EQ(SendMessageW(bar, TB_GETSTRINGW, MAKEWPARAM(260, 3), reinterpret_cast<LPARAM>(buffer)), -1);
    // Texts of string resources have no source here.
    EXPECT_EQ(SendMessageW(bar, TB_ADDSTRINGW, reinterpret_cast<WPARAM>(this), 12), -1);
}

TEST_F(ToolbarTest, AClickTogglesACheckButtonBeforeTheCommandReachesTheParent)
{
    Add(10, 0, 0);
    Add(11, 2, 2);
    Add(13, 1, 3);
    std::vector<std::pair<int, LRESULT>> commands; // id and check state when the command came
    // Asks for the check state from inside the command, as a parent would do. Reading it after the
    // click could not show whether the toggle came first.
    host.onMessage = [&](UINT message, WPARAM wParam, LPARAM lParam, LRESULT&) {
        if (message == WM_COMMAND) {
            EXPECT_EQ(reinterpret_cast<HWND>(lParam), bar);
            // The high word is the notification code, which is 0 for a toolbar button.
            EXPECT_EQ(HIWORD(static_cast<DWORD>(wParam)), 0);
            const int id = LOWORD(static_cast<DWORD>(wParam));
            commands.emplace_back(id, SendMessageW(bar, TB_ISBUTTONCHECKED, id, 0));
        }
        return false;
    };
    // Button 10 starts checked, so its two clicks report FALSE and then TRUE. With the push button
    // that makes three commands, and the disabled button adds none.
    ClickButton(0);
    ClickButton(0);
    ClickButton(1);
    ClickButton(2); // disabled
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0], std::make_pair(10, LRESULT{FALSE})); // released by the first click
    EXPECT_EQ(commands[1], std::make_pair(10, LRESULT{TRUE}));
    EXPECT_EQ(commands[2].first, 11);
    // A push button keeps nothing of the click: neither pressed nor checked remains.
    EXPECT_EQ(SendMessageW(bar, TB_GETSTATE, 11, 0), TBSTATE_ENABLED);
}

TEST_F(ToolbarTest, APressReleasedBesideTheButtonIsNoClick)
{
    Add(14, 1, 1);
    const RECT r = Item(0);
    // Inside the first button, which covers 0 to 24 across and 4 to 26 down.
    const POINT on = ScreenPoint(bar, POINT{10, 10});
    ui::MoveMouse(on);
    ui::PressButton(ui::Button::Left, true, on, 1000);
    Pump();
    // The press alone shows the button as pressed, but does not check it yet. The capture lets the
    // toolbar see the release wherever the mouse goes.
    EXPECT_EQ(SendMessageW(bar, TB_GETSTATE, 14, 0), TBSTATE_ENABLED | TBSTATE_PRESSED);
    EXPECT_EQ(GetCapture(), bar);
    const POINT off = ScreenPoint(bar, POINT{r.right + 40, 10});
    ui::MoveMouse(off);
    Pump();
    // Off the button the pressed look goes while the mouse button is still held.
    EXPECT_EQ(SendMessageW(bar, TB_GETSTATE, 14, 0), TBSTATE_ENABLED);
    ui::PressButton(ui::Button::Left, false, off, 1100);
    Pump();
    // No command was sent, the check state is as before and the capture is given back.
    EXPECT_TRUE(host.Codes(WM_COMMAND).empty());
    EXPECT_EQ(SendMessageW(bar, TB_GETSTATE, 14, 0), TBSTATE_ENABLED);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ToolbarTest, TheTooltipAsksTheParentForTheTextOfTheButtonUnderTheMouse)
{
    // The tooltip waits for its delay on this clock, so the test moves time by hand instead of
    // sleeping. The clock is put in place before the mouse moves, so that the wait begins on it.
    auto clock = std::make_shared<platform::ManualClock>(1000);
    platform::ScopedClockForTesting useClock(clock);
    Add(10, 0, 0);
    Add(11, 2, 2);
    HWND tip = reinterpret_cast<HWND>(SendMessageW(bar, TB_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tip, nullptr);
    // Static, because the tooltip gets a pointer to the text and the text must outlive the handler
    // that hands it over.
    static wchar_t label[] = L"Print";
    WPARAM askedFor = 0;
    host.onMessage = [&](UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
        // The order of the two checks matters: for other messages lParam is not such a structure
        // and must not be read.
        if (message != WM_NOTIFY || info->hdr.code != TTN_GETDISPINFOW)
            return false;
        // For the tooltip's request wParam is the command id of the button, here 11, and not its
        // index 1.
        askedFor = wParam;
        EXPECT_EQ(info->hdr.hwndFrom, tip);
        info->lpszText = label;
        // Without a module lpszText is read as a text and not as the id of a string resource.
        info->hinst = nullptr;
        result = 1;
        return true;
    };
    const RECT r = Item(1);
    ui::MoveMouse(ScreenPoint(bar, POINT{r.left + 5, r.top + 5}));
    Pump();
    clock->Advance(500);
    Pump();
    EXPECT_EQ(askedFor, 11u);
    ASSERT_TRUE(IsWindowVisible(tip));
    TOOLINFOW current;
    current.cbSize = TTTOOLINFOW_V2_SIZE;
    ASSERT_TRUE(SendMessageW(tip, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&current)));
    EXPECT_EQ(current.uId, 11u);
}

TEST_F(ToolbarTest, ButtonsAreRaisedCheckedOnesSunkenOnACheckAndDisabledOnesEmbossed)
{
    Add(10, 0, 0);
    Add(14, 1, 1);
    Separator();
    Add(11, 2, 2);
    Add(13, 1, 3);
    const platform::RenderedImage image = platform::RenderWindow(bar);
    // The divider takes the two top rows, a dark line above a light one.
    EXPECT_EQ(image.Pixel(5, 0), GetSysColor(COLOR_BTNSHADOW)); // the divider
    EXPECT_EQ(image.Pixel(5, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    const RECT checked = Item(0);
    EXPECT_EQ(image.Pixel(checked.left, checked.top), GetSysColor(COLOR_3DDKSHADOW)); // sunken
    // The strip is 3 pixels wide and 18 high, beside the picture, so it shows the background of
    // the button. Some of its 54 pixels must be highlight colour.
    EXPECT_GT(Count(image, RECT{checked.left + 2, checked.top + 2, checked.left + 5, checked.bottom - 2},
                    GetSysColor(COLOR_BTNHIGHLIGHT)),
              5);                                                                    // the check pattern
    // The frame puts the picture at 4, 3 in the button, and 8, 7 leads to its middle. The extra 1
    // each way is the shift of a pressed or checked button.
    EXPECT_EQ(image.Pixel(checked.left + 4 + 1 + 8, checked.top + 3 + 1 + 7), kRed); // the picture, moved by one
    const RECT raised = Item(1);
    EXPECT_EQ(image.Pixel(raised.left + 1, raised.top + 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(image.Pixel(raised.right - 1, raised.bottom - 1), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(image.Pixel(raised.left + 4 + 8, raised.top + 3 + 7), kBlue);
    // Index 4, because the separator at 2 counts too.
    const RECT disabled = Item(4);
    // The picture of this button is the blue one. Disabled, it shows its shape in shadow colour
    // and none of its own colour.
    EXPECT_EQ(Count(image, disabled, kBlue), 0);
    EXPECT_GT(Count(image, disabled, GetSysColor(COLOR_BTNSHADOW)), 100);
    EXPECT_EQ(CompareGolden(image, "toolbar"), "");
}

} // namespace
