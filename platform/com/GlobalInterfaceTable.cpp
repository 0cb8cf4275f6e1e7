// The global interface table and the registry of apartment proxies.
#include "platform/com/GlobalInterfaceTable.h"

#include <map>
#include <memory>
#include <mutex>

using namespace platform;

namespace {

struct Entry {
    IUnknown* object = nullptr; // one reference held by the table, given back in home
    IID iid{};
    ApartmentRef home;
    ~Entry()
    {
        IUnknown* held = object;
        if (held)
            PostToApartment(home, [held] { held->Release(); });
    }
};

class CGlobalInterfaceTable : public IGlobalInterfaceTable {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IGlobalInterfaceTable) {
            *object = static_cast<IGlobalInterfaceTable*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The table lives as long as the process.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    HRESULT RegisterInterfaceInGlobal(IUnknown* object, REFIID iid, DWORD* cookie) override
    {
        if (!cookie)
            return E_INVALIDARG;
        *cookie = 0;
        if (!object)
            return E_INVALIDARG;
        ApartmentRef home = CurrentApartment();
        if (!home)
            return CO_E_NOTINITIALIZED;
        IUnknown* held = nullptr;
        // Keep the pointer of the registered interface itself.
        HRESULT hr = object->QueryInterface(iid, reinterpret_cast<void**>(&held));
        if (FAILED(hr) || !held)
            return FAILED(hr) ? hr : E_NOINTERFACE;
        auto entry = std::make_shared<Entry>();
        entry->object = held;
        entry->iid = iid;
        entry->home = std::move(home);
        std::lock_guard<std::mutex> lock(m_lock);
        do {
            m_next = m_next + 1 == 0 ? 1 : m_next + 1;
        } while (m_entries.count(m_next));
        m_entries[m_next] = std::move(entry);
        *cookie = m_next;
        return S_OK;
    }

    HRESULT RevokeInterfaceFromGlobal(DWORD cookie) override
    {
        std::shared_ptr<Entry> entry;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            auto it = m_entries.find(cookie);
            if (it == m_entries.end())
                return E_INVALIDARG;
            entry = std::move(it->second);
            m_entries.erase(it);
        }
        // The table's reference goes once no Get still uses the entry.
        return S_OK;
    }

    HRESULT GetInterfaceFromGlobal(DWORD cookie, REFIID iid, void** object) override
    {
        if (!object)
            return E_INVALIDARG;
        *object = nullptr;
        if (!CurrentApartment())
            return CO_E_NOTINITIALIZED;
        std::shared_ptr<Entry> entry;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            auto it = m_entries.find(cookie);
            if (it == m_entries.end())
                return E_INVALIDARG;
            entry = it->second;
        }
        if (IsCallerInside(entry->home) || KindOf(entry->home) == ApartmentKind::MultiThreaded)
            return entry->object->QueryInterface(iid, object);
        // QueryInterface and AddRef run in the home apartment.
        void* target = nullptr;
        HRESULT hr =
            CallInApartment(entry->home, [&]() -> HRESULT { return entry->object->QueryInterface(iid, &target); });
        if (FAILED(hr))
            return hr;
        if (!HasInterfaceProxy(iid)) {
            *object = target; // handed back as it is
            return hr;
        }
        hr = WrapInterface(target, iid, entry->home, object);
        PostToApartment(entry->home, [target] { static_cast<IUnknown*>(target)->Release(); });
        return hr;
    }

    void SetProxy(REFIID iid, ProxyFactory factory)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (factory)
            m_proxies[iid] = std::move(factory);
        else
            m_proxies.erase(iid);
    }

    ProxyFactory FindProxy(REFIID iid)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_proxies.find(iid);
        return it == m_proxies.end() ? ProxyFactory() : it->second;
    }

private:
    std::mutex m_lock;
    std::map<DWORD, std::shared_ptr<Entry>> m_entries;
    std::map<IID, ProxyFactory> m_proxies;
    DWORD m_next = 0;
};

CGlobalInterfaceTable& Table()
{
    static auto* table = new CGlobalInterfaceTable;
    return *table;
}

} // namespace

