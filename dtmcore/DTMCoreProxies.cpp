/*
 * Routes calls on five interfaces to their target through proxy classes built on CApartmentProxy.
 * Each FORWARD line expands to an override that wraps the same call in a lambda and hands it to
 * Call, which supplies the target; the HRESULT of Call goes back to the caller. A static object
 * pairs each interface with its proxy class when it is constructed and removes the pairs by
 * interface id when it is destroyed.
 */
#include "dtmcore/DTMCoreProxies.h"

#include "dtmcore/DTMCoreInterfaces.h"
#include "platform/com/GlobalInterfaceTable.h"

using platform::CApartmentProxy;

// A method whose arguments carry no interface pointer.
#define FORWARD(Method, Parameters, Arguments)                                                                         \
    HRESULT Method Parameters override                                                                                 \
    {                                                                                                                  \
        return Call([&](auto* target) { return target->Method Arguments; });                                           \
    }

namespace {

// Adds only the inherited constructors, so calls rest on CApartmentProxy<IDTMCore> alone. A method
// the base does not implement needs a FORWARD line here.
struct CDTMCoreInterfaceProxy : CApartmentProxy<IDTMCore> {
    using CApartmentProxy::CApartmentProxy;
};

// The compiler checks each parameter list against the interface through override, but not the
// order of the argument list: two swapped LONGs, such as uiKind and viewId, would still compile.
struct CZelkParameterAccessProxy : CApartmentProxy<IZelkParameterAccess> {
    using CApartmentProxy::CApartmentProxy;
    // The parentheses keep each list one macro argument despite its commas. A call with uiKind 1
    // becomes Call with a lambda that runs target->GetLayoutDescription(progId, 1, layout). The
    // lambda captures the parameters by reference, so it must not be used after the method
    // returns.
    FORWARD(GetLayoutDescription, (BSTR progId, LONG uiKind, BSTR* layout), (progId, uiKind, layout))
    FORWARD(GetViewData, (BSTR progId, LONG uiKind, LONG viewId, BSTR* viewData), (progId, uiKind, viewId, viewData))
    FORWARD(GetViewDataForControls, (LONG uiKind, LONG option, BSTR controls, BSTR* viewData),
            (uiKind, option, controls, viewData))
    FORWARD(GetParameterDescription,
            (LONG uiKind, LONG reserved, LONG parameterId, LONG* controlKind, BSTR* controlData),
            (uiKind, reserved, parameterId, controlKind, controlData))
    FORWARD(SetEngineeringValue, (LONG uiKind, LONG parameterId, BSTR value, BSTR* errorText),
            (uiKind, parameterId, value, errorText))
    FORWARD(RequestParameterRead,
            (LONG uiKind, BSTR control, LONG parameterId, VARIANT_BOOL front, VARIANT_BOOL* posted),
            (uiKind, control, parameterId, front, posted))
    FORWARD(RequestApplyData,
            (LONG uiKind, BSTR applyData, LONG parameterId, BSTR value, VARIANT_BOOL front, VARIANT_BOOL* posted),
            (uiKind, applyData, parameterId, value, front, posted))
    FORWARD(CancelParameterReads, (BSTR control, VARIANT_BOOL all, VARIANT_BOOL* done), (control, all, done))
    FORWARD(CancelApplyData, (BSTR applyData, VARIANT_BOOL all, VARIANT_BOOL* done), (applyData, all, done))
    FORWARD(ManageEditSession, (LONG uiKind, LONG operation, BSTR text, VARIANT_BOOL* result),
            (uiKind, operation, text, result))
    FORWARD(GetDataSourceOfFunction, (BSTR functionCall, LONG* dataSource), (functionCall, dataSource))
    FORWARD(GetMenuLayoutDescription, (BSTR progId, LONG uiKind, LONG viewId, BSTR* layout),
            (progId, uiKind, viewId, layout))
    FORWARD(ParameterExists, (LONG uiKind, LONG parameterId, VARIANT_BOOL* exists), (uiKind, parameterId, exists))
};

struct CZelkUserInteractionProxy : CApartmentProxy<IZelkUserInteraction> {
    using CApartmentProxy::CApartmentProxy;
    // Has no output parameter: the HRESULT is all the caller gets back, whereas AskUser also
    // passes the caller's answer pointer on unchanged.
    FORWARD(ShowMessage, (LONG type, BSTR title, BSTR text), (type, title, text))
    FORWARD(AskUser, (LONG type, BSTR title, BSTR text, LONG buttons, LONG defaultButton, LONG* answer),
            (type, title, text, buttons, defaultButton, answer))
};

struct CZelkMethodInteractionProxy : CApartmentProxy<IZelkMethodInteraction> {
    using CApartmentProxy::CApartmentProxy;
    FORWARD(ExecuteMethod, (BSTR control, BSTR methodName, VARIANT_BOOL* posted), (control, methodName, posted))
    FORWARD(AbortMethod, (LONG reserved, VARIANT_BOOL* aborted), (reserved, aborted))
    FORWARD(SetMethodResponse, (BSTR response, VARIANT_BOOL* accepted), (response, accepted))
};

struct CObserveUIAccessProxy : CApartmentProxy<IObserveUIAccess> {
    using CApartmentProxy::CApartmentProxy;
    FORWARD(GetPVChartParameters, (BSTR * parameters), (parameters))
};

// Registered while the library is loaded.
struct Registration {
    Registration() { dtmcore::RegisterDTMCoreProxies(); }
    ~Registration() { dtmcore::UnregisterDTMCoreProxies(); }
};

// Exists only for its constructor and destructor. The order of static initialization across source
// files is not fixed, so registration must not depend on another file's static object being
// constructed already.
const Registration g_registration;

} // namespace

namespace dtmcore {

void RegisterDTMCoreProxies()
{
    // Each interface registered here needs its id in the list of UnregisterDTMCoreProxies.
    platform::RegisterApartmentProxy<IDTMCore, CDTMCoreInterfaceProxy>();
    platform::RegisterApartmentProxy<IZelkParameterAccess, CZelkParameterAccessProxy>();
    platform::RegisterApartmentProxy<IZelkUserInteraction, CZelkUserInteractionProxy>();
    platform::RegisterApartmentProxy<IZelkMethodInteraction, CZelkMethodInteractionProxy>();
    platform::RegisterApartmentProxy<IObserveUIAccess, CObserveUIAccessProxy>();
}

void UnregisterDTMCoreProxies()
{
    // An id missing here would leave a proxy registered whose code goes away with the library.
    for (const IID& iid : {IID_IDTMCore, IID_IZelkParameterAccess, IID_IZelkUserInteraction, IID_IZelkMethodInteraction,
                           IID_IObserveUIAccess})
        platform::UnregisterInterfaceProxy(iid);
}

} // namespace dtmcore
