// The DTM's own sinks for the frame's communication answers and the outside events proxy that
// implements IFdtCommunicationEvents (and ...2) for the frame and forwards every call to them.
#pragma once

#include "platform/fdt/CommunicationInterfaces.h"

// Sinks of the DTM (plain abstract classes, not COM interfaces). The texts are the frame's, as
// the proxy received them; the sink copies what it keeps.
struct _IFdtCommunicationEvents {
    virtual ~_IFdtCommunicationEvents() = default;
    virtual void OnAbort(BSTR communicationReference) = 0;
    virtual void OnConnectResponse(BSTR invokeId, BSTR response) = 0;
    virtual void OnDisconnectResponse(BSTR invokeId, BSTR response) = 0;
    virtual void OnTransactionResponse(BSTR invokeId, BSTR response) = 0;
};

struct _IFdtCommunicationEvents2 {
    virtual ~_IFdtCommunicationEvents2() = default;
    virtual void OnConnectResponse2(BSTR invokeId, BSTR parentVersion, BSTR response) = 0;
};

// The proxy class of the apartment threading model. After ReleaseEventsSinks returns, no sink is
// called any more, not even by a call that was under way on another thread.
struct ICommunicationEventsProxy : IDispatch {
    PLATFORM_INTERFACE_ID("A946729B-AEC1-4529-BE46-71A3C2E374E0")
    virtual HRESULT SetEventsSink(_IFdtCommunicationEvents* sink) = 0;
    virtual HRESULT SetEventsSink2(_IFdtCommunicationEvents2* sink) = 0;
    virtual HRESULT ReleaseEventsSinks() = 0;
};

inline constexpr IID IID_ICommunicationEventsProxy = ICommunicationEventsProxy::iid_;
inline constexpr CLSID CLSID_CommunicationEventsProxy = ::platform::make_guid("F40E95DA-D29C-4C89-9E07-89F616011585");
