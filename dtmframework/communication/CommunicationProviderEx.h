// The client of the frame's IFdtCommunication. Each communication step becomes one FDT request
// under its invoke id; the answers come back through the outside events proxy to the sinks here
// and meet their waiting requester in the response buffer. The provider also keeps the
// connection's reference and state and moves the DTM between CommunicationSet, GoingOnline,
// Online and GoingOffline.
//
// Locks: the request lock serialises the requests among themselves; the state lock guards the
// connection state, the reference and the parent version, and makes each request's checks and
// registration one step against the frame's abort; then the pending-request lock; then the
// response buffer's lock. The state lock is never held while the frame is called (the frame's
// interface is fetched before the checks) or while the DTM state changes: its observers may call
// the frame, whose thread may be delivering an answer or an abort that needs the lock. So a
// change stores the connection state and reference first and then moves the DTM state.
#pragma once

#include "dtmframework/communication/CommunicationProviderBase.h"
#include "dtmframework/foundation/CriticalSection.h"
#include "dtmframework/foundation/Mutex.h"
#include "platform/fdt/CommunicationEventsProxy.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

enum DtmState : LONG;
struct IFdtCommunication;

class CCommunicationProviderEx : public _IFdtCommunicationEvents,
                                 public _IFdtCommunicationEvents2,
                                 public CCommunicationProviderBase {
public:
    CCommunicationProviderEx();
    // Gives the events proxy its sinks back, so that no late answer reaches a dead object.
    ~CCommunicationProviderEx() override;
    CCommunicationProviderEx(const CCommunicationProviderEx&) = delete;
    CCommunicationProviderEx& operator=(const CCommunicationProviderEx&) = delete;

    // _IFdtCommunicationEvents / _IFdtCommunicationEvents2: never throw.
    void OnAbort(BSTR communicationReference) override;
    void OnConnectResponse(BSTR invokeId, BSTR response) override;
    void OnDisconnectResponse(BSTR invokeId, BSTR response) override;
    void OnTransactionResponse(BSTR invokeId, BSTR response) override;
    void OnConnectResponse2(BSTR invokeId, BSTR parentVersion, BSTR response) override;

    // CCommunicationProviderBase
    void Initialize(IDTMStatus* status, IFdtInterfaceAccess* access) override;
    void Uninitialize() override;
    CResponseBuffer* GetResponseBuffer() override { return &m_responseBuffer; }
    void Abort(const _bstr_t& abortDocument, bool asAbort) override;
    void ConnectRequest(const _bstr_t& invokeId, const _bstr_t& protocolId, const _bstr_t& connectDocument) override;
    void DisconnectRequest(const _bstr_t& invokeId, const _bstr_t& disconnectDocument) override;
    void TransactionRequest(const _bstr_t& invokeId, const _bstr_t& transactionDocument, bool keepPending) override;
    _bstr_t GetSupportedProtocols() override;
    void SequenceBegin(const _bstr_t& sequenceDocument) override;
    void SequenceEnd(const _bstr_t& sequenceDocument) override;
    void SequenceStart(const _bstr_t& sequenceDocument) override;
    void ClearPendingRequests() override;
    bool IsOnline() override;
    _bstr_t GetCommunicationReference() override;
    WaitResult WaitForResponse(const _bstr_t& invokeId, RequestItem& item, DWORD milliseconds) override;
    SchemaVersion GetParentFdtVersion() override;
    ConnectionState GetConnectionState() override;
    bool ObtainOwnership(DWORD milliseconds) override;
    void ReleaseOwnership() override;

    // The fixed parent document of an FDT 1.2 connect answer (version 0.0.0.0).
    static _bstr_t DefaultParentVersionDocument();
    // The abort document of AbortAll for a reference.
    static _bstr_t BuildAbortAllDocument(const _bstr_t& reference);

protected:
    virtual void ProcessAbort(const _bstr_t& reference);
    virtual void ProcessConnectResponse(const _bstr_t& invokeId, const _bstr_t& response);
    virtual void ProcessDisconnectResponse(const _bstr_t& invokeId, const _bstr_t& response);
    virtual void ProcessTransactionResponse(const _bstr_t& invokeId, const _bstr_t& response);
    virtual void ProcessConnectResponseEx(const _bstr_t& invokeId, const _bstr_t& parentVersionDocument,
                                          const _bstr_t& response);
    // True when the response carries a communicationError, or cannot be read.
    virtual bool HasCommunicationError(const _bstr_t& response);
    // True when no usable reference was found; the reference found goes to the out text.
    virtual bool ExtractCommunicationReference(const _bstr_t& response, _bstr_t& reference);

private:
    enum class Request { Connect, Disconnect, Transaction, SequenceBegin, SequenceStart, SequenceEnd };

    template <class F> void Sink(F&& process);
    void CreateCommunicationEventsProxyEx(LONG threadingModel);
    void ReleaseProxyEx();
    CComPtr<IFdtCommunicationEvents> GetCallback();
    void AbortAll();

    // The checks of a request under the state lock: initialised, the state admits the trigger, the
    // reference is there (or, for a connect, is not), then the frame's interface fetched before.
    void CheckRequest(const wchar_t* method, LONG trigger, bool needsReference, bool needsNoReference,
                      IFdtCommunication* frame);
    // The frame's interface on this thread, or null; fetched outside the state lock.
    CComPtr<IFdtCommunication> FetchFrameCommunication();
    void Sequence(const wchar_t* method, LONG trigger, HRESULT (IFdtCommunication::*call)(BSTR, VARIANT_BOOL*),
                  const _bstr_t& sequenceDocument);
    // 567 for a refusal, 549 with the HRESULT for a failure.
    static void ThrowForAnswer(const wchar_t* method, HRESULT hr, VARIANT_BOOL accepted);

    // One change of the connection: what it stored and what it replaced.
    struct Change {
        ULONGLONG generation = 0;
        IDTMStatus* status = nullptr;
        DtmState state{};
        _bstr_t detail;
        ConnectionState previousConnection = Disconnected;
        _bstr_t previousReference;
        DtmState previousTarget{};
        _bstr_t previousDetail;
    };
    // Stores the connection state and reference and the DTM state they call for (state lock).
    Change BeginChange(DtmState state, const _bstr_t& detail, ConnectionState connection, bool clearReference,
                       const _bstr_t* newReference = nullptr);
    // Moves the DTM state (no lock of ours held). A move the DTM refuses puts back what the change
    // stored, unless a later change has replaced it; a later change whose move came first is moved
    // to again, so the DTM ends in the state of the latest change.
    void ApplyChange(const Change& change);
    void ChangeState(DtmState state, const _bstr_t& detail, ConnectionState connection, bool clearReference,
                     const _bstr_t* newReference = nullptr);
    void SetConnected(const _bstr_t* reference = nullptr);
    void SetDisconnected();
    void SetConnectionLost(const _bstr_t& text);
    void SetAborted();
    _bstr_t CommunicationErrorDocument(LONG kind);

    void RegisterPendingRequest(RequestKind kind, const _bstr_t& invokeId, const _bstr_t& document, bool keep);
    std::unique_ptr<RequestItem> FindPendingRequest(const _bstr_t& invokeId, bool allowKeep);
    bool IsKeptPendingRequest(const _bstr_t& invokeId);
    // True when the request was still pending (and is now gone).
    bool CancelPendingRequest(const _bstr_t& invokeId);
    void FailAllPendingRequests();
    // Hands an answered item to the buffer; an item whose processing failed goes as failed.
    void Deliver(std::unique_ptr<RequestItem> item);
    // The answer of a connect or disconnect: change sets the connection state, then the item (none:
    // nothing is done) is delivered with the response; should change fail, the item goes as failed
    // and the failure goes on.
    void DeliverAfter(std::unique_ptr<RequestItem> item, const _bstr_t& response, const std::function<void()>& change);

    void LogRequest(const wchar_t* method, const wchar_t* message, const _bstr_t& document);
    _bstr_t Tag();

    bool m_initialized = false;
    Threading::CMutex m_ownership;
    Threading::CCriticalSection m_pendingLock;
    std::map<std::wstring, std::unique_ptr<RequestItem>> m_pendingRequests;
    DWORD m_proxyCookie = 0;
    ConnectionState m_connectionState = Disconnected;
    // The latest change and the DTM state it called for.
    ULONGLONG m_changeGeneration = 0;
    DtmState m_targetState{};
    _bstr_t m_targetDetail;
    LONG m_threadingModel = 0;
    IDTMStatus* m_pDTMStatus = nullptr;
    IFdtInterfaceAccess* m_pFrameAccess = nullptr;
    _bstr_t m_communicationReference;
    SchemaVersion m_parentFdtVersion;
    CResponseBuffer m_responseBuffer;
    Threading::CCriticalSection m_stateLock;
    Threading::CCriticalSection m_requestLock;
};
