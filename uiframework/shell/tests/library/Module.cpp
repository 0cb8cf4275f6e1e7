// Entry points of the tests' control library: its one control class, registered as a control.
#include "uiframework/shell/UICtrlModule.h"
#include "uiframework/shell/tests/library/ShellTestUICtrl.h"

namespace {

const platform::ClassRegistration kRegistration =
    UICtrlRegistration(CLSID_ShellTestControl, L"Control shell of the tests", kShellTestControlProgId);

const platform::ComClassEntry kClasses[] = {
    {&CLSID_ShellTestControl, &platform::CreateModuleObject<shelltest::CShellTestUICtrl>, &kRegistration, true},
};

} // namespace

ZELK_UICTRL_LIBRARY_ENTRY_POINTS(kClasses)
