#include "uiframework/editmodel/EditModel.h"

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/Logger.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/ui/Painting.h"
#include "platform/win32/Messages.h"
#include "platform/win32/StringFunctions.h"
#include "platform/xml/XmlDom.h"
#include "uiframework/editmodel/ScreenLock.h"
#include "uiframework/editmodel/StringParameterDescriptor.h"
#include "uiframework/editmodel/ZelkIdentificationView.h"
#include "uiframework/shell/CustomFdtControlFactory.h"
#include "uiframework/shell/IconTable.h"
#include "uiframework/shell/PopupHandler.h"
#include "uiframework/shell/TabbedApplicationViewBase.h"
#include "uiframework/shell/TreeItemInfo.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIHelpers.h"

#include <algorithm>

namespace {

constexpr long kOpCancelConsistencyUpload = 1;
constexpr long kOpPreEditAction = 12;
constexpr long kOpPostEditAction = 13;
constexpr long kOpInstanceDataSet = 15;
constexpr long kOpCommitDataSet = 2;
constexpr long kOpClosing = 14;
constexpr long kOpAccessState = 18;
constexpr long kOpLoadLinTable = 21;
constexpr long kOpExport = 28;
constexpr long kOpImport = 29;
constexpr long kOpStoreLinTable = 30;
constexpr long kDiagnosisViewId = 1005035;
constexpr ULONG kDeviceStatusParameter = 479;
constexpr ULONG kWriteProtectParameter = 471;
constexpr long kPrintUiKind = 3;
constexpr ULONG kSerialNumberParameter = 417;
constexpr ULONG kLongTagParameter = 501;
constexpr ULONG kHartTagParameter = static_cast<ULONG>(-254);
constexpr ULONG kProcessUnitTagParameter = 4;
constexpr DWORD kIdentificationHelpId = 1000;
constexpr long kGuidedSetupActionId = 702;
constexpr long kNoView = -1;
constexpr std::size_t kViewsKept = 5;
constexpr UINT kStatusMessageTime = 5000;
constexpr wchar_t kFactoryAccessMethod[] = L"itgihnk_ihidgp_acqnhybm_xqhojh";
constexpr wchar_t kGuidedSetupMethod[] = L"guided_setup";
// The text shown on a control whose value the edit model could not hand on.
constexpr wchar_t kValueNotTakenKey[] = L"EDIT_MODEL_VALUE_NOT_TAKEN";
constexpr wchar_t kValueNotXmlKey[] = L"EDIT_MODEL_VALUE_NOT_XML";

void Check(HRESULT hr)
{
    if (FAILED(hr))
        _com_issue_error(hr);
}

// Whether every character of the text can stand in an XML document.
bool IsXmlText(const _bstr_t& text)
{
    for (const wchar_t c : text.wstr()) {
        const auto u = static_cast<unsigned long>(c);
        const bool allowed = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) ||
                             (u >= 0xE000 && u <= 0xFFFD) || (u >= 0x10000 && u <= 0x10FFFF);
        if (!allowed)
            return false;
    }
    return true;
}

// <ApplyData parameterId="..." newValue="..."/>, written by the XML layer, so that every character
// of the value (quotes, ampersands, tabs and line breaks too) comes back from the DTM's parser.
_bstr_t BuildApplyData(ULONG parameterId, const _bstr_t& value)
{
    CComPtr<IXMLDOMDocument2> document;
    Check(platform::xml::CreateXmlObject(CLSID_DOMDocument30, __uuidof(IXMLDOMDocument2),
                                         reinterpret_cast<void**>(&document)));
    CComPtr<IXMLDOMElement> element;
    Check(document->createElement(_bstr_t(L"ApplyData").GetBSTR(), &element));
    Check(element->setAttribute(_bstr_t(L"parameterId").GetBSTR(), _variant_t(CConversions::to_string(parameterId))));
    Check(element->setAttribute(_bstr_t(L"newValue").GetBSTR(), _variant_t(value)));
    CComPtr<IXMLDOMNode> appended;
    Check(document->appendChild(element, &appended));
    BSTR xml = nullptr;
    Check(element->get_xml(&xml));
    return _bstr_t(xml, false);
}

_bstr_t LocationOf(const wchar_t* method)
{
    return FRAMEWORK_LOCATION(method);
}

// Logs what is being thrown under the location and a detail (never a value the user entered).
void LogFailure(const wchar_t* method, const _bstr_t& detail)
{
    LogCurrentException(LocationOf(method), detail);
}

} // namespace

CEditModel::CEditModel(const EditModelFeatures& features, IBuiltInViewFactory* builtIns,
                       ICustomFdtControlFactory* customControls)
    : m_features(features), m_builtIns(builtIns), m_customControls(customControls), m_uploader(this)
{
}

CEditModel::~CEditModel()
{
    // The timer view's window (with its timers) goes first, so no tick reaches a dying edit model.
    m_timerView.reset();
    m_descriptions.reset();
    m_importExport.reset();
    m_access.Release();
}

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

// --- life cycle ---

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

void CEditModel::ReadCyclicTimeInterval()
{
    if (!m_baseServices)
        return;
    _variant_t value;
    if (FAILED(m_baseServices->GetItem(_bstr_t(L"CyclicTimeInterval").GetBSTR(), &value)))
        return;
    _variant_t milliseconds;
    if (SUCCEEDED(VariantChangeType(&milliseconds, &value, 0, VT_UI4)) && milliseconds.ulVal > 0)
        m_refreshInterval = milliseconds.ulVal;
}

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
            Check(m_access->ManageEditSession(m_uiKind, kOpCancelConsistencyUpload,
                                              _bstr_t(L"CancelConsistencyUpload").GetBSTR(), &done));
        } catch (...) {
            LogFailure(L"CEditModel::ReleaseDtm", L"CancelConsistencyUpload");
        }
    }
}

bool CEditModel::IsInputEnabled()
{
    return CEditModelBase::IsInputEnabled() && (m_online || m_methodProxy.GetState() == 1);
}

bool CEditModel::CanClose()
{
    if (m_methodProxy.GetState() == 1) {
        // The method's end would never come once the control is gone: the user decides, as the Close
        // action asks; without a user to ask the control stays.
        const CComPtr<IZelkUserInteraction> interaction = GetUserInteraction();
        if (!interaction)
            return false;
        LONG answer = 0;
        Check(interaction->AskUser(
            2, Text(L"ONLINEUI_MSGBOX_TITLE", L"Online").GetBSTR(),
            Text(L"ONLINEUI_CANNOT_CLOSE_UI", L"A device method is running. Close anyway?").GetBSTR(), 4, 6, &answer));
        if (answer != 6)
            return false;
        m_methodProxy.Abort();
    }
    CComPtr<IZelkParameterAccess> access;
    if (m_baseServices) {
        const HRESULT hr = m_baseServices->QueryInterface(IID_IZelkParameterAccess, reinterpret_cast<void**>(&access));
        if (FAILED(hr) && hr != E_NOINTERFACE)
            _com_issue_error(hr);
    }
    // Without parameter access there is no edit session to close: the control may go.
    if (!access)
        return true;
    VARIANT_BOOL dropped = VARIANT_FALSE;
    Check(access->ManageEditSession(m_uiKind, kOpClosing, _bstr_t(L"").GetBSTR(), &dropped));
    return true;
}

