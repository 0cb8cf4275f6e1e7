// Event sinks of the ATL kind: a class derives from IDispEventImpl<id, T, &events> once per
// control and event interface it listens to, and lists its handlers in a sink map:
//
//     class CView : public IDispEventImpl<201, CView, &DIID_DWebBrowserEvents2, &LIBID_Browser, 1, 0> {
//         BEGIN_SINK_MAP(CView)
//         SINK_ENTRY_EX(201, DIID_DWebBrowserEvents2, 250, OnBeforeNavigate2)
//         END_SINK_MAP()
//         void OnBeforeNavigate2(IDispatch*, VARIANT* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
//                                VARIANT_BOOL* cancel);
//     };
//
// There are no type libraries: a handler's argument list is the one its declaration gives, and each
// event argument is converted to it (VARIANT* takes the argument itself, a pointer to a scalar or
// to a text takes a by-reference argument of that type, anything else a converted copy). A sink
// with the interface IID_NULL listens to the control's default events (IProvideClassInfo2); its
// entries are SINK_ENTRY (id, dispid, handler). AtlAdviseSinkMap (platform/ui/AxHost.h) connects
// the sinks of a dialog to its hosted controls.
#pragma once

#include "platform/com/ConnectionPoints.h"

#include <cstddef>
#include <cstring>
#include <span>
#include <tuple>
#include <type_traits>

namespace platform {

// What every sink of a class shares: its control id, its interface, its connection.
class DispEventBase : public IDispatch {
public:
    DispEventBase(UINT id, const IID* iid) : m_nControlID(id), m_piid(iid) {}
    virtual ~DispEventBase() = default;

    // The sink lives inside its owner and is not counted.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
            (!IsEqualIID(m_iid, IID_NULL) && IsEqualIID(iid, m_iid)) ||
            (IsEqualIID(m_iid, IID_NULL) && IsEqualIID(iid, *m_piid) && !IsEqualIID(iid, IID_NULL))) {
            *object = static_cast<IDispatch*>(this);
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    // Connects the sink to the control's events: the given interface, or the control's default
    // events for IID_NULL. Fails when the sink is connected already.
    HRESULT DispEventAdvise(IUnknown* control, const IID* iid = nullptr);
    HRESULT DispEventUnadvise(IUnknown* control, const IID* iid = nullptr);
    bool IsAdvised() const { return m_dwEventCookie != 0; }

    UINT m_nControlID;
    const IID* m_piid;
    IID m_iid = IID_NULL; // the interface connected to
    DWORD m_dwEventCookie = 0;
};

// Marks the sink of one control and interface inside a class with several sinks.
template <UINT nID, const IID* piid> class DispEventLocator : public DispEventBase {
public:
    DispEventLocator() : DispEventBase(nID, piid) {}
};

// One entry of a sink map.
template <class T> struct SinkMapEntry {
    UINT controlId;
    const IID* iid;
    DISPID dispid;
    DispEventBase* (*locate)(T*);
    HRESULT (*invoke)(T*, DISPPARAMS*);
};

// Reads the argument at position index (declaration order) for a parameter of type P.
template <class P> struct EventArgument;

template <> struct EventArgument<VARIANT*> {
    static HRESULT Get(VARIANT& arg, VARIANT*& out)
    {
        out = (arg.vt == (VT_BYREF | VT_VARIANT)) ? arg.pvarVal : &arg;
        return out ? S_OK : E_POINTER;
    }
};

// By-reference arguments of a scalar, text or interface type.
template <class V, VARTYPE vt> struct ReferenceArgument {
    static HRESULT Get(VARIANT& arg, V*& out)
    {
        if (arg.vt != (VT_BYREF | vt) || !arg.byref)
            return DISP_E_TYPEMISMATCH;
        out = static_cast<V*>(arg.byref);
        return S_OK;
    }
};
// VARIANT_BOOL is a SHORT: a flag by reference or a 16-bit integer by reference.
template <> struct EventArgument<SHORT*> {
    static HRESULT Get(VARIANT& arg, SHORT*& out)
    {
        if ((arg.vt != (VT_BYREF | VT_BOOL) && arg.vt != (VT_BYREF | VT_I2)) || !arg.byref)
            return DISP_E_TYPEMISMATCH;
        out = static_cast<SHORT*>(arg.byref);
        return S_OK;
    }
};
template <> struct EventArgument<LONG*> : ReferenceArgument<LONG, VT_I4> {
};
template <> struct EventArgument<double*> : ReferenceArgument<double, VT_R8> {
};
template <> struct EventArgument<BSTR*> : ReferenceArgument<BSTR, VT_BSTR> {
};
template <> struct EventArgument<IDispatch**> : ReferenceArgument<IDispatch*, VT_DISPATCH> {
};

// Converted copies; the text and interface are borrowed from the argument for the call.
template <class V, VARTYPE vt> struct ValueArgument {
    static HRESULT Get(VARIANT& arg, V& out)
    {
        VARIANT converted;
        VariantInit(&converted);
        const HRESULT hr = VariantChangeType(&converted, &arg, 0, vt);
        if (FAILED(hr))
            return hr;
        std::memcpy(&out, &converted.llVal, sizeof(V));
        return S_OK;
    }
};
// A 16-bit integer, or a VARIANT_BOOL (-1 for true).
template <> struct EventArgument<SHORT> : ValueArgument<SHORT, VT_I2> {
};
template <> struct EventArgument<LONG> : ValueArgument<LONG, VT_I4> {
};
template <> struct EventArgument<double> : ValueArgument<double, VT_R8> {
};
template <> struct EventArgument<float> : ValueArgument<float, VT_R4> {
};
template <> struct EventArgument<bool> {
    static HRESULT Get(VARIANT& arg, bool& out)
    {
        VARIANT_BOOL value = VARIANT_FALSE;
        const HRESULT hr = ValueArgument<VARIANT_BOOL, VT_BOOL>::Get(arg, value);
        out = value != VARIANT_FALSE;
        return hr;
    }
};
template <> struct EventArgument<BSTR> {
    static HRESULT Get(VARIANT& arg, BSTR& out)
    {
        VARIANT value;
        const HRESULT hr = VariantDereference(arg, value);
        if (FAILED(hr) || value.vt != VT_BSTR)
            return FAILED(hr) ? hr : DISP_E_TYPEMISMATCH;
        out = value.bstrVal;
        return S_OK;
    }
};
template <> struct EventArgument<IDispatch*> {
    static HRESULT Get(VARIANT& arg, IDispatch*& out)
    {
        VARIANT value;
        const HRESULT hr = VariantDereference(arg, value);
        if (FAILED(hr) || (value.vt != VT_DISPATCH && value.vt != VT_UNKNOWN && value.vt != VT_EMPTY))
            return FAILED(hr) ? hr : DISP_E_TYPEMISMATCH;
        out = value.vt == VT_EMPTY ? nullptr : value.pdispVal;
        return S_OK;
    }
};

template <auto F> struct EventInvoker;

template <class C, class R, class... P, R (C::*F)(P...)> struct EventInvoker<F> {
    // object: the sink class, C or a class derived from it.
    template <class T> static HRESULT Invoke(T* object, DISPPARAMS* params)
    {
        if (!params || params->cArgs != sizeof...(P) || (sizeof...(P) > 0 && !params->rgvarg))
            return DISP_E_BADPARAMCOUNT;
        return Call(object, params, std::index_sequence_for<P...>{});
    }

private:
    template <std::size_t... I> static HRESULT Call(C* object, DISPPARAMS* params, std::index_sequence<I...>)
    {
        std::tuple<std::remove_cv_t<P>...> values{};
        HRESULT hr = S_OK;
        // Declaration order: argument I is rgvarg[count - 1 - I].
        ((SUCCEEDED(hr) ? (hr = EventArgument<std::remove_cv_t<P>>::Get(params->rgvarg[sizeof...(P) - 1 - I],
                                                                        std::get<I>(values)))
                        : hr),
         ...);
        if (FAILED(hr))
            return hr;
        (object->*F)(std::get<I>(values)...);
        return S_OK;
    }
};

} // namespace platform

