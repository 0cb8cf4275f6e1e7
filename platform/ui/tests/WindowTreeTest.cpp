// The window tree driven through messages: creation and destruction order, Z order, ids,
// enumeration, subclassing, styles, texts, geometry and focus.
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace uitest;

namespace {

// Runs window calls against the uitest windows and compares the results and the logged messages
// with what the window system should deliver. Each test gets its own fixture, and so an empty log
// and no handlers. The usual course is to create windows, clear the log so that creation messages
// don't count, make the call under test, and then check the log for one window with MessagesOf or
// across windows with Filter. Handlers that return false only observe or adjust a message, and
// default processing still follows.
class WindowTreeTest : public ::testing::Test {
protected:
    // Destroyed after the test body has ended, taking leftover windows with it. A handler that
    // captures locals of the body by reference therefore needs its window destroyed within the
    // body.
    Windows windows;
};

// Keeps the log's order across all windows, so a test can compare when one window got a message
// relative to another.
std::vector<std::pair<HWND, UINT>> Filter(const std::vector<Logged>& log, std::initializer_list<UINT> keep)
{
    std::vector<std::pair<HWND, UINT>> out;
    for (const Logged& l : log)
        if (std::find(keep.begin(), keep.end(), l.message) != keep.end())
            out.emplace_back(l.window, l.message);
    return out;
}

TEST_F(WindowTreeTest, CreationSendsCreateThenSizeAndMoveWithTheClientArea)
{
    HWND top = windows.Create(WS_POPUP, 10, 20, 200, 100);
    windows.ClearLog();
    HWND child = windows.Create(WS_CHILD | WS_BORDER, 5, 6, 50, 40, top, 7);
    ASSERT_NE(child, nullptr);
    const std::vector<UINT> expected{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE};
    EXPECT_EQ(windows.MessagesOf(child), expected);
    // The border takes one pixel on each side: the client area is 48 x 38 at (6, 7).
    const Logged& size = windows.log[2];
    // log[2] and log[3] index the whole log, not the child's part. They fit only because the log
    // was cleared after the top window was made and the child's four messages come first.
    EXPECT_EQ(LOWORD(static_cast<DWORD>(size.lParam)), 48);
    EXPECT_EQ(HIWORD(static_cast<DWORD>(size.lParam)), 38);
    const Logged& move = windows.log[3];
    EXPECT_EQ(GET_X_LPARAM(move.lParam), 6);
    EXPECT_EQ(GET_Y_LPARAM(move.lParam), 7);
    EXPECT_EQ(GetParent(child), top);
    EXPECT_EQ(GetDlgCtrlID(child), 7);
    // The id passed at creation is what GetDlgItem searches for among the direct children; 8 was
    // never given out, so it finds nothing.
    EXPECT_EQ(GetDlgItem(top, 7), child);
    EXPECT_EQ(GetDlgItem(top, 8), nullptr);
}

TEST_F(WindowTreeTest, DestructionSendsDestroyDownTheTreeAndNcDestroyBackUp)
{
    HWND top = windows.Create(WS_POPUP, 0, 0, 100, 100);
    HWND a = windows.Create(WS_CHILD, 0, 0, 10, 10, top, 1);
    HWND a1 = windows.Create(WS_CHILD, 0, 0, 5, 5, a, 11);
    HWND b = windows.Create(WS_CHILD, 0, 0, 10, 10, top, 2);
    // While the top window handles WM_DESTROY its children still exist.
    bool childrenAlive = false;
    // Returning false lets WM_DESTROY go on to DefWindowProcW, so the handler watches without
    // changing the destruction.
    windows.On(top, [&](HWND, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message == WM_DESTROY)
            childrenAlive = GetDlgItem(top, 1) == a && GetDlgItem(a, 11) == a1;
        return false;
    });
    windows.ClearLog();
    ASSERT_TRUE(DestroyWindow(top));
    // Each window gets WM_DESTROY before its children and WM_NCDESTROY after them. The branch of
    // a, including a1, is finished completely before b hears anything.
    const std::vector<std::pair<HWND, UINT>> expected{{top, WM_DESTROY},  {a, WM_DESTROY},    {a1, WM_DESTROY},
                                                      {a1, WM_NCDESTROY}, {a, WM_NCDESTROY},  {b, WM_DESTROY},
                                                      {b, WM_NCDESTROY},  {top, WM_NCDESTROY}};
    EXPECT_EQ(Filter(windows.log, {WM_DESTROY, WM_NCDESTROY}), expected);
    EXPECT_TRUE(childrenAlive);
    for (HWND w : {top, a, a1, b})
        EXPECT_FALSE(IsWindow(w));
}