void CEditModel::UpdateSummarizedStatus(long)
{
    if (!m_controller)
        return;
    IApplicationView* view = m_controller->GetView(m_controller->GetCurrentViewId());
    IStatusArea* status = m_controller->GetStatusArea();
    if (view && status)
        status->SetValueStatus(SummarizedState(view->GetViewState()));
}

// --- built-in views and dialogs ---

void CEditModel::RegisterBuiltInView(IBuiltInView* view, long viewId)
{
    view->SetController(m_controller);
    if (!view->CreateViewWindow(m_controller ? m_controller->GetMainWindow() : nullptr))
        GetLogger().Log(LOG_LEVEL_ERROR, L"", LocationOf(L"CEditModel::RegisterBuiltInView"),
                        L"The built-in view's window could not be created", CConversions::to_string(viewId));
    if (!m_controller || !m_controller->RegisterView(viewId, view)) {
        delete view;
        _com_issue_error(E_FAIL);
    }
}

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

void CEditModel::CreateBuiltInDialog(long dialogId)
{
    if (!m_builtIns || !m_controller)
        return;
    IBuiltInDialog* dialog = dialogId == kSystemDateTimeDialogId ? m_builtIns->CreateSystemDateTimeDialog(Context())
                                                                 : m_builtIns->CreateGuidedSetupDialog(Context());
    if (!dialog)
        return;
    dialog->SetTextResource(m_textResource);
    dialog->SetController(m_controller);
    if (!m_controller->RegisterCustomDialog(dialogId, dialog)) {
        delete dialog;
        return;
    }
    if (!dialog->CreateDialogWindow(m_controller->GetMainWindow())) {
        // A dialog without a window would be handed to every view that asks: it goes again.
        GetLogger().Log(LOG_LEVEL_ERROR, L"", LocationOf(L"CEditModel::CreateBuiltInDialog"),
                        L"The custom dialog's window could not be created; the dialog is removed",
                        CConversions::to_string(dialogId));
        m_controller->RemoveCustomDialog(dialogId);
    }
}

// --- events ---

bool CEditModel::HandleEvent(CUIEventBase* event)
{
    if (!event)
        return false;
    try {
        if (m_methodProxy.HandleResponse(event))
            return true;
        const bool handled = event->Dispatch(this);
        if (handled && !m_error)
            RefreshCurrentView(true);
        return handled;
    } catch (...) {
        // The sender's window procedure gets an answer, never the error.
        LogFailure(L"CEditModel::HandleEvent", L"event kind " + CConversions::to_string(event->GetKind()));
        return false;
    }
}

bool CEditModel::HandleValue(CUIEventBase* event, const _bstr_t& tag, const _bstr_t& value, bool ignored,
                             bool instanceDataSet)
{
    m_error = false;
    if (ignored || !m_access)
        return false;
    try {
        const ULONG parameterId = CConversions::to_ulong(tag.c_str(), 10);
        if (instanceDataSet) {
            SendToInstanceDataSet(event, parameterId, value);
            return !event->IsError();
        }
        BSTR answer = nullptr;
        Check(m_access->SetEngineeringValue(m_uiKind, static_cast<LONG>(parameterId), value.GetBSTR(), &answer));
        const _bstr_t refusal(answer, false);
        if (refusal.length()) {
            event->SetError(refusal);
            m_error = true;
            return true;
        }
        const _bstr_t progId = m_controller ? m_controller->GetProgId() : m_progId;
        VARIANT_BOOL queued = VARIANT_FALSE;
        Check(m_access->RequestApplyData(m_uiKind, progId.GetBSTR(), static_cast<LONG>(parameterId), value.GetBSTR(),
                                         VARIANT_FALSE, &queued));
        if (queued != VARIANT_TRUE)
            // The DTM took the value but will not write it: the control must not show it as taken.
            _com_issue_error(E_FAIL);
        if (m_methodProxy.GetState() != 1) {
            VARIANT_BOOL started = VARIANT_FALSE;
            Check(m_access->ManageEditSession(m_uiKind, kOpPostEditAction, tag.GetBSTR(), &started));
            if (started == VARIANT_TRUE)
                m_methodProxy.EnterMethodMode();
        }
        return true;
    } catch (...) {
        LogFailure(L"CEditModel::HandleValue", L"parameter " + tag);
        event->SetError(Text(kValueNotTakenKey, L"The value could not be passed to the device."));
        return false;
    }
}

void CEditModel::SendToInstanceDataSet(CUIEventBase* event, ULONG parameterId, const _bstr_t& value)
{
    if (!IsXmlText(value)) {
        event->SetError(Text(kValueNotXmlKey, L"The value holds characters that cannot be stored."));
        return;
    }
    VARIANT_BOOL answer = VARIANT_FALSE;
    Check(m_access->ManageEditSession(m_uiKind, kOpInstanceDataSet, BuildApplyData(parameterId, value).GetBSTR(),
                                      &answer));
}

bool CEditModel::OnTextDataSet(CTextDataSetEvent* event)
{
    return HandleValue(event, event->GetTag(), event->GetValue(), !event->IsValueValid(),
                       event->IsInstanceDataSetValue());
}

bool CEditModel::OnGenericSet(CGenericSetEvent* event)
{
    return HandleValue(event, event->GetTag(), event->GetValue(), !event->IsValueValid(),
                       event->IsInstanceDataSetValue());
}

bool CEditModel::OnBitEnumSet(CBitEnumSetEvent* event)
{
    return HandleValue(event, event->GetTag(), CConversions::to_string(event->GetBitValue()), !event->IsValueValid(),
                       event->IsInstanceDataSetValue());
}

bool CEditModel::OnComboBoxSet(CComboBoxSetEvent* event)
{
    const CChoice choice = event->GetChoice();
    return HandleValue(event, event->GetTag(), choice.GetTag(), choice.IsEmpty(), event->IsInstanceDataSetValue());
}

bool CEditModel::OnOptionSet(COptionSetEvent* event)
{
    const CChoice choice = event->GetChoice();
    return HandleValue(event, event->GetTag(), choice.GetTag(), choice.IsEmpty(), event->IsInstanceDataSetValue());
}

void CEditModel::SetDeviceStateClickable(bool clickable)
{
    m_deviceStateClickable = clickable;
    if (IStatusArea* status = m_controller ? m_controller->GetStatusArea() : nullptr)
        status->SetDeviceStatusClickable(clickable);
}

bool CEditModel::StartMethodOrKeepState(const _bstr_t& methodName)
{
    // The device state pane rests while a method runs; when none starts it answers as before.
    IStatusArea* status = m_controller ? m_controller->GetStatusArea() : nullptr;
    if (status)
        status->SetDeviceStatusClickable(false);
    bool started = false;
    struct Restore {
        IStatusArea* status;
        const bool& started;
        bool clickable;
        ~Restore()
        {
            if (status && !started)
                status->SetDeviceStatusClickable(clickable);
        }
    } restore{status, started, m_deviceStateClickable};
    started = m_methodProxy.StartMethod(methodName);
    return started;
}

