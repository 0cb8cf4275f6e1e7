// The gallery's common controls live on an X server (the test command starts a virtual one): a click
// into the navigation tree, text typed into a field of the IP address and the calendar of a date
// picker dropped down and chosen from, all sent through X (the XTEST extension, as a person's mouse
// and keyboard) and reaching the controls through the input path while the thread waits in its
// message wait.
#include "tools/gallery/CommonControlsSection.h"
#include "tools/gallery/Gallery.h"

#include "platform/controls/DateTimePicker.h"
#include "platform/controls/IPAddress.h"
#include "platform/controls/TreeView.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/LiveDisplay.h"
#include "platform/ui/WindowManager.h"

#include <gtest/gtest.h>

#include "platform/ui/tests/LiveTest.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

using namespace gallery::common;
using livetest::PumpUntil;

class CommonControlsLiveTest : public livetest::LiveTest<> {
protected:
    void SetUp() override
    {
        if (!OpenLive())
            return;
        std::string error;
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
        PumpUntil(dialog, [] { return false; });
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
    void Press(KeySym key) { Keys({key}); }
    HWND dialog = nullptr;
};

TEST_F(CommonControlsLiveTest, AClickIntoTheTreeSelectsTheItemAndGivesTheTreeTheFocus)
{
    HWND tree = Control(dialog, kTree);
    ASSERT_NE(tree, nullptr);
    const auto diagnosis = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)));
    ASSERT_NE(diagnosis, nullptr);
    RECT item{};
    std::memcpy(static_cast<void*>(&item), &diagnosis, sizeof diagnosis);
    ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&item)));
    ClickAt(tree, POINT{item.left + 6, (item.top + item.bottom) / 2});
    EXPECT_TRUE(PumpUntil(dialog, [&] {
        return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)) == diagnosis;
    }));
    EXPECT_EQ(GetFocus(), tree);
}

TEST_F(CommonControlsLiveTest, TextTypedIntoAnAddressFieldChangesTheAddress)
{
    HWND address = Control(dialog, kAddress);
    HWND field = GetWindow(address, GW_CHILD);
    ASSERT_NE(field, nullptr);
    RECT r;
    GetClientRect(field, &r);
    ClickAt(field, POINT{r.right / 2, r.bottom / 2});
    ASSERT_TRUE(PumpUntil(dialog, [&] { return GetFocus() == field; }));
    Press(XK_End);
    for (int i = 0; i < 3; ++i)
        Press(XK_BackSpace);
    Press(XK_1);
    Press(XK_0);
    DWORD value = 0;
    EXPECT_TRUE(PumpUntil(dialog,
                          [&] {
                              SendMessageW(address, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&value));
                              return FIRST_IPADDRESS(value) == 10;
                          }))
        << "first field: " << static_cast<int>(FIRST_IPADDRESS(value));
    EXPECT_EQ(SECOND_IPADDRESS(value), 168);
}

TEST_F(CommonControlsLiveTest, TheCalendarDropsDownThroughXAndAClickedDayBecomesTheDate)
{
    HWND picker = Control(dialog, kDate);
    RECT r;
    GetClientRect(picker, &r);
    ClickAt(picker, POINT{r.right - 6, r.bottom / 2});
    HWND calendar = nullptr;
    ASSERT_TRUE(PumpUntil(dialog, [&] {
        calendar = reinterpret_cast<HWND>(SendMessageW(picker, DTM_GETMONTHCAL, 0, 0));
        return calendar && platform::ui::LiveDisplay::XWindowOf(calendar) != 0;
    }));
    EXPECT_TRUE(IsWindowVisible(calendar));
    // The 20th of July 2023: a Thursday in the fourth week of the month.
    ClickAt(calendar, POINT{4 + 4 * 24 + 12, 4 + 22 + 16 + 2 + 3 * 16 + 8});
    SYSTEMTIME date{};
    EXPECT_TRUE(PumpUntil(dialog,
                          [&] {
                              SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date));
                              return !SendMessageW(picker, DTM_GETMONTHCAL, 0, 0) && date.wDay == 20;
                          }))
        << "day: " << date.wDay;
    EXPECT_EQ(date.wMonth, 7);
    EXPECT_FALSE(IsWindow(calendar));
}

} // namespace
