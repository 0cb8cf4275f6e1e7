// The "COMBOBOX" drop-down list through messages and the input path: the order of its
// notifications, its geometry with the list dropped, its keys, wheel and pictures.
#include "platform/controls/ComboBoxControl.h"
#include "platform/controls/EditControl.h"
#include "platform/controls/tests/ControlTestSupport.h"
#include "platform/controls/tests/Golden.h"

#include "platform/ui/AtlWindow.h"
#include "platform/ui/Input.h"
#include "platform/ui/ScrollBars.h"

#include <gtest/gtest.h>

namespace {

using controltest::CountColor;
using controltest::CountDark;
using controltest::Parent;
using controltest::Pump;

// The shown drop-down list, if any.
HWND DroppedList()
{
    // The dropped list is a top-level window and not a child of the box, so it is searched for
    // among all top-level windows. A hidden list is passed over, which lets null mean that nothing
    // is dropped.
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        wchar_t name[32] = {};
        GetClassNameW(w, name, 32);
        if (std::wstring(name) == WC_COMBOLBOX && IsWindowVisible(w))
            return w;
    }
    return nullptr;
}

class ComboBoxTest : public ::testing::Test {
protected:
    // The height is that of the box with its list dropped, not of the closed box. The position and
    // the width of 150 are fixed, and the tests' coordinates count on them.
    HWND Combo(int items, DWORD style = CBS_DROPDOWNLIST | WS_VSCROLL, int height = 120, int id = 602)
    {
        HWND combo =
            parent.Create(WC_COMBOBOX, L"", WS_VISIBLE | WS_TABSTOP | style, 20, 20, 150, height, id, WS_EX_CLIENTEDGE);
        // The row height of 13 and the field height of 15 used throughout the tests go with this
        // font.
        SendMessageW(combo, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
        // The string is a temporary that dies at the end of the statement, so the box has to keep
        // a copy of the text.
        for (int i = 0; i < items; ++i)
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>((L"Item " + std::to_wstring(i)).c_str()));
        return combo;
    }
    LRESULT Selection(HWND combo) { return SendMessageW(combo, CB_GETCURSEL, 0, 0); }
    // Clicks the centre of an item of the dropped list.
    void ClickItem(int row)
    {
        // The row counts from the first one shown, not from item 0, so a scrolled list gives
        // another item. Row 2 is clicked at y = 2 * 13 + 6 = 32, inside its span of 26 to 38. A
        // failed ASSERT leaves only this helper, and the calling test goes on.
        HWND list = DroppedList();
        ASSERT_NE(list, nullptr);
        platform::ui::Click(list, POINT{30, row * 13 + 6});
        Pump();
    }
    Parent parent{100, 100, 400, 400};
};

TEST_F(ComboBoxTest, TheBoxIsAsHighAsItsFieldAndRemembersTheDroppedHeight)
{
    HWND combo = Combo(3, CBS_DROPDOWNLIST | WS_VSCROLL, 24);
    RECT r;
    GetWindowRect(combo, &r);
    EXPECT_EQ(r.right - r.left, 150);
    // An item of -1 asks for the height of the field, any other index for a row of the list.
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 15);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0), 13);
    // The 24 pixels asked for do not become the height of the window: 15 for the field, 4 for the
    // two client edges and 2 for the margin make 21.
    EXPECT_EQ(r.bottom - r.top, 21) << "the field, its margin and the client edge";
    EXPECT_EQ(GetWindowLongW(combo, GWL_STYLE) & WS_VSCROLL, 0) << "the scroll bar is the list's";
    RECT dropped;
    SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    EXPECT_EQ(dropped.bottom - dropped.top, 24);
    // The height a control gives when its list drops: seven field heights.
    SetWindowPos(combo, nullptr, 0, 0, 150, 7 * 15, SWP_NOMOVE | SWP_NOZORDER);
    // The new height went to the dropped rectangle alone: 7 * 15 = 105, while the window stays at
    // 21.
    GetWindowRect(combo, &r);
    EXPECT_EQ(r.bottom - r.top, 21);
    SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    EXPECT_EQ(dropped.bottom - dropped.top, 105);
    EXPECT_EQ(dropped.top, r.top);
}

