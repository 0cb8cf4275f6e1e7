// The linearisation table of the online control shown live on an X server (the test command starts a
// virtual one), on the real DTM and the simulated transmitter: a cell double-clicked through X, 50
// typed and Return leave "50.000" in the cell and the table marked as changed here (icon 31).
#include "platform/components/FlexGrid.h"
#include "platform/ui/AxHost.h"
#include "platform/ui/LiveDisplay.h"
#include "uiviews/tests/ViewsOverFrame.h"

#include "platform/ui/tests/LiveTest.h"

#include <memory>

// What cairo's X rendering keeps per screen after the first copy to an X window is not freed when
// the connection closes (the one definition of this binary's live tests).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libcairo.so\n";
}

namespace viewstest {
namespace {

constexpr LONG kLinTableView = 1005007;

// Waits, in real time, until ready answers true or 15 seconds have passed.
bool WaitUntil(const std::function<bool()>& ready)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class LinTableLiveTest : public livetest::LiveTest<> {
protected:
    void SetUp() override
    {
        // The windows belong to the frame's thread, which opens and closes the live back end; the
        // frame is made once the X input lock is held.
        const auto open = [this](std::string* error) {
            if (!frame)
                frame = std::make_unique<testframe::CTestFrame>(WithViewsLibrary());
            return frame->Thread().Run(
                       [&] { return platform::ui::LiveDisplay::Open(nullptr, error) ? S_OK : E_FAIL; }) == S_OK;
        };
        const auto close = [this] {
            if (!frame)
                return;
            if (!id.empty())
                frame->CloseUIControl(id);
            frame->Thread().Run([] {
                platform::ui::LiveDisplay::Close();
                return S_OK;
            });
            frame.reset();
        };
        if (!OpenLive(open, close))
            return;
        // The device's table: (0, 0), (40, 20), (100, 100).
        image.SetField("points_to_use", {3});
        const std::vector<BYTE> forty = {0x42, 0x20, 0, 0}, twenty = {0x41, 0xA0, 0, 0}, hundred = {0x42, 0xC8, 0, 0};
        image.SetField("x1", forty);
        image.SetField("y1", twenty);
        image.SetField("x2", hundred);
        image.SetField("y2", hundred);
        image.InstallOn(frame->Device());
        for (auto kind :
             {testframe::RequestKind::Connect, testframe::RequestKind::Transaction, testframe::RequestKind::Disconnect})
            frame->Communication().SetAnswerMode(kind, testframe::AnswerMode::Inline);
        ASSERT_EQ(frame->CreateDtm(kDTMCoreIndependentProgId), S_OK);
        ASSERT_EQ(frame->InitNewPersistence(), S_OK);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(frame->Environment(&result), S_OK);
        ASSERT_EQ(frame->CallDtm<IDtm>([&](IDtm* dtm) { return dtm->InitNew(_bstr_t(kDeviceType), &result); }), S_OK);
        ASSERT_EQ(frame->CallDtm<IDtm>([&](IDtm* dtm) {
            return dtm->Config(_bstr_t(UserInformation(L"maintenance").c_str()), &result);
        }),
                  S_OK);
        testframe::CTestFrame::UIControlOptions place;
        place.placement = testframe::CControlSite::Placement{100, 40, SIZE{1500, 900}};
        ASSERT_EQ(frame->OpenUIControl(kViewsOnlineProgId, FunctionCall(3), &id, &result, place), S_OK);
        ASSERT_EQ(result, VARIANT_TRUE);
        ASSERT_EQ(frame->SetCommunication(&result), S_OK);
        ASSERT_TRUE(WaitUntil([&] { return State(L"online") == L"true"; }));
        // The identity check and upload around going online end by selecting the start view: the
        // table is activated once no run has been seen for a while.
        auto quietSince = std::chrono::steady_clock::now();
        ASSERT_TRUE(WaitUntil([&] {
            const auto now = std::chrono::steady_clock::now();
            if (State(L"uploadState") != L"0")
                quietSince = now;
            return now - quietSince >= std::chrono::seconds(3);
        }));
        ASSERT_EQ(Control([](IViewsTestControl* c) { return c->ActivateView(kLinTableView); }), S_OK);
        ASSERT_EQ(Control([&](IViewsTestControl* c) { return c->GetViewWindow(kLinTableView, &view); }), S_OK);
        ASSERT_TRUE(view);
    }
    void TearDown() override { CloseLive(); }

    HRESULT Control(const std::function<HRESULT(IViewsTestControl*)>& call)
    {
        return frame->CallUIControl<IViewsTestControl>(id, call);
    }
    std::wstring State(const wchar_t* name)
    {
        _bstr_t value;
        Control([&](IViewsTestControl* c) { return c->GetState(_bstr_t(name), value.GetAddress()); });
        return value.length() ? value.wstr() : std::wstring();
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

    simhart::CPeltoDeviceImage image;
    std::unique_ptr<testframe::CTestFrame> frame;
    std::wstring id;
    HWND view = nullptr;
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
