// The tree view: items inserted, walked and read, the selection with TVN_SELCHANGINGW that can keep
// the old one, expanding and collapsing, deleting, hit testing and the rows' geometry, scrolling,
// the mouse and the keyboard, NM_RCLICK, and the look with buttons, lines, pictures and the
// selection.
#include "platform/controls/TreeView.h"
#include "platform/controls/CommonControlSupport.h"
#include "platform/controls/tests/ControlsTestSupport.h"
#include "platform/ui/Input.h"
#include "platform/ui/ScrollBars.h"
#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace ctltest;
namespace ui = platform::ui;

namespace {

// TVS_LINESATROOT gives the root items a column for lines and buttons, which moves every text
// right by one indent. TVS_SHOWSELALWAYS keeps the selection visible without the focus, which the
// drawing tests rely on.
constexpr DWORD kNavigationStyle =
    WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;

// One selection notification as the parent got it, with its fields copied out, since the structure
// behind lParam belongs to the sender and is not kept.
struct Change {
    UINT code;
    UINT action;
    HTREEITEM oldItem;
    HTREEITEM newItem;
    LPARAM newParam;
    HTREEITEM caret; // what the tree reported as selected while it asked or told
};

// Each test gets an empty tree in a host window. The handler set in SetUp records the selection
// notifications in changes and answers the asking one by the refuse flag, so a test sets the flag,
// acts, and reads the list. Tests clear the list after their preparations, to count just what the
// step under test sends.
class TreeViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tree is 200 by 150 and has the control id 3, which the notes of the host are checked
        // against.
        tree = host.Create(WC_TREEVIEWW, kNavigationStyle, 10, 10, 200, 150, 3);
        ASSERT_NE(tree, nullptr);
        host.onMessage = [this](UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
            if (message != WM_NOTIFY)
                return false;
            auto* info = reinterpret_cast<NMTREEVIEWW*>(lParam);
            // Each WM_NOTIFY structure starts with the same header, so the code can be read before
            // it is known whether the rest is an NMTREEVIEWW.
            if (info->hdr.code != TVN_SELCHANGINGW && info->hdr.code != TVN_SELCHANGEDW)
                return false;
            // Caret() sends a message back to the tree while it is still notifying. That is how a
            // test sees whether the selection had changed already at that moment.
            changes.push_back(Change{info->hdr.code, info->action, info->itemOld.hItem, info->itemNew.hItem,
                                     info->itemNew.lParam, Caret()});
            // TRUE refuses the change, and is given just for the asking notification. The one that
            // tells of a finished change gets FALSE even with refuse set.
            result = info->hdr.code == TVN_SELCHANGINGW && refuse ? TRUE : FALSE;
            return true;
        };
    }
    // Appends a root item by default. The picture is used for both the normal and the selected
    // state, and the result is null when the tree does not accept the parent or the sibling.
    HTREEITEM Add(const wchar_t* text, HTREEITEM parent = TVI_ROOT, LPARAM param = 0, HTREEITEM after = TVI_LAST,
                  int image = 0)
    {
        TVINSERTSTRUCTW insert;
        insert.hParent = parent;
        insert.hInsertAfter = after;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        insert.item.pszText = const_cast<LPWSTR>(text);
        insert.item.lParam = param;
        insert.item.iImage = image;
        insert.item.iSelectedImage = image;
        return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    }
    // Asks for a relative of an item. For the root, the selection and the first visible item the
    // start is left null.
    HTREEITEM Next(WPARAM how, HTREEITEM from = nullptr)
    {
        return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from)));
    }
    HTREEITEM Caret() { return Next(TVGN_CARET); }
    // Gives "?" when the tree does not know the item, which tells a failed query from an empty
    // text.
    std::wstring Text(HTREEITEM item)
    {
        wchar_t buffer[64] = {};
        TVITEMW query;
        query.mask = TVIF_TEXT;
        query.hItem = item;
        query.pszText = buffer;
        query.cchTextMax = 64;
        return SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query)) ? buffer : L"?";
    }
    // Selects as a program does, through a message. The result is false when the parent refused.
    bool Select(HTREEITEM item)
    {
        return SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)) != 0;
    }
    bool Expanded(HTREEITEM item)
    {
        // The mask asks for one state bit, and the result is masked again so that other bits
        // cannot count as expanded.
        return (SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED) & TVIS_EXPANDED) !=
               0;
    }
    RECT Rect(HTREEITEM item, bool text = true)
    {
        RECT r{};
        // The message takes the item handle in the first bytes of the same RECT that it then
        // fills. In a 64-bit build the handle covers both left and top, so it is copied as bytes.
        std::memcpy(static_cast<void*>(&r), &item, sizeof item);
        // TRUE asks for the rectangle of the text alone, FALSE for the whole row. The expectation
        // fails for an item that is not shown, so hidden items need the message itself.
        EXPECT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, text, reinterpret_cast<LPARAM>(&r)));
        return r;
    }
    // The navigation tree of a control: two views with pages below them.
    void Views()
    {
        // The parameters 1 to 5 mark the items so that notifications can be matched to them.
        // Nothing is expanded, so at first Device is row 0 and Diagnosis row 1.
        device = Add(L"Device", TVI_ROOT, 1);
        setup = Add(L"Setup", device, 2);
        process = Add(L"Process", device, 3);
        diagnosis = Add(L"Diagnosis", TVI_ROOT, 4);
        history = Add(L"History", diagnosis, 5);
    }

    Host host{100, 100, 400, 300};
    HWND tree = nullptr;
    std::vector<Change> changes;
    bool refuse = false;
    HTREEITEM device = nullptr, setup = nullptr, process = nullptr, diagnosis = nullptr, history = nullptr;
};

