// Apartments, logical thread ids, the COM-aware wait and calls into another apartment.
#include "platform/com/Apartment.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Debug.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A thread in its own single-threaded apartment that waits for its "serve" event and then
// serves its queue until told to end.
class StaThread {
public:
    // Returns only after the new thread has signalled m_ready, so the public fields are filled and
    // can be read without a lock. The events are all manual-reset: once set they stay set, and it
    // does not matter whether the thread is already waiting.
    StaThread()
        : m_serve(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_end(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          m_ready(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        // Started in the body and not in the initializer list, because the lambda uses the events
        // and they must exist first.
        m_thread = std::thread([this] {
            CoInitialize(nullptr);
            m_apartment = platform::CurrentApartment();
            m_id = GetCurrentThreadId();
            CoGetCurrentLogicalThreadId(&m_logicalId);
            SetEvent(m_ready);
            WaitForSingleObject(m_serve, INFINITE); // a plain wait: nothing is served
            DWORD index;
            // This wait serves the apartment's queue while it lasts, so incoming calls run here,
            // on this thread, until m_end is set.
            CoWaitForMultipleHandles(0, INFINITE, 1, &m_end, &index);
            CoUninitialize();
        });
        WaitForSingleObject(m_ready, INFINITE);
    }
    // Sets both events, since a thread still in its plain wait would never look at m_end. The
    // handles are closed after the join because the thread may be waiting on them until then.
    ~StaThread()
    {
        SetEvent(m_serve);
        SetEvent(m_end);
        m_thread.join();
        CloseHandle(m_serve);
        CloseHandle(m_end);
        CloseHandle(m_ready);
    }
    void Serve() { SetEvent(m_serve); }
    // Until the thread is in its plain wait.
    bool WaitUntilBlocked() { return platform::WaitForWaitersForTesting(m_serve, 1); }
    // Ends the apartment before the object goes. The finished thread is replaced by an empty one
    // because the destructor joins again, and joining a thread that is no longer joinable throws.
    void End()
    {
        Serve();
        SetEvent(m_end);
        m_thread.join();
        m_thread = std::thread([] {});
    }

    // Written by the thread before it sets m_ready and not changed by it afterwards.
    platform::ApartmentRef m_apartment;
    DWORD m_id = 0;
    GUID m_logicalId{};

private:
    HANDLE m_serve;
    HANDLE m_end;
    HANDLE m_ready;
    std::thread m_thread;
};

TEST(ApartmentTest, InitialisationCountsAndRefusesAChangeOfKind)
{
    // Runs on a new thread because apartment membership belongs to the thread: the test runner's
    // thread stays outside, and the first check can rely on a thread that has joined nothing.
    std::thread([] {
        EXPECT_EQ(platform::CurrentApartment(), nullptr);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
        // The refused call does not count. Two calls succeeded, S_OK and S_FALSE, so the apartment
        // survives the first CoUninitialize and ends with the second. After that the thread may
        // choose the other kind.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        EXPECT_EQ(platform::KindOf(platform::CurrentApartment()), platform::ApartmentKind::SingleThreaded);
        CoUninitialize();
        EXPECT_NE(platform::CurrentApartment(), nullptr);
        CoUninitialize();
        EXPECT_EQ(platform::CurrentApartment(), nullptr);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_EQ(platform::KindOf(platform::CurrentApartment()), platform::ApartmentKind::MultiThreaded);
        CoUninitialize();
    }).join();
}

TEST(ApartmentTest, MultithreadedThreadsShareOneApartment)
{
    platform::ApartmentRef first, second;
    // Keeps both threads inside the apartment at the same time. Without it one could leave before
    // the other arrives, and the two references would not have to name the same apartment.
    HANDLE both = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread a([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        first = platform::CurrentApartment();
        WaitForSingleObject(both, INFINITE);
        CoUninitialize();
    });
    std::thread b([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        second = platform::CurrentApartment();
        WaitForSingleObject(both, INFINITE);
        CoUninitialize();
    });
    // Each thread stores its apartment before it waits, so two waiters mean that both references
    // are set.
    while (platform::WaiterCountForTesting(both) < 2)
        SwitchToThread();
    SetEvent(both);
    a.join();
    b.join();
    EXPECT_EQ(first, second);
    CloseHandle(both);
}

TEST(ApartmentTest, LogicalThreadIdIsStablePerThreadAndDiffersBetweenThreads)
{
    GUID a{}, b{}, other{};
    ASSERT_EQ(CoGetCurrentLogicalThreadId(&a), S_OK);
    ASSERT_EQ(CoGetCurrentLogicalThreadId(&b), S_OK);
    EXPECT_EQ(a, b);
    // Joined at once, so the other id is complete before it is compared.
    std::thread([&] { CoGetCurrentLogicalThreadId(&other); }).join();
    EXPECT_NE(a, other);
    EXPECT_EQ(CoGetCurrentLogicalThreadId(nullptr), E_INVALIDARG);
}

TEST(ApartmentTest, CallRunsOnTheHomeThreadOnlyWhileItServesItsQueueAndUnderTheCallersId)
{
    StaThread home;
    // The home thread must already be in its plain wait when the blocked threads are counted. If
    // it blocked later, it would be taken for the caller in the check for one more.
    ASSERT_TRUE(home.WaitUntilBlocked());
    const std::size_t alreadyBlocked = platform::BlockedThreadsForTesting();
    // Atomic because this thread reads it while the call is still open. The plain variables beside
    // it are read only after the caller thread has been joined.
    std::atomic<bool> ran{false};
    DWORD ranOn = 0;
    GUID idDuringCall{};
    GUID caller{};
    std::atomic<HRESULT> result{E_FAIL};
    std::thread callerThread([&] {
        CoGetCurrentLogicalThreadId(&caller);
        result = platform::CallInApartment(home.m_apartment, [&] {
            ran = true;
            ranOn = GetCurrentThreadId();
            CoGetCurrentLogicalThreadId(&idDuringCall);
            // S_FALSE differs from the starting E_FAIL and from plain success, so finding it later
            // proves that the function's own result came back unchanged.
            return S_FALSE;
        });
    });
    // The caller waits for its call; the home thread is in a plain wait, so the call stays queued.
    ASSERT_TRUE(platform::WaitForBlockedThreadsForTesting(alreadyBlocked + 1));
    // The caller is blocked by now, yet nothing has run: a plain wait does not serve calls.
    EXPECT_FALSE(ran.load());
    home.Serve();
    callerThread.join();
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(result.load(), S_FALSE);
    EXPECT_EQ(ranOn, home.m_id);
    // While the call runs, the home thread answers with the caller's logical id and not with its
    // own, although the code executes on the home thread.
    EXPECT_EQ(idDuringCall, caller);
    EXPECT_NE(idDuringCall, home.m_logicalId);
}

TEST(ApartmentTest, CallCarriesTheLogicalIdOfTheCallingThread)
{
    StaThread home;
    // Needed before the call, which would otherwise wait for a thread that does not serve its
    // queue.
    home.Serve();
    GUID mine{}, during{};
    CoGetCurrentLogicalThreadId(&mine);
    EXPECT_EQ(platform::CallInApartment(home.m_apartment,
                                        [&] {
                                            CoGetCurrentLogicalThreadId(&during);
                                            return S_OK;
                                        }),
              S_OK);
    EXPECT_EQ(during, mine);
}

// A call of the test's thread into one apartment, and from there into a second one: inside the
// second, the callers of both calls wait for it; the threads that only share the apartments do not.
TEST(ApartmentTest, ACallKnowsEveryThreadThatWaitsForItThroughTheApartmentsBetween)
{
    StaThread first;
    StaThread second;
    first.Serve();
    second.Serve();
    const DWORD caller = GetCurrentThreadId();
    // Each flag starts with the opposite of the expected answer, so a question that was never
    // asked fails the test.
    bool callerWaitsInFirst = false, secondWaitsInFirst = true;
    bool callerWaitsInSecond = false, firstWaitsInSecond = false, secondWaitsForItself = true;
    ASSERT_EQ(platform::CallInApartment(first.m_apartment,
                                        [&] {
                                            callerWaitsInFirst = platform::IsWaitedForBy(caller);
                                            secondWaitsInFirst = platform::IsWaitedForBy(second.m_id);
                                            // Made from the first apartment's thread, which now
                                            // waits for the second while the test's thread waits
                                            // for the first. Inside, both count as waiting, the
                                            // first thread directly and the test's thread through
                                            // it. The second does not wait for itself.
                                            return platform::CallInApartment(second.m_apartment, [&] {
                                                callerWaitsInSecond = platform::IsWaitedForBy(caller);
                                                firstWaitsInSecond = platform::IsWaitedForBy(first.m_id);
                                                secondWaitsForItself = platform::IsWaitedForBy(second.m_id);
                                                return S_OK;
                                            });
                                        }),
              S_OK);
    EXPECT_TRUE(callerWaitsInFirst);
    EXPECT_FALSE(secondWaitsInFirst);
    EXPECT_TRUE(callerWaitsInSecond);
    EXPECT_TRUE(firstWaitsInSecond);
    EXPECT_FALSE(secondWaitsForItself);
    // Once the calls have returned nobody waits any more.
    bool waitedAfterwards = true;
    // A new call into the second apartment, this time straight from the test's thread. The first
    // thread is no longer part of the chain, so the earlier relation must be gone.
    ASSERT_EQ(platform::CallInApartment(second.m_apartment,
                                        [&] {
                                            waitedAfterwards = platform::IsWaitedForBy(first.m_id);
                                            return S_OK;
                                        }),
              S_OK);
    EXPECT_FALSE(waitedAfterwards);
    EXPECT_FALSE(platform::IsWaitedForBy(caller));
}

TEST(ApartmentTest, ExceptionOfACallReachesTheCaller)
{
    StaThread home;
    home.Serve();
    // The function throws on the home thread, but the exception has to surface on the calling one
    // with its type kept.
    EXPECT_THROW(platform::CallInApartment(home.m_apartment, []() -> HRESULT { throw std::runtime_error("x"); }),
                 std::runtime_error);
}

TEST(ApartmentTest, CallIntoAnEndedApartmentIsDisconnected)
{
    StaThread home;
    // A separate reference that the test still holds when the thread has ended, to ask about an
    // apartment that is no longer alive.
    platform::ApartmentRef apartment = home.m_apartment;
    home.End();
    EXPECT_FALSE(platform::IsAlive(apartment));
    bool ran = false;
    // The call must fail at once instead of waiting for a thread that will never serve it, and the
    // function must not run.
    EXPECT_EQ(platform::CallInApartment(apartment,
                                        [&] {
                                            ran = true;
                                            return S_OK;
                                        }),
              RPC_E_DISCONNECTED);
    EXPECT_FALSE(ran);
}

TEST(ApartmentTest, QueuedCallFailsWhenTheApartmentEndsBeforeServingIt)
{
    // Never signalled. It only gives the message wait a handle, so that nothing but a queued call
    // can end that wait.
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    platform::ApartmentRef apartment;
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread home([&] {
        CoInitialize(nullptr);
        apartment = platform::CurrentApartment();
        SetEvent(ready);
        // Ends as soon as a call is queued, without serving it.
        MsgWaitForMultipleObjects(1, &go, FALSE, INFINITE, QS_SENDMESSAGE);
        CoUninitialize();
    });
    // The caller may use the apartment reference only after the home thread has stored it.
    WaitForSingleObject(ready, INFINITE);
    std::atomic<HRESULT> result{S_OK};
    std::atomic<bool> ran{false};
    // The home thread leaves its wait only when this call is queued, so the apartment cannot end
    // too early. CoUninitialize then has to answer the open call, or the caller would wait
    // forever.
    std::thread caller([&] {
        result = platform::CallInApartment(apartment, [&] {
            ran = true;
            return S_OK;
        });
    });
    home.join();
    caller.join();
    EXPECT_EQ(result.load(), RPC_E_DISCONNECTED);
    EXPECT_FALSE(ran.load());
    CloseHandle(go);
    CloseHandle(ready);
}

TEST(ApartmentTest, WorkForTheEndOfTheIncomingCallsRunsOnceTheOutermostHasAnswered)
{
    StaThread home;
    home.Serve();
    // The first caller's call waits, serving the home thread's queue, until the second caller's
    // call has run inside it; that inner call leaves work for the end of the incoming calls.
    HANDLE outerInside = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE innerDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE outerAnswered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::vector<std::string> order;
    std::mutex orderLock;
    // Steps come from several threads, hence the lock. It covers only the append, so no thread
    // holds it while it waits.
    auto note = [&](const std::string& step) {
        std::lock_guard<std::mutex> lock(orderLock);
        order.push_back(step);
    };
    std::atomic<bool> servingInOuter{false};
    std::atomic<DWORD> workThread{0};
    // Starts as WAIT_FAILED so that the expected WAIT_OBJECT_0 can only come from a wait that
    // really took place in the deferred work.
    std::atomic<DWORD> waitedForTheCaller{WAIT_FAILED};
    std::thread outer([&] {
        EXPECT_EQ(platform::CallInApartment(home.m_apartment,
                                            [&] {
                                                servingInOuter = platform::IsServingIncomingCall();
                                                SetEvent(outerInside);
                                                DWORD index = 0;
                                                // Serves the queue while it waits, which lets the
                                                // second call run nested inside this one on the same
                                                // thread. The limit of 10 seconds lets a failure end
                                                // the test instead of hanging it.
                                                CoWaitForMultipleHandles(0, 10000, 1, &innerDone, &index);
                                                note("outer returns");
                                                return S_OK;
                                            }),
                  S_OK);
        note("outer answered");
        SetEvent(outerAnswered);
    });
    std::thread inner([&] {
        // Holds the second call back until the first is running, or the two could follow one
        // another without nesting.
        WaitForSingleObject(outerInside, INFINITE);
        EXPECT_EQ(platform::CallInApartment(home.m_apartment,
                                            [&] {
                                                // Registered by the inner call, but it must not run
                                                // when that call returns, as the outer one is still
                                                // open on the thread.
                                                platform::RunAfterIncomingCalls([&] {
                                                    workThread = GetCurrentThreadId();
                                                    // The caller it waits for has its answer already.
                                                    waitedForTheCaller = WaitForSingleObject(outerAnswered, 10000);
                                                    note("work");
                                                });
                                                note("inner returns");
                                                return S_OK;
                                            }),
                  S_OK);
        // Set only after the inner call has been answered, so "inner returns" is always noted
        // ahead of "outer returns".
        SetEvent(innerDone);
    });
    inner.join();
    outer.join();
    // The work ran on the home thread, which may still be inside it.
    for (int i = 0; i < 1000 && workThread.load() == 0; ++i)
        Sleep(10);
    // Joins the home thread, so the work is finished and the list can be read without the lock.
    home.End();
    EXPECT_TRUE(servingInOuter.load());
    // Asked on the test's own thread, which executed none of the calls: the answer belongs to a
    // thread, not to the process.
    EXPECT_FALSE(platform::IsServingIncomingCall());
    EXPECT_EQ(workThread.load(), home.m_id);
    EXPECT_EQ(waitedForTheCaller.load(), WAIT_OBJECT_0);
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], "inner returns");
    EXPECT_EQ(order[1], "outer returns");
    // "outer answered" is noted before the event the work waits for, which is why the work comes
    // last.
    EXPECT_EQ(order.back(), "work");
    CloseHandle(outerInside);
    CloseHandle(innerDone);
    CloseHandle(outerAnswered);
}

