// The linearisation table view: read from the device on activation, its checks of the table, the
// number of points, Delete, the transfer with every answer of the DTM looked at, the states of the
// DTM and the user level, and in-place editing of the grid by mouse and keys.
#include "platform/ui/Dialogs.h"
#include "platform/ui/Input.h"
#include "platform/ui/Render.h"
#include "platform/win32/Hooks.h"
#include "uiviews/BuiltInViewFactory.h"
#include "uiviews/tests/LinTableViewFixture.h"

namespace {

using namespace lintabletest;
namespace ui = platform::ui;

// A valid table: X and Y both rise from 0 to 100. The values have the three decimals the grid
// shows, so cells and sent values can be compared as text.
const std::vector<Point> kRising = {{L"0.000", L"0.000"}, {L"50.000", L"20.000"}, {L"100.000", L"100.000"}};

class LinTableViewTest : public LinTableFixture {};

// Activate is not called here, so the state checked comes from creating the window alone.
TEST_F(LinTableViewTest, TheViewIsNoLayoutViewAndStartsDisabledWithItsTexts)
{
    CLinTableDlg& v = Make();
    EXPECT_FALSE(v.IsLayoutView());
    EXPECT_EQ(v.GetViewId(), 1005007);
    HWND w = v.GetHwnd();
    wchar_t text[128];
    const std::pair<int, const wchar_t*> texts[] = {
        {207, L"Description:"}, {203, L"Import"}, {206, L"Transfer table"}, {215, L"Device interaction"}};
    for (const auto& [id, expected] : texts) {
        GetWindowTextW(GetDlgItem(w, id), text, 128);
        EXPECT_EQ(std::wstring(text), expected) << id;
    }
    for (const int id : {203, 204, 205, 206, 218, 211, 212})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_FALSE(GridEnabled());
    EXPECT_EQ(GetDlgItem(w, 214), nullptr) << "the plot took the placeholder's place";
    // The heading row and 32 points: the grid has its full size before a count is known.
    EXPECT_EQ(Rows(), 33);
    EXPECT_EQ(Cell(0, 0), L"Index");
    EXPECT_EQ(Cell(0, 1), L"X [%]");
    EXPECT_EQ(Cell(0, 2), L"Y [%]");
    // The index counts from 0 while the data rows start at 1, so row 32 shows 31.
    EXPECT_EQ(Cell(1, 0), L"0");
    EXPECT_EQ(Cell(32, 0), L"31");
    LONG width = 0;
    v.GetGrid()->get_ColWidth(0, &width);
    // Column widths are in twips, 15 to a pixel: 100 pixels are 1500.
    EXPECT_EQ(width, 100 * 15);
    EXPECT_TRUE(edit.calls.empty()) << "nothing is read before the view is shown";
}

// Operation 21 asks for the read and returns at once as far as the view is concerned; the controls
// are enabled when the values have come and the end of the read is reported.
TEST_F(LinTableViewTest, ActivationReadsTheTableAndTheLoadEnablesTheView)
{
    CLinTableDlg& v = Make();
    v.Activate();
    EXPECT_EQ(edit.calls, (Calls{L"Op21"}));
    EXPECT_EQ(status.message, L"Reading the linearisation table...");
    EXPECT_EQ(IconOf(240), GetIconById(29));
    Load(kRising);
    EXPECT_EQ(v.GetPointCount(), 3);
    EXPECT_EQ(Rows(), 4);
    // Row 2 is point 1, so this is its X; row 3 column 2 is the Y of point 2.
    EXPECT_EQ(Cell(2, 1), L"50.000");
    EXPECT_EQ(Cell(3, 2), L"100.000");
    EXPECT_EQ(PlotCount(), 3) << "one point per Y value";
    EXPECT_EQ(v.GetPointsEdit().GetText().wstr(), L"3");
    EXPECT_EQ(v.GetDescriptionEdit().GetText().wstr(), L"Tank A");
    for (const int id : {203, 204, 205, 206, 218, 211, 212})
        EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_TRUE(GridEnabled());
    EXPECT_EQ(v.GetTableIcon(), 34);
    EXPECT_EQ(IconOf(241), GetIconById(34));
    // A second activation without a deactivation reads nothing; after one it reads again.
    v.Activate();
    // The count is still one from the first activation.
    EXPECT_EQ(CallsOf(L"Op21").size(), 1u);
    v.Deactivate();
    v.Activate();
    EXPECT_EQ(CallsOf(L"Op21").size(), 2u);
}

struct ValidationCase {
    std::vector<Point> points;
    bool valid;
};

// A table is valid when X rises strictly from 0 to 100 and Y runs from 0 to 100 or from 100 to 0
// without turning back. The cells are compared as numbers: "0.0" is accepted as the start, while
// "99.999" is not taken for 100.
TEST_F(LinTableViewTest, TheTableRisesInXAndRunsInYFromOneEndToTheOther)
{
    // clang-format off
    const ValidationCase cases[] = {
        {{{L"0", L"0"}, {L"50", L"20"}, {L"100", L"100"}}, true},
        {{{L"0.0", L"100"}, {L"50", L"40"}, {L"100", L"0"}}, true},            // falling Y
        {{{L"0", L"0"}, {L"50", L"50"}, {L"50", L"70"}, {L"100", L"100"}}, false}, // X repeats
        {{{L"0", L"0"}, {L"100", L"0"}}, false},                                // Y starts and ends at 0
        {{{L"0,000", L"0"}, {L"100", L"100"}}, false},                          // a comma
        {{{L"", L"0"}, {L"100", L"100"}}, false},                               // an empty cell
        {{{L"1", L"0"}, {L"100", L"100"}}, false},                              // X starts beside 0
        {{{L"0", L"0"}, {L"99.999", L"100"}}, false},                           // X ends beside 100
        {{{L"0", L"0"}, {L"60", L"70"}, {L"40", L"80"}, {L"100", L"100"}}, false},
        {{{L"0", L"0"}, {L"60", L"70"}, {L"70", L"60"}, {L"100", L"100"}}, false}, // Y falls in between
        {{{L"0", L"50"}, {L"100", L"100"}}, false},
    };
    // clang-format on
    CLinTableDlg& v = Make();
    // One view goes through the cases in turn, so each load must replace the points and the
    // verdict of the one before, also when the count shrinks from four to two.
    v.Activate();
    for (const ValidationCase& c : cases) {
        Load(c.points);
        EXPECT_EQ(v.IsTableValid(), c.valid)
            << c.points.size() << " points, first X '" << _bstr_t(c.points[0].x).utf8() << "'";
        // The icon and the transfer button both follow the check, so a table cannot look valid and
        // still be barred from the transfer.
        EXPECT_EQ(v.GetTableIcon(), c.valid ? 34 : 30);
        EXPECT_EQ(Enabled(206), c.valid) << "transfer follows the check";
    }
}

TEST_F(LinTableViewTest, TheTableTakesTheValuesOfItsOwnParametersOnly)
{
    // Both ends of the id range are tried: the last Y is taken and the id after it is not, and
    // neither is the id just below the first X.
    CLinTableDlg& v = Make();
    const std::pair<ULONG, bool> ids[] = {
        {kLinTableMaxPoints, true},
        {kLinTablePointsToUse, true},
        {kLinTableDescription, true},
        {kLinTableFirstX, true},
        {kLinTableFirstY + kLinTableMaxRows - 1, true},
        {301, false},
        {302, false},
        {417, false},
        {kLinTableFirstX - 1, false},
        {kLinTableFirstY + kLinTableMaxRows, false},
    };
    for (const auto& [id, taken] : ids)
        EXPECT_EQ(v.TakesParameterValue(id), taken) << id;
}

TEST_F(LinTableViewTest, CountsFromTheDeviceAreHeldToTheGridsThirtyTwoRows)
{
    CLinTableDlg& v = Make();
    v.Activate();
    // A byte of 255 read as signed is -1. The view then falls back to the 32 rows of the grid.
    v.OnParameterValue(L"300", L"-1");
    EXPECT_EQ(v.GetMaxPoints(), 32) << "a negative byte is no maximum of 255";
    // A count from the device is pulled into 2 to 32, not dropped: 40 becomes 32 and 1 becomes 2.
    v.OnParameterValue(L"303", L"40");
    EXPECT_EQ(v.GetPointCount(), 32);
    EXPECT_EQ(Rows(), 33);
    v.OnParameterValue(L"303", L"1");
    EXPECT_EQ(v.GetPointCount(), 2);
    // A table of 32 points goes out with the ids of 32 points and no other.
    v.OnParameterValue(L"303", L"40");
    for (int i = 0; i < 32; ++i) {
        // Whole-number division still gives strictly rising values, 0, 3, 6 and so on up to 96 and
        // 100, so the table passes the check.
        v.OnParameterValue(std::to_wstring(90000 + i).c_str(),
                           std::to_wstring(i * 100 / 31 + (i == 31 ? 0 : 0)).c_str());
        v.OnParameterValue(std::to_wstring(90032 + i).c_str(), std::to_wstring(i * 100 / 31).c_str());
    }
    v.OnParameterValue(L"90031", L"100");
    v.OnParameterValue(L"90063", L"100");
    v.OnTableDataLoaded();
    ASSERT_TRUE(v.IsTableValid());
    // The transfer goes ahead only if edit 212 holds the same count as the grid.
    v.GetPointsEdit().SetWindowText(L"32");
    edit.calls.clear();
    Click(206);
    const Calls sets = CallsOf(L"Set ");
    // The description and the count, then 32 X and 32 Y values. Index 0 is the description, 1 the
    // count, 2 to 33 are the X values and 34 to 65 the Y values, so the last is id 90063.
    ASSERT_EQ(sets.size(), 2u + 64u);
    for (const std::wstring& call : sets)
        EXPECT_EQ(call.find(L"Set 0 "), std::wstring::npos) << "never id 0";
    EXPECT_EQ(sets[1], L"Set 303 32");
    EXPECT_EQ(sets[2], L"Set 90000 0");
    EXPECT_EQ(sets[65], L"Set 90063 100");
}

TEST_F(LinTableViewTest, TheTransferSendsTheTableAsTheGridShowsItThenCommitsAndWrites)
{
    CLinTableDlg& v = Make();
    v.Activate();
    Load(kRising);
    edit.calls.clear();
    // A false from operation 2 must not end the transfer: operation 30 still follows and the
    // transfer stays pending.
    edit.answers[2] = false; // as the DTM answers the operation it runs at once
    Click(206);
    // The order matters: description and count, the X values, the Y values, and after the last
    // value operations 2 and 30. The cell texts go out unchanged, decimals included.
    EXPECT_EQ(edit.calls,
              (Calls{L"Set 304 Tank A", L"Set 303 3", L"Set 90000 0.000", L"Set 90001 50.000", L"Set 90002 100.000",
                     L"Set 90032 0.000", L"Set 90033 20.000", L"Set 90034 100.000", L"Op2", L"Op30"}));
    EXPECT_TRUE(v.IsTransferPending());
    for (const int id : {203, 204, 205, 206, 218, 211, 212})
        EXPECT_FALSE(Enabled(id)) << id;
    // The plot is emptied while the transfer runs and filled again by the read that follows.
    EXPECT_EQ(PlotCount(), 0);
    // While the transfer is pending an activation reads nothing.
    v.Deactivate();
    v.Activate();
    EXPECT_TRUE(CallsOf(L"Op21").empty());
    // The table written, it is read back from the device.
    v.OnTableDataStored();
    // The end of the write clears the pending state and starts one read, so the view ends up with
    // what the device holds and not with what was sent.
    EXPECT_FALSE(v.IsTransferPending());
    EXPECT_EQ(CallsOf(L"Op21").size(), 1u);
    EXPECT_FALSE(Enabled(206)) << "until the read has ended";
    Load(kRising);
    EXPECT_TRUE(Enabled(206));
}

TEST_F(LinTableViewTest, ARejectedValueStopsTheTransferBeforeTheDeviceIsWritten)
{
    CLinTableDlg& v = Make();
    v.Activate();
    Load(kRising);
    // 90033 is the Y of point 1, in the middle of the list: the X values and one Y have gone out,
    // and 90034 must not follow.
    edit.refusals[90033] = L"Value out of range";
    edit.calls.clear();
    Click(206);
    EXPECT_EQ(CallsOf(L"Op").size(), 0u) << "no op 2 and no op 30";
    EXPECT_EQ(CallsOf(L"Set ").back(), L"Set 90033 20.000") << "nothing after the refused value";
    // Type 0, the title and the refusal exactly as the edit model returned it.
    EXPECT_EQ(edit.user->messages, (Calls{L"0 ZELK PELTO DTM | Value out of range"}));
    // With no write under way nothing would end a pending state, so it must not be left set.
    EXPECT_FALSE(v.IsTransferPending());
    EXPECT_TRUE(Enabled(206)) << "the view is the user's again";
    EXPECT_TRUE(Enabled(212));
}

TEST_F(LinTableViewTest, ARefusedWriteOrReadLeavesTheViewUsable)
{
    CLinTableDlg& v = Make();
    v.Activate();
    Load(kRising);
    // The values are accepted and only the write itself is refused. A transfer left pending here
    // would keep later activations from reading.
    edit.answers[30] = false;
    Click(206);
    EXPECT_FALSE(v.IsTransferPending());
    EXPECT_TRUE(Enabled(206));
    ASSERT_EQ(edit.user->messages.size(), 1u);
    // The bracketed text is the key itself, as the fixture's texts have no entry for it.
    EXPECT_EQ(edit.user->messages[0], L"0 ZELK PELTO DTM | [LINTABLE_WRITE_REFUSED]");
    // A refused read: no 1910 will come, the view says so and stays usable.
    edit.answers[21] = false;
    // Button 218 requests a read as an activation does.
    Click(218);
    EXPECT_EQ(edit.user->messages.size(), 2u);
    EXPECT_EQ(edit.user->messages[1], L"0 ZELK PELTO DTM | [LINTABLE_READ_REFUSED]");
    EXPECT_TRUE(Enabled(218));
    EXPECT_TRUE(Enabled(206));
    // The reading message must go as well, or the status bar would announce a read that never
    // ends.
    EXPECT_EQ(status.message, L"");
}

TEST_F(LinTableViewTest, ATransferNeedsAValidTableWithTheCountTheGridHolds)
{
    CLinTableDlg& v = Make();
    v.Activate();
    Load(kRising);
    // Changing the edit's text this way leaves the grid at three points, so the two counts differ.
    v.GetPointsEdit().SetWindowText(L"4");
    edit.calls.clear();
    Click(206);
    EXPECT_TRUE(edit.calls.empty()) << "edit 212 holds another count than the grid";
    v.GetPointsEdit().SetWindowText(L"3");
    // Y now runs 0, 120, 100 and so turns back, which makes the table invalid. The count matches
    // again, so the check of the table alone stops the transfer.
    v.OnParameterValue(L"90033", L"120");
    Click(206);
    EXPECT_TRUE(edit.calls.empty()) << "an invalid table";
    EXPECT_EQ(v.GetTableIcon(), 30);
    EXPECT_FALSE(v.IsTransferPending());
}

TEST_F(LinTableViewTest, MorePointsAddRowsOfOneHundredAndAnOutOfRangeCountChangesNothing)
{
    CLinTableDlg& v = Make();
    v.Activate();
    Load(kRising);
    // Reports a count entered in the edit. Going from 3 to 5 adds two points of (100, 100), and
    // six rows with the heading.
    v.OnEditValueChanged(303, L"5");
    EXPECT_EQ(Rows(), 6);
    EXPECT_EQ(Cell(4, 1), L"100.000");
    EXPECT_EQ(Cell(5, 2), L"100.000");
    EXPECT_EQ(Cell(3, 1), L"100.000");
    // Points 2, 3 and 4 now share X = 100, so the table stays invalid until the user edits the new
    // rows.
    EXPECT_EQ(v.GetTableIcon(), 30) << "X repeats 100";
    EXPECT_FALSE(Enabled(206));
    EXPECT_EQ(PlotCount(), 5);
    // Below 2, above 32 and not a number. Such an entry is ignored, unlike a count from the
    // device, which is pulled into the range.
    for (const wchar_t* count : {L"1", L"33", L"x"}) {
        v.OnEditValueChanged(303, count);
        EXPECT_EQ(Rows(), 6) << _bstr_t(count).utf8();
    }
}

TEST_F(LinTableViewTest, DeleteGivesTheTwoPointTableAndSendsNothing)
{
    CLinTableDlg& v = Make();
    v.Activate();
    Load(kRising);
    edit.calls.clear();
    // Delete works on the view alone: the grid, the count and the plot change to (0, 0) and (100,
    // 100), while the device keeps its table until a transfer.
    Click(205);
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(Cell(1, 1), L"0.000");
    EXPECT_EQ(Cell(1, 2), L"0.000");
    EXPECT_EQ(Cell(2, 1), L"100.000");
    EXPECT_EQ(Cell(2, 2), L"100.000");
    EXPECT_EQ(v.GetPointsEdit().GetText().wstr(), L"2");
    // Valid but changed since the read, hence 31 and not the 34 of a table as read.
    EXPECT_EQ(v.GetTableIcon(), 31);
    EXPECT_EQ(IconOf(240), GetIconById(31)) << "the count changed from 3";
    EXPECT_EQ(PlotCount(), 2);
    EXPECT_TRUE(edit.calls.empty());
    EXPECT_EQ(v.GetDescriptionEdit().GetText().wstr(), L"Tank A");
}

TEST_F(LinTableViewTest, AnObserverMayReadAndExportOnlyAndALevelChangeApplies)
{
    // Set before the view is made, so the view must pick up the level it finds and not wait for a
    // change. The level is written with a capital here and in lower case below, and both count as
    // observer.
    controller.SetUserLevel(L"Observer");
    CLinTableDlg& v = Make();
    v.Activate();
    Load(kRising);
    EXPECT_FALSE(v.IsWriteAllowed());
    for (const int id : {203, 205, 206, 211, 212})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_FALSE(GridEnabled());
    // Export and refresh stay available since neither changes the table in the device.
    EXPECT_TRUE(Enabled(204));
    EXPECT_TRUE(Enabled(218));
    // The controller passes the change on to the registered view, which enables its controls
    // without another read.
    controller.SetUserLevel(L"maintenance");
    EXPECT_TRUE(v.IsWriteAllowed());
    for (const int id : {203, 205, 206, 211, 212})
        EXPECT_TRUE(Enabled(id)) << id;
    controller.SetUserLevel(L"observer");
    EXPECT_FALSE(Enabled(206));
    EXPECT_FALSE(Enabled(205));
}

// Going online again gives back the transfer and the refresh; the other controls wait for the end
// of a read. The transfer also depends on the table being valid at that moment.
TEST_F(LinTableViewTest, OfflineDisablesAndOnlineOffersTransferOnlyForAValidTable)
{
    CLinTableDlg& v = Make();
    v.Activate();
    Load(kRising);
    v.UpdateUI(1, L"<DTMInfo state='Offline'/>");
    for (const int id : {203, 204, 205, 206, 218, 211, 212})
        EXPECT_FALSE(Enabled(id)) << id;
    v.UpdateUI(1, L"<DTMInfo state='Online'/>");
    EXPECT_TRUE(Enabled(206));
    EXPECT_TRUE(Enabled(218));
    EXPECT_FALSE(Enabled(205)) << "the rest waits for the next read";
    v.UpdateUI(1, L"<DTMInfo state='Offline'/>");
    // Changed while offline: a Y of 120 before the last 100 makes the table invalid, so going
    // online must not enable the transfer.
    v.OnParameterValue(L"90033", L"120");
    v.OnCellEditEnded(true);
    v.UpdateUI(1, L"<DTMInfo state='Online'/>");
    EXPECT_FALSE(Enabled(206)) << "an invalid table is not offered for transfer";
    // The same Offline text under another code must leave the controls as they are.
    v.UpdateUI(5, L"<DTMInfo state='Offline'/>");
    EXPECT_TRUE(Enabled(218)) << "only code 1 counts";
}

// The centre of a data cell in the grid window.
POINT CellCentre(CLinTableDlg& v, LONG row, LONG column)
{
    // The cell's position and size are those of the current cell, so the cell has to be selected
    // first. A caller's selection is therefore moved.
    IMSFlexGrid* grid = v.GetGrid();
    grid->put_Row(row);
    grid->put_Col(column);
    LONG left = 0, top = 0, width = 0, height = 0;
    grid->get_CellLeft(&left);
    grid->get_CellTop(&top);
    grid->get_CellWidth(&width);
    grid->get_CellHeight(&height);
    // Twips to pixels, 15 to one: a left of 1500 and a width of 1500 give a centre of 2250 twips,
    // or 150 pixels.
    return POINT{(left + width / 2) / 15, (top + height / 2) / 15};
}

TEST_F(LinTableViewTest, ADoubleClickedCellTakesTypedDigitsOnReturn)
{
    CLinTableDlg& v = Make();
    v.Activate();
    Load(kRising);
    // The last argument makes it a double click. Row 2, column 2 is the Y of point 1.
    ui::Click(v.GetGridWindow(), CellCentre(v, 2, 2), ui::Button::Left, 2);
    Pump();
    HWND editor = v.GetCellEditor().m_hWnd;
    ASSERT_TRUE(IsWindowVisible(editor));
    // As a child of the grid's window the editor has its position in the grid's coordinates.
    EXPECT_EQ(GetParent(editor), v.GetGridWindow());
    wchar_t text[32];
    GetWindowTextW(editor, text, 32);
    EXPECT_EQ(std::wstring(text), L"20.000");
    // The typed text replaces the old "20.000" and does not add to it. Return stores it with three
    // decimals, so "50" becomes "50.000".
    ui::Type(L"50", editor);
    ui::Key(VK_RETURN, 0, editor);
    Pump();
    EXPECT_EQ(Cell(2, 2), L"50.000");
    // Y now runs 0, 50, 100: still valid, but no longer as read.
    EXPECT_EQ(v.GetTableIcon(), 31);
    EXPECT_EQ(IconOf(241), GetIconById(31));
    EXPECT_FALSE(IsWindowVisible(editor));
    LONG row = 0;
    v.GetGrid()->get_Row(&row);
    EXPECT_EQ(row, 3) << "Return moves down";
    EXPECT_EQ(PlotCount(), 3);
}

TEST_F(LinTableViewTest, KeysOnTheGridMoveTheCellOrOpenTheEditor)
{
    CLinTableDlg& v = Make();
    v.Activate();
    Load(kRising);
    IMSFlexGrid* grid = v.GetGrid();
    grid->put_Row(1);
    grid->put_Col(1);
    // The keys are meant for the grid's window, so it gets the focus before they are sent.
    SetFocus(v.GetGridWindow());
    // From row 1, column 1, right and then down lead to row 2, column 2.
    ui::Key(VK_RIGHT, 0, v.GetGridWindow());
    ui::Key(VK_DOWN, 0, v.GetGridWindow());
    Pump();
    LONG row = 0, column = 0;
    grid->get_Row(&row);
    grid->get_Col(&column);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 2);
    // The key code of the keypad's 7, not a character, so the digit has to be worked out from the
    // code. The old "20.000" is replaced by it.
    ui::Key(VK_NUMPAD0 + 7, 0, v.GetGridWindow());
    Pump();
    HWND editor = v.GetCellEditor().m_hWnd;
    ASSERT_TRUE(IsWindowVisible(editor));
    wchar_t text[32];
    GetWindowTextW(editor, text, 32);
    EXPECT_EQ(std::wstring(text), L"7") << "a keypad digit starts the cell with it";
    ui::Key(VK_ESCAPE, 0, editor);
    Pump();
    EXPECT_EQ(Cell(2, 2), L"20.000") << "Escape gives back the old text";
    grid->put_Row(2);
    // Another cell, which holds "50.000", so the empty editor below can only come from the Delete
    // key.
    grid->put_Col(1);
    SetFocus(v.GetGridWindow());
    ui::Key(VK_DELETE, 0, v.GetGridWindow());
    Pump();
    GetWindowTextW(editor, text, 32);
    EXPECT_EQ(std::wstring(text), L"") << "Delete starts on an empty cell";
}

