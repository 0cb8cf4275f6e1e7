// The time of day of the replaceable clock: the system's own, or a manual clock's that moves with
// its ticks and can be set.
#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

std::int64_t SystemMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

TEST(TimeOfDay, TheSystemClockGivesTheSystemsTimeOfDay)
{
    const std::int64_t before = SystemMilliseconds();
    const std::int64_t now = platform::GetUtcMilliseconds();
    const std::int64_t after = SystemMilliseconds();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

TEST(TimeOfDay, AManualClocksTimeOfDayMovesOnlyWithItsTicks)
{
    auto clock = std::make_shared<platform::ManualClock>(5000);
    platform::ScopedClockForTesting useIt(clock);
    const std::int64_t start = platform::GetUtcMilliseconds();
    EXPECT_NEAR(static_cast<double>(start), static_cast<double>(SystemMilliseconds()), 60000.0)
        << "it starts at the system's time";

    clock->SetUtc(1709596800000); // 2024-03-05 00:00:00 UTC
    EXPECT_EQ(platform::GetUtcMilliseconds(), 1709596800000);
    clock->Advance(11000);
    EXPECT_EQ(platform::GetUtcMilliseconds(), 1709596811000);
    EXPECT_EQ(clock->Now(), 16000u) << "the ticks are not moved by setting the time of day";
}