void CEditModel::PostToControl(UINT message)
{
    HWND main = m_controller ? m_controller->GetMainWindow() : nullptr;
    // The control's window is the one that holds the shell's main window.
    HWND control = main ? GetParent(main) : nullptr;
    if (control || main)
        PostMessageW(control ? control : main, message, 0, 0);
}

void CEditModel::Close()
{
    IActionArea* actions = m_controller ? m_controller->GetActionArea() : nullptr;
    if (actions)
        actions->EnableAction(kCloseActionId, false);
    m_error = true;
    bool closing = false;
    struct Reenable {
        IActionArea* actions;
        const bool& closing;
        ~Reenable()
        {
            // No close follows: the button must work again.
            if (actions && !closing)
                actions->EnableAction(kCloseActionId, true);
        }
    } reenable{actions, closing};
    if (m_methodProxy.GetState() != 1) {
        if (!m_baseServices)
            return;
        closing = true;
        Check(m_baseServices->CloseRequest(m_invokeId.GetBSTR()));
        return;
    }
    const CComPtr<IZelkUserInteraction> interaction = QueryUserInteraction(m_baseServices);
    if (!interaction)
        return;
    LONG answer = 0;
    Check(interaction->AskUser(
        2, Text(L"ONLINEUI_MSGBOX_TITLE", L"Online").GetBSTR(),
        Text(L"ONLINEUI_CANNOT_CLOSE_UI", L"A device method is running. Close anyway?").GetBSTR(), 4, 6, &answer));
    if (answer != 6)
        return;
    // The close would be refused while the method runs: it ends first.
    m_methodProxy.Abort();
    closing = true;
    Check(m_baseServices->CloseRequest(m_invokeId.GetBSTR()));
}

bool CEditModel::OnAction(CActionEvent* event)
{
    m_error = false;
    const long id = event->GetActionId();
    const _bstr_t text = event->GetText();
    IUIController* c = m_controller;
    if (id == kCloseActionId) {
        Close();
    } else if (id == 10) {
        if (c) {
            c->HideNavigationArea(event->GetSecondId() != 0);
            m_navigationHidden = c->IsNavigationAreaHidden();
        }
        m_error = true;
    } else if (id == 11) {
        PostToControl(WM_PRINT_REQUEST);
        event->SetSecondId(2);
        m_error = true;
    } else if (id == 14) {
        if (c) {
            c->HideIdentificationArea(event->GetSecondId() != 0);
            IIdentificationArea* identification = c->GetIdentificationArea();
            m_identificationHidden = identification ? !identification->IsVisible() : false;
        }
        m_error = true;
    } else if (m_features.onlineActions && id == 13) {
        if (!m_accessFlag) {
            StartMethodOrKeepState(_bstr_t(kFactoryAccessMethod));
        } else {
            if (m_access) {
                VARIANT_BOOL answer = VARIANT_FALSE;
                Check(m_access->ManageEditSession(m_uiKind, kOpAccessState, _bstr_t(L"0").GetBSTR(), &answer));
            }
            m_accessFlag = false;
        }
    } else if (m_features.onlineActions && text == _bstr_t(L"meth_export_dummy")) {
        if (!m_exportRunning) {
            if (!m_importExport && m_builtIns)
                m_importExport.reset(m_builtIns->CreateImportExport(Context()));
            if (m_importExport) {
                m_exportRunning = true;
                m_importExport->Export(m_exportRunning);
            }
        }
        m_error = true;
    } else if (m_features.onlineActions && text == _bstr_t(L"meth_import_dummy")) {
        if (!m_importExport && m_builtIns)
            m_importExport.reset(m_builtIns->CreateImportExport(Context()));
        if (m_importExport)
            m_importExport->Import();
        m_error = true;
    } else if (m_features.onlineActions && text == _bstr_t(L"meth_print_dummy")) {
        PostToControl(WM_PRINT_REQUEST_DATASET);
        event->SetSecondId(2);
        m_error = true;
    } else if (id == 12) {
        // Only the refresh that follows.
    } else {
        const bool guidedSetup = m_features.onlineActions && id == kGuidedSetupActionId;
        StartMethodOrKeepState(guidedSetup ? _bstr_t(kGuidedSetupMethod) : text);
    }
    return true;
}

bool CEditModel::IsGuiResourceLimitReached()
{
    return m_viewHistory.size() >= m_features.historyLimit;
}

void CEditModel::RemoveSurplusViews()
{
    if (!IsGuiResourceLimitReached())
        return;
    // The current view stays, wherever it stands: it may be the one whose event is being handled.
    const long current = m_controller ? m_controller->GetCurrentViewId() : kNoView;
    std::deque<long> kept;
    std::vector<long> surplus;
    for (const long viewId : m_viewHistory) {
        if (kept.size() < kViewsKept || viewId == current)
            kept.push_back(viewId);
        else if (!IsBuiltInViewId(viewId))
            surplus.push_back(viewId);
    }
    m_viewHistory = std::move(kept);
    if (m_controller)
        for (const long viewId : surplus)
            m_controller->RemoveView(viewId);
}

long CEditModel::RegisteredViewOf(long viewId)
{
    // A page of the tabbed container shown is no view of the controller: the container stands for it.
    IApplicationView* current = m_controller ? m_controller->GetView(m_controller->GetCurrentViewId()) : nullptr;
    auto* tabbed = dynamic_cast<CTabbedApplicationViewBase*>(current);
    if (tabbed && tabbed->GetViewId() != viewId && tabbed->HoldsPage(static_cast<int>(viewId)))
        return tabbed->GetViewId();
    return viewId;
}

bool CEditModel::OnViewActivated(CViewActivatedEvent* event)
{
    const long viewId = RegisteredViewOf(event->GetViewId());
    m_viewHistory.erase(std::remove(m_viewHistory.begin(), m_viewHistory.end(), viewId), m_viewHistory.end());
    m_viewHistory.push_front(viewId);
    RemoveSurplusViews();
    if (m_access) {
        VARIANT_BOOL done = VARIANT_FALSE;
        const _bstr_t progId = m_controller ? m_controller->GetProgId() : m_progId;
        Check(m_access->CancelParameterReads(progId.GetBSTR(), VARIANT_FALSE, &done));
    }
    if (m_timerView)
        m_timerView->StopTimer(kRefreshTimerId);
    m_error = false;
    if (IApplicationView* view = m_controller ? m_controller->GetView(viewId) : nullptr)
        view->RefreshEnableStates();
    m_uploader.SetViewId(viewId);
    return true;
}

bool CEditModel::OnViewRequest(CViewRequestEvent* event)
{
    const long viewId = event->GetViewId();
    if (!IsBuiltInViewId(viewId) && m_access && m_controller) {
        BSTR layout = nullptr;
        Check(m_access->GetMenuLayoutDescription(m_progId.GetBSTR(), m_uiKind, viewId, &layout));
        m_controller->LoadLayout(_bstr_t(layout, false));
        m_error = true;
    }
    return true;
}

bool CEditModel::OnCustomDialogRequest(CCustomDialogRequestEvent* event)
{
    if (!m_features.customDialogs)
        return false;
    const long dialogId = event->GetDialogId();
    if (dialogId == kSystemDateTimeDialogId || dialogId == kGuidedSetupDialogId) {
        CreateBuiltInDialog(dialogId);
        m_error = true;
    }
    return true;
}