TEST_F(TreeViewTest, ItemsAreInsertedInTheirPlaceAndWalkedAsATree)
{
    Views();
    // Items under collapsed parents count as well.
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(Next(TVGN_ROOT), device);
    EXPECT_EQ(Next(TVGN_NEXT, device), diagnosis);
    EXPECT_EQ(Next(TVGN_NEXT, diagnosis), nullptr);
    EXPECT_EQ(Next(TVGN_PREVIOUS, diagnosis), device);
    EXPECT_EQ(Next(TVGN_CHILD, device), setup);
    // Without an item, the child asked for is the first root item.
    EXPECT_EQ(Next(TVGN_CHILD, nullptr), device);
    EXPECT_EQ(Next(TVGN_PARENT, process), device);
    EXPECT_EQ(Next(TVGN_PARENT, device), nullptr);
    HTREEITEM first = Add(L"Overview", TVI_ROOT, 6, TVI_FIRST);
    EXPECT_EQ(Next(TVGN_ROOT), first);
    // Inserted after Setup, so it comes between Setup and Process.
    HTREEITEM between = Add(L"Measurement", device, 7, setup);
    EXPECT_EQ(Next(TVGN_NEXT, setup), between);
    // Sorted insertion by text, without regard to case, among sorted siblings.
    HTREEITEM trends = Add(L"trends", diagnosis, 8, TVI_SORT);
    HTREEITEM alarms = Add(L"Alarms", diagnosis, 9, TVI_SORT);
    EXPECT_EQ(Next(TVGN_CHILD, diagnosis), alarms);
    EXPECT_EQ(Next(TVGN_NEXT, alarms), history);
    EXPECT_EQ(Next(TVGN_NEXT, history), trends);
    // A parent or sibling that is not the tree's gives no item.
    EXPECT_EQ(Add(L"x", reinterpret_cast<HTREEITEM>(static_cast<std::uintptr_t>(9999))), nullptr);
    // History is an item of the tree, but a child of Diagnosis and not of Device, so it cannot be
    // the place for an insertion there.
    EXPECT_EQ(Add(L"x", device, 0, history), nullptr);
    TVITEMW item;
    item.mask = TVIF_PARAM | TVIF_IMAGE | TVIF_CHILDREN;
    item.hItem = device;
    ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(item.lParam, 1);
    // A flag and not a number: Device has three children by now, Setup, Measurement and Process.
    EXPECT_EQ(item.cChildren, 1);
    // A made-up handle is looked up and turned down instead of being followed.
    item.hItem = reinterpret_cast<HTREEITEM>(static_cast<std::uintptr_t>(9999));
    EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(Text(process), L"Process");
    TVITEMW change;
    // The mask names the fields to change, here the text and the two pictures. The parameter is
    // not among them.
    change.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    change.hItem = process;
    change.pszText = const_cast<LPWSTR>(L"Process values");
    change.iImage = 2;
    change.iSelectedImage = 3;
    ASSERT_TRUE(SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&change)));
    EXPECT_EQ(Text(process), L"Process values");
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    item.hItem = process;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(item.iImage, 2);
    EXPECT_EQ(item.iSelectedImage, 3);
}

