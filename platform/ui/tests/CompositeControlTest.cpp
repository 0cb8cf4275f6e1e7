// Composite controls: the window from the control's template as the child 0 of the host that sites
// it, window-only, and the natural extent of the template in HIMETRIC.
#include "platform/ui/CompositeControl.h"
#include "platform/com/ComObject.h"
#include "platform/ui/AxHost.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A hosted control whose interface methods only pass on to the composite base, so the tests
// exercise the base through the calls a host would make. The two counters record how often its
// dialog was initialised and destroyed, over all windows the same object has had.
class TestCompositeControl : public platform::ComObject<IHostedComponent, IOleObject>,
                             public ATL::CComCompositeControl<TestCompositeControl> {
public:
    // Must equal the id in the DIALOG line that SetUpTestSuite writes, as the base finds its
    // template by this number.
    enum { IDD = 310 };
    BEGIN_MSG_MAP(TestCompositeControl)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    END_MSG_MAP()

    HRESULT CreateComponentWindow(HWND host, HWND* window) override { return CreateInHost(host, window); }
    HRESULT GetComponentWindow(HWND* window) override { return WindowInHost(window); }
    HRESULT CloseComponent() override { return CloseInHost(); }
    HRESULT GetExtent(DWORD aspect, SIZEL* size) override { return GetNaturalExtent(aspect, size); }

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
    {
        ++initialised;
        return TRUE;
    }
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        // Marking the message unhandled after counting it lets WM_DESTROY go on to the processing
        // behind this map; MESSAGE_HANDLER presets the flag to TRUE.
        ++destroyed;
        handled = FALSE;
        return 0;
    }
    int initialised = 0;
    int destroyed = 0;
};

// A control whose template the resource file lacks.
class MissingTemplateControl : public ATL::CComCompositeControl<MissingTemplateControl> {
public:
    // The fixture's file defines dialog 310 alone, so a lookup of 399 fails and the E_FAIL paths
    // can be reached.
    enum { IDD = 399 };
    BEGIN_MSG_MAP(MissingTemplateControl)
    END_MSG_MAP()
};

class CompositeControlTest : public ::testing::Test {
protected:
    // Runs once before the suite's tests and ties the written file to the module instance that the
    // control asks for its resources.
    static void SetUpTestSuite()
    {
        // The process id keeps test processes that run at the same time from overwriting each
        // other's file.
        s_path = "/tmp/zelk-composite-" + std::to_string(getpid()) + ".rc";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before UseResourceFile reads it.
        std::ofstream(s_path) << "DIALOG 310 744 482\n"
                                 "    STYLE WS_CHILD | DS_CONTROL | DS_SETFONT\n"
                                 "    EXSTYLE WS_EX_CONTROLPARENT\n"
                                 "    FONT 8 \"Tahoma\"\n"
                                 "END\n";
        std::string error;
        ASSERT_TRUE(platform::ui::UseResourceFile(TestCompositeControl::GetResourceInstance(), s_path, &error))
            << error;
    }
    static void TearDownTestSuite() { std::remove(s_path.c_str()); }
    // Runs before each test of the fixture, so AtlAxWinInit has to succeed on repeated calls too.
    void SetUp() override { ASSERT_TRUE(AtlAxWinInit()); }

    static std::string s_path;
    uitest::Windows windows;
};
std::string CompositeControlTest::s_path;

TEST(HiMetricTest, PixelsAtNinetySixDotsPerInchConvertToHundredthsOfAMillimetreAndBack)
{
    struct Case {
        LONG pixels;
        LONG himetric;
    };
    // An inch is 2540 HIMETRIC units or 96 pixels. 1116 * 2540 / 96 = 29527.5 becomes 29528, and
    // 783 gives 20716.875, so 20717. Negative values mirror the positive ones: -1 gives -26.458,
    // so -26. Each pair must also convert back exactly, as 26 * 96 / 2540 = 0.98 rounds to 1.
    const Case cases[] = {{0, 0}, {1, 26}, {-1, -26}, {96, 2540}, {1116, 29528}, {783, 20717}, {-96, -2540}};
    for (const Case& c : cases) {
        EXPECT_EQ(platform::ui::PixelsToHiMetric(c.pixels), c.himetric) << c.pixels;
        EXPECT_EQ(platform::ui::HiMetricToPixels(c.himetric), c.pixels) << c.himetric;
    }
    const SIZEL pixels{1116, 783};
    SIZEL himetric{};
    AtlPixelToHiMetric(&pixels, &himetric);
    EXPECT_EQ(himetric.cx, 29528);
    EXPECT_EQ(himetric.cy, 20717);
    SIZEL back{};
    AtlHiMetricToPixel(&himetric, &back);
    EXPECT_EQ(back.cx, 1116);
    EXPECT_EQ(back.cy, 783);
}