void CEditModel::StartTimer(UINT period, UINT_PTR id)
{
    if (m_features.timerAndReadHooks)
        StartTimerView(period, id);
}

void CEditModel::StartTimerView(UINT period, UINT_PTR id)
{
    if (m_timerView)
        m_timerView->StartTimer(period, id);
}

void CEditModel::StartDeviceMethod(const _bstr_t& methodName)
{
    if (m_features.startsMethods)
        m_methodProxy.StartMethod(methodName);
}

void CEditModel::OnTimer(UINT_PTR id)
{
    try {
        if (id == kRefreshTimerId) {
            ReadRefreshList();
        } else if (id == kUploadSilenceTimerId) {
            m_uploader.OnSilenceTimer();
        } else if (id == kStatusMessageTimerId) {
            if (m_timerView)
                m_timerView->StopTimer(kStatusMessageTimerId);
            if (IStatusArea* status = m_controller ? m_controller->GetStatusArea() : nullptr)
                status->SetMessageText(_bstr_t(L""));
        }
    } catch (...) {
        LogFailure(L"CEditModel::OnTimer", L"timer " + CConversions::to_string(static_cast<ULONG>(id)));
    }
}

// --- notifications ---

void CEditModel::UpdateUI(long code, const _bstr_t& text)
{
    try {
        if (!m_uploader.Run(code, text)) {
            if (!m_methodProxy.HandleNotification(code, text))
                ActOnNotification(code, text);
            else if (code == 100)
                // A value that a method wrote: the identification items and status panes follow it
                // even while the method view shows.
                OnIdentificationParameterChanged(CConversions::to_ulong(text.c_str(), 10));
        }
    } catch (...) {
        // The code and the error only: a notification's text may carry what the user entered.
        LogFailure(L"CEditModel::UpdateUI", L"notification " + CConversions::to_string(static_cast<LONG>(code)));
    }
    // An export ends with its result message; 150 without a text is the identity check's start.
    if (m_features.onlineNotifications && (code == 148 || (code == 150 && text.length() != 0)))
        m_exportRunning = false;
}

void CEditModel::ActOnNotification(long code, const _bstr_t& text)
{
    const long current = m_controller ? m_controller->GetCurrentViewId() : kNoView;
    switch (code) {
    case 1:
        OnDtmInfo(text);
        break;
    case 100:
        OnParameterChanged(text);
        break;
    case 110:
        RefreshParameterDescription(text);
        break;
    case 120:
        ReloadCurrentViewLayout();
        break;
    case 122: {
        if (m_features.skipBuiltInViewsOn122 && IsBuiltInViewId(current))
            break;
        if (!m_access || !m_controller)
            break;
        BSTR data = nullptr;
        Check(m_access->GetViewData(m_progId.GetBSTR(), m_uiKind, current, &data));
        const _bstr_t viewData(data, false);
        if (IApplicationView* view = m_controller->GetView(current))
            view->UpdateControlData(viewData);
        break;
    }
    case 130:
        if (m_features.selectViewOn130)
            ReloadLayoutKeepView(text.length() ? CConversions::to_ulong(text.c_str(), 10) : 0);
        else
            ReloadLayoutKeepView(0);
        break;
    case 131:
        if (m_controller && m_controller->GetNavigationArea())
            m_controller->OnViewStateChanged(current);
        break;
    case 132:
        if (m_features.onlineNotifications)
            SetFactoryAccessState(CConversions::to_bool(text));
        break;
    case 133:
        if (m_features.onlineNotifications)
            SetImportExportAccessState(CConversions::to_bool(text));
        break;
    case 502:
    case 503:
        RefreshCurrentView(true);
        break;
    case 1900:
        if (m_features.pvChartNotification && m_pvChartView)
            m_pvChartView->RefreshParameters();
        break;
    case 1910:
    case 1920:
        if (!m_features.onlineNotifications)
            break;
        if (IStatusArea* status = m_controller ? m_controller->GetStatusArea() : nullptr)
            status->SetMessageText(_bstr_t(L""));
        if (m_linTableView) {
            if (code == 1910)
                m_linTableView->OnTableDataLoaded();
            else
                m_linTableView->OnTableDataStored();
        }
        break;
    default:
        break;
    }
}

void CEditModel::OnDtmInfo(const _bstr_t& text)
{
    try {
        const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(text);
        if (!document)
            return;
        const _bstr_t state = GetNodeValueByXPath(document, L"//@state", L"");
        if (state.length()) {
            const bool wasOnline = m_online;
            OnOnlineStateChanged(state);
            if (wasOnline != m_online && m_controller) {
                if (IApplicationView* view = m_controller->GetView(m_controller->GetCurrentViewId()))
                    view->RefreshEnableStates();
                RefreshCurrentView(true);
            }
        }
        if (GetNodeValueByXPath(document, L"/DTMInfo/@languageChanged", L"0") == _bstr_t(L"1")) {
            if (IActionArea* actions = m_controller ? m_controller->GetActionArea() : nullptr)
                actions->RemoveAction(kCloseActionId);
            ReloadLayoutKeepView(0);
            if (m_features.builtInTextsOnLanguageChange) {
                if (m_linTableView)
                    m_linTableView->ApplyTexts();
                if (m_pvChartView)
                    m_pvChartView->ApplyTexts();
            }
        }
    } catch (...) {
        LogFailure(L"CEditModel::OnDtmInfo", L"notification 1");
    }
}

void CEditModel::OnOnlineStateChanged(const _bstr_t& state)
{
    if (state == _bstr_t(L"Online")) {
        m_online = true;
        StartTimerView(m_refreshInterval, kRefreshTimerId);
    } else {
        m_online = false;
        if (m_timerView)
            m_timerView->StopTimer(kRefreshTimerId);
    }
    // The state pane must not stop the state change.
    try {
        OnIdentificationParameterChanged(kDeviceStatusParameter);
    } catch (...) {
        LogFailure(L"CEditModel::OnOnlineStateChanged", L"parameter 479");
    }
}

void CEditModel::RefreshOnlineStateFromDtm()
{
    if (!m_baseServices)
        return;
    BSTR info = nullptr;
    Check(m_baseServices->GetDTMInfo(&info));
    const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(_bstr_t(info, false));
    if (document)
        OnOnlineStateChanged(GetNodeValueByXPath(document, L"//@state", L""));
}

void CEditModel::OnParameterChanged(const _bstr_t& text)
{
    if (!m_access || !m_controller)
        return;
    const ULONG parameterId = CConversions::to_ulong(text.c_str(), 10);
    const long current = m_controller->GetCurrentViewId();
    LONG kind = 0;
    BSTR data = nullptr;
    Check(m_access->GetParameterDescription(m_uiKind, current, static_cast<LONG>(parameterId), &kind, &data));
    m_controller->UpdateViewControlData(current, _bstr_t(data, false));
    OnIdentificationParameterChanged(parameterId);
    if (m_features.linTableValues && m_linTableView && m_baseServices) {
        CComPtr<IZelkParameterAccess> fresh;
        Check(m_baseServices->QueryInterface(IID_IZelkParameterAccess, reinterpret_cast<void**>(&fresh)));
        BSTR again = nullptr;
        Check(fresh->GetParameterDescription(m_uiKind, current, static_cast<LONG>(parameterId), &kind, &again));
        const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(_bstr_t(again, false));
        if (document)
            m_linTableView->OnParameterValue(GetNodeValueByXPath(document, L"//ControlData/@parameterID", L""),
                                             GetNodeValueByXPath(document, L"//ControlData/@value", L""));
    }
}

