// The dashboard and the PV chart of the online control shown live on an X server, on the real DTM
// and the simulated transmitter: the X window shows what the headless rendering shows, and the
// chart's Stop and Start clicked through X stop and start its sampling as a headless click does.
#include "platform/components/AnalogDisplayX.h"
#include "platform/components/AngularGaugeX.h"
#include "platform/components/PlotX.h"
#include "platform/ui/AxHost.h"
#include "uiframework/editmodel/BuiltInViews.h"
#include "uiviews/PVChartDlg.h"
#include "uiviews/tests/threading/ViewsLiveFixture.h"

#include <cstdlib>

namespace viewstest {
namespace {

// The interface of the first component of the kind among the window's children (frame thread).
template <class I> CComPtr<I> FirstComponent(HWND window, REFIID iid)
{
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        CComPtr<IUnknown> control;
        CComPtr<I> component;
        if (SUCCEEDED(AtlAxGetControl(child, &control)) && control &&
            SUCCEEDED(control->QueryInterface(iid, reinterpret_cast<void**>(&component))) && component)
            return component;
    }
    return nullptr;
}

class DashboardLiveTest : public ViewsLiveFixture {
protected:
    DashboardLiveTest() : ViewsLiveFixture(kDashboardViewId) {}

    double GaugePosition()
    {
        double position = -1;
        frame->Thread().Run([&] {
            if (CComPtr<IiAngularGaugeX> gauge = FirstComponent<IiAngularGaugeX>(view, IID_IiAngularGaugeX))
                gauge->get_Position(&position);
            return S_OK;
        });
        return position;
    }
    std::wstring PrimaryValueText()
    {
        std::wstring text;
        frame->Thread().Run([&] {
            if (CComPtr<IiAnalogDisplayX> display = FirstComponent<IiAnalogDisplayX>(view, IID_IiAnalogDisplayX)) {
                _bstr_t value;
                display->get_Text(value.GetAddress());
                text = value.length() ? value.wstr() : std::wstring();
            }
            return S_OK;
        });
        return text;
    }
};

TEST_F(DashboardLiveTest, TheXWindowShowsWhatTheHeadlessRenderingShows)
{
    // The device's pressure, read by the dashboard's refresh, on the display and the gauge.
    ASSERT_TRUE(WaitUntil([&] { return PrimaryValueText() == L"2.500" && GaugePosition() == 2.5; }))
        << _bstr_t(PrimaryValueText().c_str()).utf8() << " " << GaugePosition();
    const HWND window = frame->UIControlFrameWindow(id);
    ASSERT_NE(window, nullptr);
    Window xwindow = 0;
    platform::RenderedImage headless;
    platform::RenderedImage live;
    // The refresh repaints now and then: the two are compared once they have been taken together.
    WaitUntil([&] {
        frame->Thread().Run([&] {
            xwindow = static_cast<Window>(platform::ui::LiveDisplay::XWindowOf(window));
            platform::ui::LiveDisplay::Sync();
            headless = platform::RenderWindow(window);
            return S_OK;
        });
        if (!xwindow)
            return false;
        XSync(probe, False);
        live = livetest::Screenshot(probe, xwindow, headless.Width(), headless.Height());
        return !live.Empty() && live.CountDifferences(headless, 48) <= live.Pixels().size() / 100;
    });
    ASSERT_NE(xwindow, 0u);
    ASSERT_FALSE(live.Empty());
    if (const char* folder = std::getenv("ZELK_PICTURE_DIR")) {
        live.WritePng(std::string(folder) + "/dashboard-live.png");
        headless.WritePng(std::string(folder) + "/dashboard-headless.png");
    }
    const std::size_t differing = live.CountDifferences(headless, 48);
    EXPECT_LE(differing, live.Pixels().size() / 100) << differing << " pixels differ";
}

class PVChartLiveTest : public ViewsLiveFixture {
protected:
    PVChartLiveTest() : ViewsLiveFixture(kPVChartViewId) {}

    // The samples of the loop current's channel.
    LONG Points()
    {
        LONG count = -1;
        frame->Thread().Run([&] {
            if (CComPtr<IiPlotX> plot = FirstComponent<IiPlotX>(view, IID_IiPlotX)) {
                CComPtr<IiPlotChannelX> channel;
                if (SUCCEEDED(plot->get_ChannelByName(_bstr_t(L"531").GetBSTR(), &channel)) && channel)
                    channel->get_Count(&count);
            }
            return S_OK;
        });
        return count;
    }
    // A click in the middle of the chart's button, through X.
    void ClickButton(int buttonId)
    {
        HWND button = nullptr;
        frame->Thread().Run([&] {
            button = ::GetDlgItem(view, buttonId);
            return S_OK;
        });
        ClickOn(button);
    }
};

TEST_F(PVChartLiveTest, StopAndStartClickedThroughXEndAndResumeTheSampling)
{
    ASSERT_TRUE(WaitUntil([&] { return Points() >= 1; }));
    ClickButton(CPVChartDlg::kStop);
    // A sample asked for before the click may still arrive; after it, two sampling periods (5 s
    // each) bring none.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const LONG stopped = Points();
    std::this_thread::sleep_for(std::chrono::seconds(11));
    EXPECT_EQ(Points(), stopped) << "no sample while stopped";
    ClickButton(CPVChartDlg::kStart);
    EXPECT_TRUE(WaitUntil([&] { return Points() > stopped; })) << "sampling again";
}

} // namespace
} // namespace viewstest
