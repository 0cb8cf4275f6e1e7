// Events, mutexes, thread handles and the waits on them, on a replaced clock.
#include "platform/win32/Synchronization.h"
#include "platform/win32/Clock.h"
#include "platform/win32/ErrorMessages.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Time stands still at 1000 ms until a test moves the clock, so a timed wait ends at a chosen
// millisecond and not after real time. Where threads are involved, a test first waits until they
// are blocked and only then signals or advances; a wait of zero merely asks for the state at that
// moment.
class SynchronizationTest : public ::testing::Test {
protected:
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>(1000);
    platform::ScopedClockForTesting useClock{clock};
};

TEST_F(SynchronizationTest, ManualResetEventStaysSignalledAutoResetEventReleasesOneWait)
{
    // The second argument chooses manual reset and the third the starting state, so both events
    // begin signalled.
    HANDLE manual = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    HANDLE automatic = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    ASSERT_NE(manual, nullptr);
    ASSERT_NE(automatic, nullptr);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    // The wait before this one took the signal with it, while the manual event above stayed set
    // for both of its waits.
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(automatic));
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    CloseHandle(manual);
    CloseHandle(automatic);
}

TEST_F(SynchronizationTest, NamedEventOpensTheExistingObject)
{
    HANDLE first = CreateEventW(nullptr, TRUE, FALSE, L"SynchronizationTest.Named");
    // Creating and opening both give a valid handle; only the last error tells which of the two
    // happened.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE second = CreateEventW(nullptr, TRUE, FALSE, L"SynchronizationTest.Named");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    ASSERT_NE(first, second);
    // Two handles but one object: the signal set through the first is seen through the second.
    SetEvent(first);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
    // Events and mutexes share their names, so a mutex cannot take a name that an event holds.
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, L"SynchronizationTest.Named"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(first);
    CloseHandle(second);
}

TEST_F(SynchronizationTest, ClosedOrUnknownHandlesFail)
{
    HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    EXPECT_TRUE(CloseHandle(event));
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(event));
}

TEST_F(SynchronizationTest, LowestSignalledIndexWinsAndOnlyItIsConsumed)
{
    HANDLE events[3] = {CreateEventW(nullptr, FALSE, FALSE, nullptr), CreateEventW(nullptr, FALSE, TRUE, nullptr),
                        CreateEventW(nullptr, FALSE, TRUE, nullptr)};
    // Events 1 and 2 start signalled. The wait reports the lowest signalled index and resets that
    // event alone, which leaves event 2 for the next wait.
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT);
    // Set in reverse order, to show that the index decides and not which event was signalled
    // first.
    SetEvent(events[2]);
    SetEvent(events[0]);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0);
    for (HANDLE e : events)
        CloseHandle(e);
}

TEST_F(SynchronizationTest, WaitAllNeedsEveryObjectAndTakesThemTogether)
{
    HANDLE events[2] = {CreateEventW(nullptr, FALSE, TRUE, nullptr), CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 0), WAIT_TIMEOUT);
    // The signalled one was not consumed by the failed wait.
    EXPECT_EQ(WaitForSingleObject(events[0], 0), WAIT_OBJECT_0);
    SetEvent(events[0]);
    SetEvent(events[1]);
    EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 0), WAIT_OBJECT_0);
    // The successful wait for all reset both events, so neither can satisfy this one.
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_TIMEOUT);
    // A wait for all refuses a list that names the same object twice.
    HANDLE same[2] = {events[0], events[0]};
    EXPECT_EQ(WaitForMultipleObjects(2, same, TRUE, 0), WAIT_FAILED);
    for (HANDLE e : events)
        CloseHandle(e);
}

TEST_F(SynchronizationTest, TimedWaitEndsWhenTheClockReachesItsTime)
{
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // 0xDEAD marks that the wait has not returned.
    std::atomic<DWORD> result{0xDEAD};
    std::thread waiter([&] { result = WaitForSingleObject(event, 500); });
    // The clock may move only once the thread is in its wait, which then ends at 1500. Moved
    // earlier, it would push that end back and the join below would hang.
    ASSERT_TRUE(clock->WaitForTimedWaiters(1));
    // Goes to 1499, one millisecond short: the thread must still be waiting, and the next step of
    // 1 ends the wait.
    clock->Advance(499);
    ASSERT_TRUE(clock->WaitForTimedWaiters(1));
    EXPECT_EQ(result.load(), 0xDEADu);
    clock->Advance(1);
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_TIMEOUT);
    CloseHandle(event);
}

TEST_F(SynchronizationTest, SignalEndsATimedWaitBeforeItsTime)
{
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<DWORD> result{0xDEAD};
    std::thread waiter([&] { result = WaitForSingleObject(event, 500); });
    // A signal set before the thread waits would be stored in the event, and the handing over to a
    // blocked waiter would go untested.
    ASSERT_TRUE(platform::WaitForWaitersForTesting(event, 1));
    SetEvent(event);
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0);
    // The signal went to the waiter, not into the event.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);
}

