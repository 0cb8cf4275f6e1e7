// The six layouts of the device, in the order they are built: one per user-interface control, then
// the two print layouts.
#include "dtmcore/DtmSpecific/menus/MenuTables.h"
#include "dtmframework/base/ControlProgIds.h"

#include <array>
#include <vector>

namespace MenuTable {

namespace {

std::vector<const Menu*> OnlineMenus()
{
    std::vector<const Menu*> menus{&DeviceRootMenu()};
    for (const Menu* menu : OnlineScreenMenus()) {
        menus.push_back(menu);
    }
    return menus;
}

} // namespace

std::span<const Layout> DeviceLayouts()
{
    static const std::vector<const Menu*> online = OnlineMenus();
    static const std::array<const Menu*, 1> print{&DeviceConfigurationPrintMenu()};
    static const std::array<const Menu*, 1> dataSetPrint{&DataSetPrintMenu()};
    static const std::array<Layout, 6> layouts{{
        {kOnlineUICtrlProgId, online},
        {kObserveUICtrlProgId, ObserveMenus()},
        {kDiagnosisUICtrlProgId, DiagnosisMenus()},
        {kSimulationUICtrlProgId, SimulationMenus()},
        {L"ZELK_HART_PELTO_PRINT", print},
        {L"ZELK_HART_PELTO_PRINT_DATA_SET", dataSetPrint},
    }};
    return layouts;
}

} // namespace MenuTable
