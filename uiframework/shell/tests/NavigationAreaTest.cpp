// The navigation tree: entries and their lookups, a selection that activates its view through the
// controller, the right click with its context menu, help on the current view, and the state icons
// of modes 1 and 2 seen in the rendered tree.
#include "uiframework/shell/NavigationArea.h"

#include "platform/com/ComError.h"
#include "platform/ui/Input.h"
#include "platform/ui/Render.h"
#include "uiframework/shell/GenericTabbedApplicationView.h"
#include "uiframework/shell/PopupHandler.h"
#include "uiframework/shell/TextProvider.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/tests/ShellFakes.h"
#include "uiframework/shell/tests/ShellTestWindows.h"
#include "uiframework/shell/tests/StateIconLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

using namespace shelltest;
namespace ui = platform::ui;

// The control window's part in the tests: it sends the tree's notifications back to the tree.
class ReflectingHost : public ATL::CWindowImpl<ReflectingHost> {
public:
    // The tree is a child of the splitter, so its notifications have to be passed up to this
    // window first. REFLECT_NOTIFICATIONS then sends them back down to the control they came from,
    // where the tree can handle its own selection changes and clicks.
    DECLARE_WND_CLASS_EX(L"NavigationTest.Host", 0, COLOR_BTNFACE)
    BEGIN_MSG_MAP(ReflectingHost)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()
};

// A view whose state the test sets.
class StateView : public FakeView {
public:
    StateView(CallLog& log, std::string name, HWND window) : FakeView(log, std::move(name), window) {}
    int GetViewState() override { return state; }
    // Read on each GetViewState call and never pushed to the tree. After changing it a test has to
    // make the tree ask again, for example through SetMode(2) or OnViewStateChanged.
    int state = 0;
};

// A page of a tabbed view with an id of its own.
class PageView : public FakeView {
public:
    // The id lets a page differ from its container: the F1 test gives the container 30 and its
    // pages 31 and 32, so the logged id tells which of them was asked for.
    PageView(CallLog& log, std::string name, HWND window, int viewId)
        : FakeView(log, std::move(name), window), m_viewId(viewId)
    {
    }
    int GetViewId() override { return m_viewId; }

private:
    int m_viewId;
};

// A context menu of the tests: records the commands it gets.
class RecordingPopupHandler : public CPopupHandler {
public:
    // The vector is kept by reference, so it has to be alive whenever a command can still arrive.
    explicit RecordingPopupHandler(std::vector<int>& commands) : m_commands(commands)
    {
        // The ids 100 and 101 are what a test passes to AnswerNextPopupMenu, and they come back
        // through OnCommand.
        m_menu = CreatePopupMenu();
        AppendMenuW(m_menu, MF_STRING, 100, L"Collapse");
        AppendMenuW(m_menu, MF_STRING, 101, L"Expand");
    }
    void OnCommand(int id, int) override { m_commands.push_back(id); }

private:
    std::vector<int>& m_commands;
};

