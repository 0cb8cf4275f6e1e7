/*
 * Carries a failed HRESULT as a C++ exception, together with an optional IErrorInfo on which each
 * exception object holds its own reference. The throwing functions at the end hand their reference
 * to the constructor; copies add one and the destructor gives one back. Description, source and
 * help data are fetched from that object on request, while the message text is built from the
 * HRESULT at first use and cached.
 */
#include "platform/com/ComError.h"

#include "platform/win32/ErrorMessages.h"
#include "platform/win32/NumberText.h"

#include <cstdio>

_com_error::_com_error(HRESULT hr, IErrorInfo* info, bool addRef) noexcept : hr_(hr), info_(info)
{
    if (info_ && addRef)
        info_->AddRef();
}

_com_error::_com_error(const _com_error& other) noexcept : hr_(other.hr_), info_(other.info_)
{
    if (info_)
        info_->AddRef();
}

_com_error& _com_error::operator=(const _com_error& other) noexcept
{
    if (this != &other) {
        // AddRef comes before Release because both objects may share one IErrorInfo, whose last
        // reference could otherwise go too early.
        if (other.info_)
            other.info_->AddRef();
        if (info_)
            info_->Release();
        hr_ = other.hr_;
        info_ = other.info_;
        // The cached text belongs to the old HRESULT, so the next ErrorMessage call must build it
        // anew.
        message_.clear();
    }
    return *this;
}

_com_error::~_com_error()
{
    if (info_)
        info_->Release();
}

WORD _com_error::WCode() const noexcept
{
    return HRESULTToWCode(hr_);
}

IErrorInfo* _com_error::ErrorInfo() const noexcept
{
    if (info_)
        info_->AddRef();
    return info_;
}

namespace {
_bstr_t TextOf(IErrorInfo* info, HRESULT (IErrorInfo::*get)(BSTR*))
{
    if (!info)
        return _bstr_t();
    BSTR text = nullptr;
    if (FAILED((info->*get)(&text)))
        return _bstr_t();
    // The getter's BSTR belongs to the caller; false hands it to the holder without a copy.
    return _bstr_t(text, false);
}
} // namespace

_bstr_t _com_error::Description() const
{
    return TextOf(info_, &IErrorInfo::GetDescription);
}

_bstr_t _com_error::Source() const
{
    return TextOf(info_, &IErrorInfo::GetSource);
}

_bstr_t _com_error::HelpFile() const
{
    return TextOf(info_, &IErrorInfo::GetHelpFile);
}

DWORD _com_error::HelpContext() const
{
    DWORD context = 0;
    if (info_)
        info_->GetHelpContext(&context);
    return context;
}

::GUID _com_error::GUID() const
{
    ::GUID guid = GUID_NULL;
    if (info_)
        info_->GetGUID(&guid);
    return guid;
}

// The returned pointer refers to message_ and lasts until this object is assigned to or destroyed.
const wchar_t* _com_error::ErrorMessage() const
{
    if (!message_.empty())
        return message_.c_str();
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(hr_), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                       reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    if (length > 0 && text) {
        message_.assign(text, length);
        LocalFree(text);
        while (!message_.empty() && (message_.back() == L'\n' || message_.back() == L'\r'))
            message_.pop_back();
    }
    if (message_.empty()) {
        wchar_t buffer[64];
        const DWORD value = static_cast<DWORD>(hr_);
        // The lower bound is exclusive: 0x80040205 gives "IDispatch error #5", but 0x80040200
        // gives "Unknown error 0x80040200".
        if (value > 0x80040200u && value <= 0x8004FFFFu)
            platform::SwPrintF(buffer, 64, L"IDispatch error #%u", static_cast<unsigned>(value - 0x80040200u));
        else
            platform::SwPrintF(buffer, 64, L"Unknown error 0x%08X", static_cast<unsigned>(value));
        message_ = buffer;
    }
    return message_.c_str();
}

HRESULT _com_error::WCodeToHRESULT(WORD code) noexcept
{
    // Codes from 0xFE00 are merged by OR, since adding 0x200 would carry past 0x8004FFFF; 0xFDFF
    // still fits and gives exactly that value.
    return code >= 0xFE00 ? hresult(0x80040000u | code) : hresult(0x80040200u + code);
}

WORD _com_error::HRESULTToWCode(HRESULT hr) noexcept
{
    const DWORD value = static_cast<DWORD>(hr);
    return (value >= 0x80040200u && value <= 0x8004FFFFu) ? static_cast<WORD>(value - 0x80040200u) : 0;
}

void _com_issue_error(HRESULT hr)
{
    throw _com_error(hr);
}

void _com_issue_errorex(HRESULT hr, IUnknown*, REFIID)
{
    IErrorInfo* info = nullptr;
    // GetErrorInfo returns S_FALSE, a success code, when the thread has no error object, hence the
    // comparison with S_OK.
    if (GetErrorInfo(0, &info) != S_OK)
        info = nullptr;
    throw _com_error(hr, info, false);
}

void _com_raise_error(HRESULT hr, IErrorInfo* info)
{
    throw _com_error(hr, info, false);
}
