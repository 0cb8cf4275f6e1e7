// The grid hosted in a dialog template with its initialisation data, its events reaching the
// dialog's sink map, the wheel left to the dialog, its properties in twips, and its picture.
#include "platform/components/FlexGrid.h"
#include "platform/components/tests/ComponentTestSupport.h"
#include "platform/ui/DialogImpl.h"
#include "platform/ui/Input.h"
#include "platform/ui/ResourceFile.h"

#include <unistd.h>

#include <fstream>

namespace {

using componenttest::Pump;

// The template text in SetUpTestSuite spells this id out as 213; the two must change together, or
// the sinks and Grid() find no control.
constexpr int kGridId = 213;

// Connects two sinks to the same control: one names the event interface, the other, with IID_NULL,
// takes the control's default one. SINK_ENTRY_EX entries belong to the first and plain SINK_ENTRY
// entries to the second. All handlers write to one log, so a test can check the order of events
// across both.
class GridDialog : public ATL::CAxDialogImpl<GridDialog>,
                   public IDispEventImpl<kGridId, GridDialog, &DIID_DMSFlexGridEvents>,
                   public IDispEventImpl<kGridId, GridDialog, &IID_NULL> {
public:
    // Must be the number of the DIALOG in the template text.
    enum { IDD = 114 };

    BEGIN_MSG_MAP(GridDialog)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_MOUSEWHEEL, OnMouseWheel)
    END_MSG_MAP()

    BEGIN_SINK_MAP(GridDialog)
    SINK_ENTRY_EX(kGridId, DIID_DMSFlexGridEvents, DISPID_DBLCLICK, OnDblClick)
    SINK_ENTRY_EX(kGridId, DIID_DMSFlexGridEvents, DISPID_CLICK, OnClick)
    SINK_ENTRY(kGridId, DISPID_KEYDOWN, OnKeyDown)
    SINK_ENTRY(kGridId, DISPID_KEYPRESS, OnKeyPress)
    SINK_ENTRY(kGridId, DISPID_KEYUP, OnKeyUp)
    END_SINK_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
    {
        // The sinks are connected before the dialog's own initialisation.
        connectedAtInit = static_cast<IDispEventImpl<kGridId, GridDialog, &IID_NULL>&>(*this).IsAdvised();
        return TRUE;
    }
    // The table view's wheel: one row per message while the cursor is over the grid.
    LRESULT OnMouseWheel(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        // The wheel message carries screen coordinates and GetWindowRect returns them too, so the
        // two compare without conversion. The signed macros keep positions left of or above the
        // primary screen negative.
        RECT grid;
        ::GetWindowRect(GetDlgItem(kGridId), &grid);
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        CComPtr<IMSFlexGrid> control = Grid();
        if (control && PtInRect(&grid, at)) {
            LONG top = 0;
            control->get_TopRow(&top);
            // Only the sign of the high word counts: 360 moves one row up just as 120 does, and
            // -120 one row down. At row 1 a step up asks for row 0, which the grid refuses, so the
            // top row stays.
            control->put_TopRow(static_cast<SHORT>(HIWORD(static_cast<DWORD>(wParam))) >= 0 ? top - 1 : top + 1);
        }
        // Logged wherever the cursor is, so the log shows that the message arrived even when
        // nothing scrolls.
        log.push_back(L"wheel");
        return 0;
    }
    void OnDblClick() { log.push_back(L"DblClick"); }
    void OnClick() { log.push_back(L"Click"); }
    void OnKeyDown(SHORT* key, SHORT shift)
    {
        // Logged before the key is changed below, so the log holds the code as the grid sent it:
        // 101 for keypad 5, which then becomes 53, the code of the digit 5. The change goes back
        // to the grid through the pointer.
        log.push_back(L"KeyDown " + std::to_wstring(*key) + L" " + std::to_wstring(shift));
        // Keypad digits become digits, as the table view has them.
        if (*key >= 96 && *key <= 105)
            *key = static_cast<SHORT>(*key - 48);
    }
    void OnKeyPress(SHORT* character) { log.push_back(L"KeyPress " + std::to_wstring(*character)); }
    void OnKeyUp(SHORT* key, SHORT) { log.push_back(L"KeyUp " + std::to_wstring(*key)); }