TEST(ApartmentTest, WorkOutsideIncomingCallsRunsAtOnceAndWorkLeftRunsWhenTheApartmentEnds)
{
    bool direct = false;
    // No incoming call is open on this thread, so there is nothing to wait for and the work runs
    // before the function returns.
    platform::RunAfterIncomingCalls([&] { direct = true; });
    EXPECT_TRUE(direct);

    StaThread home;
    home.Serve();
    std::atomic<int> stage{0};
    std::wstring debugOutput;
    // Collects debug output to show that the exception below was reported. The previous sink goes
    // back in place after the call, because this one refers to a local string.
    const platform::DebugOutputSink previous =
        platform::SetDebugOutputSink([&](const std::wstring& text) { debugOutput += text; });
    EXPECT_EQ(platform::CallInApartment(home.m_apartment,
                                        [&] {
                                            platform::RunAfterIncomingCalls([] { throw std::runtime_error("x"); });
                                            platform::RunAfterIncomingCalls([&] { stage = 2; });
                                            // Set after the work was registered. Had the work run
                                            // at once, stage would end as 1; the 2 read below
                                            // shows that it ran during CoUninitialize.
                                            stage = 1;
                                            // The thread leaves its apartment inside the call.
                                            CoUninitialize();
                                            const int atEnd = stage.load();
                                            // Joins again, so the CoUninitialize at the end of the
                                            // thread's own function has a matching call.
                                            CoInitialize(nullptr);
                                            return atEnd == 2 ? S_OK : E_FAIL;
                                        }),
              S_OK);
    platform::SetDebugOutputSink(previous);
    // A failing piece of work is reported and the next one still runs.
    EXPECT_NE(debugOutput.find(L"x"), std::wstring::npos);
}