TEST_F(WindowTreeTest, OwnedWindowsGoBeforeTheirOwner)
{
    HWND owner = windows.Create(WS_POPUP, 0, 0, 100, 100);
    // Without WS_CHILD the parent argument makes an owner, not a parent. GetParent still reports
    // the owner of a popup, whereas GA_PARENT looks at the real parent only.
    HWND owned = windows.Create(WS_POPUP, 0, 0, 10, 10, owner);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
    EXPECT_EQ(GetParent(owned), owner);
    EXPECT_EQ(GetAncestor(owned, GA_PARENT), nullptr);
    windows.ClearLog();
    DestroyWindow(owner);
    // Unlike a child, an owned window is completely gone before its owner gets WM_DESTROY.
    const std::vector<std::pair<HWND, UINT>> expected{
        {owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {owner, WM_DESTROY}, {owner, WM_NCDESTROY}};
    EXPECT_EQ(Filter(windows.log, {WM_DESTROY, WM_NCDESTROY}), expected);
}

TEST_F(WindowTreeTest, ChildrenFollowCreationOrderInZOrderAndEnumeration)
{
    HWND top = windows.Create(WS_POPUP, 0, 0, 100, 100);
    HWND a = windows.Create(WS_CHILD, 0, 0, 10, 10, top, 1);
    HWND b = windows.Create(WS_CHILD, 0, 0, 10, 10, top, 2);
    HWND b1 = windows.Create(WS_CHILD, 0, 0, 10, 10, b, 21);
    HWND c = windows.Create(WS_CHILD, 0, 0, 10, 10, top, 3);
    EXPECT_EQ(GetWindow(top, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(c, GW_HWNDPREV), b);
    EXPECT_EQ(GetWindow(a, GW_HWNDLAST), c);
    std::vector<HWND> seen;
    // A callback that is a plain function pointer can't capture, so the vector travels through the
    // LPARAM. Returning TRUE keeps the enumeration going.
    EnumChildWindows(
        top,
        [](HWND w, LPARAM l) {
            reinterpret_cast<std::vector<HWND>*>(l)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    // The enumeration goes into each child before moving to its next sibling, so b1 comes between
    // b and c.
    EXPECT_EQ(seen, (std::vector<HWND>{a, b, b1, c}));
    EXPECT_TRUE(IsChild(top, b1));
    EXPECT_FALSE(IsChild(b, a));

    // Z order changes: c to the top, a behind b.
    SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // The second argument is the window to be placed behind. The order goes from a, b, c to c, a,
    // b with the call above, and to c, b, a with this one.
    SetWindowPos(a, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(top, GW_CHILD), c);
    EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
    // From c, b, a this leaves b, a, c.
    SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(b, GW_HWNDLAST), c);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), c);
}

LRESULT g_previousCalls = 0;
WNDPROC g_previous = nullptr;
// Answers one message itself and forwards the rest to the procedure it replaced. The state is
// global because a window procedure has no place for captures, and g_previous must be set before a
// message is forwarded.
LRESULT Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER + 1)
        return 42;
    ++g_previousCalls;
    return CallWindowProcW(g_previous, window, message, wParam, lParam);
}

TEST_F(WindowTreeTest, SubclassingReplacesTheProcedureAndRestoringItBringsTheOldOneBack)
{
    HWND window = windows.Create(WS_POPUP, 0, 0, 10, 10);
    windows.On(window, [](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_USER + 1)
            return false;
        result = 7;
        return true;
    });
    EXPECT_EQ(SendMessageW(window, WM_USER + 1, 0, 0), 7);
    g_previous =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass)));
    // The swap returns the procedure that was in place, which is needed both for forwarding and
    // for restoring it later.
    EXPECT_EQ(g_previous, &Windows::Procedure);
    EXPECT_EQ(SendMessageW(window, WM_USER + 1, 0, 0), 42);
    // Reset here so that the count covers just the next message.
    g_previousCalls = 0;
    SendMessageW(window, WM_USER + 2, 0, 0);
    EXPECT_EQ(g_previousCalls, 1);
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_previous));
    // The answer is 7 again because the message reaches Windows::Procedure and the handler, which
    // stayed installed throughout.
    EXPECT_EQ(SendMessageW(window, WM_USER + 1, 0, 0), 7);
}

