// Multimedia timers on the manual clock: periodic and one-shot callbacks on the timer thread, the
// catching up of a periodic timer, and the kills from outside, from inside a callback and while a
// callback runs.
#include "platform/win32/MultimediaTimers.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// What the callbacks of one test saw.
struct Ticks {
    // Guards the three vectors, which the timer thread fills while the test thread reads them.
    std::mutex mutex;
    std::condition_variable changed;
    // Clock time of each callback in milliseconds. The three vectors grow together, so one index
    // means the same call in each.
    std::vector<std::uint64_t> at;
    std::vector<UINT> ids;
    std::vector<DWORD> threads;
    // Optional hook that runs inside the callback, before the call is recorded. The tests set it
    // before they start the timer.
    std::function<void(UINT)> during;

    std::size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return at.size();
    }
    // Waits in real time until count callbacks came.
    bool WaitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Gives up after ten real seconds and returns false, so a missing callback fails the test
        // instead of hanging it. Callbacks that came before the wait count too.
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return at.size() >= count; });
    }
};

// The user value of a callback is taken up by the address of its Ticks, so Record reaches the
// test's clock through this global.
std::atomic<platform::ManualClock*> g_clock{nullptr};

// The user value carries the address of a Ticks, which must live until the last callback has
// returned.
void Record(UINT id, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* ticks = reinterpret_cast<Ticks*>(user);
    EXPECT_EQ(message, 0u);
    std::function<void(UINT)> during;
    {
        // The hook is copied out and run without the lock, because it may block for long, as in
        // the synchronous kill test, and Count and WaitFor would then block with it.
        std::lock_guard<std::mutex> lock(ticks->mutex);
        during = ticks->during;
    }
    if (during)
        during(id);
    // Recorded last and told under the lock: once a test sees the call, the callback touches its
    // record no more, and the test may let it go.
    std::lock_guard<std::mutex> lock(ticks->mutex);
    ticks->at.push_back(g_clock.load()->Now());
    ticks->ids.push_back(id);
    ticks->threads.push_back(GetCurrentThreadId());
    ticks->changed.notify_all();
}

class MultimediaTimersTest : public testing::Test {
protected:
    void SetUp() override { g_clock = clock.get(); }
    void TearDown() override { g_clock = nullptr; }

    // Moves the clock once the timer thread waits for its next callback.
    void Advance(std::uint64_t milliseconds)
    {
        ASSERT_TRUE(clock->WaitForTimedWaiters(1));
        clock->Advance(milliseconds);
    }

    // Starts at 1000 ms, so a timer set at once with a delay of 1000 is first due at 2000.
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>(1000);
    // Declared after clock, so it is built once the clock exists and is destroyed before that
    // member.
    platform::ScopedClockForTesting useClock{clock};
    Ticks ticks;
};

