// The tab control: tabs inserted and selected, their rectangles and rows on each of the four sides,
// the selection by click and arrow keys with TCN_SELCHANGING (which can keep the selection) before
// TCN_SELCHANGE, a single row that scrolls, and the turned text of vertical tabs.
#include "platform/controls/TabControl.h"
#include "platform/controls/CommonControlSupport.h"
#include "platform/controls/tests/ControlsTestSupport.h"
#include "platform/ui/Input.h"
#include "platform/ui/SystemParameters.h"

#include <gtest/gtest.h>

#include <string>

using namespace ctltest;
namespace ui = platform::ui;

namespace {

// Builds tab controls inside a host window that records their notifications, and keeps the fonts
// made for a test until it ends.
class TabControlTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A control does not take ownership of a font set by WM_SETFONT, so the fonts made by
        // MessageFont are freed here.
        for (HFONT font : fonts)
            DeleteObject(font);
    }
    HWND Tabs(DWORD style, int width = 300, int height = 200)
    {
        // The control's id is 5, which the click test finds again in the recorded notification.
        HWND tabs =
            host.Create(WC_TABCONTROLW, WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | style, 10, 10, width, height, 5);
        EXPECT_NE(tabs, nullptr);
        return tabs;
    }
    // Returns the index the tab really got. The default position of 1000 lies past the end in
    // these tests and so appends.
    int Insert(HWND tabs, const wchar_t* text, int at = 1000, LPARAM param = 0)
    {
        TCITEMW item;
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = const_cast<LPWSTR>(text);
        item.lParam = param;
        return static_cast<int>(
            SendMessageW(tabs, TCM_INSERTITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item)));
    }
    RECT Item(HWND tabs, int index)
    {
        RECT r{};
        EXPECT_TRUE(SendMessageW(tabs, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)));
        return r;
    }
    // The message font, turned as the tabbed views turn it for vertical tabs.
    HFONT MessageFont(LONG escapement)
    {
        NONCLIENTMETRICSW metrics;
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        // Escapement counts tenths of a degree counter-clockwise: 900 reads upwards and 2700 reads
        // downwards.
        metrics.lfMessageFont.lfEscapement = escapement;
        fonts.push_back(CreateFontIndirectW(&metrics.lfMessageFont));
        return fonts.back();
    }
    static int Width(const wchar_t* text)
    {
        // Measures in the stock GUI font, the one the tests expect a control to use until it is
        // given another.
        return platform::controls::TextWidth(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), text);
    }
    Host host{100, 100, 500, 400};
    std::vector<HFONT> fonts;
};

TEST_F(TabControlTest, TheFirstTabInsertedIsSelectedAndInsertionsBeforeItMoveTheSelection)
{
    HWND tabs = Tabs(0);
    // An empty control has no selection, which is reported as -1.
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), -1);
    EXPECT_EQ(Insert(tabs, L"General", 0, 101), 0);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(Insert(tabs, L"Process"), 1); // past the end: appended
    // Inserting in front of the selected tab shifts it from index 0 to 1. The selection follows
    // the tab, not the index.
    EXPECT_EQ(Insert(tabs, L"Setup", 0, 103), 0);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1); // "General" is still selected
    wchar_t text[4];
    TCITEMW item;
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = text;
    // The limit includes the terminating null, so three characters of "General" fit.
    item.cchTextMax = 4;
    ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item)));
    EXPECT_STREQ(text, L"Gen");
    EXPECT_EQ(item.lParam, 101);
    // The valid indexes are 0 to 2, so an index equal to the count fails.
    EXPECT_FALSE(SendMessageW(tabs, TCM_GETITEMW, 3, reinterpret_cast<LPARAM>(&item)));
    // TCM_SETCURSEL returns the previous selection, here 1.
    EXPECT_EQ(SendMessageW(tabs, TCM_SETCURSEL, 2, 0), 1);
    // An index past the end returns -1 and leaves the selection at 2, as the next check shows.
    EXPECT_EQ(SendMessageW(tabs, TCM_SETCURSEL, 7, 0), -1);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(host.notes.empty()); // selecting by message asks nobody
    // Deleting a tab in front of the selected one moves the selection down with its tab, from 2 to
    // 1.
    EXPECT_TRUE(SendMessageW(tabs, TCM_DELETEITEM, 0, 0));
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);
}

// One side of the control. The name becomes part of both the test's name and the golden image's
// name; an escapement of 0 leaves the control with its default font.
struct SideCase {
    const char* name;
    DWORD style;
    LONG escapement;
};

// Combines the fixture's helpers with a SideCase parameter, so the same body runs once for each
// side.
class TabSideTest : public TabControlTest, public ::testing::WithParamInterface<SideCase> {};

