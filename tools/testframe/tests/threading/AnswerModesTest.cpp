// The answer modes of the frame's communication channel, against a small client that asks like a
// DTM: its answers come through the communication-events proxy to sinks of its own.
#include "platform/com/Activation.h"
#include "platform/com/GlobalInterfaceTable.h"
#include "platform/win32/Clock.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/Threads.h"
#include "tools/testframe/HartDocuments.h"
#include "tools/testframe/TestFrame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace testframe;

namespace {

// One answer as a sink saw it. The thread id and the inside flag are taken at the moment of
// arrival, so the checks can tell where and when the frame called back.
struct ClientAnswer {
    std::wstring method;
    std::wstring invokeId;
    std::wstring response;
    std::wstring parentVersion;
    DWORD threadId;
    bool insideRequest;
};

// The client: creates the events proxy on the frame thread, hands it to the frame's communication
// as the callback and records every answer that reaches its sinks.
class AnswerClient : public _IFdtCommunicationEvents, public _IFdtCommunicationEvents2 {
public:
    // Creates the proxy on the frame thread, so that it belongs to that apartment, and registers
    // this object for both event interfaces. The first failing step skips the rest, and its
    // HRESULT becomes the value compared with S_OK.
    explicit AnswerClient(CTestFrame& frame) : m_frame(frame)
    {
        EXPECT_EQ(frame.Thread().Run([this] {
            HRESULT hr = CoCreateInstance(CLSID_CommunicationEventsProxy, nullptr, CLSCTX_ALL,
                                          IID_ICommunicationEventsProxy, reinterpret_cast<void**>(&m_proxy));
            if (SUCCEEDED(hr))
                hr = m_proxy->SetEventsSink(this);
            if (SUCCEEDED(hr))
                hr = m_proxy->SetEventsSink2(this);
            return hr;
        }),
                  S_OK);
    }
    // The sinks are released before the members go, so that the proxy cannot call an object that
    // no longer exists. This needs a running frame thread, so a client has to be declared after
    // its frame and thus be destroyed first.
    ~AnswerClient() override
    {
        m_frame.Thread().Run([this] {
            if (m_proxy)
                m_proxy->ReleaseEventsSinks();
            m_proxy = nullptr;
            return S_OK;
        });
    }

    // Sends a request on the frame thread; the flag says whether the frame accepted it.
    HRESULT Connect(const std::wstring& invokeId, VARIANT_BOOL* accepted, bool withCallback = true)
    {
        return Send([&](IFdtCommunication* c) {
            // The query runs inside the request's lambda and therefore on the frame thread, where
            // the proxy was created.
            CComQIPtr<IFdtCommunicationEvents> callback(m_proxy.p);
            return c->ConnectRequest(withCallback ? callback.p : nullptr, _bstr_t(invokeId), _bstr_t(kHartProtocolId),
                                     _bstr_t(L"<FDT/>"), accepted);
        });
    }
    HRESULT Disconnect(const std::wstring& invokeId, const std::wstring& reference, VARIANT_BOOL* accepted)
    {
        const std::wstring document = L"<FDT xmlns=\"x-schema:FDTHARTCommunicationSchema.xml\"><DisconnectRequest "
                                      L"communicationReference=\"" +
                                      reference + L"\"/></FDT>";
        return Send(
            [&](IFdtCommunication* c) { return c->DisconnectRequest(_bstr_t(invokeId), _bstr_t(document), accepted); });
    }
    HRESULT Transaction(const std::wstring& invokeId, const std::wstring& reference, int command,
                        const std::wstring& bytes, VARIANT_BOOL* accepted)
    {
        std::wstring document = L"<FDT xmlns=\"x-schema:FDTHARTCommunicationSchema.xml\" "
                                L"xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><DataExchangeRequest commandNumber=\"" +
                                std::to_wstring(command) + L"\" communicationReference=\"" + reference + L"\">";
        // Empty bytes leave out the CommunicationData element altogether, so a command without
        // data is not sent as one with an empty byteArray.
        if (!bytes.empty())
            document += L"<fdt:CommunicationData byteArray=\"" + bytes + L"\"/>";
        document += L"</DataExchangeRequest></FDT>";
        return Send([&](IFdtCommunication* c) {
            return c->TransactionRequest(_bstr_t(invokeId), _bstr_t(document), accepted);
        });
    }
    // Connects with the frame's default answers and returns the reference.
    std::wstring Open()
    {
        VARIANT_BOOL accepted = VARIANT_FALSE;
        EXPECT_EQ(Connect(L"open", &accepted), S_OK);
        Settle();
        const std::vector<ClientAnswer> answers = Take();
        EXPECT_EQ(answers.size(), 1u);
        return answers.empty() ? std::wstring() : SelectText(answers[0].response, L"//@communicationReference");
    }
    // Waits until every answer the frame gave has arrived.
    void Settle()
    {
        // The order matters: an answering thread can still hand work to the frame thread, so the
        // threads are joined first and the frame's queue is emptied after that. Draining first
        // could miss an answer.
        m_frame.Communication().JoinAnswerThreads();
        m_frame.Thread().Drain();
    }
    std::vector<ClientAnswer> Take()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The exchange leaves an empty vector behind, so each answer is handed out once and a
        // second Take returns only what came in between.
        return std::exchange(m_answers, {});
    }

