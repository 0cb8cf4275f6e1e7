// The linearisation table of the online control on the real DTM and the simulated transmitter: the
// view reads the device's table when it is shown, and a cell edited in place reaches the device's
// active table through the transfer, after which the view shows what the device holds.
#include "platform/components/FlexGrid.h"
#include "platform/components/PlotX.h"
#include "platform/ui/AxHost.h"
#include "platform/ui/Input.h"
#include "platform/ui/Render.h"
#include "platform/ui/ScrollBars.h"
#include "platform/win32/Hooks.h"
#include "uiviews/tests/ViewsOverFrame.h"

#include <cstdio>
#include <cstring>

namespace viewstest {
namespace {

namespace ui = platform::ui;

constexpr LONG kLinTableView = 1005007;

// A float of the device's fields (big-endian IEEE 754).
std::vector<BYTE> Float(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return {static_cast<BYTE>(bits >> 24), static_cast<BYTE>(bits >> 16), static_cast<BYTE>(bits >> 8),
            static_cast<BYTE>(bits)};
}

class LinTableOverFrameTest : public ViewsOverFrame {
protected:
    void SetUp() override
    {
        ViewsOverFrame::SetUp();
        // The device's table: (0, 0), (50, 20), (100, 100).
        m_image.SetField("points_to_use", {3});
        const float points[][2] = {{0, 0}, {50, 20}, {100, 100}};
        for (int i = 0; i < 3; ++i) {
            m_image.SetField("x" + std::to_string(i), Float(points[i][0]));
            m_image.SetField("y" + std::to_string(i), Float(points[i][1]));
        }
        Open(kViewsOnlineProgId);
        ASSERT_TRUE(GoOnline());
        ASSERT_EQ(OnControl([](IViewsTestControl* c) { return c->ActivateView(kLinTableView); }), S_OK);
        view = ViewWindow(kLinTableView);
        ASSERT_TRUE(view);
    }
    // What the grid shows, row by row ("x y"), on the frame's thread.
    std::vector<std::wstring> Grid()
    {
        std::vector<std::wstring> rows;
        OnFrameThread([&] {
            CComPtr<IMSFlexGrid> grid;
            ATL::CAxWindow(GetDlgItem(view, 213)).QueryControl(&grid);
            LONG count = 0;
            if (!grid || FAILED(grid->get_Rows(&count)))
                return;
            for (LONG r = 1; r < count; ++r) {
                BSTR x = nullptr;
                BSTR y = nullptr;
                grid->get_TextMatrix(r, 1, &x);
                grid->get_TextMatrix(r, 2, &y);
                rows.push_back(_bstr_t(x, false).wstr() + L" " + _bstr_t(y, false).wstr());
            }
        });
        return rows;
    }
    bool TransferEnabled()
    {
        bool enabled = false;
        OnFrameThread([&] { enabled = IsWindowEnabled(GetDlgItem(view, 206)) != FALSE; });
        return enabled;
    }
    HWND view = nullptr;
};

TEST_F(LinTableOverFrameTest, TheViewReadsTheDevicesTableAndATransferWritesTheEditedCell)
{
    const std::vector<std::wstring> read = {L"0.000 0.000", L"50.000 20.000", L"100.000 100.000"};
    ASSERT_TRUE(WaitFor([&] { return TransferEnabled() && Grid() == read; }));
    EXPECT_EQ(State(L"linTableIcon"), L"34");

    // The cell of point 1's Y, double-clicked, 30 typed and Return.
    OnFrameThread([&] {
        CComPtr<IMSFlexGrid> grid;
        ATL::CAxWindow(GetDlgItem(view, 213)).QueryControl(&grid);
        HWND own = nullptr;
        grid->get_hWnd(&own);
        grid->put_Row(2);
        grid->put_Col(2);
        LONG left = 0, top = 0, width = 0, height = 0;
        grid->get_CellLeft(&left);
        grid->get_CellTop(&top);
        grid->get_CellWidth(&width);
        grid->get_CellHeight(&height);
        ui::Click(own, POINT{(left + width / 2) / 15, (top + height / 2) / 15}, ui::Button::Left, 2);
    });
    HWND editor = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        OnFrameThread([&] {
            editor = nullptr;
            // The editor lives in the grid's window while it is open.
            EnumChildWindows(
                view,
                [](HWND child, LPARAM found) {
                    if (GetDlgCtrlID(child) == 237 && IsWindowVisible(child))
                        *reinterpret_cast<HWND*>(found) = child;
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&editor));
        });
        return editor != nullptr;
    }));
    OnFrameThread([&] {
        ui::Type(L"30", editor);
        ui::Key(VK_RETURN, 0, editor);
    });
    ASSERT_TRUE(WaitFor([&] { return Grid()[1] == L"50.000 30.000"; }));
    EXPECT_EQ(State(L"linTableIcon"), L"31");
    ASSERT_TRUE(TransferEnabled());

    OnFrameThread([&] { PostMessageW(view, WM_COMMAND, 206, 0); });
    // The device's active table takes the point; the view reads it back after the write.
    ASSERT_TRUE(WaitFor([&] { return m_image.Field("ay1") == Float(30); }));
    EXPECT_EQ(m_image.Field("active_points_to_use"), std::vector<BYTE>{3});
    EXPECT_EQ(m_image.Field("ax2"), Float(100));
    EXPECT_EQ(m_image.Field("ay2"), Float(100));
    ASSERT_TRUE(WaitFor([&] { return TransferEnabled(); }));
    EXPECT_EQ(Grid(), (std::vector<std::wstring>{L"0.000 0.000", L"50.000 30.000", L"100.000 100.000"}));
}

TEST_F(LinTableOverFrameTest, AtTheControlsNaturalSizeTheWholeViewShows)
{
    const std::vector<std::wstring> read = {L"0.000 0.000", L"50.000 20.000", L"100.000 100.000"};
    ASSERT_TRUE(WaitFor([&] { return TransferEnabled() && Grid() == read; }));
    OnFrameThread([&] {
        // The plot: the child window that hosts the plot component.
        HWND plot = nullptr;
        for (HWND child = GetWindow(view, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            CComPtr<IiPlotX> component;
            if (SUCCEEDED(ATL::CAxWindow(child).QueryControl(&component)) && component)
                plot = child;
        }
        ASSERT_TRUE(plot);
        RECT client{};
        GetClientRect(view, &client);
        RECT place{};
        GetWindowRect(plot, &place);
        MapWindowPoints(nullptr, view, reinterpret_cast<POINT*>(&place), 2);
        EXPECT_GT(place.left, 0);
        EXPECT_LE(place.right, client.right) << "the plot is whole";
        EXPECT_LE(place.bottom, client.bottom);
        EXPECT_GE(place.right - place.left, 300) << "and a plot still";
        SCROLLINFO bar{sizeof(SCROLLINFO), SIF_ALL};
        EXPECT_FALSE(GetScrollInfo(view, SB_HORZ, &bar) && bar.nMax >= static_cast<int>(bar.nPage))
            << "nothing to scroll to";
        const platform::RenderedImage picture = platform::RenderWindow(view);
        EXPECT_EQ(picture.Pixel(place.right - 2, place.top + 3), RGB(253, 252, 203)) << "its background to its edge";
    });
}

} // namespace
} // namespace viewstest