// A tree in the left pane of a splitter, on a host that reflects its notifications, with a
// controller whose edit model is the tests'.
class NavigationAreaTest : public testing::Test {
protected:
    // Windows are made from the outside in, since each needs its parent's handle, and the
    // controller is connected once the splitter and the tree exist. A failed ASSERT here keeps the
    // test body from running, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(icons.Loaded());
        RECT place{0, 0, 600, 400};
        ASSERT_NE(host.Create(nullptr, place, L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN), nullptr);
        ASSERT_NE(splitter.Create(host, place, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN), nullptr);
        RECT none{0, 0, 0, 0};
        // The empty rectangle is enough at creation, because the splitter sizes the tree when it
        // becomes the left pane. The position of 200 below gives it a real area, which the click
        // and colour checks need.
        ASSERT_NE(area.Create(splitter, none, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x27), nullptr);
        splitter.SetSplitterPane(WTL::SPLIT_PANE_LEFT, area, true);
        splitter.SetSplitterPos(200, true);
        controller.SetSplitter(&splitter);
        controller.SetEditModel(&edit);
        controller.SetNavigationArea(&area);
        edit.controller = &controller;
        area.SetController(&controller);
    }
    // Some tests end with a menu answer that no menu has used, such as the right click without a
    // handler. It is dropped here so that it can't answer a menu in the next test. The controller
    // lets go of the windows before they are destroyed, and the last Pump handles what the
    // destruction left in the queue.
    void TearDown() override
    {
        platform::controls::ClearPopupMenuAnswers();
        controller.Reset();
        // After a failed SetUp the host may not exist, hence the check. Destroying it also
        // destroys its children: the splitter, the tree and the windows of the views.
        if (host.IsWindow())
            host.DestroyWindow();
        Pump();
    }
    // A registered view with a window of its own in the right pane's place.
    StateView* AddView(long viewId, const std::string& name)
    {
        // Created without WS_VISIBLE, so the window stays out of sight until its view is
        // activated. The returned pointer is for setting states and reading flags; the tests don't
        // delete it.
        HWND window = CreateTestWindow(WS_CHILD, 0, 0, 100, 100, splitter);
        auto* view = new StateView(log, name, window);
        controller.RegisterView(viewId, view);
        return view;
    }
    // TVM_GETITEMRECT expects the item's handle in the first bytes of the rectangle it is about to
    // fill, hence the copy; TRUE asks for the text alone, without icon and buttons. For an item
    // inside a collapsed branch the message fails and the rectangle holds no position, so callers
    // must pass items whose parents are expanded.
    RECT TextRect(HTREEITEM item)
    {
        RECT r{};
        std::memcpy(static_cast<void*>(&r), &item, sizeof item);
        area.SendMessage(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
        return r;
    }
    // The point is in the tree's client coordinates, as ui::Click is given them. A text from 40 to
    // 100 across and 16 to 32 down gives (70, 24).
    POINT Middle(HTREEITEM item)
    {
        const RECT r = TextRect(item);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Asks the tree control itself, so a check on it covers what the user sees as selected and not
    // just what the controller believes.
    HTREEITEM Selected() { return reinterpret_cast<HTREEITEM>(area.SendMessage(TVM_GETNEXTITEM, TVGN_CARET, 0)); }
    bool Expanded(HTREEITEM item)
    {
        return (area.SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    }
    // Reads both images of an item and expects them to be equal, since a tree draws the second one
    // while the item is selected. Without that, selecting an entry would change its state icon.
    int Image(HTREEITEM item)
    {
        TVITEMW read;
        read.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        read.hItem = item;
        area.SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read));
        EXPECT_EQ(read.iImage, read.iSelectedImage);
        return read.iImage;
    }
    // The colour in the middle of the item's icon in the rendered tree.
    COLORREF IconColour(const platform::RenderedImage& picture, HTREEITEM item)
    {
        // The icon stands directly left of the text, so its middle is found from the text's
        // rectangle: text starting at x 40 between y 16 and 32 gives the pixel (31, 24). The item
        // has to be in sight in the picture.
        const RECT r = TextRect(item);
        return picture.Pixel(r.left - 9, (r.top + r.bottom) / 2);
    }
    // Counts since the list was last cleared; a test that wants the events of one step clears
    // edit.events before it.
    long Events(int kind) const { return std::count(edit.events.begin(), edit.events.end(), kind); }

    // Declared first, so the icons are there before the tree is constructed and remain until after
    // it is destroyed.
    StateIconLibrary icons{"zelk-navigation-icons"};
    // Has to stand before edit, which is constructed with a reference to it; views made by AddView
    // write to it as well.
    CallLog log;
    FakeEditModel edit{log};
    CUIController controller;
    ReflectingHost host;
    CFdtSplitterWindow splitter;
    CNavigationArea area;
};

// Two entries share view id 10 and the tag "device", and the one added second is displayed first.
// A lookup that walked the displayed tree would return the twin, while one that goes by the order
// of adding returns the device.
TEST_F(NavigationAreaTest, EntriesAreFoundByViewIdTagAndItemInTheOrderOfAdding)
{
    TreeItemInfo* device = area.AddEntry(10, L"Device", TVI_ROOT, TVI_LAST);
    ASSERT_NE(device, nullptr);
    device->tag = L"device";
    TreeItemInfo* range = area.AddEntry(11, L"Range", device->item, TVI_LAST);
    ASSERT_NE(range, nullptr);
    // Added later but shown first: the lookups still go by the order of adding.
    TreeItemInfo* twin = area.AddEntry(10, L"Device again", TVI_ROOT, TVI_FIRST);
    ASSERT_NE(twin, nullptr);
    twin->tag = L"device";

    EXPECT_EQ(area.FindByViewId(10), device->item);
    EXPECT_EQ(area.FindByViewId(11), range->item);
    EXPECT_EQ(area.FindByViewId(99), nullptr);
    EXPECT_EQ(area.FindByTag(L"device"), device);
    // Range is the one entry whose tag was never set, so it is the match for the empty tag.
    EXPECT_EQ(area.FindByTag(_bstr_t()), range) << "a null tag equals the empty one";
    EXPECT_EQ(area.FindByTag(L"Device"), nullptr) << "tags compare exactly";
    EXPECT_EQ(area.GetItemData(range->item), range);
    EXPECT_EQ(range->state, 0);
    EXPECT_EQ(area.GetItemData(nullptr), nullptr);
    // A number that is no item of the tree has to give null, just as a null handle does.
    EXPECT_EQ(area.GetItemData(reinterpret_cast<HTREEITEM>(static_cast<std::uintptr_t>(4711))), nullptr);

    EXPECT_FALSE(area.DeleteItem(device->item)) << "an item with children stays";
    EXPECT_EQ(area.FindByViewId(11), range->item);
    EXPECT_FALSE(area.DeleteItem(nullptr)) << "null stands for the top level, which has children";
    EXPECT_FALSE(area.DeleteItem(TVI_ROOT));
    EXPECT_EQ(area.SendMessage(TVM_GETCOUNT), 3);
    // Copied out, so that the calls after it don't read the handle through an entry that is being
    // deleted.
    const HTREEITEM deviceItem = device->item;
    // Removes Range but keeps the device itself: the count goes from 3 to 2, and the device, now
    // without children, can be deleted.
    area.DeleteChildren(deviceItem);
    EXPECT_EQ(area.FindByViewId(11), nullptr);
    EXPECT_EQ(area.SendMessage(TVM_GETCOUNT), 2);
    EXPECT_TRUE(area.DeleteItem(deviceItem));
    EXPECT_EQ(area.FindByViewId(10), twin->item) << "the twin remains";
    area.DeleteAll();
    EXPECT_EQ(area.SendMessage(TVM_GETCOUNT), 0);
    EXPECT_EQ(area.FindByTag(L"device"), nullptr);
}

