// The global interface table and the registry of apartment proxies.
#include "platform/com/GlobalInterfaceTable.h"

#include <map>
#include <mutex>

using namespace platform;

namespace {

struct Entry {
    IUnknown* object = nullptr; // one reference held by the table
    IID iid{};
    ApartmentRef home;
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
        std::lock_guard<std::mutex> lock(m_lock);
        do {
            m_next = m_next + 1 == 0 ? 1 : m_next + 1;
        } while (m_entries.count(m_next));
        m_entries[m_next] = Entry{held, iid, std::move(home)};
        *cookie = m_next;
        return S_OK;
    }

    HRESULT RevokeInterfaceFromGlobal(DWORD cookie) override
    {
        Entry entry;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            auto it = m_entries.find(cookie);
            if (it == m_entries.end())
                return E_INVALIDARG;
            entry = std::move(it->second);
            m_entries.erase(it);
        }
        IUnknown* object = entry.object;
        PostToApartment(entry.home, [object] { object->Release(); });
        return S_OK;
    }

    HRESULT GetInterfaceFromGlobal(DWORD cookie, REFIID iid, void** object) override
    {
        if (!object)
            return E_INVALIDARG;
        *object = nullptr;
        ApartmentRef caller = CurrentApartment();
        if (!caller)
            return CO_E_NOTINITIALIZED;
        Entry entry;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            auto it = m_entries.find(cookie);
            if (it == m_entries.end())
                return E_INVALIDARG;
            entry = it->second;
            entry.object->AddRef();
        }
        // The reference taken here keeps the object alive while it is handed out; it is given
        // back in the home apartment, so that a revocation meanwhile never ends the object on the
        // caller's thread.
        struct Hold {
            Entry& entry;
            ~Hold()
            {
                IUnknown* held = entry.object;
                PostToApartment(entry.home, [held] { held->Release(); });
            }
        } hold{entry};
        if (IsCallerInside(entry.home) || KindOf(entry.home) == ApartmentKind::MultiThreaded)
            return entry.object->QueryInterface(iid, object);
        ProxyFactory factory = FindProxy(iid);
        if (!factory)
            return entry.object->QueryInterface(iid, object);
        if (!IsAlive(entry.home))
            return RPC_E_DISCONNECTED;
        void* target = nullptr;
        HRESULT hr = entry.object->QueryInterface(iid, &target);
        if (FAILED(hr))
            return hr;
        // The proxy takes its own reference.
        hr = factory(target, entry.home, object);
        PostToApartment(entry.home, [target] { static_cast<IUnknown*>(target)->Release(); });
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

private:
    ProxyFactory FindProxy(REFIID iid)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_proxies.find(iid);
        return it == m_proxies.end() ? ProxyFactory() : it->second;
    }

    std::mutex m_lock;
    std::map<DWORD, Entry> m_entries;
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

} // namespace platform