TEST_P(TabSideTest, TabsLieAlongTheirSideWithTheFontsCellAndFivePixelsAsThickness)
{
    const SideCase c = GetParam();
    HWND tabs = Tabs(c.style);
    if (c.escapement)
        SendMessageW(tabs, WM_SETFONT, reinterpret_cast<WPARAM>(MessageFont(c.escapement)), TRUE);
    Insert(tabs, L"General");
    Insert(tabs, L"Process data");
    EXPECT_EQ(SendMessageW(tabs, TCM_GETROWCOUNT, 0, 0), 1);
    const RECT first = Item(tabs, 0);
    const RECT second = Item(tabs, 1);
    // A tab is as long as its text plus 12 pixels. Width measures in the upright stock font, while
    // the vertical cases draw with the turned message font, so the check relies on both giving the
    // same text width.
    const int length = Width(L"General") + 12;
    // The font's cell height of 13 plus 5 pixels makes 18.
    const int thickness = 13 + 5;
    // TCS_RIGHT and TCS_BOTTOM share one bit, so the vertical style decides which of the two that
    // bit means.
    const bool vertical = (c.style & TCS_VERTICAL) != 0;
    if (vertical) {
        EXPECT_EQ(first.right - first.left, thickness) << c.name;
        EXPECT_EQ(first.bottom - first.top, length) << c.name;
        EXPECT_EQ(first.top, 2) << c.name;
        EXPECT_EQ(second.top, first.bottom) << c.name;
        // On the right side the tabs start at 300 - 2 - 18 = 280; on the left they keep a margin
        // of 2.
        EXPECT_EQ(first.left, (c.style & TCS_RIGHT) ? 300 - 2 - thickness : 2) << c.name;
    } else {
        EXPECT_EQ(first.right - first.left, length) << c.name;
        EXPECT_EQ(first.bottom - first.top, thickness) << c.name;
        EXPECT_EQ(first.left, 2) << c.name;
        EXPECT_EQ(second.left, first.right) << c.name;
        // At the bottom the tabs start at 200 - 2 - 18 = 180.
        EXPECT_EQ(first.top, (c.style & TCS_BOTTOM) ? 200 - 2 - thickness : 2) << c.name;
    }
    const platform::RenderedImage image = platform::RenderWindow(tabs);
    // The selected tab's text is inside it; the display area's frame runs along the tabs.
    EXPECT_GT(CountDark(image, first), 20) << c.name;
    EXPECT_GT(CountDark(image, second), 20) << c.name;
    if (vertical) {
        // Turned text: taller than wide.
        RECT ink{first.right, first.bottom, first.left, first.top};
        // The ink rectangle starts inside out, so the first dark pixel sets all four edges and
        // later ones only widen it. Right and bottom lie one past the last dark pixel, as usual
        // for a RECT.
        for (LONG y = first.top; y < first.bottom; ++y)
            for (LONG x = first.left; x < first.right; ++x)
                if (Dark(image.Pixel(x, y))) {
                    ink.left = std::min(ink.left, x);
                    ink.right = std::max(ink.right, x + 1);
                    ink.top = std::min(ink.top, y);
                    ink.bottom = std::max(ink.bottom, y + 1);
                }
        // Upright text would be wider than it is tall, so a ratio above 2 shows that the text
        // really was turned.
        EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left)) << c.name;
    }
    // An empty result means that the picture matches its golden image, such as "tab-left".
    EXPECT_EQ(CompareGolden(image, std::string("tab-") + c.name), "") << c.name;
}

