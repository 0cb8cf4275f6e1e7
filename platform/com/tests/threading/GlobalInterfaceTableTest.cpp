// The global interface table: cookies, home apartments and the proxy of a test interface.
#include "platform/com/GlobalInterfaceTable.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The interface that gets a proxy: SetUp registers CCounterProxy for it, so its calls from another
// apartment can be carried to the object's home thread.
struct ICounter : IUnknown {
    PLATFORM_INTERFACE_ID("5b1e0c4a-2f0d-4c7e-9a11-3c2d7e8f9a01")
    virtual HRESULT Increment(LONG by, LONG* total) = 0;
    virtual HRESULT ThreadOfLastCall(DWORD* thread) = 0;
};

// Adds no methods and has no proxy registered. It stands for interfaces that the table and the
// proxies have to treat differently from ICounter.
struct IPlain : IUnknown {
    PLATFORM_INTERFACE_ID("5b1e0c4a-2f0d-4c7e-9a11-3c2d7e8f9a02")
};

// The object under test lives on each test's stack, so its count never controls its lifetime. It
// starts at 1 for the test itself, and a test that ends with references at 1 has shown that every
// reference taken was given back. ICounter and IPlain are separate bases at different addresses,
// so pointers are compared only after a cast to the right one.
class CCounter : public ICounter, public IPlain {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        // IUnknown is reachable through both bases, so one has to be picked. Using the ICounter
        // base each time keeps the rule that one object has one IUnknown pointer.
        if (iid == IID_IUnknown || iid == __uuidof(ICounter))
            *object = static_cast<ICounter*>(this);
        else if (iid == __uuidof(IPlain))
            *object = static_cast<IPlain*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override
    {
        // A homeThread of 0 turns the check off, so tests that leave it unset may release on any
        // thread.
        const DWORD home = homeThread.load();
        if (home != 0 && GetCurrentThreadId() != home)
            ++foreignReleases;
        return --references;
    }
    HRESULT Increment(LONG by, LONG* total) override
    {
        // Only Increment records the thread, so lastThread stays 0 until the first one has run,
        // and ThreadOfLastCall reports the thread of the last Increment rather than its own.
        lastThread = GetCurrentThreadId();
        *total = (value += by);
        return S_OK;
    }
    HRESULT ThreadOfLastCall(DWORD* thread) override
    {
        *thread = lastThread;
        return S_OK;
    }

    std::atomic<ULONG> references{1};
    std::atomic<DWORD> homeThread{0}; // when set, releases on other threads are counted
    std::atomic<int> foreignReleases{0};
    std::atomic<DWORD> lastThread{0};
    LONG value = 0;
};

// Stands in for the counter in another apartment. Each method packs its call into a lambda and
// gives it to Call, which supplies the real target. The lambdas capture the arguments by
// reference, so the caller's variables must stay alive until the call has run.
struct CCounterProxy : platform::CApartmentProxy<ICounter> {
    using CApartmentProxy::CApartmentProxy;
    HRESULT Increment(LONG by, LONG* total) override
    {
        return Call([&](ICounter* target) { return target->Increment(by, total); });
    }
    HRESULT ThreadOfLastCall(DWORD* thread) override
    {
        return Call([&](ICounter* target) { return target->ThreadOfLastCall(thread); });
    }
};

// Each use asks for the table anew, yet a cookie registered through one returned pointer is used
// through another, also on other threads. The tests therefore depend on the entries being shared,
// not held per pointer.
CComPtr<IGlobalInterfaceTable> Table()
{
    CComPtr<IGlobalInterfaceTable> table;
    EXPECT_EQ(platform::CreateStdGlobalInterfaceTable(IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&table)),
              S_OK);
    return table;
}

class GlobalInterfaceTableTest : public ::testing::Test {
protected:
    // Registers a proxy for ICounter alone; a proxy for IPlain here would defeat the two tests
    // about interfaces without one. TearDown takes the registration back after each test.
    void SetUp() override { platform::RegisterApartmentProxy<ICounter, CCounterProxy>(); }
    void TearDown() override { platform::UnregisterInterfaceProxy(__uuidof(ICounter)); }
};