void CEditModel::SetFactoryAccessState(bool active)
{
    m_accessFlag = active;
    if (IStatusArea* status = m_controller ? m_controller->GetStatusArea() : nullptr)
        status->SetMessageText(active ? Text(L"FACTORY_ACCESS_ACTIVE", L"Factory access active") : _bstr_t(L""));
}

void CEditModel::SetImportExportAccessState(bool active)
{
    m_accessFlag = active;
    if (IStatusArea* status = m_controller ? m_controller->GetStatusArea() : nullptr)
        status->SetMessageText(active ? Text(L"IMPORT_EXPORT_ACCESS_ACTIVE", L"Import and export access active")
                                      : _bstr_t(L""));
}

// --- refresh and reload ---

void CEditModel::RefreshCurrentView(bool withReads)
{
    if (m_features.methodModeGuards && m_methodProxy.GetState() == 1)
        return;
    if (!m_controller || !m_access)
        return;
    const long viewId = m_controller->GetCurrentViewId();
    IApplicationView* view = m_controller->GetView(viewId);
    if (!view)
        return;
    const _bstr_t controlList = view->GetControlList();
    BSTR data = nullptr;
    Check(m_access->GetViewDataForControls(m_uiKind, viewId, controlList.GetBSTR(), &data));
    const _bstr_t viewData(data, false);
    std::set<ULONG> ids;
    std::set<ULONG> readIds;
    CollectViewParameterIds(controlList, ids, &readIds);
    m_controller->UpdateViewControlData(viewId, ApplyControlData(viewData, ids, &readIds));
    if (m_methodProxy.GetState() != 1) {
        VARIANT_BOOL started = VARIANT_FALSE;
        Check(m_access->ManageEditSession(m_uiKind, kOpPreEditAction, controlList.GetBSTR(), &started));
        if (started == VARIANT_TRUE)
            m_methodProxy.EnterMethodMode();
    }
    CollectRefreshingParameters(viewData);
    if (withReads)
        RequestReadOfViewControls(controlList);
    if (!m_refreshList.empty() && m_timerView) {
        m_timerView->StopTimer(kRefreshTimerId);
        m_timerView->StartTimer(m_refreshInterval, kRefreshTimerId);
    }
}

void CEditModel::CollectRefreshingParameters(const _bstr_t& viewData)
{
    m_refreshList.clear();
    const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(viewData);
    if (!document)
        _com_issue_error(E_INVALIDARG);
    CComPtr<IXMLDOMNodeList> ids;
    Check(document->selectNodes(_bstr_t(L"//*[@refreshing='1']/@parameterID").GetBSTR(), &ids));
    LONG count = 0;
    Check(ids->get_length(&count));
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> id;
        Check(ids->get_item(i, &id));
        BSTR value = nullptr;
        Check(id->get_text(&value));
        const _bstr_t text(value, false);
        try {
            m_refreshList.push_back(CConversions::to_ulong(text.c_str(), 10));
        } catch (const std::exception&) {
            // An id that is no number is left out; the others count.
        }
    }
}

void CEditModel::ReloadLayout()
{
    if (m_features.methodModeGuards && m_methodProxy.GetState() == 1)
        return;
    IUIController* c = m_controller;
    if (!c)
        return;
    const CScreenLock lock(m_features.methodModeGuards ? c->GetMainWindow() : nullptr);
    SetUpCloseAction();
    ReadCompanyAndDeviceItems();
    RefreshOnlineStateFromDtm();
    if (m_access) {
        BSTR text = nullptr;
        Check(m_access->GetLayoutDescription(m_progId.GetBSTR(), m_uiKind, &text));
        const CComPtr<IXMLDOMDocument2> layout = LoadXmlDocument(_bstr_t(text, false));
        if (layout) {
            BSTR xml = nullptr;
            Check(layout->get_xml(&xml));
            c->LoadLayout(_bstr_t(xml, false));
        }
    }
    c->HideToolbarArea(false);
    IIdentificationArea* identification = c->GetIdentificationArea();
    if (!m_firstReloadDone) {
        m_firstReloadDone = true;
        m_navigationHidden = c->IsNavigationAreaHidden();
        m_identificationHidden = identification ? !identification->IsVisible() : false;
    } else {
        c->HideNavigationArea(m_navigationHidden);
        c->HideIdentificationArea(m_identificationHidden);
    }
    if (m_features.ensureVisibleAfterReload && !c->IsNavigationAreaHidden())
        if (INavigationArea* navigation = c->GetNavigationArea())
            navigation->EnsureVisible();
    SetToolbarTexts();
}

void CEditModel::ReloadLayoutKeepView(ULONG viewToSelect)
{
    if (m_methodProxy.GetState() == 1) {
        m_methodProxy.HandleNotification(130, _bstr_t(L""));
        return;
    }
    IUIController* c = m_controller;
    if (!c)
        return;
    const CScreenLock lock(c->GetMainWindow());
    try {
        SetUpCloseAction();
        ReadCompanyAndDeviceItems();
        m_savedViewId = c->GetCurrentViewId();
        POINT scroll{0, 0};
        bool hasScroll = false;
        if (IApplicationView* view = c->GetView(m_savedViewId))
            hasScroll = view->GetScrollOffset(scroll);
        c->DestroyLayoutViews();
        ReloadLayout();
        if (m_access && m_savedViewId != kNoView) {
            if (!IsBuiltInViewId(m_savedViewId)) {
                BSTR layout = nullptr;
                Check(m_access->GetMenuLayoutDescription(m_progId.GetBSTR(), m_uiKind, m_savedViewId, &layout));
                c->LoadLayout(_bstr_t(layout, false));
            }
            c->ActivateView(m_savedViewId);
        }
        INavigationArea* navigation = c->GetNavigationArea();
        if (m_savedViewId != kNoView && navigation && navigation->FindByViewId(static_cast<int>(m_savedViewId))) {
            c->ActivateView(m_savedViewId);
            ReloadCurrentViewLayout();
            if (hasScroll)
                if (IApplicationView* view = c->GetView(m_savedViewId))
                    view->SetScrollOffset(scroll);
        } else if (TreeItemInfo* root = navigation ? navigation->FindByTag(_bstr_t(L"RootItem")) : nullptr) {
            c->ActivateView(root->viewId);
        }
        c->SetNavigationAreaRatio(0.25);
        if (viewToSelect != 0 && navigation)
            navigation->SelectView(static_cast<int>(viewToSelect));
    } catch (...) {
        LogFailure(L"CEditModel::ReloadLayoutKeepView", L"layout reload");
    }
}

void CEditModel::CheckIdentityAndConsistency()
{
    m_uploader.CheckIdentityAndConsistency(m_baseServices, m_access, m_uiKind);
}

