#include "dtmframework/foundation/LookupService.h"

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/StringUtilities.h"
#include "platform/com/Text.h"

#include <cwchar>

namespace {

// The name up to its first zero character, as UTF-16 code units for ordinal comparison.
std::u16string Key(const _bstr_t& name)
{
    const wchar_t* text = name.c_str();
    return platform::ToUtf16(text, std::wcslen(text));
}

} // namespace

_bstr_t CLookupService::GetNameForID(LONG id)
{
    auto it = m_namesById.find(id);
    if (it != m_namesById.end())
        return _bstr_t(it->second);
    return _bstr_t(L"No name for ") + _bstr_t(std::to_wstring(id));
}

LONG CLookupService::GetIDForName(const _bstr_t& name)
{
    auto it = m_idsByName.find(Key(name));
    if (it != m_idsByName.end())
        return it->second;
    throw CBaseException(FRAMEWORK_LOCATION(L"CLookupService::GetIDForName"),
                         CStringUtilities::Format(L"no id for name %s found", L"%s", name), L"");
}

void CLookupService::Register(LONG id, const _bstr_t& name)
{
    m_namesById.try_emplace(id, std::wstring(name.c_str()));
    m_idsByName.try_emplace(Key(name), id);
}

void CLookupService::Unregister(const _bstr_t& name)
{
    auto it = m_idsByName.find(Key(name));
    if (it == m_idsByName.end())
        return;
    m_namesById.erase(it->second);
    m_idsByName.erase(it);
}

bool CLookupService::HasName(const _bstr_t& name)
{
    return m_idsByName.count(Key(name)) != 0;
}

bool CLookupService::HasID(LONG id)
{
    return m_namesById.count(id) != 0;
}

LONG CLookupService::FindIDForName(const _bstr_t& name)
{
    auto it = m_idsByName.find(Key(name));
    return it == m_idsByName.end() ? 0 : it->second;
}