    // Gives an empty pointer when the host holds no grid, so callers test it before use.
    CComPtr<IMSFlexGrid> Grid()
    {
        CComPtr<IMSFlexGrid> grid;
        ATL::CAxWindow(GetDlgItem(kGridId)).QueryControl(&grid);
        return grid;
    }

    std::vector<std::wstring> log;
    // Written in OnInitDialog, so it tells the state at that moment and not the present one.
    bool connectedAtInit = false;
};

// Gives each test a fresh dialog with its grid, all made from one template file that is written
// once for the suite. The grid starts with the template's data only; tests that need sizes and
// texts call Fill first.
class GridTest : public componenttest::ComponentTest {
protected:
    static void SetUpTestSuite()
    {
        // This function hides the base's, so the base has to be called by name. It registers the
        // grid's library and also the window class that controls 212 and 214 of the template use.
        ComponentTest::SetUpTestSuite();
        s_path = "/tmp/zelk-gridtest-" + std::to_string(getpid()) + ".rc";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // when UseResourceFile is given its path. Controls 212 and 214 stand around the grid for
        // the check of the tab order.
        std::ofstream(s_path) << "DIALOG 114 320 300\n"
                                 "    STYLE WS_POPUP | WS_VISIBLE | DS_SETFONT\n"
                                 "    FONT 8 \"MS Shell Dlg\"\n"
                                 "    CONTROL 212 \"ComponentTest.Parent\" \"\" 4 4 40 14 WS_VISIBLE | WS_TABSTOP\n"
                                 "    CONTROL 213 \"{6262D3A0-531B-11CF-91F6-C2863C385E30}\" \"\" 14 79 296 212 "
                                 "WS_VISIBLE | WS_TABSTOP\n"
                                 "    INITDATA 213 \"Rows\" \"33\"\n"
                                 "    INITDATA 213 \"Cols\" \"3\"\n"
                                 "    INITDATA 213 \"SelectionStyle\" \"2\"\n"
                                 "    CONTROL 214 \"ComponentTest.Parent\" \"\" 4 20 40 14 WS_VISIBLE | WS_TABSTOP\n"
                                 "END\n";
        std::string error;
        ASSERT_TRUE(platform::ui::UseResourceFile(GridDialog::GetResourceInstance(), s_path, &error)) << error;
    }
    static void TearDownTestSuite() { std::remove(s_path.c_str()); }

    void SetUp() override
    {
        // The base comes first, as it creates the parent window the dialog needs.
        ComponentTest::SetUp();
        ASSERT_NE(dialog.Create(m_parent), nullptr);
        grid = dialog.Grid();
        ASSERT_TRUE(grid);
        gridWindow = nullptr;
        grid->get_hWnd(&gridWindow);
    }
    void TearDown() override
    {
        // Teardown goes in the reverse order of SetUp: the test's reference to the grid, the
        // dialog, then the parent. A test may have destroyed the dialog already, which leaves its
        // handle null.
        grid.Release();
        if (dialog.m_hWnd)
            dialog.DestroyWindow();
        ComponentTest::TearDown();
    }

