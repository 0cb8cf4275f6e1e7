// The observe control library, ZELK_HART_PELTO_Observe: the edit model with the observe features,
// the built-in views and the diagnosis message on a click in the status area.
#include "controls/module/LibraryEditModel.h"
#include "controls/module/LibraryUICtrl.h"
#include "controls/variants/StatusAreaMessageEditModel.h"
#include "uiviews/BuiltInViewFactory.h"

namespace {

using CObserveEditModel = CLibraryEditModel<CStatusAreaMessageEditModel, kObserveFeatures, CBuiltInViewFactory>;

} // namespace

const ControlLibrary& ThisControlLibrary()
{
    static const ControlLibrary library{L"Observe", kObserveUICtrlProgId, &CLSID_ObserveUICtrl,
                                        &platform::CreateModuleObject<CLibraryUICtrl<CObserveEditModel>>, true};
    return library;
}
