// Tab across a control's windows and mouse relay to a view's tooltip, driven through the input path.
#include "uiframework/shell/MessageHooks.h"

#include "platform/controls/ButtonControl.h"
#include "platform/controls/ToolTips.h"
#include "platform/ui/Input.h"
#include "uiframework/shell/tests/ShellTestWindows.h"

#include <gtest/gtest.h>

#include <string>

namespace ui = platform::ui;
using shelltest::CreateButton;
using shelltest::CreateTestWindow;
using shelltest::Pump;

namespace {

// A control's windows: the tree (slot 0, no tab items of its own), a view with three buttons
// (slot 1), an action area with two buttons (slot 2) and an identification area whose only item is
// no tab stop (slot 4).
class MessageHooksTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The message record is shared between tests, so it is emptied before the windows are
        // made.
        shelltest::ReceivedMessages().clear();
        top = CreateTestWindow(WS_POPUP | WS_VISIBLE, 0, 0, 600, 400);
        // The tree is a tab stop itself and has no children to walk. The view and the two areas
        // carry WS_EX_CONTROLPARENT instead, which lets the dialog functions step into their
        // buttons.
        tree = CreateTestWindow(WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 40, 150, 300, top);
        view = CreateTestWindow(WS_CHILD | WS_VISIBLE, 150, 40, 450, 300, top, WS_EX_CONTROLPARENT);
        for (int i = 0; i < 3; ++i)
            viewButtons[i] = CreateButton(view, 10, 10 + 30 * i);
        action = CreateTestWindow(WS_CHILD | WS_VISIBLE, 0, 340, 600, 40, top, WS_EX_CONTROLPARENT);
        for (int i = 0; i < 2; ++i)
            actionButtons[i] = CreateButton(action, 400 + 70 * i, 10);
        ident = CreateTestWindow(WS_CHILD | WS_VISIBLE, 0, 0, 600, 40, top, WS_EX_CONTROLPARENT);
        // The last argument 0 leaves the button without the tab stop style, so this window is
        // registered and visible but offers nothing to stop at.
        identItem = CreateButton(ident, 10, 10, 0);
        // The windows are registered out of slot order, so the order of the tab walk must come
        // from the slot numbers and not from the order of registration.
        ASSERT_TRUE(RegisterDialogWindow(&key, 2, action));
        ASSERT_TRUE(RegisterDialogWindow(&key, 0, tree));
        ASSERT_TRUE(RegisterDialogWindow(&key, 4, ident));
        ASSERT_TRUE(RegisterDialogWindow(&key, 1, view));
        Pump();
    }
    void TearDown() override
    {
        // Unregistering comes before the windows are destroyed and covers each slot taken in
        // SetUp; one left out would keep the hook alive and fail the last check.
        for (int slot : {2, 0, 4, 1})
            UnregisterDialogWindow(&key, slot);
        DestroyWindow(top);
        Pump();
        EXPECT_EQ(uiframework::testing::DialogHookHandle(), nullptr) << "the last registration removes the hook";
    }

    HWND top = nullptr, tree = nullptr, view = nullptr, action = nullptr, ident = nullptr, identItem = nullptr;
    HWND viewButtons[3] = {};
    HWND actionButtons[2] = {};
    // Serves only by its address: registrations made with the same address belong to one control.
    CDialogMessageHook key;
};

// Tab past a window's last item goes on to the next higher slot and from 5 round to 0; Shift+Tab
// goes the other way and enters a window at its last item. From the action area in slot 2, Tab
// passes the empty slots 3 and 5 and the identification area in 4. With Ctrl held the hook stays
// out, and the focus moves round within the action area.
TEST_F(MessageHooksTest, TabWalksAcrossTheControlsWindows)
{
    struct Case {
        const char* what;
        const char* start;
        UINT modifiers;
        bool hideTree;
        const char* expected;
    };
    // Focus names: "tree", "view0".."view2", "action0", "action1".
    const Case cases[] = {
        {"Tab on the last action button skips slots 3, 4 and 5 and wraps to the tree", "action1", 0, false, "tree"},
        {"Tab on the tree, its own last item, goes to the view's first button", "tree", 0, false, "view0"},
        {"Shift+Tab on the view's first button goes back to the tree", "view0", ui::kShift, false, "tree"},
        {"Shift+Tab on the view's first button with the tree hidden searches 0, 5, 4, 3, 2", "view0", ui::kShift, true,
         "action1"},
        {"Tab inside the view stays with the view", "view0", 0, false, "view1"},
        {"Tab on the view's last button goes to the action area", "view2", 0, false, "action0"},
        {"Ctrl+Tab on the last action button is left to the dialog handling", "action1", ui::kControl, false,
         "action0"},
        {"Shift+Tab on the tree goes to the last action button", "tree", ui::kShift, false, "action1"},
    };
    // Turns a focus name into its window; the digit follows the four letters of "view" or the six
    // of "action" and is used as the index.
    auto named = [&](const char* name) -> HWND {
        const std::string n(name);
        if (n == "tree")
            return tree;
        if (n.rfind("view", 0) == 0)
            return viewButtons[n[4] - '0'];
        return actionButtons[n[6] - '0'];
    };
    for (const Case& c : cases) {
        // Set for each case, so the tree hidden for one case is visible again for the next.
        ShowWindow(tree, c.hideTree ? SW_HIDE : SW_SHOW);
        SetFocus(named(c.start));
        Pump();
        ui::Key(VK_TAB, c.modifiers);
        Pump();
        EXPECT_EQ(GetFocus(), named(c.expected)) << c.what;
    }
}

