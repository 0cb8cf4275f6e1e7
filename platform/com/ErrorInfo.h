// COM error information: the error object and the calling thread's current error information.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"

struct IErrorInfo : IUnknown {
    PLATFORM_INTERFACE_ID("1CF2B120-547D-101B-8E65-08002B2BD119")
    virtual HRESULT GetGUID(GUID* guid) = 0;
    virtual HRESULT GetSource(BSTR* source) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;
    virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
    virtual HRESULT GetHelpContext(DWORD* helpContext) = 0;
};

struct ICreateErrorInfo : IUnknown {
    PLATFORM_INTERFACE_ID("22F03340-547D-101B-8E65-08002B2BD119")
    virtual HRESULT SetGUID(REFGUID guid) = 0;
    virtual HRESULT SetSource(LPOLESTR source) = 0;
    virtual HRESULT SetDescription(LPOLESTR description) = 0;
    virtual HRESULT SetHelpFile(LPOLESTR helpFile) = 0;
    virtual HRESULT SetHelpContext(DWORD helpContext) = 0;
};

inline constexpr IID IID_IErrorInfo = IErrorInfo::iid_;
inline constexpr IID IID_ICreateErrorInfo = ICreateErrorInfo::iid_;

// A new, empty error object (it answers IErrorInfo and ICreateErrorInfo).
HRESULT CreateErrorInfo(ICreateErrorInfo** out);
// Replaces the calling thread's error information (null clears it). reserved must be 0.
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
// Hands over the calling thread's error information and clears it; S_FALSE (and null) when
// there is none.
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** out);
