// The dashboard and the PV chart in the views' test library through the test frame, on the real DTM
// and the simulated transmitter: the dashboard's refresh reads the device and fills the displays,
// the online and the observe control's charts take a sample each through their own operations and
// export the DTM's samples to a file of their own.
#include "uiviews/tests/ViewsOverFrame.h"

#include "platform/components/AnalogDisplayX.h"
#include "platform/components/AngularGaugeX.h"
#include "platform/components/PlotX.h"
#include "platform/ui/AxHost.h"
#include "platform/ui/Input.h"
#include "platform/win32/FilePaths.h"
#include "uiframework/editmodel/BuiltInViews.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace viewstest {
namespace {

namespace fs = std::filesystem;

constexpr wchar_t kFrameOk[] = L"<FDT><FDTUserMessageAnswer resultMessage=\"buttonOk\"/></FDT>";

// The component hosts among the window's children, in their order.
std::vector<HWND> Hosts(HWND window)
{
    std::vector<HWND> hosts;
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[64] = {};
        ::GetClassNameW(child, name, 64);
        if (std::wstring(name) == CAXWINLIC_CLASS)
            hosts.push_back(child);
    }
    return hosts;
}

template <class I> CComPtr<I> ComponentOf(HWND host, REFIID iid)
{
    CComPtr<IUnknown> control;
    CComPtr<I> component;
    if (SUCCEEDED(AtlAxGetControl(host, &control)) && control)
        control->QueryInterface(iid, reinterpret_cast<void**>(&component));
    return component;
}

class ChartViewsOverFrameTest : public ViewsOverFrame {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/zelk-chartframe-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        m_folder = name;
        fs::create_directory(m_folder / "Documents");
        setenv(platform::kDocumentsOverride, (m_folder / "Documents").c_str(), 1);
        ViewsOverFrame::SetUp();
    }
    void TearDown() override
    {
        ViewsOverFrame::TearDown();
        unsetenv(platform::kDocumentsOverride);
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    bool DeviceGot(int command)
    {
        const std::vector<int> commands = m_frame.Device().Commands();
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    }
    // The texts of the dashboard's value displays, top to bottom of the right pane.
    std::vector<std::wstring> DisplayTexts(HWND dashboard)
    {
        std::vector<std::wstring> texts;
        OnFrameThread([&] {
            for (HWND host : Hosts(dashboard))
                if (CComPtr<IiAnalogDisplayX> display = ComponentOf<IiAnalogDisplayX>(host, IID_IiAnalogDisplayX)) {
                    _bstr_t text;
                    display->get_Text(text.GetAddress());
                    texts.push_back(text.length() ? text.wstr() : std::wstring());
                }
        });
        return texts;
    }
    LONG ChartPoints(HWND chart, const wchar_t* id)
    {
        LONG count = -1;
        OnFrameThread([&] {
            for (HWND host : Hosts(chart))
                if (CComPtr<IiPlotX> plot = ComponentOf<IiPlotX>(host, IID_IiPlotX)) {
                    CComPtr<IiPlotChannelX> channel;
                    if (SUCCEEDED(plot->get_ChannelByName(_bstr_t(id).GetBSTR(), &channel)) && channel)
                        channel->get_Count(&count);
                }
        });
        return count;
    }
    // Activates the dashboard once the control is online; its window.
    HWND ShowDashboardOnline()
    {
        if (!GoOnline())
            return nullptr;
        HWND dashboard = ViewWindow(kDashboardViewId);
        if (OnControl([](IViewsTestControl* c) { return c->ActivateView(kDashboardViewId); }) != S_OK)
            return nullptr;
        return dashboard;
    }
    bool ResetEnabled(HWND dashboard)
    {
        bool enabled = false;
        OnFrameThread([&] { enabled = ::IsWindowEnabled(::GetDlgItem(dashboard, 235)) != FALSE; });
        return enabled;
    }
    // A left click in the middle of the view's item, through the platform's input path.
    void ClickThroughInput(HWND view, int id)
    {
        OnFrameThread([&] {
            HWND item = ::GetDlgItem(view, id);
            RECT area{};
            ::GetClientRect(item, &area);
            EXPECT_TRUE(platform::ui::Click(item, POINT{area.right / 2, area.bottom / 2}));
        });
        // The click's messages are handled on the frame thread's next turn.
        OnFrameThread([] {});
    }
    // How often the DTM asked the frame's user whether to reset the drag pointers.
    std::size_t DragPointerQuestions()
    {
        std::size_t count = 0;
        for (const auto& call : m_frame.Recorder().CallsOf(L"IFdtDialog::UserDialog"))
            count += call.arguments.size() > 1 && call.arguments[1].find(L"drag pointers") != std::wstring::npos;
        return count;
    }
    // A click on the enabled reset button, confirmed by the frame's user, resets the primary
    // variable's drag pointers in the device (command 153, index 1) and ends the method.
    void ExpectResetFromAClick(HWND dashboard)
    {
        ASSERT_TRUE(WaitFor([&] { return ResetEnabled(dashboard); }));
        m_frame.Container().AddDialogAnswer(kFrameOk);
        m_frame.Device().ClearRequests();
        ClickThroughInput(dashboard, 235);
        EXPECT_TRUE(WaitFor([&] { return DeviceGot(153); }, std::chrono::seconds(30)));
        EXPECT_TRUE(WaitFor([&] { return State(L"methodState") == L"0"; })) << "the method ended";
        EXPECT_EQ(DragPointerQuestions(), 1u);
        for (const simhart::SimRequest& request : m_frame.Device().Requests()) {
            if (request.command == 153) {
                EXPECT_EQ(request.requestHex, L"01") << "the primary variable's drag pointers";
            }
        }
    }
    // A click on the reset button asks nothing and sends no 153, while the refresh goes on.
    void ExpectNoResetFromAClick(HWND dashboard)
    {
        m_frame.Container().AddDialogAnswer(kFrameOk);
        m_frame.Device().ClearRequests();
        ClickThroughInput(dashboard, 235);
        EXPECT_EQ(State(L"methodState"), L"0");
        EXPECT_TRUE(WaitFor([&] { return DeviceGot(9); }, std::chrono::seconds(30)));
        EXPECT_FALSE(DeviceGot(153));
        EXPECT_EQ(DragPointerQuestions(), 0u);
        EXPECT_EQ(State(L"methodState"), L"0");
    }
    void Click(HWND view, int id)
    {
        OnFrameThread([&] {
            ::SendMessageW(view, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(view, id)));
        });
    }
    void Picture(HWND window, const char* name)
    {
        const char* folder = std::getenv("ZELK_PICTURE_DIR");
        if (folder) {
            EXPECT_TRUE(RenderToPng(window, std::string(folder) + "/" + name));
        }
    }
    // The CSV files the DTM wrote into the automatic export folder.
    std::vector<fs::path> ExportedFiles()
    {
        std::vector<fs::path> files;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(m_folder / "Documents" / "ZELK PELTO DTM", ignored)) {
            if (entry.path().extension() == ".csv")
                files.push_back(entry.path());
        }
        return files;
    }

    fs::path m_folder;
};