TEST(ApartmentTest, CoWaitTimesOutWithCallPendingOnTheClock)
{
    // Time moves only when the test advances it, so the timeout of 1000 is reached exactly and
    // without real waiting.
    auto clock = std::make_shared<platform::ManualClock>();
    platform::ScopedClockForTesting useClock(clock);
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<HRESULT> result{S_OK};
    std::thread waiter([&] {
        CoInitialize(nullptr);
        DWORD index = 7;
        result = CoWaitForMultipleHandles(0, 1000, 1, &event, &index);
        CoUninitialize();
    });
    // The wait must be registered with the clock before time advances. An advance made earlier
    // would not count towards it, and the waiter would never time out.
    ASSERT_TRUE(clock->WaitForTimedWaiters(1));
    clock->Advance(1000);
    waiter.join();
    EXPECT_EQ(result.load(), RPC_S_CALLPENDING);
    DWORD index = 0;
    // A count of 0 is an invalid argument even though a handle pointer is given.
    EXPECT_EQ(CoWaitForMultipleHandles(0, 0, 0, &event, &index), E_INVALIDARG);
    SetEvent(event);
    // With a timeout of 0 the wait only looks at the handle, and one that is already signalled
    // gives success and not a timeout.
    EXPECT_EQ(CoWaitForMultipleHandles(0, 0, 1, &event, &index), S_OK);
    EXPECT_EQ(index, 0u);
    CloseHandle(event);
}

