// Pumping waits, the mutex and event wrappers, and the abandoned case.
#include "dtmframework/foundation/MessageLoop.h"
#include "dtmframework/foundation/Event.h"
#include "dtmframework/foundation/Mutex.h"
#include "dtmframework/foundation/ThreadInfo.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

// Null outside a test, and RecordingProc then records nothing. It is per thread, like the message
// queue whose messages it collects.
thread_local std::vector<UINT>* t_dispatched = nullptr;
constexpr UINT kSetEventMessage = WM_USER + 99;
// Must be stored before the wait that depends on it starts, since the message can be dispatched as
// soon as another thread posts it.
std::atomic<HANDLE> g_setOnMessage{nullptr};

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Creation and destruction messages are skipped, so a test can compare the whole list with
    // just the messages it posted.
    if (t_dispatched && message != WM_NCCREATE && message != WM_CREATE && message != WM_DESTROY &&
        message != WM_NCDESTROY)
        t_dispatched->push_back(message);
    if (message == kSetEventMessage)
        SetEvent(g_setOnMessage.load());
    return DefWindowProcW(window, message, wParam, lParam);
}

// Gives each test a window of its own on the test's thread and a manual clock, so that a timed
// wait runs out only when the test moves the clock.
class MessageLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A window class name can be registered only once per process, so the static keeps the
        // result for all later tests of the fixture.
        static bool registered = [] {
            WNDCLASSEXW cls;
            cls.lpfnWndProc = &RecordingProc;
            cls.lpszClassName = L"MessageLoopTest";
            return RegisterClassExW(&cls) != 0;
        }();
        ASSERT_TRUE(registered);
        t_dispatched = &dispatched;
        // The list is already in place here, so messages sent during creation pass through
        // RecordingProc's filter. A message-only window gets no broadcasts that could add entries
        // to it.
        window = CreateWindowExW(0, L"MessageLoopTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(window);
        t_dispatched = nullptr;
    }

    // Declared before useClock, which is initialised from it in declaration order.
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>(5000);
    platform::ScopedClockForTesting useClock{clock};
    std::vector<UINT> dispatched;
    HWND window = nullptr;
};

TEST_F(MessageLoopTest, PumpDispatchesPostedMessagesAndDropsKeyboardAndMouseInput)
{
    // Five of these eight must vanish. WM_USER + 1, WM_PAINT and WM_TIMER remain and keep the
    // order in which they were posted.
    const UINT posted[] = {WM_KEYDOWN, WM_USER + 1, 0x0109, WM_LBUTTONDOWN, WM_PAINT, 0x020D, WM_MOUSEMOVE, WM_TIMER};
    for (UINT m : posted)
        PostMessageW(window, m, 0, 0);
    Threading::PumpMessages();
    EXPECT_EQ(dispatched, (std::vector<UINT>{WM_USER + 1, WM_PAINT, WM_TIMER}));
    MSG msg;
    // The dropped input has left the queue; it was not merely passed over.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageLoopTest, PumpingWaitHandlesMessagesPostedWhileItWaits)
{
    Threading::CEvent done(true, false);
    HANDLE handle = done.GetHandle();
    g_setOnMessage = handle;
    std::thread poster([&] {
        // Posting starts only once the test's thread is blocked on the handle, so the messages
        // arrive during the wait and not before it.
        ASSERT_TRUE(platform::WaitForWaitersForTesting(handle, 1));
        PostMessageW(window, WM_LBUTTONDOWN, 0, 0);
        PostMessageW(window, WM_KEYDOWN, 0, 0);
        PostMessageW(window, WM_PAINT, 0, 0);
        PostMessageW(window, kSetEventMessage, 0, 0); // its procedure sets the event
    });
    // Only the window procedure on this same thread sets the event, so a wait that did not
    // dispatch messages would never return.
    EXPECT_EQ(Threading::WaitForObjectsWithMessageLoop(1, &handle, false, INFINITE), WAIT_OBJECT_0);
    poster.join();
    g_setOnMessage = nullptr;
    EXPECT_EQ(dispatched, (std::vector<UINT>{WM_PAINT, kSetEventMessage}));
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE)); // the click and the key are gone
}