// The sink of the control nID for the events *piid (IID_NULL: the control's default events).
template <UINT nID, class T, const IID* piid = &IID_NULL, const GUID* plibid = &GUID_NULL, WORD wMajor = 0,
          WORD wMinor = 0>
class IDispEventImpl : public platform::DispEventLocator<nID, piid> {
public:
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Calls the handlers of the sink map for this control, interface and event.
    HRESULT Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override
    {
        T* owner = static_cast<T*>(this);
        for (const platform::SinkMapEntry<T>& entry : T::_GetSinkMap()) {
            if (entry.controlId != nID || entry.dispid != dispid || !IsEqualIID(*entry.iid, *piid))
                continue;
            if (entry.locate(owner) != static_cast<platform::DispEventBase*>(this))
                continue;
            const HRESULT hr = entry.invoke(owner, params);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }
};

#define BEGIN_SINK_MAP(theClass)                                                                                       \
    using _atl_sink_class = theClass;                                                                                  \
    static std::span<const ::platform::SinkMapEntry<theClass>> _GetSinkMap()                                           \
    {                                                                                                                  \
        static const ::platform::SinkMapEntry<theClass> entries[] = {
#define SINK_ENTRY_EX(id, iid, dispid, fn)                                                                             \
    {id, &iid, dispid,                                                                                                 \
     +[](_atl_sink_class* object) -> ::platform::DispEventBase* {                                                      \
         return static_cast<::platform::DispEventLocator<id, &iid>*>(object);                                          \
     },                                                                                                                \
     &::platform::EventInvoker<&_atl_sink_class::fn>::template Invoke<_atl_sink_class>},
#define SINK_ENTRY(id, dispid, fn) SINK_ENTRY_EX(id, IID_NULL, dispid, fn)
#define END_SINK_MAP()                                                                                                 \
    {                                                                                                                  \
        0, nullptr, 0, nullptr, nullptr                                                                                \
    }                                                                                                                  \
    }                                                                                                                  \
    ;                                                                                                                  \
    return std::span<const ::platform::SinkMapEntry<_atl_sink_class>>(entries, std::size(entries) - 1);                \
    }
