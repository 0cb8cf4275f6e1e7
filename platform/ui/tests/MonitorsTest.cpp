// The monitor of the screen, as context menus place themselves by it.
#include "platform/ui/Monitors.h"

#include <gtest/gtest.h>

namespace {

// Checks the one 1920 by 1080 monitor of the platform layer: first its rectangles and primary
// flag, then which points and flags find it and which information calls fail.
TEST(MonitorsTest, OnePrimaryMonitorCoversTheScreenAndIsItsWorkArea)
{
    HMONITOR monitor = MonitorFromPoint(POINT{100, 100}, MONITOR_DEFAULTTONULL);
    ASSERT_NE(monitor, nullptr);
    MONITORINFO info;
    ASSERT_TRUE(GetMonitorInfoW(monitor, &info));
    EXPECT_TRUE(EqualRect(&info.rcMonitor, &info.rcWork));
    EXPECT_EQ(info.rcMonitor.right, 1920);
    EXPECT_EQ(info.rcMonitor.bottom, 1080);
    EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
}

TEST(MonitorsTest, APointOnNoMonitorHasTheNearestOneOnlyWhenAskedFor)
{
    // The right and bottom edges are exclusive: x = 1919 is on the monitor and 1920 is not, unless
    // the flags ask for a fallback.
    const struct {
        POINT point;
        DWORD flags;
        bool found;
    } cases[] = {
        {{-10, 50}, MONITOR_DEFAULTTONULL, false},      {{50, -1}, MONITOR_DEFAULTTONULL, false},
        {{1920, 50}, MONITOR_DEFAULTTONULL, false},     {{-10, 50}, MONITOR_DEFAULTTONEAREST, true},
        {{3000, 2000}, MONITOR_DEFAULTTOPRIMARY, true}, {{1919, 1079}, MONITOR_DEFAULTTONULL, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MonitorFromPoint(c.point, c.flags) != nullptr, c.found) << c.point.x << "," << c.point.y;
    MONITORINFO wrong;
    // The size tells the call which structure it was given, and 8 bytes fit neither known form.
    wrong.cbSize = 8;
    EXPECT_FALSE(GetMonitorInfoW(MonitorFromPoint(POINT{}, MONITOR_DEFAULTTONEAREST), &wrong));
    MONITORINFO info;
    EXPECT_FALSE(GetMonitorInfoW(nullptr, &info));
}

} // namespace