    // An abort carries no invoke id, so the communication reference is recorded in the invokeId
    // field, where the tests look for it.
    void OnAbort(BSTR reference) override { Add(L"OnAbort", reference, nullptr, nullptr); }
    void OnConnectResponse(BSTR id, BSTR response) override { Add(L"OnConnectResponse", id, response, nullptr); }
    void OnDisconnectResponse(BSTR id, BSTR response) override { Add(L"OnDisconnectResponse", id, response, nullptr); }
    void OnTransactionResponse(BSTR id, BSTR response) override
    {
        Add(L"OnTransactionResponse", id, response, nullptr);
    }
    // This sink receives the parent version before the response, while Add takes it last.
    void OnConnectResponse2(BSTR id, BSTR parent, BSTR response) override
    {
        Add(L"OnConnectResponse2", id, response, parent);
    }

private:
    HRESULT Send(const std::function<HRESULT(IFdtCommunication*)>& request)
    {
        return m_frame.Thread().Run([&] {
            // An answer recorded between the two assignments counts as given inside the request.
            // An inline answer arrives before the request returns and sees true; an answer
            // delivered after the return sees false.
            m_inside = true;
            const HRESULT hr = request(&m_frame.Communication());
            m_inside = false;
            return hr;
        });
    }
    void Add(const wchar_t* method, BSTR id, BSTR response, BSTR parent)
    {
        // Answers are recorded on the thread that delivers them while the test's thread may be in
        // Take, so both hold the same lock.
        std::lock_guard<std::mutex> lock(m_lock);
        m_answers.push_back(ClientAnswer{method, platform::ToWString(id), platform::ToWString(response),
                                         platform::ToWString(parent), GetCurrentThreadId(), m_inside.load()});
    }

    CTestFrame& m_frame;
    // Created, used and released on the frame thread only; the test's thread reaches it through
    // Run.
    CComPtr<ICommunicationEventsProxy> m_proxy;
    std::mutex m_lock;
    std::vector<ClientAnswer> m_answers;
    // Set by Send on the frame thread and read by Add on whichever thread delivers the answer,
    // hence atomic.
    std::atomic<bool> m_inside{false};
};

InstallOptions WithEventsProxy()
{
    return InstallOptions{}; // with the outside classes
}

// What an answer holds: "reference", "data", "error <kind>", "not well-formed".
std::wstring Kind(const std::wstring& response)
{
    if (!IsWellFormed(response))
        return L"not well-formed";
    const std::wstring error = SelectText(response, L"//@communicationError");
    if (!error.empty())
        return L"error " + error;
    // The command number marks a data response, because the byteArray may be missing. With
    // commandNumber 3 and byteArray 0102 the result is "data 0102"; without bytes it is "data "
    // with the trailing blank.
    if (!SelectText(response, L"//DataExchangeResponse/@commandNumber").empty())
        return L"data " + SelectText(response, L"//@byteArray");
    // A well-formed document with none of the expected attributes yields "empty", which no row of
    // the mode table expects, so such an answer fails the check.
    return SelectText(response, L"//@communicationReference").empty() ? L"empty" : L"reference";
}

