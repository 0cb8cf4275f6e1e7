// The report list view: columns, items and sub-items, check boxes as state pictures with
// LVN_ITEMCHANGING before LVN_ITEMCHANGED (also for a new item), clicks and keys, automatic column
// widths, the rows' geometry, scrolling and the look.
#include "platform/controls/ListView.h"
#include "platform/controls/CommonControlSupport.h"
#include "platform/controls/tests/ControlsTestSupport.h"
#include "platform/ui/Input.h"
#include "platform/ui/ScrollBars.h"
#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace ctltest;
namespace ui = platform::ui;

namespace {

// Drives a report list view by messages and simulated input and checks what it stores, reports,
// measures and paints. The host's callback records the item-change notifications as Changed
// entries and can veto a change through the refuse flag. Each test calls ChartList before AddRow,
// and that order matters: a row's unit goes into sub-item 2, and text for a column that does not
// exist is refused. Row rectangles are asked from the list itself, so clicks and pixel checks
// follow its layout.
struct Changed {
    UINT code;
    int item;
    UINT oldState;
    UINT newState;
    LPARAM param;
};

class ListViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The integer arithmetic gives 397 by 146 pixels outside. Less the edges and a header of
        // 19, about seven rows of 17 fit, so twenty rows must scroll.
        list = host.Create(WC_LISTVIEWW, WS_VISIBLE | WS_TABSTOP | LVS_REPORT, 10, 10, 265 * 3 / 2, 90 * 13 / 8, 600,
                           WS_EX_CLIENTEDGE);
        ASSERT_NE(list, nullptr);
        host.onMessage = [this](UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
            auto* info = reinterpret_cast<NMLISTVIEW*>(lParam);
            // The message is tested first, so info is read only for WM_NOTIFY, whose structures
            // begin with the header that holds the code. The other fields are read only once the
            // code is known.
            if (message != WM_NOTIFY || (info->hdr.code != LVN_ITEMCHANGING && info->hdr.code != LVN_ITEMCHANGED))
                return false;
            changes.push_back(Changed{info->hdr.code, info->iItem, info->uOldState, info->uNewState, info->lParam});
            // TRUE as the answer to LVN_ITEMCHANGING forbids the change. The attempt has already
            // been recorded by then, so a refused change still leaves one entry.
            result = info->hdr.code == LVN_ITEMCHANGING && refuse ? TRUE : FALSE;
            return true;
        };
    }
    void TearDown() override { ImageList_Destroy(images); }

    // The parameter list of the PV chart: check boxes, three columns and swatches.
    void ChartList()
    {
        // The first parameter is the mask of styles to change, so other extended styles stay as
        // they are.
        SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
        const struct {
            const wchar_t* text;
            int width;
        } columns[] = {{L"Parameter", 80}, {L"Current value", 104}, {L"Unit", 32}};
        for (int i = 0; i < 3; ++i) {
            LVCOLUMNW column;
            // The mask tells the list which fields count; a field must be filled in if its bit is
            // set here.
            column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
            column.fmt = LVCFMT_LEFT;
            column.cx = columns[i].width;
            // The structure also serves for reading texts back and so has a non-const pointer;
            // inserting only reads from it.
            column.pszText = const_cast<LPWSTR>(columns[i].text);
            column.iSubItem = i;
            // The message answers with the index of the new column, so this also checks their
            // order.
            ASSERT_EQ(SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column)), i);
        }
        // AddRow's image argument is an index into this list: 0 is black, 1 orange and 2 blue.
        images = SolidImages({RGB(0, 0, 0), RGB(255, 158, 0), RGB(0, 128, 255)});
        SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    }
    int AddRow(const wchar_t* label, int image, LPARAM param, const wchar_t* unit)
    {
        LVITEMW item;
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        // An index past the end appends the item, so the returned row is the real position and the
        // one to use afterwards.
        item.iItem = 1000;
        item.pszText = const_cast<LPWSTR>(label);
        item.iImage = image;
        item.lParam = param;
        const int row = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        LVITEMW sub;
        // Column 2 is "Unit"; column 1, the current value, stays empty unless a test sets it.
        sub.iSubItem = 2;
        sub.pszText = const_cast<LPWSTR>(unit);
        SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&sub));
        return row;
    }
    void SetCheck(int row, bool checked)
    {
        LVITEMW item;
        // Limits the change to the state picture bits, so selection and focus are not touched.
        item.stateMask = LVIS_STATEIMAGEMASK;
        // State picture 1 is the empty box and 2 the checked one. The index sits in bits 12 to 15,
        // so 2 becomes 0x2000.
        item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
        SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
    }
    // Undoes the shift of SetCheck: 0x2000 >> 12 is 2. An item without a state picture gives 0 and
    // so counts as unchecked.
    bool Checked(int row) { return (SendMessageW(list, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK) >> 12) == 2; }
    std::wstring Text(int row, int sub)
    {
        wchar_t buffer[64] = {};
        LVITEMW item;
        item.iSubItem = sub;
        item.pszText = buffer;
        item.cchTextMax = 64;
        SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
        return buffer;
    }
    RECT Part(int row, int part)
    {
        RECT r{};
        // The left field carries the wanted part into the message, which then overwrites the whole
        // rectangle with client coordinates.
        r.left = part;
        EXPECT_TRUE(SendMessageW(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r)));
        return r;
    }
    static int Width(const wchar_t* text)
    {
        // Measuring the text lets the expected widths follow the machine's fonts; this holds as
        // long as the list uses the same font.
        return platform::controls::TextWidth(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), text);
    }

    Host host{100, 100, 500, 300};
    HWND list = nullptr;
    HIMAGELIST images = nullptr;
    std::vector<Changed> changes;
    bool refuse = false;
};

