// BSTR: a length-prefixed, null-terminated wchar_t text. A null BSTR equals the empty text.
#pragma once

#include "platform/com/Types.h"

#include <atomic>
#include <string>

using BSTR = wchar_t*;

BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// Allocates bytes of storage (rounded up to whole characters); copies them when given.
BSTR SysAllocStringByteLen(LPCSTR bytes, UINT byteLength);
INT SysReAllocString(BSTR* target, const OLECHAR* text);
INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
// Number of characters; 0 for null.
UINT SysStringLen(BSTR text);
// Number of bytes of character storage; 0 for null.
UINT SysStringByteLen(BSTR text);

namespace platform {
// The characters of a BSTR as a standard string (empty for null).
inline std::wstring ToWString(BSTR text)
{
    return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}
} // namespace platform

// Reference-counted holder that copies by sharing. A null holder reads as the empty text through
// length(), c_str() and the comparisons; the pointer conversions return null, as callers expect.
class _bstr_t {
public:
    _bstr_t() noexcept = default;
    _bstr_t(const _bstr_t& other) noexcept;
    _bstr_t(_bstr_t&& other) noexcept;
    _bstr_t(const wchar_t* text);
    _bstr_t(const char* utf8);
    _bstr_t(const std::wstring& text);
    // Takes a copy of the BSTR, or takes it over when copy is false.
    _bstr_t(BSTR text, bool copy);
    ~_bstr_t();

    _bstr_t& operator=(const _bstr_t& other) noexcept;
    _bstr_t& operator=(_bstr_t&& other) noexcept;
    _bstr_t& operator=(const wchar_t* text);
    _bstr_t& operator=(const char* utf8);

    _bstr_t& operator+=(const _bstr_t& other);
    _bstr_t operator+(const _bstr_t& other) const;
    friend _bstr_t operator+(const wchar_t* a, const _bstr_t& b);

    bool operator!() const noexcept { return GetBSTR() == nullptr; }
    bool operator==(const _bstr_t& other) const noexcept;
    bool operator!=(const _bstr_t& other) const noexcept { return !(*this == other); }
    bool operator<(const _bstr_t& other) const noexcept;
    bool operator>(const _bstr_t& other) const noexcept { return other < *this; }
    bool operator==(const wchar_t* other) const noexcept { return *this == _bstr_t(other); }
    bool operator!=(const wchar_t* other) const noexcept { return !(*this == other); }

    operator const wchar_t*() const noexcept { return GetBSTR(); }
    operator wchar_t*() const noexcept { return GetBSTR(); }
    // UTF-8 form of the text, kept with the shared text; null for a null holder.
    operator const char*() const;

    UINT length() const noexcept { return SysStringLen(GetBSTR()); }
    // Never null: the empty text for a null holder.
    const wchar_t* c_str() const noexcept { return GetBSTR() ? GetBSTR() : L""; }
    std::wstring wstr() const { return std::wstring(c_str(), length()); }
    std::string utf8() const;

    BSTR GetBSTR() const noexcept { return data_ ? data_->text : nullptr; }
    // Releases the held text and returns the address of an empty slot for an out parameter.
    BSTR* GetAddress();
    BSTR& GetBSTR();
    BSTR copy(bool copyText = true) const;
    void Assign(BSTR text);
    void Attach(BSTR text);
    BSTR Detach();

private:
    // One block holds the count and, for texts the holder made itself, the BSTR after it; a BSTR
    // taken over or written through GetAddress/GetBSTR lives in a block of its own.
    struct Data {
        BSTR text = nullptr;
        std::atomic<long> refs{1};
        std::atomic<std::string*> narrow{nullptr};
        ~Data();
        bool HoldsTextInline() const noexcept;
        // A new block with a copy of length characters of text (zeros for null text).
        static Data* MakeInline(const wchar_t* text, std::size_t length);
        // A new block holding the separately allocated text (may be null).
        static Data* MakeHolding(BSTR text);
        static void Free(Data* data) noexcept;
    };
    void Release() noexcept;
    void MakeUnique();
    // Gives the text a block of its own, so that a caller may free or replace it.
    void MoveTextOutOfLine();

    Data* data_ = nullptr;
};

inline bool operator==(const wchar_t* a, const _bstr_t& b)
{
    return b == a;
}
inline bool operator!=(const wchar_t* a, const _bstr_t& b)
{
    return b != a;
}

// Owns one BSTR in m_str.
class CComBSTR {
public:
    CComBSTR() noexcept = default;
    CComBSTR(const CComBSTR& other);
    CComBSTR(CComBSTR&& other) noexcept;
    CComBSTR(const wchar_t* text);
    CComBSTR(const char* utf8);
    CComBSTR(int length, const wchar_t* text);
    CComBSTR(const _bstr_t& text);
    CComBSTR(const std::wstring& text);
    ~CComBSTR();

    CComBSTR& operator=(const CComBSTR& other);
    CComBSTR& operator=(CComBSTR&& other) noexcept;
    CComBSTR& operator=(const wchar_t* text);

    operator BSTR() const noexcept { return m_str; }
    BSTR* operator&() noexcept { return &m_str; }
    bool operator!() const noexcept { return m_str == nullptr; }
    bool operator==(const CComBSTR& other) const noexcept;
    bool operator!=(const CComBSTR& other) const noexcept { return !(*this == other); }
    bool operator==(const wchar_t* other) const noexcept;
    bool operator<(const CComBSTR& other) const noexcept;

    UINT Length() const noexcept { return SysStringLen(m_str); }
    UINT ByteLength() const noexcept { return SysStringByteLen(m_str); }
    BSTR Copy() const;
    HRESULT CopyTo(BSTR* out) const;
    void Attach(BSTR text) noexcept;
    BSTR Detach() noexcept;
    void Empty() noexcept;
    HRESULT Append(const wchar_t* text);
    HRESULT Append(const CComBSTR& text);
    HRESULT Append(const wchar_t* text, int length);
    CComBSTR& operator+=(const CComBSTR& text);
    HRESULT ToLower();
    HRESULT ToUpper();

    BSTR m_str = nullptr;
};