TEST_F(ComboBoxTest, AClickDropsTheListAfterCbnDropDownAndAPickNotifiesInWindowsOrder)
{
    HWND combo = Combo(5);
    // These start with values that fail the checks below, so a notification that never arrives is
    // noticed too.
    bool droppedAtDropDown = true;
    bool droppedAtCloseUp = true;
    LRESULT selectionAtEndOk = -9;
    // The state is sampled inside each notification, because afterwards only the final state could
    // be seen. Returning false leaves the message to the default handling; the parent has logged
    // it by then.
    parent.handler = [&](UINT message, WPARAM wParam, LPARAM, LRESULT&) {
        if (message != WM_COMMAND)
            return false;
        switch (HIWORD(static_cast<DWORD>(wParam))) {
        case CBN_DROPDOWN:
            droppedAtDropDown = SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) || DroppedList();
            break;
        case CBN_SELENDOK:
            selectionAtEndOk = Selection(combo);
            break;
        case CBN_CLOSEUP:
            droppedAtCloseUp = SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) || DroppedList();
            break;
        default:
            break;
        }
        return false;
    };
    platform::ui::Click(combo, POINT{70, 8});
    Pump();
    EXPECT_EQ(GetFocus(), combo);
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) << "the release on the box keeps the list down";
    EXPECT_FALSE(droppedAtDropDown);
    EXPECT_EQ(parent.Codes(602), (std::vector<WORD>{CBN_SETFOCUS, CBN_DROPDOWN}));
    ClickItem(2);
    EXPECT_EQ(Selection(combo), 2);
    // The log was not cleared after the first click, so the two codes from dropping the list come
    // first again.
    EXPECT_EQ(parent.Codes(602),
              (std::vector<WORD>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
    EXPECT_EQ(selectionAtEndOk, 2);
    EXPECT_FALSE(droppedAtCloseUp);
    EXPECT_EQ(DroppedList(), nullptr);
    // A capture left behind would go on steering mouse input to a list that is no longer shown.
    EXPECT_EQ(GetCapture(), nullptr);
    wchar_t text[32];
    GetWindowTextW(combo, text, 32);
    EXPECT_STREQ(text, L"Item 2");
}

TEST_F(ComboBoxTest, PickingTheSelectedItemAgainSendsNoSelChange)
{
    HWND combo = Combo(5);
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    EXPECT_TRUE(parent.Codes(602).empty()) << "CB_SETCURSEL sends nothing";
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    ClickItem(1);
    // No CBN_SETFOCUS comes first, since CB_SHOWDROPDOWN drops the list without a click on the
    // box. The pick still ends with CBN_SELENDOK although the selection stays the same.
    EXPECT_EQ(parent.Codes(602), (std::vector<WORD>{CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP}));
}

TEST_F(ComboBoxTest, EscapeAPressOutsideAndCbShowDropDownFalseDismissTheList)
{
    HWND combo = Combo(5);
    SendMessageW(combo, CB_SETCURSEL, 3, 0);
    SetFocus(combo);
    // Drops the CBN_SETFOCUS that SetFocus caused, so the log starts with the key.
    parent.Clear();
    // Function key codes are consecutive, so this is F4, which drops the list.
    platform::ui::Key(VK_F1 + 3);
    Pump();
    ASSERT_NE(DroppedList(), nullptr);
    platform::ui::Key(VK_ESCAPE);
    Pump();
    EXPECT_EQ(parent.Codes(602), (std::vector<WORD>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
    EXPECT_EQ(Selection(combo), 3);
    parent.Clear();
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    // The point is clear of both parts: the box spans x 20 to 170, and its dropped rectangle ends
    // at y = 20 + 120 = 140.
    platform::ui::Click(parent.Window(), POINT{300, 350});
    Pump();
    EXPECT_EQ(parent.Codes(602), (std::vector<WORD>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
    EXPECT_EQ(GetCapture(), nullptr);
    parent.Clear();
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    // Closing from the program counts as a cancel, with the same codes as Escape and the press
    // outside.
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_EQ(parent.Codes(602), (std::vector<WORD>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
}

TEST_F(ComboBoxTest, LosingTheFocusClosesTheListBeforeCbnKillFocus)
{
    HWND combo = Combo(5);
    HWND other = parent.Create(WC_EDIT, L"", WS_VISIBLE, 20, 300, 100, 20, 700);
    SetFocus(combo);
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    // Cleared with the list already down, so only the codes of the closing remain.
    parent.Clear();
    SetFocus(other);
    // Read without a Pump in between, so the notifications have to be sent during SetFocus and not
    // posted.
    EXPECT_EQ(parent.Codes(602), (std::vector<WORD>{CBN_SELENDCANCEL, CBN_CLOSEUP, CBN_KILLFOCUS}));
    EXPECT_EQ(DroppedList(), nullptr);
}

TEST_F(ComboBoxTest, KeysSelectInTheClosedBoxAndMoveThroughTheDroppedList)
{
    HWND combo = Combo(10);
    SetFocus(combo);
    parent.Clear();
    platform::ui::Key(VK_DOWN);
    platform::ui::Key(VK_DOWN);
    Pump();
    EXPECT_EQ(Selection(combo), 1) << "from no selection to the first item, then the second";
    // End goes to item 9 and Up back to 8. With the two Down keys before, that makes four moves
    // and four CBN_SELCHANGE.
    platform::ui::Key(VK_END);
    platform::ui::Key(VK_UP);
    Pump();
    EXPECT_EQ(Selection(combo), 8);
    EXPECT_EQ(parent.Codes(602), std::vector<WORD>(4, CBN_SELCHANGE));
    parent.Clear();
    // Shift does not matter in the closed box: the selection goes from 8 to 9, which gives the
    // first CBN_SELCHANGE expected below.
    platform::ui::Key(VK_DOWN, platform::ui::kShift);
    Pump();
    platform::ui::KeyDown(VK_MENU);
    platform::ui::Key(VK_DOWN);
    platform::ui::KeyUp(VK_MENU);
    Pump();
    ASSERT_NE(DroppedList(), nullptr) << "Alt+Down drops the list";
    // Home moves from 9 to 0 in the dropped list and reports the change at once. Return then only
    // accepts it, so no second CBN_SELCHANGE follows.
    platform::ui::Key(VK_HOME);
    platform::ui::Key(VK_RETURN);
    Pump();
    EXPECT_EQ(Selection(combo), 0);
    EXPECT_EQ(parent.Codes(602),
              (std::vector<WORD>{CBN_SELCHANGE, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
}

TEST_F(ComboBoxTest, TheWheelSelectsInTheFocusedBoxAndScrollsTheList)
{
    HWND combo = Combo(20);
    SendMessageW(combo, CB_SETCURSEL, 5, 0);
    // A negative delta turns the wheel down, towards higher items.
    platform::ui::Wheel(combo, POINT{50, 8}, -WHEEL_DELTA);
    Pump();
    EXPECT_EQ(Selection(combo), 5) << "not focused: the wheel goes on to the parent";
    SetFocus(combo);
    platform::ui::Wheel(combo, POINT{50, 8}, -WHEEL_DELTA);
    Pump();
    EXPECT_EQ(Selection(combo), 6);
    // With item 0 selected the list opens at its top, which the scroll positions below count from.
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = DroppedList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 0);
    platform::ui::Wheel(list, POINT{30, 20}, -WHEEL_DELTA);
    Pump();
    // One notch scrolls the list by three rows, while in the closed box it moved the selection by
    // one.
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 3);
    // The arrows of the list's scroll bar scroll a line and keep the list down.
    RECT client;
    GetClientRect(list, &client);
    // The scroll bar lies outside the client area, so x goes 8 pixels past the client's right
    // edge. Near the bottom this hits the down arrow, near the top the up arrow.
    platform::ui::Click(list, POINT{client.right + 8, client.bottom - 4});
    Pump();
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 4);
    // Two quick clicks on one spot must both count: the position goes from 4 to 2.
    platform::ui::Click(list, POINT{client.right + 8, 4});
    platform::ui::Click(list, POINT{client.right + 8, 4});
    Pump();
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 2);
    ASSERT_EQ(DroppedList(), list);
    // Up from 2 stops at 0 instead of going to -1, and down then gives 3. Without the stop the
    // list would end at 2 and the click below would pick another item.
    platform::ui::Wheel(list, POINT{30, 20}, WHEEL_DELTA);
    platform::ui::Wheel(list, POINT{30, 20}, -WHEEL_DELTA);
    Pump();
    ClickItem(0);
    EXPECT_EQ(Selection(combo), 3) << "the first row shown is item 3";
}

TEST_F(ComboBoxTest, TheListSitsBelowTheBoxWithAsManyLinesAsFitOrItHasItems)
{
    HWND combo = Combo(20, CBS_DROPDOWNLIST | WS_VSCROLL, 120);
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = DroppedList();
    ASSERT_NE(list, nullptr);
    RECT box;
    RECT dropped;
    GetWindowRect(combo, &box);
    GetWindowRect(list, &dropped);
    EXPECT_EQ(dropped.left, box.left);
    EXPECT_EQ(dropped.top, box.bottom);
    EXPECT_EQ(dropped.right - dropped.left, 150);
    // 97 pixels are left for rows, which holds 7 whole ones; the remaining 6 are given up. The 2
    // added back are the list's border, one pixel above and one below.
    EXPECT_EQ(dropped.bottom - dropped.top, 7 * 13 + 2) << "(120 - 21 - 2) / 13 whole lines";
    EXPECT_NE(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL, 0);
    // Closed before the second box drops its list, because DroppedList returns the first visible
    // list it meets.
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    // Fewer items than fit: the list is as high as its items, without a scroll bar.
    HWND few = Combo(2, CBS_DROPDOWNLIST | WS_VSCROLL, 120, 603);
    SendMessageW(few, CB_SHOWDROPDOWN, TRUE, 0);
    list = DroppedList();
    ASSERT_NE(list, nullptr);
    GetWindowRect(list, &dropped);
    EXPECT_EQ(dropped.bottom - dropped.top, 2 * 13 + 2);
    EXPECT_EQ(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL, 0);
    SendMessageW(few, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(ComboBoxTest, NearTheBottomOfTheScreenTheListDropsUpwards)
{
    // The box lands at y = 900 + 140 = 1040 on the screen, too low for twelve rows to fit beneath
    // it.
    SetWindowPos(parent.Window(), nullptr, 100, 900, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    HWND combo = parent.Create(WC_COMBOBOX, L"", WS_VISIBLE | CBS_DROPDOWNLIST, 20, 140, 150, 200, 1);
    for (int i = 0; i < 12; ++i)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"x"));
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = DroppedList();
    ASSERT_NE(list, nullptr);
    RECT box;
    RECT dropped;
    GetWindowRect(combo, &box);
    GetWindowRect(list, &dropped);
    // The list touches the box from above, so its bottom edge and the top of the box are the same
    // line.
    EXPECT_EQ(dropped.bottom, box.top);
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
}

// A parent that reflects its children's notifications, and a superclass of the combo box that
// sizes its dropped list on the reflected CBN_DROPDOWN, as the combo box control does.
class ReflectingParent : public ATL::CWindowImpl<ReflectingParent> {
public:
    // Reflection sends a child's WM_COMMAND back to that child as OCM_COMMAND, which is how the
    // box gets to see its own notifications.
    BEGIN_MSG_MAP(ReflectingParent)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()
};

class SizingCombo : public ATL::CWindowImpl<SizingCombo> {
public:
    // Registers a new class on top of the combo box class; messages the map does not handle go on
    // to the original window procedure.
    DECLARE_WND_SUPERCLASS(L"Test.SizingCombo", WC_COMBOBOX)
    BEGIN_MSG_MAP(SizingCombo)
    MESSAGE_HANDLER(OCM_COMMAND, OnCommand)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()
    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled)
    {
        // Left unhandled, the reflected message goes on to the default reflection handler after
        // the resize.
        handled = FALSE;
        if (HIWORD(static_cast<DWORD>(wParam)) == CBN_DROPDOWN) {
            // Resizing a combo box sets its dropped height: 15 * 7 = 105. This runs inside
            // CBN_DROPDOWN, so the box has to read the height after sending the notification.
            const auto field = static_cast<int>(SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
            RECT r;
            GetWindowRect(&r);
            SetWindowPos(nullptr, 0, 0, r.right - r.left, field * 7, SWP_NOMOVE | SWP_NOZORDER);
            ++dropDowns;
        }
        return 0;
    }
    // Lets the test see that the reflected notification arrived exactly once.
    int dropDowns = 0;
};

TEST_F(ComboBoxTest, AReflectedCbnDropDownCanSizeTheListBeforeItShows)
{
    // A combo box notifies its direct parent, so the reflecting window has to sit between it and
    // the fixture's parent.
    ReflectingParent view;
    RECT place{0, 0, 300, 200};
    ASSERT_NE(view.Create(parent.Window(), place, nullptr, WS_CHILD | WS_VISIBLE), nullptr);
    SizingCombo combo;
    // Only 24 pixels high: after a field of 15 there is no room for a row of 13, so the rows seen
    // below can only come from the resize in OnCommand.
    RECT at{10, 10, 160, 34};
    ASSERT_NE(
        combo.Create(view, at, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 602U),
        nullptr);
    combo.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    for (int i = 0; i < 10; ++i)
        combo.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Choice"));
    platform::ui::Click(combo, POINT{70, 8});
    Pump();
    EXPECT_EQ(combo.dropDowns, 1);
    HWND list = DroppedList();
    ASSERT_NE(list, nullptr);
    RECT dropped;
    GetWindowRect(list, &dropped);
    // 82 pixels are left for rows, and 82 / 13 gives 6.
    EXPECT_EQ(dropped.bottom - dropped.top, 6 * 13 + 2) << "(7 x 15 - 21 - 2) / 13 whole lines";
    platform::ui::Key(VK_ESCAPE);
    Pump();
    // Both windows are destroyed before their C++ objects go out of scope, since the window
    // procedures work on those objects. The child goes first.
    combo.DestroyWindow();
    view.DestroyWindow();
}

TEST_F(ComboBoxTest, TheFieldAndTheListTakeTheirColoursFromTheParent)
{
    HWND combo = Combo(3);
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    // The handler lends this brush to the controls for every paint, so it is deleted only after
    // the last picture.
    HBRUSH yellow = CreateSolidBrush(RGB(250, 240, 120));
    HWND colouredFrom = nullptr;
    parent.handler = [&](UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
        if (message != WM_CTLCOLORLISTBOX && message != WM_CTLCOLOREDIT)
            return false;
        // For the colour messages lParam is the window that asks, here expected to be the box and
        // never its list.
        colouredFrom = reinterpret_cast<HWND>(lParam);
        result = reinterpret_cast<LRESULT>(yellow);
        return true;
    };
    const platform::RenderedImage field = platform::RenderWindow(combo);
    EXPECT_EQ(colouredFrom, combo);
    // This point lies to the right of the short item text, so it shows the bare background.
    EXPECT_EQ(field.Pixel(100, 10), RGB(250, 240, 120));
    EXPECT_GT(CountDark(field, RECT{3, 3, 60, 18}), 10) << "the selected item's text";
    // Counted from the right edge: 2 pixels of client edge and 9 more into the button give x =
    // 139.
    EXPECT_EQ(field.Pixel(150 - 2 - 9, 10), RGB(0, 0, 0)) << "the arrow of the button";
    // Reset so that the check after the drop cannot pass on the answer given for the field.
    colouredFrom = nullptr;
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = DroppedList();
    ASSERT_NE(list, nullptr);
    const platform::RenderedImage dropped = platform::RenderWindow(list);
    EXPECT_EQ(colouredFrom, combo) << "the list's colours come through the box";
    // One pixel of border and half a row reach the middle of row 0, at y = 7. Row 1, the selected
    // one, is met 13 pixels lower, at y = 20.
    EXPECT_EQ(dropped.Pixel(100, 1 + 6), RGB(250, 240, 120));
    EXPECT_EQ(dropped.Pixel(100, 1 + 13 + 6), GetSysColor(COLOR_HIGHLIGHT)) << "the selection is highlighted";
    EXPECT_EQ(dropped.Pixel(0, 5), RGB(0, 0, 0)) << "the list's border";
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    DeleteObject(yellow);
}

TEST_F(ComboBoxTest, FocusedDisabledAndDroppedLooks)
{
    HWND combo = Combo(4);
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    SetFocus(combo);
    const platform::RenderedImage focused = platform::RenderWindow(combo);
    // The rectangle leaves out the client edge and the button, so only the field is counted. With
    // the focus, the closed box shows its item highlighted.
    EXPECT_GT(CountColor(focused, RECT{2, 2, 130, 19}, GetSysColor(COLOR_HIGHLIGHT)), 200);
    goldentest::ExpectGolden(focused, "combo-focused");
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = DroppedList();
    ASSERT_NE(list, nullptr);
    goldentest::ExpectGolden(platform::RenderWindow(list), "combo-list");
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    EnableWindow(combo, FALSE);
    const platform::RenderedImage disabled = platform::RenderWindow(combo);
    EXPECT_EQ(disabled.Pixel(100, 10), GetSysColor(COLOR_BTNFACE));
    // No dark pixel together with some grey ones shows that the text is still drawn, but in the
    // disabled colour.
    EXPECT_EQ(CountDark(disabled, RECT{2, 2, 130, 19}), 0);
    EXPECT_GT(CountColor(disabled, RECT{2, 2, 130, 19}, GetSysColor(COLOR_GRAYTEXT)), 10);
    platform::ui::Click(combo, POINT{70, 8});
    Pump();
    EXPECT_EQ(DroppedList(), nullptr) << "a disabled box takes no clicks";
}

TEST_F(ComboBoxTest, TheContentMessagesKeepTheItems)
{
    HWND combo = Combo(0);
    EXPECT_EQ(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"10 s")), 0);
    EXPECT_EQ(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"1 min")), 1);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
    // The length leaves out the terminator: "1 min" has 5 characters and needs a buffer of 6.
    EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXTLEN, 1, 0), 5);
    wchar_t text[16];
    EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text)), 5);
    EXPECT_STREQ(text, L"1 min");
    // With two items, index 2 is the first one out of range.
    EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(text)), CB_ERR);
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 1, 0), 1);
    // An index of -1 clears the selection, and CB_ERR is the normal answer to that. The return
    // value alone cannot tell it from the bad index 5 below, so the selection is read back.
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0), CB_ERR);
    EXPECT_EQ(Selection(combo), CB_ERR);
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 5, 0), CB_ERR);
    // Selects an item first, so that the reset has a selection and a window text to clear.
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(Selection(combo), CB_ERR);
    EXPECT_EQ(GetWindowTextLengthW(combo), 0);
    // Changes made by messages from the program, the selection and the reset included, notify
    // nobody.
    EXPECT_TRUE(parent.Codes(602).empty());
}

} // namespace