TEST_F(ListViewTest, ColumnsItemsAndSubItemsKeepTheirTexts)
{
    ChartList();
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0), 104);
    wchar_t header[32];
    LVCOLUMNW column;
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = header;
    column.cchTextMax = 32;
    ASSERT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, 2, reinterpret_cast<LPARAM>(&column)));
    EXPECT_STREQ(header, L"Unit");
    EXPECT_EQ(column.cx, 32);
    EXPECT_EQ(AddRow(L"Pressure", 1, 531, L"bar"), 0);
    EXPECT_EQ(AddRow(L"Loop current", 2, 119, L"mA"), 1);
    LVITEMW value;
    value.iSubItem = 1;
    value.pszText = const_cast<LPWSTR>(L"12.5");
    ASSERT_TRUE(SendMessageW(list, LVM_SETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&value)));
    EXPECT_EQ(Text(0, 0), L"Pressure");
    EXPECT_EQ(Text(0, 1), L"12.5");
    EXPECT_EQ(Text(0, 2), L"bar");
    EXPECT_EQ(Text(1, 1), L"");
    value.iSubItem = 3; // no such column
    EXPECT_FALSE(SendMessageW(list, LVM_SETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&value)));
    LVITEMW item;
    item.mask = LVIF_PARAM | LVIF_IMAGE;
    item.iItem = 1;
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(item.lParam, 119);
    EXPECT_EQ(item.iImage, 2);
    wchar_t small[4];
    LVITEMW cut;
    cut.iSubItem = 0;
    cut.pszText = small;
    cut.cchTextMax = 4;
    // Four characters of room hold three letters and the terminating null, and the answer counts
    // only the letters.
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&cut)), 3);
    EXPECT_STREQ(small, L"Loo");
    // Inserting at the front moves the others down.
    LVITEMW front;
    front.mask = LVIF_TEXT;
    front.iItem = 0;
    front.pszText = const_cast<LPWSTR>(L"Level");
    EXPECT_EQ(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&front)), 0);
    EXPECT_EQ(Text(1, 0), L"Pressure");
    EXPECT_TRUE(SendMessageW(list, LVM_DELETEITEM, 0, 0));
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
    // Two items are left, with indexes 0 and 1, so 2 is already out of range.
    EXPECT_FALSE(SendMessageW(list, LVM_DELETEITEM, 2, 0));
}

