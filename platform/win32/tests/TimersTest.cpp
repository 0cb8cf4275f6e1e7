// Window timers on a manual clock, on the thread that owns the window.
#include "platform/win32/Timers.h"

#include "platform/win32/Clock.h"
#include "platform/win32/ErrorMessages.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Synchronization.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// One delivered WM_TIMER. The time is that of the manual clock at dispatch, which can be later
// than the time the timer was due.
struct Tick {
    HWND window;
    WPARAM id;
    std::uint64_t at;
};

// A window procedure is a plain function that cannot reach the fixture, so SetUp publishes the
// running test's tick list and clock here and TearDown clears them.
std::vector<Tick>* g_ticks = nullptr;
std::shared_ptr<platform::ManualClock>* g_clock = nullptr;

LRESULT TimerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // g_clock is set and cleared together with g_ticks, so one check covers both.
    if (message == WM_TIMER && g_ticks) {
        g_ticks->push_back({window, wParam, (*g_clock)->Now()});
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class TimersTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WNDCLASSEXW cls;
        cls.lpfnWndProc = &TimerWindowProc;
        cls.lpszClassName = L"TimersTest.Window";
        RegisterClassExW(&cls);
    }
    void SetUp() override
    {
        g_ticks = &ticks;
        g_clock = &clock;
        window = Create();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        // A test may have destroyed its window already. What is left in the queue is drained while
        // the two pointers are still set, so that it does not reach the next test on this thread.
        if (IsWindow(window))
            DestroyWindow(window);
        Dispatch();
        g_ticks = nullptr;
        g_clock = nullptr;
    }

    static HWND Create()
    {
        return CreateWindowExW(0, L"TimersTest.Window", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    // Dispatches what the queue holds now; the number of messages.
    int Dispatch()
    {
        int count = 0;
        MSG msg;
        // The loop ends because a timer that has ticked is not due again until the clock moves,
        // and only the test moves it.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&msg);
            ++count;
        }
        return count;
    }
    // Moves the clock to the time and dispatches what is due.
    void RunTo(std::uint64_t time)
    {
        clock->Set(time);
        Dispatch();
    }
    std::vector<std::uint64_t> TickTimes(WPARAM id) const
    {
        std::vector<std::uint64_t> times;
        for (const Tick& tick : ticks)
            if (tick.id == id)
                times.push_back(tick.at);
        return times;
    }

    // Must stay above useClock, which is initialised from it: members are built in the order of
    // their declaration.
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>(1000);
    platform::ScopedClockForTesting useClock{clock};
    std::vector<Tick> ticks;
    HWND window = nullptr;
};

TEST_F(TimersTest, ATimerTicksOncePerPeriodOnItsWindowAndNotBeforeItsTime)
{
    // Set at 1000 with a period of 5000, the timer is due at 6000.
    ASSERT_EQ(SetTimer(window, 10, 5000, nullptr), 10u);
    RunTo(5999);
    EXPECT_TRUE(ticks.empty());

    clock->Set(6000);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)); // left where it was
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, 10u);
    EXPECT_EQ(msg.lParam, 0);
    EXPECT_EQ(msg.time, 6000u);
    EXPECT_EQ(Dispatch(), 1);
    EXPECT_EQ(Dispatch(), 0);

    // However many periods have passed, one tick, and the next on the period's boundary.
    RunTo(22000);
    // The times 11000, 16000 and 21000 had all passed by 22000 and gave a single tick. The next is
    // due at 26000, on the original grid, and not at 27000, a full period after the late tick.
    RunTo(25999);
    RunTo(26000);
    EXPECT_EQ(TickTimes(10), (std::vector<std::uint64_t>{6000, 22000, 26000}));
    EXPECT_EQ(ticks[0].window, window);
}