TEST_F(MultimediaTimersTest, PeriodicTimerCallsBackEveryPeriodOnTheTimerThreadUntilKilled)
{
    const MMRESULT id =
        timeSetEvent(1000, 500, &Record, reinterpret_cast<DWORD_PTR>(&ticks), TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
    ASSERT_NE(id, 0u);
    // Goes to 1999, one millisecond short. That nothing is called here shows later, when the first
    // recorded time is 2000.
    Advance(999);
    Advance(1);
    ASSERT_TRUE(ticks.WaitFor(1));
    Advance(1000);
    ASSERT_TRUE(ticks.WaitFor(2));
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    // Moved directly, because Advance would wait for a timed waiter and the killed timer need not
    // leave one.
    clock->Advance(5000);
    // A callback that must not come cannot be waited for, so a wrong one gets some real time to
    // show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    std::lock_guard<std::mutex> lock(ticks.mutex);
    EXPECT_EQ(ticks.at, (std::vector<std::uint64_t>{2000, 3000}));
    EXPECT_EQ(ticks.ids, (std::vector<UINT>{id, id}));
    EXPECT_NE(ticks.threads.at(0), GetCurrentThreadId());
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

TEST_F(MultimediaTimersTest, PeriodicTimerThatFellBehindCatchesUpOneCallbackAfterTheOther)
{
    const MMRESULT id = timeSetEvent(1000, 500, &Record, reinterpret_cast<DWORD_PTR>(&ticks), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    // One jump from 1000 to 4500 passes the due times 2000, 3000 and 4000 but not 5000, so exactly
    // three callbacks are owed.
    Advance(3500);
    ASSERT_TRUE(ticks.WaitFor(3));
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    EXPECT_EQ(ticks.Count(), 3u);
}

TEST_F(MultimediaTimersTest, OneShotTimerCallsBackOnceAndEndsWithIt)
{
    const MMRESULT id = timeSetEvent(250, 0, &Record, reinterpret_cast<DWORD_PTR>(&ticks), TIME_ONESHOT);
    ASSERT_NE(id, 0u);
    Advance(250);
    ASSERT_TRUE(ticks.WaitFor(1));
    clock->Advance(1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ticks.Count(), 1u);
    // The timer ended with its only call, so its id is no longer known and the kill is refused.
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

TEST_F(MultimediaTimersTest, TwoTimersCallBackInTheOrderOfTheirDueTimes)
{
    // The slower timer gets a record of its own, so that the calls of the two can be told apart.
    Ticks slow;
    const MMRESULT first = timeSetEvent(700, 0, &Record, reinterpret_cast<DWORD_PTR>(&slow), TIME_PERIODIC);
    const MMRESULT second = timeSetEvent(300, 0, &Record, reinterpret_cast<DWORD_PTR>(&ticks), TIME_PERIODIC);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, first);
    Advance(300);
    ASSERT_TRUE(ticks.WaitFor(1));
    EXPECT_EQ(slow.Count(), 0u);
    // Goes to 1700, where the 700 ms timer is first due. The other one was due again at 1600, so
    // its second call must already be recorded once the slow one is.
    Advance(400);
    ASSERT_TRUE(slow.WaitFor(1));
    EXPECT_EQ(ticks.Count(), 2u);
    EXPECT_EQ(timeKillEvent(first), TIMERR_NOERROR);
    EXPECT_EQ(timeKillEvent(second), TIMERR_NOERROR);
}

TEST_F(MultimediaTimersTest, CallbackThatKillsItsOwnTimerReturnsAndGetsNoFurtherCall)
{
    // 99 means that the kill has not returned yet.
    std::atomic<MMRESULT> killed{99};
    // A synchronous kill waits for a running callback. Made from inside that callback it would
    // wait for itself, so here it must return without waiting.
    ticks.during = [&](UINT id) { killed = timeKillEvent(id); };
    const MMRESULT id =
        timeSetEvent(1000, 500, &Record, reinterpret_cast<DWORD_PTR>(&ticks), TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
    ASSERT_NE(id, 0u);
    Advance(1000);
    ASSERT_TRUE(ticks.WaitFor(1));
    for (int i = 0; i < 1000 && killed == 99; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(killed.load(), TIMERR_NOERROR);
    clock->Advance(3000);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ticks.Count(), 1u);
}

TEST_F(MultimediaTimersTest, SynchronousKillWaitsForTheCallbackThatRunsMeanwhile)
{
    // The callback reports through entered that it runs, then stays blocked until release is set.
    // A promise can be set only once, so the hook must run once; the clock therefore moves by a
    // single period.
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> returned{false};
    ticks.during = [&](UINT) {
        entered.set_value();
        released.wait();
        returned = true;
    };
    const MMRESULT id =
        timeSetEvent(1000, 500, &Record, reinterpret_cast<DWORD_PTR>(&ticks), TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
    ASSERT_NE(id, 0u);
    Advance(1000);
    entered.get_future().wait();

    // The kill runs on a thread of its own, so that this one can see it still blocked after 100 ms
    // and then let the callback go.
    auto kill = std::async(std::launch::async, [&] { return timeKillEvent(id); });
    EXPECT_EQ(kill.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    release.set_value();
    EXPECT_EQ(kill.get(), TIMERR_NOERROR);
    // Set as the hook's last step, so finding it true after the kill shows that the kill waited
    // for the callback.
    EXPECT_TRUE(returned.load());
}

TEST_F(MultimediaTimersTest, RefusesWhatNoTimerCanBe)
{
    const DWORD_PTR user = reinterpret_cast<DWORD_PTR>(&ticks);
    EXPECT_EQ(timeSetEvent(1000, 500, nullptr, user, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(0, 500, &Record, user, TIME_PERIODIC), 0u);
    // One millisecond more than the longest delay allowed.
    EXPECT_EQ(timeSetEvent(kMultimediaTimerMaximumDelay + 1, 0, &Record, user, TIME_ONESHOT), 0u);
    // Event callbacks (flags 0x10 and 0x20) are not offered.
    EXPECT_EQ(timeSetEvent(1000, 500, &Record, user, 0x10), 0u);
    // 0 is what a failed timeSetEvent returns, so it must never name a timer.
    EXPECT_EQ(timeKillEvent(0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(timeKillEvent(0xFFFFFFF0u), MMSYSERR_INVALPARAM);
}

} // namespace