TEST_F(GlobalInterfaceTableTest, RegistrationNeedsAnApartmentAndGivesCookiesOtherThanZero)
{
    CCounter counter;
    // A new thread has not called CoInitialize yet, which is what the first registration needs in
    // order to fail.
    std::thread([&] {
        // Starts at a value other than 0, so the check below proves that the failed call cleared
        // it.
        DWORD cookie = 5;
        EXPECT_EQ(Table()->RegisterInterfaceInGlobal(static_cast<ICounter*>(&counter), __uuidof(ICounter), &cookie),
                  CO_E_NOTINITIALIZED);
        EXPECT_EQ(cookie, 0u);
        CoInitialize(nullptr);
        DWORD a = 0, b = 0;
        EXPECT_EQ(Table()->RegisterInterfaceInGlobal(static_cast<ICounter*>(&counter), __uuidof(ICounter), &a), S_OK);
        EXPECT_EQ(Table()->RegisterInterfaceInGlobal(static_cast<ICounter*>(&counter), __uuidof(ICounter), &b), S_OK);
        EXPECT_NE(a, 0u);
        EXPECT_NE(b, 0u);
        EXPECT_NE(a, b);
        // One reference of the test plus one for each registration: 1 + 2 = 3. Registering the
        // same pointer twice makes two independent entries.
        EXPECT_EQ(counter.references.load(), 3u);
        EXPECT_EQ(Table()->RevokeInterfaceFromGlobal(a), S_OK);
        // A cookie is good for one revoke. The second attempt is refused and must not release
        // again, or the count below would fall under 1.
        EXPECT_EQ(Table()->RevokeInterfaceFromGlobal(a), E_INVALIDARG);
        EXPECT_EQ(Table()->RevokeInterfaceFromGlobal(b), S_OK);
        EXPECT_EQ(counter.references.load(), 1u);
        // Not null beforehand, so the null afterwards must come from the failed call.
        void* object = &counter;
        EXPECT_EQ(Table()->GetInterfaceFromGlobal(a, __uuidof(ICounter), &object), E_INVALIDARG);
        EXPECT_EQ(object, nullptr);
        CoUninitialize();
    }).join();
}

TEST_F(GlobalInterfaceTableTest, GetInTheHomeApartmentGivesTheObjectItself)
{
    CCounter counter;
    std::thread([&] {
        CoInitialize(nullptr);
        DWORD cookie = 0;
        Table()->RegisterInterfaceInGlobal(static_cast<ICounter*>(&counter), __uuidof(ICounter), &cookie);
        CComPtr<ICounter> got;
        EXPECT_EQ(Table()->GetInterfaceFromGlobal(cookie, __uuidof(ICounter), reinterpret_cast<void**>(&got)), S_OK);
        EXPECT_EQ(got.p, static_cast<ICounter*>(&counter));
        // Gives the reference back while the apartment still exists, since the smart pointer
        // itself lives on past CoUninitialize.
        got = nullptr;
        Table()->RevokeInterfaceFromGlobal(cookie);
        CoUninitialize();
    }).join();
    EXPECT_EQ(counter.references.load(), 1u);
}

