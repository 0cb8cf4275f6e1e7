// The communication-events proxy across threads: its release waits for a sink call that runs on
// another thread, and a sink may release the proxy from inside its own call.
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/fdt/FdtInterfaces.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/Threads.h"
#include "tools/testframe/FrameInstallation.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace testframe;

namespace {

// A sink that counts its calls, can hold a transaction answer until the test lets it go and can
// release the proxy from within an abort.
struct BlockingSink : _IFdtCommunicationEvents {
    // Both events are manual-reset: once set they stay set, so a later wait passes at once.
    HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE proceed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> calls{0};
    // A borrowed pointer; null means that OnAbort only counts.
    ICommunicationEventsProxy* releaseFromInside = nullptr;
    // Starts as a failure, so S_OK shows that the inner release ran and returned.
    HRESULT insideRelease = E_FAIL;
    ~BlockingSink() override
    {
        CloseHandle(entered);
        CloseHandle(proceed);
    }
    void OnAbort(BSTR) override
    {
        ++calls;
        if (releaseFromInside)
            insideRelease = releaseFromInside->ReleaseEventsSinks();
    }
    void OnConnectResponse(BSTR, BSTR) override { ++calls; }
    void OnDisconnectResponse(BSTR, BSTR) override { ++calls; }
    void OnTransactionResponse(BSTR, BSTR) override
    {
        ++calls;
        // Signals first and blocks afterwards, so a test that sees entered knows the call is
        // inside the sink.
        SetEvent(entered);
        WaitForSingleObject(proceed, INFINITE);
    }
};

HANDLE Start(unsigned (*run)(void*), void* argument)
{
    return reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, run, argument, 0, nullptr));
}

class EventsProxyTest : public testing::Test {
protected:
    void SetUp() override
    {
        // In the multithreaded apartment the tests can hand raw interface pointers to their
        // threads without marshalling.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        installation = std::make_unique<CFrameInstallation>(InstallOptions{});
        ASSERT_EQ(CoCreateInstance(CLSID_CommunicationEventsProxy, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ICommunicationEventsProxy, reinterpret_cast<void**>(&proxy)),
                  S_OK);
        events = CComQIPtr<IFdtCommunicationEvents>(proxy.p);
        ASSERT_TRUE(events);
        ASSERT_EQ(proxy->SetEventsSink(&sink), S_OK);
    }
    void TearDown() override
    {
        // The order is the reverse of SetUp: interfaces go first, then the unused library, then
        // the installation, and COM last.
        events = nullptr;
        proxy = nullptr;
        CoFreeUnusedLibraries();
        installation.reset();
        CoUninitialize();
    }

    std::unique_ptr<CFrameInstallation> installation;
    CComPtr<ICommunicationEventsProxy> proxy;
    CComPtr<IFdtCommunicationEvents> events;
    BlockingSink sink;
};

} // namespace

TEST_F(EventsProxyTest, ReleaseWaitsForASinkCallOfAnotherThread)
{
    // The frame's call, on a thread of its own, is held inside the sink.
    HANDLE answering = Start(
        [](void* argument) -> unsigned {
            static_cast<IFdtCommunicationEvents*>(argument)->OnTransactionResponse(_bstr_t(L"I1"), _bstr_t(L"<r/>"));
            return 0;
        },
        events.p);
    ASSERT_TRUE(answering);
    // Without this wait the release could run before the sink call began and would have nothing to
    // wait for.
    ASSERT_EQ(WaitForSingleObject(sink.entered, 10000), WAIT_OBJECT_0);

    HANDLE releasing = Start(
        [](void* argument) -> unsigned {
            static_cast<ICommunicationEventsProxy*>(argument)->ReleaseEventsSinks();
            return 0;
        },
        proxy.p);
    ASSERT_TRUE(releasing);
    // While the sink runs, the release does not return.
    EXPECT_EQ(WaitForSingleObject(releasing, 100), WAIT_TIMEOUT);
    // Lets the sink return, after which the waiting release has to finish too.
    SetEvent(sink.proceed);
    EXPECT_EQ(WaitForSingleObject(releasing, 10000), WAIT_OBJECT_0);
    WaitForSingleObject(answering, INFINITE);
    CloseHandle(answering);
    CloseHandle(releasing);

    // After the release the proxy still accepts the call with S_OK but no longer passes it on, so
    // the count stays at 1.
    EXPECT_EQ(events->OnTransactionResponse(_bstr_t(L"I2"), _bstr_t(L"<r/>")), S_OK);
    EXPECT_EQ(sink.calls.load(), 1);
}

TEST_F(EventsProxyTest, SinkMayReleaseTheProxyFromInsideItsCall)
{
    sink.releaseFromInside = proxy;
    // The sink releases the proxy on the thread that is delivering the call. A release that waited
    // for this very call would never return.
    EXPECT_EQ(events->OnAbort(_bstr_t(L"R")), S_OK);
    EXPECT_EQ(sink.insideRelease, S_OK);
    EXPECT_EQ(events->OnAbort(_bstr_t(L"R")), S_OK);
    // The second abort succeeds as well but finds no sink, so only the first is counted.
    EXPECT_EQ(sink.calls.load(), 1);
}
