// The logical-thread lock: re-entry, waiting order and calls that come back on another thread.
#include "dtmframework/foundation/LogicalThreadLock.h"
#include "dtmframework/foundation/GIT.h"
#include "platform/com/Apartment.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Threading::CLogicalThreadLock;
using Threading::CScopedLock;

TEST(LogicalThreadLockTest, SameThreadReentersWithoutWaitingAndFreesTheLockAfterBalancedUnlocks)
{
    CLogicalThreadLock lock;
    lock.Lock();
    lock.Lock();
    lock.Unlock();
    lock.Unlock();
    std::atomic<bool> taken{false};
    std::thread([&] {
        lock.Lock();
        taken = true;
        lock.Unlock();
    }).join();
    EXPECT_TRUE(taken.load());
}

TEST(LogicalThreadLockTest, ScopedLockHoldsForItsScope)
{
    CLogicalThreadLock lock;
    std::atomic<int> order{0};
    std::atomic<int> otherSaw{-1};
    std::thread other;
    const std::size_t alreadyBlocked = platform::BlockedThreadsForTesting();
    {
        CScopedLock scoped(&lock);
        other = std::thread([&] {
            lock.Lock();
            otherSaw = order.load();
            lock.Unlock();
        });
        ASSERT_TRUE(platform::WaitForBlockedThreadsForTesting(alreadyBlocked + 1));
        order = 1;
    }
    other.join();
    EXPECT_EQ(otherSaw.load(), 1);
    CScopedLock nothing(nullptr); // a null lockable is allowed
}

// Threads that find the lock held wait; they get it in the order in which they came, and a caller
// that arrives while the released lock is still being handed over queues behind them.
TEST(LogicalThreadLockTest, WaitersGetTheLockInArrivalOrderAndNewcomersDoNotOvertake)
{
    CLogicalThreadLock lock;
    std::mutex m;
    std::vector<int> order;
    auto record = [&](int who) {
        std::lock_guard<std::mutex> guard(m);
        order.push_back(who);
    };
    const std::size_t alreadyBlocked = platform::BlockedThreadsForTesting();
    lock.Lock();
    std::vector<std::thread> waiters;
    for (int i = 1; i <= 3; ++i) {
        waiters.emplace_back([&, i] {
            lock.Lock();
            record(i);
            lock.Unlock();
        });
        // Each waiter is blocked before the next one starts.
        ASSERT_TRUE(platform::WaitForBlockedThreadsForTesting(alreadyBlocked + static_cast<std::size_t>(i)));
    }
    lock.Unlock();
    std::thread newcomer([&] {
        lock.Lock();
        record(4);
        lock.Unlock();
    });
    for (auto& t : waiters)
        t.join();
    newcomer.join();
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], 1);
    EXPECT_EQ(order[1], 2);
    EXPECT_EQ(order[2], 3);
    EXPECT_EQ(order[3], 4);
}