    // Fills the grid as the table view does: three columns, widths in twips, headers, index cells.
    void Fill()
    {
        // The counts come before the sizes and texts, because the grid refuses an index beyond
        // them.
        ASSERT_EQ(grid->put_Cols(3), S_OK);
        ASSERT_EQ(grid->put_Rows(33), S_OK);
        RECT host;
        ::GetClientRect(dialog.GetDlgItem(kGridId), &host);
        // A pixel is 15 twips here, so 100 pixels are 1500.
        ASSERT_EQ(grid->put_ColWidth(0, 100 * 15), S_OK);
        // The halving is done in whole pixels before the factor 15, so the width divides by 15
        // without a rest, as the tests do to get pixels back. A client width of 463 gives 341 / 2
        // = 170 pixels, or 2550 twips.
        ASSERT_EQ(grid->put_ColWidth(1, (host.right - 122) / 2 * 15), S_OK);
        ASSERT_EQ(grid->put_ColWidth(2, (host.right - 122) / 2 * 15), S_OK);
        const wchar_t* headers[] = {L"Index", L"X [%]", L"Y [%]"};
        for (LONG c = 0; c < 3; ++c)
            grid->put_TextMatrix(0, c, _bstr_t(headers[c]));
        for (LONG r = 1; r < 33; ++r) {
            grid->put_TextMatrix(r, 0, _bstr_t(std::to_wstring(r - 1).c_str()));
            ASSERT_EQ(grid->put_RowHeight(r, 20 * 15), S_OK);
            for (LONG c = 1; c < 3; ++c) {
                // Alignment and text go to the current cell, so row and column are set first.
                // After the loops the current cell is row 32, column 2; tests that depend on it
                // choose their own.
                grid->put_Row(r);
                grid->put_Col(c);
                grid->put_CellAlignment(7);
                wchar_t text[16];
                // Spreads 0 to 100 over the 32 data rows: row 1 shows 0.000, row 2 shows 3.226 and
                // row 32 shows 100.000.
                std::swprintf(text, 16, L"%.3f", (r - 1) * 100.0 / 31.0);
                grid->put_Text(_bstr_t(text));
            }
        }
        ASSERT_EQ(grid->put_RowHeight(0, 20 * 15), S_OK);
    }

    // Static because the template file serves the whole suite; the test with the refused data also
    // needs it to put the template back.
    static std::string s_path;
    GridDialog dialog;
    CComPtr<IMSFlexGrid> grid;
    HWND gridWindow = nullptr;
};
std::string GridTest::s_path;

TEST_F(GridTest, TheTemplateHostsTheGridInItsPlaceWithItsInitialisationData)
{
    HWND host = dialog.GetDlgItem(kGridId);
    ASSERT_NE(host, nullptr);
    WCHAR name[64];
    GetClassNameW(host, name, 64);
    EXPECT_EQ(std::wstring(name), std::wstring(CAXWINLIC_CLASS));
    // The control's own window is the child of the host with id 0.
    EXPECT_EQ(GetDlgItem(host, 0), gridWindow);
    LONG rows = 0, cols = 0, style = 0;
    // Fill has not run, so these values can only come from the INITDATA lines of the template.
    grid->get_Rows(&rows);
    grid->get_Cols(&cols);
    grid->get_SelectionStyle(&style);
    EXPECT_EQ(rows, 33);
    EXPECT_EQ(cols, 3);
    EXPECT_EQ(style, 2);
    // Its place in the tab order is the template's: after 212, before 214.
    EXPECT_EQ(GetWindow(dialog.GetDlgItem(212), GW_HWNDNEXT), host);
    EXPECT_EQ(GetWindow(host, GW_HWNDNEXT), dialog.GetDlgItem(214));
    EXPECT_TRUE(dialog.connectedAtInit);
}

TEST_F(GridTest, TheSinksAreDisconnectedWhenTheDialogIsDestroyed)
{
    using DefaultSink = IDispEventImpl<kGridId, GridDialog, &IID_NULL>;
    using NamedSink = IDispEventImpl<kGridId, GridDialog, &DIID_DMSFlexGridEvents>;
    EXPECT_TRUE(static_cast<DefaultSink&>(dialog).IsAdvised());
    EXPECT_TRUE(static_cast<NamedSink&>(dialog).IsAdvised());
    dialog.DestroyWindow();
    EXPECT_FALSE(static_cast<DefaultSink&>(dialog).IsAdvised());
    EXPECT_FALSE(static_cast<NamedSink&>(dialog).IsAdvised());
    // The grid that outlives its window has no sink left to call.
    CComQIPtr<IConnectionPointContainer> container(grid);
    // The test's own reference keeps the grid object alive after its window has gone, so its
    // connection point can still be asked.
    ASSERT_TRUE(container);
    CComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(DIID_DMSFlexGridEvents, &point), S_OK);
    EXPECT_EQ(point->Unadvise(1), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point->Unadvise(2), CONNECT_E_NOCONNECTION);
}

