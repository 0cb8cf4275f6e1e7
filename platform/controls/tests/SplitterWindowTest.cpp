// The vertical splitter window: the panes on both sides of a bar of 4 pixels and its edges, the bar
// placed by pixels or in the middle, proportional resizing, dragging live or as an outline, single-
// pane mode, the default active pane, notifications passed on, a class in front of its messages,
// and the look.
#include "platform/controls/SplitterWindow.h"
#include "platform/controls/TreeView.h"
#include "platform/controls/tests/ControlsTestSupport.h"
#include "platform/ui/Input.h"
#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ctltest;
namespace ui = platform::ui;

namespace {

// The splitter of the control shell: a double click on the bar changes nothing, and the end of a
// drag shows the right pane again after hiding it.
class ShellSplitter : public WTL::CSplitterWindowImpl<ShellSplitter, true> {
public:
    using Splitter = WTL::CSplitterWindowImpl<ShellSplitter, true>;
    // Windows sends WM_LBUTTONDBLCLK just to classes with CS_DBLCLKS. Without the style the second
    // press would arrive as another WM_LBUTTONDOWN and OnDoubleClick would not run.
    DECLARE_WND_CLASS_EX(L"ControlsTest.ShellSplitter", CS_DBLCLKS, COLOR_WINDOW)
    BEGIN_MSG_MAP(ShellSplitter)
    MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnDoubleClick)
    MESSAGE_HANDLER(WM_LBUTTONUP, OnButtonUp)
    CHAIN_MSG_MAP(Splitter)
    END_MSG_MAP()
    LRESULT OnDoubleClick(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
    // MESSAGE_HANDLER marks a message as handled before it calls the handler. OnDoubleClick leaves
    // that mark, so the chained splitter does not see the double click, while this handler clears
    // it.
    LRESULT OnButtonUp(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        ++buttonUps;
        // Lets the release go on to the chained splitter, which ends the drag with it. Left as
        // handled, the bar would stay in its drag.
        handled = FALSE;
        return 0;
    }
    int buttonUps = 0;
};

// The splitter fills 604 x 304 pixels of the host and has a client area of 600 x 300. Its panes
// are a tree view on the left and a plain window on the right.
class SplitterWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RECT place{0, 0, 604, 304};
        ASSERT_NE(splitter.Create(host.Window(), place, nullptr, 0x56010000, 0x10200), nullptr);
        // The panes are children of the splitter, which gives them their real places, so the 10 x
        // 10 size is just a start. Their ids 1 and 2 return in the notification test.
        left =
            host.Create(WC_TREEVIEWW, WS_VISIBLE | WS_CLIPSIBLINGS | TVS_HASLINES, 0, 0, 10, 10, 1, 0, L"", splitter);
        right = host.Create(L"ControlsTest.Host", WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 10, 10, 2, 0, L"", splitter);
        splitter.SetSplitterPanes(left, right);
    }
    // The window has to go before the `splitter` member does, because its messages are delivered
    // to that object. The check covers a window that was not created or is already gone.
    void TearDown() override
    {
        if (splitter.IsWindow())
            splitter.DestroyWindow();
    }
    // Gives a window's rectangle in the splitter's client coordinates, the same ones that
    // SetSplitterPos uses. GetWindowRect answers in screen coordinates, and MapWindowPoints
    // converts the RECT as two points.
    RECT Inside(HWND window)
    {
        RECT r;
        GetWindowRect(window, &r);
        MapWindowPoints(nullptr, splitter, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    // Leaves the button down on return, so a test can look at the state in the middle of a drag.
    // Drop() ends it. `from` has to lie on the bar, and its distance from the bar's left edge is
    // kept: a bar at 200 gripped at 202 and moved to 262 ends at 260.
    void Drag(int from, int to)
    {
        const POINT start = ScreenPoint(splitter, POINT{from, 100});
        const POINT end = ScreenPoint(splitter, POINT{to, 100});
        ui::MoveMouse(start);
        ui::PressButton(ui::Button::Left, true, start, 1000);
        // The press has to be handled while the mouse is still at the start, since the grip
        // distance is taken from there.
        Pump();
        ui::MoveMouse(end);
        Pump();
    }
    void Drop(int to)
    {
        const POINT end = ScreenPoint(splitter, POINT{to, 100});
        ui::PressButton(ui::Button::Left, false, end, 1100);
        Pump();
    }
    // Declared before the splitter and so destroyed after it: the parent outlives the child
    // object.
    Host host{50, 50, 700, 400};
    ShellSplitter splitter;
    HWND left = nullptr;
    HWND right = nullptr;
};

TEST_F(SplitterWindowTest, ThePanesLieOnBothSidesOfTheBarAndItsEdges)
{
    RECT client;
    splitter.GetClientRect(&client);
    EXPECT_EQ(client.right, 600); // inside the client edge
    // The bar's full width is the sum of these two, 4 + 2 = 6 pixels. A bar at 200 therefore ends
    // at 206, where the right pane begins.
    EXPECT_EQ(splitter.m_cxySplitBar, 4);
    EXPECT_EQ(splitter.m_cxyBarEdge, 2);
    ASSERT_TRUE(splitter.SetSplitterPos(200));
    EXPECT_EQ(Inside(left).left, 0);
    EXPECT_EQ(Inside(left).right, 200);
    EXPECT_EQ(Inside(right).left, 206);
    EXPECT_EQ(Inside(right).right, 600);
    EXPECT_EQ(Inside(right).bottom, 300);
    RECT bar;
    ASSERT_TRUE(splitter.GetSplitterBarRect(&bar));
    EXPECT_EQ(bar.left, 200);
    EXPECT_EQ(bar.right, 206);
    splitter.SetSplitterPos(-1); // the middle
    EXPECT_EQ(splitter.GetSplitterPos(), (600 - 6) / 2);
    splitter.SetSplitterPos(5000); // kept inside
    // 600 - 6 = 594 is the last position at which the whole bar fits, and it leaves the right pane
    // no width.
    EXPECT_EQ(splitter.GetSplitterPos(), 594);
}

TEST_F(SplitterWindowTest, AProportionalSplitterKeepsTheRatioAndAnotherKeepsTheLeftPane)
{
    splitter.SetSplitterPos(297); // half of the 594 pixels beside the bar
    // The sum is the 604 pixels it already has, so the ratio has to survive a move without a
    // change of size before the real one to 1204.
    splitter.MoveWindow(0, 0, 304 + 300, 304);
    // The client width becomes 1200, which leaves 1200 - 6 = 1194 pixels beside the bar.
    splitter.MoveWindow(0, 0, 1204, 304);
    EXPECT_EQ(splitter.GetSplitterPos(), 597); // half of 1194
    EXPECT_EQ(Inside(right).left, 603);
    // Without the proportional style the position is a fixed number of pixels, so the right pane
    // alone takes up the change in width.
    splitter.SetSplitterExtendedStyle(0);
    splitter.SetSplitterPos(150);
    splitter.MoveWindow(0, 0, 404, 304);
    EXPECT_EQ(splitter.GetSplitterPos(), 150);
    EXPECT_EQ(Inside(left).right, 150);
}

TEST_F(SplitterWindowTest, APositionGivenBeforeTheSplitterHasASizeIsTakenWhenItHasOne)
{
    ShellSplitter late;
    RECT none{0, 0, 0, 0};
    ASSERT_NE(late.Create(host.Window(), none, nullptr, 0x56010000, 0x10200), nullptr);
    // FALSE says that the bar was not moved, as there is no room for it yet. The 120 is still
    // remembered and applied by the resize that follows.
    EXPECT_FALSE(late.SetSplitterPos(120));
    late.MoveWindow(0, 0, 404, 104);
    EXPECT_EQ(late.GetSplitterPos(), 120);
    // `late` is a local object, so its window is destroyed here, before the object goes out of
    // scope.
    late.DestroyWindow();
}

TEST_F(SplitterWindowTest, AnOutlineDragMovesTheBarOnlyWhenTheButtonIsReleased)
{
    splitter.m_bFullDrag = false;
    splitter.SetSplitterPos(200);
    // The grip is 2 pixels into the bar, so the outline and later the bar stand at 262 - 2 = 260.
    Drag(202, 262);
    EXPECT_EQ(Inside(left).right, 200); // the panes stay while the outline moves
    // GW_CHILD answers the topmost child. While dragging, that is the outline window, which has to
    // lie above both panes to be seen.
    HWND ghost = GetWindow(splitter, GW_CHILD);
    ASSERT_NE(ghost, nullptr);
    ASSERT_NE(ghost, left);
    ASSERT_NE(ghost, right);
    EXPECT_TRUE(IsWindowVisible(ghost));
    // The outline has the bar's full width of 6 pixels and shows where the bar will land.
    EXPECT_EQ(Inside(ghost).left, 260);
    EXPECT_EQ(Inside(ghost).right, 266);
    Drop(262);
    EXPECT_FALSE(IsWindow(ghost));
    EXPECT_EQ(splitter.GetSplitterPos(), 260);
    EXPECT_EQ(Inside(left).right, 260);
    EXPECT_EQ(splitter.buttonUps, 1); // the class in front saw the release
    // A capture that outlived the drag would keep sending mouse input to the splitter.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(SplitterWindowTest, ALiveDragMovesThePanesWithTheMouseAndEscapeTakesItBack)
{
    splitter.SetSplitterPos(200);
    Drag(203, 303);
    // Checked before Drop(): in a live drag the pane has its new width while the button is still
    // down, here 303 - 3 = 300.
    EXPECT_EQ(Inside(left).right, 300);
    Drop(303);
    EXPECT_EQ(splitter.GetSplitterPos(), 300);
    // Escape is tried on an outline drag. Gripped 1 pixel into the bar, it would end at 101 - 1 =
    // 100 if it were not cancelled.
    splitter.m_bFullDrag = false;
    Drag(301, 101);
    SendMessageW(splitter, WM_KEYDOWN, VK_ESCAPE, 0);
    // The drag is already over, so this release must not move the bar either.
    Drop(101);
    EXPECT_EQ(splitter.GetSplitterPos(), 300);
}

TEST_F(SplitterWindowTest, ADoubleClickCentresTheBarUnlessTheClassInFrontTakesIt)
{
    // Whether two clicks make a double click depends on the time between them. On a manual clock
    // that time does not vary with the speed of the machine.
    auto clock = std::make_shared<platform::ManualClock>(1000);
    platform::ScopedClockForTesting useClock(clock);
    splitter.SetSplitterPos(100);
    ui::Click(splitter, POINT{102, 50}, ui::Button::Left, 2);
    Pump();
    EXPECT_EQ(splitter.GetSplitterPos(), 100);
    // The same splitter without the handler of ShellSplitter shows what the double click does by
    // default, which is to centre the bar.
    WTL::CSplitterWindow plain;
    RECT place{0, 310, 404, 394}; // below the other splitter
    ASSERT_NE(plain.Create(host.Window(), place, nullptr, 0x56010000, 0x10200), nullptr);
    plain.SetSplitterPos(50);
    // Moves the time on so that the clicks on `plain` start a new sequence and do not continue the
    // earlier one.
    clock->Advance(1000);
    ui::Click(plain, POINT{52, 40}, ui::Button::Left, 2);
    Pump();
    EXPECT_EQ(plain.GetSplitterPos(), (400 - 6) / 2);
    plain.DestroyWindow();
}

TEST_F(SplitterWindowTest, TheCursorOverTheBarIsTheEastWestArrow)
{
    splitter.SetSplitterPos(200);
    // x = 203 is inside the bar, which covers 200 to 205. The cursor is set while the move is
    // handled, so GetCursor() is read after Pump().
    ui::MoveMouse(ScreenPoint(splitter, POINT{203, 40}));
    Pump();
    EXPECT_EQ(platform::ui::CursorShape(GetCursor()), 4);
}

TEST_F(SplitterWindowTest, SinglePaneModeShowsOnePaneOverTheWholeSplitter)
{
    splitter.SetSplitterPos(200);
    ASSERT_TRUE(splitter.SetSinglePaneMode(WTL::SPLIT_PANE_RIGHT));
    EXPECT_EQ(splitter.GetSinglePaneMode(), WTL::SPLIT_PANE_RIGHT);
    EXPECT_FALSE(IsWindowVisible(left));
    // With no bar to leave room for, the right pane takes all 600 pixels.
    EXPECT_EQ(Inside(right).left, 0);
    EXPECT_EQ(Inside(right).right, 600);
    RECT bar;
    EXPECT_FALSE(splitter.GetSplitterBarRect(&bar));
    // The hidden pane cannot take the focus, so the pane that is shown becomes the default one.
    EXPECT_EQ(splitter.GetDefaultActivePane(), WTL::SPLIT_PANE_RIGHT);
    ASSERT_TRUE(splitter.SetSinglePaneMode(WTL::SPLIT_PANE_NONE));
    EXPECT_TRUE(IsWindowVisible(left));
    // The bar returns to the 200 it had before, which puts the right pane at 200 + 6.
    EXPECT_EQ(Inside(right).left, 206);
    // A number that names no pane is refused.
    EXPECT_FALSE(splitter.SetSinglePaneMode(3));
}

TEST_F(SplitterWindowTest, TheFocusGoesToTheDefaultActivePaneAndNotificationsGoOnToTheParent)
{
    splitter.SetDefaultActivePane(left);
    // The splitter does not keep the focus but passes it to the pane chosen above.
    splitter.SetFocus();
    EXPECT_EQ(GetFocus(), left);
    EXPECT_EQ(splitter.GetActivePane(), WTL::SPLIT_PANE_LEFT);
    // Filled in by hand as the left pane would send it, since a control notifies its parent and
    // here that is the splitter.
    NMHDR header;
    header.hwndFrom = left;
    header.idFrom = 1;
    header.code = NM_RCLICK;
    SendMessageW(splitter, WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&header));
    // The low word is the control's id, 2, and the high word its notification code, 7. The code
    // arrives at the host unchanged.
    SendMessageW(splitter, WM_COMMAND, MAKEWPARAM(2, 7), reinterpret_cast<LPARAM>(right));
    // Exactly two notes: each message is passed on once.
    ASSERT_EQ(host.notes.size(), 2u);
    EXPECT_EQ(host.notes[0].code, NM_RCLICK);
    EXPECT_EQ(host.notes[0].from, left);
    EXPECT_EQ(host.notes[1].message, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(host.notes[1].code, 7u);
}

TEST_F(SplitterWindowTest, TheBarHasRaisedEdgesOnTheFaceColour)
{
    splitter.SetSplitterPos(200);
    TVINSERTSTRUCTW insert;
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    // The mask names the fields that are valid. With TVIF_TEXT alone the rest of the item can stay
    // unset.
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<LPWSTR>(L"Device");
    SendMessageW(left, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert));
    const platform::RenderedImage image = platform::RenderWindow(splitter);
    // The picture covers the whole window with its client edge, so a client coordinate needs 2
    // added to it.
    const int edge = 2;
    EXPECT_EQ(image.Pixel(edge + 200, 50), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(image.Pixel(edge + 202, 50), GetSysColor(COLOR_BTNFACE));
    // Client column 205 is the last of the bar's 6, so the shadow lies right beside the right
    // pane.
    EXPECT_EQ(image.Pixel(edge + 205, 50), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(image.Pixel(edge + 100, 150), GetSysColor(COLOR_WINDOW)); // the tree
    EXPECT_EQ(image.Pixel(0, 0), GetSysColor(COLOR_BTNSHADOW));         // the client edge
    EXPECT_EQ(CompareGolden(image, "splitter"), "");
}

} // namespace
