// The window classes of objects: message maps with alternate maps and chaining, reflection,
// subclassing and its restore, contained windows, dialogs from a resource file, hosted components
// of ActiveX dialogs, and the scrolling mix-in with ScrollWindowEx moving the children.
#include "platform/ui/AtlWindow.h"
#include "platform/ui/DialogImpl.h"
#include "platform/ui/Input.h"
#include "platform/ui/Render.h"
#include "platform/ui/ScrollImpl.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

using namespace uitest;

namespace {

// Answers one message with a value no other class here uses, so a result of 11 proves that this
// map was reached. It serves both as a window of its own and as a chained member of Outer.
class Base : public ATL::CWindowImpl<Base> {
public:
    DECLARE_WND_CLASS(L"AtlTest.Base")
    std::vector<std::string> seen;

    BEGIN_MSG_MAP(Base)
    MESSAGE_HANDLER(WM_USER + 1, OnBase)
    END_MSG_MAP()

    LRESULT OnBase(UINT, WPARAM, LPARAM, BOOL&)
    {
        seen.push_back("base");
        return 11;
    }
};

// A window whose map chains to a base map, handles a command of a child and gives the messages of a
// contained window its alternate map 1.
class Outer : public ATL::CWindowImpl<Outer> {
public:
    DECLARE_WND_CLASS(L"AtlTest.Outer")
    Outer() : m_contained(this, 1) {}

    std::vector<std::string> seen;
    // The constructor ties it to this object and to map 1. It has no window until SubclassWindow
    // gives it one.
    ATL::CContainedWindow m_contained;
    // Never gets a window in these tests. Only its message map is used, through the chain, and its
    // own list records what arrived there.
    Base m_base;

    // The order matters: own entries are tried first, then the map of m_base, and only what
    // neither took is reflected to a child. ALT_MSG_MAP(1) ends map 0, so the entry below it is
    // seen by the contained window alone.
    BEGIN_MSG_MAP(Outer)
    MESSAGE_HANDLER(WM_USER + 2, OnOwn)
    MESSAGE_HANDLER(WM_USER + 3, OnPassOn)
    COMMAND_HANDLER(5, 9, OnCommand)
    CHAIN_MSG_MAP_MEMBER(m_base)
    REFLECT_NOTIFICATIONS()
    ALT_MSG_MAP(1)
    MESSAGE_HANDLER(WM_USER + 4, OnContained)
    END_MSG_MAP()

