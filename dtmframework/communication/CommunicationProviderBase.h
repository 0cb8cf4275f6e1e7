// The DTM's use of the frame's FDT communication: requests under invoke ids, the waits for their
// answers, the connection's reference and state, and the channel ownership of its users.
#pragma once

#include "dtmframework/communication/ResponseBuffer.h"
#include "dtmframework/documents/SchemaVersion.h"

class IDTMStatus;
class IFdtInterfaceAccess;

enum ConnectionState : LONG {
    ConnectionLost = 0,
    Connected = 1,
    Disconnected = 2,
    Connecting = 3,
    Disconnecting = 4,
};

class CCommunicationProviderBase {
public:
    virtual ~CCommunicationProviderBase() = default;
    // Binds the DTM (access null: taken from the status object) and creates the events proxy.
    virtual void Initialize(IDTMStatus* status, IFdtInterfaceAccess* access) = 0;
    // Aborts the connection, empties everything and releases the events proxy.
    virtual void Uninitialize() = 0;
    virtual CResponseBuffer* GetResponseBuffer() = 0;
    // Fails every pending request, sends the document and ends the connection (lost when asAbort).
    virtual void Abort(const _bstr_t& abortDocument, bool asAbort) = 0;
    virtual void ConnectRequest(const _bstr_t& invokeId, const _bstr_t& protocolId, const _bstr_t& connectDocument) = 0;
    virtual void DisconnectRequest(const _bstr_t& invokeId, const _bstr_t& disconnectDocument) = 0;
    // keepPending: the request stays registered after an answer, so that later answers queue.
    virtual void TransactionRequest(const _bstr_t& invokeId, const _bstr_t& transactionDocument, bool keepPending) = 0;
    virtual _bstr_t GetSupportedProtocols() = 0;
    virtual void SequenceBegin(const _bstr_t& sequenceDocument) = 0;
    virtual void SequenceEnd(const _bstr_t& sequenceDocument) = 0;
    virtual void SequenceStart(const _bstr_t& sequenceDocument) = 0;
    // Deletes every pending request and every queued answer.
    virtual void ClearPendingRequests() = 0;
    // Initialized and the DTM is Online.
    virtual bool IsOnline() = 0;
    virtual _bstr_t GetCommunicationReference() = 0;
    // Waits for the answer to the request of the invoke id (all bits set: without end).
    virtual WaitResult WaitForResponse(const _bstr_t& invokeId, RequestItem& item, DWORD milliseconds) = 0;
    // The parent's FDT version reported by the last connect answer.
    virtual SchemaVersion GetParentFdtVersion() = 0;
    virtual ConnectionState GetConnectionState() = 0;
    // True when the channel ownership is taken (also when a dead owner left it).
    virtual bool ObtainOwnership(DWORD milliseconds) = 0;
    virtual void ReleaseOwnership() = 0;
};
