// The about control library, ZELK_HART_PELTO_About: the shell with the about edit model.
#include "controls/about/AboutEditModel.h"
#include "controls/module/LibraryUICtrl.h"

const ControlLibrary& ThisControlLibrary()
{
    static const ControlLibrary library{L"About", kAboutUICtrlProgId, &CLSID_AboutUICtrl,
                                        &platform::CreateModuleObject<CLibraryUICtrl<CAboutEditModel>>, false};
    return library;
}