// Two paths are covered: a Tab that leaves a window, which the hook handles and clears, and a Tab
// within the view, which moves the focus as usual but also makes the view receive a request to
// scroll.
TEST_F(MessageHooksTest, TheHookTakesTheTabThatLeavesAWindowAndTheViewScrollsItsFocusIntoSight)
{
    SetFocus(actionButtons[1]);
    Pump();
    // Emptied after the focus change, so only messages caused by the key are counted.
    shelltest::ReceivedMessages().clear();
    ui::Key(VK_TAB);
    Pump();
    EXPECT_TRUE(shelltest::ReceivedBy(tree, WM_KEYDOWN).empty()) << "the cleared Tab reaches no window";
    EXPECT_TRUE(shelltest::ReceivedBy(tree, WM_CHAR).empty());

    SetFocus(viewButtons[0]);
    Pump();
    shelltest::ReceivedMessages().clear();
    ui::Key(VK_TAB);
    Pump();
    const auto ensure = shelltest::ReceivedBy(view, WM_ENSURE_CHILD_VISIBLE);
    // Exactly one request, and its wParam names the button that has just received the focus, not
    // the one that lost it.
    ASSERT_EQ(ensure.size(), 1u);
    EXPECT_EQ(reinterpret_cast<HWND>(ensure[0].wParam), viewButtons[1]);
}

TEST_F(MessageHooksTest, ADestroyedWindowIsSkippedAndItsKeyGoesAtTheNextUnregistration)
{
    // Slot 4 still holds the destroyed window's handle. The walk from slot 2 has to pass over it
    // to the tree, and TearDown then unregisters the dead window and still expects the hook to be
    // removed.
    DestroyWindow(ident);
    SetFocus(actionButtons[1]);
    Pump();
    ui::Key(VK_TAB);
    Pump();
    EXPECT_EQ(GetFocus(), tree);
}

// Valid slots are 0 to 5. A refused registration must not leave an entry for its key behind, and
// unregistering a bad slot or an unknown key must do nothing.
TEST(MessageHooks, SlotsOutsideTheSixAreRefused)
{
    CDialogMessageHook key;
    HWND window = CreateTestWindow(WS_POPUP, 0, 0, 10, 10);
    EXPECT_FALSE(RegisterDialogWindow(&key, 6, window));
    EXPECT_FALSE(RegisterDialogWindow(&key, -1, window));
    EXPECT_EQ(uiframework::testing::RegisteredDialogKeys(), 0u);
    UnregisterDialogWindow(&key, 6); // nothing to do
    CDialogMessageHook unknown;
    UnregisterDialogWindow(&unknown, 0);
    DestroyWindow(window);
}

// The dialog hook lives as long as a key is registered, the mouse hook as long as installs
// outnumber releases. Both are compared by handle, so removing and reinstalling one in between
// would be noticed.
TEST(MessageHooks, TwoControlsOnOneThreadShareTheHooks)
{
    CDialogMessageHook first, second;
    HWND a = CreateTestWindow(WS_POPUP, 0, 0, 10, 10);
    HWND b = CreateTestWindow(WS_POPUP, 0, 0, 10, 10);
    ASSERT_TRUE(RegisterDialogWindow(&first, 0, a));
    const HHOOK hook = uiframework::testing::DialogHookHandle();
    ASSERT_NE(hook, nullptr);
    ASSERT_TRUE(RegisterDialogWindow(&second, 0, b));
    EXPECT_EQ(uiframework::testing::DialogHookHandle(), hook) << "one hook for both";
    EXPECT_EQ(uiframework::testing::RegisteredDialogKeys(), 2u);
    // Two calls stand for two users: the second adds to the count but must not install another
    // hook.
    InstallMouseForwardingHook();
    InstallMouseForwardingHook();
    const HHOOK mouse = uiframework::testing::MouseHookHandle();
    ASSERT_NE(mouse, nullptr);

    UnregisterDialogWindow(&first, 0);
    ReleaseMouseForwardingHook();
    EXPECT_EQ(uiframework::testing::DialogHookHandle(), hook) << "closing one control keeps the hooks";
    EXPECT_EQ(uiframework::testing::MouseHookHandle(), mouse);
    EXPECT_EQ(uiframework::testing::RegisteredDialogKeys(), 1u);

    UnregisterDialogWindow(&second, 0);
    ReleaseMouseForwardingHook();
    ReleaseMouseForwardingHook(); // one release too many counts nothing below 0
    EXPECT_EQ(uiframework::testing::DialogHookHandle(), nullptr);
    EXPECT_EQ(uiframework::testing::MouseHookHandle(), nullptr);
    // Had the extra release taken the count to -1, this install would only bring it back to 0 and
    // not count as a first user. The new handle shows that counting starts from 0 again.
    InstallMouseForwardingHook();
    EXPECT_NE(uiframework::testing::MouseHookHandle(), nullptr) << "a new first user installs it again";
    ReleaseMouseForwardingHook();
    EXPECT_EQ(uiframework::testing::MouseHookHandle(), nullptr);
    DestroyWindow(a);
    DestroyWindow(b);
}

