#include "dtmframework/foundation/Repository.h"

#include "platform/com/ComError.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace {

// The UTF-16 form of one character as one number that orders as the code units do: a character of
// one unit stands as unit << 16, a pair as high << 16 | low. A lone unit never equals the first unit
// of a pair, so the numbers of characters of different lengths differ already in their high half.
std::uint32_t Utf16Units(wchar_t character)
{
    std::uint32_t c = static_cast<std::uint32_t>(character);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD; // what the conversion to UTF-16 writes for a code point that is no character
    if (c < 0x10000)
        return c << 16;
    c -= 0x10000;
    return ((0xD800 + (c >> 10)) << 16) | (0xDC00 + (c & 0x3FF));
}

} // namespace

bool RepositoryKeyLess::operator()(const _bstr_t& a, const _bstr_t& b) const
{
    // Compares character by character, without converting either key.
    const wchar_t* textA = a.c_str();
    const wchar_t* textB = b.c_str();
    const std::size_t lengthA = a.length();
    const std::size_t lengthB = b.length();
    const std::size_t common = std::min(lengthA, lengthB);
    // The conversion replaces code points that are no characters, so distinct keys can have the
    // same code units: the first character in which they differ keeps them apart.
    int tie = 0;
    for (std::size_t i = 0; i < common; ++i) {
        if (textA[i] == textB[i])
            continue;
        const std::uint32_t unitsA = Utf16Units(textA[i]);
        const std::uint32_t unitsB = Utf16Units(textB[i]);
        if (unitsA != unitsB)
            return unitsA < unitsB;
        if (tie == 0)
            tie = textA[i] < textB[i] ? -1 : 1;
    }
    if (lengthA != lengthB)
        return lengthA < lengthB;
    return tie < 0;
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