TEST_F(TreeViewTest, SelectingAsksWithBothItemsAndARefusalKeepsTheOldSelection)
{
    Views();
    ASSERT_TRUE(Select(history)); // its parent is collapsed: it is expanded
    EXPECT_TRUE(Expanded(diagnosis));
    // One selection sends two notifications, first the question and then the news.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].code, TVN_SELCHANGINGW);
    // A selection made by a message has no known cause, unlike those by mouse and keyboard in the
    // later tests.
    EXPECT_EQ(changes[0].action, TVC_UNKNOWN);
    EXPECT_EQ(changes[0].oldItem, nullptr);
    EXPECT_EQ(changes[0].newItem, history);
    // The notification carries the item's parameter, the 5 given to History, so the parent need
    // not ask for it.
    EXPECT_EQ(changes[0].newParam, 5);
    EXPECT_EQ(changes[0].caret, nullptr); // asked before the change
    EXPECT_EQ(changes[1].code, TVN_SELCHANGEDW);
    EXPECT_EQ(changes[1].caret, history); // told after it
    EXPECT_EQ(host.notes[0].id, 3u);
    EXPECT_EQ(host.notes[0].from, tree);

    changes.clear();
    refuse = true;
    EXPECT_FALSE(Select(setup));
    EXPECT_EQ(Caret(), history);
    // The question went out, but no TVN_SELCHANGEDW followed the refusal.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].oldItem, history);
    EXPECT_EQ(changes[0].newItem, setup);
    EXPECT_FALSE(Expanded(device)); // nothing was done for the refused selection

    // Selecting the selected item again asks nobody.
    changes.clear();
    // It still reports success, since the item wanted is the selected one.
    EXPECT_TRUE(Select(history));
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(history), TVIS_SELECTED),
              static_cast<LRESULT>(TVIS_SELECTED));
}

TEST_F(TreeViewTest, CollapsingAParentOfTheSelectionSelectsTheParent)
{
    Views();
    // Selecting Process expands Device, which is what makes the collapse below possible.
    Select(process);
    changes.clear();
    EXPECT_TRUE(SendMessageW(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(device)));
    EXPECT_FALSE(Expanded(device));
    // The selection must not stay on a hidden item, so it moves up to the item that was collapsed.
    EXPECT_EQ(Caret(), device);
    // The move is an ordinary selection change: the parent is asked and then told.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].oldItem, process);
    EXPECT_EQ(changes[0].newItem, device);
    // An item without children cannot expand.
    EXPECT_FALSE(SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(setup)));
    EXPECT_TRUE(SendMessageW(tree, TVM_EXPAND, TVE_TOGGLE, reinterpret_cast<LPARAM>(device)));
    EXPECT_TRUE(Expanded(device));
}

