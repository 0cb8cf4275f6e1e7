// The frame side's communication-events proxy: the COM object that a DTM hands to the frame as
// the callback of its connect request. It forwards each IFdtCommunicationEvents call to the sinks
// that the DTM set, on the thread of the call.
#pragma once

#include "platform/com/ComModule.h"
#include "platform/fdt/CommunicationEventsProxy.h"
#include "platform/win32/Handles.h"

#include <mutex>
#include <vector>

class CCommunicationEventsProxy
    : public platform::AggregatableComObject<ICommunicationEventsProxy, IFdtCommunicationEvents,
                                             IFdtCommunicationEvents2> {
public:
    CCommunicationEventsProxy();
    ~CCommunicationEventsProxy() override;

    // ICommunicationEventsProxy
    HRESULT SetEventsSink(_IFdtCommunicationEvents* sink) override;
    HRESULT SetEventsSink2(_IFdtCommunicationEvents2* sink) override;
    HRESULT ReleaseEventsSinks() override;

    // IFdtCommunicationEvents
    HRESULT OnAbort(BSTR communicationReference) override;
    HRESULT OnConnectResponse(BSTR invokeId, BSTR response) override;
    HRESULT OnDisconnectResponse(BSTR invokeId, BSTR response) override;
    HRESULT OnTransactionResponse(BSTR invokeId, BSTR response) override;

    // IFdtCommunicationEvents2
    HRESULT OnConnectResponse2(BSTR invokeId, BSTR parentVersion, BSTR response) override;

protected:
    void* FindBaseInterface(REFIID iid) override;

private:
    // Marks a forwarding call of the calling thread while it runs, so that ReleaseEventsSinks
    // can wait for the calls of other threads without holding a lock across the sink call.
    class ActiveCall;
    // Calls the first sink, if one is set, as an active call.
    template <class F> HRESULT Forward(F&& call);

    std::mutex m_lock;
    _IFdtCommunicationEvents* m_sink = nullptr;
    _IFdtCommunicationEvents2* m_sink2 = nullptr;
    std::vector<DWORD> m_activeThreads;
    HANDLE m_callEnded;
};
