/*
 * Keeps the tab pages in one owned list, in the order they were added, and passes a request to
 * share entries to the base first and then to each page.
 */
#include "DeviceModel/uidescription/TabContainerMenuItem.h"

CTabContainerMenuItem::CTabContainerMenuItem(LONG id, IMenuItem* parent, const _bstr_t& label, bool visible)
    : CMenuItemBase(id, parent, label, visible)
{
}

CTabContainerMenuItem::~CTabContainerMenuItem() = default;

LONG CTabContainerMenuItem::AddEntry(MenuEntry)
{
    return -1;
}

void CTabContainerMenuItem::ShareEntries()
{
    CMenuItemBase::ShareEntries();
    for (const auto& page : m_pages)
        page->ShareEntries();
}

void CTabContainerMenuItem::AddTabPage(std::unique_ptr<IMenuItem> page)
{
    // A null page is dropped, so ShareEntries can call each stored page unchecked.
    if (page)
        m_pages.push_back(std::move(page));
}

IMenuItem* CTabContainerMenuItem::GetTabPage(LONG index) const
{
    // With two pages, index 2 already gives null; a negative index must stop here because the cast
    // would make it huge.
    if (index < 0 || index >= GetTabPageCount())
        return nullptr;
    return m_pages[static_cast<size_t>(index)].get();
}
