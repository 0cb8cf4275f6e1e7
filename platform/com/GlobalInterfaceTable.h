// The process-wide global interface table. It remembers the apartment that registered each
// entry. A Get from another apartment returns a proxy when one is registered for the interface
// id: the proxy runs each call on the home thread and waits, serving the caller's own queue.
// Interfaces without a proxy are handed back as they are.
#pragma once

#include "platform/com/Apartment.h"
#include "platform/com/Unknown.h"

#include <atomic>
#include <functional>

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

// Makes a proxy for object (an interface pointer of the registered id, as QueryInterface gives it)
// that lives in home; the proxy takes its own reference.
using ProxyFactory = std::function<HRESULT(void* object, const ApartmentRef& home, void** proxy)>;
void RegisterInterfaceProxy(REFIID iid, ProxyFactory factory);
void UnregisterInterfaceProxy(REFIID iid);

// Base of the proxies: holds the target in its home apartment and forwards calls there.
//
//     struct CCalcProxy : platform::CApartmentProxy<ICalc> {
//         using CApartmentProxy::CApartmentProxy;
//         HRESULT Add(LONG a, LONG b, LONG* sum) override {
//             return Call([&](ICalc* target) { return target->Add(a, b, sum); });
//         }
//     };
//     platform::RegisterApartmentProxy<ICalc, CCalcProxy>();
template <class I> class CApartmentProxy : public I {
public:
    CApartmentProxy(I* target, ApartmentRef home) : m_target(target), m_home(std::move(home))
    {
        if (m_target)
            m_target->AddRef();
    }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == __uuidof(I)) {
            *object = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    // The target is released in its home apartment.
    ~CApartmentProxy() override
    {
        I* target = m_target;
        m_target = nullptr;
        if (target)
            PostToApartment(m_home, [target] { target->Release(); });
    }

    // Runs call(target) in the home apartment and waits for its result.
    template <class F> HRESULT Call(F&& call)
    {
        I* target = m_target;
        return CallInApartment(m_home, [&]() -> HRESULT { return call(target); });
    }

    const ApartmentRef& Home() const { return m_home; }

private:
    I* m_target;
    ApartmentRef m_home;
    std::atomic<ULONG> m_references{1};
};

template <class I, class Proxy> void RegisterApartmentProxy()
{
    RegisterInterfaceProxy(__uuidof(I), [](void* object, const ApartmentRef& home, void** proxy) -> HRESULT {
        *proxy = static_cast<I*>(new Proxy(static_cast<I*>(object), home));
        return S_OK;
    });
}

} // namespace platform