TEST_F(MessageLoopTest, AQuitTakenByAPumpStillEndsTheThreadsOwnLoop)
{
    // A quit posted to the thread, met by a pump or a pumping wait, is not lost: the thread's own
    // message loop still gets it after them, with its code, and the other messages are handled.
    PostMessageW(window, WM_USER + 5, 0, 0);
    PostThreadMessageW(GetCurrentThreadId(), WM_QUIT, 7, 0);
    Threading::PumpMessages();
    // This pump meets the quit that the first one handed back, and it too must pass it on instead
    // of using it up.
    Threading::PumpMessages();
    EXPECT_EQ(dispatched, (std::vector<UINT>{WM_USER + 5}));
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);

    Threading::CEvent done(true, false);
    HANDLE handle = done.GetHandle();
    g_setOnMessage = handle;
    const DWORD waiting = GetCurrentThreadId();
    std::thread poster([&] {
        ASSERT_TRUE(platform::WaitForWaitersForTesting(handle, 1));
        // The quit is queued ahead of the message that sets the event, so the wait has to get past
        // it and go on dispatching in order to end.
        PostThreadMessageW(waiting, WM_QUIT, 3, 0);
        PostMessageW(window, kSetEventMessage, 0, 0);
    });
    EXPECT_EQ(Threading::WaitForObjectsWithMessageLoop(1, &handle, false, INFINITE), WAIT_OBJECT_0);
    poster.join();
    g_setOnMessage = nullptr;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    // The quit comes back exactly once, however often it was met on the way.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageLoopTest, PumpingWaitReturnsTheSignalledIndex)
{
    Threading::CEvent first(true, false);
    Threading::CEvent second(true, false);
    HANDLE handles[2] = {first.GetHandle(), second.GetHandle()};
    std::thread setter([&] {
        ASSERT_TRUE(platform::WaitForWaitersForTesting(handles[1], 1));
        // This message wakes the wait without signalling a handle; the wait must handle it and
        // carry on until the event is set.
        PostMessageW(window, WM_USER + 3, 0, 0);
        second.Set();
    });
    EXPECT_EQ(Threading::WaitForObjectsWithMessageLoop(2, handles, false, INFINITE), WAIT_OBJECT_0 + 1);
    setter.join();
    first.Set();
    // Both events are signalled now, and the lowest index is reported. With a time of 0 this is
    // only a poll.
    EXPECT_EQ(Threading::PumpingWait(2, handles, false, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(Threading::WaitForSingleHandle(handles[0], 0));
}

TEST_F(MessageLoopTest, ZeroTimeWithoutSignalTimesOutAndPumpsOnlyWhatIsAlreadyQueued)
{
    Threading::CEvent never(true, false);
    HANDLE handle = never.GetHandle();
    EXPECT_EQ(Threading::WaitForObjectsWithMessageLoop(1, &handle, false, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(dispatched.empty());
    PostMessageW(window, WM_USER + 4, 0, 0);
    // The queued message is dispatched although no time is allowed, and the result is still a
    // time-out because the event was not set.
    EXPECT_EQ(Threading::WaitForObjectsWithMessageLoop(1, &handle, false, 0), WAIT_TIMEOUT);
    EXPECT_EQ(dispatched, (std::vector<UINT>{WM_USER + 4}));
    EXPECT_FALSE(Threading::WaitForObjectWithMessageLoop(handle, 0));
}

TEST_F(MessageLoopTest, TimeOutIsMeasuredAcrossPumpsAndSurvivesATickWrap)
{
    // The low 32 bits start 51 below the wrap, so 100 ms later they read 49. Elapsed time has to
    // be taken as an unsigned difference to come out as 100.
    const std::uint64_t start = 0xFFFFFFFFull - 50; // the tick count wraps during the wait
    clock->Set(start);
    Threading::CEvent never(true, false);
    Threading::CEvent handled(true, false);
    HANDLE handle = never.GetHandle();
    g_setOnMessage = handled.GetHandle();
    std::thread driver([&] {
        ASSERT_TRUE(clock->WaitForTimedWaiters(1));
        // 60 of the 100 ms pass before the message wakes the loop, which leaves 40 for the next
        // wait.
        clock->Advance(60);
        PostMessageW(window, kSetEventMessage, 0, 0);
        // Once the message is handled the loop waits again, for the rest of the time only.
        ASSERT_EQ(WaitForSingleObject(handled.GetHandle(), INFINITE), WAIT_OBJECT_0);
        ASSERT_TRUE(clock->WaitForTimedWaiters(1));
        ASSERT_TRUE(clock->AdvanceToNextDeadline());
    });
    EXPECT_EQ(Threading::WaitForObjectsWithMessageLoop(1, &handle, false, 100), WAIT_TIMEOUT);
    driver.join();
    g_setOnMessage = nullptr;
    // A loop that began the full 100 ms again after the message would end at start + 160.
    EXPECT_EQ(clock->Now(), start + 100);
    EXPECT_EQ(dispatched, (std::vector<UINT>{kSetEventMessage}));
}

TEST_F(MessageLoopTest, AbandonedMutexIsOwnedForCMutexButNoSignalForThePumpingWait)
{
    Threading::CMutex mutex(false);
    // The thread ends while it owns the mutex, which abandons it. The join makes sure of that
    // before the next wait.
    std::thread([&] { EXPECT_TRUE(mutex.Wait(0)); }).join();
    EXPECT_FALSE(Threading::WaitForObjectWithMessageLoop(mutex.GetHandle(), 0));
    // The pumping wait took the mutex, reporting it abandoned; give it back.
    EXPECT_TRUE(mutex.Release());
    std::thread([&] { EXPECT_TRUE(mutex.Wait(0)); }).join();
    // The mutex has been abandoned a second time, and CMutex::Wait counts that as a successful
    // wait.
    EXPECT_TRUE(mutex.Wait(0));
    EXPECT_TRUE(mutex.Release());
    // Only the owning thread can release a mutex, and this one never acquired it.
    std::thread([&] { EXPECT_FALSE(mutex.Release()); }).join();
}

TEST_F(MessageLoopTest, CMutexWaitTimesOutOnTheClock)
{
    Threading::CMutex mutex(true);
    // Starts as true, so that the false checked below can only come from the wait.
    std::atomic<bool> result{true};
    std::thread waiter([&] { result = mutex.Wait(250); });
    ASSERT_TRUE(clock->WaitForTimedWaiters(1));
    clock->Advance(250);
    waiter.join();
    EXPECT_FALSE(result.load());
    EXPECT_TRUE(mutex.Release());
}

TEST_F(MessageLoopTest, ThreadInfoCopiesShareTheHandleAndOnlyCloseCloses)
{
    Threading::ThreadInfo none;
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.GetId(), 0u);
    Threading::CEvent event(true, false);
    HANDLE duplicate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Threading::ThreadInfo info(duplicate, 7);
    Threading::ThreadInfo copy(info);
    EXPECT_TRUE(copy.IsValid());
    EXPECT_EQ(copy.GetHandle(), duplicate);
    // Both objects hold the same handle value, so this closes it for info as well, while only copy
    // is reset.
    copy.Close();
    EXPECT_FALSE(copy.IsValid());
    EXPECT_EQ(copy.GetId(), 0u);
    EXPECT_FALSE(CloseHandle(duplicate)); // closed by copy.Close
    Threading::ThreadInfo invalid(INVALID_HANDLE_VALUE, 1);
    EXPECT_FALSE(invalid.IsValid());
}

} // namespace

namespace {

// A stream of messages that never dries up: each one posts the next, and the tenth sets the event.
constexpr UINT kStreamMessage = WM_USER + 98;
constexpr int kSignalAt = 10;
// Bounds the stream, so that a wait which ignores its handle ends with a wrong count instead of
// hanging.
constexpr int kStreamEnd = 20000;
std::atomic<int> g_streamed{0};
std::atomic<HANDLE> g_streamEvent{nullptr};

LRESULT StreamProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kStreamMessage) {
        const int count = ++g_streamed;
        if (count == kSignalAt)
            SetEvent(g_streamEvent.load());
        // The tenth message sets the event and still posts the eleventh, so the wait returns to a
        // signalled handle and a queue that is not empty.
        if (count < kStreamEnd)
            PostMessageW(window, kStreamMessage, 0, 0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

// A wait on a thread whose queue keeps filling ends once its handle is signalled: the messages that
// keep coming are left to whoever serves the queue next.
TEST(MessageLoopStreamTest, AWaitEndsWhenItsHandleIsSignalledWhileMessagesKeepComing)
{
    static bool registered = [] {
        WNDCLASSEXW cls;
        cls.lpfnWndProc = &StreamProc;
        cls.lpszClassName = L"MessageLoopStreamTest";
        return RegisterClassExW(&cls) != 0;
    }();
    ASSERT_TRUE(registered);
    HWND window =
        CreateWindowExW(0, L"MessageLoopStreamTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_streamEvent = event;
    g_streamed = 0;
    PostMessageW(window, kStreamMessage, 0, 0);
    EXPECT_TRUE(Threading::WaitForObjectWithMessageLoop(event, INFINITE));
    // Exactly ten means that the handle is looked at after each message, before the eleventh is
    // taken.
    EXPECT_EQ(g_streamed.load(), kSignalAt) << "the wait went on serving after its handle was signalled";
    DestroyWindow(window);
    MSG msg;
    // Removes what is left without dispatching it, so nothing carries over to a later test on this
    // thread.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    CloseHandle(event);
}
