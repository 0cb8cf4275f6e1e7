// The device's menus: builds the menu tree of each user-interface control and the two print
// layouts from the menu tables, through the menu builder of the UI service in menu mode.
#pragma once

#include "DeviceModel/services/InitializerBase.h"
#include "dtmcore/DtmSpecific/menus/MenuTable.h"

#include <span>

class CMenuInitializer : public CMenuInitializerBase {
public:
    // The device's six layouts unless a test gives its own; the builder is not owned.
    explicit CMenuInitializer(IMenuBuilder* menuBuilder,
                              std::span<const MenuTable::Layout> layouts = MenuTable::DeviceLayouts());

    // Builds the layouts in order, each menu depth first: its entries, then its sub-menus. A
    // failure is logged and leaves as CBaseException (location "CMenuInitializer::Initialize",
    // the failing layout and menu in the message), so that the device model's start-up fails
    // instead of going on with part of its screens.
    void Initialize() override;

private:
    void BuildMenu(const MenuTable::Menu& menu);
    void AddGroup(const MenuTable::Group& group);

    std::span<const MenuTable::Layout> m_layouts;
    // Where the building is, for the message of a failure.
    const wchar_t* m_currentLayout = nullptr;
    LONG m_currentMenu = 0;
};
