// The device's menus by screen, for the layout table (MenuLayouts.cpp) that puts them together.
#pragma once

#include "dtmcore/DtmSpecific/menus/MenuTable.h"

namespace MenuTable {

// The configuration menus of the online control (device_root_menu and its subtree).
const Menu& DeviceRootMenu();

// The top-level menus of the online layout after the device root menu, in order: process
// variables, diagnosis, simulation, import and export, and the hidden dialog menus.
std::span<const Menu* const> OnlineScreenMenus();
std::span<const Menu* const> ObserveMenus();
std::span<const Menu* const> DiagnosisMenus();
std::span<const Menu* const> SimulationMenus();

// The root menus of the two print layouts.
const Menu& DeviceConfigurationPrintMenu();
const Menu& DataSetPrintMenu();

} // namespace MenuTable
