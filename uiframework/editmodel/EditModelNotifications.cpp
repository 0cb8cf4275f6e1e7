// The DTM's notifications: the codes the edit model acts on, the DTM's status text (online state and
// language change) and the updates that follow a changed parameter.
#include "dtmframework/base/ControlNotifications.h"
#include "uiframework/editmodel/EditModel.h"

#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/DomCalls.h"
#include "platform/com/ComError.h"
#include "platform/xml/XmlDom.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIHelpers.h"

using dom_calls::Check;

// Offers a notification to the uploader first, then to the method proxy, and acts on it itself
// only when neither takes it. Exceptions are logged here and do not reach the caller. The export
// flag is lowered after the try block, so it comes down even when handling failed or another taker
// used up the code.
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

// Codes without a case are ignored. A failed DTM call raises out of the switch and is logged with
// its code by UpdateUI.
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
        // The DTM builds the data for the view that was current when the notification came in, and
        // the same id is used to find the view that receives it.
        Check(m_access->GetViewData(m_progId.GetBSTR(), m_uiKind, current, &data));
        const _bstr_t viewData(data, false);
        if (IApplicationView* view = m_controller->GetView(current))
            view->UpdateControlData(viewData);
        break;
    }
    case ControlNotification::MenuToShow:
        // The text "1203" asks for entry 1203. An empty text passes 0, just as the models without
        // this feature and the language change do.
        if (m_features.selectViewOn130)
            ReloadLayoutKeepView(text.length() ? CConversions::to_ulong(text.c_str(), 10) : 0);
        else
            ReloadLayoutKeepView(0);
        break;
    case ControlNotification::NavigationStatus:
        if (m_controller && m_controller->GetNavigationArea())
            m_controller->OnViewStateChanged(current);
        break;
    case ControlNotification::FactoryAccess:
        if (m_features.onlineNotifications)
            SetFactoryAccessState(CConversions::to_bool(text));
        break;
    case ControlNotification::ImportExportAccess:
        if (m_features.onlineNotifications)
            SetImportExportAccessState(CConversions::to_bool(text));
        break;
    case 502:
    case 503:
        RefreshCurrentView(true);
        break;
    case ControlNotification::ChartParameters:
        if (m_features.pvChartNotification && m_pvChartView)
            m_pvChartView->RefreshParameters();
        break;
    case ControlNotification::LinearisationTableRead:
    case ControlNotification::LinearisationTableWritten:
        if (!m_features.onlineNotifications)
            break;
        // The message is cleared for a read and a written table alike, even when there is no table
        // view to inform.
        if (IStatusArea* status = m_controller ? m_controller->GetStatusArea() : nullptr)
            status->SetMessageText(_bstr_t(L""));
        if (m_linTableView) {
            if (code == ControlNotification::LinearisationTableRead)
                m_linTableView->OnTableDataLoaded();
            else
                m_linTableView->OnTableDataStored();
        }
        break;
    default:
        break;
    }
}

// Handles the online state first and the language second, either of which may be absent from the
// document. Failures are logged here, so UpdateUI does not see them.
void CEditModel::OnDtmInfo(const _bstr_t& text)
{
    try {
        const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(text);
        if (!document)
            return;
        const _bstr_t state = GetNodeValueByXPath(document, L"//@state", L"");
        // A document without a state leaves the online state as it was; otherwise a mere language
        // notice would switch the model to offline.
        if (state.length()) {
            // Remembered because OnOnlineStateChanged overwrites m_online. Only a real change
            // refreshes the view: a repeated "Online" starts the timer again but reloads nothing.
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

// Only the exact text "Online" counts as online; every other text, the empty one included, means
// offline and stops the refresh timer.
void CEditModel::OnOnlineStateChanged(const _bstr_t& state)
{
    if (state == _bstr_t(L"Online")) {
        // Set before the pane is updated below, because in some controls the pane shows the device
        // state only while online.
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

// Asks the DTM for its state instead of waiting for a notification. Unlike OnDtmInfo it refreshes
// no view, and a document without a state counts as offline.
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

// The text is the parameter's decimal id. The value goes to the current view, then to the
// identification items and status panes, then to the lin table, each only if it has a use for it.
void CEditModel::OnParameterChanged(const _bstr_t& text)
{
    if (!m_access || !m_controller)
        return;
    const ULONG parameterId = CConversions::to_ulong(text.c_str(), 10);
    const long current = m_controller->GetCurrentViewId();
    LONG kind = 0;
    // The description's tag is the id's unsigned decimal: a view with no control of it has nothing
    // to update, and the DTM builds no description for it.
    IApplicationView* view = m_controller->GetView(current);
    if (view && view->ShowsTag(CConversions::to_string(parameterId))) {
        BSTR data = nullptr;
        Check(m_access->GetParameterDescription(m_uiKind, current, static_cast<LONG>(parameterId), &kind, &data));
        m_controller->UpdateViewControlData(current, _bstr_t(data, false));
    }
    // Runs even when the current view lacks the parameter, since these items and panes lie outside
    // that view.
    OnIdentificationParameterChanged(parameterId);
    if (m_features.linTableValues && m_linTableView && m_baseServices &&
        m_linTableView->TakesParameterValue(parameterId)) {
        // Queried for this one read and released at the end of the block. Check raises if the
        // interface is missing, unlike the optional queries, which give null.
        CComPtr<IZelkParameterAccess> fresh;
        Check(m_baseServices->QueryInterface(IID_IZelkParameterAccess, reinterpret_cast<void**>(&fresh)));
        // The description is asked for again because the first read is skipped when the current
        // view does not show the parameter.
        BSTR again = nullptr;
        Check(fresh->GetParameterDescription(m_uiKind, current, static_cast<LONG>(parameterId), &kind, &again));
        const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(_bstr_t(again, false));
        if (document)
            m_linTableView->OnParameterValue(GetNodeValueByXPath(document, L"//ControlData/@parameterID", L""),
                                             GetNodeValueByXPath(document, L"//ControlData/@value", L""));
    }
}

// Reached from a changed parameter, from a value that a running method wrote, and from a change of
// the online state. Ids without a case have no item or pane here and are ignored.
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