TEST_F(TreeViewTest, DeletingTheSelectedItemLeavesNoSelectionAndTellsNobody)
{
    Views();
    Select(setup);
    changes.clear();
    // Takes its two children along, one of them the selected item: 5 - 3 = 2 items are left.
    EXPECT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(device)));
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(Caret(), nullptr);
    EXPECT_EQ(Next(TVGN_ROOT), diagnosis);
    EXPECT_TRUE(changes.empty());
    // The handle of a deleted item is no longer known, so the call fails instead of deleting
    // something else.
    EXPECT_FALSE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(setup))); // gone with its parent
    // TVI_ROOT stands for the whole tree and empties it.
    EXPECT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(Next(TVGN_ROOT), nullptr);
}

TEST_F(TreeViewTest, RowsAreIndentedByLevelAndHitTestsNameThePartUnderThePoint)
{
    Views();
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(device));
    EXPECT_EQ(SendMessageW(tree, TVM_GETITEMHEIGHT, 0, 0), 16);
    // Positions follow from these two sizes: a row starts at its number times 16, a text at 19 for
    // the root level and 19 more for the level below.
    EXPECT_EQ(SendMessageW(tree, TVM_GETINDENT, 0, 0), 19);
    const HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    const RECT top = Rect(device);
    EXPECT_EQ(top.left, 19); // one column for the root's lines and buttons
    EXPECT_EQ(top.top, 0);
    EXPECT_EQ(top.bottom, 16);
    // The text's rectangle is 4 pixels wider than the text itself.
    EXPECT_EQ(top.right - top.left, platform::controls::TextWidth(font, L"Device") + 4);
    const RECT child = Rect(process);
    EXPECT_EQ(child.left, 38);
    // Device and Setup are above it, so Process is row 2 and starts at 2 * 16 = 32.
    EXPECT_EQ(child.top, 32);
    const RECT row = Rect(process, false);
    // The whole row ignores the indent and the text and runs across the full client width.
    EXPECT_EQ(row.left, 0);
    EXPECT_EQ(row.right, 200);
    // Not shown while its parent is collapsed.
    RECT hidden{};
    // The handle is passed as in Rect(), which cannot be used because it expects success.
    // Diagnosis was not expanded.
    std::memcpy(static_cast<void*>(&hidden), &history, sizeof history);
    EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&hidden)));

    // Four rows are shown: Device, Setup, Process and Diagnosis, 64 pixels in all. So y = 21 is in
    // row 1, y = 40 in row 2, and y = 140 is below the last one. The same x = 9 is the button for
    // Device but mere indent for Setup, and x = 30 before Process is indent too, since an item
    // without children has no button.
    const struct {
        POINT point;
        UINT flags;
        HTREEITEM item;
    } cases[] = {
        {{25, 5}, TVHT_ONITEMLABEL, device},    {{190, 5}, TVHT_ONITEMRIGHT, device},
        {{9, 5}, TVHT_ONITEMBUTTON, device},    {{9, 21}, TVHT_ONITEMINDENT, setup},
        {{30, 40}, TVHT_ONITEMINDENT, process}, {{40, 40}, TVHT_ONITEMLABEL, process},
        {{40, 140}, TVHT_NOWHERE, nullptr},     {{40, -3}, TVHT_ABOVE, nullptr},
        {{-3, 10}, TVHT_TOLEFT, nullptr},
    };
    // The result is the item and the structure gets the part that was hit, so both are compared.
    // The point is printed to tell which case failed.
    for (const auto& c : cases) {
        TVHITTESTINFO hit;
        hit.pt = c.point;
        const auto found =
            reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
        EXPECT_EQ(found, c.item) << c.point.x << "," << c.point.y;
        EXPECT_EQ(hit.flags, c.flags) << c.point.x << "," << c.point.y;
    }
}

