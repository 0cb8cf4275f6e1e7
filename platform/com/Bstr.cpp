/*
 * Implements length-prefixed strings and two classes that own them. A BSTR points at its
 * characters, and the Header right before them holds the byte count, so a length is read rather
 * than searched for and the text may contain zeros. Copies of a _bstr_t share one counted Data
 * block, which can hold the characters itself; before a caller may replace or take over the text,
 * the block is unshared and the text moved into an allocation that SysFreeString can free.
 * CComBSTR owns a single plain BSTR and duplicates it when copied.
 */
#include "platform/com/Bstr.h"

#include "platform/com/Text.h"
#include "platform/win32/StringFunctions.h"

#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <memory>
#include <new>
#include <utility>

namespace {

// Layout: a 4-byte byte count, then the characters, then one terminating zero character.
struct Header {
    // Counts the text without its terminator; SysStringLen and SysStringByteLen both derive from
    // it.
    std::uint32_t bytes;
    std::uint32_t pad_; // keeps the characters aligned for wchar_t on every platform
};

BSTR AllocBytes(std::size_t byteLength)
{
    // Rounds up to whole characters: with a 4-byte wchar_t, 5 bytes need 2 characters, and the
    // terminator makes 3.
    const std::size_t chars = (byteLength + sizeof(wchar_t) - 1) / sizeof(wchar_t);
    // The count has to fit the 32-bit field of the header.
    if (byteLength > 0xFFFFFFF0u)
        return nullptr;
    void* block = std::malloc(sizeof(Header) + (chars + 1) * sizeof(wchar_t));
    if (!block)
        return nullptr;
    auto* h = static_cast<Header*>(block);
    h->bytes = static_cast<std::uint32_t>(byteLength);
    h->pad_ = 0;
    auto* text = reinterpret_cast<wchar_t*>(h + 1);
    // Zeroing everything supplies the terminator, the padding after an odd byte length and the
    // contents when the caller passes no text.
    std::memset(text, 0, (chars + 1) * sizeof(wchar_t));
    return text;
}

// Valid only for a non-null pointer to the first character of a text that has a Header before it;
// any other pointer leads to foreign memory.
Header* HeaderOf(BSTR text)
{
    return reinterpret_cast<Header*>(text) - 1;
}

} // namespace

BSTR SysAllocString(const OLECHAR* text)
{
    if (!text)
        return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(std::wcslen(text)));
}

// Copies exactly length characters, zeros included. A null text gives a string of that many zeros,
// which the caller can fill in.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    BSTR s = AllocBytes(static_cast<std::size_t>(length) * sizeof(wchar_t));
    if (s && text)
        std::wmemcpy(s, text, length);
    return s;
}

BSTR SysAllocStringByteLen(LPCSTR bytes, UINT byteLength)
{
    BSTR s = AllocBytes(byteLength);
    if (s && bytes)
        std::memcpy(s, bytes, byteLength);
    return s;
}

INT SysReAllocString(BSTR* target, const OLECHAR* text)
{
    if (!target)
        return FALSE;
    // The new string is made before the old one is freed, so text may point into *target, and a
    // failure leaves *target as it was. A null text sets *target to null and counts as success.
    BSTR s = SysAllocString(text);
    if (text && !s)
        return FALSE;
    SysFreeString(*target);
    *target = s;
    return TRUE;
}

INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length)
{
    if (!target)
        return FALSE;
    BSTR s = SysAllocStringLen(text, length);
    if (!s)
        return FALSE;
    SysFreeString(*target);
    *target = s;
    return TRUE;
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(HeaderOf(text));
}

UINT SysStringLen(BSTR text)
{
    // An incomplete last character is not counted: 7 bytes are 1 character of 4 bytes.
    return text ? HeaderOf(text)->bytes / sizeof(wchar_t) : 0;
}

UINT SysStringByteLen(BSTR text)
{
    return text ? HeaderOf(text)->bytes : 0;
}

// ---- _bstr_t ----

namespace {

std::size_t InlineBlockSize(std::size_t length)
{
    return sizeof(Header) + (length + 1) * sizeof(wchar_t);
}

} // namespace

// Inline characters go away with the block itself; only text in an allocation of its own is passed
// to SysFreeString.
_bstr_t::Data::~Data()
{
    if (!HoldsTextInline())
        SysFreeString(text);
    delete narrow.load();
}

// Decided by address, without a flag: once text is replaced through GetBSTR, the test turns false
// by itself.
bool _bstr_t::Data::HoldsTextInline() const noexcept
{
    return text && HeaderOf(text) == reinterpret_cast<const Header*>(this + 1);
}