// A mouse click and SelectView have to end in the same state: entry selected, view current, its
// window in the right pane and the previous view inactive. Entry 12 has no registered view, which
// leads to the request at the end.
TEST_F(NavigationAreaTest, ASelectionActivatesItsViewThroughTheController)
{
    StateView* first = AddView(10, "first");
    AddView(11, "second");
    TreeItemInfo* a = area.AddEntry(10, L"Device", TVI_ROOT, TVI_LAST);
    TreeItemInfo* b = area.AddEntry(11, L"Range", TVI_ROOT, TVI_LAST);
    TreeItemInfo* c = area.AddEntry(12, L"Requested", TVI_ROOT, TVI_LAST);
    Pump();

    ui::Click(area, Middle(a->item));
    Pump();
    EXPECT_EQ(controller.GetCurrentViewId(), 10);
    EXPECT_TRUE(first->active);
    EXPECT_EQ(splitter.GetSplitterPane(WTL::SPLIT_PANE_RIGHT), first->GetHwnd());
    EXPECT_EQ(Events(kViewChangingEventKind), 1) << "one changing event a selection";

    EXPECT_TRUE(area.SelectView(11));
    EXPECT_EQ(controller.GetCurrentViewId(), 11);
    EXPECT_FALSE(first->active);
    EXPECT_EQ(Selected(), b->item);
    // No entry has the id 77, so there is nothing to select and the call reports false.
    EXPECT_FALSE(area.SelectView(77));

    // A view that is not registered yet is asked of the edit model.
    edit.events.clear();
    // The order of the two events matters: the change is announced first, and the view is
    // requested after that. The selection moves to the entry although no view appears, so the tree
    // and the current view differ here.
    area.SelectView(12);
    EXPECT_EQ(Selected(), c->item);
    EXPECT_EQ(edit.events, (std::vector<int>{kViewChangingEventKind, kViewRequestEventKind}));
    EXPECT_EQ(controller.GetCurrentViewId(), 11) << "nobody made the view";
}

TEST_F(NavigationAreaTest, AViewBuiltForTheSelectedEntryLeavesTheKeyboardOnTheTree)
{
    // The edit model builds a requested view from its menu layout, as the DTM's controls do.
    edit.onEvent = [this](CUIEventBase* event) {
        // Runs in the middle of the selection that asked for the view. For a request of view 11
        // the layout holds one GenericView with viewId '11'. Other events fail the cast and are
        // simply answered with true.
        if (auto* request = dynamic_cast<CViewRequestEvent*>(event))
            controller.LoadLayout(
                _bstr_t((L"<UILayoutDescription><ApplicationArea><GenericView viewId='" +
                         std::to_wstring(request->GetViewId()) + L"'/></ApplicationArea></UILayoutDescription>")
                            .c_str()));
        return true;
    };
    AddView(10, "first");
    TreeItemInfo* a = area.AddEntry(10, L"Device", TVI_ROOT, TVI_LAST);
    area.AddEntry(11, L"Range", TVI_ROOT, TVI_LAST);
    TreeItemInfo* c = area.AddEntry(12, L"Output", TVI_ROOT, TVI_LAST);
    area.SelectView(10);
    SetFocus(area);
    // Neither 11 nor 12 is registered, so each key press makes the edit model build a view while
    // the tree has the focus. Keys go to the focused window, so had the first build taken the
    // focus, the second press would not reach the tree.
    for (const long built : {11L, 12L}) {
        SCOPED_TRACE(built);
        ui::Key(VK_DOWN);
        Pump();
        EXPECT_EQ(controller.GetCurrentViewId(), built);
        EXPECT_NE(controller.GetView(built), nullptr);
        EXPECT_EQ(GetFocus(), area.m_hWnd);
    }
    EXPECT_EQ(Selected(), c->item) << "the second key still moved in the tree";
    ui::Key(VK_HOME);
    Pump();
    EXPECT_EQ(Selected(), a->item);

    // A view built while the focus is elsewhere takes it to the control's window, as before.
    HWND view = controller.GetView(12)->GetHwnd();
    SetFocus(view);
    // View 13 has no entry in the tree and nothing selects it, so a change of focus here can come
    // from loading the layout alone.
    controller.LoadLayout(_bstr_t(
        L"<UILayoutDescription><ApplicationArea><GenericView viewId='13'/></ApplicationArea></UILayoutDescription>"));
    EXPECT_EQ(GetFocus(), splitter.m_hWnd);
}