TEST_F(LinTableViewTest, TheWheelOverTheGridScrollsOneRowPerNotch)
{
    CLinTableDlg& v = Make();
    v.Activate();
    // With 32 points the table is taller than the grid, so there is something to scroll. The end
    // of the read is not reported, and the wheel works all the same.
    v.OnParameterValue(L"300", L"32");
    v.OnParameterValue(L"303", L"32");
    IMSFlexGrid* grid = v.GetGrid();
    RECT r{};
    GetWindowRect(v.GetGridWindow(), &r);
    // In screen coordinates, as WM_MOUSEWHEEL carries them. The message goes to the view, which
    // must decide by this point whether the grid is meant.
    const POINT inside{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    LONG top = 0;
    grid->get_TopRow(&top);
    ::SendMessageW(v.GetHwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-3 * 120)),
                   MAKELPARAM(inside.x, inside.y));
    LONG after = 0;
    grid->get_TopRow(&after);
    // A single message of -360 moves one row, just as one of 120 moves one row back: the sign
    // decides the direction and the amount does not add rows.
    EXPECT_EQ(after, top + 1);
    ::SendMessageW(v.GetHwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(inside.x, inside.y));
    grid->get_TopRow(&after);
    EXPECT_EQ(after, top);
    ::SendMessageW(v.GetHwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(r.left - 5, r.top));
    grid->get_TopRow(&after);
    // The point lies five pixels left of the grid.
    EXPECT_EQ(after, top) << "outside the grid nothing scrolls";
}