TEST_F(TreeViewTest, TheMouseSelectsExpandsWithTheButtonAndTakesTheFocus)
{
    // The clicks are placed in time by hand, a second apart, so the outcome does not depend on how
    // fast the test runs.
    auto clock = std::make_shared<platform::ManualClock>(1000);
    platform::ScopedClockForTesting useClock(clock);
    Views();
    // On the text of Device, which starts at 19 in row 0.
    ui::Click(tree, POINT{25, 5});
    Pump();
    EXPECT_EQ(GetFocus(), tree);
    EXPECT_EQ(Caret(), device);
    // Asked and told, as with a message, but with the mouse as the cause.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].action, TVC_BYMOUSE);
    clock->Advance(1000);
    changes.clear();
    // The button column of row 0. A click there expands the item and leaves the selection alone,
    // so no notification is recorded.
    ui::Click(tree, POINT{9, 8}); // the button
    Pump();
    EXPECT_TRUE(Expanded(device));
    EXPECT_TRUE(changes.empty());
    clock->Advance(1000);
    // Right of 38, where the texts of the second level start, and in the middle of row 1.
    ui::Click(tree, POINT{45, 16 + 8}); // Setup, now shown below Device
    Pump();
    EXPECT_EQ(Caret(), setup);
    clock->Advance(1000);
    // A double click on a parent's text toggles it.
    ui::Click(tree, POINT{25, 3 * 16 + 8}, ui::Button::Left, 2);
    Pump();
    // With Device open Diagnosis is row 3, at 48 to 64. The double click both selects and expands
    // it.
    EXPECT_EQ(Caret(), diagnosis);
    EXPECT_TRUE(Expanded(diagnosis));
}

TEST_F(TreeViewTest, ArrowKeysWalkTheShownItemsAndOpenOrCloseParents)
{
    Views();
    Select(device);
    // Keys go to the window with the focus, so it has to be set before the steps.
    SetFocus(tree);
    changes.clear();
    struct Step {
        int key;
        HTREEITEM caret;
        bool deviceOpen;
    };
    // The steps build on each other. Right opens a closed parent and, pressed again, goes to its
    // first child. Left goes from a child to its parent and then closes the parent. Down and Up
    // pass over hidden items: with Device closed, Down leads straight to Diagnosis. End and Home
    // go to the last and first item.
    const Step steps[] = {
        {VK_DOWN, diagnosis, false}, {VK_UP, device, false},     {VK_RIGHT, device, true},
        {VK_RIGHT, setup, true},     {VK_DOWN, process, true},   {VK_LEFT, device, true},
        {VK_LEFT, device, false},    {VK_END, diagnosis, false}, {VK_HOME, device, false},
    };
    for (const Step& s : steps) {
        ui::Key(s.key);
        Pump();
        EXPECT_EQ(Caret(), s.caret) << s.key;
        EXPECT_EQ(Expanded(device), s.deviceOpen) << s.key;
    }
    // The first change came from the first Down key.
    EXPECT_EQ(changes.front().action, TVC_BYKEYBOARD);
    // The tree claims arrow keys and characters, which a dialog would otherwise use for moving
    // between its controls.
    EXPECT_EQ(SendMessageW(tree, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTCHARS);
}

TEST_F(TreeViewTest, ARightClickSendsNmRClickAndThenTheContextMenuUnlessTheParentHandledIt)
{
    Views();
    bool handled = false;
    // This handler replaces the one from SetUp, so changes stays empty in this test. It holds
    // handled by reference, and setting the flag later changes its answer.
    host.onMessage = [&](UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == NM_RCLICK) {
            result = handled ? 1 : 0;
            return true;
        }
        return false;
    };
    // y = 21 is in row 1, which is Diagnosis while Device is collapsed.
    ui::Click(tree, POINT{25, 21}, ui::Button::Right);
    Pump();
    // Answered with 0, the note is followed by the context menu message. No selection note is
    // among the two.
    ASSERT_EQ(host.notes.size(), 2u);
    EXPECT_EQ(host.notes[0].code, NM_RCLICK);
    EXPECT_EQ(host.notes[0].from, tree);
    EXPECT_EQ(host.notes[1].message, static_cast<UINT>(WM_CONTEXTMENU));
    EXPECT_EQ(host.notes[1].from, tree);
    // A right click takes the focus as a left one does.
    EXPECT_EQ(GetFocus(), tree);
    host.Clear();
    handled = true;
    ui::Click(tree, POINT{25, 21}, ui::Button::Right);
    Pump();
    // The answer 1 says that the parent dealt with the click, so the context menu message is left
    // out.
    EXPECT_EQ(host.notes.size(), 1u);
}

