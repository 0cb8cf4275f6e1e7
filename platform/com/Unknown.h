// IUnknown, interface identifiers and the COM smart pointers.
#pragma once

#include "platform/com/Guid.h"

#include <memory>
#include <type_traits>
#include <utility>

#define STDMETHODCALLTYPE
#define STDMETHOD(name) virtual HRESULT name
#define STDMETHOD_(type, name) virtual type name
#define STDMETHODIMP HRESULT
#define STDMETHODIMP_(type) type

// Declares the interface identifier of an interface class: PLATFORM_INTERFACE_ID("xxxxxxxx-....").
#define PLATFORM_INTERFACE_ID(text) static constexpr GUID iid_ = ::platform::make_guid(text);

namespace platform {
// Reference and const are stripped first, so __uuidof(const X&) and __uuidof(X) name the same
// static iid_. The returned reference stays valid for the whole run.
template <class T> constexpr const GUID& uuid_of()
{
    return std::remove_cv_t<std::remove_reference_t<T>>::iid_;
}
} // namespace platform

// Takes a type, not an expression. A class without its own PLATFORM_INTERFACE_ID inherits iid_
// from its base, so the result would then be the identifier of the base interface.
#define __uuidof(T) (::platform::uuid_of<T>())

struct IUnknown {
    PLATFORM_INTERFACE_ID("00000000-0000-0000-C000-000000000046")
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

    // Typed shortcut that derives the identifier from Q. A derived class that declares its own
    // QueryInterface hides this overload by name lookup, which is why the smart pointers below
    // call the two-argument form.
    template <class Q> HRESULT QueryInterface(Q** object)
    {
        return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(object));
    }

protected:
    // Protected, so deleting through an interface pointer does not compile outside the hierarchy;
    // an object's life ends through Release.
    virtual ~IUnknown() = default;
};

using LPUNKNOWN = IUnknown*;
inline constexpr IID IID_IUnknown = IUnknown::iid_;

// Holds one reference to an interface.
template <class T> class CComPtr {
public:
    CComPtr() noexcept = default;
    CComPtr(std::nullptr_t) noexcept {}
    // Takes an additional reference and leaves the caller's own one alone. A pointer whose
    // reference should be handed over goes through Attach instead.
    CComPtr(T* p) noexcept : p(p)
    {
        if (p)
            p->AddRef();
    }
    CComPtr(const CComPtr& other) noexcept : CComPtr(other.p) {}
    CComPtr(CComPtr&& other) noexcept : p(std::exchange(other.p, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    CComPtr(const CComPtr<U>& other) noexcept : CComPtr(static_cast<T*>(other.p))
    {
    }
    ~CComPtr() { Release(); }

    // The new object gains its reference before the old one loses its own, since releasing the old
    // object could otherwise destroy the new one. p is switched before Release, so code running
    // inside that call already sees the new pointer.
    CComPtr& operator=(T* other) noexcept
    {
        if (other != p) {
            if (other)
                other->AddRef();
            T* old = std::exchange(p, other);
            if (old)
                old->Release();
        }
        return *this;
    }
    CComPtr& operator=(const CComPtr& other) noexcept { return *this = other.p; }
    CComPtr& operator=(CComPtr&& other) noexcept
    {
        // std::addressof is needed because operator& of this class releases the held reference.
        // The self test keeps Release from dropping the pointer that is about to be moved.
        if (this != std::addressof(other)) {
            Release();
            p = std::exchange(other.p, nullptr);
        }
        return *this;
    }
    CComPtr& operator=(std::nullptr_t) noexcept
    {
        Release();
        return *this;
    }

    operator T*() const noexcept { return p; }
    T* operator->() const noexcept { return p; }
    T& operator*() const noexcept { return *p; }
    // Address for an out parameter; the held reference is released first.
    T** operator&() noexcept
    {
        Release();
        return &p;
    }
    bool operator!() const noexcept { return p == nullptr; }
    bool operator==(const T* other) const noexcept { return p == other; }
    bool operator!=(const T* other) const noexcept { return p != other; }
    bool operator==(std::nullptr_t) const noexcept { return p == nullptr; }
    bool operator!=(std::nullptr_t) const noexcept { return p != nullptr; }

    // p becomes null before the object is released, so a destructor that reaches back to this
    // holder finds it empty and a second Release does nothing.
    void Release() noexcept
    {
        if (T* old = std::exchange(p, nullptr))
            old->Release();
    }
    // Takes over a reference the caller already owns, without AddRef.
    void Attach(T* other) noexcept
    {
        Release();
        p = other;
    }
    // Hands the reference out without releasing it; the caller then owes the Release.
    T* Detach() noexcept { return std::exchange(p, nullptr); }
    // The receiver gets a reference of its own. An empty holder yields a null pointer and S_OK.
    HRESULT CopyTo(T** out) const noexcept
    {
        if (!out)
            return E_POINTER;
        *out = p;
        if (p)
            p->AddRef();
        return S_OK;
    }
    template <class Q> HRESULT QueryInterface(Q** out) const noexcept
    {
        if (!p)
            return E_POINTER;
        return p->QueryInterface(__uuidof(Q), reinterpret_cast<void**>(out));
    }
    // COM identity: an object answers a query for IUnknown with the same pointer whichever
    // interface is asked. Two different interface pointers of one object therefore compare equal
    // here, though operator== would tell them apart.
    bool IsEqualObject(IUnknown* other) const noexcept
    {
        if (!p && !other)
            return true;
        if (!p || !other)
            return false;
        CComPtr<IUnknown> a, b;
        p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
        other->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
        return a.p == b.p;
    }

    T* p = nullptr;
};

// A CComPtr filled by QueryInterface from any interface.
template <class T> class CComQIPtr : public CComPtr<T> {
public:
    CComQIPtr() noexcept = default;
    CComQIPtr(std::nullptr_t) noexcept {}
    CComQIPtr(T* p) noexcept : CComPtr<T>(p) {}
    CComQIPtr(const CComQIPtr& other) noexcept : CComPtr<T>(other.p) {}
    // QueryInterface returns a counted pointer, so it goes straight into p without another AddRef.
    // The HRESULT is dropped, and callers test the pointer instead. U equal to T is excluded, so
    // that case takes the plain AddRef constructor.
    template <class U, class = std::enable_if_t<!std::is_same_v<U, T>>> CComQIPtr(U* other) noexcept
    {
        if (other)
            other->QueryInterface(__uuidof(T), reinterpret_cast<void**>(&this->p));
    }
    template <class U, class = std::enable_if_t<!std::is_same_v<U, T>>>
    CComQIPtr(const CComPtr<U>& other) noexcept : CComQIPtr(other.p)
    {
    }
    CComQIPtr& operator=(const CComQIPtr& other) noexcept
    {
        CComPtr<T>::operator=(other.p);
        return *this;
    }
    CComQIPtr& operator=(T* other) noexcept
    {
        CComPtr<T>::operator=(other);
        return *this;
    }
    // The query runs into a temporary while the old reference is still held, so other may be an
    // object that only the current pointer keeps alive.
    template <class U, class = std::enable_if_t<!std::is_same_v<U, T>>> CComQIPtr& operator=(U* other) noexcept
    {
        CComQIPtr fresh(other);
        CComPtr<T>::operator=(std::move(fresh));
        return *this;
    }
};