TEST_F(TimersTest, SettingATimerAgainReplacesItAndKillingItStopsIt)
{
    ASSERT_EQ(SetTimer(window, 10, 5000, nullptr), 10u);
    RunTo(2000);
    // The clock stands at 2000, so the new period gives ticks at 4000, 6000 and 8000. The first
    // timer was due at 6000; had it survived, that time would show up twice.
    ASSERT_EQ(SetTimer(window, 10, 2000, nullptr), 10u); // one full new period from now
    for (std::uint64_t t = 2000; t <= 9000; t += 500)
        RunTo(t);
    EXPECT_EQ(TickTimes(10), (std::vector<std::uint64_t>{4000, 6000, 8000}));

    EXPECT_TRUE(KillTimer(window, 10));
    RunTo(20000);
    EXPECT_EQ(TickTimes(10).size(), 3u);
    EXPECT_FALSE(KillTimer(window, 10));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(TimersTest, TimersOfOneWindowTickByTheirIdsAndTheEarliestComesFirst)
{
    ASSERT_EQ(SetTimer(window, 11, 300, nullptr), 11u);
    ASSERT_EQ(SetTimer(window, 10, 200, nullptr), 10u);
    // Both timers are due now, id 10 since 1200 and id 11 since this moment. The one due earlier
    // comes first although it was set second.
    clock->Set(1300);
    Dispatch();
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_EQ(ticks[0].id, 10u);
    EXPECT_EQ(ticks[1].id, 11u);
    EXPECT_TRUE(KillTimer(window, 11));
    RunTo(1400);
    // The tick of id 10 came 100 late, at 1300, but the next still falls on 1400, two periods
    // after the start at 1000.
    EXPECT_EQ(TickTimes(10), (std::vector<std::uint64_t>{1300, 1400}));
    EXPECT_EQ(TickTimes(11).size(), 1u);
}

TEST_F(TimersTest, APeriodBelowTheMinimumIsRaisedSoThatAPumpEnds)
{
    // A period of 0 is raised to 10, so the timer set at 1000 is due at 1010. With a true period
    // of 0 it would be due again right after each tick, and the loop in Dispatch would not end.
    ASSERT_EQ(SetTimer(window, 1, 0, nullptr), 1u);
    RunTo(1009);
    EXPECT_TRUE(ticks.empty());
    RunTo(1010);
    EXPECT_EQ(ticks.size(), 1u);
    EXPECT_EQ(Dispatch(), 0);
}

TEST_F(TimersTest, PostedMessagesComeBeforeADueTimerAndFiltersApply)
{
    HWND other = Create();
    ASSERT_EQ(SetTimer(window, 3, 100, nullptr), 3u);
    clock->Set(1100);
    PostMessageW(window, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER);

    // As a window filter, -1 asks only for messages posted to the thread itself, which belong to
    // no window.
    const HWND threadOnly = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
    struct Filter {
        HWND window;
        UINT min, max, flags;
        bool takes;
    } const filters[] = {
        {other, 0, 0, PM_NOREMOVE, false},
        {threadOnly, 0, 0, PM_NOREMOVE, false},
        {nullptr, WM_USER, WM_APP, PM_NOREMOVE, false},
        {nullptr, 0, 0, PM_NOREMOVE | PM_QS_INPUT | PM_QS_SENDMESSAGE, false},
        {window, WM_TIMER, WM_TIMER, PM_NOREMOVE, true},
        {nullptr, 0, 0, PM_NOREMOVE | PM_QS_POSTMESSAGE, true},
    };
    // A min and max of 0 mean no limit on the message. PM_NOREMOVE leaves the tick waiting, so
    // each filter meets the same queue. PM_QS_POSTMESSAGE lets the tick through because that flag
    // covers timers too.
    for (const Filter& f : filters)
        EXPECT_EQ(PeekMessageW(&msg, f.window, f.min, f.max, f.flags) != FALSE, f.takes) << f.min << " " << f.flags;
    // Unlike the peek flag above, the QS_POSTMESSAGE wake mask does not include timers, and
    // WM_USER has already been taken. With no handles to wait for, WAIT_OBJECT_0 means that a
    // message is there.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_POSTMESSAGE), WAIT_TIMEOUT);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_TIMER), WAIT_OBJECT_0);
    DestroyWindow(other);
}

TEST_F(TimersTest, ADestroyedWindowTicksNoMore)
{
    ASSERT_EQ(SetTimer(window, 5, 100, nullptr), 5u);
    clock->Set(1500);
    // The timer has been due since 1100, but its tick was not dispatched yet; destroying the
    // window has to drop it.
    ASSERT_TRUE(DestroyWindow(window));
    Dispatch();
    EXPECT_TRUE(ticks.empty());
    // The error names the window and not the timer id, since the window is checked first.
    EXPECT_FALSE(KillTimer(window, 5));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(TimersTest, RefusedCalls)
{
    struct Case {
        HWND window;
        TIMERPROC proc;
        DWORD error;
    } const cases[] = {
        {nullptr, nullptr, ERROR_INVALID_WINDOW_HANDLE},
        {reinterpret_cast<HWND>(static_cast<std::intptr_t>(0x7777)), nullptr, ERROR_INVALID_WINDOW_HANDLE},
        {window, [](HWND, UINT, UINT_PTR, DWORD) {}, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        // Clears the code of the case before, which could otherwise pass for this one's.
        SetLastError(0);
        EXPECT_EQ(SetTimer(c.window, 4, 100, c.proc), 0u);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_FALSE(KillTimer(window, 99)); // an id that was never set
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(KillTimer(nullptr, 4));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    // A refused call must leave no timer behind: with a period of 100 it would have been due at
    // 1100.
    RunTo(5000);
    EXPECT_TRUE(ticks.empty());
}

} // namespace
