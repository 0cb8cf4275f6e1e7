// The worker queue: order, front insertion, removal, pause and resume, stop and failures.
#include "dtmframework/foundation/WorkerQueue.h"
#include "../CapturingLogger.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Event.h"
#include "platform/com/Apartment.h"
#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A queue item that reports its own end: the destructor adds one to the shared counter, so a test
// can tell whether the queue deleted an item. It holds the counter by reference, so the counter
// has to outlive every item.
struct Item {
    enum Kind { Plain, Blocker, ThrowsFramework, ThrowsStandard };
    Item(int id, std::atomic<int>& deletions, Kind kind = Plain) : id(id), kind(kind), deletions(deletions) {}
    virtual ~Item() { ++deletions; }
    int id;
    Kind kind;
    std::atomic<int>& deletions;
};

// The object whose Process method the worker thread calls for each item. An item is recorded
// before it is acted on, so one that throws or blocks still appears in the order.
class Owner {
public:
    void Process(Item* item)
    {
        {
            // The lock covers only the recording. A blocker waits at the gate below without
            // holding it, so the test thread can call Order while the worker is stuck there.
            std::lock_guard<std::mutex> guard(lock);
            order.push_back(item->id);
            threads.push_back(GetCurrentThreadId());
            apartments.push_back(platform::KindOf(platform::CurrentApartment()));
        }
        switch (item->kind) {
        case Item::Blocker:
            started.Set();
            WaitForSingleObject(gate.GetHandle(), INFINITE);
            break;
        case Item::ThrowsFramework:
            throw CBaseException(L"Owner::Process (test:1)", 551, L"bad item");
        case Item::ThrowsStandard:
            throw std::runtime_error("standard failure");
        case Item::Plain:
            break;
        }
    }
    // Returns a copy made under the lock, because the worker may still be appending when a test
    // asks.
    std::vector<int> Order()
    {
        std::lock_guard<std::mutex> guard(lock);
        return order;
    }

    std::mutex lock;
    std::vector<int> order;
    std::vector<DWORD> threads;
    std::vector<platform::ApartmentKind> apartments;
    Threading::CEvent started{true, false};
    Threading::CEvent gate{true, false};
};

struct EvenIds : Threading::CPredicateBase<Item> {
    bool operator()(Item* item) const override { return item->id % 2 == 0; }
};

using Queue = Threading::CWorkerQueue<Owner, Item>;

// The queue is a local of each test body and so is destroyed before these members, which its
// worker and the items refer to.
class WorkerQueueTest : public ::testing::Test {
protected:
    Item* New(int id, Item::Kind kind = Item::Plain) { return new Item(id, deletions, kind); }
    // Starts the queue with a blocker item running, so that later pushes stay queued.
    void StartBlocked(Queue& queue)
    {
        queue.Start(&owner, &Owner::Process);
        ASSERT_TRUE(queue.PushBack(New(0, Item::Blocker)));
        // Once the worker waits at the gate, the blocker has left the queue. From here GetCount
        // counts only what a test pushes later, and nothing pushed runs until the gate is set.
        ASSERT_TRUE(platform::WaitForWaitersForTesting(owner.gate.GetHandle(), 1));
    }

    std::atomic<int> deletions{0};
    Owner owner;
};

TEST_F(WorkerQueueTest, PostsAreRefusedBeforeStartAndTheItemStaysTheCallers)
{
    Queue queue(true, Threading::WorkerQueueNoCom);
    // The item is on the stack while the queue is a deleting one, so a refused push must leave it
    // alone. The zero deletions at the end confirm that.
    Item item(1, deletions);
    EXPECT_FALSE(queue.IsRunning());
    EXPECT_FALSE(queue.PushBack(&item));
    EXPECT_FALSE(queue.PushFront(&item));
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_EQ(deletions.load(), 0);
}

TEST_F(WorkerQueueTest, ItemsRunInOrderOnTheWorkerWithFrontInsertionsFirstAndAreDeleted)
{
    Queue queue(true, Threading::WorkerQueueNoCom);
    StartBlocked(queue);
    EXPECT_TRUE(queue.IsRunning());
    // The queue grows as 1, then 1 2, then 3 1 2, then 4 3 1 2. The blocker with id 0 is already
    // running, which gives a count of four and the final order 0 4 3 1 2.
    queue.PushBack(New(1));
    queue.PushBack(New(2));
    queue.PushFront(New(3));
    queue.PushFront(New(4)); // inserted last at the front: runs first
    EXPECT_EQ(queue.GetCount(), 4);
    // The gate has to open before Stop, which waits for the worker; with the blocker still held,
    // neither would finish.
    owner.gate.Set();
    queue.Stop(false);
    EXPECT_EQ(owner.Order(), (std::vector<int>{0, 4, 3, 1, 2}));
    EXPECT_EQ(deletions.load(), 5);
    // The vector is read without the lock because Stop has returned and the worker no longer
    // writes to it.
    for (DWORD t : owner.threads) {
        EXPECT_EQ(t, owner.threads[0]);
        EXPECT_NE(t, GetCurrentThreadId());
    }
    EXPECT_FALSE(queue.IsRunning());
}

