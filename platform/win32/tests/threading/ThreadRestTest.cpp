// Whether the threads of our thread start rest: blocked without a time limit in a wait that nothing
// satisfies, with nothing in their queues and no window timer about to tick; a thread that runs, a
// timed wait, a message waiting, a short timer before its first tick and a one-shot multimedia
// timer keep them from resting, while timers of longer periods and periodic timers do not.
#include "platform/win32/Clock.h"
#include "platform/win32/Messages.h"
#include "platform/win32/MultimediaTimers.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Timers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace {

using std::chrono::milliseconds;

// A rest that does not come within this time does not come at all in these tests.
constexpr milliseconds kNoRest{300};
constexpr milliseconds kRest{10000};

// A thread of our thread start running work; joined at the end.
class PlatformThread {
public:
    explicit PlatformThread(std::function<void()> work) : m_work(std::move(work))
    {
        m_handle = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &Run, this, 0, nullptr));
    }
    ~PlatformThread()
    {
        WaitForSingleObject(m_handle, INFINITE);
        CloseHandle(m_handle);
    }
    PlatformThread(const PlatformThread&) = delete;
    PlatformThread& operator=(const PlatformThread&) = delete;

private:
    static unsigned Run(void* self)
    {
        static_cast<PlatformThread*>(self)->m_work();
        return 0;
    }
    std::function<void()> m_work;
    HANDLE m_handle = nullptr;
};

struct Event {
    HANDLE handle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~Event() { CloseHandle(handle); }
};

LRESULT QuietWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return message == WM_TIMER ? 0 : DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateQuietWindow()
{
    static const bool registered = [] {
        WNDCLASSEXW cls{};
        cls.lpfnWndProc = &QuietWindowProc;
        cls.lpszClassName = L"ThreadRestTest.Window";
        return RegisterClassExW(&cls) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindowExW(0, L"ThreadRestTest.Window", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

TEST(ThreadRest, AThreadBlockedWithoutTimeLimitRestsOneThatRunsOrWaitsForATimeDoesNot)
{
    Event go;
    {
        PlatformThread blocked([&] { WaitForSingleObject(go.handle, INFINITE); });
        EXPECT_TRUE(platform::WaitUntilOtherThreadsRest(kRest));
        SetEvent(go.handle);
    }
    ResetEvent(go.handle);
    {
        std::atomic<bool> stop{false};
        PlatformThread running([&] {
            while (!stop.load()) {
            }
        });
        EXPECT_FALSE(platform::WaitUntilOtherThreadsRest(kNoRest));
        stop = true;
    }
    {
        PlatformThread timed([&] { WaitForSingleObject(go.handle, 60000); });
        EXPECT_FALSE(platform::WaitUntilOtherThreadsRest(kNoRest));
        SetEvent(go.handle);
    }
    EXPECT_TRUE(platform::WaitUntilOtherThreadsRest(kRest)) << "ended threads count no more";
}

TEST(ThreadRest, AMessageWaitingInTheQueueKeepsAThreadFromResting)
{
    Event go;
    std::atomic<DWORD> id{0};
    PlatformThread waiting([&] {
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
        id = GetCurrentThreadId();
        // A wait that serves no messages: the posted one stays in the queue.
        WaitForSingleObject(go.handle, INFINITE);
    });
    ASSERT_TRUE(platform::WaitUntilOtherThreadsRest(kRest));
    ASSERT_TRUE(PostThreadMessageW(id.load(), WM_APP, 0, 0));
    EXPECT_FALSE(platform::WaitUntilOtherThreadsRest(kNoRest));
    SetEvent(go.handle);
}

TEST(ThreadRest, AShortWindowTimerKeepsItsThreadBusyUntilItsFirstTickLongerOnesDoNot)
{
    auto clock = std::make_shared<platform::ManualClock>();
    platform::ScopedClockForTesting useClock(clock);
    std::atomic<DWORD> id{0};
    PlatformThread loop([&] {
        HWND own = CreateQuietWindow();
        // A screen's periodic reading: it never stops, and the threads rest between its ticks.
        SetTimer(own, 1, 5000, nullptr);
        id = GetCurrentThreadId();
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (message.message == WM_APP)
                SetTimer(own, 2, static_cast<UINT>(message.wParam), nullptr);
            DispatchMessageW(&message);
        }
        DestroyWindow(own);
    });
    while (!id.load())
        SwitchToThread();
    EXPECT_TRUE(platform::WaitUntilOtherThreadsRest(kRest)) << "a timer of five seconds";

    // A pane that clears itself after 100 ms: no rest until it has ticked.
    ASSERT_TRUE(PostThreadMessageW(id.load(), WM_APP, 100, 0));
    EXPECT_FALSE(platform::WaitUntilOtherThreadsRest(kNoRest));
    clock->Advance(100);
    EXPECT_TRUE(platform::WaitUntilOtherThreadsRest(kRest)) << "ticked once, it is a periodic one";

    // Of the longest period that still counts as short, and the first after it.
    ASSERT_TRUE(PostThreadMessageW(id.load(), WM_APP, 1000, 0));
    EXPECT_FALSE(platform::WaitUntilOtherThreadsRest(kNoRest));
    ASSERT_TRUE(PostThreadMessageW(id.load(), WM_APP, 1001, 0));
    EXPECT_TRUE(platform::WaitUntilOtherThreadsRest(kRest));
    PostThreadMessageW(id.load(), WM_QUIT, 0, 0);
}

void Nothing(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}

TEST(ThreadRest, AOneShotMultimediaTimerKeepsTheTimerThreadBusyPeriodicOnesDoNot)
{
    auto clock = std::make_shared<platform::ManualClock>();
    platform::ScopedClockForTesting useClock(clock);
    const MMRESULT periodic = timeSetEvent(1000, 0, &Nothing, 0, TIME_PERIODIC);
    ASSERT_NE(periodic, 0u);
    EXPECT_TRUE(platform::WaitUntilOtherThreadsRest(kRest));
    const MMRESULT once = timeSetEvent(50, 0, &Nothing, 0, TIME_ONESHOT);
    ASSERT_NE(once, 0u);
    EXPECT_FALSE(platform::WaitUntilOtherThreadsRest(kNoRest));
    clock->Advance(50);
    EXPECT_TRUE(platform::WaitUntilOtherThreadsRest(kRest)) << "the one-shot timer has run";
    timeKillEvent(periodic);
}

} // namespace