    LRESULT OnOwn(UINT, WPARAM, LPARAM, BOOL&)
    {
        seen.push_back("own");
        return 22;
    }
    // Setting handled to FALSE makes the map go on searching as if no entry had matched. The value
    // returned here is then dropped, and the sender gets the result of the default handling.
    LRESULT OnPassOn(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        seen.push_back("pass");
        handled = FALSE;
        return 0;
    }
    // The map entry names the id before the code, but the handler receives the code first. The
    // text puts the id first again, so id 5 with code 9 is recorded as "command 5 9".
    LRESULT OnCommand(WORD code, WORD id, HWND, BOOL&)
    {
        seen.push_back("command " + std::to_string(id) + " " + std::to_string(code));
        return 0;
    }
    LRESULT OnContained(UINT, WPARAM, LPARAM, BOOL&)
    {
        seen.push_back("contained");
        return 44;
    }
};

// A child that handles the reflected command and leaves other reflected messages to the default.
class Reflected : public ATL::CWindowImpl<Reflected> {
public:
    DECLARE_WND_CLASS(L"AtlTest.Reflected")
    std::vector<WPARAM> commands;
    // OCM_COMMAND is the number under which a parent sends WM_COMMAND back to the child. The
    // default reflection handler turns other reflected messages back into their original numbers
    // and gives them to the default window procedure.
    BEGIN_MSG_MAP(Reflected)
    MESSAGE_HANDLER(OCM_COMMAND, OnReflectedCommand)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()
    LRESULT OnReflectedCommand(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        commands.push_back(wParam);
        // This value travels back through the parent as the result of its own WM_COMMAND, which is
        // how the test sees that the reflection took place.
        return 5;
    }
};

TEST(AtlWindowTest, MessageMapsHandleChainAndPassOn)
{
    Windows windows;
    Outer outer;
    RECT r{0, 0, 100, 100};
    ASSERT_NE(outer.Create(nullptr, r, L"outer", WS_POPUP), nullptr);
    EXPECT_EQ(outer.SendMessage(WM_USER + 2), 22);
    EXPECT_EQ(outer.SendMessage(WM_USER + 1), 11); // the chained member's map
    EXPECT_EQ(outer.SendMessage(WM_USER + 3), 0);  // passed on to the default handling
    // The id is in the low word and the code in the high word, so this is id 5 with code 9. The
    // last argument is 0, which means no child window is named and there is nothing to reflect to.
    outer.SendMessage(WM_COMMAND, MAKEWPARAM(5, 9), 0);
    outer.SendMessage(WM_COMMAND, MAKEWPARAM(5, 8), 0); // another code: not for the handler
    // The chained message is missing here because it was recorded in the list of m_base, and the
    // second command left no trace.
    EXPECT_EQ(outer.seen, (std::vector<std::string>{"own", "pass", "command 5 9"}));
    EXPECT_EQ(outer.m_base.seen, (std::vector<std::string>{"base"}));
    outer.DestroyWindow();
    // The object must forget its handle once the window is gone, or later calls would use a dead
    // window.
    EXPECT_EQ(outer.m_hWnd, nullptr);
}

TEST(AtlWindowTest, AContainedWindowsMessagesGoToItsAlternateMap)
{
    Windows windows;
    Outer outer;
    RECT r{0, 0, 100, 100};
    outer.Create(nullptr, r, L"outer", WS_POPUP);
    // This window comes with the helper's procedure, not with one of a window object. That gives
    // the end of the test a known procedure to compare with.
    HWND existing = windows.Create(WS_CHILD, 0, 0, 10, 10, outer.m_hWnd, 3);
    ASSERT_TRUE(outer.m_contained.SubclassWindow(existing));
    EXPECT_EQ(::SendMessageW(existing, WM_USER + 4, 0, 0), 44);
    // Outer answers this message with 22 in map 0. A result of 0 shows that the lookup stayed in
    // map 1 and fell through to the window's former procedure.
    EXPECT_EQ(::SendMessageW(existing, WM_USER + 2, 0, 0), 0) << "map 0 is not the contained window's";
    EXPECT_EQ(outer.seen, (std::vector<std::string>{"contained"}));
    // Unsubclassing gives the window its own procedure back.
    EXPECT_EQ(outer.m_contained.UnsubclassWindow(), existing);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(existing, GWLP_WNDPROC)), &Windows::Procedure);
    // Emptied so that an entry found below could only come from a message sent after the
    // unsubclassing.
    outer.seen.clear();
    ::SendMessageW(existing, WM_USER + 4, 0, 0);
    EXPECT_TRUE(outer.seen.empty());
    outer.DestroyWindow();
}

TEST(AtlWindowTest, ReflectionSendsAChildsNotificationsBackToItAsOcmMessages)
{
    Windows windows;
    Outer outer;
    RECT r{0, 0, 100, 100};
    outer.Create(nullptr, r, L"outer", WS_POPUP);
    Reflected child;
    RECT c{0, 0, 10, 10};
    // The last argument is the child's id, 7, which the command below carries in its low word.
    child.Create(outer.m_hWnd, c, L"", WS_CHILD, 0, 7U);
    // A command from the child reaches the parent, which reflects it.
    EXPECT_EQ(outer.SendMessage(WM_COMMAND, MAKEWPARAM(7, 1), reinterpret_cast<LPARAM>(child.m_hWnd)), 5);
    EXPECT_EQ(child.commands, (std::vector<WPARAM>{MAKEWPARAM(7, 1)}));
    // A colour message the child does not handle gets the default answer of the original message.
    HDC dc = GetDC(nullptr);
    // The answer to a colour message is a brush handle passed as the result. The parent reflects
    // the message, the child's map has no entry for it, and the default reflection handler asks
    // for the default answer under the original number.
    const LRESULT brush =
        outer.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(child.m_hWnd));
    EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), GetSysColorBrush(COLOR_BTNFACE));
    ReleaseDC(nullptr, dc);
    // A notification without a child is not reflected.
    EXPECT_EQ(outer.SendMessage(WM_COMMAND, MAKEWPARAM(9, 0), 0), 0);
    // Still one entry: with no window handle in the last argument, the second command never
    // reached the child.
    EXPECT_EQ(child.commands.size(), 1u);
    outer.DestroyWindow();
}

