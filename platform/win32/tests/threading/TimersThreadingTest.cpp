// Window timers of a window thread that waits for its messages: the manual clock wakes it at
// the timer's time and the tick runs on that thread, in a message loop and in a COM-aware wait.
#include "platform/com/Apartment.h"
#include "platform/win32/Clock.h"
#include "platform/win32/ErrorMessages.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Timers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

struct TickRecord {
    std::atomic<int> ticks{0};
    std::atomic<DWORD> thread{0};
    std::atomic<std::uint64_t> at{0};
    HANDLE ticked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~TickRecord() { CloseHandle(ticked); }
};

// Whether the tick came within ten seconds of real time (the manual clock does not move meanwhile).
bool Ticked(const TickRecord& record)
{
    for (int i = 0; i < 10000; ++i) {
        if (WaitForSingleObject(record.ticked, 0) == WAIT_OBJECT_0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

std::atomic<TickRecord*> g_record{nullptr};
std::atomic<platform::ManualClock*> g_clock{nullptr};

LRESULT TickingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER) {
        if (TickRecord* record = g_record.load()) {
            record->thread = GetCurrentThreadId();
            record->at = g_clock.load()->Now();
            ++record->ticks;
            SetEvent(record->ticked);
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class TimersThreadingTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WNDCLASSEXW cls;
        cls.lpfnWndProc = &TickingWindowProc;
        cls.lpszClassName = L"TimersThreadingTest.Window";
        RegisterClassExW(&cls);
    }
    void SetUp() override
    {
        g_record = &record;
        g_clock = clock.get();
    }
    void TearDown() override
    {
        g_record = nullptr;
        g_clock = nullptr;
    }
    static HWND Create()
    {
        return CreateWindowExW(0, L"TimersThreadingTest.Window", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                               nullptr);
    }

    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    platform::ScopedClockForTesting useClock{clock};
    TickRecord record;
};

TEST_F(TimersThreadingTest, AThreadInItsMessageLoopWakesAtTheTimersTimeAndTicksThere)
{
    std::promise<std::pair<HWND, DWORD>> started;
    std::thread loop([&] {
        HWND window = Create();
        SetTimer(window, 10, 5000, nullptr);
        started.set_value({window, GetCurrentThreadId()});
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
        DestroyWindow(window);
    });
    const auto [window, loopThread] = started.get_future().get();
    struct Quit {
        DWORD thread;
        std::thread& loop;
        ~Quit()
        {
            PostThreadMessageW(thread, WM_QUIT, 0, 0);
            loop.join();
        }
    } quit{loopThread, loop};

    // Blocked in GetMessageW with the timer's time as its deadline, and nothing happens before it.
    ASSERT_TRUE(clock->WaitForTimedWaiters(1));
    clock->Advance(4999);
    ASSERT_TRUE(clock->WaitForTimedWaiters(1));
    EXPECT_EQ(record.ticks.load(), 0);
    ASSERT_TRUE(clock->AdvanceToNextDeadline());
    ASSERT_TRUE(Ticked(record));
    EXPECT_EQ(record.thread.load(), loopThread);
    EXPECT_EQ(record.at.load(), 5000u);
    EXPECT_EQ(record.ticks.load(), 1);

    // Another thread may neither set nor kill the window's timers.
    EXPECT_EQ(SetTimer(window, 11, 100, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(KillTimer(window, 10));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    ResetEvent(record.ticked);
    ASSERT_TRUE(clock->WaitForTimedWaiters(1));
    clock->Advance(5000);
    ASSERT_TRUE(Ticked(record));
    EXPECT_EQ(record.at.load(), 10000u);
}

TEST_F(TimersThreadingTest, AComAwaitWaitOfASingleThreadedApartmentDispatchesTheTick)
{
    std::atomic<HRESULT> waited{E_FAIL};
    std::atomic<DWORD> apartmentThread{0};
    std::thread apartment([&] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        apartmentThread = GetCurrentThreadId();
        HWND window = Create();
        SetTimer(window, 7, 250, nullptr);
        DWORD index = 99;
        // The window procedure sets the event on the tick: only a wait that serves the timer ends.
        waited = CoWaitForMultipleHandles(0, INFINITE, 1, &record.ticked, &index);
        EXPECT_EQ(index, 0u);
        DestroyWindow(window);
        CoUninitialize();
    });
    ASSERT_TRUE(clock->WaitForTimedWaiters(1));
    clock->Advance(250);
    apartment.join();
    EXPECT_EQ(waited.load(), S_OK);
    EXPECT_EQ(record.thread.load(), apartmentThread.load());
    EXPECT_EQ(record.at.load(), 250u);
}

} // namespace
