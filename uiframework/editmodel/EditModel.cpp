// The edit model's life cycle: construction, start, the built-in views and the identification view
// it creates, the release of the DTM and destruction.
#include "uiframework/editmodel/EditModel.h"

#include "dtmframework/base/EditSessionOperations.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/DomCalls.h"
#include "dtmframework/foundation/Logger.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "uiframework/editmodel/ZelkIdentificationView.h"
#include "uiframework/shell/CustomFdtControlFactory.h"
#include "uiframework/shell/PopupHandler.h"
#include "uiframework/shell/UIController.h"

using dom_calls::Check;

namespace {
constexpr DWORD kIdentificationHelpId = 1000;

} // namespace

// Keeps the feature table by reference, so the table must outlive the edit model. Parameter access
// and the built-in views come only with Start.
CEditModel::CEditModel(const EditModelFeatures& features, IBuiltInViewFactory* builtIns,
                       ICustomFdtControlFactory* customControls)
    : m_features(features), m_builtIns(builtIns), m_customControls(customControls), m_uploader(this)
{
}

CEditModel::~CEditModel()
{
    // The timer view's window (with its timers) goes first, so no tick reaches a dying edit model.
    m_timerView.reset();
    // The description factory was built on m_access, so it goes before that reference is released.
    m_descriptions.reset();
    m_importExport.reset();
    m_access.Release();
}

void CEditModel::LogFailure(const wchar_t* method, const _bstr_t& detail)
{
    LogCurrentException(FRAMEWORK_LOCATION(method), detail);
}

// A lookup that throws is logged with its key and answered with the fallback, so callers need no
// handling of their own. Without a text resource the fallback is returned and nothing is logged.
_bstr_t CEditModel::Text(const wchar_t* key, const wchar_t* fallback)
{
    if (m_textResource) {
        try {
            return m_textResource->GetText(_bstr_t(key));
        } catch (...) {
            LogFailure(L"CEditModel::Text", _bstr_t(key));
        }
    }
    return _bstr_t(fallback);
}

// A snapshot of the members at the time of the call. The descriptions pointer stays owned by the
// edit model and is null without parameter access, so Start fills m_access and m_descriptions
// before it creates a view.
BuiltInContext CEditModel::Context()
{
    BuiltInContext context;
    context.descriptions = m_descriptions.get();
    context.access = m_access;
    context.editModel = this;
    context.texts = m_textResource;
    context.controller = m_controller;
    context.uiKind = m_uiKind;
    return context;
}

// The order matters: parameter access comes first, because the proxies, the description factory
// and the views are given it; the views come before the layout and the choice of the first view,
// and the timers start after both. An exception that no step catches leaves the later steps
// undone.
void CEditModel::Start()
{
    m_uiKind = kUIKind;
    IStatusArea* status = m_controller ? m_controller->GetStatusArea() : nullptr;
    if (status)
        status->ShowProgress(false);
    if (m_features.navigationHiddenAtStart && m_controller)
        m_controller->HideNavigationArea(true);

    CComPtr<IZelkParameterAccess> access;
    if (m_baseServices) {
        const HRESULT hr = m_baseServices->QueryInterface(IID_IZelkParameterAccess, reinterpret_cast<void**>(&access));
        // E_NOINTERFACE is a permitted answer: access stays null and the control starts without
        // parameter access. Any other failure ends the start with a _com_error.
        if (FAILED(hr) && hr != E_NOINTERFACE)
            _com_issue_error(hr);
    }
    m_methodProxy.Initialize(m_controller, access, this);
    m_methodProxy.SetProgId(m_progId);
    m_uploader.Initialize(m_controller, access, m_textResource, m_progId);
    m_access = access;

    if (m_access) {
        m_descriptions = std::make_unique<CParameterDescriptionFactory>(m_access);
        if (m_controller && m_customControls)
            m_controller->SetCustomControlFactory(m_customControls);
    }
    if (m_controller)
        m_controller->SetNavigationAreaRatio(0.2);

    if (m_features.pvChartView)
        CreatePVChartView();
    if (m_features.linTableView)
        CreateLinTableView();
    if (m_features.dashboardView)
        CreateDashboardView();
    CreateIdentificationView();

    ReadCyclicTimeInterval();
    if (m_features.deviceStatePane && status) {
        status->SetDeviceStatus(6);
        SetDeviceStateClickable(true);
    }

    // The timers belong to this window, so it is created before StartTimerView is called below.
    m_timerView = std::make_unique<CTimerView>(this);
    m_timerView->Create(m_controller ? m_controller->GetMainWindow() : nullptr);

    // The navigation tree's context menu; the area owns the handler.
    if (INavigationArea* navigation = m_controller ? m_controller->GetNavigationArea() : nullptr)
        navigation->SetPopupHandler(new CDefaultPopupHandler(navigation, m_textResource));

    if (m_baseServices) {
        // Reading the item makes the DTM forget an identity result of another device.
        _variant_t dropped;
        m_baseServices->GetItem(_bstr_t(L"IsIdentityCheckNeeded").GetBSTR(), &dropped);
    }
    ReloadLayout();

    UpdateLongTagLine();
    UpdateProcessUnitTagLine();
    UpdateSerialNumberItem();
    UpdateHartTagLine();

    // Also decides the first view to show.
    CheckIdentityAndConsistency();

    if (m_features.timersAtStart) {
        if (m_pvChartView)
            m_pvChartView->StartUpdateTimer();
        StartTimerView(m_refreshInterval, kRefreshTimerId);
    }
    if (m_controller)
        m_controller->OnViewStateChanged(m_controller->GetCurrentViewId());
}