namespace platform {

HRESULT CreateStdGlobalInterfaceTable(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    return Table().QueryInterface(iid, object);
}

void RegisterInterfaceProxy(REFIID iid, ProxyFactory factory)
{
    Table().SetProxy(iid, std::move(factory));
}

void UnregisterInterfaceProxy(REFIID iid)
{
    Table().SetProxy(iid, ProxyFactory());
}

bool HasInterfaceProxy(REFIID iid)
{
    return static_cast<bool>(Table().FindProxy(iid));
}

// A proxy that is handed on stands for an object of its manager's home: inside that home (or when
// it is the multithreaded apartment) the object itself is used, elsewhere the proxy serves as it
// is. A proxy wrapped again for the apartment that held it would send the object's calls there,
// where nobody may be serving them. Takes over the reference on manager.
HRESULT HandOnProxy(ProxyManager* manager, void* object, REFIID iid, const ApartmentRef& user, void** out)
{
    HRESULT hr = S_OK;
    const ApartmentRef& home = manager->Home();
    if (home == user || KindOf(home) == ApartmentKind::MultiThreaded) {
        hr = IsAlive(home) ? CallInApartment(home, [&] { return manager->m_identity->QueryInterface(iid, out); })
                           : RPC_E_DISCONNECTED;
    } else {
        static_cast<IUnknown*>(object)->AddRef();
        *out = object;
    }
    manager->Release();
    return hr;
}

HRESULT WrapInterface(void* object, REFIID iid, const ApartmentRef& home, void** out)
{
    return WrapInterfaceFor(object, iid, home, CurrentApartment(), out);
}

HRESULT WrapInterfaceFor(void* object, REFIID iid, const ApartmentRef& home, const ApartmentRef& user, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!object)
        return E_INVALIDARG;
    auto* unknown = static_cast<IUnknown*>(object);
    ProxyFactory factory = Table().FindProxy(iid);
    if (!home || home == user || KindOf(home) == ApartmentKind::MultiThreaded || !factory) {
        unknown->AddRef();
        *out = object;
        return S_OK;
    }
    if (!IsAlive(home))
        return RPC_E_DISCONNECTED;
    IUnknown* identity = nullptr;
    ProxyManager* manager = nullptr;
    ProxyManager* handedOn = nullptr;
    InterfaceProxyBase* proxy = nullptr;
    // The proxy takes its reference on the object in home.
    HRESULT hr = CallInApartment(home, [&]() -> HRESULT {
        const HRESULT queried = unknown->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
        if (FAILED(queried))
            return queried;
        handedOn = dynamic_cast<ProxyManager*>(identity);
        if (handedOn)
            return S_OK;
        manager = new ProxyManager(identity, home);
        proxy = factory(object, manager);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    if (handedOn)
        return HandOnProxy(handedOn, object, iid, user, out);
    manager->AddRef();
    manager->m_proxies[iid] = proxy;
    *out = proxy->Interface();
    return S_OK;
}

ProxyManager::ProxyManager(IUnknown* identity, ApartmentRef home) : m_identity(identity), m_home(std::move(home)) {}

ProxyManager::~ProxyManager()
{
    for (auto& [iid, proxy] : m_proxies)
        delete proxy;
    IUnknown* identity = m_identity;
    PostToApartment(m_home, [identity] { identity->Release(); });
}

ULONG ProxyManager::Release()
{
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT ProxyManager::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (IsEqualIID(iid, IID_IUnknown)) {
        AddRef();
        *object = static_cast<IUnknown*>(this);
        return S_OK;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto found = m_proxies.find(iid);
        if (found != m_proxies.end()) {
            AddRef();
            *object = found->second->Interface();
            return S_OK;
        }
    }
    // Asked in home; the answer gets a proxy of this identity. An interface without a proxy cannot
    // be called from here: it is refused as COM refuses an interface it cannot marshal, since the
    // object itself would run on the caller's thread.
    ProxyFactory factory = Table().FindProxy(iid);
    if (!factory)
        return E_NOINTERFACE;
    void* target = nullptr;
    InterfaceProxyBase* proxy = nullptr;
    HRESULT hr = CallInApartment(m_home, [&]() -> HRESULT {
        const HRESULT queried = m_identity->QueryInterface(iid, &target);
        if (SUCCEEDED(queried)) {
            proxy = factory(target, this);
            static_cast<IUnknown*>(target)->Release();
        }
        return queried;
    });
    if (FAILED(hr))
        return hr;
    std::lock_guard<std::mutex> lock(m_lock);
    auto found = m_proxies.find(iid);
    if (found == m_proxies.end())
        found = m_proxies.emplace(iid, proxy).first;
    else
        delete proxy;
    AddRef();
    *object = found->second->Interface();
    return S_OK;
}

} // namespace platform
