/*
 * Plays the frame's side of a communication channel, with answers that a test can bend. A request
 * reads the settings of its kind, builds a response document and passes it to Respond, which
 * refuses it, alters it or chooses the thread that delivers it; the call is recorded with its
 * result at the end. The communication reference, the callback and the closed flag are shared
 * between requests under m_lock, which is free while an answer is delivered. A connect has to
 * store the callback first, since disconnects and transactions answer through it.
 */
#include "tools/testframe/TestCommunication.h"

#include "platform/com/Activation.h"
#include "platform/com/GlobalInterfaceTable.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/Threads.h"
#include "tools/testframe/HartDocuments.h"
#include "tools/testframe/TestContainer.h"

#include <random>

namespace testframe {

namespace {
constexpr const wchar_t* kInterface = L"IFdtCommunication";
} // namespace

// Null when the table cannot be created, so callers test the pointer and not an error code.
CComPtr<IGlobalInterfaceTable> GlobalTable()
{
    CComPtr<IGlobalInterfaceTable> table;
    CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, IID_IGlobalInterfaceTable,
                     reinterpret_cast<void**>(&table));
    return table;
}

// Builds a random GUID and returns its text without the enclosing braces. The generator is shared
// by all callers, hence the lock.
std::wstring NewGuidText()
{
    static std::mutex lock;
    static std::mt19937_64 generator{std::random_device{}()};
    GUID guid{};
    {
        std::lock_guard<std::mutex> guard(lock);
        const std::uint64_t high = generator();
        const std::uint64_t low = generator();
        guid.Data1 = static_cast<DWORD>(high >> 32);
        guid.Data2 = static_cast<WORD>(high >> 16);
        // Sets the version digit to 4 and keeps 12 random bits: 0xABCD becomes 0x4BCD.
        guid.Data3 = static_cast<WORD>((high & 0x0FFF) | 0x4000);
        for (int i = 0; i < 8; ++i)
            guid.Data4[i] = static_cast<BYTE>(low >> (8 * i));
        // Sets the two top bits to binary 10, the variant of random GUIDs: 0xF5 becomes 0x35 and
        // then 0xB5.
        guid.Data4[0] = static_cast<BYTE>((guid.Data4[0] & 0x3F) | 0x80);
    }
    const std::wstring text = platform::GuidToString(guid);
    return text.substr(1, text.size() - 2);
}

// The closing event is manual-reset: once set it stays set, so each answering thread that looks at
// it later sees it. It is shared because every answer job holds it too, and the last owner closes
// the handle.
CTestCommunication::CTestCommunication(std::shared_ptr<CCallRecorder> recorder,
                                       std::shared_ptr<simhart::CSimulatedHartDevice> device,
                                       const CFrameThread& frameThread)
    : m_recorder(std::move(recorder)), m_device(std::move(device)), m_frameThread(frameThread),
      m_closing(std::shared_ptr<void>(CreateEventW(nullptr, TRUE, FALSE, nullptr), [](HANDLE event) {
          // A shared_ptr calls its deleter for a null handle too, which is what a failed
          // CreateEventW leaves.
          if (event)
              CloseHandle(event);
      }))
{
}

// Waits for the answering threads even if Close was not called. A delay under way is not cut
// short: the thread sleeps to its end, then sees the event and drops its answer.
CTestCommunication::~CTestCommunication()
{
    SetEvent(m_closing.get());
    JoinAnswerThreads();
}

void* CTestCommunication::FindBaseInterface(REFIID iid)
{
    if (IsEqualIID(iid, IID_IDispatch))
        return static_cast<IFdtCommunication*>(this);
    return nullptr;
}

void CTestCommunication::SetAnswer(RequestKind kind, const AnswerSettings& settings)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_settings[kind] = settings;
}

// Changes only the mode and the delay; the failure code and communication error given to SetAnswer
// stay, whereas SetAnswer replaces everything.
void CTestCommunication::SetAnswerMode(RequestKind kind, AnswerMode mode, DWORD delayMs)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_settings[kind].mode = mode;
    m_settings[kind].delayMs = delayMs;
}