namespace {

// A stream of messages that never dries up: each one posts the next, and the tenth sets the event.
constexpr UINT kStreamMessage = WM_USER + 98;
constexpr int kSignalAt = 10;
// Bounds the stream, so a wait that fails to stop at the signal still ends, with a count far above
// 10 that the test can report.
constexpr int kStreamEnd = 20000;
// Global because the window procedure is a plain function and receives no pointer to the test's
// data.
std::atomic<int> g_streamed{0};
std::atomic<HANDLE> g_streamEvent{nullptr};

// Posts the next message before it returns, so the queue is not empty when the wait looks again.
// At the tenth message the event is set first and an eleventh is posted all the same, which puts a
// signalled handle and a waiting message side by side.
LRESULT StreamProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kStreamMessage) {
        const int count = ++g_streamed;
        if (count == kSignalAt)
            SetEvent(g_streamEvent.load());
        if (count < kStreamEnd)
            PostMessageW(window, kStreamMessage, 0, 0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

// A wait in an apartment whose queue keeps filling (a frame's thread with many DTMs) ends once its
// handle is signalled: the messages that keep coming are left to whoever serves the queue next.
TEST(ApartmentTest, CoWaitEndsWhenItsHandleIsSignalledWhileMessagesKeepComing)
{
    std::thread([] {
        CoInitialize(nullptr);
        WNDCLASSEXW cls{};
        cls.lpfnWndProc = &StreamProc;
        cls.lpszClassName = L"ApartmentStreamTest";
        RegisterClassExW(&cls);
        HWND window =
            CreateWindowExW(0, L"ApartmentStreamTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // The event and the counter are set before the first message goes out, since the procedure
        // uses both as soon as the wait begins to serve.
        g_streamEvent = event;
        g_streamed = 0;
        PostMessageW(window, kStreamMessage, 0, 0);
        DWORD index = 9;
        EXPECT_EQ(CoWaitForMultipleHandles(0, INFINITE, 1, &event, &index), S_OK);
        EXPECT_EQ(index, 0u);
        // Exactly 10: the eleventh message is in the queue when the handle is signalled, and the
        // wait must return without serving it.
        EXPECT_EQ(g_streamed.load(), kSignalAt) << "the wait went on serving after its handle was signalled";
        DestroyWindow(window);
        CloseHandle(event);
        CoUninitialize();
    }).join();
}

TEST(ApartmentTest, CoWaitInASingleThreadedApartmentServesPostedMessagesButLeavesInput)
{
    std::thread([] {
        CoInitialize(nullptr);
        HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        PostThreadMessageW(GetCurrentThreadId(), WM_USER + 1, 0, 0);
        // Posted without a window, so it lands in this thread's queue as keyboard input, next to
        // the thread message above.
        PostMessageW(nullptr, WM_KEYDOWN, 0, 0);
        std::thread setter([&] { // sets the event once the posted message is gone
            for (;;) {
                SwitchToThread();
                if (platform::WaiterCountForTesting(event) == 1)
                    break;
            }
            SetEvent(event);
        });
        // Starts at 9, so the 0 checked elsewhere in these tests for a single handle has to be
        // stored by the call.
        DWORD index = 9;
        EXPECT_EQ(CoWaitForMultipleHandles(0, INFINITE, 1, &event, &index), S_OK);
        setter.join();
        MSG msg;
        EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_USER + 1, WM_USER + 1, PM_REMOVE)); // served
        // Looks without a filter, so the first message found is whatever the wait left behind. It
        // must be the key press: input stays for the thread's own message loop.
        EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, WM_KEYDOWN);
        CloseHandle(event);
        CoUninitialize();
    }).join();
}

} // namespace