// Each subclassing keeps the procedure it found and puts its own in front. After both calls a
// message passes through second, then first, then the window's own procedure, and the links can
// only be taken out in the reverse order.
TEST(AtlWindowTest, TwoObjectsSubclassingOneWindowBothSeeItsMessagesAndRestoreInTurn)
{
    Windows windows;
    HWND window = windows.Create(WS_POPUP, 0, 0, 10, 10);
    // Gives the window's own procedure an answer that neither object has an entry for, so 99
    // proves that a message got through both of them. Returning false leaves other messages to the
    // usual handling.
    windows.On(window, [](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_USER + 9)
            return false;
        result = 99;
        return true;
    });
    Base first;
    Outer second;
    ASSERT_TRUE(first.SubclassWindow(window));
    ASSERT_TRUE(second.SubclassWindow(window));
    // The last one first, then down the chain to the window's own procedure.
    EXPECT_EQ(::SendMessageW(window, WM_USER + 2, 0, 0), 22);
    EXPECT_EQ(::SendMessageW(window, WM_USER + 1, 0, 0), 11); // second chains a Base member that answers
    EXPECT_EQ(::SendMessageW(window, WM_USER + 9, 0, 0), 99);
    // The window's current procedure belongs to second, so first cannot restore what it saved
    // without cutting second out. The call returns null and changes nothing.
    EXPECT_EQ(first.UnsubclassWindow(), nullptr) << "not the last subclass";
    EXPECT_EQ(second.UnsubclassWindow(), window);
    // With second gone only first is left, and its map has no entry for this message, so the
    // former answer of 22 becomes 0.
    EXPECT_EQ(::SendMessageW(window, WM_USER + 2, 0, 0), 0);
    EXPECT_EQ(first.UnsubclassWindow(), window);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)), &Windows::Procedure);
}

// The module of this program holds the test dialogs in a resource file written for the test.
// Deletes itself on a click, as a control does whose event makes the view rebuild.
class SelfDeleting : public ATL::CWindowImpl<SelfDeleting> {
public:
    BEGIN_MSG_MAP(SelfDeleting)
    MESSAGE_HANDLER(WM_LBUTTONUP, OnUp)
    MESSAGE_HANDLER(WM_RBUTTONUP, OnRightUp)
    END_MSG_MAP()
    ~SelfDeleting() override
    {
        // When a handler deletes the object its window is still alive and must go too. If the
        // window was destroyed earlier, the handle is already null and is not used again.
        if (m_hWnd)
            DestroyWindow();
    }
    // Points to a flag outside the object, because a member could not be read once the object is
    // deleted. It must be set before a click is sent.
    bool* deleted = nullptr;

private:
    LRESULT OnUp(UINT, WPARAM, LPARAM, BOOL&)
    {
        *deleted = true;
        // No member may be used after this line, so the handler returns a constant.
        delete this;
        return 0;
    }
    LRESULT OnRightUp(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        *deleted = true;
        delete this;
        // Writing here is allowed because the flag belongs to the caller's message map and not to
        // the deleted object. FALSE asks for the default handling, so the window code must carry
        // on without the object.
        handled = FALSE;
        return 0;
    }
};

TEST(AtlWindowTest, AnObjectThatDeletesItselfInAHandlerIsNotTouchedAfterwards)
{
    // The left button covers a handler that ends the message, the right button one that passes it
    // on after the object is gone.
    for (UINT message : {WM_LBUTTONUP, WM_RBUTTONUP}) {
        // Created with new because the handler deletes it. The test must not use the pointer after
        // the message is sent.
        auto* object = new SelfDeleting;
        bool deleted = false;
        object->deleted = &deleted;
        RECT place{0, 0, 50, 50};
        HWND window = object->Create(nullptr, place, L"", WS_POPUP);
        ASSERT_TRUE(window);
        ::SendMessageW(window, message, 0, 0);
        EXPECT_TRUE(deleted);
        EXPECT_FALSE(::IsWindow(window)) << "its window went with it";
    }
}

// A button object whose own click (the class's handling of the mouse) ends in a handler that
// deletes it, as a view rebuilt on a control's event does.
class DeletedByItsClick : public ATL::CWindowImpl<DeletedByItsClick, ATL::CWindow, ATL::CNullTraits> {
public:
    // Builds the class on top of the system button, so messages without an entry here go to the
    // button's own procedure. That procedure turns a mouse press and release into a command for
    // the parent.
    DECLARE_WND_SUPERCLASS(L"AtlTest.DeletedByItsClick", L"Button")
    BEGIN_MSG_MAP(DeletedByItsClick)
    MESSAGE_HANDLER(OCM_COMMAND, OnClicked)
    END_MSG_MAP()
    ~DeletedByItsClick() override
    {
        if (m_hWnd)
            DestroyWindow();
    }
    bool* deleted = nullptr;

private:
    LRESULT OnClicked(UINT, WPARAM, LPARAM, BOOL&)
    {
        *deleted = true;
        // This runs deep inside the button's handling of the mouse release: the button sends
        // WM_COMMAND to its parent, the parent reflects it, and this handler deletes the object.
        // The calls underneath still have to return after that.
        delete this;
        return 0;
    }
};