TEST_F(NavigationAreaTest, EnsureVisibleKeepsTheBranchesTheUserCollapsedOverARebuild)
{
    // Device (1) [Setup (2) [Range (3)], Service (4) [Reset (5)]], Output (6) [Trim (7)]
    const auto build = [this](bool withExtra) {
        TreeItemInfo* device = area.AddEntry(1, L"Device", TVI_ROOT, TVI_LAST);
        TreeItemInfo* setup = area.AddEntry(2, L"Setup", device->item, TVI_LAST);
        area.AddEntry(3, L"Range", setup->item, TVI_LAST);
        TreeItemInfo* service = area.AddEntry(4, L"Service", device->item, TVI_LAST);
        area.AddEntry(5, L"Reset", service->item, TVI_LAST);
        TreeItemInfo* output = area.AddEntry(6, L"Output", TVI_ROOT, TVI_LAST);
        area.AddEntry(7, L"Trim", output->item, TVI_LAST);
        if (withExtra) {
            TreeItemInfo* extra = area.AddEntry(8, L"Extra", device->item, TVI_LAST);
            area.AddEntry(9, L"More", extra->item, TVI_LAST);
        }
    };
    // Looks the entry up by its id on every call, because a rebuild deletes the old items and
    // handles from before it are no longer valid.
    const auto expanded = [this](int viewId) { return Expanded(area.FindByViewId(viewId)); };
    build(false);
    // The selected entry is a top-level one, so no branch has to open for its sake. That 1, 2, 4
    // and 6 are open afterwards comes from their being new.
    area.SelectView(1);
    area.EnsureVisible();
    for (int id : {1, 2, 4, 6})
        EXPECT_TRUE(expanded(id)) << "new entries open: " << id;

    // The user closes two branches; the tree is built again from the same entries and one more.
    area.SendMessage(TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(area.FindByViewId(4)));
    area.SendMessage(TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(area.FindByViewId(6)));
    // The first round rebuilds the same seven entries, the second adds Extra and More. The user
    // doesn't touch branches 4 and 6 in between, so what was remembered has to survive two
    // rebuilds in a row.
    for (int rebuild = 0; rebuild < 2; ++rebuild) {
        SCOPED_TRACE(rebuild);
        area.DeleteAll();
        build(rebuild == 1);
        // Range lies under Setup and Device, so 1 and 2 must be open, while the closed branches 4
        // and 6 don't hold the selection and may stay closed.
        area.SelectView(3);
        area.EnsureVisible();
        EXPECT_FALSE(expanded(4));
        EXPECT_FALSE(expanded(6));
        EXPECT_TRUE(expanded(1));
        EXPECT_TRUE(expanded(2)) << "the selected entry is in sight";
        EXPECT_EQ(Selected(), area.FindByViewId(3));
    }
    EXPECT_TRUE(expanded(8)) << "an entry new to the tree opens";

    // Without a rebuild the tree stays as the user leaves it; a branch that holds the selection opens.
    area.SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(area.FindByViewId(6)));
    // The user now wants the opposite of before for two branches: 6 open, 8 closed. The next
    // rebuild has to follow these later choices, except that selecting entry 9 forces its parent 8
    // open. Branch 4 was never reopened and stays closed.
    area.SendMessage(TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(area.FindByViewId(8)));
    area.EnsureVisible();
    EXPECT_TRUE(expanded(6));
    EXPECT_FALSE(expanded(8));
    area.DeleteAll();
    build(true);
    area.SelectView(9);
    area.EnsureVisible();
    EXPECT_TRUE(expanded(8)) << "the selection's branch";
    EXPECT_TRUE(expanded(6));
    EXPECT_FALSE(expanded(4));
}

