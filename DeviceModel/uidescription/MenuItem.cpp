#include "DeviceModel/uidescription/MenuItem.h"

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

MenuEntry* CMenuItemBase::AddEntry(std::unique_ptr<MenuEntry> entry)
{
    if (!entry)
        return nullptr;
    m_entries.push_back(std::move(entry));
    return m_entries.back().get();
}

IMenuItem* CMenuItemBase::GetChild(LONG index) const
{
    if (index < 0 || index >= GetChildCount())
        return nullptr;
    return m_children[static_cast<size_t>(index)].get();
}

MenuEntry* CMenuItemBase::FindEntry(LONG id) const
{
    for (const auto& entry : m_entries)
        if (entry->id == id)
            return entry.get();
    return nullptr;
}

MenuEntry* CMenuItemBase::GetEntry(LONG index) const
{
    if (index < 0 || index >= GetEntryCount())
        return nullptr;
    return m_entries[static_cast<size_t>(index)].get();
}