TEST_F(SynchronizationTest, WaitersOfAnAutoResetEventAreReleasedInArrivalOrder)
{
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::mutex lock;
    std::vector<int> order;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        // i is captured by value, since the loop changes it while the threads run.
        threads.emplace_back([&, i] {
            WaitForSingleObject(event, INFINITE);
            std::lock_guard<std::mutex> guard(lock);
            order.push_back(i);
        });
        // The next thread starts only when this one is counted as waiting, which makes the arrival
        // order 0, 1, 2, 3.
        ASSERT_TRUE(platform::WaitForWaitersForTesting(event, static_cast<std::size_t>(i + 1)));
    }
    // One signal at a time, and the next only after the released thread has entered its number.
    // Released together, the threads could enter their numbers in another order than they woke.
    for (std::size_t released = 1; released <= 4; ++released) {
        SetEvent(event);
        // The lock is let go on each turn, so that the released thread can get in to add its
        // number.
        for (;;) {
            std::lock_guard<std::mutex> guard(lock);
            if (order.size() == released)
                break;
        }
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    CloseHandle(event);
}

// Threads blocked each on an event of its own, every other one in a message wait as well, are
// released one at a time: each wakes exactly once, since a signal or a posted message reaches only
// the thread that waits for it, and another thread beginning to wait disturbs none.
TEST_F(SynchronizationTest, ASignalOrAPostedMessageWakesOnlyTheThreadThatWaitsForIt)
{
    constexpr int kThreads = 6;
    std::vector<HANDLE> events;
    for (int i = 0; i < kThreads; ++i)
        events.push_back(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    // Given its full size at once, because atomics cannot be moved as a growing vector would need.
    std::vector<std::atomic<DWORD>> ids(kThreads);
    std::vector<DWORD> results(kThreads, 0xDEAD);
    std::vector<std::size_t> wakeUps(kThreads, 0);
    // Threads 1, 3 and 5 wait for a message, threads 0, 2 and 4 for their event alone.
    const auto byMessage = [](int i) { return i % 2 == 1; };
    // Other threads of the process may be blocked already, so the counts below start from this
    // number.
    const std::size_t blockedBefore = platform::BlockedThreadsForTesting();
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            ids[i] = GetCurrentThreadId();
            // Taken just before the wait; the difference after it must be 1, although other
            // threads begin to wait and are released in the meantime.
            const std::size_t before = platform::WakeUpsForTesting();
            results[i] = byMessage(i) ? MsgWaitForMultipleObjects(1, &events[i], FALSE, INFINITE, QS_POSTMESSAGE)
                                      : WaitForSingleObject(events[i], INFINITE);
            wakeUps[i] = platform::WakeUpsForTesting() - before;
        });
        // Each thread is blocked before the next one starts, so every later start is a chance to
        // disturb the earlier ones.
        EXPECT_TRUE(platform::WaitForBlockedThreadsForTesting(blockedBefore + i + 1));
    }
    for (int i = 0; i < kThreads; ++i) {
        if (byMessage(i))
            EXPECT_TRUE(PostThreadMessageW(ids[i], WM_USER, 0, 0));
        else
            EXPECT_TRUE(SetEvent(events[i]));
        // Joined before the next release, so that only one thread is let go at a time. The join
        // also lets this thread read the plain results and wakeUps.
        threads[i].join();
    }
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(results[i], byMessage(i) ? WAIT_OBJECT_0 + 1 : WAIT_OBJECT_0) << "thread " << i;
        EXPECT_EQ(wakeUps[i], 1u) << "thread " << i;
    }
    for (HANDLE event : events)
        CloseHandle(event);
}

TEST_F(SynchronizationTest, MutexIsRecursiveForItsOwnerOnly)
{
    HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr);
    // The mutex was created owned by this thread, so this wait is its second hold. Two releases
    // free it, and the third below fails with ERROR_NOT_OWNER.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    std::atomic<DWORD> other{0xDEAD};
    std::atomic<BOOL> foreignRelease{TRUE};
    // Ownership belongs to a thread, so it takes another thread to be refused both the wait and
    // the release.
    std::thread([&] {
        other = WaitForSingleObject(mutex, 0);
        foreignRelease = ReleaseMutex(mutex);
    }).join();
    EXPECT_EQ(other.load(), WAIT_TIMEOUT);
    EXPECT_FALSE(foreignRelease.load());
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    // After the two releases the mutex is free. This thread gives it back before ending, since a
    // mutex still held at the end would become abandoned.
    std::thread([&] {
        other = WaitForSingleObject(mutex, 0);
        ReleaseMutex(mutex);
    }).join();
    EXPECT_EQ(other.load(), WAIT_OBJECT_0);
    CloseHandle(mutex);
}