// Puts Data, Header, characters and terminator into one allocation. With a null text the
// characters are zeros, for operator+ to overwrite.
_bstr_t::Data* _bstr_t::Data::MakeInline(const wchar_t* text, std::size_t length)
{
    static_assert(sizeof(Data) % alignof(Header) == 0, "the BSTR header follows the count");
    if (length > 0xFFFFFFF0u / sizeof(wchar_t))
        throw std::bad_alloc();
    void* block = ::operator new(sizeof(Data) + InlineBlockSize(length));
    auto* data = new (block) Data;
    auto* header = reinterpret_cast<Header*>(data + 1);
    header->bytes = static_cast<std::uint32_t>(length * sizeof(wchar_t));
    header->pad_ = 0;
    data->text = reinterpret_cast<wchar_t*>(header + 1);
    if (text && length)
        std::wmemcpy(data->text, text, length);
    else
        std::wmemset(data->text, 0, length);
    data->text[length] = 0;
    return data;
}

// Takes ownership of text only when it returns; if the allocation throws, text still belongs to
// the caller.
_bstr_t::Data* _bstr_t::Data::MakeHolding(BSTR text)
{
    auto* data = new (::operator new(sizeof(Data))) Data;
    data->text = text;
    return data;
}

void _bstr_t::Data::Free(Data* data) noexcept
{
    // Both kinds of block come from the plain operator new, whatever their size.
    data->~Data();
    ::operator delete(data);
}

_bstr_t::_bstr_t(const _bstr_t& other) noexcept : data_(other.data_)
{
    // Relaxed is enough: other already holds a reference, so the block cannot go away meanwhile.
    if (data_)
        data_->refs.fetch_add(1, std::memory_order_relaxed);
}

_bstr_t::_bstr_t(_bstr_t&& other) noexcept : data_(std::exchange(other.data_, nullptr)) {}

_bstr_t::_bstr_t(const wchar_t* text)
{
    if (text)
        data_ = Data::MakeInline(text, std::wcslen(text));
}

_bstr_t::_bstr_t(const char* utf8)
{
    if (utf8) {
        const std::wstring w = platform::FromUtf8(utf8, std::strlen(utf8));
        data_ = Data::MakeInline(w.data(), w.size());
    }
}

_bstr_t::_bstr_t(const std::wstring& text) : data_(Data::MakeInline(text.data(), text.size())) {}

_bstr_t::_bstr_t(BSTR text, bool copy)
{
    if (!text)
        return;
    if (copy) {
        // The length comes from the header, so characters after an embedded zero are copied too.
        data_ = Data::MakeInline(text, SysStringLen(text));
    } else {
        try {
            data_ = Data::MakeHolding(text);
        } catch (...) {
            // Ownership passed to the constructor with the call, and no destructor runs after a
            // throw, so the text is freed here.
            SysFreeString(text);
            throw;
        }
    }
}

_bstr_t::~_bstr_t()
{
    Release();
}

void _bstr_t::Release() noexcept
{
    // Whoever drops the last reference frees the block; acq_rel makes the other threads' earlier
    // use of it visible before that.
    if (data_ && data_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        Data::Free(data_);
    data_ = nullptr;
}

_bstr_t& _bstr_t::operator=(const _bstr_t& other) noexcept
{
    // Covers self-assignment and two objects that already share a block.
    if (data_ != other.data_) {
        if (other.data_)
            other.data_->refs.fetch_add(1, std::memory_order_relaxed);
        Release();
        data_ = other.data_;
    }
    return *this;
}

_bstr_t& _bstr_t::operator=(_bstr_t&& other) noexcept
{
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
    }
    return *this;
}

_bstr_t& _bstr_t::operator=(const wchar_t* text)
{
    // The temporary is complete before the old block is released, so text may point into this
    // string.
    return *this = _bstr_t(text);
}

_bstr_t& _bstr_t::operator=(const char* utf8)
{
    return *this = _bstr_t(utf8);
}

_bstr_t _bstr_t::operator+(const _bstr_t& other) const
{
    const UINT a = length();
    const UINT b = other.length();
    // Null plus null stays null, while null plus an empty string gives an empty one.
    if (!GetBSTR() && !other.GetBSTR())
        return _bstr_t();
    _bstr_t sum;
    // Added as size_t, so that two long lengths do not wrap in UINT. Below, sum.data_->text is
    // used directly because the non-const GetBSTR would move the text out of line.
    sum.data_ = Data::MakeInline(nullptr, static_cast<std::size_t>(a) + b);
    if (a)
        std::wmemcpy(sum.data_->text, GetBSTR(), a);
    if (b)
        std::wmemcpy(sum.data_->text + a, other.GetBSTR(), b);
    return sum;
}

_bstr_t& _bstr_t::operator+=(const _bstr_t& other)
{
    return *this = *this + other;
}

