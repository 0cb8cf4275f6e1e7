/*
 * Keeps at most one pending error description per thread. The side that fails creates an error
 * object, fills it through ICreateErrorInfo and passes its IErrorInfo interface to SetErrorInfo;
 * the caller, on the same thread, collects it with GetErrorInfo, which empties the slot. Both
 * interfaces belong to one object, so the getters read what the setters stored.
 */
#include "platform/com/ErrorInfo.h"

#include "platform/com/ComObject.h"

namespace {

class ErrorObject : public platform::ComObject<IErrorInfo, ICreateErrorInfo> {
public:
    HRESULT GetGUID(GUID* guid) override
    {
        if (!guid)
            return E_INVALIDARG;
        *guid = guid_;
        return S_OK;
    }
    HRESULT GetSource(BSTR* source) override { return CopyOut(source_, source); }
    HRESULT GetDescription(BSTR* description) override { return CopyOut(description_, description); }
    HRESULT GetHelpFile(BSTR* helpFile) override { return CopyOut(helpFile_, helpFile); }
    HRESULT GetHelpContext(DWORD* helpContext) override
    {
        if (!helpContext)
            return E_INVALIDARG;
        *helpContext = helpContext_;
        return S_OK;
    }

    HRESULT SetGUID(REFGUID guid) override
    {
        guid_ = guid;
        return S_OK;
    }
    HRESULT SetSource(LPOLESTR source) override { return CopyIn(source, source_); }
    HRESULT SetDescription(LPOLESTR description) override { return CopyIn(description, description_); }
    HRESULT SetHelpFile(LPOLESTR helpFile) override { return CopyIn(helpFile, helpFile_); }
    HRESULT SetHelpContext(DWORD helpContext) override
    {
        helpContext_ = helpContext;
        return S_OK;
    }

private:
    static HRESULT CopyOut(const CComBSTR& value, BSTR* out)
    {
        if (!out)
            return E_INVALIDARG;
        *out = nullptr;
        // A text that was never set is a success with a null result; without this test it would be
        // reported as out of memory.
        if (!value)
            return S_OK;
        *out = value.Copy();
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    static HRESULT CopyIn(const wchar_t* text, CComBSTR& value)
    {
        value = text;
        // Null text clears the value and succeeds; only a non-null text that leaves no string
        // means the allocation failed.
        return (text && !value) ? E_OUTOFMEMORY : S_OK;
    }

    GUID guid_ = GUID_NULL;
    CComBSTR source_;
    CComBSTR description_;
    CComBSTR helpFile_;
    DWORD helpContext_ = 0;
};

// The calling thread's error information; released when the thread ends.
thread_local CComPtr<IErrorInfo> threadErrorInfo;

} // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** out)
{
    return platform::CreateComObject<ErrorObject>(out);
}

HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info)
{
    if (reserved != 0)
        return E_INVALIDARG;
    // Replaces and releases the previous error; a null info just clears the slot.
    threadErrorInfo = info;
    return S_OK;
}

HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    if (reserved != 0)
        return E_INVALIDARG;
    *out = threadErrorInfo.Detach();
    // Detach passes the slot's own reference to the caller, so a second call gives S_FALSE and
    // null. SUCCEEDED accepts S_FALSE too, so callers must check the pointer.
    return *out ? S_OK : S_FALSE;
}
