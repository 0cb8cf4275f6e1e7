#include "DeviceModel/uidescription/MenuItem.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace SharedMenuEntries {

namespace {

bool SamePath(const IndexPath& a, const IndexPath& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].m_value != b[i].m_value || a[i].m_fromParameter != b[i].m_fromParameter)
            return false;
    return true;
}

bool SameEntry(const MenuEntry& a, const MenuEntry& b)
{
    return a.type == b.type && a.id == b.id && a.controlId == b.controlId && a.controlWidth == b.controlWidth &&
           a.helpContextId == b.helpContextId && a.bitMask == b.bitMask && a.readOnly == b.readOnly &&
           a.visible == b.visible && a.horizontalBar == b.horizontalBar && a.autoSize == b.autoSize &&
           a.showInstanceDatasetIcon == b.showInstanceDatasetIcon && a.gaugeStyle == b.gaugeStyle &&
           a.columnSpan == b.columnSpan && a.autoIncreaseLabelHeight == b.autoIncreaseLabelHeight &&
           !a.text == !b.text &&
           std::wstring_view(a.text.c_str(), a.text.length()) == std::wstring_view(b.text.c_str(), b.text.length()) &&
           SamePath(a.indexPath, b.indexPath);
}

bool SameEntries(const std::vector<MenuEntry>& a, const std::vector<MenuEntry>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!SameEntry(a[i], b[i]))
            return false;
    return true;
}

// Over the fields that tell entries of one menu apart; equal lists have equal keys.
std::size_t KeyOf(const std::vector<MenuEntry>& entries)
{
    std::size_t key = entries.size();
    const auto mix = [&key](std::size_t value) { key ^= value + 0x9e3779b97f4a7c15ULL + (key << 6) + (key >> 2); };
    for (const MenuEntry& entry : entries) {
        mix(static_cast<std::size_t>(entry.type));
        mix(static_cast<std::size_t>(entry.id));
        mix(static_cast<std::size_t>(entry.controlId));
        mix(entry.visible ? 1 : 0);
        mix(std::hash<std::wstring_view>{}(std::wstring_view(entry.text.c_str(), entry.text.length())));
    }
    return key;
}

} // namespace

std::shared_ptr<const std::vector<MenuEntry>> Share(const std::vector<MenuEntry>& entries)
{
    // A device type builds about a hundred lists.
    constexpr std::size_t kMostLists = 4096;
    struct Kept {
        std::mutex mutex;
        std::unordered_multimap<std::size_t, std::shared_ptr<const std::vector<MenuEntry>>> lists;
    };
    static Kept kept;
    const std::size_t key = KeyOf(entries);
    std::lock_guard<std::mutex> lock(kept.mutex);
    const auto [first, last] = kept.lists.equal_range(key);
    for (auto at = first; at != last; ++at) {
        if (SameEntries(*at->second, entries))
            return at->second;
    }
    if (kept.lists.size() >= kMostLists)
        return nullptr;
    // Exactly as large as the entries, without the room they grew with.
    auto shared = std::make_shared<const std::vector<MenuEntry>>(entries.begin(), entries.end());
    kept.lists.emplace(key, shared);
    return shared;
}

} // namespace SharedMenuEntries

CMenuItemBase::CMenuItemBase(LONG id, IMenuItem* parent, const _bstr_t& label, bool visible)
    : m_id(id), m_parent(parent), m_label(label), m_visible(visible)
{
}

CMenuItemBase::~CMenuItemBase() = default;

void CMenuItemBase::AddChild(std::unique_ptr<IMenuItem> child)
{
    if (child)
        m_children.push_back(std::move(child));
}

void CMenuItemBase::MakeEntriesOwn()
{
    if (!m_sharedEntries)
        return;
    m_ownEntries = *m_sharedEntries;
    // The shared list stays kept: entries read from it before stay readable.
    m_sharedEntries.reset();
}

LONG CMenuItemBase::AddEntry(MenuEntry entry)
{
    MakeEntriesOwn();
    m_ownEntries.push_back(std::move(entry));
    return static_cast<LONG>(m_ownEntries.size() - 1);
}

IMenuItem* CMenuItemBase::GetChild(LONG index) const
{
    if (index < 0 || index >= GetChildCount())
        return nullptr;
    return m_children[static_cast<size_t>(index)].get();
}

const MenuEntry* CMenuItemBase::FindEntry(LONG id) const
{
    for (const MenuEntry& entry : Entries())
        if (entry.id == id)
            return &entry;
    return nullptr;
}

const MenuEntry* CMenuItemBase::GetEntry(LONG index) const
{
    if (index < 0 || index >= GetEntryCount())
        return nullptr;
    return &Entries()[static_cast<size_t>(index)];
}

MenuEntry* CMenuItemBase::EditEntry(LONG index)
{
    if (index < 0 || index >= GetEntryCount())
        return nullptr;
    MakeEntriesOwn();
    return &m_ownEntries[static_cast<size_t>(index)];
}

void CMenuItemBase::ShareEntries()
{
    if (!m_sharedEntries && !m_ownEntries.empty()) {
        m_sharedEntries = SharedMenuEntries::Share(m_ownEntries);
        if (m_sharedEntries)
            std::vector<MenuEntry>().swap(m_ownEntries);
    }
    for (const auto& child : m_children)
        child->ShareEntries();
}