_bstr_t operator+(const wchar_t* a, const _bstr_t& b)
{
    return _bstr_t(a) + b;
}

bool _bstr_t::operator==(const _bstr_t& other) const noexcept
{
    const UINT n = length();
    if (n != other.length())
        return false;
    return n == 0 || std::wmemcmp(GetBSTR(), other.GetBSTR(), n) == 0;
}

bool _bstr_t::operator<(const _bstr_t& other) const noexcept
{
    const UINT a = length();
    const UINT b = other.length();
    // Compares the common length first, then the shorter string sorts first: "ab" and "abc" agree
    // in 2 characters, and 2 < 3 makes "ab" the smaller.
    const int c = std::wmemcmp(c_str(), other.c_str(), a < b ? a : b);
    return c < 0 || (c == 0 && a < b);
}

// Makes the UTF-8 form on first use and keeps it in the shared block. The pointer lasts until the
// block is freed or the non-const GetBSTR discards the form.
_bstr_t::operator const char*() const
{
    if (!data_)
        return nullptr;
    std::string* cached = data_->narrow.load(std::memory_order_acquire);
    if (!cached) {
        auto* fresh = new std::string(platform::ToUtf8(data_->text, SysStringLen(data_->text)));
        // Two threads may both get here. The first exchange wins; the loser receives the winner's
        // pointer in cached and deletes its own string.
        if (data_->narrow.compare_exchange_strong(cached, fresh, std::memory_order_acq_rel))
            cached = fresh;
        else
            delete fresh;
    }
    return cached->c_str();
}

std::string _bstr_t::utf8() const
{
    return platform::ToUtf8(c_str(), length());
}

BSTR* _bstr_t::GetAddress()
{
    // The old text is given up first, so a BSTR written through the returned address overwrites
    // nothing that is still owned. Other holders of the old block keep it.
    Release();
    data_ = Data::MakeHolding(nullptr);
    return &data_->text;
}

BSTR& _bstr_t::GetBSTR()
{
    if (!data_)
        data_ = Data::MakeHolding(nullptr);
    else
        MakeUnique();
    // The caller may free or replace the text through the reference, which inline characters would
    // not survive.
    MoveTextOutOfLine();
    // The caller may replace the text: the UTF-8 form is made again when next asked for.
    delete data_->narrow.exchange(nullptr);
    return data_->text;
}

void _bstr_t::MakeUnique()
{
    if (data_ && data_->refs.load(std::memory_order_acquire) > 1) {
        _bstr_t copyOf(data_->text, true);
        // A null text yields a copy without a block, but the callers go on to use data_->text, so
        // an empty holder takes its place.
        if (!copyOf.data_)
            copyOf.data_ = Data::MakeHolding(nullptr);
        *this = std::move(copyOf);
    }
}

// Needs a non-null data_ that is not shared. The inline characters stay unused in the block until
// it is freed.
void _bstr_t::MoveTextOutOfLine()
{
    if (data_->HoldsTextInline()) {
        BSTR own = SysAllocStringLen(data_->text, SysStringLen(data_->text));
        if (!own)
            throw std::bad_alloc();
        data_->text = own;
    }
}

BSTR _bstr_t::copy(bool copyText) const
{
    // Without copying, the result still belongs to this object and may lie inside its block, so
    // the caller must not free it.
    if (!copyText)
        return GetBSTR();
    return GetBSTR() ? SysAllocStringLen(GetBSTR(), length()) : nullptr;
}

void _bstr_t::Assign(BSTR text)
{
    *this = _bstr_t(text, true);
}

void _bstr_t::Attach(BSTR text)
{
    *this = _bstr_t(text, false);
}

BSTR _bstr_t::Detach()
{
    if (!data_)
        return nullptr;
    // Other holders keep their text, and the caller gets a string that SysFreeString accepts.
    // Clearing text before Release keeps it from being freed with the block.
    MakeUnique();
    MoveTextOutOfLine();
    BSTR s = std::exchange(data_->text, nullptr);
    Release();
    return s;
}

// ---- CComBSTR ----

CComBSTR::CComBSTR(const CComBSTR& other) : m_str(other.Copy()) {}

CComBSTR::CComBSTR(CComBSTR&& other) noexcept : m_str(std::exchange(other.m_str, nullptr)) {}

CComBSTR::CComBSTR(const wchar_t* text) : m_str(SysAllocString(text)) {}

CComBSTR::CComBSTR(const char* utf8)
{
    if (utf8) {
        const std::wstring w = platform::FromUtf8(utf8, std::strlen(utf8));
        m_str = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
    }
}

// Takes length characters without looking for a terminator; a null text gives that many zeros.
CComBSTR::CComBSTR(int length, const wchar_t* text) : m_str(SysAllocStringLen(text, static_cast<UINT>(length))) {}