// The check decides which old view id the event carries: the real one when on, -1 when off.
// Refusing works in both settings, and the tree's selection then has to stay in step with the
// current view.
TEST_F(NavigationAreaTest, TheViewChangeCheckAsksOnceAndARefusalKeepsTheView)
{
    AddView(10, "first");
    AddView(11, "second");
    TreeItemInfo* a = area.AddEntry(10, L"Device", TVI_ROOT, TVI_LAST);
    TreeItemInfo* b = area.AddEntry(11, L"Range", TVI_ROOT, TVI_LAST);
    area.SelectView(10);
    struct Seen {
        long oldId;
        long newId;
    };
    std::vector<Seen> seen;
    bool refuse = false;
    edit.onEvent = [&](CUIEventBase* event) {
        // The kind has to be tested before the static_cast, as other events, such as a view
        // request, come through the same function.
        if (event->GetKind() != kViewChangingEventKind)
            return true;
        auto* changing = static_cast<CViewChangingEvent*>(event);
        seen.push_back(Seen{changing->GetOldViewId(), changing->GetNewViewId()});
        changing->SetAllowed(!refuse);
        return true;
    };
    // The first two fields are the settings for a step, the others what must hold after it: the
    // old id in the event, the selected item and the current view.
    struct Case {
        bool check;
        bool refuse;
        long oldId;
        HTREEITEM selected;
        long current;
    };
    // The rows depend on their order, each starting where the last one ended. From entry a: row
    // one moves to b; row two tries a and is refused, so b stays; row three moves to a; row four
    // tries b and is refused with the check off.
    const Case cases[] = {
        {false, false, -1, b->item, 11},
        {true, true, 11, b->item, 11},
        {true, false, 11, a->item, 10},
        {false, true, -1, a->item, 10},
    };
    for (const Case& c : cases) {
        controller.SetViewChangeCheck(c.check);
        refuse = c.refuse;
        seen.clear();
        // Picks the entry that is not selected, since selecting the current one again would change
        // nothing and fire no event.
        const HTREEITEM target = Selected() == a->item ? b->item : a->item;
        area.SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(target));
        // Has to be an ASSERT, because the next line reads seen[0].
        ASSERT_EQ(seen.size(), 1u) << "the event is fired once, check " << c.check;
        EXPECT_EQ(seen[0].oldId, c.oldId);
        EXPECT_EQ(Selected(), c.selected) << "check " << c.check << " refuse " << c.refuse;
        EXPECT_EQ(controller.GetCurrentViewId(), c.current);
    }
}

TEST_F(NavigationAreaTest, ARightClickSelectsAndItsMenuExpandsOrCollapsesTheWholeTree)
{
    AddView(10, "first");
    AddView(11, "second");
    TreeItemInfo* top = area.AddEntry(10, L"Device", TVI_ROOT, TVI_LAST);
    TreeItemInfo* middle = area.AddEntry(11, L"Range", top->item, TVI_LAST);
    TreeItemInfo* leaf = area.AddEntry(12, L"Limits", middle->item, TVI_LAST);
    // Shares view id 11 with Range, which was added earlier and is what a lookup by id would find.
    // The selection must nevertheless stay on the item that was clicked.
    TreeItemInfo* other = area.AddEntry(11, L"Other", TVI_ROOT, TVI_LAST);
    CTextProvider texts;
    area.SetPopupHandler(new CDefaultPopupHandler(&area, &texts));
    Pump();

    // The answer is given before the click because the menu opens while the click is being
    // handled, and the test can't act in between.
    platform::controls::AnswerNextPopupMenu(CDefaultPopupHandler::kExpandCommand);
    ui::Click(area, Middle(other->item), ui::Button::Right);
    Pump();
    EXPECT_EQ(Selected(), other->item) << "the right click selects";
    EXPECT_EQ(controller.GetCurrentViewId(), 11) << "and so switches the view";
    EXPECT_TRUE(Expanded(top->item));
    EXPECT_TRUE(Expanded(middle->item)) << "Expand reaches every level";
    EXPECT_FALSE(Expanded(leaf->item)) << "an item without children does not expand";

    platform::controls::AnswerNextPopupMenu(CDefaultPopupHandler::kCollapseCommand);
    ui::Click(area, Middle(top->item), ui::Button::Right);
    Pump();
    EXPECT_EQ(controller.GetCurrentViewId(), 10);
    EXPECT_FALSE(Expanded(top->item));
    EXPECT_FALSE(Expanded(middle->item));

    // Without a handler there is no menu, and a command reaches nobody.
    area.SetPopupHandler(nullptr);
    // The answer stands ready, so a menu that did appear would expand the tree and fail the check
    // below. The WM_COMMAND after it tries the same command without a menu.
    platform::controls::AnswerNextPopupMenu(CDefaultPopupHandler::kExpandCommand);
    ui::Click(area, Middle(other->item), ui::Button::Right);
    Pump();
    area.SendMessage(WM_COMMAND, CDefaultPopupHandler::kExpandCommand, 0);
    EXPECT_FALSE(Expanded(top->item));
    EXPECT_EQ(Selected(), other->item);
    EXPECT_EQ(area.SendMessage(WM_USER), 1);
}