// The expected outcome of one request under one answer mode. When answers is 0, the fields that
// describe an answer are not compared.
struct ModeCase {
    AnswerMode mode;
    HRESULT result;
    VARIANT_BOOL accepted;
    std::size_t answers;
    // False demands that the ids differ; it does not merely skip the comparison.
    bool sameInvokeId;
    bool insideRequest;
    const wchar_t* kind;  // of the first answer
    const wchar_t* label; // of the mode, for failure messages
};

// The same table holds for every request kind; only what a regular answer holds differs.
std::vector<ModeCase> ModeTable(const wchar_t* regular)
{
    return {
        {AnswerMode::Inline, S_OK, VARIANT_TRUE, 1, true, true, regular, L"inline"},
        {AnswerMode::Later, S_OK, VARIANT_TRUE, 1, true, false, regular, L"later"},
        {AnswerMode::OtherThread, S_OK, VARIANT_TRUE, 1, true, false, regular, L"other thread"},
        {AnswerMode::Never, S_OK, VARIANT_TRUE, 0, true, false, L"", L"never"},
        {AnswerMode::Twice, S_OK, VARIANT_TRUE, 2, true, false, regular, L"twice"},
        {AnswerMode::UnknownInvokeId, S_OK, VARIANT_TRUE, 1, false, false, regular, L"unknown invoke id"},
        {AnswerMode::Refused, S_OK, VARIANT_FALSE, 0, true, false, L"", L"refused"},
        {AnswerMode::Failing, hresult(0x80040155u), VARIANT_FALSE, 0, true, false, L"", L"failing"},
        {AnswerMode::CommunicationError, S_OK, VARIANT_TRUE, 1, true, false, L"error busy", L"communication error"},
        {AnswerMode::Malformed, S_OK, VARIANT_TRUE, 1, true, false, L"not well-formed", L"malformed"},
    };
}

// Compares one request's outcome with its row. A wrong number of answers ends only this function,
// so the calling test goes on with its next mode.
void Check(const ModeCase& c, HRESULT hr, VARIANT_BOOL accepted, const std::vector<ClientAnswer>& answers,
           const std::wstring& invokeId, DWORD frameThread, const wchar_t* method)
{
    SCOPED_TRACE(testing::Message() << "mode " << platform::ToSystemPath(c.label));
    EXPECT_EQ(hr, c.result);
    EXPECT_EQ(accepted, c.accepted);
    ASSERT_EQ(answers.size(), c.answers);
    for (const ClientAnswer& answer : answers) {
        EXPECT_EQ(answer.method, method);
        // Compares two truth values: for the unknown invoke id the left side has to be false, for
        // the other answering modes true.
        EXPECT_EQ(answer.invokeId == invokeId, c.sameInvokeId);
        EXPECT_EQ(answer.insideRequest, c.insideRequest);
        // The callback lives in the frame's apartment: every answer reaches it there.
        EXPECT_EQ(answer.threadId, frameThread);
        // Each answer is compared, so in the mode that answers twice both have to be of the
        // expected kind.
        EXPECT_EQ(Kind(answer.response), c.kind);
    }
}

AnswerSettings Settings(AnswerMode mode)
{
    AnswerSettings settings;
    settings.mode = mode;
    // Tests with a manual clock advance it by this same 20, so a change here has to be made there
    // too.
    settings.delayMs = 20;
    settings.failure = hresult(0x80040155u);
    settings.communicationError = L"busy";
    return settings;
}

} // namespace

TEST(AnswerModes, ConnectRequests)
{
    for (const ModeCase& c : ModeTable(L"reference")) {
        // A new frame for each mode keeps a connection or setting of one row from influencing the
        // next.
        CTestFrame frame(WithEventsProxy());
        AnswerClient client(frame);
        frame.Communication().SetAnswer(RequestKind::Connect, Settings(c.mode));
        // -2 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so the check fails if the frame
        // leaves the flag unwritten.
        VARIANT_BOOL accepted = -2;
        const HRESULT hr = client.Connect(L"connect-1", &accepted);
        client.Settle();
        Check(c, hr, accepted, client.Take(), L"connect-1", frame.Thread().ThreadId(), L"OnConnectResponse");
        // The frame holds a connection only when it answered with a reference (or not at all).
        const bool connected = std::wstring(c.kind) == L"reference" || c.mode == AnswerMode::Never;
        // Never counts as connected because the request was accepted and only its answer is
        // withheld. With a communication error or a malformed answer the reference has to stay
        // empty, although the request was accepted.
        EXPECT_EQ(!frame.Communication().CommunicationReference().empty(), connected) << c.label;
    }
}

