#include "dtmframework/foundation/Repository.h"

#include "platform/com/ComError.h"
#include "platform/com/Text.h"

#include <stdexcept>
#include <string>
#include <string_view>

bool RepositoryKeyLess::operator()(const _bstr_t& a, const _bstr_t& b) const
{
    const std::u16string unitsA = platform::ToUtf16(a.c_str(), a.length());
    const std::u16string unitsB = platform::ToUtf16(b.c_str(), b.length());
    if (unitsA != unitsB)
        return unitsA < unitsB;
    // The conversion replaces code points that are no characters, so distinct keys can meet
    // here: the characters themselves keep them apart.
    return std::wstring_view(a.c_str(), a.length()) < std::wstring_view(b.c_str(), b.length());
}

void CRepository::SetItem(const _bstr_t& key, const VARIANT& value)
{
    CComVariant copy;
    const HRESULT hr = copy.Copy(&value);
    if (FAILED(hr))
        _com_issue_error(hr);
    items_[key.GetBSTR() ? key : _bstr_t(L"")] = std::move(copy);
    dirty_ = true;
}

CComVariant CRepository::GetItem(const _bstr_t& key)
{
    const auto it = items_.find(key);
    if (it == items_.end())
        throw std::runtime_error("CRepository: Item not found");
    return it->second;
}

void CRepository::WriteToStream(CStreamWrapper& stream)
{
    stream.WriteDWORD(static_cast<DWORD>(items_.size()));
    for (const auto& [key, value] : items_) {
        stream.WriteString(key);
        stream.WriteVariant(value);
    }
}

void CRepository::ReadFromStream(CStreamWrapper& stream)
{
    const DWORD count = stream.ReadDWORD();
    for (DWORD i = 0; i < count; ++i) {
        const _bstr_t key = stream.ReadString();
        const CComVariant value = stream.ReadVariant();
        SetItem(key, value);
    }
    ClearDirty();
}