// Callers get a usable window in every case: with no tab items both results are the window itself,
// with one they are the same button, and with several they are the two ends in creation order.
TEST(MessageHooks, AWindowWithoutTabItemsIsItsOwnFirstAndLast)
{
    HWND top = CreateTestWindow(WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, WS_EX_CONTROLPARENT);
    HWND first = nullptr, last = nullptr;
    GetFirstAndLastTabItem(top, &first, &last);
    EXPECT_EQ(first, top);
    EXPECT_EQ(last, top);
    HWND one = CreateButton(top, 0, 0);
    GetFirstAndLastTabItem(top, &first, &last);
    EXPECT_EQ(first, one);
    EXPECT_EQ(last, one);
    HWND two = CreateButton(top, 70, 0);
    HWND three = CreateButton(top, 140, 0);
    GetFirstAndLastTabItem(top, &first, &last);
    EXPECT_EQ(first, one);
    EXPECT_EQ(last, three);
    (void)two;
    DestroyWindow(top);
}

// A mouse move is relayed only if the window under the pointer belongs to a registered view. The
// top window sits at the screen's origin, so 20,20 falls on the active view's button and 220,20 on
// the other's, whose view has no registration.
TEST(MessageHooks, MouseMessagesReachOnlyTheTooltipOfARegisteredView)
{
    shelltest::ReceivedMessages().clear();
    HWND top = CreateTestWindow(WS_POPUP | WS_VISIBLE, 0, 0, 400, 200);
    HWND active = CreateTestWindow(WS_CHILD | WS_VISIBLE, 0, 0, 200, 200, top);
    HWND inactive = CreateTestWindow(WS_CHILD | WS_VISIBLE, 200, 0, 200, 200, top);
    HWND activeButton = CreateButton(active, 10, 10);
    HWND inactiveButton = CreateButton(inactive, 10, 10);
    // CWindow only wraps a handle and does not destroy it, hence the explicit DestroyWindow calls
    // at the end. Forwardings are registered and removed by the wrapper's address.
    ATL::CWindow tooltip(CreateTestWindow(WS_POPUP, 0, 0, 10, 10));
    ATL::CWindow otherTooltip(CreateTestWindow(WS_POPUP, 0, 0, 10, 10));
    InstallMouseForwardingHook();
    ASSERT_TRUE(RegisterMouseForwarding(active, &tooltip));
    // A tooltip serves one view at a time; a second registration is refused even for another view.
    EXPECT_FALSE(RegisterMouseForwarding(inactive, &tooltip)) << "already registered";
    Pump();

    ui::MoveMouse(POINT{20, 20});
    Pump();
    ui::MoveMouse(POINT{220, 20});
    Pump();
    const auto relayed = shelltest::ReceivedBy(tooltip.m_hWnd, TTM_RELAYEVENT);
    ASSERT_EQ(relayed.size(), 1u) << "only the move over the active view's button";
    (void)activeButton;
    (void)inactiveButton;
    EXPECT_TRUE(shelltest::ReceivedBy(otherTooltip.m_hWnd, TTM_RELAYEVENT).empty());

    EXPECT_TRUE(UnregisterMouseForwarding(&tooltip));
    EXPECT_FALSE(UnregisterMouseForwarding(&tooltip));
    // A slightly different point, so that the pointer really moves. The total stays at the one
    // relay from before.
    ui::MoveMouse(POINT{22, 22});
    Pump();
    EXPECT_EQ(shelltest::ReceivedBy(tooltip.m_hWnd, TTM_RELAYEVENT).size(), 1u) << "nothing after unregistering";

    // Registered again so that something is there to forget: the last release of the hook drops
    // the forwardings too, and unregistering afterwards finds nothing.
    ASSERT_TRUE(RegisterMouseForwarding(active, &tooltip));
    ReleaseMouseForwardingHook();
    EXPECT_FALSE(UnregisterMouseForwarding(&tooltip)) << "the last release forgets every forwarding";
    DestroyWindow(tooltip.m_hWnd);
    DestroyWindow(otherTooltip.m_hWnd);
    DestroyWindow(top);
    Pump();
}

} // namespace
