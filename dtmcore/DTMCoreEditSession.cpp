// The edit-session requests of the controls on the worker thread: the online access, the pre- and
// post-edit actions, printing and user documentation, the PV chart files, the export and import
// methods, and the online views' device work with the notifications that report its results.
#include "DeviceModel/commands/Communication.h"
#include "DeviceModel/commands/CommunicationOptimizer.h"
#include "DeviceModel/methods/Method.h"
#include "DeviceModel/parameters/Operations.h"
#include "DeviceModel/services/IdentificationService.h"
#include "DeviceModel/uidescription/DocumentationService.h"
#include "DeviceModel/uidescription/UIServiceBase.h"
#include "dtmcore/DTMCoreImpl.h"
#include "dtmcore/DtmSpecific/methods/FilePathMethod.h"
#include "dtmframework/base/ControlNotifications.h"
#include "dtmframework/base/ControlProgIds.h"
#include "dtmframework/base/EditSessionOperations.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/base/UserDialog.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"

namespace {

namespace Op = EditSessionOperation;

constexpr LONG kImportMethod = 20101;
constexpr LONG kExportMethod = 20102;

// Runs the action when it goes out of scope, however the scope ends.
template <class Action> class AtScopeEnd {
public:
    explicit AtScopeEnd(Action action) : m_action(std::move(action)) {}
    ~AtScopeEnd() { m_action(); }
    AtScopeEnd(const AtScopeEnd&) = delete;
    AtScopeEnd& operator=(const AtScopeEnd&) = delete;

private:
    Action m_action;
};

} // namespace

void CDTMCoreImpl::HandleManageEditSession(CommandRequest& request)
{
    const LONG operation = request.m_operation;
    const LONG uiKind = request.m_sessionId;
    const _bstr_t text = request.m_text;
    bool editActionEnded = false;
    bool done = false;
    // However the request ends: a pending dashboard or table read makes way for the next one, an
    // online access or a read that the online preparation did not end (no communication, or a
    // failure) lets the next control start one, and an edit action whose page the controls show
    // is ended.
    AtScopeEnd end([&] {
        if (operation == Op::Dashboard)
            m_dashboardRequestPending = false;
        if (operation == Op::ReadLinearisationTable)
            m_linearisationReadPending = false;
        if (operation == Op::StartOnlineAccess || operation == Op::ReadParameter) {
            CAutoLock lock(m_editLock.Get());
            m_editSessionRunning = false;
        }
        try {
            if ((operation == Op::PreEditActions || operation == Op::PostEditAction) && !editActionEnded)
                NotifyAllControls(ControlNotification::EditActionEnded, L"");
        }
        FRAMEWORK_CATCH_LOG_SOURCE(L"CDTMCoreImpl::HandleManageEditSession", GetTag())
    });
    if (!m_pDeviceModel)
        return;
    try {
        const bool connected = IsCommunicationSetState(GetState());
        switch (operation) {
        case Op::ConsistencyMarker:
        case Op::CancelConsistencyUpload:
            break;
        case Op::StartOnlineAccess:
            if (IsOnlineUIKind(uiKind) && connected) {
                PrepareOnlineAccess();
            } else {
                // No online access follows: a later control's start is queued again (the end of
                // the request clears the flag).
                CUserDialog dialog(this);
                dialog.ShowDialog(
                    CUserDialog::MessageInformation, GetLanguageText(L"ONLINE_UI_OPENED_WHILE_BEING_OFFLINE_TITLE"),
                    FillPlaceholders(GetLanguageText(L"ONLINE_UI_OPENED_WHILE_BEING_OFFLINE_MESSAGE"), {GetTag()}),
                    CUserDialog::ButtonsOk, CUserDialog::ButtonOk);
            }
            break;
        case Op::ExportOnlineChart:
        case Op::ExportObserveChart: {
            const bool online = operation == Op::ExportOnlineChart;
            CPVChartDataPreparator& store = online ? *m_pOnlinePVChartData : *m_pObservePVChartData;
            if (store.WritePVChartDataToFile(text))
                NotifyOneControl(online ? kOnlineUICtrlProgId : kObserveUICtrlProgId,
                                 ControlNotification::ChartFileWritten, text);
            break;
        }
        case Op::ExportDataSet:
            RunFileMethod(kExportMethod, L"meth_export_dummy", text);
            break;
        case Op::ImportDataSet:
            RunFileMethod(kImportMethod, L"meth_import_dummy", text);
            break;
        case Op::ClearOnlineChart:
            m_pOnlinePVChartData->ClearSamples();
            break;
        case Op::ClearObserveChart:
            m_pObservePVChartData->ClearSamples();
            break;
        default:
            // A read fills the online data set whichever user interface asked for it; the other
            // device work is that of the online user interfaces.
            if ((IsOnlineUIKind(uiKind) || operation == Op::ReadParameter) && connected) {
                if (operation == Op::PreEditActions) {
                    editActionEnded = true;
                    PreEditAction(uiKind, text);
                } else if (operation == Op::PostEditAction) {
                    const LONG parameterId = static_cast<LONG>(CConversions::to_ulong(text.GetBSTR()));
                    editActionEnded = true;
                    PostEditAction(uiKind, parameterId);
                }
                done = ExecuteManageEditSessionFromOnlineView(operation, text, request);
                if (!done)
                    break;
                if (operation == Op::OnlineChart)
                    NotifyOneControl(kOnlineUICtrlProgId, ControlNotification::ChartParameters,
                                     m_pOnlinePVChartData->GetParametersXml());
                else if (operation == Op::ObserveChart)
                    NotifyOneControl(kObserveUICtrlProgId, ControlNotification::ChartParameters,
                                     m_pObservePVChartData->GetParametersXml());
                else if (operation == Op::Dashboard)
                    NotifyAllControls(ControlNotification::DashboardData, BuildDashboardData());
                else if (operation == Op::ReadLinearisationTable)
                    NotifyAllControls(ControlNotification::LinearisationTableRead, L"");
                else if (operation == Op::WriteLinearisationTable)
                    NotifyAllControls(ControlNotification::LinearisationTableWritten, L"");
            } else if (operation == Op::Print) {
                if (IDocumentationService* documentation = m_pDeviceModel->GetDocumentationService())
                    documentation->RequestPrinting(CConversions::to_long(text.GetBSTR()));
            } else if (operation == Op::UserDocumentation && !IsOnlineUIKind(uiKind)) {
                CComPtr<IXMLDOMDocument2> document =
                    GetXMLLoader()->LoadFromString(text, true, &g_NullNamespaceManager);
                const _bstr_t functionId = CXMLUtilities::GetAttributeValue(document, _bstr_t(L"//UserDocumentation"),
                                                                            _bstr_t(L"functionId"), false);
                CComPtr<IXMLDOMNode> data;
                document->selectSingleNode(_bstr_t(L"//UserDocumentation/DocumentationData"), &data);
                BSTR content = nullptr;
                if (data)
                    data->get_text(&content);
                const _bstr_t documentationText = content ? _bstr_t(content, false) : _bstr_t(L"");
                if (IDocumentationService* documentation = m_pDeviceModel->GetDocumentationService())
                    documentation->RegisterFunctionDocumentation(
                        static_cast<LONG>(CConversions::to_ulong(functionId.GetBSTR())), documentationText);
            }
            break;
        }
    }
    // The request counts as done; the worker goes on with the next one.
    FRAMEWORK_CATCH_LOG_SOURCE(L"CDTMCoreImpl::HandleManageEditSession", GetTag())
    if (!done && operation == Op::ReadParameter) {
        // A read that is not carried out brings no reply that would release what its request
        // claimed: release it, so that a later request of a control reads again.
        try {
            ReleaseClaimedRead(static_cast<LONG>(CConversions::to_ulong(text.GetBSTR())));
        } catch (...) {
            // A request without a parameter id claimed nothing.
        }
    }
}

