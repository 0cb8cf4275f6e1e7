// The simulation control library, ZELK_HART_PELTO_Simulation: the edit model with the simulation
// features and the diagnosis message on a click in the status area.
#include "controls/module/LibraryEditModel.h"
#include "controls/module/LibraryUICtrl.h"
#include "controls/variants/StatusAreaMessageEditModel.h"

namespace {

using CSimulationEditModel = CLibraryEditModel<CStatusAreaMessageEditModel, kSimulationFeatures>;

} // namespace

const ControlLibrary& ThisControlLibrary()
{
    static const ControlLibrary library{L"Simulation", kSimulationUICtrlProgId, &CLSID_SimulationUICtrl,
                                        &platform::CreateModuleObject<CLibraryUICtrl<CSimulationEditModel>>, true};
    return library;
}
