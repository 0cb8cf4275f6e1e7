// The gallery's common controls live on an X server (the test command starts a virtual one): a click
// into the navigation tree, text typed into a field of the IP address and the calendar of a date
// picker dropped down and chosen from, all sent through X (the XTEST extension, as a person's mouse
// and keyboard) and reaching the controls through the input path while the thread waits in its
// message wait.
#include "tools/gallery/CommonControlsSection.h"
#include "tools/gallery/Gallery.h"
#include "tools/gallery/tests/threading/XInputLock.h"

#include "platform/controls/DateTimePicker.h"
#include "platform/controls/IPAddress.h"
#include "platform/controls/TreeView.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/LiveDisplay.h"
#include "platform/ui/WindowManager.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

using namespace gallery::common;

bool PumpWhile(HWND dialog, const std::function<bool()>& done)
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

class CommonControlsLiveTest : public ::testing::Test {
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
        // Each test has a place of its own, clear of the other live tests' galleries and of the gallery
        // program's, so that tests running at the same time do not cover each other's windows.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        POINT place{960, 400};
        if (name.find("Address") != std::string::npos)
            place = POINT{960, 720};
        else if (name.find("Calendar") != std::string::npos)
            place = POINT{40, 720};
        dialog = gallery::CreateGallery(ZELK_GALLERY_RESOURCES, true, place.x, place.y, &error);
        ASSERT_NE(dialog, nullptr) << error;
        PumpWhile(dialog, [] { return false; });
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
    // A click at a point of the window's client area, through X.
    void ClickAt(HWND window, POINT client)
    {
        ClientToScreen(window, &client);
        const int screen = DefaultScreen(probe);
        XTestFakeMotionEvent(probe, screen, client.x, client.y, CurrentTime);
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
    HWND dialog = nullptr;
    Display* probe = nullptr;
};

TEST_F(CommonControlsLiveTest, AClickIntoTheTreeSelectsTheItemAndGivesTheTreeTheFocus)
{
    const XInputLock exclusive;
    HWND tree = Control(dialog, kTree);
    ASSERT_NE(tree, nullptr);
    const auto diagnosis = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)));
    ASSERT_NE(diagnosis, nullptr);
    RECT item{};
    std::memcpy(static_cast<void*>(&item), &diagnosis, sizeof diagnosis);
    ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&item)));
    ClickAt(tree, POINT{item.left + 6, (item.top + item.bottom) / 2});
    EXPECT_TRUE(PumpWhile(dialog, [&] {
        return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)) == diagnosis;
    }));
    EXPECT_EQ(GetFocus(), tree);
}

TEST_F(CommonControlsLiveTest, TextTypedIntoAnAddressFieldChangesTheAddress)
{
    const XInputLock exclusive;
    HWND address = Control(dialog, kAddress);
    HWND field = GetWindow(address, GW_CHILD);
    ASSERT_NE(field, nullptr);
    RECT r;
    GetClientRect(field, &r);
    ClickAt(field, POINT{r.right / 2, r.bottom / 2});
    ASSERT_TRUE(PumpWhile(dialog, [&] { return GetFocus() == field; }));
    Press(XK_End);
    for (int i = 0; i < 3; ++i)
        Press(XK_BackSpace);
    Press(XK_1);
    Press(XK_0);
    DWORD value = 0;
    EXPECT_TRUE(PumpWhile(dialog,
                          [&] {
                              SendMessageW(address, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&value));
                              return FIRST_IPADDRESS(value) == 10;
                          }))
        << "first field: " << static_cast<int>(FIRST_IPADDRESS(value));
    EXPECT_EQ(SECOND_IPADDRESS(value), 168);
}

TEST_F(CommonControlsLiveTest, TheCalendarDropsDownThroughXAndAClickedDayBecomesTheDate)
{
    const XInputLock exclusive;
    HWND picker = Control(dialog, kDate);
    RECT r;
    GetClientRect(picker, &r);
    ClickAt(picker, POINT{r.right - 6, r.bottom / 2});
    HWND calendar = nullptr;
    ASSERT_TRUE(PumpWhile(dialog, [&] {
        calendar = reinterpret_cast<HWND>(SendMessageW(picker, DTM_GETMONTHCAL, 0, 0));
        return calendar && platform::ui::LiveDisplay::XWindowOf(calendar) != 0;
    }));
    EXPECT_TRUE(IsWindowVisible(calendar));
    // The 20th of July 2023: a Thursday in the fourth week of the month.
    ClickAt(calendar, POINT{4 + 4 * 24 + 12, 4 + 22 + 16 + 2 + 3 * 16 + 8});
    SYSTEMTIME date{};
    EXPECT_TRUE(PumpWhile(dialog,
                          [&] {
                              SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date));
                              return !SendMessageW(picker, DTM_GETMONTHCAL, 0, 0) && date.wDay == 20;
                          }))
        << "day: " << date.wDay;
    EXPECT_EQ(date.wMonth, 7);
    EXPECT_FALSE(IsWindow(calendar));
}

} // namespace
