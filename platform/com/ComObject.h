// Reference counting and QueryInterface for the platform's own COM objects.
#pragma once

#include "platform/com/Unknown.h"

#include <atomic>
#include <new>
#include <utility>

namespace platform {

// Implements IUnknown for a class that derives from the listed interfaces. The object starts with
// no reference and deletes itself when the last one is released. Interfaces that a listed
// interface derives from (other than IUnknown) are answered by overriding FindBaseInterface.
template <class First, class... Others> class ComObject : public First, public Others... {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        void* found = nullptr;
        if (IsEqualIID(iid, IID_IUnknown))
            found = static_cast<IUnknown*>(static_cast<First*>(this));
        else
            found = Find<First, Others...>(iid);
        if (!found)
            found = FindBaseInterface(iid);
        if (!found)
            return E_NOINTERFACE;
        AddRef();
        *object = found;
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    virtual ~ComObject() = default;
    virtual void* FindBaseInterface(REFIID) { return nullptr; }

private:
    template <class I, class... Rest> void* Find(REFIID iid)
    {
        if (IsEqualIID(iid, __uuidof(I)))
            return static_cast<I*>(this);
        if constexpr (sizeof...(Rest) > 0)
            return Find<Rest...>(iid);
        else
            return nullptr;
    }

    std::atomic<ULONG> refs_{0};
};

// Creates an object of a ComObject class and hands out its first reference.
template <class T, class I, class... Args> HRESULT CreateComObject(I** out, Args&&... args)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    T* object = new (std::nothrow) T(std::forward<Args>(args)...);
    if (!object)
        return E_OUTOFMEMORY;
    object->AddRef();
    const HRESULT hr = object->QueryInterface(__uuidof(I), reinterpret_cast<void**>(out));
    object->Release();
    return hr;
}

} // namespace platform