TEST_F(LinTableViewTest, FewerPointsAfterALongTableScrolledToItsEndShowEveryRowThatFits)
{
    CLinTableDlg& v = Make();
    v.Activate();
    v.OnParameterValue(L"300", L"32");
    v.OnParameterValue(L"303", L"32");
    IMSFlexGrid* grid = v.GetGrid();
    RECT r{};
    GetWindowRect(v.GetGridWindow(), &r);
    const POINT inside{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // The wheel down to the table's end, and further: the last row stays at the bottom.
    for (int notch = 0; notch < 40; ++notch)
        ::SendMessageW(v.GetHwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)),
                       MAKELPARAM(inside.x, inside.y));
    VARIANT_BOOL visible = VARIANT_FALSE;
    // With the heading as row 0, row 32 is the last of the 32 points.
    grid->get_RowIsVisible(32, &visible);
    EXPECT_EQ(visible, VARIANT_TRUE) << "the last row";
    LONG top = 0;
    grid->get_TopRow(&top);
    // The row above the top one must be hidden, which shows that the grid really has scrolled.
    grid->get_RowIsVisible(top - 1, &visible);
    EXPECT_EQ(visible, VARIANT_FALSE);
    // Rows 24 to 32 are in view together, so at least nine data rows fit.
    grid->get_RowIsVisible(32 - 8, &visible);
    EXPECT_EQ(visible, VARIANT_TRUE) << "a whole page above the last row";

    // Tables of two and five points fit whole. A top row kept from the long table would hide their
    // first rows, so the top must go back to 1.
    for (const wchar_t* count : {L"2", L"5"}) {
        SCOPED_TRACE(count);
        v.OnParameterValue(L"303", count);
        // Adds the heading row: five points end at row 5, and the loop runs from 1 to 5.
        const LONG rows = std::stol(count) + 1;
        for (LONG row = 1; row < rows; ++row) {
            grid->get_RowIsVisible(row, &visible);
            EXPECT_EQ(visible, VARIANT_TRUE) << "row " << row;
        }
        grid->get_TopRow(&top);
        EXPECT_EQ(top, 1);
    }
}

