// Edit-session operations, toolbar and status: the operations that views, proxies and the import
// and export send, the rebuilding of one view, closing and input permission, the toolbar, the Close
// action, the status panes and the print requests.
#include "dtmframework/base/EditSessionOperations.h"
#include "uiframework/editmodel/EditModel.h"

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/DomCalls.h"
#include "dtmframework/foundation/Logger.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/ui/Painting.h"
#include "platform/win32/StringFunctions.h"
#include "uiframework/shell/IconTable.h"
#include "uiframework/shell/UIController.h"

using dom_calls::Check;

namespace {
constexpr long kDiagnosisViewId = 1005035;
// Sent as the kind in PrintRequest, in place of the model's own m_uiKind.
constexpr long kPrintUiKind = 3;

} // namespace

// Shared path of the wrappers below. It raises E_POINTER without parameter access, and returns
// true only if the DTM answers VARIANT_TRUE; wrappers that return nothing drop that answer.
bool CEditModel::SendEditSessionOp(long op, const _bstr_t& text)
{
    if (!m_access)
        _com_issue_error(E_POINTER);
    VARIANT_BOOL answer = VARIANT_FALSE;
    Check(m_access->ManageEditSession(m_uiKind, op, text.GetBSTR(), &answer));
    return answer == VARIANT_TRUE;
}

// Does nothing for models without dataSetOps, so callers need not test the feature themselves.
void CEditModel::RequestAccessStates()
{
    if (m_features.dataSetOps)
        SendEditSessionOp(EditSessionOperation::AccessStates, L"");
}

// The feature field is both switch and operation code: 0 sends nothing, any other value is sent as
// the operation. The two chart operations below work the same way.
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

// The feature test comes first, so without dataSetOps nothing is sent and the result is false,
// just as when the DTM declines.
bool CEditModel::SendEditSessionOp28(const _bstr_t& filePath)
{
    // The answer tells the export whether it runs: a full queue must not leave it marked as running.
    return m_features.dataSetOps && SendEditSessionOp(EditSessionOperation::ExportDataSet, filePath);
}

bool CEditModel::SendEditSessionOp29(const _bstr_t& filePath)
{
    return m_features.dataSetOps && SendEditSessionOp(EditSessionOperation::ImportDataSet, filePath);
}

// Not tied to a feature, unlike the operations above, so it raises E_POINTER whenever there is no
// parameter access.
void CEditModel::SendEditSessionOp2()
{
    SendEditSessionOp(EditSessionOperation::CommitEdits, L"");
}

void CEditModel::SendEditSessionOp21()
{
    SendEditSessionOp(EditSessionOperation::ReadLinearisationTable, L"");
}

void CEditModel::SendEditSessionOp30()
{
    SendEditSessionOp(EditSessionOperation::WriteLinearisationTable, L"");
}

// Returns the DTM's answer text. The result is also empty when there is no parameter access or the
// call fails; a failure is written to the log and does not reach the caller as an exception.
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

void CEditModel::StartDeviceMethod(const _bstr_t& methodName)
{
    if (m_features.startsMethods)
        m_methodProxy.StartMethod(methodName);
}

// On top of the base class's condition the device must be online, or a method must be running,
// since a method may need input of its own.
bool CEditModel::IsInputEnabled()
{
    return CEditModelBase::IsInputEnabled() && (m_online || m_methodProxy.GetState() == 1);
}

// Settles a running method with the user first and then sends MayClose to the DTM. False means the
// control stays, which happens only when the user does not confirm or cannot be asked.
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
        // Only the answer 6 goes on with closing. The initial 0 or any other value keeps both the
        // control and the method.
        if (answer != 6)
            return false;
        // The method is aborted before MayClose is sent, so the edit session is not asked to close
        // around a running method.
        m_methodProxy.Abort();
    }
    CComPtr<IZelkParameterAccess> access;
    if (m_baseServices) {
        // E_NOINTERFACE is an expected result and leaves access null, which the next test handles.
        // Other failures are raised.
        const HRESULT hr = m_baseServices->QueryInterface(IID_IZelkParameterAccess, reinterpret_cast<void**>(&access));
        if (FAILED(hr) && hr != E_NOINTERFACE)
            _com_issue_error(hr);
    }
    // Without parameter access there is no edit session to close: the control may go.
    if (!access)
        return true;
    VARIANT_BOOL dropped = VARIANT_FALSE;
    Check(access->ManageEditSession(m_uiKind, EditSessionOperation::MayClose, _bstr_t(L"").GetBSTR(), &dropped));
    return true;
}

// The argument is not used: the pane shows the summary of the current view's state, whichever
// value the caller passes.
void CEditModel::UpdateSummarizedStatus(long)
{
    if (!m_controller)
        return;
    IApplicationView* view = m_controller->GetView(m_controller->GetCurrentViewId());
    IStatusArea* status = m_controller->GetStatusArea();
    if (view && status)
        status->SetValueStatus(SummarizedState(view->GetViewState()));
}