TEST(AtlWindowTest, AnObjectDeletedWhileItsWindowsOwnHandlingRunsIsNotTouchedAfterwards)
{
    Windows windows;
    // Outer is used as the parent because its map reflects notifications. Without that the
    // button's command would never come back to the object.
    Outer parent;
    RECT place{0, 0, 200, 100};
    ASSERT_TRUE(parent.Create(nullptr, place, L"", WS_POPUP | WS_VISIBLE));
    auto* button = new DeletedByItsClick;
    bool deleted = false;
    button->deleted = &deleted;
    // The button is 80 by 30 pixels, so the point 5, 5 in its own coordinates lies inside for both
    // the press and the release. A release outside would not count as a click.
    RECT inner{10, 10, 90, 40};
    HWND window = button->Create(parent.m_hWnd, inner, L"go", WS_CHILD | WS_VISIBLE);
    ASSERT_TRUE(window);
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(::IsWindow(window));
    parent.DestroyWindow();
}

class TestDialog : public ATL::CDialogImpl<TestDialog> {
public:
    // The dialog class reads this number to find its template. It must match the DIALOG 300 that
    // the fixture writes.
    enum { IDD = 300 };
    // Must be set before Create, since WM_INITDIALOG is sent while Create is still running.
    bool failInit = false;
    int initialised = 0;
    BEGIN_MSG_MAP(TestDialog)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    COMMAND_ID_HANDLER(31, OnButton)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
    {
        ++initialised;
        if (failInit)
            DestroyWindow();
        // TRUE lets the dialog give the focus to its first control by itself.
        return TRUE;
    }
    LRESULT OnButton(WORD, WORD, HWND, BOOL&)
    {
        ++clicks;
        return 0;
    }
    int clicks = 0;
    // Called once the window has received its last message, so a count of 1 shows that the end was
    // reported exactly once.
    void OnFinalMessage(HWND) override { ++finals; }
    int finals = 0;
};

// Its template 301 holds a control named by a class id instead of a window class. Such an item
// needs the component creator before the dialog can exist.
class HostingDialog : public ATL::CAxDialogImpl<HostingDialog> {
public:
    enum { IDD = 301 };
    BEGIN_MSG_MAP(HostingDialog)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    END_MSG_MAP()
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
    {
        initialised = true;
        return TRUE;
    }
    bool initialised = false;
};

class DialogImplTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The resource file has to be in place before a
    // dialog is created, because the templates are looked up through the module.
    static void SetUpTestSuite()
    {
        // The process id keeps test programs that run at the same time from sharing one file.
        s_path = "/tmp/zelk-atltest-" + std::to_string(getpid()) + ".rc";
        // The stream is a temporary that closes at the end of this statement, so the whole text is
        // on disk before it is read below. Positions and sizes are in dialog units.
        std::ofstream(s_path) << "DIALOG 300 100 50\n"
                                 "    STYLE WS_POPUP | DS_SETFONT\n"
                                 "    FONT 8 \"MS Shell Dlg\"\n"
                                 "    CONTROL 31 \"UiTest.Window\" \"\" 4 4 40 12 WS_VISIBLE | WS_TABSTOP\n"
                                 "END\n"
                                 "DIALOG 301 100 50\n"
                                 "    STYLE WS_POPUP | DS_SETFONT\n"
                                 "    FONT 8 \"Tahoma\"\n"
                                 "    CONTROL 41 \"{6262D3A0-531B-11CF-91F6-C2863C385E30}\" \"\" 4 4 40 20 WS_VISIBLE\n"
                                 "END\n";
        std::string error;
        ASSERT_TRUE(platform::ui::UseResourceFile(TestDialog::GetResourceInstance(), s_path, &error)) << error;
    }
    static void TearDownTestSuite() { std::remove(s_path.c_str()); }
    static std::string s_path;
    Windows windows;
};
std::string DialogImplTest::s_path;