void CTestCommunication::SetParentVersion(const std::wstring& document)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_parentVersion = document;
}

std::wstring CTestCommunication::CommunicationReference() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_reference;
}

// Returns a copy, so a request works with one set of values to its end even if the test changes
// them meanwhile. A kind that was never set gets the defaults.
AnswerSettings CTestCommunication::SettingsOf(RequestKind kind) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_settings.find(kind);
    return found == m_settings.end() ? AnswerSettings{} : found->second;
}

void CTestCommunication::AbortConnection()
{
    CComPtr<IFdtCommunicationEvents> callback;
    std::wstring reference;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        callback = m_callback;
        // Empties the stored reference, so later requests with it are answered as invalid. The
        // callback stays stored, because those answers still go through it.
        reference.swap(m_reference);
    }
    if (callback)
        m_frameThread.Post([callback, reference] { callback->OnAbort(_bstr_t(reference)); });
}

void CTestCommunication::JoinAnswerThreads()
{
    std::vector<HANDLE> threads;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Taking the list out lets the waits run without the lock and makes a second call
        // harmless: Close followed by the destructor closes each handle once.
        threads.swap(m_answerThreads);
    }
    for (HANDLE thread : threads) {
        // An answering thread takes its callback from the global interface table, which may ask
        // the frame's thread: a wait there serves its queue meanwhile.
        DWORD index = 0;
        if (platform::KindOf(platform::CurrentApartment()) == platform::ApartmentKind::SingleThreaded)
            CoWaitForMultipleHandles(0, INFINITE, 1, &thread, &index);
        else
            WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
}

// The order matters: the flag makes Respond turn new requests away, the event makes sleeping
// threads drop their answers, and only after they are joined is the callback given up.
void CTestCommunication::Close()
{
    {
        // From here on nothing is answered: answers that have not left yet are dropped.
        std::lock_guard<std::mutex> lock(m_lock);
        m_closed = true;
    }
    SetEvent(m_closing.get());
    JoinAnswerThreads();
    // Declared before the lock guard, so it is destroyed after it: the callback's release, which
    // may run the caller's code, happens with m_lock free.
    CComPtr<IFdtCommunicationEvents> callback;
    std::lock_guard<std::mutex> lock(m_lock);
    callback.Attach(m_callback.Detach());
    m_reference.clear();
}

// Returns the result it records, so a handler can end with it. As it runs last, a request made
// from inside an inline answer reaches the recorder before the request being answered.
HRESULT CTestCommunication::Record(const wchar_t* method, std::vector<std::wstring> arguments, HRESULT result)
{
    m_recorder->Record(FrameCall{kInterface, method, std::move(arguments), result, GetCurrentThreadId()});
    return result;
}

// Runs on the thread Respond chose. A connect answer with a parent version goes to
// OnConnectResponse2 if the callback offers that interface, otherwise to OnConnectResponse, never
// to both.
void CTestCommunication::Deliver(IFdtCommunicationEvents* callback, const Answer& answer)
{
    _bstr_t invokeId(answer.invokeId);
    _bstr_t response(answer.response);
    switch (answer.kind) {
    case RequestKind::Connect:
        if (!answer.parentVersion.empty()) {
            CComQIPtr<IFdtCommunicationEvents2> second(callback);
            if (second) {
                second->OnConnectResponse2(invokeId, _bstr_t(answer.parentVersion), response);
                return;
            }
        }
        callback->OnConnectResponse(invokeId, response);
        return;
    case RequestKind::Disconnect:
        callback->OnDisconnectResponse(invokeId, response);
        return;
    case RequestKind::Transaction:
        callback->OnTransactionResponse(invokeId, response);
        return;
    }
}

// What an answering thread needs, without a pointer to the channel. The cookie stands for the
// callback in the global interface table and has to be revoked once, or the table keeps its
// reference.
struct AnswerJob {
    DWORD cookie;
    DWORD delayMs;
    // Signalled when the frame closes the channel: an answer not under way yet is dropped.
    std::shared_ptr<void> closing;
    std::function<void(IFdtCommunicationEvents*)> deliver;
};

