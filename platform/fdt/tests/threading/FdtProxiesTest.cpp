// Interface pointers that cross an apartment in the arguments and results of the FDT proxies:
// each is wrapped for the apartment that receives it, so that a call on it runs on the thread of
// the apartment that owns the object.
#include "platform/com/ComObject.h"
#include "platform/com/GlobalInterfaceTable.h"
#include "platform/fdt/FdtInterfaces.h"
#include "platform/fdt/tests/NotImplementedDtm.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// A DTM that records the thread of its InitNew.
class CThreadDtm : public NotImplementedDtm<platform::ComObject<IDtm>> {
public:
    HRESULT InitNew(BSTR, VARIANT_BOOL* result) override
    {
        // GetCurrentThreadId inside the method gives the thread that really executes the call, so
        // a test can tell a marshalled call from one made directly on the caller's thread.
        initThread = GetCurrentThreadId();
        *result = VARIANT_TRUE;
        return S_OK;
    }

    std::atomic<DWORD> initThread{0};
};

// The frame's communication: keeps the callback of a connect request for a later answer.
class CKeepingCommunication : public platform::ComObject<IFdtCommunication> {
public:
    HRESULT ConnectRequest(IFdtCommunicationEvents* events, BSTR, BSTR, BSTR, VARIANT_BOOL* result) override
    {
        requestThread = GetCurrentThreadId();
        // The raw pointer takes no reference and serves for comparing addresses; the CComPtr set
        // next is what keeps the callback alive after this call returns.
        received = events;
        callback = events;
        *result = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT Abort(BSTR) override { return E_NOTIMPL; }
    HRESULT DisconnectRequest(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT TransactionRequest(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT GetSupportedProtocols(BSTR*) override { return E_NOTIMPL; }
    HRESULT SequenceBegin(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT SequenceStart(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT SequenceEnd(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }

    std::atomic<DWORD> requestThread{0};
    // Written on the thread that runs ConnectRequest and read by the test body, which compares it
    // with the pointer the DTM passed in.
    std::atomic<IFdtCommunicationEvents*> received{nullptr};
    CComPtr<IFdtCommunicationEvents> callback;
};

class CRecordingEvents : public platform::ComObject<IFdtCommunicationEvents> {
public:
    HRESULT OnConnectResponse(BSTR invokeId, BSTR) override
    {
        responseThread = GetCurrentThreadId();
        // A null BSTR stands for an empty string in COM, while constructing a std::wstring from a
        // null pointer is undefined, so null is mapped to empty first.
        responseId = invokeId ? invokeId : L"";
        // Signalled last, so that whoever wakes on the event finds responseThread and responseId
        // already written.
        SetEvent(responded);
        return S_OK;
    }
    HRESULT OnAbort(BSTR) override { return S_OK; }
    HRESULT OnDisconnectResponse(BSTR, BSTR) override { return S_OK; }
    HRESULT OnTransactionResponse(BSTR, BSTR) override { return S_OK; }
    ~CRecordingEvents() override { CloseHandle(responded); }

    // Manual reset and initially unset: an answer that arrives before the wait begins leaves the
    // event set, and the wait then returns at once.
    HANDLE responded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> responseThread{0};
    std::wstring responseId;
};

class CDtmTopology : public platform::ComObject<IFdtTopology> {
public:
    HRESULT GetDtmForSystemTag(BSTR, IDtm** result) override
    {
        // QueryInterface hands the caller a reference of its own, as a COM out parameter requires,
        // and the topology keeps its own in dtm.
        return dtm->QueryInterface(IID_IDtm, reinterpret_cast<void**>(result));
    }
    HRESULT GetChildNodes(BSTR, BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT CreateChild(BSTR, BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT DeleteChild(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT ReleaseDtmForSystemTag(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }

    // Created with the topology, on the frame's thread, so that is the thread on which its calls
    // have to run.
    CComPtr<CThreadDtm> dtm = new CThreadDtm;
};

// A control that uses the DTM it is given at once, inside Init.
class CUsingControl : public platform::ComObject<IDtmActiveXControl> {
public:
    HRESULT Init(BSTR, BSTR, IDtm* dtm, VARIANT_BOOL* result) override
    {
        initThread = GetCurrentThreadId();
        // Kept without a reference, for comparing its address after the call; nothing calls
        // through it later.
        received = dtm;
        _bstr_t type(L"");
        // This call leaves the control's thread while the DTM's thread is still waiting inside its
        // own call to Init, so it succeeds if that waiting apartment serves incoming calls.
        return dtm->InitNew(type, result);
    }
    HRESULT PrepareToRelease(VARIANT_BOOL*) override { return E_NOTIMPL; }

    std::atomic<DWORD> initThread{0};
    std::atomic<IDtm*> received{nullptr};
};

// Serves the calling thread's queue until done answers true or ten seconds have passed.
template <class F> bool PumpUntil(F done)
{
    // Each round sleeps for at least a millisecond, so 10000 rounds make the limit; done is tested
    // before the first round, and a condition that already holds costs no wait.
    for (int i = 0; i < 10000 && !done(); ++i) {
        MSG msg;
        // Calls into a single-threaded apartment arrive through its message queue, so without this
        // dispatching a worker's call to a frame object would not complete.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asked once more, so that a condition met during the last round still counts as success.
    return done();
}

// The test's thread is the frame's single-threaded apartment; its objects go into the table.
class FdtProxiesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // S_OK rather than S_FALSE is demanded: the thread must not have been initialised for COM
        // before, and TearDown balances exactly this one call.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        ASSERT_EQ(platform::CreateStdGlobalInterfaceTable(IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&table)),
                  S_OK);
    }
    void TearDown() override
    {
        // The order matters: the registrations are revoked through the table, then the table is
        // released, and COM is closed last, since interface pointers must be gone before
        // CoUninitialize.
        for (DWORD cookie : cookies)
            table->RevokeInterfaceFromGlobal(cookie);
        table = nullptr;
        CoUninitialize();
    }
    template <class I> DWORD Register(I* object)
    {
        DWORD cookie = 0;
        // Has to run on the thread that owns the object, because registration ties the pointer to
        // the calling apartment; the cookie is a plain number that any thread may carry.
        EXPECT_EQ(table->RegisterInterfaceInGlobal(object, __uuidof(I), &cookie), S_OK);
        cookies.push_back(cookie);
        return cookie;
    }
    // Runs work on a thread of its own in an apartment of the kind, serving the frame meanwhile.
    template <class F> void RunInApartment(DWORD kind, F work)
    {
        std::atomic<bool> done{false};
        std::thread thread([&] {
            CoInitializeEx(nullptr, kind);
            work();
            CoUninitialize();
            // Set after CoUninitialize, so the frame goes on serving calls while the worker's
            // apartment is being closed.
            done = true;
        });
        // Joining straight away would block the frame's queue, and a worker calling a frame object
        // would then wait for a thread that waits for it.
        EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
        thread.join();
    }
    template <class I> CComPtr<I> Get(DWORD cookie)
    {
        CComPtr<I> object;
        // Must be called on the thread that will use the pointer, because the table returns an
        // interface fit for the calling apartment.
        EXPECT_EQ(table->GetInterfaceFromGlobal(cookie, __uuidof(I), reinterpret_cast<void**>(&object)), S_OK);
        return object;
    }

    CComPtr<IGlobalInterfaceTable> table;
    std::vector<DWORD> cookies;
};

// The DTM lives on a thread of its own and passes its callback to the frame, which answers after
// ConnectRequest has returned; the answer must come back to the DTM's thread.
TEST_F(FdtProxiesTest, TheCallbackOfAConnectRequestAnswersOnTheThreadOfTheDtmThatAsked)
{
    CComPtr<CKeepingCommunication> communication = new CKeepingCommunication;
    const DWORD cookie = Register<IFdtCommunication>(communication);
    const DWORD frame = GetCurrentThreadId();
    std::atomic<bool> finished{false};
    std::atomic<DWORD> dtmThread{0};
    std::atomic<IFdtCommunicationEvents*> passed{nullptr};
    HRESULT requested = E_FAIL;
    VARIANT_BOOL accepted = VARIANT_FALSE;
    HRESULT waited = E_FAIL;
    CComPtr<CRecordingEvents> events;
    std::thread dtm([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        dtmThread = GetCurrentThreadId();
        {
            // The inner scope releases the proxy before CoUninitialize closes the apartment it
            // belongs to.
            CComPtr<IFdtCommunication> proxy = Get<IFdtCommunication>(cookie);
            events = new CRecordingEvents;
            passed = events.p;
            _bstr_t id(L"connect-1"), protocol(L"HART"), document(L"<FDT/>");
            requested = proxy->ConnectRequest(events, id, protocol, document, &accepted);
            // The frame answers later: serve the answer's call while waiting for it.
            DWORD index = 0;
            // In a single-threaded apartment this wait dispatches incoming COM calls, which lets
            // OnConnectResponse run here and set the very event being waited for.
            waited = CoWaitForMultipleHandles(0, INFINITE, 1, &events->responded, &index);
        }
        CoUninitialize();
        finished = true;
    });
    // ConnectRequest runs on this thread from within the pump, so callback can be polled here
    // without a lock.
    ASSERT_TRUE(PumpUntil([&] { return communication->callback != nullptr; }));
    EXPECT_EQ(communication->requestThread.load(), frame);
    EXPECT_NE(communication->received.load(), passed.load()); // the frame got a proxy

    _bstr_t id(L"connect-1"), response(L"<FDT/>");
    EXPECT_EQ(communication->callback->OnConnectResponse(id, response), S_OK);
    communication->callback = nullptr;
    // The frame keeps pumping until the DTM's thread has closed its apartment, and only then joins
    // it; the plain variables checked below are read after that join.
    EXPECT_TRUE(PumpUntil([&] { return finished.load(); }));
    dtm.join();
    EXPECT_EQ(requested, S_OK);
    EXPECT_EQ(accepted, VARIANT_TRUE);
    EXPECT_EQ(waited, S_OK);
    EXPECT_EQ(events->responseThread.load(), dtmThread.load());
    EXPECT_EQ(events->responseId, L"connect-1");
}

TEST_F(FdtProxiesTest, TheDtmThatTheTopologyHandsOutIsCalledOnTheFrameThread)
{
    CComPtr<CDtmTopology> topology = new CDtmTopology;
    const DWORD cookie = Register<IFdtTopology>(topology);
    HRESULT got = E_FAIL, initialised = E_FAIL;
    // Compared as an address once the worker has released its pointer, and not dereferenced.
    IDtm* received = nullptr;
    VARIANT_BOOL result = VARIANT_FALSE;
    // The worker sits in the multithreaded apartment, so the topology and the DTM it returns both
    // belong to a different apartment than the caller.
    RunInApartment(COINIT_MULTITHREADED, [&] {
        CComPtr<IFdtTopology> proxy = Get<IFdtTopology>(cookie);
        CComPtr<IDtm> dtm;
        _bstr_t tag(L"Tag1"), type(L"");
        got = proxy->GetDtmForSystemTag(tag, &dtm);
        received = dtm.p;
        if (dtm)
            initialised = dtm->InitNew(type, &result);
    });
    EXPECT_EQ(got, S_OK);
    EXPECT_NE(received, static_cast<IDtm*>(topology->dtm.p)); // the worker got a proxy
    EXPECT_EQ(initialised, S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    // InitNew was called by the worker, yet it must have run on this thread, which created the DTM
    // along with the topology.
    EXPECT_EQ(topology->dtm->initThread.load(), GetCurrentThreadId());
}

// Here the interface travels as an argument from the worker to the frame: the control runs on the
// frame's thread and its call on the DTM must return to the worker.
TEST_F(FdtProxiesTest, TheDtmGivenToAControlsInitIsCalledOnTheDtmsOwnThread)
{
    CComPtr<CUsingControl> control = new CUsingControl;
    const DWORD cookie = Register<IDtmActiveXControl>(control);
    // Declared outside the lambda so that the object outlives the worker's thread and its recorded
    // thread id can be checked afterwards.
    CComPtr<CThreadDtm> dtm;
    DWORD dtmThread = 0;
    HRESULT initialised = E_FAIL;
    VARIANT_BOOL result = VARIANT_FALSE;
    RunInApartment(COINIT_APARTMENTTHREADED, [&] {
        dtmThread = GetCurrentThreadId();
        // Created inside the worker, which makes the worker's apartment the owner of the DTM.
        dtm = new CThreadDtm;
        CComPtr<IDtmActiveXControl> proxy = Get<IDtmActiveXControl>(cookie);
        _bstr_t invokeId(L"open-1"), functionCall(L"<FDT/>");
        initialised = proxy->Init(invokeId, functionCall, dtm, &result);
    });
    EXPECT_EQ(initialised, S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    EXPECT_EQ(control->initThread.load(), GetCurrentThreadId());
    EXPECT_NE(control->received.load(), static_cast<IDtm*>(dtm.p)); // the control got a proxy
    EXPECT_EQ(dtm->initThread.load(), dtmThread);
}

} // namespace