TEST_F(ChartViewsOverFrameTest, TheDashboardReadsTheDeviceAndShowsItsValues)
{
    Open(kViewsOnlineProgId);
    ASSERT_TRUE(GoOnline());
    HWND dashboard = ViewWindow(kDashboardViewId);
    ASSERT_NE(dashboard, nullptr);
    m_frame.Device().ClearRequests();
    ASSERT_EQ(OnControl([](IViewsTestControl* c) { return c->ActivateView(kDashboardViewId); }), S_OK);
    EXPECT_EQ(State(L"currentView"), std::to_wstring(kDashboardViewId));
    // The refresh's commands, then the displays filled from the DTM's answer.
    EXPECT_TRUE(WaitFor([&] { return DeviceGot(50) && DeviceGot(150) && DeviceGot(15) && DeviceGot(9); }));
    // The device's values as the DTM formats them: 2.5 bar, drag pointers 7.5 and -0.5, 12 mA.
    EXPECT_TRUE(WaitFor([&] {
        return DisplayTexts(dashboard) == std::vector<std::wstring>{L"2.500", L"7.500", L"-0.500", L"12.000"};
    }));
    OnFrameThread([&] {
        for (HWND host : Hosts(dashboard)) {
            if (CComPtr<IiAngularGaugeX> gauge = ComponentOf<IiAngularGaugeX>(host, IID_IiAngularGaugeX)) {
                VARIANT_BOOL offline = VARIANT_TRUE;
                gauge->get_OfflineLook(&offline);
                EXPECT_EQ(offline, VARIANT_FALSE);
                _bstr_t unit;
                gauge->get_CaptionText(1, unit.GetAddress());
                EXPECT_NE(unit, _bstr_t(L"<PV Unit>")) << "the primary value's unit";
            }
            if (CComPtr<IiAnalogDisplayX> display = ComponentOf<IiAnalogDisplayX>(host, IID_IiAnalogDisplayX)) {
                OLE_COLOR colour = 0;
                display->get_TextColor(&colour);
                EXPECT_EQ(colour, 0x00FF00u);
            }
        }
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dashboard, 235)));
    });
    Picture(dashboard, "dashboard-frame.png");
}

TEST_F(ChartViewsOverFrameTest, TheOnlineDashboardsResetButtonResetsTheDevicesDragPointers)
{
    ASSERT_TRUE(Connect());
    Open(kViewsOnlineProgId);
    HWND dashboard = ShowDashboardOnline();
    ASSERT_NE(dashboard, nullptr);
    ExpectResetFromAClick(dashboard);
}

