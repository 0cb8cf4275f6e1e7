// Entry points of the edit model's test library: the four controls, registered as controls.
#include "uiframework/editmodel/tests/library/EditModelTestUICtrl.h"
#include "uiframework/shell/UICtrlModule.h"

namespace {

// The registrations are objects at namespace scope because the table below keeps their addresses
// for as long as the module is loaded.
const platform::ClassRegistration kOnline =
    UICtrlRegistration(CLSID_EditModelTestOnline, L"Online control of the tests", kOnlineControlProgId);
const platform::ClassRegistration kObserve =
    UICtrlRegistration(CLSID_EditModelTestObserve, L"Observe control of the tests", kObserveControlProgId);
const platform::ClassRegistration kSimulation =
    UICtrlRegistration(CLSID_EditModelTestSimulation, L"Simulation control of the tests", kSimulationControlProgId);
const platform::ClassRegistration kDiagnosis =
    UICtrlRegistration(CLSID_EditModelTestDiagnosis, L"Diagnosis control of the tests", kDiagnosisControlProgId);

// A row joins a class id, the function that creates the control and the registration. The id must
// be the one the registration was built with, and the ProgID in the registration is the constant
// that the control's constructor hands to its base, so a new variant needs all three to agree.
const platform::ComClassEntry kClasses[] = {
    {&CLSID_EditModelTestOnline, &platform::CreateModuleObject<edittest::COnlineTestCtrl>, &kOnline, true},
    {&CLSID_EditModelTestObserve, &platform::CreateModuleObject<edittest::CObserveTestCtrl>, &kObserve, true},
    {&CLSID_EditModelTestSimulation, &platform::CreateModuleObject<edittest::CSimulationTestCtrl>, &kSimulation, true},
    {&CLSID_EditModelTestDiagnosis, &platform::CreateModuleObject<edittest::CDiagnosisTestCtrl>, &kDiagnosis, true},
};

} // namespace

ZELK_UICTRL_LIBRARY_ENTRY_POINTS(kClasses)
