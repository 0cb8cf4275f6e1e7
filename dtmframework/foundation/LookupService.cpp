#include "dtmframework/foundation/LookupService.h"

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/StringUtilities.h"
#include "platform/com/Text.h"

#include <cstdint>
#include <cwchar>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// A character as the UTF-16 form of the name compares it.
char32_t Comparable(wchar_t c)
{
    const char32_t value = static_cast<char32_t>(c);
    return (value < 0xD800 || (value > 0xDFFF && value <= 0x10FFFF)) ? value : kReplacement;
}

// The name up to its first zero character.
_bstr_t UpToZero(const _bstr_t& name)
{
    const wchar_t* text = name.c_str();
    const std::size_t length = std::wcslen(text);
    return (name.GetBSTR() && length == name.length()) ? name : _bstr_t(std::wstring(text, length));
}

} // namespace

CLookupService::Name::Name(const _bstr_t& name) : text(name)
{
    // FNV-1a over the characters as compared.
    std::uint64_t value = 14695981039346656037ull;
    for (const wchar_t* c = name.c_str(); *c; ++c) {
        value = (value ^ Comparable(*c)) * 1099511628211ull;
    }
    hash = static_cast<std::size_t>(value);
}

bool CLookupService::NameEqual::operator()(const Name& a, const Name& b) const noexcept
{
    if (a.hash != b.hash)
        return false;
    const wchar_t* x = a.text.c_str();
    const wchar_t* y = b.text.c_str();
    for (;; ++x, ++y) {
        const char32_t cx = *x ? Comparable(*x) : 0;
        const char32_t cy = *y ? Comparable(*y) : 0;
        if (cx != cy)
            return false;
        if (cx == 0)
            return true;
    }
}

_bstr_t CLookupService::GetNameForID(LONG id)
{
    auto it = m_namesById.find(id);
    if (it != m_namesById.end())
        return it->second;
    return _bstr_t(L"No name for ") + _bstr_t(std::to_wstring(id));
}

LONG CLookupService::GetIDForName(const _bstr_t& name)
{
    auto it = m_idsByName.find(Name(name));
    if (it != m_idsByName.end())
        return it->second;
    throw CBaseException(FRAMEWORK_LOCATION(L"CLookupService::GetIDForName"),
                         CStringUtilities::Format(L"no id for name %s found", L"%s", name), L"");
}

void CLookupService::Register(LONG id, const _bstr_t& name)
{
    const _bstr_t kept = UpToZero(name);
    m_namesById.try_emplace(id, kept);
    m_idsByName.try_emplace(Name(kept), id);
}

void CLookupService::Unregister(const _bstr_t& name)
{
    auto it = m_idsByName.find(Name(name));
    if (it == m_idsByName.end())
        return;
    m_namesById.erase(it->second);
    m_idsByName.erase(it);
}

bool CLookupService::HasName(const _bstr_t& name)
{
    return m_idsByName.count(Name(name)) != 0;
}

bool CLookupService::HasID(LONG id)
{
    return m_namesById.count(id) != 0;
}

LONG CLookupService::FindIDForName(const _bstr_t& name)
{
    auto it = m_idsByName.find(Name(name));
    return it == m_idsByName.end() ? 0 : it->second;
}
