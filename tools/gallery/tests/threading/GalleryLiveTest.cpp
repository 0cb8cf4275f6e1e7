// The gallery shown live on an X server (the test command starts a virtual one): the X window shows
// what the headless rendering of the same tree shows, and a click and typed text sent through X
// (the XTEST extension, as a person's mouse and keyboard) reach the window model through the input
// path while the thread waits in its message wait.
#include "tools/gallery/Gallery.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/LiveDisplay.h"
#include "platform/ui/Render.h"
#include "platform/ui/WindowManager.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Synchronization.h"

#include <gtest/gtest.h>

#include "platform/ui/tests/LiveTest.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

// What cairo's X rendering keeps per screen after the first copy to an X window is not freed when
// the connection closes.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libcairo.so\n";
}

namespace {

using livetest::PumpUntil;
using livetest::Screenshot;

class GalleryLiveTest : public livetest::LiveTest<> {
protected:
    void SetUp() override
    {
        if (!OpenLive())
            return;
        std::string error;
        // The live tests of the gallery run one at a time (they hold the X input lock); their windows
        // lie right of the gallery program's (at 40, 40), which may be shown meanwhile, so that
        // it covers none of them.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const bool first = std::string(test->name()).find("Shows") != std::string::npos;
        dialog = gallery::CreateGallery(ZELK_GALLERY_RESOURCES, true, 960, first ? 40 : 560, &error);
        ASSERT_NE(dialog, nullptr) << error;
    }
    void TearDown() override
    {
        if (IsWindow(dialog))
            DestroyWindow(dialog);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        CloseLive();
    }

    // Everything due is painted and on the X server.
    void Settle()
    {
        PumpUntil(dialog, [] { return false; });
    }

    HWND dialog = nullptr;
};

TEST_F(GalleryLiveTest, TheXWindowShowsWhatTheHeadlessRenderingShows)
{
    const auto xwindow = static_cast<Window>(platform::ui::LiveDisplay::XWindowOf(dialog));
    ASSERT_NE(xwindow, 0u);
    PumpUntil(dialog, [] { return false; });
    platform::ui::LiveDisplay::Sync();
    RECT r;
    GetWindowRect(dialog, &r);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    XSync(probe, False);
    const platform::RenderedImage live = Screenshot(probe, xwindow, width, height);
    ASSERT_FALSE(live.Empty());
    const platform::RenderedImage headless = platform::RenderWindow(dialog);
    const std::size_t differing = live.CountDifferences(headless, 48);
    EXPECT_LE(differing, live.Pixels().size() / 100) << differing << " pixels differ";
    // Not a blank picture: the caption is there.
    EXPECT_EQ(live.Pixel(width / 2, 3), GetSysColor(COLOR_ACTIVECAPTION));
}

TEST_F(GalleryLiveTest, AClickAndTypedTextThroughXChangeTheModel)
{
    Settle();
    HWND input = GetDlgItem(dialog, gallery::kInput);
    RECT box;
    GetWindowRect(input, &box);
    ClickAt((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    ASSERT_TRUE(PumpUntil(dialog, [&] { return gallery::InputClicks(dialog) == 1; }))
        << "clicks: " << gallery::InputClicks(dialog);
    EXPECT_EQ(GetFocus(), input);
    Keys({XK_a, XK_b, XK_1});
    wchar_t text[32] = {};
    ASSERT_TRUE(PumpUntil(dialog,
                          [&] {
                              GetWindowTextW(input, text, 32);
                              return std::wstring(text) == L"ab1";
                          }))
        << "typed: " << std::string(text, text + std::wcslen(text));
    // Tab through the dialog's keyboard interface moves on to the child dialog's first box.
    Keys({XK_Tab});
    EXPECT_TRUE(PumpUntil(dialog, [&] { return GetDlgCtrlID(GetFocus()) == gallery::kChildInput1; }));
}

} // namespace