TEST_F(ListViewTest, ANewItemIsUncheckedAndCheckChangesAreAskedAndTold)
{
    ChartList();
    AddRow(L"Pressure", 1, 531, L"bar");
    // The new row causes exactly one asking and one telling, for the step from no state picture to
    // the empty box. Setting the unit text adds none.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].code, LVN_ITEMCHANGING);
    EXPECT_EQ(changes[1].code, LVN_ITEMCHANGED);
    EXPECT_EQ(changes[1].item, 0);
    EXPECT_EQ(changes[1].oldState, 0u);
    EXPECT_EQ(changes[1].newState, INDEXTOSTATEIMAGEMASK(1));
    EXPECT_EQ(changes[1].param, 531);
    EXPECT_FALSE(Checked(0));
    changes.clear();
    SetCheck(0, true);
    EXPECT_TRUE(Checked(0));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].oldState, INDEXTOSTATEIMAGEMASK(1));
    EXPECT_EQ(changes[1].newState, INDEXTOSTATEIMAGEMASK(2));
    changes.clear();
    SetCheck(0, true); // no change: nothing said
    EXPECT_TRUE(changes.empty());
    refuse = true;
    SetCheck(0, false);
    EXPECT_TRUE(Checked(0));
    // Only LVN_ITEMCHANGING arrives; after a refusal no LVN_ITEMCHANGED may follow.
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(ListViewTest, AClickOnTheCheckBoxTogglesItAndAClickOnTheTextSelects)
{
    // This clock moves only when the test advances it, so the machine's speed does not decide how
    // far apart two clicks are.
    auto clock = std::make_shared<platform::ManualClock>(1000);
    platform::ScopedClockForTesting useClock(clock);
    ChartList();
    AddRow(L"Pressure", 1, 531, L"bar");
    AddRow(L"Loop current", 2, 119, L"mA");
    changes.clear();
    const RECT icon = Part(1, LVIR_ICON);
    // The icon part begins with the check box, so 7 pixels in is inside the 16-pixel box and
    // before the picture.
    ui::Click(list, POINT{icon.left + 7, (icon.top + icon.bottom) / 2});
    Pump();
    EXPECT_TRUE(Checked(1));
    // One asking and one telling: the click on the box must not select the row as well, which
    // would add further changes.
    EXPECT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes.back().param, 119);
    // Keeps the next click at the same point from being taken as the second half of a double
    // click.
    clock->Advance(1000);
    ui::Click(list, POINT{icon.left + 7, (icon.top + icon.bottom) / 2});
    Pump();
    EXPECT_FALSE(Checked(1));
    clock->Advance(1000);
    const RECT label = Part(0, LVIR_LABEL);
    ui::Click(list, POINT{label.left + 5, label.top + 5});
    Pump();
    EXPECT_EQ(GetFocus(), list);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 0, LVIS_SELECTED | LVIS_FOCUSED),
              static_cast<LRESULT>(LVIS_SELECTED | LVIS_FOCUSED));
    // Down moves the selection, Space toggles the focused item's box.
    ui::Key(VK_DOWN);
    // Row 1 was left unchecked by the second click, so this toggle must check it.
    ui::Key(VK_SPACE);
    Pump();
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 0, LVIS_SELECTED), 0);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 1, LVIS_SELECTED), static_cast<LRESULT>(LVIS_SELECTED));
    EXPECT_TRUE(Checked(1));
    LVHITTESTINFO hit;
    hit.pt = POINT{icon.left + 7, (icon.top + icon.bottom) / 2};
    EXPECT_EQ(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
    EXPECT_EQ(hit.flags, LVHT_ONITEMSTATEICON);
    hit.pt = POINT{label.left + 5, 2}; // the header
    EXPECT_EQ(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
}

TEST_F(ListViewTest, AutomaticWidthsFitTheContentOrTheHeaderAndTheLastColumnTakesTheRest)
{
    ChartList();
    AddRow(L"Pressure", 1, 531, L"bar");
    AddRow(L"Secondary variable", 2, 119, L"mA");
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(LVSCW_AUTOSIZE_USEHEADER, 0));
    // Check box 16, picture 16 + 2, the text with its margins.
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), 16 + 18 + Width(L"Secondary variable") + 8);
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(LVSCW_AUTOSIZE_USEHEADER, 0));
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0), Width(L"Current value") + 12); // empty column
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(LVSCW_AUTOSIZE, 0));
    // Without the header to fit, a column with no texts shrinks to its margins alone.
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0), 12);
    // A fixed width makes the remainder for the last column easy to work out below.
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(60, 0));
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 2, MAKELPARAM(LVSCW_AUTOSIZE_USEHEADER, 0));
    RECT client;
    GetClientRect(list, &client);
    const LRESULT rest = client.right - SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0) - 60;
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 2, 0), rest);
}