TEST_F(SynchronizationTest, MutexOfAnEndedOwnerIsAbandonedOnce)
{
    HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
    // The thread ends while it holds the mutex, which is what abandons it.
    std::thread([&] { EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); }).join();
    HANDLE handles[2] = {CreateEventW(nullptr, TRUE, FALSE, nullptr), mutex};
    // The event at index 0 is not signalled, so the mutex at index 1 answers, giving
    // WAIT_ABANDONED_0 + 1. The caller owns it all the same, as the release below shows.
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 0), WAIT_ABANDONED_0 + 1);
    EXPECT_TRUE(ReleaseMutex(mutex));
    // The abandonment was reported to the first wait after it; from then on the mutex behaves as
    // usual.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    ReleaseMutex(mutex);
    CloseHandle(handles[0]);
    CloseHandle(mutex);
}

TEST_F(SynchronizationTest, WaiterBlockedOnAMutexGetsItAbandonedWhenTheOwnerEnds)
{
    HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread owner([&] {
        WaitForSingleObject(mutex, 0);
        WaitForSingleObject(release, INFINITE);
    });
    // The owner takes the mutex before it waits on release, so a waiter there means that the mutex
    // is held.
    ASSERT_TRUE(platform::WaitForWaitersForTesting(release, 1));
    std::atomic<DWORD> result{0xDEAD};
    std::thread waiter([&] {
        result = WaitForSingleObject(mutex, INFINITE);
        if (result == WAIT_ABANDONED_0)
            ReleaseMutex(mutex);
    });
    // The waiter must be blocked before the owner ends; otherwise it would only find a mutex
    // abandoned earlier, which the test above covers.
    ASSERT_TRUE(platform::WaitForWaitersForTesting(mutex, 1));
    SetEvent(release);
    owner.join();
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_ABANDONED_0);
    CloseHandle(release);
    CloseHandle(mutex);
}

// Gives back its argument as the exit code, so that the test can follow 42 through the thread and
// out of its handle.
unsigned ReturnArgument(void* argument)
{
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(argument));
}

// Lets an exception leave the thread function, for the test of how such a thread ends.
unsigned Throw(void*)
{
    throw std::runtime_error("escaped");
}

TEST_F(SynchronizationTest, ThreadHandleIsSignalledAtTheEndWithTheExitCode)
{
    unsigned id = 0;
    auto handle = reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, &ReturnArgument, reinterpret_cast<void*>(std::uintptr_t{42}), 0, &id));
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(WaitForSingleObject(handle, INFINITE), WAIT_OBJECT_0);
    // The handle of an ended thread stays signalled, so a second wait succeeds too.
    EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(handle, &code));
    EXPECT_EQ(code, 42u);
    CloseHandle(handle);
}

TEST_F(SynchronizationTest, ExceptionLeavingAThreadEndsOnlyThatThread)
{
    auto handle = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &Throw, nullptr, 0, nullptr));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(WaitForSingleObject(handle, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(handle, &code);
    // The exit code reported for a thread ended by an exception. Getting here also shows that the
    // process went on.
    EXPECT_EQ(code, 0xE0000001u);
    CloseHandle(handle);
}

TEST_F(SynchronizationTest, TickCountIsTheClocksLow32BitsAndWraps)
{
    // 0x100 short of the 32-bit limit. Adding 0x200 gives 0x100000100, whose low 32 bits are
    // 0x100, and the unsigned difference from start is still 0x200.
    clock->Set(0xFFFFFF00ull);
    EXPECT_EQ(GetTickCount(), 0xFFFFFF00u);
    DWORD start = GetTickCount();
    clock->Advance(0x200);
    EXPECT_EQ(GetTickCount(), 0x100u);
    EXPECT_EQ(GetTickCount() - start, 0x200u);
    EXPECT_EQ(GetTickCount64(), 0x100000100ull);
}

TEST_F(SynchronizationTest, SleepWaitsForTheClockOrAdvancesItWhenAsked)
{
    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        Sleep(200);
        woke = true;
    });
    // Once the sleeper waits, its end at 1200 is the next deadline, and AdvanceToNextDeadline
    // moves the clock from 1000 exactly there.
    ASSERT_TRUE(clock->WaitForTimedWaiters(1));
    EXPECT_FALSE(woke.load());
    EXPECT_TRUE(clock->AdvanceToNextDeadline());
    sleeper.join();
    EXPECT_TRUE(woke.load());
    EXPECT_EQ(clock->Now(), 1200u);

    // From here Sleep moves the clock itself, so this thread can sleep with no other to advance
    // it: 1200 + 300 gives 1500.
    clock->SetSleepAdvancesClock(true);
    Sleep(300);
    EXPECT_EQ(clock->Now(), 1500u);
}

} // namespace
