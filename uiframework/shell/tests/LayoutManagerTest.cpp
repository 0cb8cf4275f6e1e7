// The layout managers with fake items: positions, label widths, extents and divider lines of each
// manager, arranged at an offset and twice, and items whose column or span lies outside the columns.
#include "uiframework/shell/ApplicationViewLayout.h"
#include "uiframework/shell/DoubleColumnLayout.h"
#include "uiframework/shell/DummyLayout.h"
#include "uiframework/shell/LayoutItem.h"
#include "uiframework/shell/LayoutManagerFactory.h"
#include "uiframework/shell/MultiColumnLayout.h"
#include "uiframework/shell/SingleColumnLayout.h"
#include "uiframework/shell/tests/ShellFakes.h"

#include "platform/controls/StaticControl.h"
#include "platform/ui/Render.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace {

using namespace shelltest;

// A control as the managers see it: its size and layout values, and what the manager did to it.
class FakeItem : public ILayoutItem {
public:
    // The defaults describe an ungrouped item in column 0, one column wide, that starts a new row,
    // so a test names only the values that matter to it.
    FakeItem(int width, int height, int column = 0, int span = 1, bool newRow = true, int group = 0,
             FdtControlKind kind = FdtControlKind::Other)
        : size{width, height}, column(column), span(span), newRow(newRow), group(group), kind(kind)
    {
    }
    SIZE GetSize() override { return size; }
    POINT GetPosition() override { return position; }
    void SetPosition(int x, int y) override
    {
        // The position is stored for the checks, while the counter and the call list show how
        // often and in which order the manager acted.
        position = POINT{x, y};
        ++positioned;
        calls.push_back("SetPosition");
    }
    int GetGroupType() override { return group; }
    void OnPositioned() override { calls.push_back("OnPositioned"); }
    bool GetNewRow() override { return newRow; }
    void SetNewRow(bool value) override { newRow = value; }
    int GetColumn() override { return column; }
    void SetColumn(int value) override { column = value; }
    int GetColumnSpan() override { return span; }
    void SetLabelWidth(int width) override { labelWidth = width; }
    FdtControlKind GetControlKind() override { return kind; }

    SIZE size;
    int column;
    int span;
    bool newRow;
    int group;
    FdtControlKind kind;
    POINT position;
    // Starts at -1, a width no expectation here asks for, so an item whose label width was left
    // unset does not pass by chance.
    int labelWidth = -1;
    int positioned = 0;
    std::vector<std::string> calls;
};

// A view with a window of its own that records the scroll sizes the managers report.
class LayoutView : public FakeView, public IApplicationViewLayout {
public:
    LayoutView(CallLog& log, HWND window) : FakeView(log, "view", window) {}
    // The tests own their managers and hand them this view through SetParent or the factory, so
    // the view has none to return.
    ILayoutManager* GetLayoutManager() override { return nullptr; }
    void SetLayoutManager(ILayoutManager*) override {}
    // Each report is appended and none replaced, so tests can read the latest one and also count
    // them.
    void SetScrollSize(SIZE extent) override { extents.push_back(extent); }
    std::vector<SIZE> extents;
};

// A divider's rectangle in its parent's client coordinates, the same system the item positions
// use. GetWindowRect gives screen coordinates, and the mapping treats the rectangle as two points,
// hence the 2.
RECT Placed(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class LayoutManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        window = CreateTestWindow(WS_OVERLAPPED | WS_CLIPCHILDREN, 0, 0, 600, 400);
        ASSERT_NE(window, nullptr);
        view = std::make_unique<LayoutView>(log, window);
    }
    void TearDown() override
    {
        // The view goes before the window whose handle it was given. Managers are locals of the
        // test body and are gone by now, so their divider lines were destroyed while the parent
        // window still existed.
        view.reset();
        DestroyWindow(window);
        Pump();
    }
    // Builds a manager ready to arrange: parent first, then the divider setting, then the items.
    // The manager gets the addresses of the vector's elements, so the vector must outlive it and
    // must not grow afterwards.
    template <class Manager> std::unique_ptr<Manager> Make(std::vector<FakeItem>& items, bool divider = false)
    {
        auto manager = std::make_unique<Manager>();
        manager->SetParent(view.get());
        // Only the double and multi column managers have the divider interface; for the others the
        // call is not compiled and the argument has no effect.
        if constexpr (std::is_base_of_v<IColumnLayoutManager, Manager>)
            manager->SetVerticalDivider(divider);
        for (FakeItem& item : items)
            manager->AddItem(&item);
        // Each manager also gets a null item. It must add neither a row nor a gap, so the expected
        // numbers in the tests are those of the real items alone.
        manager->AddItem(nullptr);
        return manager;
    }
    // The last reported extent, or -1 by -1 if nothing was reported, which no test expects.
    SIZE Extent() const { return view->extents.empty() ? SIZE{-1, -1} : view->extents.back(); }

    CallLog log;
    HWND window = nullptr;
    std::unique_ptr<LayoutView> view;
};