TEST_F(WorkerQueueTest, RemoveIfDeletesTheMatchingQueuedItemsAndKeepsTheOthersInOrder)
{
    Queue queue(true, Threading::WorkerQueueNoCom);
    StartBlocked(queue);
    for (int id = 1; id <= 5; ++id)
        queue.PushBack(New(id));
    // Ids 2 and 4 match. The blocker's id 0 is even as well, but it is running and no longer
    // queued, so it is not removed and the result is two.
    EXPECT_EQ(queue.RemoveIf(EvenIds()), 2);
    EXPECT_EQ(deletions.load(), 2);
    EXPECT_EQ(queue.GetCount(), 3);
    // The base predicate matches nothing, so the three remaining items stay.
    EXPECT_EQ(queue.RemoveIf(Threading::CPredicateBase<Item>()), 0);
    owner.gate.Set();
    queue.Stop(false);
    EXPECT_EQ(owner.Order(), (std::vector<int>{0, 1, 3, 5}));
    // Two deletions came from RemoveIf and four from the items that ran: 0, 1, 3 and 5.
    EXPECT_EQ(deletions.load(), 6);
}

TEST_F(WorkerQueueTest, StopRefusesNewItemsButRunsEveryQueuedOneBeforeTheThreadEnds)
{
    Queue queue(true, Threading::WorkerQueueSingleThreaded);
    StartBlocked(queue);
    queue.PushBack(New(1));
    queue.PushBack(New(2));
    queue.PushFront(New(3));
    // Taken before the stopper starts, so that one more blocked thread can only be the stopper
    // inside Stop.
    const std::size_t alreadyBlocked = platform::BlockedThreadsForTesting(); // the worker, at the gate
    std::thread stopper([&] { queue.Stop(true); });
    // The stopper waits for the worker's end.
    ASSERT_TRUE(platform::WaitForBlockedThreadsForTesting(alreadyBlocked + 1));
    // The worker is still inside the blocker here, so IsRunning turns false with the request to
    // stop and not with the end of the thread.
    EXPECT_FALSE(queue.IsRunning());
    Item refused(9, deletions);
    EXPECT_FALSE(queue.PushBack(&refused));
    owner.gate.Set();
    stopper.join();
    EXPECT_EQ(owner.Order(), (std::vector<int>{0, 3, 1, 2}));
    // The blocker and the three queued items. The refused item is still alive on this stack and
    // must not have been counted.
    EXPECT_EQ(deletions.load(), 4);
    for (auto kind : owner.apartments)
        EXPECT_EQ(kind, platform::ApartmentKind::SingleThreaded);
}