// A waiter in a single-threaded apartment is busy with a call that arrived during its wait when
// the lock is released, so the release signal stays unclaimed. A newcomer then finds the lock free
// but must not take it past the pending waiter: it waits for the signal like any waiter, and the
// two never hold the lock together.
TEST(LogicalThreadLockTest, NewcomerFindingTheLockFreeWhileAWaiterIsPendingWaitsForTheSignal)
{
    CLogicalThreadLock lock;
    const std::size_t alreadyBlocked = platform::BlockedThreadsForTesting();
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE inCall = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE callGate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE callDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE newcomerHas = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE newcomerRelease = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> holders{0};
    std::atomic<int> maxHolders{0};
    std::mutex m;
    std::vector<int> order;
    auto enter = [&](int who) {
        int now = ++holders;
        int seen = maxHolders.load();
        while (now > seen && !maxHolders.compare_exchange_weak(seen, now)) {
        }
        std::lock_guard<std::mutex> guard(m);
        order.push_back(who);
    };

    lock.Lock();
    platform::ApartmentRef waiterApartment;
    std::thread waiter([&] {
        CoInitialize(nullptr);
        waiterApartment = platform::CurrentApartment();
        SetEvent(ready);
        lock.Lock();
        enter(1);
        --holders;
        lock.Unlock();
        CoUninitialize();
    });
    WaitForSingleObject(ready, INFINITE);
    ASSERT_TRUE(platform::WaitForBlockedThreadsForTesting(alreadyBlocked + 1));
    // The waiter's wait serves this call and stays inside it until the gate opens.
    platform::PostToApartment(waiterApartment, [&] {
        SetEvent(inCall);
        WaitForSingleObject(callGate, INFINITE);
        SetEvent(callDone);
    });
    WaitForSingleObject(inCall, INFINITE);
    lock.Unlock();

    std::thread newcomer([&] {
        lock.Lock();
        enter(2);
        SetEvent(newcomerHas);
        WaitForSingleObject(newcomerRelease, INFINITE);
        --holders;
        lock.Unlock();
    });
    WaitForSingleObject(newcomerHas, INFINITE);
    SetEvent(callGate);
    WaitForSingleObject(callDone, INFINITE);
    // The waiter is back in its wait (with the newcomer blocked on its release) and has not
    // taken the lock.
    ASSERT_TRUE(platform::WaitForBlockedThreadsForTesting(alreadyBlocked + 2));
    EXPECT_EQ(holders.load(), 1);
    SetEvent(newcomerRelease);
    newcomer.join();
    waiter.join();
    EXPECT_EQ(maxHolders.load(), 1);
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    for (HANDLE h : {ready, inCall, callGate, callDone, newcomerHas, newcomerRelease})
        CloseHandle(h);
}

struct ICallback : IUnknown {
    PLATFORM_INTERFACE_ID("7c0a1e52-91b4-4b55-8f3e-0d6f1a2b3c01")
    virtual HRESULT Run() = 0;
};

struct CCallbackProxy : platform::CApartmentProxy<ICallback> {
    using CApartmentProxy::CApartmentProxy;
    HRESULT Run() override
    {
        return Call([](ICallback* target) { return target->Run(); });
    }
};

// Takes the lock when called; it lives in an apartment of its own.
class CLocker : public ICallback {
public:
    explicit CLocker(CLogicalThreadLock& lock) : m_lock(lock) {}
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == __uuidof(ICallback)) {
            *object = static_cast<ICallback*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override { return --m_references; }
    HRESULT Run() override
    {
        CScopedLock scoped(&m_lock);
        ranOn = GetCurrentThreadId();
        return S_OK;
    }
    std::atomic<DWORD> ranOn{0};

private:
    CLogicalThreadLock& m_lock;
    std::atomic<ULONG> m_references{1};
};

// A caller holding the lock calls into another apartment, whose thread takes the same lock on
// the caller's behalf: the call runs under the caller's logical thread and re-enters.
TEST(LogicalThreadLockTest, CallIntoAnotherApartmentReentersUnderTheCallersLogicalThread)
{
    platform::RegisterApartmentProxy<ICallback, CCallbackProxy>();
    CLogicalThreadLock lock;
    CLocker locker(lock);
    HANDLE registered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE finish = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD cookie = 0;
    DWORD homeThread = 0;
    std::thread home([&] {
        CoInitialize(nullptr);
        homeThread = GetCurrentThreadId();
        cookie = GetGIT().RegisterInterface(static_cast<ICallback*>(&locker), __uuidof(ICallback));
        SetEvent(registered);
        DWORD index;
        CoWaitForMultipleHandles(0, INFINITE, 1, &finish, &index);
        GetGIT().RevokeInterface(cookie);
        CoUninitialize();
    });
    WaitForSingleObject(registered, INFINITE);
    std::thread caller([&] {
        CoInitialize(nullptr);
        CComPtr<ICallback> proxy = GetGIT().GetInterface<ICallback>(cookie);
        ASSERT_TRUE(proxy);
        CScopedLock held(&lock);
        EXPECT_EQ(proxy->Run(), S_OK);
        proxy = nullptr;
        CoUninitialize();
    });
    caller.join();
    EXPECT_EQ(locker.ranOn.load(), homeThread);
    SetEvent(finish);
    home.join();
    // The lock is free again.
    std::thread([&] {
        lock.Lock();
        lock.Unlock();
    }).join();
    platform::UnregisterInterfaceProxy(__uuidof(ICallback));
    CloseHandle(registered);
    CloseHandle(finish);
}

} // namespace