// Ends what may still be running against the DTM. The refresh timer stops first, so that its ticks
// ask for no new reads while the method, the pending reads and the consistency upload are
// cancelled. The reference in m_access is kept until the destructor.
void CEditModel::ReleaseDtm()
{
    // The identification area, which owns the view, goes with the shell after this.
    m_identificationView = nullptr;
    // Works from any state: each step's failure is logged and the next still runs.
    try {
        if (m_timerView)
            m_timerView->StopTimer(kRefreshTimerId);
    } catch (...) {
        LogFailure(L"CEditModel::ReleaseDtm", L"stop timer 10");
    }
    if (m_methodProxy.GetState() == 1) {
        try {
            m_methodProxy.Abort();
        } catch (...) {
            LogFailure(L"CEditModel::ReleaseDtm", L"abort the method");
        }
    }
    if (m_access) {
        try {
            VARIANT_BOOL done = VARIANT_FALSE;
            Check(m_access->CancelParameterReads(m_progId.GetBSTR(), VARIANT_FALSE, &done));
        } catch (...) {
            LogFailure(L"CEditModel::ReleaseDtm", L"CancelParameterReads");
        }
        try {
            VARIANT_BOOL done = VARIANT_FALSE;
            Check(m_access->ManageEditSession(m_uiKind, EditSessionOperation::CancelConsistencyUpload,
                                              _bstr_t(L"CancelConsistencyUpload").GetBSTR(), &done));
        } catch (...) {
            LogFailure(L"CEditModel::ReleaseDtm", L"CancelConsistencyUpload");
        }
    }
}

// Takes the view off the caller's hands: without a controller, or when the registration is
// refused, the view is deleted and E_FAIL raised, so a caller must not use its pointer after an
// exception.
void CEditModel::RegisterBuiltInView(IBuiltInView* view, long viewId)
{
    view->SetController(m_controller);
    // A missing window is only logged and the view is still registered, whereas the identification
    // view is dropped in that case.
    if (!view->CreateViewWindow(m_controller ? m_controller->GetMainWindow() : nullptr))
        GetLogger().Log(LOG_LEVEL_ERROR, L"", FRAMEWORK_LOCATION(L"CEditModel::RegisterBuiltInView"),
                        L"The built-in view's window could not be created", CConversions::to_string(viewId));
    if (!m_controller || !m_controller->RegisterView(viewId, view)) {
        delete view;
        _com_issue_error(E_FAIL);
    }
}

// A null from the factory leaves the control without this view. The member is set only after the
// registration, which deletes a refused view before it throws, so a failure here leaves no pointer
// to a deleted view. The next two functions work the same way.
void CEditModel::CreatePVChartView()
{
    if (!m_builtIns)
        return;
    if (IPVChartView* view = m_builtIns->CreatePVChartView(Context())) {
        RegisterBuiltInView(view, kPVChartViewId);
        m_pvChartView = view;
    }
}

void CEditModel::CreateLinTableView()
{
    if (!m_builtIns)
        return;
    if (ILinTableView* view = m_builtIns->CreateLinTableView(Context())) {
        RegisterBuiltInView(view, kLinTableViewId);
        m_linTableView = view;
    }
}

void CEditModel::CreateDashboardView()
{
    if (!m_builtIns)
        return;
    if (IDashboardView* view = m_builtIns->CreateDashboardView(Context())) {
        RegisterBuiltInView(view, kDashboardViewId);
        m_dashboardView = view;
    }
}

void CEditModel::CreateIdentificationView()
{
    IIdentificationArea* area = m_controller ? m_controller->GetIdentificationArea() : nullptr;
    HWND parent = area ? area->GetHwnd() : nullptr;
    // Without a controller, an area or its window, m_identificationView stays null, and so does
    // the answer of GetIdentificationView.
    if (!parent)
        return;
    // Held by a unique_ptr until the area takes it over, so a failed Create or an exception before
    // that frees the view.
    auto view = std::make_unique<CZelkIdentificationView>(m_access, area);
    view->SetController(m_controller);
    view->SetTextResource(m_textResource);
    if (!view->Create(parent)) {
        GetLogger().Log(LOG_LEVEL_ERROR, L"", FRAMEWORK_LOCATION(L"CEditModel::CreateIdentificationView"),
                        L"The identification view's window could not be created", L"900");
        return;
    }
    view->SetWindowContextHelpId(kIdentificationHelpId);
    area->ShowEmbeddedView(true);
    // Taken before release(), which empties the unique_ptr; get() would return null afterwards.
    m_identificationView = view.get();
    area->SetEmbeddedView(view.release());
}

// Relies on Start having initialised the uploader and set m_uiKind, which is 0 until then. Both
// interface pointers may be null here, as Start goes on without them.
void CEditModel::CheckIdentityAndConsistency()
{
    m_uploader.CheckIdentityAndConsistency(m_baseServices, m_access, m_uiKind);
}