TEST_F(DialogImplTest, ADialogOfAnObjectComesFromItsModulesResourceFile)
{
    TestDialog dialog;
    HWND window = dialog.Create(nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(dialog.m_hWnd, window);
    EXPECT_EQ(dialog.initialised, 1);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 150); // 100 dialog units at 6 pixels per 4 units
    HWND button = GetDlgItem(window, 31);
    ASSERT_NE(button, nullptr);
    ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(31, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    EXPECT_EQ(dialog.clicks, 1);
    dialog.DestroyWindow();
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    EXPECT_EQ(dialog.finals, 1);
}

TEST_F(DialogImplTest, ADialogWhoseInitialisationFailsGivesNoWindow)
{
    TestDialog dialog;
    dialog.failInit = true;
    // The handler destroys the window in the middle of Create. Create has to notice this and
    // return null instead of a handle that is already dead.
    EXPECT_EQ(dialog.Create(nullptr), nullptr);
    EXPECT_EQ(dialog.initialised, 1);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

// Puts a plain window where a component would be hosted. The rectangle arrives in pixels, already
// converted from dialog units, and the item's id is kept so that GetDlgItem can find the window.
HRESULT CreatePlaceholder(HWND dialog, const platform::ui::DialogItem& item, const RECT& pixels)
{
    HWND host = CreateWindowExW(0, L"UiTest.Window", L"host", WS_CHILD | WS_VISIBLE, pixels.left, pixels.top,
                                pixels.right - pixels.left, pixels.bottom - pixels.top, dialog,
                                reinterpret_cast<HMENU>(static_cast<std::intptr_t>(item.id)), nullptr, nullptr);
    // A failure code here stands for a component that could not be made.
    return host ? S_OK : E_FAIL;
}

TEST_F(DialogImplTest, AnActiveXDialogWithoutItsComponentsGivesNoWindow)
{
    {
        // No creator is set yet, so the dialog is given up before WM_INITDIALOG and its handler
        // never runs.
        HostingDialog dialog;
        EXPECT_EQ(dialog.Create(nullptr), nullptr) << "no host for the component";
        EXPECT_FALSE(dialog.initialised);
    }
    platform::ui::SetComponentCreator(&CreatePlaceholder);
    HostingDialog dialog;
    HWND window = dialog.Create(nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(dialog.initialised);
    HWND host = GetDlgItem(window, 41);
    ASSERT_NE(host, nullptr);
    RECT r;
    GetWindowRect(host, &r);
    // The item is 40 units wide, and at 6 pixels per 4 units that gives 60.
    EXPECT_EQ(r.right - r.left, 60);
    EXPECT_EQ(r.bottom - r.top, 33); // 20 units at 13 pixels per 8: 32.5, rounded
    // The creator is shared by the whole program, so it is taken back for the tests that follow.
    platform::ui::SetComponentCreator(nullptr);
    dialog.DestroyWindow();
}

TEST(ScrollTest, ScrollWindowExMovesTheChildrenAndInvalidatesWhatItUncovers)
{
    Windows windows;
    HWND view = windows.Create(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 100, 100);
    HWND a = windows.Create(WS_CHILD | WS_VISIBLE, 10, 40, 20, 20, view, 1);
    // Lies below the visible part of the view, which ends at 100. It shows that children out of
    // sight are moved as well.
    HWND b = windows.Create(WS_CHILD | WS_VISIBLE, 50, 150, 20, 20, view, 2);
    Pump();
    // Emptied so that a WM_MOVE found below must come from the scroll and not from the creation of
    // the windows.
    windows.ClearLog();
    RECT uncovered;
    EXPECT_EQ(ScrollWindowEx(view, 0, -30, nullptr, nullptr, nullptr, &uncovered,
                             SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE),
              SIMPLEREGION);
    // Moving 100 rows up by 30 leaves the lowest 30 without content, which are rows 70 to 100.
    EXPECT_EQ(uncovered.top, 70);
    EXPECT_EQ(uncovered.bottom, 100);
    RECT r;
    GetWindowRect(a, &r);
    // From 40 up by 30. The view sits at the screen's origin without a border, so screen and view
    // coordinates are the same.
    EXPECT_EQ(r.top, 10);
    GetWindowRect(b, &r);
    EXPECT_EQ(r.top, 120);
    // The child must be told of its new place as in an ordinary move, not merely be drawn
    // elsewhere.
    const auto moves = windows.MessagesOf(a);
    EXPECT_NE(std::find(moves.begin(), moves.end(), WM_MOVE), moves.end());
    RECT update;
    // FALSE asks for no erasing. The call only reads the update region and leaves it in place.
    ASSERT_TRUE(GetUpdateRect(view, &update, FALSE));
    EXPECT_EQ(update.top, 70);
    EXPECT_EQ(update.bottom, 100);
    // Without SW_SCROLLCHILDREN the children stay.
    ScrollWindowEx(view, 0, 10, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    GetWindowRect(a, &r);
    EXPECT_EQ(r.top, 10);
}

// The window takes its scroll, wheel and paint messages from the mix-in by chaining to its map.
// DoPaint is called back with a device context already shifted by the offset, so it draws in
// content coordinates and ignores the scroll position.
class ScrollView : public ATL::CWindowImpl<ScrollView>, public WTL::CScrollImpl<ScrollView> {
public:
    DECLARE_WND_CLASS(L"AtlTest.ScrollView")
    BEGIN_MSG_MAP(ScrollView)
    CHAIN_MSG_MAP(WTL::CScrollImpl<ScrollView>)
    END_MSG_MAP()
    void DoPaint(HDC dc)
    {
        // Content: a 10-pixel blue band at content y 200.
        RECT band{0, 200, 300, 210};
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(dc, &band, blue);
        DeleteObject(blue);
    }
};

TEST(ScrollTest, TheScrollMixInScrollsByLinesPagesAndTheWheelAndResetsOnANewExtent)
{
    Windows windows;
    ScrollView view;
    RECT r{0, 0, 200, 100};
    ASSERT_NE(view.Create(nullptr, r, L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN), nullptr);
    // Without the flag for the children, the child window below would stay put while the content
    // moves.
    view.SetScrollExtendedStyle(WTL::SCRL_SCROLLCHILDREN | WTL::SCRL_ERASEBACKGROUND);
    HWND child = windows.Create(WS_CHILD | WS_VISIBLE, 10, 300, 20, 20, view.m_hWnd, 1);
    view.SetScrollSize(100, 1000);
    // The vertical bar shows, the horizontal one is not needed (the content is narrower).
    EXPECT_TRUE(view.GetStyle() & WS_VSCROLL);
    EXPECT_FALSE(view.GetStyle() & WS_HSCROLL);
    RECT client;
    view.GetClientRect(&client);
    // The vertical bar takes 17 pixels. The 183 left are still more than the content's width of
    // 100, so no horizontal bar follows.
    EXPECT_EQ(client.right, 200 - 17);
    SIZE line;
    view.GetScrollLine(line);
    // A line is a hundredth of the content's 1000 rows. The page step below turns out as a tenth
    // of them, 100.
    EXPECT_EQ(line.cy, 10);
    view.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    POINT offset;
    view.GetScrollOffset(offset);
    EXPECT_EQ(offset.y, 10);
    EXPECT_EQ(GetScrollPos(view.m_hWnd, SB_VERT), 10);
    view.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    view.GetScrollOffset(offset);
    // One line and one page: 10 + 100.
    EXPECT_EQ(offset.y, 110);
    // One wheel notch towards the user: three lines down.
    platform::ui::Wheel(view.m_hWnd, POINT{50, 50}, -WHEEL_DELTA);
    Pump();
    view.GetScrollOffset(offset);
    // Three lines of 10 are added to 110.
    EXPECT_EQ(offset.y, 140);
    GetWindowRect(child, &r);
    EXPECT_EQ(r.top, 300 - 140) << "the child moved with the content";
    // Kept inside the extent.
    view.SetScrollOffset(0, 5000);
    view.GetScrollOffset(offset);
    // With 1000 rows of content and 100 visible, 900 is the last offset that still fills the view,
    // so 5000 is cut down to it.
    EXPECT_EQ(offset.y, 900);
    // A new extent returns to the top-left corner.
    view.SetScrollSize(100, 2000);
    view.GetScrollOffset(offset);
    EXPECT_EQ(offset.y, 0);
    // Going back to the corner must move the child back too, to the place where it was created.
    GetWindowRect(child, &r);
    EXPECT_EQ(r.top, 300);
    // Painting draws the content moved by the offset.
    view.SetScrollOffset(0, 150);
    platform::RenderedImage image = platform::RenderWindow(view.m_hWnd);
    // At offset 150 the band at rows 200 to 210 appears at 50 to 60. Row 55 is therefore inside
    // it, and row 45 is above it.
    EXPECT_EQ(image.Pixel(60, 55), RGB(0, 0, 255));
    EXPECT_NE(image.Pixel(60, 45), RGB(0, 0, 255));
    view.DestroyWindow();
}

} // namespace
