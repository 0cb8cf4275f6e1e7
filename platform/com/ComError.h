// _com_error: the exception of the compiler's COM support, an HRESULT with its error information.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/ErrorInfo.h"

#include <string>

class _com_error {
public:
    // Keeps the error information; takes over the caller's reference unless addRef is true.
    explicit _com_error(HRESULT hr, IErrorInfo* info = nullptr, bool addRef = false) noexcept;
    _com_error(const _com_error& other) noexcept;
    _com_error& operator=(const _com_error& other) noexcept;
    virtual ~_com_error();

    HRESULT Error() const noexcept { return hr_; }
    WORD WCode() const noexcept;
    // The error information with a new reference for the caller (null when there is none).
    IErrorInfo* ErrorInfo() const noexcept;
    // From the error information; null texts when there is none.
    _bstr_t Description() const;
    _bstr_t Source() const;
    _bstr_t HelpFile() const;
    DWORD HelpContext() const;
    ::GUID GUID() const;
    // The standard message of the HRESULT: the system's message text without its line end;
    // "IDispatch error #N" (N = hr - 0x80040200) for 0x80040201 to 0x8004FFFF, otherwise
    // "Unknown error 0x" and the HRESULT in upper-case hexadecimal.
    const wchar_t* ErrorMessage() const;

    static HRESULT WCodeToHRESULT(WORD code) noexcept;
    static WORD HRESULTToWCode(HRESULT hr) noexcept;

private:
    HRESULT hr_;
    IErrorInfo* info_;
    mutable std::wstring message_;
};

// Throws _com_error(hr).
[[noreturn]] void _com_issue_error(HRESULT hr);
// Throws _com_error(hr) with the calling thread's error information.
[[noreturn]] void _com_issue_errorex(HRESULT hr, IUnknown* object, REFIID iid);
// Throws _com_error(hr, info), taking over the reference.
[[noreturn]] void _com_raise_error(HRESULT hr, IErrorInfo* info = nullptr);

// Raises a failed result of a COM call as its _com_error; a success passes.
inline void ThrowIfFailed(HRESULT hr)
{
    if (FAILED(hr))
        _com_issue_error(hr);
}
