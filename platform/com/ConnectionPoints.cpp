// Connection points and the event source of objects with events.
#include "platform/com/ConnectionPoints.h"

#include <algorithm>

// The cookie counts only together with the same object and iid: each connection point numbers its
// sinks from 1 on its own, so two event interfaces of one object can both give out cookie 1.
HRESULT AtlAdvise(IUnknown* object, IUnknown* sink, REFIID iid, DWORD* cookie)
{
    if (!object || !sink || !cookie)
        return E_INVALIDARG;
    *cookie = 0;
    CComPtr<IConnectionPointContainer> container;
    HRESULT hr = object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
    if (FAILED(hr))
        return hr;
    CComPtr<IConnectionPoint> point;
    hr = container->FindConnectionPoint(iid, &point);
    if (FAILED(hr))
        return hr;
    return point->Advise(sink, cookie);
}

// Looks the point up afresh, so iid must be the one given to AtlAdvise; under another interface
// the same cookie could belong to a different sink.
HRESULT AtlUnadvise(IUnknown* object, REFIID iid, DWORD cookie)
{
    if (!object)
        return E_INVALIDARG;
    CComPtr<IConnectionPointContainer> container;
    HRESULT hr = object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
    if (FAILED(hr))
        return hr;
    CComPtr<IConnectionPoint> point;
    hr = container->FindConnectionPoint(iid, &point);
    if (FAILED(hr))
        return hr;
    return point->Unadvise(cookie);
}

namespace platform {

class EventSource::Point : public IConnectionPoint {
public:
    Point(IUnknown* owner, const IID& iid) : m_owner(owner), m_iid(iid) {}

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IConnectionPoint))
            return E_NOINTERFACE;
        AddRef();
        *object = static_cast<IConnectionPoint*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return m_owner->AddRef(); }
    ULONG Release() override { return m_owner->Release(); }

    HRESULT GetConnectionInterface(IID* iid) override
    {
        if (!iid)
            return E_POINTER;
        *iid = m_iid;
        return S_OK;
    }
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override
    {
        if (!container)
            return E_POINTER;
        *container = nullptr;
        return m_owner->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container));
    }
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override
    {
        if (!cookie)
            return E_POINTER;
        *cookie = 0;
        if (!sink)
            return E_POINTER;
        CComPtr<IDispatch> dispatch;
        // The event interface is asked for first, then plain IDispatch. Either answer is kept and
        // called as an IDispatch pointer, so m_iid must name an interface that derives from
        // IDispatch.
        if (FAILED(sink->QueryInterface(m_iid, reinterpret_cast<void**>(&dispatch))) &&
            FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
            return CONNECT_E_CANNOTCONNECT;
        // The increment after cookie 0xFFFFFFFF wraps m_next to 0, and from then on every new sink
        // is refused. So 0 is never given out as a cookie, and DispEventBase can use it for "not
        // connected".
        if (m_next == 0)
            return CONNECT_E_ADVISELIMIT;
        m_sinks.push_back(Sink{m_next++, dispatch});
        *cookie = m_sinks.back().cookie;
        return S_OK;
    }
    HRESULT Unadvise(DWORD cookie) override
    {
        auto it = std::find_if(m_sinks.begin(), m_sinks.end(), [cookie](const Sink& s) { return s.cookie == cookie; });
        if (it == m_sinks.end())
            return CONNECT_E_NOCONNECTION;
        m_sinks.erase(it);
        return S_OK;
    }

    const IID& Interface() const { return m_iid; }
    bool Empty() const { return m_sinks.empty(); }
    void Clear() { m_sinks.clear(); }

    void Fire(DISPID dispid, const std::vector<CComVariant>& arguments)
    {
        // The cookies of this moment: sinks advised meanwhile wait for the next event.
        std::vector<DWORD> cookies;
        for (const Sink& s : m_sinks)
            cookies.push_back(s.cookie);
        for (DWORD cookie : cookies) {
            // Each sink is looked up again by cookie because a handler may advise or unadvise,
            // which moves the elements of m_sinks. With sinks 1, 2 and 3, if 1 removes 2, the
            // search for 2 finds nothing and 3 is still called. The CComPtr holds a sink that
            // removes itself during its own call.
            CComPtr<IDispatch> sink;
            for (const Sink& s : m_sinks)
                if (s.cookie == cookie)
                    sink = s.dispatch;
            if (!sink)
                continue;
            // The sink's view of the arguments: last first, borrowed from the caller's values.
            std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
            DISPPARAMS params;
            // For arguments a, b, c, rgvarg[0] is c and rgvarg[2] is a. The array is rebuilt for
            // each sink, so a slot overwritten by one does not reach the next.
            params.rgvarg = reversed.empty() ? nullptr : reversed.data();
            params.cArgs = static_cast<UINT>(reversed.size());
            // The result is dropped: a sink that fails does not keep the event from those after
            // it.
            sink->Invoke(dispid, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
        }
    }

private:
    struct Sink {
        DWORD cookie;
        CComPtr<IDispatch> dispatch;
    };
    // Not counted, because the owner keeps this point through its EventSource and a reference back
    // would form a cycle.
    IUnknown* m_owner;
    IID m_iid;
    std::vector<Sink> m_sinks;
    DWORD m_next = 1;
};

EventSource::EventSource(IUnknown* owner, std::vector<IID> interfaces)
{
    for (const IID& iid : interfaces)
        m_points.push_back(std::make_unique<Point>(owner, iid));
}

// Defined here because destroying the unique_ptr elements needs the complete Point, which the
// header only declares.
EventSource::~EventSource() = default;

HRESULT EventSource::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    if (!point)
        return E_POINTER;
    *point = nullptr;
    for (auto& p : m_points)
        if (IsEqualIID(p->Interface(), iid)) {
            p->AddRef();
            *point = p.get();
            return S_OK;
        }
    return CONNECT_E_NOCONNECTION;
}

void EventSource::Fire(REFIID iid, DISPID dispid, const std::vector<CComVariant>& arguments)
{
    for (auto& p : m_points)
        if (IsEqualIID(p->Interface(), iid))
            p->Fire(dispid, arguments);
}

bool EventSource::HasSinks(REFIID iid) const
{
    for (const auto& p : m_points)
        if (IsEqualIID(p->Interface(), iid))
            return !p->Empty();
    return false;
}

// The points stay and m_next is not reset, so a cookie from before finds no connection instead of
// matching a later sink.
void EventSource::Clear()
{
    for (auto& p : m_points)
        p->Clear();
}

} // namespace platform
