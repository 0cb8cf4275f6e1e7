// The process-wide global interface table. It remembers the apartment that registered each
// entry. A Get from another apartment runs QueryInterface in the home apartment and returns a
// proxy when one is registered for the interface id (WrapInterface); interfaces without a proxy
// are handed back as they are.
#pragma once

#include "platform/com/Apartment.h"
#include "platform/com/Unknown.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>

struct IGlobalInterfaceTable : IUnknown {
    PLATFORM_INTERFACE_ID("00000146-0000-0000-C000-000000000046")
    // Cookies are never 0. CO_E_NOTINITIALIZED when the caller has not initialised COM.
    virtual HRESULT RegisterInterfaceInGlobal(IUnknown* object, REFIID iid, DWORD* cookie) = 0;
    virtual HRESULT RevokeInterfaceFromGlobal(DWORD cookie) = 0;
    virtual HRESULT GetInterfaceFromGlobal(DWORD cookie, REFIID iid, void** object) = 0;
};

inline constexpr CLSID CLSID_StdGlobalInterfaceTable = ::platform::make_guid("00000323-0000-0000-C000-000000000046");
inline constexpr IID IID_IGlobalInterfaceTable = IGlobalInterfaceTable::iid_;

namespace platform {

// The table object (there is one per process). This is what creating CLSID_StdGlobalInterfaceTable
// gives.
HRESULT CreateStdGlobalInterfaceTable(REFIID iid, void** object);

class ProxyManager;

// What a manager keeps of each interface proxy.
class InterfaceProxyBase {
public:
    virtual ~InterfaceProxyBase() = default;
    virtual IUnknown* Interface() = 0;
};

// Makes the proxy of one interface for object (an interface pointer of the registered id, as
// QueryInterface gives it in its home apartment); the proxy takes its own reference on object
// and counts its references on manager.
using ProxyFactory = std::function<InterfaceProxyBase*(void* object, ProxyManager* manager)>;
void RegisterInterfaceProxy(REFIID iid, ProxyFactory factory);
void UnregisterInterfaceProxy(REFIID iid);
bool HasInterfaceProxy(REFIID iid);

// Hands object (an interface pointer of id iid that lives in home) to the calling apartment: the
// object itself when the caller is inside home, when home is the multithreaded apartment or when
// no proxy is registered for iid, else a proxy. A proxy answers QueryInterface for every
// interface of the object that has a proxy (each again a proxy, one identity per object; any other
// is E_NOINTERFACE) and runs every call in home, waiting and serving the caller's queue meanwhile. The caller keeps its
// own reference on object. RPC_E_DISCONNECTED when home has ended.
HRESULT WrapInterface(void* object, REFIID iid, const ApartmentRef& home, void** out);
// The same for use in the apartment user instead of the caller's (an interface pointer that a
// call carries into another apartment). A proxy of this layer is not wrapped again: it reaches its
// object's own apartment as the object itself, any other as it is.
HRESULT WrapInterfaceFor(void* object, REFIID iid, const ApartmentRef& home, const ApartmentRef& user, void** out);

// The identity of the proxies of one object: one IUnknown, one proxy per interface id.
class ProxyManager : public IUnknown {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override;

    const ApartmentRef& Home() const { return m_home; }

private:
    friend HRESULT WrapInterfaceFor(void*, REFIID, const ApartmentRef&, const ApartmentRef&, void**);
    friend HRESULT HandOnProxy(ProxyManager*, void*, REFIID, const ApartmentRef&, void**);
    ProxyManager(IUnknown* identity, ApartmentRef home);
    ~ProxyManager() override;

    IUnknown* m_identity; // the object's IUnknown, released in home
    ApartmentRef m_home;
    std::mutex m_lock;
    std::map<IID, InterfaceProxyBase*> m_proxies;
    std::atomic<ULONG> m_references{0};
};

// Base of the interface proxies: holds the target in its home apartment and forwards calls there.
//
//     struct CCalcProxy : platform::CApartmentProxy<ICalc> {
//         using CApartmentProxy::CApartmentProxy;
//         HRESULT Add(LONG a, LONG b, LONG* sum) override {
//             return Call([&](ICalc* target) { return target->Add(a, b, sum); });
//         }
//     };
//     platform::RegisterApartmentProxy<ICalc, CCalcProxy>();
template <class I> class CApartmentProxy : public I, public InterfaceProxyBase {
public:
    CApartmentProxy(I* target, ProxyManager* manager) : m_target(target), m_manager(manager)
    {
        if (m_target)
            m_target->AddRef();
    }
    // The target is released in its home apartment.
    ~CApartmentProxy() override
    {
        I* target = m_target;
        m_target = nullptr;
        if (target)
            PostToApartment(m_manager->Home(), [target] { target->Release(); });
    }

    IUnknown* Interface() override { return static_cast<I*>(this); }
    HRESULT QueryInterface(REFIID iid, void** object) override { return m_manager->QueryInterface(iid, object); }
    ULONG AddRef() override { return m_manager->AddRef(); }
    ULONG Release() override { return m_manager->Release(); }

protected:
    // Runs call(target) in the home apartment and waits for its result.
    template <class F> HRESULT Call(F&& call)
    {
        I* target = m_target;
        return CallInApartment(m_manager->Home(), [&]() -> HRESULT { return call(target); });
    }

    // An interface pointer of the calling apartment handed into the home apartment: wrapped for
    // use there (the result holds its own reference).
    template <class X> CComPtr<X> In(X* pointer)
    {
        CComPtr<X> wrapped;
        if (!pointer)
            return wrapped;
        X* raw = nullptr;
        if (SUCCEEDED(WrapInterfaceFor(pointer, __uuidof(X), CurrentApartment(), m_manager->Home(),
                                       reinterpret_cast<void**>(&raw))))
            wrapped.Attach(raw);
        return wrapped;
    }
    // An interface pointer that the home apartment handed out: replaced by one for the caller.
    template <class X> HRESULT Out(HRESULT hr, X** pointer)
    {
        if (FAILED(hr) || !pointer || !*pointer)
            return hr;
        X* raw = *pointer;
        *pointer = nullptr;
        const HRESULT wrapped = WrapInterface(raw, __uuidof(X), m_manager->Home(), reinterpret_cast<void**>(pointer));
        PostToApartment(m_manager->Home(), [raw] { raw->Release(); });
        return FAILED(wrapped) ? wrapped : hr;
    }

    const ApartmentRef& Home() const { return m_manager->Home(); }

private:
    I* m_target;
    ProxyManager* m_manager;
};

template <class I, class Proxy> void RegisterApartmentProxy()
{
    RegisterInterfaceProxy(__uuidof(I), [](void* object, ProxyManager* manager) -> InterfaceProxyBase* {
        return new Proxy(static_cast<I*>(object), manager);
    });
}

} // namespace platform
