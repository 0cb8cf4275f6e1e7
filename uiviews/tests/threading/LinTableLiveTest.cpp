// The linearisation table of the online control shown live on an X server (the test command starts a
// virtual one), on the real DTM and the simulated transmitter: a cell double-clicked through X, 50
// typed and Return leave "50.000" in the cell and the table marked as changed here (icon 31).
#include "platform/components/FlexGrid.h"
#include "platform/ui/AxHost.h"
#include "uiviews/tests/threading/ViewsLiveFixture.h"

// What cairo's X rendering keeps per screen after the first copy to an X window is not freed when
// the connection closes (the one definition of this binary's live tests).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libcairo.so\n";
}

namespace viewstest {
namespace {

constexpr LONG kLinTableView = 1005007;

class LinTableLiveTest : public ViewsLiveFixture {
protected:
    LinTableLiveTest() : ViewsLiveFixture(kLinTableView) {}
    // The device's table: (0, 0), (40, 20), (100, 100).
    void PrepareDevice() override
    {
        image.SetField("points_to_use", {3});
        const std::vector<BYTE> forty = {0x42, 0x20, 0, 0}, twenty = {0x41, 0xA0, 0, 0}, hundred = {0x42, 0xC8, 0, 0};
        image.SetField("x1", forty);
        image.SetField("y1", twenty);
        image.SetField("x2", hundred);
        image.SetField("y2", hundred);
    }
    // Runs work on the frame's thread with the grid.
    void OnGrid(const std::function<void(IMSFlexGrid*)>& work)
    {
        frame->Thread().Run([&] {
            CComPtr<IMSFlexGrid> grid;
            ATL::CAxWindow(GetDlgItem(view, 213)).QueryControl(&grid);
            if (!grid)
                return E_FAIL;
            work(grid);
            return S_OK;
        });
    }
    std::wstring Cell(LONG row, LONG column)
    {
        std::wstring text;
        OnGrid([&](IMSFlexGrid* grid) {
            BSTR value = nullptr;
            grid->get_TextMatrix(row, column, &value);
            text = _bstr_t(value, false).wstr();
        });
        return text;
    }
};

bool EditorOpen(testframe::CTestFrame& frame)
{
    bool open = false;
    frame.Thread().Run([&] {
        HWND focus = GetFocus();
        open = focus && GetDlgCtrlID(focus) == 237 && IsWindowVisible(focus);
        return S_OK;
    });
    return open;
}

TEST_F(LinTableLiveTest, ADoubleClickedCellTakesFiftyOnReturn)
{
    ASSERT_TRUE(WaitUntil([&] { return Cell(2, 1) == L"40.000" && State(L"linTableIcon") == L"34"; }));
    // Point 1's X, double-clicked through X.
    POINT at{};
    OnGrid([&](IMSFlexGrid* grid) {
        grid->put_Row(2);
        grid->put_Col(1);
        LONG left = 0, top = 0, width = 0, height = 0;
        grid->get_CellLeft(&left);
        grid->get_CellTop(&top);
        grid->get_CellWidth(&width);
        grid->get_CellHeight(&height);
        HWND own = nullptr;
        grid->get_hWnd(&own);
        at = POINT{(left + width / 2) / 15, (top + height / 2) / 15};
        ClientToScreen(own, &at);
    });
    ClickAt(at.x, at.y);
    ClickAt(at.x, at.y);
    // The editor opens over the cell with its text selected; what is typed replaces it.
    ASSERT_TRUE(WaitUntil([&] { return EditorOpen(*frame); }));
    Keys({XK_5, XK_0, XK_Return});
    ASSERT_TRUE(WaitUntil([&] { return Cell(2, 1) == L"50.000"; })) << "cell: " << _bstr_t(Cell(2, 1).c_str()).utf8();
    EXPECT_TRUE(WaitUntil([&] { return State(L"linTableIcon") == L"31"; }))
        << "icon " << _bstr_t(State(L"linTableIcon").c_str()).utf8();
    EXPECT_EQ(Cell(3, 1), L"100.000");
}

} // namespace
} // namespace viewstest
