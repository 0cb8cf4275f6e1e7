// What a channel's creator gives it: the owner through which the channel reaches its DTM, the
// handler of channel parameters and children, and the handler of communication and scanning.
// The creator keeps ownership of all three; the channel only calls them on the caller's thread.
#pragma once

#include "dtmframework/foundation/Repository.h"
#include "platform/fdt/CommunicationInterfaces.h"
#include "platform/xml/XmlDom.h"

#include <memory>

enum DtmTrigger : LONG;

// A child DTM of a channel for the duration of one call.
class IChannelChild {
public:
    virtual ~IChannelChild() = default;
    virtual _bstr_t GetSystemTag() = 0;
    // 539 when the container knows no DTM with the tag.
    virtual void LoadDTM() = 0;
    // The child's parameter document (asked for under the path "FDT", loaded with the prefix
    // fdt bound); 540 when the child has no IDtmParameter, 526 when it answers none or a text
    // that does not load.
    virtual CComPtr<IXMLDOMDocument2> GetParameterDocument() = 0;
    // Gives the child back to the container (also done by the destructor).
    virtual void ReleaseDTM() = 0;
};

// The owning DTM as its channels need it.
class IChannelOwner {
public:
    virtual ~IChannelOwner() = default;
    // 525 when the DTM's state does not admit the call.
    virtual void VerifyCondition(DtmTrigger trigger) = 0;
    virtual _bstr_t GetSystemTag() = 0;
    // The source of the channel's log records.
    virtual _bstr_t GetTag() = 0;
    // An error message event to the frame.
    virtual void SignalError(const _bstr_t& text) = 0;
    // The data set's counted lock and its repository.
    virtual bool LockDataSet() = 0;
    virtual void UnlockDataSet() = 0;
    virtual IRepository* GetRepository() = 0;
    // A nested lock, a publish of the data set and the unlock; its failures are its own.
    virtual void LockPublishUnlockSequence() = 0;
    virtual std::unique_ptr<IChannelChild> CreateChildProxy(const _bstr_t& systemTag) = 0;
};

class IChannelHandler {
public:
    virtual ~IChannelHandler() = default;
    virtual void Reserved() {}
    // "UNSUPPORTED" (any case) or an empty text: the handler has no answer.
    virtual _bstr_t GetChannelParameters(const _bstr_t& channelId, const _bstr_t& protocolId) = 0;
    // True when the handler accepts the document.
    virtual bool SetChannelParameters(const _bstr_t& channelId, const _bstr_t& protocolId, const _bstr_t& document) = 0;
    virtual void OnChildChanged(const _bstr_t& channelId, IChannelChild* child, bool added) = 0;
    virtual bool ValidateChild(const _bstr_t& channelId, IChannelChild* child, bool adding) = 0;
    // Edits the validated device list (DTMDeviceListSchema) in place.
    virtual void SetChildrenAddresses(const _bstr_t& channelId, IXMLDOMDocument2* deviceList) = 0;
};

// Each operation gets the FDT method's arguments, out-pointer included, then the handler context.
// The channel ignores what they return.
class IChannelCommunicationHandler {
public:
    virtual ~IChannelCommunicationHandler() = default;
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    virtual HRESULT ConnectRequest(IFdtCommunicationEvents* callback, BSTR invokeId, BSTR protocolId, BSTR document,
                                   VARIANT_BOOL* result, void* context) = 0;
    virtual HRESULT DisconnectRequest(BSTR invokeId, BSTR document, VARIANT_BOOL* result, void* context) = 0;
    virtual HRESULT TransactionRequest(BSTR invokeId, BSTR document, VARIANT_BOOL* result, void* context) = 0;
    virtual HRESULT SubTopologyScanRequest(BSTR protocolId, VARIANT_BOOL* result, void* context) = 0;
    virtual HRESULT ScanRequest(BSTR invokeId, BSTR protocolId, VARIANT_BOOL* result, void* context) = 0;
    virtual HRESULT CancelAction(BSTR invokeId, VARIANT_BOOL* result, void* context) = 0;
    virtual HRESULT Abort(BSTR document, void* context) = 0;
    virtual HRESULT SequenceBegin(BSTR document, VARIANT_BOOL* result, void* context) = 0;
    virtual HRESULT SequenceEnd(BSTR document, VARIANT_BOOL* result, void* context) = 0;
    virtual HRESULT SequenceStart(BSTR document, VARIANT_BOOL* result, void* context) = 0;
};
