// The gallery shown live on an X server (the test command starts a virtual one): the X window shows
// what the headless rendering of the same tree shows, and a click and typed text sent through X
// (the XTEST extension, as a person's mouse and keyboard) reach the window model through the input
// path while the thread waits in its message wait.
#include "tools/gallery/Gallery.h"
#include "tools/gallery/tests/threading/XInputLock.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/LiveDisplay.h"
#include "platform/ui/Render.h"
#include "platform/ui/WindowManager.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Synchronization.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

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

// Handles the thread's messages, waiting in the message wait, until done answers true or about
// five seconds have passed.
bool PumpUntil(HWND dialog, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!IsWindow(dialog) || !IsDialogMessageW(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        if (done())
            return true;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return done();
}

platform::RenderedImage Screenshot(Display* display, Window window, int width, int height)
{
    platform::RenderedImage image(width, height);
    XImage* shot = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                             AllPlanes, ZPixmap);
    if (!shot)
        return {};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(shot, x, y);
            image.SetPixel(x, y,
                           RGB(static_cast<BYTE>((p >> 16) & 0xFF), static_cast<BYTE>((p >> 8) & 0xFF),
                               static_cast<BYTE>(p & 0xFF)));
        }
    XDestroyImage(shot);
    return image;
}

class GalleryLiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
            if (std::getenv("ZELK_REQUIRE_DISPLAY"))
                FAIL() << "the test command runs these tests on an X server of its own, but DISPLAY is not set";
            GTEST_SKIP() << "no X display (DISPLAY is not set)";
        }
        std::string error;
        ASSERT_TRUE(platform::ui::LiveDisplay::Open(nullptr, &error)) << error;
        probe = XOpenDisplay(nullptr);
        ASSERT_NE(probe, nullptr);
        int event, error1, major, minor;
        ASSERT_TRUE(XTestQueryExtension(probe, &event, &error1, &major, &minor)) << "the X server has no XTEST";
        // Each test has a place of its own on the screen, clear of the gallery program's (at 40, 40)
        // and of the other live tests of the gallery (StandardControlsLiveTest), so that tests
        // running at the same time do not cover each other's windows.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const bool first = std::string(test->name()).find("Shows") != std::string::npos;
        dialog = gallery::CreateGallery(ZELK_GALLERY_RESOURCES, true, first ? 960 : 40, first ? 40 : 400, &error);
        ASSERT_NE(dialog, nullptr) << error;
    }
    void TearDown() override
    {
        if (IsWindow(dialog))
            DestroyWindow(dialog);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        platform::ui::LiveDisplay::Close();
        if (probe)
            XCloseDisplay(probe);
    }

    // Everything due is painted and on the X server.
    void Settle()
    {
        PumpUntil(dialog, [] { return false; });
    }

    HWND dialog = nullptr;
    Display* probe = nullptr;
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
    const XInputLock exclusive;
    Settle();
    HWND input = GetDlgItem(dialog, gallery::kInput);
    RECT box;
    GetWindowRect(input, &box);
    const int screen = DefaultScreen(probe);
    XTestFakeMotionEvent(probe, screen, (box.left + box.right) / 2, (box.top + box.bottom) / 2, CurrentTime);
    XTestFakeButtonEvent(probe, 1, True, CurrentTime);
    XTestFakeButtonEvent(probe, 1, False, CurrentTime);
    XFlush(probe);
    ASSERT_TRUE(PumpUntil(dialog, [&] { return gallery::InputClicks(dialog) == 1; }))
        << "clicks: " << gallery::InputClicks(dialog);
    EXPECT_EQ(GetFocus(), input);
    for (KeySym key : {XK_a, XK_b, XK_1}) {
        const KeyCode code = XKeysymToKeycode(probe, key);
        XTestFakeKeyEvent(probe, code, True, CurrentTime);
        XTestFakeKeyEvent(probe, code, False, CurrentTime);
    }
    XFlush(probe);
    wchar_t text[32] = {};
    ASSERT_TRUE(PumpUntil(dialog,
                          [&] {
                              GetWindowTextW(input, text, 32);
                              return std::wstring(text) == L"ab1";
                          }))
        << "typed: " << std::string(text, text + std::wcslen(text));
    // Tab through the dialog's keyboard interface moves on to the child dialog's first box.
    const KeyCode tab = XKeysymToKeycode(probe, XK_Tab);
    XTestFakeKeyEvent(probe, tab, True, CurrentTime);
    XTestFakeKeyEvent(probe, tab, False, CurrentTime);
    XFlush(probe);
    EXPECT_TRUE(PumpUntil(dialog, [&] { return GetDlgCtrlID(GetFocus()) == gallery::kChildInput1; }));
}

} // namespace
