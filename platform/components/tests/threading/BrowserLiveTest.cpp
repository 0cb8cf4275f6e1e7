// The about page of the tests shown live on an X server (the test command starts a virtual one):
// the X window shows what the headless rendering shows, and a click on the link through X (the
// XTEST extension, as a person's mouse) raises BeforeNavigate2 with the link's address while the
// thread waits in its message wait; the view's cancel holds the page.
#include "platform/components/tests/AboutViewFixture.h"
#include "platform/ui/LiveDisplay.h"
#include "platform/ui/Render.h"
#include "platform/win32/Synchronization.h"

#include "platform/ui/tests/LiveTest.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

// What cairo's X rendering keeps per screen after the first copy to an X window is not freed when
// the connection closes.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libcairo.so\n";
}

namespace {

using abouttest::AboutPage;
using abouttest::AboutView;

using livetest::PumpUntil;
using livetest::Screenshot;

class BrowserLiveTest : public livetest::LiveTest<componenttest::ComponentTest> {
protected:
    void SetUp() override
    {
        livetest::CheckDisplay();
        if (IsSkipped() || HasFatalFailure())
            return;
        ComponentTest::SetUp();
        // The view is a top-level window of its own: the fixture's window stays off the screen.
        ShowWindow(m_parent, SW_HIDE);
        if (!OpenLive())
            return;
        ASSERT_TRUE(page.ready);
        view.aboutUrl = page.aboutUrl;
        // The screen is shared with the live tests of other folders, which hold the X input lock
        // meanwhile; each of these tests still has a place of its own on it.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const bool first = std::string(test->name()).find("Shows") != std::string::npos;
        ASSERT_NE(view.Create(nullptr), nullptr);
        SetWindowPos(view.m_hWnd, nullptr, first ? 740 : 60, first ? 600 : 710, 520, first ? 380 : 300,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        PumpUntil(view.m_hWnd, [&] { return view.log.size() >= 2; });
    }
    void TearDown() override
    {
        view.browser.Release();
        view.handler.Release();
        if (view.m_hWnd)
            view.DestroyWindow();
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        CloseLive();
        ComponentTest::TearDown();
    }
    platform::RenderedImage Live()
    {
        PumpUntil(view.m_hWnd, [] { return false; });
        platform::ui::LiveDisplay::Sync();
        XSync(probe, False);
        RECT r;
        GetWindowRect(view.m_hWnd, &r);
        const auto xwindow = static_cast<Window>(platform::ui::LiveDisplay::XWindowOf(view.m_hWnd));
        return xwindow ? Screenshot(probe, xwindow, r.right - r.left, r.bottom - r.top) : platform::RenderedImage();
    }
    std::wstring Location()
    {
        _bstr_t url;
        view.browser->get_LocationURL(url.GetAddress());
        return std::wstring(url);
    }

    AboutPage page;
    AboutView view;
};

TEST_F(BrowserLiveTest, TheXWindowShowsTheAboutPageAsTheHeadlessRenderingDoes)
{
    ASSERT_EQ(view.log.size(), 2u);
    const platform::RenderedImage live = Live();
    ASSERT_FALSE(live.Empty());
    const platform::RenderedImage headless = platform::RenderWindow(view.m_hWnd);
    const std::size_t differing = live.CountDifferences(headless, 48);
    EXPECT_LE(differing, live.Pixels().size() / 100) << differing << " pixels differ";
    EXPECT_GT(abouttest::CountColour(live, abouttest::kHeading), 60) << "the heading is on the screen";
    EXPECT_GE(abouttest::FindColour(live, RGB(255, 0, 0), 0).x, 0) << "and the picture";
}

TEST_F(BrowserLiveTest, AClickOnTheLinkThroughXRaisesBeforeNavigate2AndTheCancelHoldsThePage)
{
    const platform::RenderedImage before = Live();
    // The link in the view's window, then on the screen.
    const POINT link = abouttest::FindColour(before, abouttest::kLink, 6);
    ASSERT_GE(link.x, 0);
    RECT r;
    GetWindowRect(view.m_hWnd, &r);
    view.log.clear();
    ClickAt(r.left + link.x, r.top + link.y);
    ASSERT_TRUE(PumpUntil(view.m_hWnd, [&] { return !view.log.empty(); })) << "no event";
    EXPECT_EQ(view.log, std::vector<std::wstring>{L"BeforeNavigate2 " + page.Address("Other.html")});
    const platform::RenderedImage after = Live();
    EXPECT_EQ(Location(), page.aboutUrl);
    EXPECT_LE(after.CountDifferences(before, 0), after.Pixels().size() / 200) << "the page stays";
    EXPECT_EQ(view.log.size(), 1u) << "no other navigation followed";
}

} // namespace