void CEditModel::RefreshUI()
{
    if (m_methodProxy.GetState() == 1) {
        if (INavigationArea* navigation = m_controller ? m_controller->GetNavigationArea() : nullptr)
            navigation->Enable(false);
        m_methodProxy.HandleNotification(130, _bstr_t(L""));
    } else {
        ReloadLayout();
    }
    StartTimerView(kStatusMessageTime, kStatusMessageTimerId);
}

// --- view data and cyclic reading ---

void CEditModel::CollectViewParameterIds(const _bstr_t& controlList, std::set<ULONG>& ids, std::set<ULONG>* readIds)
{
    const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(controlList);
    if (!document)
        return;
    CComPtr<IXMLDOMNodeList> controls;
    Check(document->selectNodes(_bstr_t(L"/ListOfControls/Control").GetBSTR(), &controls));
    LONG count = 0;
    Check(controls->get_length(&count));
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> control;
        Check(controls->get_item(i, &control));
        const _bstr_t tag = GetNodeValueByXPath(control, L"./@tag", L"");
        if (!tag.length())
            continue;
        // A flag that is no boolean text ends the whole list.
        const bool instance = CConversions::to_bool(GetNodeValueByXPath(control, L"./@showInstanceDatasetIcon", L"0"));
        if (!instance && !readIds)
            continue;
        try {
            (instance ? ids : *readIds).insert(CConversions::to_ulong(tag.c_str(), 10));
        } catch (const std::exception&) {
            // A tag that is no id leaves this control out; the others count.
        }
    }
}

void CEditModel::RequestReadOfViewControls(const _bstr_t& controlList)
{
    const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(controlList);
    if (!document)
        return;
    CComPtr<IXMLDOMNodeList> controls;
    Check(document->selectNodes(_bstr_t(L"/ListOfControls/Control").GetBSTR(), &controls));
    LONG count = 0;
    Check(controls->get_length(&count));
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> control;
        Check(controls->get_item(i, &control));
        const _bstr_t tag = GetNodeValueByXPath(control, L"./@tag", L"");
        if (!tag.length())
            continue;
        if (CConversions::to_bool(GetNodeValueByXPath(control, L"./@showInstanceDatasetIcon", L"0")))
            continue;
        ULONG parameterId = 0;
        try {
            parameterId = CConversions::to_ulong(tag.c_str(), 10);
        } catch (const std::exception&) {
            continue;
        }
        if (!m_access)
            continue;
        try {
            SendReadRequest(parameterId);
        } catch (...) {
            LogFailure(L"CEditModel::RequestReadOfViewControls", L"parameter " + tag);
        }
    }
}

void CEditModel::SendReadRequest(ULONG parameterId)
{
    const _bstr_t progId = m_controller ? m_controller->GetProgId() : m_progId;
    VARIANT_BOOL queued = VARIANT_FALSE;
    Check(m_access->RequestParameterRead(m_uiKind, progId.GetBSTR(), static_cast<LONG>(parameterId), VARIANT_FALSE,
                                         &queued));
}

void CEditModel::RequestParameterRead(ULONG parameterId)
{
    if (!m_features.timerAndReadHooks || !m_access)
        return;
    try {
        SendReadRequest(parameterId);
    } catch (...) {
        LogFailure(L"CEditModel::RequestParameterRead", L"parameter " + CConversions::to_string(parameterId));
    }
}

_bstr_t CEditModel::ApplyControlData(const _bstr_t& viewData, const std::set<ULONG>& ids,
                                     const std::set<ULONG>* readIds)
{
    const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(viewData);
    if (!document)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMNodeList> elements;
    Check(document->selectNodes(_bstr_t(L"//ControlData").GetBSTR(), &elements));
    LONG count = 0;
    Check(elements->get_length(&count));
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> element;
        Check(elements->get_item(i, &element));
        const _bstr_t handling = GetNodeValueByXPath(element, L"./@handling", L"");
        const _bstr_t pid = GetNodeValueByXPath(element, L"./@parameterID", L"");
        if (handling == _bstr_t(L"ParameterHandlingWrite") || handling == _bstr_t(L"ParameterHandlingNone")) {
            // Written or not handled: editable, with no device value to show.
            SetXmlAttribute(element, L".", L"enabled", L"1");
            SetXmlAttribute(element, L".", L"available", L"0");
            continue;
        }
        if (!pid.length())
            continue;
        try {
            const ULONG id = CConversions::to_ulong(pid.c_str(), 10);
            if (!ids.empty() && ids.count(id) == 0)
                continue;
            if (!ids.empty() && readIds && readIds->count(id) == 0)
                continue;
            // Disabled until the read brings fresh control data.
            CComPtr<IXMLDOMNode> enabled;
            Check(element->selectSingleNode(_bstr_t(L"./@enabled").GetBSTR(), &enabled));
            if (enabled)
                SetXmlAttribute(element, L".", L"enabled", L"0");
        } catch (const std::exception&) {
            // An id that is no number leaves the element as it is.
        } catch (const _com_error&) {
        }
    }
    BSTR xml = nullptr;
    Check(document->get_xml(&xml));
    return _bstr_t(xml, false);
}

void CEditModel::RefreshParameterDescription(const _bstr_t& parameterIdText)
{
    if (!m_access || !m_controller)
        return;
    const long view = m_controller->GetCurrentViewId();
    const ULONG parameterId = CConversions::to_ulong(parameterIdText.c_str(), 10);
    LONG kind = 0;
    BSTR data = nullptr;
    Check(m_access->GetParameterDescription(m_uiKind, view, static_cast<LONG>(parameterId), &kind, &data));
    m_controller->UpdateViewControlData(view, _bstr_t(data, false));
}

void CEditModel::ReadRefreshList()
{
    if (!m_online || !m_access)
        return;
    if (m_features.dashboardView && m_controller && m_controller->GetCurrentViewId() == kDashboardViewId)
        return;
    if (m_uploader.GetState() != 0)
        return;
    for (const ULONG parameterId : m_refreshList) {
        try {
            SendReadRequest(parameterId);
        } catch (...) {
            LogFailure(L"CEditModel::ReadRefreshList", L"parameter " + CConversions::to_string(parameterId));
        }
    }
}

// --- edit-session operations ---

bool CEditModel::SendEditSessionOp(long op, const _bstr_t& text)
{
    if (!m_access)
        _com_issue_error(E_POINTER);
    VARIANT_BOOL answer = VARIANT_FALSE;
    Check(m_access->ManageEditSession(m_uiKind, op, text.GetBSTR(), &answer));
    return answer == VARIANT_TRUE;
}

void CEditModel::RequestAccessStates()
{
    if (m_features.dataSetOps)
        SendEditSessionOp(kOpAccessState, L"");
}

void CEditModel::SendEditSessionOp22()
{
    if (m_features.pvChartRecordOp)
        SendEditSessionOp(m_features.pvChartRecordOp, L"");
}

void CEditModel::SendEditSessionOp24(const _bstr_t& filePath)
{
    if (m_features.pvChartSaveOp)
        SendEditSessionOp(m_features.pvChartSaveOp, filePath);
}

void CEditModel::SendEditSessionOp27()
{
    if (m_features.pvChartClearOp)
        SendEditSessionOp(m_features.pvChartClearOp, L"");
}

