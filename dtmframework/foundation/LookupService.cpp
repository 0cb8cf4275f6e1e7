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

std::uint32_t CLookupService::NameTag(const _bstr_t& name)
{
    // FNV-1a over the characters as compared.
    std::uint64_t value = 14695981039346656037ull;
    for (const wchar_t* c = name.c_str(); *c; ++c) {
        value = (value ^ Comparable(*c)) * 1099511628211ull;
    }
    return static_cast<std::uint32_t>(value ^ (value >> 32)) | 1u;
}

std::size_t CLookupService::Home(LONG id)
{
    return static_cast<std::size_t>(
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(id)) * 0x9E3779B97F4A7C15ull) >> 33);
}

bool CLookupService::SameName(const NameSlot& slot, const _bstr_t& name, std::uint32_t tag)
{
    if (slot.tag != tag)
        return false;
    const wchar_t* x = slot.text.c_str();
    const wchar_t* y = name.c_str();
    for (;; ++x, ++y) {
        const char32_t cx = *x ? Comparable(*x) : 0;
        const char32_t cy = *y ? Comparable(*y) : 0;
        if (cx != cy)
            return false;
        if (cx == 0)
            return true;
    }
}

namespace {

// Room for one more entry in a table of that count: the slots of its new size (16 at first,
// doubled whenever it would be more than seven eighths full), empty when it has room.
template <typename Slot> std::vector<Slot> GrownTable(const std::vector<Slot>& table, std::size_t count)
{
    if ((count + 1) * 8 <= table.size() * 7)
        return {};
    return std::vector<Slot>(table.empty() ? 16 : table.size() * 2);
}

// Closes the gap at a freed slot: each later slot of the run moves into it unless its home lies
// cyclically after the gap and at or before the slot itself.
template <typename Slot, typename IsUsed, typename HomeOf>
void CloseGap(std::vector<Slot>& table, std::size_t gap, IsUsed isUsed, HomeOf homeOf)
{
    const std::size_t mask = table.size() - 1;
    for (std::size_t next = (gap + 1) & mask; isUsed(table[next]); next = (next + 1) & mask) {
        const std::size_t home = homeOf(table[next]) & mask;
        const bool stays = gap <= next ? (gap < home && home <= next) : (gap < home || home <= next);
        if (!stays) {
            table[gap] = std::move(table[next]);
            gap = next;
        }
    }
    table[gap] = Slot{};
}

} // namespace

const CLookupService::IdSlot* CLookupService::FindId(LONG id) const
{
    if (m_ids.empty())
        return nullptr;
    const std::size_t mask = m_ids.size() - 1;
    for (std::size_t i = Home(id) & mask; m_ids[i].used; i = (i + 1) & mask) {
        if (m_ids[i].id == id)
            return &m_ids[i];
    }
    return nullptr;
}

const CLookupService::NameSlot* CLookupService::FindName(const _bstr_t& name) const
{
    if (m_names.empty())
        return nullptr;
    const std::uint32_t tag = NameTag(name);
    const std::size_t mask = m_names.size() - 1;
    for (std::size_t i = Home(tag) & mask; m_names[i].tag != 0; i = (i + 1) & mask) {
        if (SameName(m_names[i], name, tag))
            return &m_names[i];
    }
    return nullptr;
}

void CLookupService::InsertId(LONG id, const _bstr_t& name)
{
    std::vector<IdSlot> grown = GrownTable(m_ids, m_idCount);
    if (!grown.empty()) {
        std::swap(m_ids, grown);
        m_idCount = 0;
        for (IdSlot& slot : grown) {
            if (slot.used)
                InsertId(slot.id, slot.name);
        }
    }
    const std::size_t mask = m_ids.size() - 1;
    std::size_t i = Home(id) & mask;
    while (m_ids[i].used)
        i = (i + 1) & mask;
    m_ids[i] = IdSlot{name, id, true};
    ++m_idCount;
}

void CLookupService::InsertName(const _bstr_t& name, std::uint32_t tag, LONG id)
{
    std::vector<NameSlot> grown = GrownTable(m_names, m_nameCount);
    if (!grown.empty()) {
        std::swap(m_names, grown);
        m_nameCount = 0;
        for (NameSlot& slot : grown) {
            if (slot.tag != 0)
                InsertName(slot.text, slot.tag, slot.id);
        }
    }
    const std::size_t mask = m_names.size() - 1;
    std::size_t i = Home(tag) & mask;
    while (m_names[i].tag != 0)
        i = (i + 1) & mask;
    m_names[i] = NameSlot{name, id, tag};
    ++m_nameCount;
}

void CLookupService::EraseId(LONG id)
{
    const IdSlot* slot = FindId(id);
    if (slot == nullptr)
        return;
    CloseGap(
        m_ids, static_cast<std::size_t>(slot - m_ids.data()), [](const IdSlot& s) { return s.used; },
        [](const IdSlot& s) { return Home(s.id); });
    --m_idCount;
}

void CLookupService::EraseName(const NameSlot* slot)
{
    CloseGap(
        m_names, static_cast<std::size_t>(slot - m_names.data()), [](const NameSlot& s) { return s.tag != 0; },
        [](const NameSlot& s) { return Home(s.tag); });
    --m_nameCount;
}

_bstr_t CLookupService::GetNameForID(LONG id)
{
    if (const IdSlot* slot = FindId(id))
        return slot->name;
    return _bstr_t(L"No name for ") + _bstr_t(std::to_wstring(id));
}

LONG CLookupService::GetIDForName(const _bstr_t& name)
{
    if (const NameSlot* slot = FindName(name))
        return slot->id;
    throw CBaseException(FRAMEWORK_LOCATION(L"CLookupService::GetIDForName"),
                         CStringUtilities::Format(L"no id for name %s found", L"%s", name), L"");
}

void CLookupService::Register(LONG id, const _bstr_t& name)
{
    const _bstr_t kept = UpToZero(name);
    if (FindId(id) == nullptr)
        InsertId(id, kept);
    if (FindName(kept) == nullptr)
        InsertName(kept, NameTag(kept), id);
}

void CLookupService::Unregister(const _bstr_t& name)
{
    const NameSlot* slot = FindName(name);
    if (slot == nullptr)
        return;
    const LONG id = slot->id;
    EraseId(id);
    EraseName(slot);
}

bool CLookupService::HasName(const _bstr_t& name)
{
    return FindName(name) != nullptr;
}

bool CLookupService::HasID(LONG id)
{
    return FindId(id) != nullptr;
}

LONG CLookupService::FindIDForName(const _bstr_t& name)
{
    const NameSlot* slot = FindName(name);
    return slot == nullptr ? 0 : slot->id;
}