CComBSTR::CComBSTR(const _bstr_t& text) : m_str(text.copy()) {}

CComBSTR::CComBSTR(const std::wstring& text) : m_str(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}

CComBSTR::~CComBSTR()
{
    SysFreeString(m_str);
}

CComBSTR& CComBSTR::operator=(const CComBSTR& other)
{
    if (this != std::addressof(other)) {
        // Copied before the old string is freed; a failed allocation leaves this string null.
        BSTR s = other.Copy();
        SysFreeString(m_str);
        m_str = s;
    }
    return *this;
}

CComBSTR& CComBSTR::operator=(CComBSTR&& other) noexcept
{
    if (this != std::addressof(other)) {
        SysFreeString(m_str);
        m_str = std::exchange(other.m_str, nullptr);
    }
    return *this;
}

CComBSTR& CComBSTR::operator=(const wchar_t* text)
{
    // Allocated first, because text may point into m_str.
    BSTR s = SysAllocString(text);
    SysFreeString(m_str);
    m_str = s;
    return *this;
}

bool CComBSTR::operator==(const CComBSTR& other) const noexcept
{
    const UINT n = Length();
    return n == other.Length() && (n == 0 || std::wmemcmp(m_str, other.m_str, n) == 0);
}

bool CComBSTR::operator==(const wchar_t* other) const noexcept
{
    // A null pointer counts as length 0 and so equals an empty string. wcslen stops at the first
    // zero, so a string with an embedded zero never equals such a text.
    const std::size_t n = other ? std::wcslen(other) : 0;
    return n == Length() && (n == 0 || std::wmemcmp(m_str, other, n) == 0);
}

bool CComBSTR::operator<(const CComBSTR& other) const noexcept
{
    // Compares through temporary copies, which gives both classes the same order.
    return _bstr_t(m_str, true) < _bstr_t(other.m_str, true);
}

BSTR CComBSTR::Copy() const
{
    return m_str ? SysAllocStringLen(m_str, Length()) : nullptr;
}

HRESULT CComBSTR::CopyTo(BSTR* out) const
{
    // The old value of *out is overwritten without being freed, so it must not own a string.
    if (!out)
        return E_POINTER;
    *out = Copy();
    return (m_str && !*out) ? E_OUTOFMEMORY : S_OK;
}

void CComBSTR::Attach(BSTR text) noexcept
{
    // Attaching the string already held must not free it.
    if (text != m_str) {
        SysFreeString(m_str);
        m_str = text;
    }
}

BSTR CComBSTR::Detach() noexcept
{
    return std::exchange(m_str, nullptr);
}

void CComBSTR::Empty() noexcept
{
    SysFreeString(m_str);
    m_str = nullptr;
}

HRESULT CComBSTR::Append(const wchar_t* text, int length)
{
    // Nothing to add leaves an existing string alone; a null one goes on and becomes an empty,
    // non-null string.
    if (length <= 0 && m_str)
        return S_OK;
    const UINT a = Length();
    BSTR s = SysAllocStringLen(nullptr, a + static_cast<UINT>(length > 0 ? length : 0));
    if (!s)
        return E_OUTOFMEMORY;
    if (a)
        std::wmemcpy(s, m_str, a);
    // With a null text the added characters stay zero: "ab" with length 2 grows to 4 characters.
    if (length > 0 && text)
        std::wmemcpy(s + a, text, static_cast<std::size_t>(length));
    // Freed only after both copies, since text may be m_str itself, as when a string is appended
    // to itself.
    SysFreeString(m_str);
    m_str = s;
    return S_OK;
}

HRESULT CComBSTR::Append(const wchar_t* text)
{
    return Append(text, text ? static_cast<int>(std::wcslen(text)) : 0);
}

HRESULT CComBSTR::Append(const CComBSTR& text)
{
    return Append(text.m_str, static_cast<int>(text.Length()));
}

CComBSTR& CComBSTR::operator+=(const CComBSTR& text)
{
    // Append reports failure before it changes m_str, so the string is intact when this throws.
    if (FAILED(Append(text)))
        throw std::bad_alloc();
    return *this;
}

HRESULT CComBSTR::ToLower()
{
    // Converts in place, one character for one, so the length in the header stays right; a null
    // string has length 0 and skips the loop.
    for (UINT i = 0; i < Length(); ++i)
        m_str[i] = platform::ToLowerChar(m_str[i]);
    return S_OK;
}

HRESULT CComBSTR::ToUpper()
{
    for (UINT i = 0; i < Length(); ++i)
        m_str[i] = platform::ToUpperChar(m_str[i]);
    return S_OK;
}