bool CEditModel::SendEditSessionOp28(const _bstr_t& filePath)
{
    // The answer tells the export whether it runs: a full queue must not leave it marked as running.
    return m_features.dataSetOps && SendEditSessionOp(kOpExport, filePath);
}

bool CEditModel::SendEditSessionOp29(const _bstr_t& filePath)
{
    return m_features.dataSetOps && SendEditSessionOp(kOpImport, filePath);
}

void CEditModel::SendEditSessionOp2()
{
    SendEditSessionOp(kOpCommitDataSet, L"");
}

void CEditModel::SendEditSessionOp21()
{
    SendEditSessionOp(kOpLoadLinTable, L"");
}

void CEditModel::SendEditSessionOp30()
{
    SendEditSessionOp(kOpStoreLinTable, L"");
}

_bstr_t CEditModel::SetEngineeringValue(ULONG parameterId, const _bstr_t& value)
{
    if (!m_access)
        return _bstr_t(L"");
    try {
        BSTR answer = nullptr;
        Check(m_access->SetEngineeringValue(m_uiKind, static_cast<LONG>(parameterId), value.GetBSTR(), &answer));
        return _bstr_t(answer, false);
    } catch (...) {
        LogFailure(L"CEditModel::SetEngineeringValue", L"parameter " + CConversions::to_string(parameterId));
        return _bstr_t(L"");
    }
}

void CEditModel::ShowStatusBusy()
{
    if (IStatusArea* status = m_controller ? m_controller->GetStatusArea() : nullptr)
        status->SetDeviceStatusClickable(true);
}

bool CEditModel::IsOwnBuiltInView(long viewId) const
{
    return (m_features.pvChartView && viewId == kPVChartViewId) ||
           (m_features.linTableView && viewId == kLinTableViewId) ||
           (m_features.dashboardView && viewId == kDashboardViewId);
}

void CEditModel::RebuildView(long viewId)
{
    if (!m_controller || IsOwnBuiltInView(viewId))
        return;
    if (!m_access) {
        m_controller->RemoveView(viewId);
        return;
    }
    BSTR text = nullptr;
    Check(m_access->GetMenuLayoutDescription(m_progId.GetBSTR(), m_uiKind, viewId, &text));
    const _bstr_t layout(text, false);
    // A view the DTM gives no layout for would be destroyed and never built again: it stays.
    if (!layout.length()) {
        GetLogger().Log(LOG_LEVEL_WARNING, L"", LocationOf(L"CEditModel::RebuildView"),
                        L"The DTM gives no layout for the view; it is kept as it is", CConversions::to_string(viewId));
        return;
    }
    m_controller->RemoveView(viewId);
    m_controller->LoadLayout(layout);
    m_controller->ActivateView(viewId);
}

void CEditModel::ReloadCurrentViewLayout()
{
    if (m_controller)
        RebuildView(m_controller->GetCurrentViewId());
    m_error = false;
}

void CEditModel::ShowView(long viewId)
{
    if (m_features.dataSetOps)
        RebuildView(viewId);
}

bool CEditModel::OnStatusAreaEvent(CStatusAreaEvent*)
{
    if (m_features.statusClickSelectsDiagnosis) {
        if (INavigationArea* navigation = m_controller ? m_controller->GetNavigationArea() : nullptr)
            navigation->SelectView(static_cast<int>(kDiagnosisViewId));
        return true;
    }
    if (const CComPtr<IZelkUserInteraction> interaction = GetUserInteraction())
        Check(interaction->ShowMessage(1, Text(L"TITLE_DETAILS_DIAGNOSIS_UI", L"Diagnosis").GetBSTR(),
                                       Text(L"MESSAGE_DETAILS_DIAGNOSIS_UI", L"").GetBSTR()));
    return true;
}

// --- toolbar and status ---

void CEditModel::SetToolbarTexts()
{
    IToolbarArea* toolbar = m_controller ? m_controller->GetToolbarArea() : nullptr;
    if (!toolbar)
        return;
    constexpr int kCheckedButton = 0;
    constexpr int kCheckButton = 1;
    constexpr int kPushButton = 2;
    for (const long id : {10L, 14L, 11L, 13L})
        toolbar->DeleteButton(id);
    const bool navigationShown = !m_controller->IsNavigationAreaHidden();
    IIdentificationArea* identification = m_controller->GetIdentificationArea();
    const bool identificationShown = identification && identification->IsVisible();
    toolbar->AddButton(10, GetIconById(20), navigationShown ? kCheckedButton : kCheckButton,
                       Text(L"TOOLBAR_SHOW_NAV_TREE", L"Show navigation tree"));
    toolbar->AddButton(14, GetIconById(27), identificationShown ? kCheckedButton : kCheckButton,
                       Text(L"TOOLBAR_HIDE_IDENT_AREA", L"Hide identification area"));
    if (!m_features.onlineToolbar)
        return;
    auto* printIcon = static_cast<HICON>(LoadImageW(ATL::CDialogImpl<ATL::CWindow>::GetResourceInstance(),
                                                    MAKEINTRESOURCEW(202), IMAGE_ICON, 16, 16, 0));
    if (!printIcon)
        GetLogger().Log(LOG_LEVEL_ERROR, L"", LocationOf(L"CEditModel::SetToolbarTexts"),
                        L"The print button's icon could not be loaded", L"202");
    toolbar->AddButton(11, printIcon, kPushButton, Text(L"TOOLBAR_PRINT_UI", L"Print"));
    if (printIcon)
        DestroyIcon(printIcon);
    const std::wstring level = m_controller->GetUserLevel().wstr();
    if (_wcsicmp(level.c_str(), L"observer") != 0)
        toolbar->AddButton(13, GetIconById(10), m_accessFlag ? kCheckedButton : kCheckButton,
                           Text(L"TOOLBAR_FACTORY_ACCESS", L"Factory access"));
}

void CEditModel::EnableToolbarButtons(bool enable)
{
    if (m_methodProxy.GetState() == 1)
        return;
    IToolbarArea* toolbar = m_controller ? m_controller->GetToolbarArea() : nullptr;
    if (!toolbar)
        return;
    for (const long id : {11L, 10L, 13L, 14L})
        if (m_features.onlineToolbar || id == 10 || id == 14)
            toolbar->EnableButton(id, enable);
}

void CEditModel::SetUpCloseAction()
{
    if (IActionArea* actions = m_controller ? m_controller->GetActionArea() : nullptr) {
        actions->RemoveAction(kCloseActionId);
        actions->AddActionAutoWidth(kCloseActionId, Text(L"BUTTON_LABEL_CLOSE", L"Close"), 0, true);
    }
    IStatusArea* status = m_controller ? m_controller->GetStatusArea() : nullptr;
    if (m_features.dataSourceFrom471)
        UpdateStatusFromParameter471();
    else if (status) {
        status->SetDataSource(2);
    }
    if (status)
        status->SetDirectMode(true);
}

BYTE CEditModel::ReadByteParameter(ULONG parameterId)
{
    if (!m_descriptions)
        _com_issue_error(E_POINTER);
    IParameterDescription* description = m_descriptions->GetParameterDescription(m_uiKind, parameterId);
    if (!description)
        _com_issue_error(E_FAIL);
    return CConversions::to_byte(description->GetValue(), 10);
}

