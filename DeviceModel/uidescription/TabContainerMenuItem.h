// A menu whose view is a tabbed container: its tab pages are plain menu items of their own,
// which are not children (navigation, menu searches and status walks see only children). The
// container keeps no entries.
#pragma once

#include "DeviceModel/uidescription/MenuItem.h"

class CTabContainerMenuItem : public CMenuItemBase {
public:
    CTabContainerMenuItem(LONG id, IMenuItem* parent, const _bstr_t& label, bool visible);
    ~CTabContainerMenuItem() override;

    // The entry is dropped: -1.
    LONG AddEntry(MenuEntry entry) override;
    // The pages' entries too.
    void ShareEntries() override;
    // Takes ownership.
    void AddTabPage(std::unique_ptr<IMenuItem> page);
    LONG GetTabPageCount() const { return static_cast<LONG>(m_pages.size()); }
    // Null outside 0 to count - 1.
    IMenuItem* GetTabPage(LONG index) const;

private:
    std::vector<std::unique_ptr<IMenuItem>> m_pages;
};
