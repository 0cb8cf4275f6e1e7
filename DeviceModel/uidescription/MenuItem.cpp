/*
 * Implements the items of the menu tree and the comparison of their entries by content. An item
 * owns its children, while its entries sit in a holder that is read through Get and changed
 * through Edit; ShareEntries passes its call down the tree. Same and Key have to agree, so that
 * equal entries also have equal keys.
 */
#include "DeviceModel/uidescription/MenuItem.h"

#include <cstddef>
#include <functional>
#include <string_view>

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

std::wstring_view TextOf(const MenuEntry& entry)
{
    return std::wstring_view(entry.text.c_str(), entry.text.length());
}

} // namespace

bool MenuEntryTraits::Same(const MenuEntry& a, const MenuEntry& b)
{
    // A null text and an empty one give equal views, so the test on !text keeps them apart.
    return a.type == b.type && a.id == b.id && a.controlId == b.controlId && a.controlWidth == b.controlWidth &&
           a.helpContextId == b.helpContextId && a.bitMask == b.bitMask && a.readOnly == b.readOnly &&
           a.visible == b.visible && a.horizontalBar == b.horizontalBar && a.autoSize == b.autoSize &&
           a.showInstanceDatasetIcon == b.showInstanceDatasetIcon && a.gaugeStyle == b.gaugeStyle &&
           a.columnSpan == b.columnSpan && a.autoIncreaseLabelHeight == b.autoIncreaseLabelHeight &&
           !a.text == !b.text && TextOf(a) == TextOf(b) && SamePath(a.indexPath, b.indexPath);
}

// Uses only fields that Same compares; entries that differ just in the other fields share a key,
// and Same has to tell them apart.
std::size_t MenuEntryTraits::Key(const MenuEntry& entry)
{
    return std::hash<std::wstring_view>{}(TextOf(entry)) ^
           (static_cast<std::size_t>(entry.type) << 40 | static_cast<std::size_t>(entry.id) << 8 |
            (entry.visible ? 1 : 0));
}

CMenuItemBase::CMenuItemBase(LONG id, IMenuItem* parent, const _bstr_t& label, bool visible)
    : m_parent(parent), m_label(label), m_id(id), m_visible(visible)
{
}

CMenuItemBase::~CMenuItemBase() = default;

// The child's parent pointer is not set here: it has to be given to the child's constructor.
void CMenuItemBase::AddChild(std::unique_ptr<IMenuItem> child)
{
    if (child)
        m_children.push_back(std::move(child));
}

// Returns the index for GetEntry and EditEntry, not the id. Growing the vector can invalidate
// entry pointers handed out earlier.
LONG CMenuItemBase::AddEntry(MenuEntry entry)
{
    std::vector<MenuEntry>& entries = m_entries.Edit();
    entries.push_back(std::move(entry));
    return static_cast<LONG>(entries.size() - 1);
}

IMenuItem* CMenuItemBase::GetChild(LONG index) const
{
    if (index < 0 || index >= GetChildCount())
        return nullptr;
    return m_children[static_cast<size_t>(index)].get();
}

// With duplicate ids the first entry in display order is returned.
const MenuEntry* CMenuItemBase::FindEntry(LONG id) const
{
    for (const MenuEntry& entry : m_entries.Get())
        if (entry.id == id)
            return &entry;
    return nullptr;
}

const MenuEntry* CMenuItemBase::GetEntry(LONG index) const
{
    if (index < 0 || index >= GetEntryCount())
        return nullptr;
    return &m_entries.Get()[static_cast<size_t>(index)];
}

// Goes through Edit even if the caller then changes nothing, so GetEntry is the one for reading.
MenuEntry* CMenuItemBase::EditEntry(LONG index)
{
    if (index < 0 || index >= GetEntryCount())
        return nullptr;
    return &m_entries.Edit()[static_cast<size_t>(index)];
}

void CMenuItemBase::ShareEntries()
{
    m_entries.Share();
    for (const auto& child : m_children)
        child->ShareEntries();
}