TEST_F(TreeViewTest, ManyItemsScrollWithTheBarTheWheelAndEnsureVisible)
{
    std::vector<HTREEITEM> items;
    for (int i = 0; i < 30; ++i)
        items.push_back(Add((L"Parameter " + std::to_wstring(i)).c_str()));
    // Only whole rows count: 150 / 16 gives 9, and the 6 pixels left over show part of a tenth.
    EXPECT_EQ(SendMessageW(tree, TVM_GETVISIBLECOUNT, 0, 0), 150 / 16);
    // The tree was created without a scroll bar and adds it once the 30 rows no longer fit into 9.
    EXPECT_TRUE(GetWindowLongW(tree, GWL_STYLE) & static_cast<LONG>(WS_VSCROLL));
    EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), items[0]);
    ui::Wheel(tree, POINT{50, 50}, -WHEEL_DELTA);
    Pump();
    // One notch of the wheel towards the user scrolls three rows, and the bar counts in rows too.
    EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), items[3]);
    EXPECT_EQ(GetScrollPos(tree, SB_VERT), 3);
    SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(items[25]));
    const RECT r = Rect(items[25]);
    RECT client;
    GetClientRect(tree, &client);
    // Both edges are checked: the row must be wholly in view and not just touch the client area.
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.bottom, client.bottom);
    SendMessageW(tree, WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), items[0]);
    Select(items[29]); // the selection is brought into view
    EXPECT_LE(Rect(items[29]).bottom, client.bottom);
}