void CEditModel::UpdateStatusFromParameter471()
{
    // A pane must not stop its caller (a layout reload, a method's end): a value that cannot be read
    // leaves the pane as it was.
    try {
        const BYTE value = ReadByteParameter(kWriteProtectParameter);
        if (IStatusArea* status = m_controller ? m_controller->GetStatusArea() : nullptr)
            status->SetDataSource(value == 1 ? 3 : 2);
    } catch (...) {
        LogFailure(L"CEditModel::UpdateStatusFromParameter471", L"parameter 471");
    }
}

void CEditModel::UpdateDeviceStatePane()
{
    IStatusArea* status = m_controller ? m_controller->GetStatusArea() : nullptr;
    if (m_features.deviceStateRule == 0 || !status)
        return;
    if (m_features.deviceStateRule == 1 && !m_online) {
        status->SetDeviceStatus(0);
        return;
    }
    const BYTE value = ReadByteParameter(kDeviceStatusParameter);
    int state = 5;
    if (value & 0x08)
        state = 1;
    else if (value & 0x10)
        state = 3;
    else if (value & 0x20)
        state = 2;
    else if (value & 0x01)
        state = 4;
    status->SetDeviceStatus(state);
}

void CEditModel::PrintRequest()
{
    if (!m_baseServices)
        _com_issue_error(E_POINTER);
    _variant_t kind;
    kind.vt = VT_INT;
    kind.intVal = kPrintUiKind;
    VARIANT_BOOL done = VARIANT_FALSE;
    m_baseServices->SetItem(_bstr_t(L"PrintRequest").GetBSTR(), kind, &done);
}

void CEditModel::PrintRequestDataSet()
{
    if (!m_features.onlineActions)
        return;
    if (!m_baseServices)
        _com_issue_error(E_POINTER);
    VARIANT_BOOL done = VARIANT_FALSE;
    m_baseServices->SetItem(_bstr_t(L"PrintRequestDataSet").GetBSTR(), _variant_t(_bstr_t(L"")), &done);
}

// --- identification items ---

void CEditModel::OnIdentificationParameterChanged(ULONG parameterId)
{
    switch (parameterId) {
    case kLongTagParameter:
        UpdateLongTagLine();
        break;
    case kHartTagParameter:
        UpdateHartTagLine();
        break;
    case kProcessUnitTagParameter:
        UpdateProcessUnitTagLine();
        break;
    case kSerialNumberParameter:
        UpdateSerialNumberItem();
        break;
    case kDeviceStatusParameter:
        UpdateDeviceStatePane();
        break;
    case kWriteProtectParameter:
        UpdateStatusFromParameter471();
        break;
    default:
        break;
    }
}

void CEditModel::CreateIdentificationView()
{
    IIdentificationArea* area = m_controller ? m_controller->GetIdentificationArea() : nullptr;
    HWND parent = area ? area->GetHwnd() : nullptr;
    if (!parent)
        return;
    auto view = std::make_unique<CZelkIdentificationView>(m_access, area);
    view->SetController(m_controller);
    view->SetTextResource(m_textResource);
    if (!view->Create(parent)) {
        GetLogger().Log(LOG_LEVEL_ERROR, L"", LocationOf(L"CEditModel::CreateIdentificationView"),
                        L"The identification view's window could not be created", L"900");
        return;
    }
    view->SetWindowContextHelpId(kIdentificationHelpId);
    area->ShowEmbeddedView(true);
    m_identificationView = view.get();
    area->SetEmbeddedView(view.release());
}

void CEditModel::ReadCompanyAndDeviceItems()
{
    if (!m_baseServices)
        _com_issue_error(E_POINTER);
    _bstr_t texts[4];
    const wchar_t* items[4] = {L"CompanyLogoPath", L"DeviceImagePath", L"DeviceCategory", L"CompanyHomePageURL"};
    for (int i = 0; i < 4; ++i) {
        _variant_t value;
        m_baseServices->GetItem(_bstr_t(items[i]).GetBSTR(), &value);
        if (value.vt != VT_EMPTY) {
            _variant_t text;
            Check(VariantChangeType(&text, &value, 0, VT_BSTR));
            texts[i] = _bstr_t(text.bstrVal);
        }
    }
    IIdentificationArea* area = m_controller ? m_controller->GetIdentificationArea() : nullptr;
    if (!area)
        return;
    area->SetCompanyLogoFromFile(texts[0]);
    area->SetDevicePictureFromFile(texts[1]);
    area->SetDeviceDescription(texts[2]);
    area->SetCompanyHomePage(texts[3]);
    area->SetController(m_controller);
}

_bstr_t CEditModel::ValueText(ULONG parameterId)
{
    if (!m_descriptions)
        return _bstr_t(L"");
    IParameterDescription* description = m_descriptions->GetParameterDescription(m_uiKind, parameterId);
    return description ? description->GetValue() : _bstr_t(L"");
}

_bstr_t CEditModel::GetPackedAsciiText(ULONG parameterId)
{
    if (!m_descriptions)
        return _bstr_t(L"");
    auto* descriptor =
        dynamic_cast<CStringParameterDescriptor*>(m_descriptions->GetParameterDescription(m_uiKind, parameterId));
    if (!descriptor) {
        // The DTM describes the parameter as no text: the line shows none.
        GetLogger().Log(LOG_LEVEL_ERROR, L"", LocationOf(L"CEditModel::GetPackedAsciiText"),
                        L"The parameter has no text descriptor", CConversions::to_string(parameterId));
        return _bstr_t(L"");
    }
    const std::wstring value = descriptor->GetValue().wstr();
    const bool unset = static_cast<LONG>(value.size()) == descriptor->GetStringLength() &&
                       std::all_of(value.begin(), value.end(), [](wchar_t c) { return c == L'?'; });
    return unset ? Text(L"PACKED_ASCII_NOTSET", L"not set") : descriptor->GetValue();
}

void CEditModel::UpdateSerialNumberItem()
{
    IIdentificationArea* area = m_controller ? m_controller->GetIdentificationArea() : nullptr;
    const _bstr_t line = Text(L"v_serial_number_Label", L"Serial number") + L": " + ValueText(kSerialNumberParameter);
    if (area)
        area->SetAdditionalText(line);
}

void CEditModel::UpdateLongTagLine()
{
    const _bstr_t line = Text(L"long_tag", L"Long tag") + L": " + GetPackedAsciiText(kLongTagParameter);
    if (m_identificationView)
        m_identificationView->SetLongTagText(line);
}

void CEditModel::UpdateHartTagLine()
{
    const _bstr_t line = Text(L"STANDARD_HART_TAG_LABEL", L"Tag") + L": " + GetPackedAsciiText(kHartTagParameter);
    if (m_identificationView)
        m_identificationView->SetHartTagText(line);
}

void CEditModel::UpdateProcessUnitTagLine()
{
    const _bstr_t line =
        Text(L"process_unit_tag_Label", L"Process unit tag") + L": " + GetPackedAsciiText(kProcessUnitTagParameter);
    if (m_identificationView)
        m_identificationView->SetProcessUnitTagText(line);
}
