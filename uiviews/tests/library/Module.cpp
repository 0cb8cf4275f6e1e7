// Entry points of the views' test library: the online and the observe control, registered as controls.
#include "uiframework/shell/UICtrlModule.h"
#include "uiviews/tests/library/ViewsTestUICtrl.h"

namespace {

const platform::ClassRegistration kOnline =
    UICtrlRegistration(CLSID_ViewsTestOnline, L"Online control of the views' tests", kViewsOnlineProgId);
const platform::ClassRegistration kObserve =
    UICtrlRegistration(CLSID_ViewsTestObserve, L"Observe control of the views' tests", kViewsObserveProgId);

const platform::ComClassEntry kClasses[] = {
    {&CLSID_ViewsTestOnline, &platform::CreateModuleObject<viewstest::COnlineViewsCtrl>, &kOnline, true},
    {&CLSID_ViewsTestObserve, &platform::CreateModuleObject<viewstest::CObserveViewsCtrl>, &kObserve, true},
};

} // namespace

ZELK_UICTRL_LIBRARY_ENTRY_POINTS(kClasses)