TEST(AnswerModes, DisconnectRequests)
{
    for (const ModeCase& c : ModeTable(L"reference")) {
        CTestFrame frame(WithEventsProxy());
        AnswerClient client(frame);
        // The connection is opened while the default answers still apply; only the disconnect that
        // follows runs under the mode being tested.
        const std::wstring reference = client.Open();
        ASSERT_FALSE(reference.empty());
        frame.Communication().SetAnswer(RequestKind::Disconnect, Settings(c.mode));
        VARIANT_BOOL accepted = -2;
        const HRESULT hr = client.Disconnect(L"disconnect-1", reference, &accepted);
        client.Settle();
        const std::vector<ClientAnswer> answers = client.Take();
        Check(c, hr, accepted, answers, L"disconnect-1", frame.Thread().ThreadId(), L"OnDisconnectResponse");
        // Modes without a regular answer have no reference to compare, and some have no answer at
        // all, so answers[0] is read only for this kind.
        if (std::wstring(c.kind) == L"reference") {
            EXPECT_EQ(SelectText(answers[0].response, L"//@communicationReference"), reference);
        }
    }
}

TEST(AnswerModes, TransactionRequestsCarryTheDevicesReply)
{
    for (const ModeCase& c : ModeTable(L"data 0102")) {
        CTestFrame frame(WithEventsProxy());
        // The reply to command 3 is set before the request, and its bytes 0102 are what the
        // regular kind "data 0102" expects to find in the answer.
        frame.Device().SetAnswer(3, 0, simhart::SimAnswer::Hex(L"0102"));
        AnswerClient client(frame);
        const std::wstring reference = client.Open();
        frame.Communication().SetAnswer(RequestKind::Transaction, Settings(c.mode));
        VARIANT_BOOL accepted = -2;
        const HRESULT hr = client.Transaction(L"transaction-1", reference, 3, L"", &accepted);
        client.Settle();
        Check(c, hr, accepted, client.Take(), L"transaction-1", frame.Thread().ThreadId(), L"OnTransactionResponse");
        // Only a request that went out on the line reached the device.
        const bool sent = c.mode != AnswerMode::Refused && c.mode != AnswerMode::Failing &&
                          c.mode != AnswerMode::CommunicationError && c.mode != AnswerMode::Malformed;
        // The exact list also shows that the mode answering twice sends the command once: two
        // answers come from a single exchange. Under Never the command still goes out and only the
        // answer is missing.
        EXPECT_EQ(frame.Device().Commands(), sent ? std::vector<int>{3} : std::vector<int>{}) << c.label;
    }
}

