// The diagnosis control library, ZELK_HART_PELTO_Diagnosis: the edit model with the diagnosis
// features.
#include "controls/module/LibraryEditModel.h"
#include "controls/module/LibraryUICtrl.h"
#include "uiframework/editmodel/EditModel.h"

namespace {

using CDiagnosisEditModel = CLibraryEditModel<CEditModel, kDiagnosisFeatures>;

} // namespace

const ControlLibrary& ThisControlLibrary()
{
    static const ControlLibrary library{L"Diagnosis", kDiagnosisUICtrlProgId, &CLSID_DiagnosisUICtrl,
                                        &platform::CreateModuleObject<CLibraryUICtrl<CDiagnosisEditModel>>, true};
    return library;
}