TEST_F(GridTest, TemplateDataThatTheGridRefusesFailsTheDialog)
{
    // A file of its own, since the suite's template is still needed.
    const std::string path = "/tmp/zelk-gridtest-bad-" + std::to_string(getpid()) + ".rc";
    std::ofstream(path) << "DIALOG 114 100 100\n"
                           "    STYLE WS_POPUP | DS_SETFONT\n"
                           "    FONT 8 \"MS Shell Dlg\"\n"
                           "    CONTROL 213 \"{6262D3A0-531B-11CF-91F6-C2863C385E30}\" \"\" 4 4 90 90 WS_VISIBLE\n"
                           "    INITDATA 213 \"Rows\" \"-4\"\n"
                           "END\n";
    std::string error;
    ASSERT_TRUE(platform::ui::UseResourceFile(GridDialog::GetResourceInstance(), path, &error)) << error;
    // A second dialog: the fixture's was created in SetUp from the good template and is not
    // touched.
    GridDialog other;
    EXPECT_EQ(other.Create(m_parent), nullptr);
    // The resource file is set for the module, not for one dialog, so the suite's template has to
    // come back before the next test creates its dialog.
    ASSERT_TRUE(platform::ui::UseResourceFile(GridDialog::GetResourceInstance(), s_path, &error)) << error;
    std::remove(path.c_str());
}

TEST_F(GridTest, EventsReachTheSinkMapInTheOrderOfTheMouseAndTheKeyboard)
{
    Fill();
    LONG w1 = 0;
    grid->get_ColWidth(1, &w1);
    // A click on the cell of row 3, column 2 (the grid window's client area), then a double click.
    const POINT cell{100 + w1 / 15 + 40, 20 * 3 + 10};
    ASSERT_TRUE(platform::ui::Click(gridWindow, cell));
    Pump();
    LONG row = 0, col = 0;
    grid->get_Row(&row);
    grid->get_Col(&col);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(col, 2);
    ASSERT_TRUE(platform::ui::Click(gridWindow, cell, platform::ui::Button::Left, 2));
    Pump();
    // The three keys cover a keypad digit (96 + 5 = 101), an arrow with Shift, whose own key 16
    // goes down before and up after it, and a character key, the one that adds a KeyPress.
    ASSERT_TRUE(platform::ui::Key(VK_NUMPAD0 + 5, 0, gridWindow));
    ASSERT_TRUE(platform::ui::Key(VK_DOWN, platform::ui::kShift, gridWindow));
    ASSERT_TRUE(platform::ui::Key('7', 0, gridWindow));
    Pump();
    // The first Click is the single click; the double click adds a Click and a DblClick.
    const std::vector<std::wstring> expected = {L"Click",     L"Click",        L"DblClick",     L"KeyDown 101 0",
                                                L"KeyUp 101", L"KeyDown 16 1", L"KeyDown 40 1", L"KeyUp 40",
                                                L"KeyUp 16",  L"KeyDown 55 0", L"KeyPress 55",  L"KeyUp 55"};
    // The lambda runs only when the comparison fails, to print the whole log.
    EXPECT_EQ(dialog.log, expected) << [&] {
        std::string all;
        for (const std::wstring& entry : dialog.log)
            all += std::string(entry.begin(), entry.end()) + "; ";
        return all;
    }();
    // The grid moves no cell by itself: its container does.
    grid->get_Row(&row);
    EXPECT_EQ(row, 3);
}