// The home thread registers the counter, then blocks in a plain wait until told to serve its
// queue; the other apartment's calls through the proxy wait until then and run on the home thread.
TEST_F(GlobalInterfaceTableTest, ProxyRunsCallsOnTheHomeThreadOnlyWhileItServesItsQueue)
{
    CCounter counter;
    // All three events are manual-reset and start unset: once set they stay set, so a thread that
    // arrives late still passes.
    HANDLE registered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE serve = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE finish = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD cookie = 0;
    DWORD homeThread = 0;
    std::thread home([&] {
        CoInitialize(nullptr);
        homeThread = GetCurrentThreadId();
        counter.homeThread = homeThread;
        Table()->RegisterInterfaceInGlobal(static_cast<ICounter*>(&counter), __uuidof(ICounter), &cookie);
        // The cookie and homeThread are plain variables. They are written before this event is set
        // and read by the others only after waiting for it, which orders the accesses.
        SetEvent(registered);
        WaitForSingleObject(serve, INFINITE);
        DWORD index;
        // Unlike the wait before it, this one serves calls queued for the apartment, until finish
        // is set.
        CoWaitForMultipleHandles(0, INFINITE, 1, &finish, &index);
        Table()->RevokeInterfaceFromGlobal(cookie);
        CoUninitialize();
    });
    WaitForSingleObject(registered, INFINITE);
    // The home thread has to be in its plain wait before the blocked threads are counted.
    // Otherwise its own blocking could later be taken for the one extra thread that stands for the
    // other apartment.
    ASSERT_TRUE(platform::WaitForWaitersForTesting(serve, 1));
    const std::size_t alreadyBlocked = platform::BlockedThreadsForTesting();

    std::atomic<bool> called{false};
    LONG total = 0;
    DWORD ranOn = 0;
    std::thread other([&] {
        CoInitialize(nullptr);
        CComPtr<ICounter> proxy;
        ASSERT_EQ(Table()->GetInterfaceFromGlobal(cookie, __uuidof(ICounter), reinterpret_cast<void**>(&proxy)), S_OK);
        ASSERT_NE(proxy.p, static_cast<ICounter*>(&counter));
        EXPECT_EQ(proxy->Increment(5, &total), S_OK);
        // Set only after the first call has returned, so a false value seen from outside means the
        // call is still waiting.
        called = true;
        EXPECT_EQ(proxy->ThreadOfLastCall(&ranOn), S_OK);
        CComPtr<IUnknown> unknown;
        EXPECT_EQ(proxy->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
        // Both pointers are dropped before CoUninitialize and while the home thread still serves
        // its queue, so that the releases can run over there.
        proxy = nullptr;
        unknown = nullptr;
        CoUninitialize();
    });
    // The other apartment waits in its first call, which stays queued while the home thread is
    // in a plain wait.
    ASSERT_TRUE(platform::WaitForBlockedThreadsForTesting(alreadyBlocked + 1));
    EXPECT_FALSE(called.load());
    // Still 0, so Increment has not run on any thread, not even on the caller's.
    EXPECT_EQ(counter.lastThread.load(), 0u);
    SetEvent(serve);
    // Joined before finish is set, because the other thread's calls need the home thread to keep
    // serving until they are done.
    other.join();
    EXPECT_TRUE(called.load());
    EXPECT_EQ(total, 5);
    EXPECT_EQ(ranOn, homeThread);
    SetEvent(finish);
    home.join();
    // Every reference taken for the other apartment (the proxy's and the table's own) was given
    // back on the home thread.
    EXPECT_EQ(counter.references.load(), 1u);
    EXPECT_EQ(counter.foreignReleases.load(), 0);
    CloseHandle(registered);
    CloseHandle(serve);
    CloseHandle(finish);
}

TEST_F(GlobalInterfaceTableTest, InterfaceWithoutProxyIsHandedBackAsItIs)
{
    CCounter counter;
    DWORD cookie = 0;
    HANDLE registered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread home([&] {
        CoInitialize(nullptr);
        Table()->RegisterInterfaceInGlobal(static_cast<IPlain*>(&counter), __uuidof(IPlain), &cookie);
        SetEvent(registered);
        // The other apartment's QueryInterface runs here while the home thread serves its queue.
        DWORD index = 0;
        CoWaitForMultipleHandles(0, INFINITE, 1, &done, &index);
        Table()->RevokeInterfaceFromGlobal(cookie);
        CoUninitialize();
    });
    WaitForSingleObject(registered, INFINITE);
    std::thread([&] {
        CoInitialize(nullptr);
        CComPtr<IPlain> plain;
        EXPECT_EQ(Table()->GetInterfaceFromGlobal(cookie, __uuidof(IPlain), reinterpret_cast<void**>(&plain)), S_OK);
        // The same address in a second apartment: calls on this pointer would run directly on the
        // calling thread.
        EXPECT_EQ(plain.p, static_cast<IPlain*>(&counter));
        CoUninitialize();
    }).join();
    // Set only after the second thread has ended, as its request needs the home thread's queue.
    SetEvent(done);
    home.join();
    CloseHandle(registered);
    CloseHandle(done);
}

// Through a proxy, an interface of the object that has no proxy would run on the caller's thread:
// it is refused, and the object keeps no reference for it.
TEST_F(GlobalInterfaceTableTest, AProxyRefusesAnInterfaceOfItsObjectThatHasNoProxy)
{
    CCounter counter;
    DWORD cookie = 0;
    HANDLE registered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread home([&] {
        CoInitialize(nullptr);
        Table()->RegisterInterfaceInGlobal(static_cast<ICounter*>(&counter), __uuidof(ICounter), &cookie);
        SetEvent(registered);
        DWORD index = 0;
        CoWaitForMultipleHandles(0, INFINITE, 1, &done, &index);
        Table()->RevokeInterfaceFromGlobal(cookie);
        CoUninitialize();
    });
    WaitForSingleObject(registered, INFINITE);
    std::thread([&] {
        CoInitialize(nullptr);
        {
            // The inner block ends the proxy's life before CoUninitialize runs.
            CComPtr<ICounter> proxy;
            ASSERT_EQ(Table()->GetInterfaceFromGlobal(cookie, __uuidof(ICounter), reinterpret_cast<void**>(&proxy)),
                      S_OK);
            // A marker that is neither null nor a real object, which tells a pointer set to null
            // from one left untouched.
            IPlain* plain = reinterpret_cast<IPlain*>(1);
            EXPECT_EQ(proxy->QueryInterface(__uuidof(IPlain), reinterpret_cast<void**>(&plain)), E_NOINTERFACE);
            EXPECT_EQ(plain, nullptr);
            // Gives back a reference only if one was handed out against expectation; null and the
            // marker must not be called through.
            if (plain && plain != reinterpret_cast<IPlain*>(1))
                plain->Release();
        }
        CoUninitialize();
    }).join();
    SetEvent(done);
    home.join();
    EXPECT_EQ(counter.references.load(), 1u);
    CloseHandle(registered);
    CloseHandle(done);
}

TEST_F(GlobalInterfaceTableTest, EntryOfAnEndedApartmentIsDisconnectedForProxiedInterfaces)
{
    CCounter counter;
    DWORD cookie = 0;
    std::thread([&] {
        CoInitialize(nullptr);
        Table()->RegisterInterfaceInGlobal(static_cast<ICounter*>(&counter), __uuidof(ICounter), &cookie);
        // Leaves without revoking, so the entry outlives the apartment it was registered in.
        CoUninitialize();
    }).join();
    std::thread([&] {
        CoInitialize(nullptr);
        void* object = nullptr;
        EXPECT_EQ(Table()->GetInterfaceFromGlobal(cookie, __uuidof(ICounter), &object), RPC_E_DISCONNECTED);
        EXPECT_EQ(object, nullptr);
        // The cookie itself stays valid after the disconnect and can be revoked from an apartment
        // that did not register it.
        EXPECT_EQ(Table()->RevokeInterfaceFromGlobal(cookie), S_OK);
        CoUninitialize();
    }).join();
    EXPECT_EQ(counter.references.load(), 1u);
}

} // namespace