TEST(AnswerModes, TransactionAnswersSpeakTheHartDataField)
{
    CTestFrame frame(WithEventsProxy());
    AnswerClient client(frame);
    const std::wstring reference = client.Open();
    // The 0 and 0x40 come back in the second answer as response code 0 and device status 64.
    frame.Device().SetAnswer(13, 0, simhart::SimAnswer::Hex(L"AABB", 0, 0x40));
    // One busy reply for command 13 goes before the prepared one, so t1 meets the busy device and
    // t2 gets AABB. The assertions below depend on this order.
    frame.Device().AnswerBusy(1, 13);

    VARIANT_BOOL accepted = VARIANT_FALSE;
    ASSERT_EQ(client.Transaction(L"t1", reference, 13, L"0A0B", &accepted), S_OK);
    ASSERT_EQ(client.Transaction(L"t2", reference, 13, L"0A0B", &accepted), S_OK);
    // No reply was prepared for command 99, so the device itself has to say that it does not know
    // the command.
    ASSERT_EQ(client.Transaction(L"t3", reference, 99, L"", &accepted), S_OK);
    client.Settle();
    const std::vector<ClientAnswer> answers = client.Take();
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(SelectText(answers[0].response, L"//CommandResponse/@value"), L"32"); // busy
    EXPECT_EQ(SelectText(answers[1].response, L"//CommandResponse/@value"), L"0");
    // This 64 is the device status of a successful reply; the 64 of the third answer is a response
    // code.
    EXPECT_EQ(SelectText(answers[1].response, L"//Status/@deviceStatus"), L"64");
    EXPECT_EQ(SelectText(answers[1].response, L"//@byteArray"), L"AABB");
    EXPECT_EQ(SelectText(answers[2].response, L"//CommandResponse/@value"), L"64"); // not implemented
    // The busy reply and the unknown command count as well: all three requests reached the device.
    ASSERT_EQ(frame.Device().Requests().size(), 3u);
    EXPECT_EQ(frame.Device().Requests()[0].requestHex, L"0A0B");

    // A device that stays silent gives no answer; a wrong reference an error; a request that is no
    // data exchange is refused at once.
    frame.Device().TimeOut(1, 13);
    // Both t4 and t5 are accepted, so the flag does not tell them apart. The silent device leaves
    // t4 unanswered, while t5 gets an error answer; with t6 refused, exactly one answer remains.
    EXPECT_EQ(client.Transaction(L"t4", reference, 13, L"", &accepted), S_OK);
    EXPECT_EQ(client.Transaction(L"t5", L"other", 13, L"", &accepted), S_OK);
    EXPECT_EQ(client.Transaction(L"t6", reference, 300, L"", &accepted), E_INVALIDARG);
    client.Settle();
    const std::vector<ClientAnswer> later = client.Take();
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].invokeId, L"t5");
    EXPECT_EQ(Kind(later[0].response), L"error invalidCommunicationReference");

    // A closed frame answers nothing any more.
    frame.Communication().Close();
    // Here any failure code will do, while the connect request below has to fail with
    // RPC_E_DISCONNECTED and set the flag to false.
    EXPECT_TRUE(FAILED(client.Transaction(L"t7", reference, 13, L"", &accepted)));
    EXPECT_EQ(client.Connect(L"c7", &accepted), RPC_E_DISCONNECTED);
    EXPECT_EQ(accepted, VARIANT_FALSE);
    client.Settle();
    EXPECT_TRUE(client.Take().empty());
}

TEST(AnswerModes, ConnectWithoutCallbackIsRefusedAndTheParentVersionTravelsWithTheAnswer)
{
    CTestFrame frame(WithEventsProxy());
    AnswerClient client(frame);
    // Starts as true, so that the false expected below must have been written by the refused
    // request.
    VARIANT_BOOL accepted = VARIANT_TRUE;
    EXPECT_EQ(client.Connect(L"c0", &accepted, false), E_INVALIDARG);
    EXPECT_EQ(accepted, VARIANT_FALSE);
    EXPECT_TRUE(frame.Communication().CommunicationReference().empty());

    // With a parent version set, the answer has to arrive through OnConnectResponse2, which
    // carries that document, instead of OnConnectResponse.
    frame.Communication().SetParentVersion(ParentVersionDocument(1, 2, 1, 0));
    EXPECT_EQ(client.Connect(L"c1", &accepted), S_OK);
    client.Settle();
    const std::vector<ClientAnswer> answers = client.Take();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].method, L"OnConnectResponse2");
    EXPECT_EQ(SelectText(answers[0].parentVersion, L"//dtmInfo:FDTVersion/@release"), L"1");

    // The frame's own abort names the connection it ends.
    const std::wstring reference = frame.Communication().CommunicationReference();
    frame.Communication().AbortConnection();
    client.Settle();
    const std::vector<ClientAnswer> aborted = client.Take();
    ASSERT_EQ(aborted.size(), 1u);
    EXPECT_EQ(aborted[0].method, L"OnAbort");
    // The OnAbort sink stores the reference in this field.
    EXPECT_EQ(aborted[0].invokeId, reference);
    EXPECT_TRUE(frame.Communication().CommunicationReference().empty());
}