TEST_F(GridTest, TheWheelGoesToTheDialogWhichScrollsTheGridByItsTopRow)
{
    Fill();
    ASSERT_EQ(grid->put_TopRow(5), S_OK);
    // The message goes to the grid's window, and the top row moves because the dialog's
    // OnMouseWheel gets it: one notch down takes 5 to 6.
    ASSERT_TRUE(platform::ui::Wheel(gridWindow, POINT{60, 60}, -WHEEL_DELTA));
    Pump();
    LONG top = 0;
    grid->get_TopRow(&top);
    EXPECT_EQ(top, 6);
    ASSERT_TRUE(platform::ui::Wheel(gridWindow, POINT{60, 60}, 3 * WHEEL_DELTA));
    Pump();
    grid->get_TopRow(&top);
    EXPECT_EQ(top, 5) << "one row per message, whatever the delta";
    VARIANT_BOOL visible = VARIANT_TRUE;
    // Row 4 lies just above the top row 5, so it is scrolled out.
    grid->get_RowIsVisible(4, &visible);
    EXPECT_EQ(visible, VARIANT_FALSE);
    grid->get_RowIsVisible(0, &visible);
    EXPECT_EQ(visible, VARIANT_TRUE) << "the fixed row";
    grid->get_RowIsVisible(32, &visible);
    EXPECT_EQ(visible, VARIANT_FALSE) << "below the window";
    EXPECT_EQ(grid->put_TopRow(0), E_INVALIDARG) << "a fixed row is no top row";
    // With 33 rows the last index is 32, so 33 is the first value beyond the range.
    EXPECT_EQ(grid->put_TopRow(33), E_INVALIDARG);
}

TEST_F(GridTest, TheTopRowGoesNoFurtherThanTheLastRowAtTheBottomAlsoWhenRowsGo)
{
    Fill();
    RECT client{};
    ::GetClientRect(gridWindow, &client);
    LONG header = 0;
    grid->get_RowHeight(0, &header);
    // The rows of 20 pixels that fit below the header: the lowest top row shows the last of them.
    const LONG page = (client.bottom - header / 15) / 20;
    // Both limits are needed below: the two data rows of a three-row grid must fit, and the 32
    // data rows of the full grid must not.
    ASSERT_GT(page, 2);
    ASSERT_LT(page, 32);
    // Row 32 is a valid index, so the call succeeds, but the grid stops earlier. If 12 rows fit,
    // the top row becomes 33 - 12 = 21, and rows 21 to 32 fill the window.
    EXPECT_EQ(grid->put_TopRow(32), S_OK);
    LONG top = 0;
    grid->get_TopRow(&top);
    EXPECT_EQ(top, 33 - page);
    VARIANT_BOOL visible = VARIANT_FALSE;
    grid->get_RowIsVisible(32, &visible);
    EXPECT_EQ(visible, VARIANT_TRUE);

    // Rows that go take the top row back with them so far that every row left that fits shows.
    ASSERT_EQ(grid->put_Rows(3), S_OK);
    grid->get_TopRow(&top);
    // Rows 1 and 2 both fit, so the top row falls back to the first row that is not fixed.
    EXPECT_EQ(top, 1);
    ASSERT_EQ(grid->put_Rows(page + 5), S_OK);
    // Rows from 3 on are new since the count went down to 3; they get the 20 pixels on which the
    // page was reckoned.
    for (LONG r = 3; r < page + 5; ++r)
        ASSERT_EQ(grid->put_RowHeight(r, 20 * 15), S_OK);
    EXPECT_EQ(grid->put_TopRow(page), S_OK);
    grid->get_TopRow(&top);
    // The same rule with the new count: page + 5 rows less a page leaves 5, so with a page of 12
    // the request for 12 ends at 5.
    EXPECT_EQ(top, 5);
}