void ExpectAt(const FakeItem& item, int x, int y, int labelWidth, const char* what)
{
    EXPECT_EQ(item.position.x, x) << what;
    EXPECT_EQ(item.position.y, y) << what;
    EXPECT_EQ(item.labelWidth, labelWidth) << what;
}

// Items start at x 22 and y 20 with a gap of 8: 20 + 30 + 8 = 58, then 58 + 20 + 8 = 86. The
// height ends at the last item, 86 + 40 = 126. The width is 22 plus the widest item, 22 + 150 =
// 172, and each item receives it as label width.
TEST_F(LayoutManagerTest, SingleColumnStacksUngroupedItemsWithAGapBelowEachButTheLast)
{
    std::vector<FakeItem> items{{100, 30}, {150, 20}, {80, 40}};
    auto manager = Make<CSingleColumnLayout>(items);
    manager->Arrange(nullptr);
    ExpectAt(items[0], 22, 20, 172, "first");
    ExpectAt(items[1], 22, 58, 172, "second");
    ExpectAt(items[2], 22, 86, 172, "third");
    EXPECT_EQ(Extent().cx, 172);
    EXPECT_EQ(Extent().cy, 126);
}

// Only neighbours with the same nonzero group share a row. The fourth item has group 5 again but
// follows an ungrouped one, so it starts afresh. All items ask for a new row, yet the second joins
// the first, so this manager goes by the group and not by that flag.
TEST_F(LayoutManagerTest, SingleColumnPutsConsecutiveItemsOfOneGroupInOneRowAsHighAsItsHighestItem)
{
    std::vector<FakeItem> items{
        {100, 30, 0, 1, true, 5}, {60, 50, 0, 1, true, 5}, {70, 20}, {40, 10, 0, 1, true, 5}, {30, 10, 0, 1, true, 6}};
    auto manager = Make<CSingleColumnLayout>(items);
    manager->Arrange(nullptr);
    EXPECT_EQ(items[0].position.x, 22);
    EXPECT_EQ(items[0].position.y, 20);
    EXPECT_EQ(items[1].position.x, 22 + 100 + 22) << "joins the row of the first";
    EXPECT_EQ(items[1].position.y, 20);
    EXPECT_EQ(items[2].position.y, 20 + 50 + 8) << "below the row's highest item";
    EXPECT_EQ(items[3].position.x, 22) << "a group after an ungrouped item starts a row";
    EXPECT_EQ(items[3].position.y, 78 + 20 + 8);
    EXPECT_EQ(items[4].position.x, 22) << "another group starts a row";
    EXPECT_EQ(items[4].position.y, 106 + 10 + 8);
    // The widest row counts, not the widest item: the two items of the first row with the gap
    // between them reach 204.
    EXPECT_EQ(Extent().cx, 22 + 100 + 22 + 60);
    EXPECT_EQ(Extent().cy, 124 + 10);
}

// Captions are left out when the width is worked out: 22 + 120 = 142 although the caption is 400
// wide. The width is handed out afterwards, so the caption gets 142 as well.
TEST_F(LayoutManagerTest, SingleColumnCaptionDoesNotWidenTheExtentYetReceivesItsWidth)
{
    std::vector<FakeItem> items{{400, 20, 0, 1, true, 0, FdtControlKind::Caption}, {100, 20}, {120, 20}};
    auto manager = Make<CSingleColumnLayout>(items);
    manager->Arrange(nullptr);
    EXPECT_EQ(Extent().cx, 142);
    for (const FakeItem& item : items)
        EXPECT_EQ(item.labelWidth, 142);
}

