// The FDT communication interface of a frame (or of a parent DTM's channel) and the events
// interfaces through which it answers.
#pragma once

#include "platform/fdt/FdtIdentifiers.h"
#include "platform/fdt/FdtTypes.h"

struct IFdtCommunicationEvents : IDispatch {
    PLATFORM_INTERFACE_ID("036D1485-387B-11D4-86E1-00E0987270B9")
    virtual HRESULT OnAbort(BSTR communicationReference) = 0;
    virtual HRESULT OnConnectResponse(BSTR invokeId, BSTR response) = 0;
    virtual HRESULT OnDisconnectResponse(BSTR invokeId, BSTR response) = 0;
    virtual HRESULT OnTransactionResponse(BSTR invokeId, BSTR response) = 0;
};

// The connect answer with the FDT version of the parent (identifier chosen, FdtIdentifiers.h).
struct IFdtCommunicationEvents2 : IDispatch {
    PLATFORM_INTERFACE_ID(PLATFORM_FDT_IID_COMMUNICATION_EVENTS2)
    virtual HRESULT OnConnectResponse2(BSTR invokeId, BSTR parentVersion, BSTR response) = 0;
};

struct IFdtCommunication : IDispatch {
    PLATFORM_INTERFACE_ID("039ECFC4-9CA8-44E6-944D-B37F288A34D8")
    virtual HRESULT Abort(BSTR abortDocument) = 0;
    // The answer arrives through callback, with the same invoke id.
    virtual HRESULT ConnectRequest(IFdtCommunicationEvents* callback, BSTR invokeId, BSTR protocolId,
                                   BSTR connectDocument, VARIANT_BOOL* result) = 0;
    virtual HRESULT DisconnectRequest(BSTR invokeId, BSTR disconnectDocument, VARIANT_BOOL* result) = 0;
    virtual HRESULT TransactionRequest(BSTR invokeId, BSTR transactionDocument, VARIANT_BOOL* result) = 0;
    virtual HRESULT GetSupportedProtocols(BSTR* protocols) = 0;
    virtual HRESULT SequenceBegin(BSTR sequenceDocument, VARIANT_BOOL* result) = 0;
    virtual HRESULT SequenceStart(BSTR sequenceDocument, VARIANT_BOOL* result) = 0;
    virtual HRESULT SequenceEnd(BSTR sequenceDocument, VARIANT_BOOL* result) = 0;
};

inline constexpr IID IID_IFdtCommunicationEvents = IFdtCommunicationEvents::iid_;
inline constexpr IID IID_IFdtCommunicationEvents2 = IFdtCommunicationEvents2::iid_;
inline constexpr IID IID_IFdtCommunication = IFdtCommunication::iid_;