void CTestCommunication::StartAnswerThread(const AnswerSettings& settings, const Answer& answer,
                                           const CComPtr<IFdtCommunicationEvents>& callback)
{
    // The callback belongs to the calling apartment: the answering thread takes it from the
    // global interface table.
    auto* job = new AnswerJob{0, settings.delayMs, m_closing,
                              [answer](IFdtCommunicationEvents* target) { Deliver(target, answer); }};
    CComPtr<IGlobalInterfaceTable> table = GlobalTable();
    if (!table || FAILED(table->RegisterInterfaceInGlobal(callback, IID_IFdtCommunicationEvents, &job->cookie))) {
        delete job;
        return;
    }
    auto run = [](void* argument) -> unsigned {
        // From here the thread owns the job and frees it on every way out.
        std::unique_ptr<AnswerJob> job(static_cast<AnswerJob*>(argument));
        // The delay passes on the platform's clock; a channel closed meanwhile answers nothing.
        Sleep(job->delayMs);
        // Looked at once, after the delay, with a zero timeout. An answer that passes this point
        // is delivered, and Close waits for it.
        const bool closed = WaitForSingleObject(job->closing.get(), 0) == WAIT_OBJECT_0;
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        {
            // This inner block ends before CoUninitialize, so both interface pointers are released
            // while COM is still initialized on this thread.
            CComPtr<IGlobalInterfaceTable> table = GlobalTable();
            CComPtr<IFdtCommunicationEvents> target;
            if (!closed && table &&
                SUCCEEDED(table->GetInterfaceFromGlobal(job->cookie, IID_IFdtCommunicationEvents,
                                                        reinterpret_cast<void**>(&target))))
                job->deliver(target);
            // Also done for a dropped answer, since the registration holds the callback until it
            // is revoked.
            if (table)
                table->RevokeInterfaceFromGlobal(job->cookie);
        }
        CoUninitialize();
        return 0;
    };
    // Once the thread has started, the job may already be deleted, so it is touched below only
    // when the start failed.
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, run, job, 0, nullptr));
    if (!thread) {
        table->RevokeInterfaceFromGlobal(job->cookie);
        delete job;
        return;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_answerThreads.push_back(thread);
}

// Goes over the mode twice: first to end the request or alter the answer, then to choose the
// delivery. CommunicationError, Malformed and UnknownInvokeId change only the content, so they
// fall to the second default and leave through the frame thread's queue.
HRESULT CTestCommunication::Respond(const AnswerSettings& settings, Answer answer,
                                    CComPtr<IFdtCommunicationEvents> callback, VARIANT_BOOL* result)
{
    *result = VARIANT_FALSE;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_closed)
            return RPC_E_DISCONNECTED;
    }
    switch (settings.mode) {
    case AnswerMode::Refused:
        // A refusal is a successful call with a false result; Failing returns an error code
        // instead. Neither calls the callback.
        return S_OK;
    case AnswerMode::Failing:
        return settings.failure;
    case AnswerMode::CommunicationError:
        answer.response = CommunicationErrorResponse(settings.communicationError);
        // Without a parent version, Deliver reports the error through OnConnectResponse.
        answer.parentVersion.clear();
        break;
    case AnswerMode::Malformed:
        // The text breaks off inside an attribute, so no XML parser accepts it.
        answer.response = L"<FDT><DataExchangeResponse commandNumber=\"";
        break;
    case AnswerMode::UnknownInvokeId:
        // A fresh GUID matches no request the caller has pending.
        answer.invokeId = NewGuidText();
        break;
    default:
        break;
    }
    *result = VARIANT_TRUE;
    // Holds its own reference to the callback and a copy of the answer, as the request has
    // returned by the time the queue runs it.
    auto later = [callback, answer] { Deliver(callback, answer); };
    switch (settings.mode) {
    case AnswerMode::Inline:
        // The callback runs before the request returns and may send its next request from there.
        // m_lock must be free here, because a std::mutex cannot be locked again by the same
        // thread.
        Deliver(callback, answer);
        break;
    case AnswerMode::OtherThread:
        StartAnswerThread(settings, answer, callback);
        break;
    case AnswerMode::Never:
        break;
    case AnswerMode::Twice:
        m_frameThread.Post(later);
        m_frameThread.Post(later);
        break;
    default:
        m_frameThread.Post(later);
        break;
    }
    return S_OK;
}

