// Late-bound calls on an IDispatch by member name: the dispatch id of the name, then Invoke with
// the arguments in declaration order (they are handed over last first).
//
//     CComDispatchDriver plot(dispatch);
//     CComVariant channel;
//     plot.GetPropertyByName(L"Channel", &index, 1, &channel);
//     CComDispatchDriver(channel.pdispVal).Invoke1(L"AddYNow", &value);
#pragma once

#include "platform/com/Variant.h"

#include <vector>

class CComDispatchDriver {
public:
    CComDispatchDriver(IDispatch* dispatch = nullptr) : p(dispatch) {}

    HRESULT GetIDOfName(LPCOLESTR name, DISPID* dispid) const
    {
        if (!p)
            return E_POINTER;
        if (!name || !dispid)
            return E_INVALIDARG;
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        return p->GetIDsOfNames(IID_NULL, names, 1, 0, dispid);
    }
    // A property read, with its arguments (an indexed property).
    HRESULT GetPropertyByName(LPCOLESTR name, const VARIANT* arguments, UINT count, VARIANT* result) const
    {
        return CallByName(name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, arguments, count, result);
    }
    HRESULT GetPropertyByName(LPCOLESTR name, VARIANT* result) const
    {
        return GetPropertyByName(name, nullptr, 0, result);
    }
    HRESULT Invoke0(LPCOLESTR name, VARIANT* result = nullptr) const
    {
        return CallByName(name, DISPATCH_METHOD, nullptr, 0, result);
    }
    HRESULT Invoke1(LPCOLESTR name, const VARIANT* argument, VARIANT* result = nullptr) const
    {
        return CallByName(name, DISPATCH_METHOD, argument, 1, result);
    }
    HRESULT Invoke2(LPCOLESTR name, const VARIANT* first, const VARIANT* second, VARIANT* result = nullptr) const
    {
        const VARIANT arguments[] = {*first, *second};
        return CallByName(name, DISPATCH_METHOD, arguments, 2, result);
    }
    HRESULT InvokeN(LPCOLESTR name, const VARIANT* arguments, UINT count, VARIANT* result = nullptr) const
    {
        return CallByName(name, DISPATCH_METHOD, arguments, count, result);
    }

    IDispatch* p;

private:
    HRESULT CallByName(LPCOLESTR name, WORD flags, const VARIANT* arguments, UINT count, VARIANT* result) const
    {
        DISPID dispid = DISPID_UNKNOWN;
        HRESULT hr = GetIDOfName(name, &dispid);
        if (FAILED(hr))
            return hr;
        if (count && !arguments)
            return E_INVALIDARG;
        // The callee sees the arguments last first; they stay the caller's.
        std::vector<VARIANT> reversed;
        for (UINT i = count; i > 0; --i)
            reversed.push_back(arguments[i - 1]);
        DISPPARAMS params;
        params.rgvarg = reversed.empty() ? nullptr : reversed.data();
        params.cArgs = count;
        if (result)
            VariantClear(result);
        return p->Invoke(dispid, IID_NULL, 0, flags, &params, result, nullptr, nullptr);
    }
};