// The last argument names each run after its side. These names must be unique and may hold only
// characters that googletest accepts.
INSTANTIATE_TEST_SUITE_P(Sides, TabSideTest,
                         ::testing::Values(SideCase{"top", 0, 0}, SideCase{"bottom", TCS_BOTTOM, 0},
                                           SideCase{"left", TCS_VERTICAL, 900},
                                           SideCase{"right", TCS_VERTICAL | TCS_RIGHT, 2700}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TabControlTest, TheSelectedTabStandsOutOverTheDisplayAreasEdge)
{
    HWND tabs = Tabs(0);
    Insert(tabs, L"General");
    Insert(tabs, L"Process data");
    const platform::RenderedImage image = platform::RenderWindow(tabs);
    const RECT selected = Item(tabs, 0);
    const RECT other = Item(tabs, 1);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    // The item rectangle does not include the raised part: the selected tab's top is 2, yet its
    // highlight is drawn at y 0.
    EXPECT_EQ(image.Pixel(selected.left + 10, selected.top - 2), highlight); // raised by 2
    EXPECT_EQ(image.Pixel(other.left + 10, other.top), highlight);
    // An unselected tab is not raised, so above its top edge the plain face colour shows.
    EXPECT_EQ(image.Pixel(other.left + 10, other.top - 2), GetSysColor(COLOR_BTNFACE));
    // The display frame's top edge is open under the selected tab only.
    EXPECT_EQ(image.Pixel(selected.left + 10, selected.bottom), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(image.Pixel(other.left + 10, other.bottom), highlight);
    // Column 299 is the last of the 300 pixels, where the display frame's dark right edge runs.
    EXPECT_EQ(image.Pixel(299, 100), GetSysColor(COLOR_3DDKSHADOW));
}

TEST_F(TabControlTest, AClickAsksBeforeTheChangeAndTellsAfterItAndARefusalKeepsTheSelection)
{
    HWND tabs = Tabs(0);
    Insert(tabs, L"General");
    Insert(tabs, L"Process data");
    Insert(tabs, L"Setup");
    // The handler captures this by reference, so the test can switch between granting and refusing
    // without a new handler.
    bool refuse = false;
    std::vector<std::pair<UINT, LRESULT>> seen; // code and selection at that moment
    host.onMessage = [&](UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
        if (message != WM_NOTIFY)
            return false;
        const UINT code = reinterpret_cast<NMHDR*>(lParam)->code;
        // Asking for the selection inside the notification is what tells before from after:
        // TCN_SELCHANGING must still see 0 and TCN_SELCHANGE already 1.
        seen.emplace_back(code, SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
        // TRUE keeps the old selection, and it is given only to TCN_SELCHANGING while refuse is
        // set.
        result = code == TCN_SELCHANGING && refuse ? TRUE : FALSE;
        return true;
    };
    const RECT second = Item(tabs, 1);
    ui::Click(tabs, POINT{second.left + 5, second.top + 5});
    Pump();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(TCN_SELCHANGING, LRESULT{0}));
    EXPECT_EQ(seen[1], std::make_pair(TCN_SELCHANGE, LRESULT{1}));
    EXPECT_EQ(host.notes[0].id, 5u);
    EXPECT_EQ(host.notes[0].from, tabs);
    // The default control does not take the focus on a click.
    EXPECT_NE(GetFocus(), tabs);

    seen.clear();
    refuse = true;
    const RECT third = Item(tabs, 2);
    ui::Click(tabs, POINT{third.left + 5, third.top + 5});
    Pump();
    // After a refusal no TCN_SELCHANGE follows, and the selection stays at 1.
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);

    // Arrow keys with the focus: the same questions.
    refuse = false;
    seen.clear();
    // Keys go to the window with the focus, and the clicks above did not give it to the control.
    SetFocus(tabs);
    ui::Key(VK_RIGHT);
    Pump();
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 2);
    ui::Key(VK_RIGHT); // no tab further right: nothing
    ui::Key(VK_LEFT);
    Pump();
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);
    // The host's list is not cleared between the steps, so it covers the whole test: two codes for
    // the first click, one for the refused click, two for Right and two for Left. The second Right
    // adds none.
    EXPECT_EQ(host.Codes(), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE, TCN_SELCHANGING, TCN_SELCHANGING,
                                               TCN_SELCHANGE, TCN_SELCHANGING, TCN_SELCHANGE}));
}

TEST_F(TabControlTest, SeveralRowsPutTheSelectedTabsRowNextToTheDisplayArea)
{
    // At 160 pixels wide the five tabs cannot share a row, so TCS_MULTILINE has to wrap them.
    HWND tabs = Tabs(TCS_MULTILINE, 160);
    for (const wchar_t* text : {L"General", L"Process data", L"Setup", L"Diagnosis", L"Service"})
        Insert(tabs, text);
    const LRESULT rows = SendMessageW(tabs, TCM_GETROWCOUNT, 0, 0);
    ASSERT_GE(rows, 2);
    // Rows are 18 high below a margin of 2, and the lowest one touches the display area. With two
    // rows that one starts at 20, with three at 38.
    const LONG nearest = 2 + static_cast<LONG>(rows - 1) * 18;
    EXPECT_EQ(Item(tabs, 0).top, nearest);
    SendMessageW(tabs, TCM_SETCURSEL, 4, 0);
    EXPECT_EQ(Item(tabs, 4).top, nearest);
    // The rows changed places: the row of the first tab, which was nearest before, has moved up.
    EXPECT_LT(Item(tabs, 0).top, nearest);
    // The page rectangle of the tabbed view: item height x rows + 5 from the top.
    const RECT first = Item(tabs, 0);
    // Both sides give the same bottom: for two rows 18 * 2 + 5 = 41 and 2 + 36 + 3 = 41.
    EXPECT_EQ((first.bottom - first.top) * rows + 5, 2 + rows * 18 + 3);
}

TEST_F(TabControlTest, OneRowThatDoesNotFitScrollsWithItsArrows)
{
    HWND tabs = Tabs(0, 180);
    for (const wchar_t* text : {L"General", L"Process data", L"Setup", L"Diagnosis", L"Service"})
        Insert(tabs, text);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETROWCOUNT, 0, 0), 1);
    const LONG before = Item(tabs, 1).left;
    // The forward arrow is the last square of the row.
    ui::Click(tabs, POINT{180 - 9, 2 + 9});
    Pump();
    // Scrolling moves the item rectangles themselves, so positions read before a scroll are out of
    // date.
    EXPECT_LT(Item(tabs, 1).left, before);
    TCHITTESTINFO hit;
    hit.pt = POINT{5, 10};
    // The left end now shows tab 1, so one click on the arrow scrolled tab 0 out.
    EXPECT_EQ(SendMessageW(tabs, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
    // Selecting the last tab brings it into view.
    SendMessageW(tabs, TCM_SETCURSEL, 4, 0);
    const RECT last = Item(tabs, 4);
    // The two arrows take 18 pixels each, which leaves the tabs 180 - 36 = 144.
    EXPECT_LE(last.right, 180 - 2 * 18);
    EXPECT_GE(last.left, 0);
}

} // namespace