HRESULT CTestCommunication::ConnectRequest(IFdtCommunicationEvents* callback, BSTR invokeId, BSTR protocolId,
                                           BSTR connectDocument, VARIANT_BOOL* result)
{
    std::vector<std::wstring> arguments{callback ? L"callback" : L"null", ArgumentText(invokeId),
                                        ArgumentText(protocolId), ArgumentText(connectDocument)};
    if (!result)
        return Record(L"ConnectRequest", arguments, E_POINTER);
    *result = VARIANT_FALSE;
    // Without a callback the frame could never answer: the request is refused as invalid.
    if (!callback)
        return Record(L"ConnectRequest", arguments, E_INVALIDARG);
    const AnswerSettings settings = SettingsOf(RequestKind::Connect);
    const std::wstring reference = NewGuidText();
    std::wstring parentVersion;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        parentVersion = m_parentVersion;
        // The connection is stored before the answer leaves, since an inline answer may bring the
        // first transaction at once. Never and UnknownInvokeId also open it, although the caller
        // gets no usable answer.
        const bool opens = settings.mode != AnswerMode::Refused && settings.mode != AnswerMode::Failing &&
                           settings.mode != AnswerMode::CommunicationError && settings.mode != AnswerMode::Malformed;
        if (opens) {
            m_reference = reference;
            m_callback = callback;
        }
    }
    const HRESULT hr = Respond(
        settings, Answer{RequestKind::Connect, ArgumentText(invokeId), ConnectResponse(reference), parentVersion},
        callback, result);
    return Record(L"ConnectRequest", arguments, hr);
}

HRESULT CTestCommunication::DisconnectRequest(BSTR invokeId, BSTR disconnectDocument, VARIANT_BOOL* result)
{
    std::vector<std::wstring> arguments{ArgumentText(invokeId), ArgumentText(disconnectDocument)};
    if (!result)
        return Record(L"DisconnectRequest", arguments, E_POINTER);
    *result = VARIANT_FALSE;
    const AnswerSettings settings = SettingsOf(RequestKind::Disconnect);
    const std::wstring reference = SelectText(ArgumentText(disconnectDocument), L"//@communicationReference");
    CComPtr<IFdtCommunicationEvents> callback;
    std::wstring response;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        callback = m_callback;
        if (!callback)
            return Record(L"DisconnectRequest", arguments, E_UNEXPECTED); // nothing was ever connected
        // A wrong reference leaves the connection open and is an accepted request whose answer
        // carries the error. After a disconnect the stored reference is empty, so a second
        // disconnect with the old one ends up here.
        if (reference.empty() || reference != m_reference) {
            response = CommunicationErrorResponse(L"invalidCommunicationReference");
        } else {
            response = DisconnectResponse(reference);
            // Unlike in a connect, a malformed answer counts as done here and ends the connection.
            // The callback is kept for answers to later requests.
            const bool closes = settings.mode != AnswerMode::Refused && settings.mode != AnswerMode::Failing &&
                                settings.mode != AnswerMode::CommunicationError;
            if (closes)
                m_reference.clear();
        }
    }
    const HRESULT hr =
        Respond(settings, Answer{RequestKind::Disconnect, ArgumentText(invokeId), response, {}}, callback, result);
    return Record(L"DisconnectRequest", arguments, hr);
}

