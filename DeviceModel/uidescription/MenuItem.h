// A menu of a control's menu tree: its label, visibility and user-level mask, its sub-menus and
// its entries in display order. The item id is also the view id of its view and the
// assignedApplicationViewId of its navigation entry.
#pragma once

#include "DeviceModel/uidescription/MenuEntry.h"
#include "DeviceModel/uidescription/MenuSharedList.h"
#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

// The user levels of a menu item, one bit each; 63: every user.
enum UserLevelMask : DWORD {
    USER_LEVEL_OBSERVER = 1,
    USER_LEVEL_OPERATOR = 2,
    USER_LEVEL_MAINTENANCE = 4,
    USER_LEVEL_PLANNING_ENGINEER = 8,
    USER_LEVEL_OEM_SERVICE = 16,
    USER_LEVEL_ADMINISTRATOR = 32,
    USER_LEVEL_EVERYONE = 63,
};

class IMenuItem {
public:
    virtual ~IMenuItem() = default;
    // Takes ownership; the child keeps its parent.
    virtual void AddChild(std::unique_ptr<IMenuItem> child) = 0;
    // Keeps the entry and answers its position, or -1 when the item keeps no entries.
    virtual LONG AddEntry(MenuEntry entry) = 0;
    // Bitwise OR.
    virtual void AddUserMask(DWORD mask) = 0;
    virtual DWORD GetUserMask() const = 0;
    virtual LONG GetId() const = 0;
    // Null for a layout root.
    virtual IMenuItem* GetParent() const = 0;
    virtual _bstr_t GetLabel() const = 0;
    virtual void SetLabel(const _bstr_t& label) = 0;
    virtual bool IsVisible() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual LONG GetChildCount() const = 0;
    // Null outside 0 to count - 1.
    virtual IMenuItem* GetChild(LONG index) const = 0;
    virtual LONG GetEntryCount() const = 0;
    // The first of the item's own entries with the id, or null.
    virtual const MenuEntry* FindEntry(LONG id) const = 0;
    // Null outside 0 to count - 1.
    virtual const MenuEntry* GetEntry(LONG index) const = 0;
    // The entry to change, null outside 0 to count - 1. Entries that the item shares with other
    // device models are copied first, so that the change stays the item's; the entries read before
    // stay readable but no longer the item's. Called under the lock under which the entries are read.
    virtual MenuEntry* EditEntry(LONG index) = 0;
    // The item's entries, and those of its sub-menus and tab pages, refer from now on to the
    // process's one copy of equal entries where there is one or room for one.
    virtual void ShareEntries() = 0;
    virtual void SetVerticalDivider(bool divider) = 0;
    virtual bool HasVerticalDivider() const = 0;
    // -1: none.
    virtual void SetHelpContextId(LONG id) = 0;
    virtual LONG GetHelpContextId() const = 0;
    // Kept for the item's owner; not interpreted by the menu builder.
    virtual bool GetUserFlag() const = 0;
    virtual void SetUserFlag(bool flag) = 0;
};

// Equal entries, for the one copy per process of the entries of equal menus (MenuSharedList.h).
struct MenuEntryTraits {
    static bool Same(const MenuEntry& a, const MenuEntry& b);
    static std::size_t Key(const MenuEntry& entry);
};

class CMenuItemBase : public IMenuItem {
public:
    CMenuItemBase(LONG id, IMenuItem* parent, const _bstr_t& label, bool visible);
    CMenuItemBase(const CMenuItemBase&) = delete;
    CMenuItemBase& operator=(const CMenuItemBase&) = delete;
    ~CMenuItemBase() override;

    void AddChild(std::unique_ptr<IMenuItem> child) override;
    LONG AddEntry(MenuEntry entry) override;
    void AddUserMask(DWORD mask) override { m_userMask |= mask; }
    DWORD GetUserMask() const override { return m_userMask; }
    LONG GetId() const override { return m_id; }
    IMenuItem* GetParent() const override { return m_parent; }
    _bstr_t GetLabel() const override { return m_label; }
    void SetLabel(const _bstr_t& label) override { m_label = label; }
    bool IsVisible() const override { return m_visible.load(); }
    // The core shows and hides menus while controls ask for their layouts.
    void SetVisible(bool visible) override { m_visible.store(visible); }
    LONG GetChildCount() const override { return static_cast<LONG>(m_children.size()); }
    IMenuItem* GetChild(LONG index) const override;
    LONG GetEntryCount() const override { return static_cast<LONG>(m_entries.Get().size()); }
    const MenuEntry* FindEntry(LONG id) const override;
    const MenuEntry* GetEntry(LONG index) const override;
    MenuEntry* EditEntry(LONG index) override;
    void ShareEntries() override;
    void SetVerticalDivider(bool divider) override { m_verticalDivider = divider; }
    bool HasVerticalDivider() const override { return m_verticalDivider; }
    void SetHelpContextId(LONG id) override { m_helpContextId = id; }
    LONG GetHelpContextId() const override { return m_helpContextId; }
    bool GetUserFlag() const override { return m_userFlag; }
    void SetUserFlag(bool flag) override { m_userFlag = flag; }

private:
    // Ordered by size, so that an item takes no padding.
    IMenuItem* m_parent;
    _bstr_t m_label;
    std::vector<std::unique_ptr<IMenuItem>> m_children;
    CMenuSharedList<MenuEntry, MenuEntryTraits> m_entries;
    LONG m_id;
    DWORD m_userMask = 0;
    LONG m_helpContextId = -1;
    std::atomic<bool> m_visible;
    bool m_verticalDivider = true;
    bool m_userFlag = false;
};