// The right column starts 110 after the width of the left one, 120 + 110 = 230. An item that asks
// for a new row goes below both columns, even if its own column is free there: the second item
// lands at 20 + 30 + 8 = 58. The fourth does not ask for one and shares y 86 with the third.
TEST_F(LayoutManagerTest, DoubleColumnPlacesTheRightColumnAfterTheWidestLeftItem)
{
    std::vector<FakeItem> items{{100, 30, 0}, {140, 20, 1}, {120, 20, 0}, {90, 25, 1, 1, false}, {50, 10, 0}};
    auto manager = Make<CDoubleColumnLayout>(items);
    manager->Arrange(nullptr);
    // w0 = 120, w1 = 140: the right column at 230.
    ExpectAt(items[0], 22, 20, 120, "left, first row");
    ExpectAt(items[1], 230, 58, 140, "right, below both columns");
    ExpectAt(items[2], 22, 86, 120, "left, new row");
    ExpectAt(items[3], 230, 86, 140, "right, beside the item before it");
    ExpectAt(items[4], 22, 119, 120, "left, below the taller of the two");
    EXPECT_EQ(Extent().cx, 230 + 140 + 100);
    // Unlike the single column, the height keeps the gap below the last item: 119 + 10 + 8 = 137.
    EXPECT_EQ(Extent().cy, 137);
    EXPECT_EQ(manager->GetDividerWindow(), nullptr) << "no divider unless asked for";
}

// Left items do not enter the reported width: 122 is also what this manager reports without items.
// The height still counts them: 20 + 20 + 8 + 20 + 8 = 76.
TEST_F(LayoutManagerTest, DoubleColumnWithOnlyLeftItemsReportsTheWidth122)
{
    std::vector<FakeItem> items{{300, 20}, {200, 20}};
    auto manager = Make<CDoubleColumnLayout>(items);
    manager->Arrange(nullptr);
    EXPECT_EQ(Extent().cx, 122);
    EXPECT_EQ(Extent().cy, 76);
}