TEST_F(ListViewTest, RowsLieBelowTheHeaderAndScrollWhenThereAreMore)
{
    ChartList();
    for (int i = 0; i < 20; ++i)
        AddRow((L"Parameter " + std::to_wstring(i)).c_str(), i % 3, i, L"bar");
    // Taken before scrolling, as the reference for where the top row lies.
    const RECT first = Part(0, LVIR_BOUNDS);
    EXPECT_EQ(first.top, 13 + 6); // the header's height
    EXPECT_EQ(first.bottom - first.top, 17);
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(first.right, 80 + 104 + 32);
    EXPECT_EQ(Part(1, LVIR_BOUNDS).top, first.bottom);
    const RECT label = Part(0, LVIR_LABEL);
    // The label starts after the box (16) and the picture with its gap (18), and ends with its own
    // column at 80, not with the row at 216.
    EXPECT_EQ(label.left, 16 + 18);
    EXPECT_EQ(label.right, 80);
    EXPECT_TRUE(GetWindowLongW(list, GWL_STYLE) & static_cast<LONG>(WS_VSCROLL));
    ui::Wheel(list, POINT{50, 50}, -WHEEL_DELTA);
    Pump();
    // One wheel notch moves three rows, so row 3 now lies where row 0 was.
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 3);
    EXPECT_EQ(Part(3, LVIR_BOUNDS).top, first.top);
    // The keyboard brings the selection into view.
    SetFocus(list);
    ui::Key(VK_END);
    Pump();
    RECT client;
    GetClientRect(list, &client);
    // The last row must be wholly visible, not merely touched by the view.
    EXPECT_LE(Part(19, LVIR_BOUNDS).bottom, client.bottom);
}

TEST_F(ListViewTest, TheHeaderBoxesTheCheckBoxesSwatchesAndTextsAreDrawn)
{
    ChartList();
    AddRow(L"Pressure", 1, 531, L"bar");
    AddRow(L"Loop current", 2, 119, L"mA");
    AddRow(L"Level", 0, 140, L"m");
    SetCheck(0, true);
    SetCheck(1, true);
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(LVSCW_AUTOSIZE_USEHEADER, 0));
    // Set after column 0, because the last column takes whatever width the others leave.
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 2, MAKELPARAM(LVSCW_AUTOSIZE_USEHEADER, 0));
    const platform::RenderedImage image = platform::RenderWindow(list);
    // The picture covers the whole window while the list's rectangles are in client coordinates,
    // so this is added to each of them.
    const int edge = 2; // the client edge of the window
    // The header's raised boxes.
    EXPECT_EQ(image.Pixel(edge + 1, edge + 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    // The header is 19 high, so 18 is its bottom line.
    EXPECT_EQ(image.Pixel(edge + 10, edge + 18), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_GT(CountDark(image, RECT{edge + 6, edge + 2, edge + 70, edge + 17}), 20);
    // A checked box has its mark, an unchecked one is white inside.
    const RECT checked = Part(0, LVIR_ICON);
    const RECT unchecked = Part(2, LVIR_ICON);
    EXPECT_GT(CountDark(image, RECT{edge + checked.left + 5, edge + checked.top + 4, edge + checked.left + 12,
                                    edge + checked.bottom - 3}),
              8);
    // The area stays inside the box's frame, whose dark lines would otherwise be counted.
    EXPECT_EQ(CountDark(image, RECT{edge + unchecked.left + 5, edge + unchecked.top + 5, edge + unchecked.left + 12,
                                    edge + unchecked.bottom - 5}),
              0);
    // The colour swatch after the box.
    EXPECT_EQ(image.Pixel(edge + 16 + 8, edge + checked.top + 8), RGB(255, 158, 0));
    // The unit in the third column.
    const int third =
        static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0) + SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0));
    // The widths of the first two columns add up to the left edge of the third.
    EXPECT_GT(CountDark(image, RECT{edge + third, edge + checked.top, edge + third + 40, edge + checked.bottom}), 5);
    EXPECT_EQ(CompareGolden(image, "list-view"), "");
}

} // namespace