// A proxy that a call carries on is not wrapped for the apartment that held it: into its object's
// home it arrives as the object itself, into a third apartment as the proxy that already serves it.
TEST_F(GlobalInterfaceTableTest, AProxyHandedOnReachesItsObjectsHomeAsTheObjectItself)
{
    CCounter counter;
    HANDLE registered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE finish = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD cookie = 0;
    // Filled in on the home thread before registered is set, so the other thread can name that
    // apartment as a destination.
    platform::ApartmentRef homeApartment;
    std::thread home([&] {
        CoInitialize(nullptr);
        homeApartment = platform::CurrentApartment();
        Table()->RegisterInterfaceInGlobal(static_cast<ICounter*>(&counter), __uuidof(ICounter), &cookie);
        SetEvent(registered);
        DWORD index;
        CoWaitForMultipleHandles(0, INFINITE, 1, &finish, &index);
        Table()->RevokeInterfaceFromGlobal(cookie);
        CoUninitialize();
    });
    WaitForSingleObject(registered, INFINITE);
    platform::ApartmentRef thirdApartment;
    std::thread third([&] {
        CoInitialize(nullptr);
        thirdApartment = platform::CurrentApartment();
        CoUninitialize();
    });
    // The third apartment has already ended when its reference is used below. It serves only as a
    // destination different from both the home and the holder.
    third.join();
    std::thread other([&] {
        CoInitialize(nullptr);
        CComPtr<ICounter> proxy;
        ASSERT_EQ(Table()->GetInterfaceFromGlobal(cookie, __uuidof(ICounter), reinterpret_cast<void**>(&proxy)), S_OK);
        ASSERT_NE(proxy.p, static_cast<ICounter*>(&counter));

        ICounter* intoHome = nullptr;
        EXPECT_EQ(platform::WrapInterfaceFor(proxy.p, __uuidof(ICounter), platform::CurrentApartment(), homeApartment,
                                             reinterpret_cast<void**>(&intoHome)),
                  S_OK);
        EXPECT_EQ(intoHome, static_cast<ICounter*>(&counter));
        // A successful wrap hands its caller a reference. Here it belongs to the counter itself
        // and is released on this thread, which is not counted as foreign because homeThread is
        // left at 0.
        if (intoHome)
            intoHome->Release();

        ICounter* elsewhere = nullptr;
        EXPECT_EQ(platform::WrapInterfaceFor(proxy.p, __uuidof(ICounter), platform::CurrentApartment(), thirdApartment,
                                             reinterpret_cast<void**>(&elsewhere)),
                  S_OK);
        // The same pointer comes back, so no second proxy is put around the first.
        EXPECT_EQ(elsewhere, proxy.p);
        if (elsewhere)
            elsewhere->Release();
        // Dropped before finish is set, while the home thread can still take the release.
        proxy = nullptr;
        CoUninitialize();
    });
    other.join();
    SetEvent(finish);
    home.join();
    EXPECT_EQ(counter.references.load(), 1u);
    CloseHandle(registered);
    CloseHandle(finish);
}