TEST_F(WindowTreeTest, StyleChangesAreAnnouncedAndCanBeAdjusted)
{
    HWND window = windows.Create(WS_POPUP, 0, 0, 10, 10);
    windows.On(window, [](HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT&) {
        // WM_STYLECHANGING passes a STYLESTRUCT that the receiver may edit before the style is
        // stored. The check on wParam keeps WS_GROUP out of the extended style set further down.
        if (message == WM_STYLECHANGING && wParam == static_cast<WPARAM>(GWL_STYLE))
            reinterpret_cast<STYLESTRUCT*>(lParam)->styleNew |= WS_GROUP;
        return false;
    });
    windows.ClearLog();
    // The call returns the style before the change, WS_POPUP alone, while the stored one ends up
    // with WS_TABSTOP as asked and WS_GROUP from the handler.
    const LONG previous = SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_TABSTOP));
    EXPECT_EQ(static_cast<DWORD>(previous), WS_POPUP);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), WS_POPUP | WS_TABSTOP | WS_GROUP);
    EXPECT_EQ(windows.MessagesOf(window), (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
    SetWindowLongW(window, GWL_EXSTYLE, static_cast<LONG>(WS_EX_CONTROLPARENT));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)), WS_EX_CONTROLPARENT);
}

TEST_F(WindowTreeTest, TextsGoThroughTheirMessages)
{
    HWND window = windows.Create(WS_POPUP, 0, 0, 10, 10, nullptr, 0, 0, L"first");
    wchar_t buffer[16];
    EXPECT_EQ(GetWindowTextW(window, buffer, 16), 5);
    EXPECT_STREQ(buffer, L"first");
    windows.ClearLog();
    EXPECT_TRUE(SetWindowTextW(window, L"second text"));
    EXPECT_EQ(GetWindowTextLengthW(window), 11);
    // The size counts the terminating null, so 7 leaves room for six characters and "second text"
    // is cut to "second".
    EXPECT_EQ(GetWindowTextW(window, buffer, 7), 6);
    EXPECT_STREQ(buffer, L"second");
    EXPECT_EQ(windows.MessagesOf(window), (std::vector<UINT>{WM_SETTEXT, WM_GETTEXTLENGTH, WM_GETTEXT}));
    EXPECT_TRUE(SetWindowContextHelpId(window, 1000));
    EXPECT_EQ(GetWindowContextHelpId(window), 1000u);
}

TEST_F(WindowTreeTest, RectanglesAndPointMappingFollowTheTree)
{
    HWND top = windows.Create(WS_POPUP | WS_BORDER, 100, 50, 300, 200);
    HWND child = windows.Create(WS_CHILD | WS_VISIBLE, 10, 20, 80, 60, top, 1, WS_EX_CLIENTEDGE);
    RECT r;
    GetWindowRect(child, &r);
    // The top window's client area starts at (101, 51), inside its one-pixel border. The child at
    // (10, 20) therefore starts at (111, 71) and, being 80 x 60, ends at (191, 131).
    EXPECT_EQ(r.left, 111);
    EXPECT_EQ(r.top, 71);
    EXPECT_EQ(r.right, 191);
    EXPECT_EQ(r.bottom, 131);
    GetClientRect(child, &r);
    // The client edge takes two pixels on each side, which leaves 76 x 56 and puts the client
    // origin at (113, 73) on the screen.
    EXPECT_EQ(r.right, 76);
    EXPECT_EQ(r.bottom, 56);
    POINT p{0, 0};
    ClientToScreen(child, &p);
    EXPECT_EQ(p.x, 113);
    EXPECT_EQ(p.y, 73);
    ScreenToClient(top, &p);
    // 113 - 101 and 73 - 51: the child's client origin seen from the top window's client area.
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 22);
    POINT q{1, 1};
    // The return value packs the shift applied to the points, x in the low word and y in the high
    // word, so (1, 1) becomes (13, 23) by adding (12, 22).
    const int offset = MapWindowPoints(child, top, &q, 1);
    EXPECT_EQ(q.x, 13);
    EXPECT_EQ(q.y, 23);
    EXPECT_EQ(GET_X_LPARAM(offset), 12);
    EXPECT_EQ(GET_Y_LPARAM(offset), 22);

    windows.ClearLog();
    MoveWindow(child, 5, 6, 40, 30, TRUE);
    EXPECT_EQ(windows.MessagesOf(child),
              (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}));
    windows.ClearLog();
    // Only the width changes, from 40 to 50, and SWP_NOMOVE ignores the zero position, so WM_SIZE
    // comes without WM_MOVE.
    SetWindowPos(child, nullptr, 0, 0, 50, 30, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(windows.MessagesOf(child), (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SIZE}));
    GetWindowRect(child, &r);
    // The child stayed at x = 5 from the earlier move: 101 + 5.
    EXPECT_EQ(r.left, 106);
    EXPECT_EQ(r.right - r.left, 50);
}