// A built-in id counts only if its feature is on. RebuildView skips these views, so no menu layout
// is requested from the DTM for them.
bool CEditModel::IsOwnBuiltInView(long viewId) const
{
    return (m_features.pvChartView && viewId == kPVChartViewId) ||
           (m_features.linTableView && viewId == kLinTableViewId) ||
           (m_features.dashboardView && viewId == kDashboardViewId);
}

// Fetches the view's layout, removes the old view, builds it from the new layout and activates it.
// Without parameter access the view is only removed. As it ends by activating, rebuilding a view
// that is not current also switches to it.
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
        GetLogger().Log(LOG_LEVEL_WARNING, L"", FRAMEWORK_LOCATION(L"CEditModel::RebuildView"),
                        L"The DTM gives no layout for the view; it is kept as it is", CConversions::to_string(viewId));
        return;
    }
    // The old view goes only once its replacement layout is in hand. Loading then builds the view
    // anew, and activation must come last because it needs the built view.
    m_controller->RemoveView(viewId);
    m_controller->LoadLayout(layout);
    m_controller->ActivateView(viewId);
}

// Clearing m_error lets HandleEvent refresh the view again after the next handled event, even if a
// value was refused before the rebuild.
void CEditModel::ReloadCurrentViewLayout()
{
    if (m_controller)
        RebuildView(m_controller->GetCurrentViewId());
    m_error = false;
}

// Rebuilds even a view that already exists, so it appears with a fresh layout from the DTM.
void CEditModel::ShowView(long viewId)
{
    if (m_features.dataSetOps)
        RebuildView(viewId);
}

// Depending on the feature, either selects the diagnosis entry in the navigation or shows a
// message. The event counts as handled in both cases, even if there is no navigation area or no
// user interaction to use.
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

// Deletes the model's buttons and adds them again, so texts, check marks and the set of buttons
// match the current state. It has to run again after a change of visibility, user level or
// m_accessFlag for the buttons to follow.
void CEditModel::SetToolbarTexts()
{
    IToolbarArea* toolbar = m_controller ? m_controller->GetToolbarArea() : nullptr;
    if (!toolbar)
        return;
    constexpr int kCheckedButton = 0;
    constexpr int kCheckButton = 1;
    constexpr int kPushButton = 2;
    // All four ids are deleted, not just those added below. Button 13, for example, disappears if
    // the user level has become observer since the last call.
    for (const long id : {10L, 14L, 11L, 13L})
        toolbar->DeleteButton(id);
    const bool navigationShown = !m_controller->IsNavigationAreaHidden();
    IIdentificationArea* identification = m_controller->GetIdentificationArea();
    // A missing identification area counts as not shown, so button 14 is then added unchecked.
    const bool identificationShown = identification && identification->IsVisible();
    toolbar->AddButton(10, GetIconById(20), navigationShown ? kCheckedButton : kCheckButton,
                       Text(L"TOOLBAR_SHOW_NAV_TREE", L"Show navigation tree"));
    toolbar->AddButton(14, GetIconById(27), identificationShown ? kCheckedButton : kCheckButton,
                       Text(L"TOOLBAR_HIDE_IDENT_AREA", L"Hide identification area"));
    if (!m_features.onlineToolbar)
        return;
    auto* printIcon = static_cast<HICON>(LoadImageW(ATL::CDialogImpl<ATL::CWindow>::GetResourceInstance(),
                                                    MAKEINTRESOURCEW(202), IMAGE_ICON, 16, 16, 0));
    // A missing icon is only logged; the print button is still added, with a null icon.
    if (!printIcon)
        GetLogger().Log(LOG_LEVEL_ERROR, L"", FRAMEWORK_LOCATION(L"CEditModel::SetToolbarTexts"),
                        L"The print button's icon could not be loaded", L"202");
    toolbar->AddButton(11, printIcon, kPushButton, Text(L"TOOLBAR_PRINT_UI", L"Print"));
    // The icon was loaded without LR_SHARED and so belongs to this method, which must free it or
    // leak one on each call. The icons from GetIconById are not freed here.
    if (printIcon)
        DestroyIcon(printIcon);
    const std::wstring level = m_controller->GetUserLevel().wstr();
    // The comparison ignores case, so "Observer" and "observer" both leave out the factory access
    // button.
    if (_wcsicmp(level.c_str(), L"observer") != 0)
        toolbar->AddButton(13, GetIconById(10), m_accessFlag ? kCheckedButton : kCheckButton,
                           Text(L"TOOLBAR_FACTORY_ACCESS", L"Factory access"));
}

