// The gallery's standard controls live on an X server (the test command starts a virtual one):
// text typed through X into a text box, and a drop-down list opened and picked from through X,
// its list a pop-up X window of its own that shows what the headless rendering shows.
#include "tools/gallery/Gallery.h"
#include "tools/gallery/StandardControls.h"

#include "platform/controls/ComboBoxControl.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/LiveDisplay.h"
#include "platform/ui/Render.h"
#include "platform/ui/WindowManager.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <functional>

namespace {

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

class StandardControlsLiveTest : public ::testing::Test {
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
        // Each test has a place of its own on the screen, clear of the gallery program's (40, 40) and
        // of GalleryLiveTest's (960, 40 and 40, 340).
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const bool typing = std::string(test->name()).find("Typed") != std::string::npos;
        dialog = gallery::CreateGallery(ZELK_GALLERY_RESOURCES, true, typing ? 960 : 40, typing ? 340 : 640, &error);
        ASSERT_NE(dialog, nullptr) << error;
        page = gallery::StandardControlsPage(dialog);
        ASSERT_NE(page, nullptr);
        PumpUntil(dialog, [] { return false; });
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
    void ClickAt(int x, int y)
    {
        XTestFakeMotionEvent(probe, DefaultScreen(probe), x, y, CurrentTime);
        XTestFakeButtonEvent(probe, 1, True, CurrentTime);
        XTestFakeButtonEvent(probe, 1, False, CurrentTime);
        XFlush(probe);
    }
    HWND DroppedList() const
    {
        for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
            if (IsWindowVisible(w) && GetWindow(w, GW_OWNER) == dialog)
                return w;
        return nullptr;
    }

    HWND dialog = nullptr;
    HWND page = nullptr;
    Display* probe = nullptr;
};

TEST_F(StandardControlsLiveTest, TextTypedThroughXArrivesInTheTextBox)
{
    HWND tag = GetDlgItem(page, gallery::kStdTag);
    RECT box;
    GetWindowRect(tag, &box);
    ClickAt(box.right - 6, (box.top + box.bottom) / 2);
    ASSERT_TRUE(PumpUntil(dialog, [&] { return GetFocus() == tag; }));
    for (KeySym key : {XK_x, XK_9}) {
        const KeyCode code = XKeysymToKeycode(probe, key);
        XTestFakeKeyEvent(probe, code, True, CurrentTime);
        XTestFakeKeyEvent(probe, code, False, CurrentTime);
    }
    XFlush(probe);
    wchar_t text[32] = {};
    EXPECT_TRUE(PumpUntil(dialog,
                          [&] {
                              GetWindowTextW(tag, text, 32);
                              return std::wstring(text) == L"PT-101x9";
                          }))
        << "typed: " << std::string(text, text + std::wcslen(text));
}

TEST_F(StandardControlsLiveTest, ADropDownListOpensAndPicksThroughX)
{
    HWND units = GetDlgItem(page, gallery::kStdUnits);
    RECT box;
    GetWindowRect(units, &box);
    ClickAt((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    ASSERT_TRUE(PumpUntil(dialog, [&] { return SendMessageW(units, CB_GETDROPPEDSTATE, 0, 0) != 0; }));
    HWND list = DroppedList();
    ASSERT_NE(list, nullptr);
    PumpUntil(dialog, [] { return false; });
    platform::ui::LiveDisplay::Sync();
    const auto xwindow = static_cast<Window>(platform::ui::LiveDisplay::XWindowOf(list));
    ASSERT_NE(xwindow, 0u) << "the list shows as an X window of its own";
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(probe, xwindow, &attributes));
    EXPECT_TRUE(attributes.override_redirect) << "no window manager frames the list";
    RECT at;
    GetWindowRect(list, &at);
    XSync(probe, False);
    const platform::RenderedImage live = Screenshot(probe, xwindow, at.right - at.left, at.bottom - at.top);
    ASSERT_FALSE(live.Empty());
    const platform::RenderedImage headless = platform::RenderWindow(list);
    EXPECT_LE(live.CountDifferences(headless, 48), live.Pixels().size() / 100);
    // The third item: "kPa".
    ClickAt(at.left + 20, at.top + 1 + 2 * 13 + 6);
    ASSERT_TRUE(PumpUntil(dialog, [&] { return SendMessageW(units, CB_GETDROPPEDSTATE, 0, 0) == 0; }));
    EXPECT_EQ(SendMessageW(units, CB_GETCURSEL, 0, 0), 2);
    wchar_t text[16] = {};
    GetWindowTextW(units, text, 16);
    EXPECT_STREQ(text, L"kPa");
}

} // namespace