TEST_F(WindowTreeTest, ShowHideAndEnableChangeStylesWithTheirMessages)
{
    HWND top = windows.Create(WS_POPUP, 0, 0, 100, 100);
    HWND child = windows.Create(WS_CHILD, 0, 0, 10, 10, top, 1);
    EXPECT_FALSE(IsWindowVisible(child));
    windows.ClearLog();
    // ShowWindow returns whether the window was visible before, not whether the call worked, hence
    // FALSE on the first showing.
    EXPECT_FALSE(ShowWindow(child, SW_SHOW));
    EXPECT_EQ(windows.MessagesOf(child), (std::vector<UINT>{WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}));
    EXPECT_FALSE(IsWindowVisible(child)); // the parent is still hidden
    ShowWindow(top, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_TRUE(ShowWindow(child, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(child));

    windows.ClearLog();
    // EnableWindow returns whether the window was disabled before, so the three calls give FALSE,
    // TRUE, TRUE. Only the first and third change anything, which accounts for the two WM_ENABLE
    // messages.
    EXPECT_FALSE(EnableWindow(child, FALSE));
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_TRUE(EnableWindow(child, FALSE)); // already disabled: no message
    EXPECT_TRUE(EnableWindow(child, TRUE));
    EXPECT_EQ(windows.MessagesOf(child), (std::vector<UINT>{WM_ENABLE, WM_ENABLE}));
}

TEST_F(WindowTreeTest, FocusMovesWithKillAndSetFocusAndLeavesADisabledOrDestroyedWindow)
{
    HWND top = windows.Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND a = windows.Create(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, 1);
    HWND b = windows.Create(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, 2);
    SetFocus(a);
    windows.ClearLog();
    EXPECT_EQ(SetFocus(b), a);
    ASSERT_EQ(Filter(windows.log, {WM_KILLFOCUS, WM_SETFOCUS}),
              (std::vector<std::pair<HWND, UINT>>{{a, WM_KILLFOCUS}, {b, WM_SETFOCUS}}));
    // WM_KILLFOCUS names the window that receives the focus in wParam. Reading log[0] relies on it
    // being the first message of any kind after the clearing.
    EXPECT_EQ(windows.log[0].wParam, reinterpret_cast<WPARAM>(b));
    EXPECT_EQ(GetFocus(), b);
    // Disabling the focused window leaves no window with the focus; it does not pass to a sibling.
    // So a has to be focused again for the destruction check.
    EnableWindow(b, FALSE);
    EXPECT_EQ(GetFocus(), nullptr);
    SetFocus(a);
    windows.ClearLog();
    DestroyWindow(a);
    EXPECT_EQ(GetFocus(), nullptr);
    // The focus is taken away while the window still exists, before its WM_DESTROY.
    EXPECT_EQ(Filter(windows.log, {WM_KILLFOCUS, WM_DESTROY}),
              (std::vector<std::pair<HWND, UINT>>{{a, WM_KILLFOCUS}, {a, WM_DESTROY}}));
}

TEST_F(WindowTreeTest, SuperclassingCopiesARegisteredClass)
{
    WNDCLASSEXW base;
    // The lower-case name finds the class, and the structure comes back with the spelling used at
    // registration.
    ASSERT_TRUE(GetClassInfoExW(nullptr, L"uitest.window", &base));
    EXPECT_EQ(base.lpfnWndProc, &Windows::Procedure);
    EXPECT_STREQ(base.lpszClassName, L"UiTest.Window");
    base.lpszClassName = L"UiTest.Superclass";
    // A background can be given as a system colour index plus one in place of a brush handle.
    base.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_WINDOW + 1));
    ASSERT_NE(RegisterClassExW(&base), 0);
    // Made directly because windows.Create uses the fixed class name. The fixture doesn't track
    // this window, so the test destroys it itself, and does so before unregistering the class.
    HWND window =
        CreateWindowExW(0, L"UiTest.Superclass", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    wchar_t name[32];
    GetClassNameW(window, name, 32);
    EXPECT_STREQ(name, L"UiTest.Superclass");
    EXPECT_EQ(GetClassLongPtrW(window, GCLP_HBRBACKGROUND), static_cast<ULONG_PTR>(COLOR_WINDOW + 1));
    DestroyWindow(window);
    UnregisterClassW(L"UiTest.Superclass", nullptr);
}

TEST_F(WindowTreeTest, AWindowDestroyedByItsParentsDestroyHandlerIsGoneOnce)
{
    HWND top = windows.Create(WS_POPUP, 0, 0, 100, 100);
    HWND child = windows.Create(WS_CHILD, 0, 0, 10, 10, top, 1);
    // Removes the child while the destruction of its parent is already under way, so the walk over
    // the children must cope with one that has vanished.
    windows.On(top, [&](HWND, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message == WM_DESTROY)
            DestroyWindow(child);
        return false;
    });
    windows.ClearLog();
    DestroyWindow(top);
    // A second pair of messages here would mean the child was destroyed again by the walk.
    EXPECT_EQ(windows.MessagesOf(child), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
}

} // namespace