TEST_F(NavigationAreaTest, ARightClickLeftOfThePrimaryMonitorSelectsButShowsNoMenu)
{
    std::vector<int> commands;
    area.SetPopupHandler(new RecordingPopupHandler(commands));
    AddView(10, "first");
    AddView(11, "second");
    area.AddEntry(10, L"Device", TVI_ROOT, TVI_LAST);
    TreeItemInfo* other = area.AddEntry(11, L"Other", TVI_ROOT, TVI_LAST);
    Pump();

    // This first round shows that the handler and the prepared answer work. Without it, an empty
    // command list after the move could just as well mean a broken set-up.
    platform::controls::AnswerNextPopupMenu(101);
    ui::Click(area, Middle(other->item), ui::Button::Right);
    Pump();
    EXPECT_EQ(commands, std::vector<int>{101}) << "on the monitor the menu is shown";

    // The tree is the left pane, about 200 wide, so with the host at -300 its items lie between
    // -300 and -100 on the screen. The client coordinates used for the click don't change.
    host.MoveWindow(-300, 40, 600, 400);
    Pump();
    commands.clear();
    // Moves the selection away from the clicked entry, so that the right click has a selection to
    // make and a view to switch.
    area.SelectView(10);
    platform::controls::AnswerNextPopupMenu(100);
    POINT at = Middle(other->item);
    POINT screen = at;
    area.ClientToScreen(&screen);
    ASSERT_LT(screen.x, 0);
    ui::Click(area, at, ui::Button::Right);
    Pump();
    EXPECT_EQ(Selected(), other->item);
    EXPECT_EQ(controller.GetCurrentViewId(), 11);
    EXPECT_TRUE(commands.empty()) << "a negative screen coordinate shows no menu";
}

// The log line holds the view id and then the help context. Without a current view these are 0 and
// 33: the tree has no context id of its own and Windows takes the one of a parent window, here the
// host's. With view 10 current, the id on the view's own window is used.
TEST_F(NavigationAreaTest, F1AsksForHelpOnTheCurrentView)
{
    StateView* view = AddView(10, "first");
    SetWindowContextHelpId(view->GetHwnd(), 4711);
    area.AddEntry(10, L"Device", TVI_ROOT, TVI_LAST);
    SetWindowContextHelpId(host, 33);
    SetFocus(area);
    ui::Key(VK_F1);
    Pump();
    EXPECT_EQ(log.back(), "edit:ShowHelp 0 33") << "no current view: the help record's context";
    area.SelectView(10);
    // Set again, since the key must reach the tree whatever the selection did with the focus.
    SetFocus(area);
    ui::Key(VK_F1);
    Pump();
    EXPECT_EQ(log.back(), "edit:ShowHelp 10 4711");
}

// Container and pages all have different view and context ids, so the log line shows which was
// used: 30 with 444 would be the container, 32 with 666 the second page. The first page added is
// the one shown, as the test selects none.
TEST_F(NavigationAreaTest, F1OnATabbedViewAsksForHelpOnThePageItShows)
{
    auto* tabbed = new CGenericTabbedApplicationView;
    ASSERT_NE(tabbed->Create(splitter), nullptr);
    tabbed->SetViewId(30);
    tabbed->SetController(&controller);
    SetWindowContextHelpId(*tabbed, 444);
    HWND first = CreateTestWindow(WS_CHILD, 0, 0, 50, 50, *tabbed);
    HWND second = CreateTestWindow(WS_CHILD, 0, 0, 50, 50, *tabbed);
    SetWindowContextHelpId(first, 555);
    SetWindowContextHelpId(second, 666);
    tabbed->AddPage(L"General", new PageView(log, "general", first, 31));
    tabbed->AddPage(L"Range", new PageView(log, "range", second, 32));
    ASSERT_TRUE(controller.RegisterView(30, tabbed));
    area.AddEntry(30, L"Pages", TVI_ROOT, TVI_LAST);
    area.SelectView(30);
    SetFocus(area);
    ui::Key(VK_F1);
    Pump();
    EXPECT_EQ(log.back(), "edit:ShowHelp 31 555") << "the page shown, not the container";
}

