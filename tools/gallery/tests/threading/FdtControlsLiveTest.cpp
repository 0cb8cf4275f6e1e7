// The FDT controls' page shown live on an X server (the test command starts a virtual one): text
// typed into the text box and a Return through X (XTEST, as a person's keyboard) fire the text's
// event, and a click opens the combo box and a second one picks an entry.
#include "tools/gallery/FdtControlsGallery.h"
#include "tools/gallery/tests/threading/XInputLock.h"

#include "platform/controls/ComboBoxControl.h"
#include "platform/ui/LiveDisplay.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/shell/UIEvents.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <functional>

namespace {

bool PumpUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done())
            return true;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return done();
}

class FdtControlsLiveTest : public ::testing::Test {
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
        page = gallery::CreateFdtControlsGallery(ZELK_GALLERY_RESOURCES, true, 300, 120, &error);
        ASSERT_NE(page, nullptr) << error;
    }
    void TearDown() override
    {
        if (IsWindow(page))
            DestroyWindow(page);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        platform::ui::LiveDisplay::Close();
        if (probe)
            XCloseDisplay(probe);
    }
    void ClickAt(int x, int y)
    {
        const int screen = DefaultScreen(probe);
        XTestFakeMotionEvent(probe, screen, x, y, CurrentTime);
        XTestFakeButtonEvent(probe, 1, True, CurrentTime);
        XTestFakeButtonEvent(probe, 1, False, CurrentTime);
        XFlush(probe);
    }
    void Press(KeySym key)
    {
        const KeyCode code = XKeysymToKeycode(probe, key);
        XTestFakeKeyEvent(probe, code, True, CurrentTime);
        XTestFakeKeyEvent(probe, code, False, CurrentTime);
        XFlush(probe);
    }
    HWND page = nullptr;
    Display* probe = nullptr;
};

TEST_F(FdtControlsLiveTest, TypingAndReturnThroughXFireTheTextsEvent)
{
    const XInputLock exclusive;
    PumpUntil([] { return false; });
    HWND box = gallery::FdtControlWindow(page, 2);
    ASSERT_TRUE(box);
    RECT r;
    GetWindowRect(box, &r);
    ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == box; }));
    for (KeySym key : {XK_End, XK_5, XK_Return})
        Press(key);
    EXPECT_TRUE(PumpUntil([&] { return gallery::FdtControlEvents(page, kTextDataSetEventKind) == 1; }))
        << gallery::FdtControlEvents(page, kTextDataSetEventKind) << " events";
}

TEST_F(FdtControlsLiveTest, AClickOpensTheComboAndAnotherPicks)
{
    const XInputLock exclusive;
    PumpUntil([] { return false; });
    HWND combo = gallery::FdtControlWindow(page, 6);
    ASSERT_TRUE(combo);
    RECT r;
    GetWindowRect(combo, &r);
    ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ASSERT_TRUE(PumpUntil([&] { return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; })) << "not dropped";
    RECT dropped{};
    SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    const int line = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    // The list starts below the field: its third line is "kPa".
    ClickAt(r.left + 20, r.bottom + 2 * line + line / 2);
    EXPECT_TRUE(PumpUntil([&] { return gallery::FdtControlEvents(page, kComboBoxSetEventKind) == 1; }));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
}

} // namespace