TEST_F(GridTest, SizesAreInTwipsAndTheCellPlaceLetsAnEditorCoverTheCell)
{
    Fill();
    LONG width = 0, height = 0;
    grid->get_ColWidth(0, &width);
    grid->get_RowHeight(5, &height);
    EXPECT_EQ(width, 1500);
    EXPECT_EQ(height, 300);
    // Row 2 then lies right below the header and row 1, which gives the 40 pixels expected of its
    // top.
    grid->put_TopRow(1);
    grid->put_Row(2);
    grid->put_Col(1);
    LONG left = 0, top = 0, cw = 0, ch = 0;
    grid->get_CellLeft(&left);
    grid->get_CellTop(&top);
    grid->get_CellWidth(&cw);
    grid->get_CellHeight(&ch);
    // In the host's pixels: the cell starts after the 2-pixel edge, the index column and two rows.
    EXPECT_EQ(left / 15 - 3, 100);
    EXPECT_EQ(top / 15 - 3, 40);
    LONG w1 = 0;
    grid->get_ColWidth(1, &w1);
    EXPECT_EQ(cw, w1);
    EXPECT_EQ(ch, 300);
    SHORT alignment = 0;
    grid->get_CellAlignment(&alignment);
    EXPECT_EQ(alignment, 7);
    // From here on come values the grid has to refuse with E_INVALIDARG, among them the first
    // index past the end (column 3 of 3, row 33 of 33), a negative height, and as many fixed rows
    // as there are rows.
    EXPECT_EQ(grid->put_CellAlignment(10), E_INVALIDARG);
    EXPECT_EQ(grid->put_ColWidth(3, 100), E_INVALIDARG);
    EXPECT_EQ(grid->put_RowHeight(1, -1), E_INVALIDARG);
    _bstr_t text;
    EXPECT_EQ(grid->get_TextMatrix(33, 0, text.GetAddress()), E_INVALIDARG);
    EXPECT_EQ(grid->put_Row(33), E_INVALIDARG);
    EXPECT_EQ(grid->put_Rows(0), E_INVALIDARG);
    EXPECT_EQ(grid->put_FixedRows(33), E_INVALIDARG);
}

TEST_F(GridTest, TheSelectedCellIsHighlightedWithAFrameAndTheFixedCellsShowTheFace)
{
    Fill();
    // With the top row at 1 nothing is scrolled away, so row r starts at 2 + 20 * r in the host;
    // row 4 at 82.
    grid->put_TopRow(1);
    grid->put_Row(4);
    grid->put_Col(2);
    HWND host = dialog.GetDlgItem(kGridId);
    const platform::RenderedImage picture = Picture(host);
    RECT client;
    ::GetClientRect(host, &client);
    LONG w1 = 0;
    grid->get_ColWidth(1, &w1);
    const int x2 = 2 + 100 + w1 / 15; // column 2 in the host
    const int y4 = 2 + 20 * 4;        // row 4
    // Inside the selected cell, left of its right-aligned text: the highlight.
    EXPECT_EQ(picture.Pixel(x2 + 8, y4 + 10), GetSysColor(COLOR_HIGHLIGHT));
    // Its frame.
    EXPECT_EQ(picture.Pixel(x2 + 1, y4 + 10), GetSysColor(COLOR_WINDOWTEXT));
    // Another cell, the fixed header and the index column.
    EXPECT_EQ(picture.Pixel(x2 + 8, y4 + 30), GetSysColor(COLOR_WINDOW));
    // A point in the index column at row 2, 3 pixels below the top of the row; the next one is in
    // the header above column 2.
    EXPECT_EQ(picture.Pixel(6, 2 + 20 * 2 + 3), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(picture.Pixel(x2 + 4, 2 + 3), GetSysColor(COLOR_BTNFACE));
    // The text of a data cell is right-aligned: dark pixels near its right end only.
    int dark = 0;
    // Looks at row 5, which is not selected, over the last 40 pixels of column 1 less 2 at the
    // column's edge. Its text is 12.903, and a red value below 100 counts as dark.
    for (int y = y4 + 20; y < y4 + 40; ++y)
        for (int x = x2 - 40; x < x2 - 2; ++x)
            dark += GetRValue(picture.Pixel(x, y)) < 100 ? 1 : 0;
    EXPECT_GT(dark, 10);
    // The vertical scroll bar of the 33 rows.
    EXPECT_TRUE(GetWindowLongW(gridWindow, GWL_STYLE) & WS_VSCROLL);
    // The single points above come first, so a wrong colour is reported by its place; the golden
    // picture then covers the rest within its tolerance.
    ExpectGolden(picture, "grid");
}

} // namespace