TEST_F(TreeViewTest, ButtonsLinesPicturesAndTheSelectionAreDrawn)
{
    // Picture 0 is green and goes to the root items, picture 1 is red and goes to the children, so
    // a pixel tells the level as well.
    HIMAGELIST images = SolidImages({RGB(0, 150, 0), RGB(200, 0, 0)});
    SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    device = Add(L"Device", TVI_ROOT, 1, TVI_LAST, 0);
    setup = Add(L"Setup", device, 2, TVI_LAST, 1);
    process = Add(L"Process", device, 3, TVI_LAST, 1);
    diagnosis = Add(L"Diagnosis", TVI_ROOT, 4, TVI_LAST, 0);
    Add(L"History", diagnosis, 5);
    // Device open and Diagnosis closed give one minus and one plus to look at.
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(device));
    Select(setup);
    platform::RenderedImage image = platform::RenderWindow(tree);
    const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    // The root's button: a grey box with a minus (expanded), the other one a plus.
    EXPECT_EQ(image.Pixel(5, 4), grey);
    // The middle of the button, where the stroke of the sign passes.
    EXPECT_EQ(image.Pixel(9, 8), GetSysColor(COLOR_WINDOWTEXT));
    // Two pixels higher the minus has nothing, so the inside of the box shows.
    EXPECT_EQ(image.Pixel(9, 6), GetSysColor(COLOR_WINDOW));
    // The same spot in row 3, the button of Diagnosis. There it is the upright stroke of the plus.
    EXPECT_EQ(image.Pixel(9, 3 * 16 + 6), GetSysColor(COLOR_WINDOWTEXT));
    // Dotted lines: the root column down to the next root item, the child's stub.
    int dots = 0;
    // Follows the line in the root column past the two child rows, 32 pixels from below Device to
    // Diagnosis. Every second pixel is a dot, which makes about 16, and the limits leave room for
    // 2 either way.
    for (int y = 16; y < 48; ++y)
        dots += image.Pixel(9, y) == grey ? 1 : 0;
    EXPECT_GE(dots, 14);
    EXPECT_LE(dots, 18);
    // Pictures at each level, the selected item's text on the face colour (no focus yet).
    EXPECT_EQ(image.Pixel(19 + 8, 8), RGB(0, 150, 0));
    // The picture of a child starts at 38, one indent further right, and 8 more is inside it.
    EXPECT_EQ(image.Pixel(38 + 8, 16 + 8), RGB(200, 0, 0));
    // Asked from the tree, because with pictures the text no longer starts at the indent.
    const RECT selected = Rect(setup);
    EXPECT_EQ(image.Pixel(selected.left + 1, selected.top + 1), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(CompareGolden(image, "tree"), "");
    // With the focus the same selection changes to the highlight colours, so the window is
    // rendered again.
    SetFocus(tree);
    image = platform::RenderWindow(tree);
    EXPECT_EQ(image.Pixel(selected.left + 1, selected.top + 2), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(Count(image, selected, GetSysColor(COLOR_HIGHLIGHTTEXT)) > 10, true);
    // Disabled: no highlight, grey text.
    EnableWindow(tree, FALSE);
    image = platform::RenderWindow(tree);
    // Setup is still selected, but a disabled tree does not show it in the highlight colour.
    EXPECT_EQ(Count(image, selected, GetSysColor(COLOR_HIGHLIGHT)), 0);
    // No dark pixel is left in the text, and the grey count below shows that the text was drawn
    // all the same.
    EXPECT_EQ(CountDark(image, Rect(device)), 0);
    EXPECT_GT(Count(image, Rect(device), grey), 10);
    // The list belongs to the test. It goes after the last rendering, as the tree draws its
    // pictures from it.
    ImageList_Destroy(images);
}

TEST_F(TreeViewTest, ADisabledTreeIsDrawnOnTheFaceColourWithGreyTextAndSigns)
{
    Views();
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(device));
    // The selection is made without giving the focus, so the highlight colour must be absent in
    // both cases.
    Select(setup);
    // Taken once before the loop, as enabling or disabling the tree does not move its items.
    const RECT deviceText = Rect(device);
    const RECT setupText = Rect(setup);
    RECT client{};
    GetClientRect(tree, &client);
    struct Case {
        BOOL enabled;
        COLORREF background;
        COLORREF ink; // of the texts and the buttons' signs
    };
    // Enabled comes first. The same places are checked in both cases, so the second one shows what
    // disabling changes.
    const Case cases[] = {
        {TRUE, GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT)},
        {FALSE, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_GRAYTEXT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.enabled ? "enabled" : "disabled");
        EnableWindow(tree, c.enabled);
        const platform::RenderedImage image = platform::RenderWindow(tree);
        // Four rows end at 64, far above this corner of the client area.
        EXPECT_EQ(image.Pixel(client.right - 5, client.bottom - 5), c.background) << "below the items";
        EXPECT_EQ(image.Pixel(deviceText.right + 10, deviceText.top + 2), c.background) << "beside an item";
        // Above the stroke of the minus, so the background shows through the box and must change
        // with the tree.
        EXPECT_EQ(image.Pixel(9, 6), c.background) << "inside the root's button";
        EXPECT_EQ(image.Pixel(9, 8), c.ink) << "the button's minus";
        EXPECT_GT(Count(image, deviceText, c.ink), 10) << "an item's text";
        // Dark pixels are there exactly when the tree is enabled, so grey text cannot be black
        // text with a few grey pixels.
        EXPECT_EQ(CountDark(image, deviceText) > 0, c.enabled != FALSE);
        EXPECT_EQ(Count(image, setupText, GetSysColor(COLOR_HIGHLIGHT)), 0) << "not focused: no highlight";
    }
}

} // namespace