// Follows a state from the document to the pixel: state 7 of view 5 is stored as 4, shown with
// image 4 and drawn as icon 30. Both entries with view id 5 get it, so the update doesn't stop at
// the first match.
TEST_F(NavigationAreaTest, ModeOneShowsTheStatusDocumentsStatesAndSevenAsFour)
{
    TreeItemInfo* a = area.AddEntry(1, L"Device", TVI_ROOT, TVI_LAST);
    TreeItemInfo* b = area.AddEntry(2, L"Process variables", TVI_ROOT, TVI_LAST);
    TreeItemInfo* c = area.AddEntry(3, L"Range", TVI_ROOT, TVI_LAST);
    TreeItemInfo* d = area.AddEntry(4, L"Alarm", TVI_ROOT, TVI_LAST);
    TreeItemInfo* e = area.AddEntry(5, L"Limits", TVI_ROOT, TVI_LAST);
    TreeItemInfo* twin = area.AddEntry(5, L"Limits again", TVI_ROOT, TVI_LAST);
    EXPECT_EQ(area.GetMode(), 0);
    EXPECT_EQ(area.SendMessage(TVM_GETIMAGELIST, TVSIL_NORMAL), 0) << "mode 0 shows no icons";
    // The list exists and is filled in mode 0 too; it is just not attached to the tree until mode
    // 1.
    ASSERT_NE(area.GetImageList(), nullptr);
    ASSERT_NE(GetIconById(34), nullptr);
    ASSERT_EQ(ImageList_GetImageCount(area.GetImageList()), 6);
    area.UpdateFromXml(L"<UILayoutDescription><NavigationArea><ApplicationView viewID='1' state='5'/>"
                       L"</NavigationArea></UILayoutDescription>");
    EXPECT_EQ(a->state, 0) << "only mode 1 takes the document";

    area.SetMode(1);
    EXPECT_EQ(area.SendMessage(TVM_GETIMAGELIST, TVSIL_NORMAL), reinterpret_cast<LRESULT>(area.GetImageList()));
    // View 3 carries a semanticError text and still gets plain state 4, the same as without one.
    area.UpdateFromXml(L"<UILayoutDescription><NavigationArea>"
                       L"<ApplicationView viewID='1' state='0' semanticError=''/>"
                       L"<ApplicationView viewID='2' state='3' semanticError=''/>"
                       L"<ApplicationView viewID='3' state='4' semanticError='x'/>"
                       L"<ApplicationView viewID='4' state='5' semanticError=''/>"
                       L"<ApplicationView viewID='5' state='7' semanticError=''/>"
                       L"</NavigationArea></UILayoutDescription>");
    struct Case {
        TreeItemInfo* info;
        int state;
        int image;
        int icon;
    };
    // Images 0 to 5 hold the icons of states 0, 5, 1, 3, 4, 2.
    const Case cases[] = {{a, 0, 0, 34}, {b, 3, 3, 31}, {c, 4, 4, 30}, {d, 5, 1, 29}, {e, 4, 4, 30}, {twin, 4, 4, 30}};
    Pump();
    const platform::RenderedImage picture = platform::RenderWindow(area);
    // With the variable set, the picture is also written as a PNG for looking at; the checks don't
    // depend on it.
    if (const char* folder = std::getenv("ZELK_PICTURE_DIR"))
        picture.WritePng(std::string(folder) + "/navigation-mode1.png");
    for (const Case& x : cases) {
        EXPECT_EQ(x.info->state, x.state) << x.info->viewId;
        EXPECT_EQ(Image(x.info->item), x.image) << x.info->viewId;
        EXPECT_EQ(IconColour(picture, x.info->item), StateIconColorRef(x.icon)) << "view " << x.info->viewId;
    }

    area.SetMode(1);
    EXPECT_EQ(b->state, 3) << "the same mode again resets nothing";
    EXPECT_EQ(Image(b->item), 3);
    // Leaving mode 1 takes the icons off the tree. Coming back is a real change of mode, unlike
    // the repeated SetMode(1) above, so the images start over.
    area.SetMode(0);
    EXPECT_EQ(area.SendMessage(TVM_GETIMAGELIST, TVSIL_NORMAL), 0);
    area.SetMode(1);
    EXPECT_EQ(Image(b->item), 0) << "mode 1 starts every item at state 0";
}

// Elements are applied in document order, and those before the bad one keep their effect. Broken
// XML is noticed before any element is applied, so the first row leaves entry a at 0.
TEST_F(NavigationAreaTest, ABadStatusDocumentRaisesAndKeepsTheIconsBeforeIt)
{
    TreeItemInfo* a = area.AddEntry(1, L"Device", TVI_ROOT, TVI_LAST);
    TreeItemInfo* b = area.AddEntry(2, L"Range", TVI_ROOT, TVI_LAST);
    area.SetMode(1);
    struct Case {
        const wchar_t* xml;
        bool comError;
        int stateOfA;
    };
    // A missing attribute, state or viewID, ends in a COM error; one that is present but holds no
    // number, 'x' or an empty text, ends in a standard exception. Entry a keeps its state from row
    // to row, so neighbouring rows expect different values and a stale one would be noticed. The
    // root element's name plays no part.
    const Case cases[] = {
        {L"<NavigationArea><ApplicationView viewID='1' state='3'/", true, 0},
        {L"<N><ApplicationView viewID='1' state='3'/><ApplicationView viewID='2'/></N>", true, 3},
        {L"<N><ApplicationView viewID='1' state='4'/><ApplicationView state='4'/></N>", true, 4},
        {L"<N><ApplicationView viewID='1' state='5'/><ApplicationView viewID='2' state='x'/></N>", false, 5},
        {L"<N><ApplicationView viewID='1' state='3'/><ApplicationView viewID='2' state=''/></N>", false, 3},
    };
    for (const Case& c : cases) {
        bool comError = false;
        bool other = false;
        try {
            area.UpdateFromXml(c.xml);
        } catch (const _com_error& error) {
            // A COM error with another code leaves both flags false, which fails one of the two
            // checks below in every row.
            comError = error.Error() == E_POINTER;
        } catch (const std::exception&) {
            other = true;
        }
        EXPECT_EQ(comError, c.comError) << _bstr_t(c.xml).utf8();
        EXPECT_EQ(other, !c.comError) << _bstr_t(c.xml).utf8();
        EXPECT_EQ(a->state, c.stateOfA) << _bstr_t(c.xml).utf8();
        EXPECT_EQ(b->state, 0);
    }
}