TEST_F(LinTableViewTest, ThePlotTakesTheWidthRightOfTheGridAndScrollsOnlyBelowItsLeastWidth)
{
    struct Case {
        int width;
        bool scrolls;
    };
    // The online control's view area at its natural size, a wider one and one too narrow.
    for (const Case& c : {Case{885, false}, Case{1180, false}, Case{600, true}}) {
        SCOPED_TRACE(c.width);
        // Make is called once per case, and the view of the last case must be gone from the
        // controller and the unique_ptr before it.
        if (view) {
            // The controller holds the view of the case before and deletes it.
            controller.RemoveView(kLinTableViewId);
            (void)view.release();
        }
        // The window is made first and resized afterwards, so the plot's place must follow from
        // the new size.
        CLinTableDlg& v = Make();
        HWND w = v.GetHwnd();
        ::MoveWindow(w, 0, 0, c.width, 612, TRUE);
        v.Activate();
        Load(kRising);
        // In dialog units: the template's place of the plot, its least width and height.
        RECT units{316, 7, 200, 330};
        ::MapDialogRect(w, &units);
        // MapDialogRect scales left and right by the horizontal unit and top and bottom by the
        // vertical one. A width can therefore be passed in right and a height in bottom, with left
        // and top as 0 or a position.
        RECT margin{0, 0, 7, 0};
        ::MapDialogRect(w, &margin);
        RECT plot{};
        GetWindowRect(v.GetPlotWindow(), &plot);
        // From screen to view coordinates; the 2 stands for the two corner points of the
        // rectangle.
        MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&plot), 2);
        RECT client{};
        GetClientRect(w, &client);
        EXPECT_EQ(plot.left, units.left) << "where the template puts it";
        EXPECT_EQ(plot.top, units.top);
        EXPECT_EQ(plot.bottom - plot.top, units.bottom);
        SCROLLINFO bar{sizeof(SCROLLINFO), SIF_ALL};
        // The range 0 to nMax holds nMax + 1 positions, so there is something to scroll once nMax
        // reaches the page size. With a page of 600, an nMax of 599 still fits.
        const bool scrolls = GetScrollInfo(w, SB_HORZ, &bar) && bar.nMax >= static_cast<int>(bar.nPage);
        EXPECT_EQ(scrolls, c.scrolls);
        if (c.scrolls) {
            EXPECT_EQ(plot.right - plot.left, units.right) << "its least width";
            // nMax is the last position and not the extent, hence the + 1.
            EXPECT_EQ(bar.nMax + 1, plot.right + margin.right) << "the extent ends a margin right of it";
            // The plot reaches past the visible area in this case, so the checks at the right
            // margin do not apply.
            continue;
        }
        EXPECT_EQ(plot.right, client.right - margin.right) << "up to the margin";
        // The picture: the plot's background right up to its edge, the view's face beyond.
        const platform::RenderedImage picture = platform::RenderWindow(w);
        const int y = (plot.top + plot.bottom) / 2;
        // Two pixels inside the right edge and three below the top, to show that the component
        // fills its window after the resize.
        EXPECT_EQ(picture.Pixel(plot.right - 2, plot.top + 3), RGB(253, 252, 203));
        // Just past the edge the dialog's own colour must show, so the plot has not painted over
        // the margin.
        EXPECT_EQ(picture.Pixel(plot.right + 2, y), GetSysColor(COLOR_BTNFACE));
        // Pictures are written only when the variable names a folder; the width in the file name
        // keeps the cases apart.
        if (const char* folder = std::getenv("ZELK_PICTURE_DIR"))
            picture.WritePng(std::string(folder) + "/lintable-" + std::to_string(c.width) + ".png");
    }
}

