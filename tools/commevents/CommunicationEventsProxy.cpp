/*
 * Passes communication events on to the sinks and lets the owner of the sinks withdraw them while
 * calls may be running on other threads. Each forwarding call copies the sink pointers and enters
 * its thread in a list under m_lock, then calls the sink without the lock. ReleaseEventsSinks
 * clears the pointers under the same lock and waits until no other thread is listed. The sinks are
 * plain pointers without an added reference, so they must stay alive until that method has
 * returned.
 */
#include "tools/commevents/CommunicationEventsProxy.h"

#include "platform/com/Apartment.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/Threads.h"

#include <algorithm>

class CCommunicationEventsProxy::ActiveCall {
public:
    ActiveCall(CCommunicationEventsProxy& proxy, _IFdtCommunicationEvents** sink, _IFdtCommunicationEvents2** sink2)
        : m_proxy(proxy)
    {
        // Copying the sinks and listing the thread must be one locked step. Otherwise a release
        // could fall between them, see no active call and return while this call still goes on to
        // use the old sink.
        std::lock_guard<std::mutex> lock(m_proxy.m_lock);
        *sink = m_proxy.m_sink;
        if (sink2)
            *sink2 = m_proxy.m_sink2;
        m_proxy.m_activeThreads.push_back(GetCurrentThreadId());
    }
    ~ActiveCall()
    {
        {
            std::lock_guard<std::mutex> lock(m_proxy.m_lock);
            auto& threads = m_proxy.m_activeThreads;
            // Removes a single entry, since a thread is listed twice when a sink calls back into
            // the proxy. The entry is found because construction and destruction happen on the
            // same thread.
            threads.erase(std::find(threads.begin(), threads.end(), GetCurrentThreadId()));
        }
        SetEvent(m_proxy.m_callEnded);
    }
    ActiveCall(const ActiveCall&) = delete;
    ActiveCall& operator=(const ActiveCall&) = delete;

private:
    CCommunicationEventsProxy& m_proxy;
};

// The event is auto-reset and starts unsignalled. It stays set until a wait consumes it, so a call
// that ends between the check of the list and the wait still wakes the waiter.
CCommunicationEventsProxy::CCommunicationEventsProxy() : m_callEnded(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

CCommunicationEventsProxy::~CCommunicationEventsProxy()
{
    if (m_callEnded)
        CloseHandle(m_callEnded);
}

void* CCommunicationEventsProxy::FindBaseInterface(REFIID iid)
{
    // More than one base leads to IDispatch, so one has to be chosen; the proxy interface that
    // sets the sinks answers for it.
    if (IsEqualIID(iid, IID_IDispatch))
        return static_cast<ICommunicationEventsProxy*>(this);
    return nullptr;
}

HRESULT CCommunicationEventsProxy::SetEventsSink(_IFdtCommunicationEvents* sink)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_sink = sink;
    return S_OK;
}

HRESULT CCommunicationEventsProxy::SetEventsSink2(_IFdtCommunicationEvents2* sink)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_sink2 = sink;
    return S_OK;
}

HRESULT CCommunicationEventsProxy::ReleaseEventsSinks()
{
    const DWORD self = GetCurrentThreadId();
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_sink = nullptr;
            m_sink2 = nullptr;
            // The own thread is left out because a sink may call this method from inside an event;
            // waiting for that call would never end.
            const bool othersActive = std::any_of(m_activeThreads.begin(), m_activeThreads.end(),
                                                  [self](DWORD thread) { return thread != self; });
            if (!othersActive)
                return S_OK;
        }
        // A call of another thread still runs in a sink: wait for it, serving this thread's
        // apartment meanwhile so that the sink may call back into it.
        DWORD index = 0;
        // The 50 ms limit makes the loop look at the list again even when another waiter has
        // consumed the signal.
        if (platform::CurrentApartment())
            CoWaitForMultipleHandles(COWAIT_DEFAULT, 50, 1, &m_callEnded, &index);
        else
            WaitForSingleObject(m_callEnded, 50);
    }
}

// The active call lasts until the function returns and so spans the sink call. The sink's own
// result is dropped, and a missing sink also gives S_OK.
template <class F> HRESULT CCommunicationEventsProxy::Forward(F&& call)
{
    _IFdtCommunicationEvents* sink = nullptr;
    ActiveCall active(*this, &sink, nullptr);
    if (sink)
        call(sink);
    return S_OK;
}

HRESULT CCommunicationEventsProxy::OnAbort(BSTR communicationReference)
{
    return Forward([&](_IFdtCommunicationEvents* sink) { sink->OnAbort(communicationReference); });
}

HRESULT CCommunicationEventsProxy::OnConnectResponse(BSTR invokeId, BSTR response)
{
    return Forward([&](_IFdtCommunicationEvents* sink) { sink->OnConnectResponse(invokeId, response); });
}

HRESULT CCommunicationEventsProxy::OnDisconnectResponse(BSTR invokeId, BSTR response)
{
    return Forward([&](_IFdtCommunicationEvents* sink) { sink->OnDisconnectResponse(invokeId, response); });
}

HRESULT CCommunicationEventsProxy::OnTransactionResponse(BSTR invokeId, BSTR response)
{
    return Forward([&](_IFdtCommunicationEvents* sink) { sink->OnTransactionResponse(invokeId, response); });
}

HRESULT CCommunicationEventsProxy::OnConnectResponse2(BSTR invokeId, BSTR parentVersion, BSTR response)
{
    _IFdtCommunicationEvents* sink = nullptr;
    _IFdtCommunicationEvents2* sink2 = nullptr;
    ActiveCall call(*this, &sink, &sink2);
    // A DTM without the second sink still gets the connect answer, without the parent's version.
    if (sink2)
        sink2->OnConnectResponse2(invokeId, parentVersion, response);
    else if (sink)
        sink->OnConnectResponse(invokeId, response);
    return S_OK;
}