void CDTMCoreImpl::ReleaseClaimedRead(LONG parameterId)
{
    ICommunication* communication = m_pDeviceModel ? m_pDeviceModel->GetCommunicationService() : nullptr;
    if (ICommunicationOptimizer* optimizer = communication ? communication->GetOptimizer() : nullptr)
        optimizer->RemovePendingOfCommand(parameterId);
}

void CDTMCoreImpl::PreEditAction(LONG uiKind, const _bstr_t& controlList)
{
    try {
        IIdentificationService* identification = m_pDeviceModel ? m_pDeviceModel->GetIdentificationService() : nullptr;
        if (identification && identification->IsExpectedDeviceTypeConnected())
            UIService().ExecutePreEditActions(UIKindToDataSource(uiKind), controlList);
        else
            SignalError(GetLanguageText(L"PREEDIT_ACTION_DEVICE_DISCONNECT"));
    }
    FRAMEWORK_CATCH_LOG_SOURCE(L"CDTMCoreImpl::PreEditAction", GetTag())
    NotifyAllControls(ControlNotification::EditActionEnded, L"");
}

void CDTMCoreImpl::PostEditAction(LONG uiKind, LONG parameterId)
{
    try {
        IIdentificationService* identification = m_pDeviceModel ? m_pDeviceModel->GetIdentificationService() : nullptr;
        if (identification && identification->IsExpectedDeviceTypeConnected())
            UIService().ExecutePostEditAction(UIKindToDataSource(uiKind), parameterId);
        else
            SignalError(GetLanguageText(L"POSTEDIT_ACTION_DEVICE_DISCONNECT"));
    }
    FRAMEWORK_CATCH_LOG_SOURCE(L"CDTMCoreImpl::PostEditAction", GetTag())
    NotifyAllControls(ControlNotification::EditActionEnded, L"");
}

void CDTMCoreImpl::RunFileMethod(LONG methodId, const _bstr_t& methodName, const _bstr_t& path)
{
    IOperations* operations = m_pDeviceModel ? m_pDeviceModel->GetOperations() : nullptr;
    if (!operations)
        return;
    // Running before the frame hears of it: a frame that reads the functions on the event finds
    // nothing printable.
    m_uiMethodRunning = true;
    SignalFunctionChanged();
    CBaseException error;
    try {
        auto* method = dynamic_cast<IFilePathMethod*>(operations->GetMethod(methodId));
        if (!method)
            throw CBaseException(FRAMEWORK_LOCATION(L"CDTMCoreImpl::HandleManageEditSession"), 530,
                                 methodName + _bstr_t(L" is not available"));
        method->SetFilePath(path);
        NotifyOneControl(kOnlineUICtrlProgId, ControlNotification::FileMethodStarting, L"");
        operations->CallMethodByName(methodName, kOnlineUICtrlProgId);
    }
    FRAMEWORK_CATCH_CAPTURE(L"CDTMCoreImpl::HandleManageEditSession", error)
    if (error.IsSet())
        LogException(error, GetTag());
    m_uiMethodRunning = false;
    SignalFunctionChanged();
}
