// Connection points: how an object with events hands them to the sinks that its clients advise,
// and the object's default source interface (IProvideClassInfo2). EventSource is the part that an
// object with events keeps: one connection point per event interface, and Fire, which calls every
// sink of an interface with IDispatch::Invoke in the order they were advised.
#pragma once

#include "platform/com/ComObject.h"
#include "platform/com/Variant.h"

#include <memory>
#include <vector>

struct IConnectionPointContainer;

struct IConnectionPoint : IUnknown {
    PLATFORM_INTERFACE_ID("B196B286-BAB4-101A-B69C-00AA00341D07")
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    // The sink must answer the event interface (or IDispatch); cookie identifies the connection.
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;
};

struct IConnectionPointContainer : IUnknown {
    PLATFORM_INTERFACE_ID("B196B284-BAB4-101A-B69C-00AA00341D07")
    // CONNECT_E_NOCONNECTION for an interface the object has no events of.
    virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;
};

constexpr DWORD GUIDKIND_DEFAULT_SOURCE_DISP_IID = 1;

struct IProvideClassInfo2 : IUnknown {
    PLATFORM_INTERFACE_ID("A6BC3AC0-DBAA-11CE-9DE3-00AA004BB851")
    // GUIDKIND_DEFAULT_SOURCE_DISP_IID: the interface of the object's default events.
    virtual HRESULT GetGUID(DWORD kind, GUID* guid) = 0;
};

inline constexpr IID IID_IConnectionPoint = IConnectionPoint::iid_;
inline constexpr IID IID_IConnectionPointContainer = IConnectionPointContainer::iid_;
inline constexpr IID IID_IProvideClassInfo2 = IProvideClassInfo2::iid_;

constexpr HRESULT CONNECT_E_NOCONNECTION = hresult(0x80040200u);
constexpr HRESULT CONNECT_E_ADVISELIMIT = hresult(0x80040201u);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = hresult(0x80040202u);

// Connects sink to the events iid of object: S_OK with the cookie for AtlUnadvise.
HRESULT AtlAdvise(IUnknown* object, IUnknown* sink, REFIID iid, DWORD* cookie);
HRESULT AtlUnadvise(IUnknown* object, REFIID iid, DWORD cookie);

namespace platform {

// The events of one object. The object answers IConnectionPointContainer by forwarding
// FindConnectionPoint here. Its connection points are parts of the object: a reference to one
// is a reference to the owner, and they live as long as the source.
class EventSource {
public:
    // owner: the object's IUnknown (not referenced by the source itself).
    EventSource(IUnknown* owner, std::vector<IID> interfaces);
    ~EventSource();
    EventSource(const EventSource&) = delete;
    EventSource& operator=(const EventSource&) = delete;

    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point);
    // Calls Invoke(dispid, DISPATCH_METHOD) on every sink of the interface, in the order they were
    // advised; arguments in the order of the event's declaration (they are handed over last first).
    // A by-reference argument points at the caller's value, which a sink may change. A sink that a
    // call unadvises is skipped from then on; one advised during the call gets the next event.
    void Fire(REFIID iid, DISPID dispid, const std::vector<CComVariant>& arguments);
    // Whether the interface has a sink now.
    bool HasSinks(REFIID iid) const;
    // Drops every sink (the object ends).
    void Clear();

private:
    class Point;
    std::vector<std::unique_ptr<Point>> m_points;
};

} // namespace platform