// An entry's state is the highest among its own view and those below it: Device with 0, 0 and 4
// beneath each other becomes 4. GetMaxRootState takes the highest of the top-level entries, here 4
// out of 4, 3 and 0.
TEST_F(NavigationAreaTest, ModeTwoShowsTheHighestViewStateOfEachSubtree)
{
    StateView* top = AddView(1, "top");
    AddView(2, "middle");
    StateView* grandchild = AddView(3, "grandchild");
    StateView* single = AddView(4, "single");
    TreeItemInfo* t = area.AddEntry(1, L"Device", TVI_ROOT, TVI_LAST);
    TreeItemInfo* m = area.AddEntry(2, L"Range", t->item, TVI_LAST);
    TreeItemInfo* g = area.AddEntry(3, L"Limits", m->item, TVI_LAST);
    TreeItemInfo* s = area.AddEntry(4, L"Diagnosis", TVI_ROOT, TVI_LAST);
    TreeItemInfo* none = area.AddEntry(9, L"No view", TVI_ROOT, TVI_LAST);
    // The colour checks need the items in sight, and Limits is two levels down.
    area.ExpandAll();
    // Set before SetMode(2), which reads the views' states when it is called.
    grandchild->state = 4;
    single->state = 3;
    area.SetMode(2);
    EXPECT_EQ(t->state, 4) << "a parent shows its grandchild's state";
    EXPECT_EQ(m->state, 4);
    EXPECT_EQ(g->state, 4);
    EXPECT_EQ(s->state, 3);
    EXPECT_EQ(none->state, 0);
    EXPECT_EQ(area.GetMaxRootState(), 4);
    Pump();
    platform::RenderedImage picture = platform::RenderWindow(area);
    if (const char* folder = std::getenv("ZELK_PICTURE_DIR"))
        picture.WritePng(std::string(folder) + "/navigation-mode2.png");
    EXPECT_EQ(IconColour(picture, t->item), StateIconColorRef(30));
    EXPECT_EQ(IconColour(picture, s->item), StateIconColorRef(31));
    EXPECT_EQ(IconColour(picture, none->item), StateIconColorRef(34));

    // A change recomputes the subtree of the view's top-level item only.
    grandchild->state = 0;
    top->state = 2;
    single->state = 5;
    // The id belongs to the grandchild, but its top-level item Device is recomputed: the highest
    // of 2, 0 and 0 is 2. Diagnosis keeps 3 although its view already says 5, until the call with
    // the unknown id 77.
    area.OnViewStateChanged(3);
    EXPECT_EQ(t->state, 2);
    EXPECT_EQ(g->state, 0);
    EXPECT_EQ(s->state, 3) << "another subtree is left as it was";
    area.OnViewStateChanged(77);
    EXPECT_EQ(s->state, 5) << "a view without an item recomputes the whole tree";
    EXPECT_EQ(Image(s->item), 1);
    picture = platform::RenderWindow(area);
    EXPECT_EQ(IconColour(picture, t->item), StateIconColorRef(6));
    EXPECT_EQ(IconColour(picture, g->item), StateIconColorRef(34));

    area.SetMode(1);
    single->state = 0;
    // The view now says 0, so an entry still at 5 shows that nothing was recomputed.
    area.OnViewStateChanged(4);
    EXPECT_EQ(s->state, 5) << "mode 1 ignores the views' states";
}

// State numbers and image positions are separate: a state is mapped to an image, and a state
// without a mapping shows image 0. That is why state 7 gives 6 after its icon is added and 0 again
// after the reset.
TEST_F(NavigationAreaTest, StateIconsReplaceTheFirstImageOrAreAppended)
{
    HIMAGELIST images = area.GetImageList();
    area.SetStateIcon(0, 12);
    EXPECT_EQ(ImageList_GetImageCount(images), 6) << "state 0 replaces image 0";
    EXPECT_EQ(area.GetStateImage(0), 0);
    // The six standard icons fill images 0 to 5, so the new one becomes image 6.
    area.SetStateIcon(7, 13);
    EXPECT_EQ(ImageList_GetImageCount(images), 7);
    EXPECT_EQ(area.GetStateImage(7), 6);
    area.SetStateIcon(8, 999);
    EXPECT_EQ(area.GetStateImage(8), 0) << "no icon of that id: the state shows image 0";
    area.ResetStateIcons();
    EXPECT_EQ(ImageList_GetImageCount(images), 6);
    EXPECT_EQ(area.GetStateImage(7), 0);
    // Pairs of state and image: state 5 comes second and state 2 last, so a state can't be used
    // directly as an image index.
    const int expected[][2] = {{0, 0}, {5, 1}, {1, 2}, {3, 3}, {4, 4}, {2, 5}};
    for (const auto& [state, image] : expected)
        EXPECT_EQ(area.GetStateImage(state), image) << state;
    area.Enable(false);
    EXPECT_FALSE(area.IsWindowEnabled());
    area.Enable(true);
    EXPECT_TRUE(area.IsWindowEnabled());
}

} // namespace
