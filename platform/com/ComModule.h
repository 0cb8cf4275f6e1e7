// The library side of COM activation: the module lock count that DllCanUnloadNow tests, the
// class objects of a library's classes, class factories, aggregation and the registration entry
// points. Everything here is compiled into each library that includes it; built with
// zelk_add_com_library, every library keeps its own module object.
//
//     const platform::ComClassEntry kClasses[] = {
//         {&CLSID_Thing, &platform::CreateModuleObject<CThing>, &kThingRegistration, true},
//     };
//     PLATFORM_COM_EXPORT HRESULT DllGetClassObject(REFCLSID c, REFIID i, void** o)
//     { return platform::ModuleGetClassObject(kClasses, c, i, o); }
#pragma once

#include "platform/com/Activation.h"
#include "platform/com/ComObject.h"
#include "platform/com/RegistrationScript.h"

#include <atomic>
#include <new>
#include <span>

// Marks an entry point of a library as exported (libraries are built with hidden visibility).
#define PLATFORM_COM_EXPORT extern "C" __attribute__((visibility("default")))

namespace platform {

// The module object of the library that includes this header.
class ComModule {
public:
    static ComModule& Instance()
    {
        static ComModule module;
        return module;
    }
    LONG Lock() { return ++m_locks; }
    LONG Unlock() { return --m_locks; }
    LONG LockCount() const { return m_locks.load(); }
    // S_OK when no object and no server lock holds the library, else S_FALSE.
    HRESULT CanUnloadNow() const { return m_locks.load() == 0 ? S_OK : S_FALSE; }

private:
    std::atomic<LONG> m_locks{0};
};

// The module handle of the library that holds this code.
inline HMODULE ThisModule()
{
    static const int marker = 0;
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&marker), &module);
    return module;
}

// Holds the module lock for the lifetime of an object.
struct ModuleLock {
    ModuleLock() { ComModule::Instance().Lock(); }
    ModuleLock(const ModuleLock&) : ModuleLock() {}
    ModuleLock& operator=(const ModuleLock&) = default;
    ~ModuleLock() { ComModule::Instance().Unlock(); }
};

// A COM object of the library that can also be aggregated: with an outer object, the interfaces
// delegate QueryInterface, AddRef and Release to it, and only the inner unknown (what the
// factory hands to the outer object) counts this object's references.
template <class First, class... Others> class AggregatableComObject : public First, public Others... {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return m_outer ? m_outer->QueryInterface(iid, object) : m_inner.QueryInterface(iid, object);
    }
    ULONG AddRef() override { return m_outer ? m_outer->AddRef() : m_inner.AddRef(); }
    ULONG Release() override { return m_outer ? m_outer->Release() : m_inner.Release(); }

    // The non-delegating unknown.
    IUnknown* InnerUnknown() { return &m_inner; }
    // Sets the controlling outer object before the first reference is handed out.
    void SetOuter(IUnknown* outer) { m_outer = outer; }
    IUnknown* Outer() const { return m_outer; }

protected:
    AggregatableComObject() : m_inner(*this) {}
    AggregatableComObject(const AggregatableComObject&) = delete;
    AggregatableComObject& operator=(const AggregatableComObject&) = delete;
    virtual ~AggregatableComObject() = default;
    // Answers interfaces beyond the listed ones (as ComObject::FindBaseInterface).
    virtual void* FindBaseInterface(REFIID) { return nullptr; }
    // Runs after construction, before the object is handed out; a failure destroys the object.
    virtual HRESULT FinalConstruct() { return S_OK; }
    // Runs when the last reference goes, before destruction.
    virtual void FinalRelease() {}
    // The end after the last reference: FinalRelease, then deletion. A class whose end has to wait
    // may postpone it and call this later.
    virtual void DestroyObject()
    {
        FinalRelease();
        delete this;
    }