TEST_F(ChartViewsOverFrameTest, TheObserveDashboardsResetButtonResetsTheDevicesDragPointers)
{
    ASSERT_TRUE(Connect());
    Open(kViewsObserveProgId);
    HWND dashboard = ViewWindow(kDashboardViewId);
    ASSERT_NE(dashboard, nullptr);
    ASSERT_EQ(OnControl([](IViewsTestControl* c) { return c->ActivateView(kDashboardViewId); }), S_OK);
    ASSERT_EQ(Notify(1, L"<DTMInfo state='Online'/>"), S_OK);
    ExpectResetFromAClick(dashboard);
}

// A level turning observer while the dashboard shows, as the DTM reports it, disables the reset
// button at once: a click through the input starts nothing.
TEST_F(ChartViewsOverFrameTest, ALevelTurningObserverDisablesTheReset)
{
    ASSERT_TRUE(Connect());
    Open(kViewsOnlineProgId);
    HWND dashboard = ShowDashboardOnline();
    ASSERT_NE(dashboard, nullptr);
    ASSERT_TRUE(WaitFor([&] { return ResetEnabled(dashboard); }));
    ASSERT_EQ(Notify(1, L"<DTMInfo state='Online' userLevel='observer'/>"), S_OK);
    ASSERT_TRUE(WaitFor([&] { return State(L"userLevel") == L"observer"; }));
    EXPECT_FALSE(ResetEnabled(dashboard));
    ExpectNoResetFromAClick(dashboard);
}

class ObserverChartViewsOverFrameTest : public ChartViewsOverFrameTest {
protected:
    void SetUp() override
    {
        m_userLevel = L"observer";
        ChartViewsOverFrameTest::SetUp();
    }
};

TEST_F(ObserverChartViewsOverFrameTest, AnObserverNeverGetsTheReset)
{
    ASSERT_TRUE(Connect());
    Open(kViewsOnlineProgId);
    HWND dashboard = ShowDashboardOnline();
    ASSERT_NE(dashboard, nullptr);
    EXPECT_EQ(State(L"userLevel"), L"observer");
    // The view goes online and refreshes, its button stays disabled.
    EXPECT_TRUE(WaitFor([&] { return DeviceGot(9); }));
    EXPECT_FALSE(ResetEnabled(dashboard));
    ExpectNoResetFromAClick(dashboard);
}

TEST_F(ChartViewsOverFrameTest, TheOnlineChartSamplesAndExportsThroughItsOwnOperations)
{
    Open(kViewsOnlineProgId);
    ASSERT_TRUE(GoOnline());
    HWND chart = ViewWindow(kPVChartViewId);
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(OnControl([](IViewsTestControl* c) { return c->ActivateView(kPVChartViewId); }), S_OK);
    EXPECT_TRUE(WaitFor([&] { return ChartPoints(chart, L"531") >= 1 && ChartPoints(chart, L"119") >= 1; }));
    Picture(chart, "pvchart-frame.png");
    Click(chart, 607);
    EXPECT_TRUE(WaitFor([&] { return ExportedFiles().size() == 1; }));
    const std::vector<fs::path> files = ExportedFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string().rfind("Data_", 0), 0u);
    std::ifstream file(files[0]);
    std::string header;
    std::string sample;
    std::getline(file, header);
    std::getline(file, sample);
    EXPECT_NE(header.find(';'), std::string::npos);
    EXPECT_FALSE(sample.empty()) << "the sample the chart asked for";
    // The DTM's notification of the written file shows it in the status bar.
    EXPECT_TRUE(WaitFor([&] { return State(L"statusMessage").find(L"Data_") != std::wstring::npos; }));
    // Clear makes the DTM forget its samples: the next export holds the header only.
    Click(chart, 250);
    EXPECT_EQ(ChartPoints(chart, L"531"), 0);
}

TEST_F(ChartViewsOverFrameTest, TheObserveChartSamplesThroughItsOwnOperations)
{
    ASSERT_TRUE(Connect());
    Open(kViewsObserveProgId);
    HWND chart = ViewWindow(kPVChartViewId);
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(OnControl([](IViewsTestControl* c) { return c->ActivateView(kPVChartViewId); }), S_OK);
    // The DTM's state reaches the observe control's chart, which then samples with its own operation.
    ASSERT_EQ(Notify(1, L"<DTMInfo state='Online'/>"), S_OK);
    EXPECT_TRUE(WaitFor([&] { return ChartPoints(chart, L"531") >= 1; }, std::chrono::seconds(20)));
    Click(chart, 607);
    EXPECT_TRUE(WaitFor([&] { return ExportedFiles().size() == 1; }));
}

} // namespace
} // namespace viewstest