HRESULT CTestCommunication::TransactionRequest(BSTR invokeId, BSTR transactionDocument, VARIANT_BOOL* result)
{
    std::vector<std::wstring> arguments{ArgumentText(invokeId), ArgumentText(transactionDocument)};
    if (!result)
        return Record(L"TransactionRequest", arguments, E_POINTER);
    *result = VARIANT_FALSE;
    DataExchangeRequest request;
    std::wstring reason;
    // An unreadable document is refused before the settings are consulted, and the reason is
    // recorded as an additional argument.
    if (!ReadDataExchangeRequest(ArgumentText(transactionDocument), &request, &reason)) {
        arguments.push_back(reason);
        return Record(L"TransactionRequest", arguments, E_INVALIDARG);
    }
    const AnswerSettings settings = SettingsOf(RequestKind::Transaction);
    CComPtr<IFdtCommunicationEvents> callback;
    bool referenceValid = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        callback = m_callback;
        // The test for an empty reference keeps a request without one from matching a closed
        // connection.
        referenceValid = !m_reference.empty() && request.communicationReference == m_reference;
    }
    if (!callback)
        return Record(L"TransactionRequest", arguments, E_UNEXPECTED);
    std::wstring response;
    if (!referenceValid) {
        response = CommunicationErrorResponse(L"invalidCommunicationReference");
    } else if (settings.mode != AnswerMode::Refused && settings.mode != AnswerMode::Failing &&
               settings.mode != AnswerMode::CommunicationError && settings.mode != AnswerMode::Malformed) {
        // Only an exchange that goes out on the line reaches the device.
        const simhart::SimReply reply = m_device->Exchange(request.commandNumber, request.data);
        if (!reply.answered) {
            // A silent device looks to the caller like the mode Never: the request is accepted and
            // no response follows. The answer's empty fields are therefore not delivered.
            AnswerSettings silent = settings;
            silent.mode = AnswerMode::Never;
            const HRESULT hr = Respond(silent, Answer{RequestKind::Transaction, {}, {}, {}}, callback, result);
            return Record(L"TransactionRequest", arguments, hr);
        }
        response = DataExchangeResponse(request.communicationReference, reply);
    }
    // In the modes that skipped the device the response is still empty; Respond ends the request
    // or puts in its own text.
    const HRESULT hr =
        Respond(settings, Answer{RequestKind::Transaction, ArgumentText(invokeId), response, {}}, callback, result);
    return Record(L"TransactionRequest", arguments, hr);
}

// Forgets the reference without any callback; later transactions with it are answered as invalid.
HRESULT CTestCommunication::Abort(BSTR abortDocument)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_reference.clear();
    }
    return Record(L"Abort", {ArgumentText(abortDocument)}, S_OK);
}

// The caller owns the returned string and frees it, as COM requires of an out parameter.
HRESULT CTestCommunication::GetSupportedProtocols(BSTR* protocols)
{
    if (!protocols)
        return Record(L"GetSupportedProtocols", {}, E_POINTER);
    *protocols = SysAllocString(SupportedProtocolsDocument().c_str());
    return Record(L"GetSupportedProtocols", {}, S_OK);
}

// The sequence calls are accepted and recorded but change no state: transactions inside a sequence
// run one by one as they arrive. A null result pointer is recorded too, with E_POINTER.
HRESULT CTestCommunication::SequenceBegin(BSTR sequenceDocument, VARIANT_BOOL* result)
{
    if (result)
        *result = VARIANT_TRUE;
    return Record(L"SequenceBegin", {ArgumentText(sequenceDocument)}, result ? S_OK : E_POINTER);
}

HRESULT CTestCommunication::SequenceStart(BSTR sequenceDocument, VARIANT_BOOL* result)
{
    if (result)
        *result = VARIANT_TRUE;
    return Record(L"SequenceStart", {ArgumentText(sequenceDocument)}, result ? S_OK : E_POINTER);
}

HRESULT CTestCommunication::SequenceEnd(BSTR sequenceDocument, VARIANT_BOOL* result)
{
    if (result)
        *result = VARIANT_TRUE;
    return Record(L"SequenceEnd", {ArgumentText(sequenceDocument)}, result ? S_OK : E_POINTER);
}

} // namespace testframe