TEST(AnswerModes, RequestFromAWorkerThreadIsAnsweredInTheCallbacksApartment)
{
    CTestFrame frame(WithEventsProxy());
    AnswerClient client(frame);
    const std::wstring reference = client.Open();
    // The single byte 0C is the data that the worker's request has to bring back as "data 0C".
    frame.Device().SetAnswer(1, 0, simhart::SimAnswer::Hex(L"0C"));
    frame.Communication().SetAnswerMode(RequestKind::Transaction, AnswerMode::Inline);

    // The worker reaches the frame's communication as a DTM does: through the global interface table.
    DWORD cookie = 0;
    // The registration runs on the frame thread because the table ties an interface to the
    // apartment that registers it. Calls through the cookie are then carried back to that thread.
    ASSERT_EQ(frame.Thread().Run([&] {
        CComPtr<IGlobalInterfaceTable> table = GlobalTable();
        return table ? table->RegisterInterfaceInGlobal(static_cast<IFdtCommunication*>(&frame.Communication()),
                                                        IID_IFdtCommunication, &cookie)
                     : E_FAIL;
    }),
              S_OK);
    // Everything the worker reads and writes. It lives on the test's stack, which is sound because
    // the test waits for the worker to end before it reads the results or leaves.
    struct Job {
        DWORD cookie;
        std::wstring document;
        HRESULT result = E_FAIL;
        VARIANT_BOOL accepted = VARIANT_FALSE;
    } job{cookie, L"<FDT xmlns=\"x-schema:FDTHARTCommunicationSchema.xml\"><DataExchangeRequest commandNumber=\"1\" "
                  L"communicationReference=\"" +
                      reference + L"\"/></FDT>"};
    // The lambda captures nothing, so that it converts to the plain function pointer that
    // _beginthreadex takes; its data comes through the argument.
    auto run = [](void* argument) -> unsigned {
        auto* job = static_cast<Job*>(argument);
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        {
            // The inner block ends before CoUninitialize, so both interface pointers are released
            // while COM is still initialized on this thread.
            CComPtr<IGlobalInterfaceTable> table = GlobalTable();
            CComPtr<IFdtCommunication> communication;
            if (table && SUCCEEDED(table->GetInterfaceFromGlobal(job->cookie, IID_IFdtCommunication,
                                                                 reinterpret_cast<void**>(&communication))))
                job->result = communication->TransactionRequest(_bstr_t(L"w1"), _bstr_t(job->document), &job->accepted);
        }
        CoUninitialize();
        return 0;
    };
    // The handle from _beginthreadex belongs to the caller, so it can be waited on and has to be
    // closed here.
    HANDLE worker = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, run, &job, 0, nullptr));
    ASSERT_TRUE(worker);
    // Only the test's thread blocks here. The frame thread stays free to serve the worker's call,
    // without which the worker would not end.
    WaitForSingleObject(worker, INFINITE);
    CloseHandle(worker);
    EXPECT_EQ(job.result, S_OK);
    EXPECT_EQ(job.accepted, VARIANT_TRUE);

    const std::vector<FrameCall> calls = frame.Recorder().CallsOf(L"IFdtCommunication::TransactionRequest");
    ASSERT_EQ(calls.size(), 1u);
    // The worker issued the request, yet the recorder has to show it running on the frame thread.
    EXPECT_EQ(calls[0].threadId, frame.Thread().ThreadId());
    client.Settle();
    const std::vector<ClientAnswer> answers = client.Take();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].threadId, frame.Thread().ThreadId());
    EXPECT_EQ(Kind(answers[0].response), L"data 0C");
    // The table holds a reference to the frame's communication until the cookie is revoked, so
    // this happens while the frame still exists.
    frame.Thread().Run([&] {
        CComPtr<IGlobalInterfaceTable> table = GlobalTable();
        return table->RevokeInterfaceFromGlobal(cookie);
    });
}

namespace {

// Runs work on the frame thread; Finish waits for it in real time, and a frame thread that does not
// come back ends the test run, since nothing could release it.
class FrameJob {
public:
    // The posted work shares ownership of the flag, so it can still set it if this object has gone
    // by then. The flag is set after the work has returned, not when it starts.
    FrameJob(CTestFrame& frame, std::function<void()> work) : m_done(std::make_shared<std::atomic<bool>>(false))
    {
        frame.Thread().Post([work = std::move(work), done = m_done] {
            work();
            *done = true;
        });
    }
    void Finish(const char* what)
    {
        // At most 3000 rounds of 10 ms, about 30 seconds. Sleeping in real time keeps the limit
        // working under a manual clock, which stands still unless a test advances it.
        for (int i = 0; i < 3000 && !m_done->load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!m_done->load()) {
            std::fprintf(stderr, "The frame's thread hangs in %s\n", what);
            std::fflush(stderr);
            // Leaves without running destructors: the client's destructor would wait for the same
            // hanging thread. Buffered output is not flushed on this way out, hence the explicit
            // flush before it.
            std::_Exit(1);
        }
    }

private:
    std::shared_ptr<std::atomic<bool>> m_done;
};

} // namespace