// While a method runs the buttons keep their state, whichever value is passed.
void CEditModel::EnableToolbarButtons(bool enable)
{
    if (m_methodProxy.GetState() == 1)
        return;
    IToolbarArea* toolbar = m_controller ? m_controller->GetToolbarArea() : nullptr;
    if (!toolbar)
        return;
    // Buttons 11 and 13 are added only with onlineToolbar, so without it only 10 and 14 are
    // switched.
    for (const long id : {11L, 10L, 13L, 14L})
        if (m_features.onlineToolbar || id == 10 || id == 14)
            toolbar->EnableButton(id, enable);
}

// Runs on each layout reload, so the old Close action is removed before the new one is added;
// otherwise the action area could end up with two. It also sets the data source and direct mode of
// the status area.
void CEditModel::SetUpCloseAction()
{
    if (IActionArea* actions = m_controller ? m_controller->GetActionArea() : nullptr) {
        actions->RemoveAction(kCloseActionId);
        actions->AddActionAutoWidth(kCloseActionId, Text(L"BUTTON_LABEL_CLOSE", L"Close"), 0, true);
    }
    IStatusArea* status = m_controller ? m_controller->GetStatusArea() : nullptr;
    // With this feature parameter 471 chooses between sources 2 and 3; without it the source is
    // fixed at 2.
    if (m_features.dataSourceFrom471)
        UpdateStatusFromParameter471();
    else if (status) {
        status->SetDataSource(2);
    }
    if (status)
        status->SetDirectMode(true);
}

// Raises E_POINTER without descriptions and E_FAIL for an unknown parameter; text that is no byte
// fails in the conversion. Callers must expect this: UpdateStatusFromParameter471 catches it,
// UpdateDeviceStatePane passes it on.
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
        // A value of 1 selects source 3, any other value source 2.
        if (IStatusArea* status = m_controller ? m_controller->GetStatusArea() : nullptr)
            status->SetDataSource(value == 1 ? 3 : 2);
    } catch (...) {
        LogFailure(L"CEditModel::UpdateStatusFromParameter471", L"parameter 471");
    }
}

// Rule 0 leaves the pane alone. Rule 1 shows state 0 while offline, without reading the parameter.
// In the remaining cases the state comes from the bits of the device status parameter.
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
    // The order of the tests is the priority when several bits are set: 0x18 holds 0x08 and 0x10
    // and gives state 1, and 0x21 gives 2 because 0x20 is tested before 0x01. A value with none of
    // the four bits, such as 0 or 0x40, keeps state 5.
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

// The setting is stored as well as applied, so it is kept even when there is no status area at the
// moment.
void CEditModel::SetDeviceStateClickable(bool clickable)
{
    m_deviceStateClickable = clickable;
    if (IStatusArea* status = m_controller ? m_controller->GetStatusArea() : nullptr)
        status->SetDeviceStatusClickable(clickable);
}

// Makes the pane clickable without changing m_deviceStateClickable, so the setting stored by
// SetDeviceStateClickable survives.
void CEditModel::ShowStatusBusy()
{
    if (IStatusArea* status = m_controller ? m_controller->GetStatusArea() : nullptr)
        status->SetDeviceStatusClickable(true);
}

// Shares m_accessFlag and the message text with SetImportExportAccessState, so the later call of
// the two wins. The flag also decides the check mark of button 13, which changes only when
// SetToolbarTexts runs next.
void CEditModel::SetFactoryAccessState(bool active)
{
    m_accessFlag = active;
    if (IStatusArea* status = m_controller ? m_controller->GetStatusArea() : nullptr)
        status->SetMessageText(active ? Text(L"FACTORY_ACCESS_ACTIVE", L"Factory access active") : _bstr_t(L""));
}

// Same flag and same pane as the factory access state: passing false here clears that message too.
void CEditModel::SetImportExportAccessState(bool active)
{
    m_accessFlag = active;
    if (IStatusArea* status = m_controller ? m_controller->GetStatusArea() : nullptr)
        status->SetMessageText(active ? Text(L"IMPORT_EXPORT_ACCESS_ACTIVE", L"Import and export access active")
                                      : _bstr_t(L""));
}

void CEditModel::PrintRequest()
{
    if (!m_baseServices)
        _com_issue_error(E_POINTER);
    _variant_t kind;
    // The type is set by hand because constructing a _variant_t from a long would give VT_I4
    // instead of VT_INT.
    kind.vt = VT_INT;
    kind.intVal = kPrintUiKind;
    VARIANT_BOOL done = VARIANT_FALSE;
    m_baseServices->SetItem(_bstr_t(L"PrintRequest").GetBSTR(), kind, &done);
}

// Unlike PrintRequest it is tied to a feature, and the item carries an empty string instead of a
// kind. Without onlineActions it returns before m_baseServices is checked.
void CEditModel::PrintRequestDataSet()
{
    if (!m_features.onlineActions)
        return;
    if (!m_baseServices)
        _com_issue_error(E_POINTER);
    VARIANT_BOOL done = VARIANT_FALSE;
    m_baseServices->SetItem(_bstr_t(L"PrintRequestDataSet").GetBSTR(), _variant_t(_bstr_t(L"")), &done);
}