TEST_F(LayoutManagerTest, DoubleColumnDividerIsAnEtchedLineHalfWayToTheRightColumnMadeAfreshEachTime)
{
    // The left items are 120 and 100 wide, so the left column ends at 22 + 120 = 142 and the right
    // one starts at 230; the line at 186 is the middle between them. The third item starts at 58
    // and ends the column at 58 + 30 + 8 = 96.
    std::vector<FakeItem> items{{120, 30, 0}, {140, 20, 1, 1, false}, {100, 30, 0}};
    auto manager = Make<CDoubleColumnLayout>(items, true);
    EXPECT_TRUE(manager->HasVerticalDivider());
    manager->Arrange(nullptr);
    const HWND first = manager->GetDividerWindow();
    ASSERT_NE(first, nullptr);
    wchar_t name[32] = {};
    GetClassNameW(first, name, 32);
    EXPECT_STREQ(name, WC_STATIC);
    EXPECT_EQ(GetParent(first), window);
    const LONG_PTR style = GetWindowLongPtrW(first, GWL_STYLE);
    // The static control's kind is a number within the masked bits and not a flag of its own, so
    // it has to be compared after masking.
    EXPECT_EQ(style & SS_TYPEMASK, static_cast<LONG_PTR>(SS_ETCHEDVERT));
    EXPECT_TRUE(style & WS_VISIBLE);
    EXPECT_TRUE(style & WS_CLIPCHILDREN);
    // The line is one pixel wide, from 186 to 187, and runs from the first row's top to the bottom
    // of the columns.
    const RECT placed = Placed(first);
    EXPECT_EQ(placed.left, 120 + 66);
    EXPECT_EQ(placed.right, 120 + 67);
    EXPECT_EQ(placed.top, 20);
    EXPECT_EQ(placed.bottom, 96) << "as high as the longer column";

    // The picture: the etched line's dark pen at w0 + 66 down the columns; the line is one pixel wide,
    // so its light pen falls outside it.
    ShowWindow(window, SW_SHOW);
    const platform::RenderedImage picture = platform::RenderWindow(window);
    // The picture is written only when the environment variable names a folder; the checks below
    // read the image in memory and do not depend on it.
    if (const char* folder = std::getenv("ZELK_PICTURE_DIR"))
        picture.WritePng(std::string(folder) + "/double-column-divider.png");
    // The samples lie in the middle and near both ends of the line. Its bottom of 96 is exclusive,
    // so row 95 is the last one drawn and row 97 must show the plain background.
    EXPECT_EQ(picture.Pixel(186, 50), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(picture.Pixel(186, 21), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(picture.Pixel(186, 95), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(picture.Pixel(187, 50), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(picture.Pixel(186, 97), GetSysColor(COLOR_BTNFACE)) << "nothing below the longer column";
    EXPECT_EQ(picture.Pixel(186, 10), GetSysColor(COLOR_BTNFACE)) << "nothing above the first row";

    // A second run has to replace the line and not add one: the old handle must be dead and the
    // manager must hold a live one.
    manager->Arrange(nullptr);
    EXPECT_FALSE(IsWindow(first)) << "the line of the earlier run is gone";
    const HWND second = manager->GetDividerWindow();
    ASSERT_TRUE(IsWindow(second));
    // The parent window still exists at this point, so it is the manager's destructor that
    // destroys the line and not the parent's own clean-up.
    manager.reset();
    EXPECT_FALSE(IsWindow(second)) << "the manager takes its line with it";
}

// Neighbouring columns are 44 apart: 22 + 100 + 44 = 166 and 166 + 80 + 44 = 290. An item that
// spans columns gets their widths and the gaps between them as label width, here 100 + 44 + 80 =
// 224, even though it is only 50 wide itself.
TEST_F(LayoutManagerTest, MultiColumnPlacesColumnsSideBySideAndSpansAddTheirGaps)
{
    std::vector<FakeItem> items{{100, 30, 0},          {80, 20, 1, 1, false},
                                {60, 20, 2, 1, false}, {50, 40, 0, 2},
                                {70, 20, 2, 1, false}, {10, 10, 0, 1, true, 0, FdtControlKind::Caption}};
    auto manager = Make<CMultiColumnLayout>(items, true);
    manager->Arrange(nullptr);
    // w = 100, 80, 70; x = 22, 166, 290.
    ExpectAt(items[0], 22, 20, 100, "column 0");
    ExpectAt(items[1], 166, 20, 80, "column 1 beside it");
    ExpectAt(items[2], 290, 20, 70, "column 2 beside it");
    ExpectAt(items[3], 22, 58, 100 + 80 + 44, "spanning two columns, below the lowest");
    ExpectAt(items[4], 290, 58, 70, "column 2 beside the span: only column 0 grew");
    // The new row starts below the spanning item, the tallest of its row: 58 + 40 + 8 = 106.
    ExpectAt(items[5], 22, 106, 100, "a caption takes no part in the column's width");
    // The width is the sum of the columns, 44 for each gap between them and 21 more: 359. The
    // height keeps the last gap: 106 + 10 + 8 = 124.
    EXPECT_EQ(Extent().cx, 100 + 80 + 44 + 70 + 44 + 21);
    EXPECT_EQ(Extent().cy, 124);

    const auto& columns = manager->Columns();
    ASSERT_EQ(columns.size(), 3u);
    ASSERT_NE(columns[0]->divider, nullptr);
    ASSERT_NE(columns[1]->divider, nullptr);
    EXPECT_EQ(columns[2]->divider, nullptr) << "no line after the last column";
    const RECT first = Placed(columns[0]->divider);
    // Each line stands in the middle of the 44 between two columns, 22 after the column on its
    // left: 144 for the first and 166 + 80 + 22 = 268 for the second.
    EXPECT_EQ(first.left, 22 + 100 + 22);
    EXPECT_EQ(first.top, 40) << "an item spans two columns";
    EXPECT_EQ(first.bottom, 124);
    EXPECT_EQ(Placed(columns[1]->divider).left, 166 + 80 + 22);
}

TEST_F(LayoutManagerTest, ArrangingTwiceGivesTheSameResultAndLeavesOneSetOfLines)
{
    std::vector<FakeItem> items{{100, 30, 0}, {80, 20, 1, 1, false}, {60, 20, 0}};
    auto multi = Make<CMultiColumnLayout>(items, true);
    multi->Arrange(nullptr);
    // A copy of the items after the first run. The manager goes on changing the originals, so the
    // two can be compared after the second run; widths or heights carried over from the first
    // would show up here.
    const std::vector<FakeItem> once = items;
    const SIZE extent = Extent();
    const HWND line = multi->Columns()[0]->divider;
    const RECT placed = Placed(line);
    multi->Arrange(nullptr);
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].position.x, once[i].position.x);
        EXPECT_EQ(items[i].position.y, once[i].position.y);
        EXPECT_EQ(items[i].labelWidth, once[i].labelWidth);
    }
    EXPECT_EQ(Extent().cx, extent.cx);
    EXPECT_EQ(Extent().cy, extent.cy);
    // The old handle must be dead while the new line stands in the same place, so repeated runs do
    // not pile up windows in the view.
    EXPECT_FALSE(IsWindow(line));
    const RECT again = Placed(multi->Columns()[0]->divider);
    EXPECT_EQ(again.left, placed.left);
    EXPECT_EQ(again.bottom, placed.bottom);
}

// The offset is subtracted from each position, so items can land at negative coordinates: 22 - 5 =
// 17 and 20 - 30 = -10. The extent describes the whole content and stays as it would be at offset
// zero.
TEST_F(LayoutManagerTest, AnOffsetMovesItemsAndLinesButNotTheExtent)
{
    SIZE offset{5, 30};
    std::vector<FakeItem> items{{100, 30, 0}, {80, 20, 1, 1, false}};
    auto single = Make<CSingleColumnLayout>(items);
    single->Arrange(&offset);
    EXPECT_EQ(items[0].position.x, 17);
    EXPECT_EQ(items[0].position.y, -10);
    // The unshifted height: 20 + 30 + 8 + 20 = 78.
    EXPECT_EQ(Extent().cy, 78);

    // The same items go to a second and then a third manager. That works because managers only
    // point to them and each run sets the positions afresh; Extent reads whichever manager
    // reported last.
    auto two = Make<CDoubleColumnLayout>(items, true);
    two->Arrange(&offset);
    // Here the left column is 100 wide, so the right one starts at 100 + 110 = 210 and the line
    // stands at 100 + 66 = 166, both before the offset is taken off.
    EXPECT_EQ(items[1].position.x, 210 - 5);
    EXPECT_EQ(items[1].position.y, 20 - 30);
    EXPECT_EQ(Placed(two->GetDividerWindow()).left, 166 - 5);
    EXPECT_EQ(Placed(two->GetDividerWindow()).top, -10);
    EXPECT_EQ(Extent().cx, 210 + 80 + 100);

    auto multi = Make<CMultiColumnLayout>(items, true);
    multi->Arrange(&offset);
    EXPECT_EQ(items[1].position.x, 166 - 5);
    EXPECT_EQ(items[1].position.y, -10);
    EXPECT_EQ(Placed(multi->Columns()[0]->divider).left, 144 - 5);
    EXPECT_EQ(Extent().cy, 58);
}

// Columns are held within 0 to 63 and a span within 1 and what is left to the right of its column.
// Column 254 with span 2 becomes column 63 with span 1, and column 1 with the largest int as span
// runs to the last column, making 64. The extreme ints matter because column plus span would
// overflow if added before being limited.
TEST_F(LayoutManagerTest, MultiColumnKeepsColumnsAndSpansOutsideTheColumnsInside)
{
    struct Case {
        int column, span;
        int expectedColumns;
        int x;
    };
    // x: the left edge the item lands on, all columns but its own being empty (width 0).
    for (const Case c :
         {Case{-3, 1, 1, 22}, Case{0, 0, 1, 22}, Case{0, -7, 1, 22}, Case{1, INT_MAX, 64, 66},
          Case{INT_MAX, 1, 64, 22 + 63 * 44}, Case{254, 2, 64, 22 + 63 * 44}, Case{INT_MIN, INT_MIN, 1, 22}}) {
        std::vector<FakeItem> items{{50, 20, c.column, c.span}};
        auto manager = Make<CMultiColumnLayout>(items, true);
        manager->Arrange(nullptr);
        EXPECT_EQ(static_cast<int>(manager->Columns().size()), c.expectedColumns) << c.column << "/" << c.span;
        EXPECT_EQ(items[0].position.x, c.x) << c.column << "/" << c.span;
        EXPECT_EQ(items[0].position.y, 20);
        // Even with a span over many columns the item is placed just once.
        EXPECT_EQ(items[0].positioned, 1);
    }
}

// The starting values differ from manager to manager, so each is checked by itself. A manager made
// within the statement is gone before the check, but its report stays with the view.
TEST_F(LayoutManagerTest, ManagersWithoutItemsReportTheirStartingExtent)
{
    std::vector<FakeItem> none;
    Make<CSingleColumnLayout>(none)->Arrange(nullptr);
    EXPECT_EQ(Extent().cx, 22);
    EXPECT_EQ(Extent().cy, 8);
    Make<CDoubleColumnLayout>(none)->Arrange(nullptr);
    EXPECT_EQ(Extent().cx, 122);
    EXPECT_EQ(Extent().cy, 8);
    auto multi = Make<CMultiColumnLayout>(none, true);
    multi->Arrange(nullptr);
    EXPECT_EQ(Extent().cx, 21);
    EXPECT_EQ(Extent().cy, 20);
    EXPECT_TRUE(multi->Columns().empty()) << "and no divider";
    Make<CDummyLayout>(none)->Arrange(nullptr);
    EXPECT_EQ(Extent().cx, 0);
    EXPECT_EQ(Extent().cy, 0);
}

// The extent is the furthest right edge and the furthest bottom, which may come from different
// items: 300 + 50 = 350 from the second and 200 + 30 = 230 from the first. The offset of 50 is not
// added.
TEST_F(LayoutManagerTest, DummyLayoutMovesNothingAndItsExtentNeverShrinks)
{
    std::vector<FakeItem> items{{100, 30}, {50, 20}};
    items[0].position = POINT{10, 200};
    items[1].position = POINT{300, 40};
    auto manager = Make<CDummyLayout>(items);
    SIZE offset{50, 50};
    manager->Arrange(&offset);
    EXPECT_EQ(items[0].positioned + items[1].positioned, 0);
    for (const FakeItem& item : items)
        EXPECT_EQ(item.calls, (std::vector<std::string>{"OnPositioned"})) << "each item it leaves is told";
    EXPECT_EQ(Extent().cx, 350);
    EXPECT_EQ(Extent().cy, 230);
    // With both items moved to the origin the content would need only 100 by 30. The manager keeps
    // its earlier maximum, so the second run still reports 350 by 230.
    items[1].position = POINT{0, 0};
    items[0].position = POINT{0, 0};
    manager->Arrange(nullptr);
    EXPECT_EQ(Extent().cx, 350);
    EXPECT_EQ(Extent().cy, 230);
}

TEST_F(LayoutManagerTest, EveryPlacementIsFollowedByOnPositioned)
{
    std::vector<FakeItem> items{{100, 30, 0}, {80, 20, 1, 1, false}};
    // The three placing managers take turns with the same items. The call lists are cleared once a
    // manager is filled, so they hold only what its Arrange did.
    for (int kind = 0; kind < 3; ++kind) {
        std::unique_ptr<ILayoutManager> manager;
        if (kind == 0)
            manager = Make<CSingleColumnLayout>(items);
        else if (kind == 1)
            manager = Make<CDoubleColumnLayout>(items);
        else
            manager = Make<CMultiColumnLayout>(items);
        for (FakeItem& item : items)
            item.calls.clear();
        manager->Arrange(nullptr);
        for (const FakeItem& item : items)
            EXPECT_EQ(item.calls, (std::vector<std::string>{"SetPosition", "OnPositioned"})) << kind;
    }
}

// Names must match in case and length: a lower-case name and one with a trailing blank give null,
// as does an empty one. The column flag tells which managers offer the divider setting.
TEST_F(LayoutManagerTest, TheFactoryMakesTheFourManagersByTheirExactNames)
{
    CLayoutManagerFactory& factory = CLayoutManagerFactory::GetInstance();
    EXPECT_EQ(&factory, &CLayoutManagerFactory::GetInstance());
    struct Case {
        const wchar_t* name;
        bool made;
        bool column;
    };
    for (const Case c :
         {Case{L"SingleColumnLayout", true, false}, Case{L"DummyLayout", true, false},
          Case{L"DoubleColumnLayout", true, true}, Case{L"MultiColumnLayout", true, true},
          Case{L"singlecolumnlayout", false, false}, Case{L"", false, false}, Case{L"DummyLayout ", false, false}}) {
        for (const bool divider : {false, true}) {
            // The factory returns a plain pointer that the caller has to delete, so it goes
            // straight into a unique_ptr.
            std::unique_ptr<ILayoutManager> manager(factory.CreateLayoutManager(_bstr_t(c.name), view.get(), divider));
            ASSERT_EQ(manager != nullptr, c.made) << Narrow(_bstr_t(c.name));
            if (!manager)
                continue;
            auto* columns = dynamic_cast<IColumnLayoutManager*>(manager.get());
            ASSERT_EQ(columns != nullptr, c.column);
            if (columns) {
                EXPECT_EQ(columns->HasVerticalDivider(), divider);
            }
            // Earlier reports are dropped first, so the count of 1 proves that this manager
            // reached the view and reported once for one Arrange.
            view->extents.clear();
            manager->Arrange(nullptr);
            EXPECT_EQ(view->extents.size(), 1u) << "reports to the view it was made for";
        }
    }
    // A default _bstr_t holds no string at all, unlike the empty text among the cases above; both
    // must give null.
    EXPECT_EQ(factory.CreateLayoutManager(_bstr_t(), view.get(), false), nullptr);
}

} // namespace