TEST_F(CompositeControlTest, TheNaturalExtentIsTheTemplatesPixelSizeInHiMetric)
{
    CComPtr<TestCompositeControl> control(new TestCompositeControl);
    EXPECT_TRUE(control->m_bWindowOnly);
    // The template is read straight from the resources, so the expected size does not come from
    // the control under test.
    const platform::ui::DialogTemplate* dialog =
        platform::ui::ResourcesOf(TestCompositeControl::GetResourceInstance())->Dialog(310);
    ASSERT_NE(dialog, nullptr);
    const SIZE pixels = platform::ui::DialogPixelSize(*dialog);
    EXPECT_EQ(pixels.cx, 1116) << "744 dialog units at 6 pixels per 4 units";
    SIZEL extent{};
    ASSERT_EQ(control->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
    EXPECT_EQ(extent.cx, platform::ui::PixelsToHiMetric(pixels.cx));
    EXPECT_EQ(extent.cy, platform::ui::PixelsToHiMetric(pixels.cy));
    // Without this check two zero heights would satisfy the comparison above.
    EXPECT_GT(extent.cy, 0);
    // Aspect 4 is DVASPECT_ICON.
    EXPECT_EQ(control->GetExtent(4, &extent), DV_E_DVASPECT) << "only the content has an extent";
    EXPECT_EQ(control->GetExtent(DVASPECT_CONTENT, nullptr), E_POINTER);
    MissingTemplateControl missing;
    EXPECT_EQ(missing.GetNaturalExtent(DVASPECT_CONTENT, &extent), E_FAIL);
}

TEST_F(CompositeControlTest, AHostSitesTheControlsWindowAsItsChildZeroAndEndsIt)
{
    HWND frame = windows.Create(WS_POPUP | WS_VISIBLE, 0, 0, 900, 700);
    ATL::CAxWindow host;
    // 810 - 10 by 620 - 20 gives a host of 800 by 600, and with no border style its client area is
    // the same size.
    RECT place{10, 20, 810, 620};
    ASSERT_NE(host.Create(frame, place, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN), nullptr);
    CComPtr<TestCompositeControl> control(new TestCompositeControl);
    ASSERT_EQ(host.AttachControl(static_cast<IHostedComponent*>(control)), S_OK);
    HWND window = GetDlgItem(host, 0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window, control->m_hWnd);
    EXPECT_EQ(control->initialised, 1) << "the control's map initialises its dialog";
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)) & WS_CHILD, static_cast<DWORD>(WS_CHILD));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)) & WS_EX_CONTROLPARENT,
              static_cast<DWORD>(WS_EX_CONTROLPARENT));
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 800) << "the window fills the host, whatever the template's size";
    EXPECT_EQ(client.bottom, 600);
    // The control's window has to follow within the call, as no messages are pumped before the
    // size is read.
    host.MoveWindow(0, 0, 640, 480);
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    HWND asked = nullptr;
    EXPECT_EQ(control->GetComponentWindow(&asked), S_OK);
    EXPECT_EQ(asked, window);
    HWND second = nullptr;
    EXPECT_EQ(control->CreateComponentWindow(host, &second), E_UNEXPECTED) << "one window at a time";
    EXPECT_EQ(second, nullptr);

    // The host's end ends the window; the control, still held, may be sited again.
    host.DestroyWindow();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(control->destroyed, 1);
    EXPECT_EQ(control->m_hWnd, nullptr);
    ATL::CAxWindow again;
    ASSERT_NE(again.Create(frame, place, nullptr, WS_CHILD | WS_VISIBLE), nullptr);
    EXPECT_EQ(again.AttachControl(static_cast<IHostedComponent*>(control)), S_OK);
    // Siting works again because the first window's end reset m_hWnd; while it was set,
    // CreateComponentWindow answered E_UNEXPECTED.
    EXPECT_NE(control->m_hWnd, nullptr);
    // The count goes from 1 to 2 because the same object gets a fresh WM_INITDIALOG for its second
    // window.
    EXPECT_EQ(control->initialised, 2);
    again.DestroyWindow();
}

TEST_F(CompositeControlTest, NoWindowIsMadeWithoutAHostOrATemplate)
{
    CComPtr<TestCompositeControl> control(new TestCompositeControl);
    // Starts as a non-null value, so the null found after the failed call must have been written
    // by that call.
    HWND window = reinterpret_cast<HWND>(1);
    EXPECT_EQ(control->CreateComponentWindow(nullptr, &window), E_INVALIDARG);
    EXPECT_EQ(window, nullptr);
    // Both arguments are bad here; the missing result pointer is reported ahead of the missing
    // host.
    EXPECT_EQ(control->CreateComponentWindow(nullptr, nullptr), E_POINTER);
    EXPECT_EQ(control->CloseComponent(), S_OK) << "closing without a window does nothing";
    HWND frame = windows.Create(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
    MissingTemplateControl missing;
    // The host is valid this time, which leaves the absent template as the reason for the failure.
    EXPECT_EQ(missing.CreateInHost(frame, &window), E_FAIL);
    EXPECT_EQ(window, nullptr);
}

} // namespace
