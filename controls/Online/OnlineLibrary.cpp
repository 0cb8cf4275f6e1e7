// The online control library, ZELK_HART_PELTO_Online: the edit model with the online features and
// the built-in views.
#include "controls/module/LibraryEditModel.h"
#include "controls/module/LibraryUICtrl.h"
#include "uiframework/editmodel/EditModel.h"
#include "uiviews/BuiltInViewFactory.h"

namespace {

using COnlineEditModel = CLibraryEditModel<CEditModel, kOnlineFeatures, CBuiltInViewFactory>;

} // namespace

const ControlLibrary& ThisControlLibrary()
{
    static const ControlLibrary library{L"Online", kOnlineUICtrlProgId, &CLSID_OnlineUICtrl,
                                        &platform::CreateModuleObject<CLibraryUICtrl<COnlineEditModel>>, true};
    return library;
}