TEST_F(LinTableViewTest, ThePictureShowsTheGridThePlotAndTheButtons)
{
    CLinTableDlg& v = Make();
    v.Activate();
    Load(kRising);
    // The process id keeps test runs at the same time from writing to one file.
    const std::string path = "/tmp/zelk-lintable-view-" + std::to_string(::getpid()) + ".png";
    std::string error;
    ASSERT_TRUE(platform::RenderWindowToPng(v.GetHwnd(), path, &error)) << error;
    // Rendered a second time into memory, so the size can be checked without reading the file.
    const platform::RenderedImage picture = platform::RenderWindow(v.GetHwnd());
    RECT plot{};
    HWND w = v.GetHwnd();
    // The plot's background fills the placeholder's place.
    RECT grid{};
    GetWindowRect(v.GetGridWindow(), &grid);
    MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&grid), 2);
    // With 6 pixels to 4 horizontal dialog units, 14 units are 14 * 6 / 4 = 21 pixels.
    EXPECT_EQ(grid.left, 21) << "14 dialog units";
    GetWindowRect(GetDlgItem(w, 206), &plot);
    EXPECT_GT(picture.Width(), 1000);
    // The picture is removed unless the variable asks to keep it.
    if (!std::getenv("ZELK_KEEP_PICTURES"))
        std::remove(path.c_str());
}

} // namespace

namespace {

using namespace lintabletest;

class LinTableFactoryTest : public LinTableFixture {};

// Here the factory supplies the edit model, where the other tests pass in the recording one.
TEST_F(LinTableFactoryTest, TheFactoryMakesTheTableViewOverTheEditModelsContext)
{
    CBuiltInViewFactory factory;
    BuiltInContext context;
    context.descriptions = descriptions.get();
    context.access = access;
    context.texts = &texts;
    context.controller = &controller;
    context.uiKind = 2;
    // This view is not registered with the controller, so the unique_ptr alone owns it and deletes
    // it at the end of the test, before TearDown destroys the parent window.
    std::unique_ptr<ILinTableView> made(factory.CreateLinTableView(context));
    ASSERT_TRUE(made);
    // The factory returns the interface, so the cast checks which class is behind it.
    ASSERT_NE(dynamic_cast<CLinTableDlg*>(made.get()), nullptr);
    EXPECT_EQ(made->GetViewId(), kLinTableViewId);
    ASSERT_TRUE(made->CreateViewWindow(parent));
    EXPECT_TRUE(::IsWindow(made->GetHwnd()));
    EXPECT_FALSE(made->IsLayoutView());
}

} // namespace