TEST_F(WorkerQueueTest, PauseWinsOverQueuedWorkUntilResume)
{
    Queue queue(true, Threading::WorkerQueueNoCom);
    StartBlocked(queue);
    queue.PushBack(New(1));
    queue.PushBack(New(2));
    // Asks for the pause without waiting for it, since the worker cannot pause while it is held at
    // the gate.
    queue.Pause(false);
    owner.gate.Set();
    // The pause takes effect only after the blocker returns, so the test polls until the worker
    // has reached it.
    while (!queue.IsPaused())
        SwitchToThread();
    EXPECT_EQ(queue.GetCount(), 2);
    EXPECT_EQ(owner.Order(), (std::vector<int>{0}));
    queue.Resume();
    queue.Stop(false);
    EXPECT_EQ(owner.Order(), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(queue.IsPaused());
}

TEST_F(WorkerQueueTest, PauseWithWaitReturnsOnceTheIdleThreadIsPausedAndStopWakesIt)
{
    // Sleeping moves this clock forward, so the timed wait in Pause follows clock time that the
    // test controls.
    auto clock = std::make_shared<platform::ManualClock>();
    clock->SetSleepAdvancesClock(true);
    platform::ScopedClockForTesting useClock(clock);
    Queue queue(true, Threading::WorkerQueueNoCom);
    queue.Start(&owner, &Owner::Process);
    queue.Pause(true);
    // The clock time can run out before the worker has been scheduled, so a return from Pause
    // alone does not prove that it is paused.
    while (!queue.IsPaused()) // at most 100 ms of clock time were spent waiting
        SwitchToThread();
    queue.PushBack(New(1));
    EXPECT_EQ(queue.GetCount(), 1);
    queue.Stop(false); // wakes the paused thread, which still runs what is queued
    EXPECT_EQ(owner.Order(), (std::vector<int>{1}));
    // A new start is not paused by what the old thread left behind.
    queue.Start(&owner, &Owner::Process);
    queue.PushBack(New(2));
    queue.Stop(false);
    EXPECT_EQ(owner.Order(), (std::vector<int>{1, 2}));
}

TEST_F(WorkerQueueTest, PauseWithWaitGivesUpAfterAHundredMillisecondsWhileAnItemRuns)
{
    auto clock = std::make_shared<platform::ManualClock>(1000);
    clock->SetSleepAdvancesClock(true);
    platform::ScopedClockForTesting useClock(clock);
    Queue queue(true, Threading::WorkerQueueNoCom);
    StartBlocked(queue);
    queue.PushBack(New(1));
    queue.Pause(true); // the worker is busy: passes of 10 ms until more than 100 ms have gone
    EXPECT_FALSE(queue.IsPaused());
    // The clock starts at 1000. After ten passes 100 ms have gone, which is not yet more than 100,
    // so an eleventh pass follows and ends at 1110.
    EXPECT_EQ(clock->Now(), 1110u);
    owner.gate.Set();
    while (!queue.IsPaused()) // the pause still comes before the queued item
        SwitchToThread();
    EXPECT_EQ(owner.Order(), (std::vector<int>{0}));
    queue.Resume();
    queue.Stop(false);
    EXPECT_EQ(owner.Order(), (std::vector<int>{0, 1}));
}

TEST_F(WorkerQueueTest, FailingItemIsLoggedDeletedAndTheQueueGoesOn)
{
    Testing::ScopedCapturingLogger logger;
    Queue queue(true, Threading::WorkerQueueNoCom);
    queue.Start(&owner, &Owner::Process);
    queue.PushBack(New(1, Item::ThrowsFramework));
    queue.PushBack(New(2, Item::ThrowsStandard));
    // A plain item after the two failures shows that the worker survived both exceptions.
    queue.PushBack(New(3));
    queue.Stop(false);
    EXPECT_EQ(owner.Order(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(deletions.load(), 3);
    auto records = logger.Records();
    // One record for each throwing item, in the order they ran. The details carry the text given
    // at the throw.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, LOG_LEVEL_ERROR);
    EXPECT_EQ(records[0].message, L"Invalid function argument");
    EXPECT_EQ(records[0].details, L"bad item");
    EXPECT_EQ(records[1].message, L"C++ Exception");
    EXPECT_EQ(records[1].details, L"standard failure");
    EXPECT_NE(records[1].location.find(L"CWorkerQueue::ThreadProc"), std::wstring::npos);
}

TEST_F(WorkerQueueTest, StoppedQueueStartsAgainAndANonDeletingQueueLeavesItemsAlone)
{
    // The first argument is false, so the queue must not delete. Both items are on the stack,
    // where a delete would be invalid.
    Queue queue(false, Threading::WorkerQueueMultiThreaded);
    Item first(1, deletions);
    Item second(2, deletions);
    queue.Start(&owner, &Owner::Process);
    queue.PushBack(&first);
    queue.Stop(false);
    queue.Stop(false); // a second stop does nothing
    queue.Start(&owner, &Owner::Process);
    queue.PushBack(&second);
    queue.Stop(false);
    EXPECT_EQ(owner.Order(), (std::vector<int>{1, 2}));
    // Both items are still in scope, so a count above zero could only come from the queue.
    EXPECT_EQ(deletions.load(), 0);
    EXPECT_EQ(owner.apartments[0], platform::ApartmentKind::MultiThreaded);
}

TEST_F(WorkerQueueTest, DestroyingARunningQueueStopsItsThreadFirst)
{
    {
        Queue queue(true, Threading::WorkerQueueNoCom);
        queue.Start(&owner, &Owner::Process);
        queue.PushBack(New(1));
        queue.PushBack(New(2));
    }
    EXPECT_EQ(owner.Order(), (std::vector<int>{1, 2}));
    EXPECT_EQ(deletions.load(), 2);
}

} // namespace
