// IDispatch: the base of dual interfaces, and late binding by name (GetIDsOfNames and Invoke) for
// the objects that offer it. There are no type libraries: GetTypeInfoCount answers 0. An interface
// that derives from IDispatch and offers no late binding keeps the defaults, which know no name.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"

struct VARIANT;
using VARIANTARG = VARIANT;
struct ITypeInfo;

using DISPID = LONG;
using MEMBERID = DISPID;

constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_PROPERTYPUT = -3;

// Invoke kinds (combinable: a parameterised property may be read as a method).
constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

// The arguments of a call, the last argument first in rgvarg.
struct DISPPARAMS {
    VARIANTARG* rgvarg = nullptr;
    DISPID* rgdispidNamedArgs = nullptr;
    UINT cArgs = 0;
    UINT cNamedArgs = 0;
};

struct EXCEPINFO {
    WORD wCode = 0;
    WORD wReserved = 0;
    BSTR bstrSource = nullptr;
    BSTR bstrDescription = nullptr;
    BSTR bstrHelpFile = nullptr;
    DWORD dwHelpContext = 0;
    void* pvReserved = nullptr;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO*) = nullptr;
    SCODE scode = 0;
};

constexpr HRESULT DISP_E_UNKNOWNINTERFACE = hresult(0x80020001u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = hresult(0x80020003u);
constexpr HRESULT DISP_E_PARAMNOTFOUND = hresult(0x80020004u);
constexpr HRESULT DISP_E_UNKNOWNNAME = hresult(0x80020006u);
constexpr HRESULT DISP_E_NONAMEDARGS = hresult(0x80020007u);
constexpr HRESULT DISP_E_EXCEPTION = hresult(0x80020009u);
constexpr HRESULT DISP_E_BADINDEX = hresult(0x8002000Bu);
constexpr HRESULT DISP_E_BADPARAMCOUNT = hresult(0x8002000Eu);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = hresult(0x8002000Fu);

struct IDispatch : IUnknown {
    PLATFORM_INTERFACE_ID("00020400-0000-0000-C000-000000000046")
    virtual HRESULT GetTypeInfoCount(UINT* count)
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    virtual HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info)
    {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    // The dispatch ids of a member name (names[0]) and of its argument names; names are compared
    // without case. DISP_E_UNKNOWNNAME (ids DISPID_UNKNOWN) for a name the object does not know.
    virtual HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
    {
        if (!names || !ids)
            return E_POINTER;
        for (UINT i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    virtual HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
    {
        return DISP_E_MEMBERNOTFOUND;
    }
};

using LPDISPATCH = IDispatch*;
inline constexpr IID IID_IDispatch = IDispatch::iid_;
inline constexpr IID IID_NULL = GUID_NULL;