// The frame closes its channel on its own thread while an answer from another thread comes due: the
// answering thread needs the frame's thread for its callback, and the close waits for it.
TEST(AnswerModes, ClosingOnTheFrameThreadWhileAnAnswerNeedsItEnds)
{
    auto clock = std::make_shared<platform::ManualClock>();
    // Installed before the frame is created and, being declared earlier, removed only after the
    // frame is gone.
    platform::ScopedClockForTesting useIt(clock);
    CTestFrame frame(WithEventsProxy());
    AnswerClient client(frame);
    frame.Communication().SetAnswer(RequestKind::Connect, Settings(AnswerMode::OtherThread));
    VARIANT_BOOL accepted = VARIANT_FALSE;
    ASSERT_EQ(client.Connect(L"connect-1", &accepted), S_OK);
    ASSERT_EQ(accepted, VARIANT_TRUE);
    // The answering thread has to be waiting on the clock before time moves. Advancing earlier
    // could pass before its delay began, and the answer would then not come due.
    ASSERT_TRUE(clock->WaitForTimedWaiters(1));

    // The answer comes due while the frame's thread is busy, so that its call into the frame's
    // thread waits; then the frame's thread closes the channel.
    HANDLE busy = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    FrameJob close(frame, [&] {
        WaitForSingleObject(busy, INFINITE);
        frame.Communication().Close();
    });
    // Passes exactly the 20 ms delay from Settings, while the frame thread is still held by the
    // event.
    clock->Advance(20);
    // Real time for the answering thread to wake and start its call into the blocked frame thread,
    // before the close gets its turn.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    SetEvent(busy);
    // The job uses the event and locals of this test by reference, so it has to be finished before
    // the handle is closed.
    close.Finish("the close of the channel");
    CloseHandle(busy);
    frame.Thread().Drain();
    // The answer was under way before the close and arrived on the frame's thread.
    const std::vector<ClientAnswer> answers = client.Take();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].threadId, frame.Thread().ThreadId());
    EXPECT_EQ(client.Connect(L"connect-2", &accepted), RPC_E_DISCONNECTED);
}

// An answer whose delay has not passed when the frame closes the channel is not given any more.
TEST(AnswerModes, AnAnswerWhoseDelayHasNotPassedWhenTheChannelClosesIsDropped)
{
    auto clock = std::make_shared<platform::ManualClock>();
    platform::ScopedClockForTesting useIt(clock);
    CTestFrame frame(WithEventsProxy());
    AnswerClient client(frame);
    frame.Communication().SetAnswer(RequestKind::Connect, Settings(AnswerMode::OtherThread));
    VARIANT_BOOL accepted = VARIANT_FALSE;
    ASSERT_EQ(client.Connect(L"connect-1", &accepted), S_OK);
    ASSERT_TRUE(clock->WaitForTimedWaiters(1));

    // Probes from now on are refused without an answer while the channel is open.
    frame.Communication().SetAnswerMode(RequestKind::Connect, AnswerMode::Refused);
    // The close runs on a thread of its own, so that this one can probe the channel while the
    // delayed answer is still waiting.
    std::thread closer([&] { frame.Communication().Close(); });
    HRESULT probe = S_OK;
    // An open channel refuses a probe with S_OK, so RPC_E_DISCONNECTED shows that the close has
    // taken effect. The limit is 2000 rounds of 5 ms, at least 10 seconds.
    for (int i = 0; i < 2000 && probe != RPC_E_DISCONNECTED; ++i) {
        probe = client.Connect(L"probe", &accepted);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The delay passes only after the probes have ended, so an answer given now would come after
    // the close. The assertion on the probe follows the join, because leaving the test with a
    // joinable thread would terminate the process.
    clock->Advance(20);
    closer.join();
    ASSERT_EQ(probe, RPC_E_DISCONNECTED) << "the channel did not close while the answer waited";
    frame.Thread().Drain();
    EXPECT_TRUE(client.Take().empty());
}