private:
    template <class T> friend HRESULT CreateModuleObject(IUnknown*, REFIID, void**);

    class Inner : public IUnknown {
    public:
        explicit Inner(AggregatableComObject& owner) : m_owner(owner) {}
        HRESULT QueryInterface(REFIID iid, void** object) override
        {
            if (!object)
                return E_POINTER;
            *object = nullptr;
            if (IsEqualIID(iid, IID_IUnknown)) {
                *object = static_cast<IUnknown*>(this);
                AddRef();
                return S_OK;
            }
            void* found = m_owner.template Find<First, Others...>(iid);
            if (!found)
                found = m_owner.FindBaseInterface(iid);
            if (!found)
                return E_NOINTERFACE;
            // Through the interface, so that an aggregated object counts on its outer object.
            static_cast<IUnknown*>(static_cast<First*>(&m_owner))->AddRef();
            *object = found;
            return S_OK;
        }
        ULONG AddRef() override { return ++m_refs; }
        ULONG Release() override
        {
            const ULONG left = --m_refs;
            if (left == 0) {
                m_refs = 1; // guards against re-entry while the object ends
                m_owner.DestroyObject();
            }
            return left;
        }

    private:
        AggregatableComObject& m_owner;
        std::atomic<ULONG> m_refs{0};
    };

    template <class I, class... Rest> void* Find(REFIID iid)
    {
        if (IsEqualIID(iid, __uuidof(I)))
            return static_cast<I*>(this);
        if constexpr (sizeof...(Rest) > 0)
            return Find<Rest...>(iid);
        else
            return nullptr;
    }

    Inner m_inner;
    IUnknown* m_outer = nullptr;
    ModuleLock m_lock;
};

// Creates an object of T (an AggregatableComObject) for a class factory; with outer, only
// IUnknown may be asked for and the inner unknown is returned.
template <class T> HRESULT CreateModuleObject(IUnknown* outer, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer && !IsEqualIID(iid, IID_IUnknown))
        return E_INVALIDARG;
    T* created = new (std::nothrow) T();
    if (!created)
        return E_OUTOFMEMORY;
    created->SetOuter(outer);
    IUnknown* inner = created->InnerUnknown();
    inner->AddRef();
    HRESULT hr = created->FinalConstruct();
    if (SUCCEEDED(hr))
        hr = inner->QueryInterface(iid, object);
    inner->Release();
    return hr;
}

// One creatable class of a library.
struct ComClassEntry {
    const CLSID* clsid;
    HRESULT (*create)(IUnknown* outer, REFIID iid, void** object);
    const ClassRegistration* registration; // null: not registered by the module
    bool aggregatable;
};

// The class factory of one entry; it holds the module lock while it exists.
class ModuleClassFactory : public ComObject<IClassFactory> {
public:
    explicit ModuleClassFactory(const ComClassEntry& entry) : m_entry(entry) {}

    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer && !m_entry.aggregatable)
            return CLASS_E_NOAGGREGATION;
        return m_entry.create(outer, iid, object);
    }
    HRESULT LockServer(BOOL lock) override
    {
        if (lock)
            ComModule::Instance().Lock();
        else
            ComModule::Instance().Unlock();
        return S_OK;
    }

private:
    const ComClassEntry& m_entry;
    ModuleLock m_lock;
};

inline HRESULT ModuleGetClassObject(std::span<const ComClassEntry> classes, REFCLSID clsid, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    for (const ComClassEntry& entry : classes) {
        if (!IsEqualCLSID(*entry.clsid, clsid))
            continue;
        auto* factory = new (std::nothrow) ModuleClassFactory(entry);
        if (!factory)
            return E_OUTOFMEMORY;
        factory->AddRef();
        const HRESULT hr = factory->QueryInterface(iid, object);
        factory->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

// S_OK when no object, no server lock and no hold of the platform (a hosted component in one of
// the library's windows) keeps the library, else S_FALSE.
inline HRESULT ModuleCanUnloadNow()
{
    if (ComModule::Instance().CanUnloadNow() != S_OK)
        return S_FALSE;
    return ModuleHolds(ThisModule()) == 0 ? S_OK : S_FALSE;
}

// Registers the scripts in order (doRegister true) or removes them in reverse order, with
// %MODULE% set to this library's path and the extra replacements; the first failure is returned.
inline HRESULT ModuleUpdateRegistry(std::span<const RegistryScript> scripts, const RegistryReplacements& extra,
                                    bool doRegister)
{
    RegistryReplacements replacements = ModuleReplacements(ThisModule());
    replacements.insert(replacements.end(), extra.begin(), extra.end());
    if (doRegister) {
        for (const RegistryScript& script : scripts) {
            const HRESULT hr = UpdateRegistryFromScript(script, replacements, true);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }
    HRESULT first = S_OK;
    for (auto it = scripts.rbegin(); it != scripts.rend(); ++it) {
        const HRESULT hr = UpdateRegistryFromScript(*it, replacements, false);
        if (FAILED(hr) && SUCCEEDED(first))
            first = hr;
    }
    return first;
}

} // namespace platform
