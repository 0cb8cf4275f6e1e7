// The edit-session operations of the controls on the caller's thread: those carried out at once
// (commit and revert, the close question, values from ApplyData, the navigation and access
// states, one HART command), and the rules by which the others are queued for the worker.
#include "DeviceModel/commands/Communication.h"
#include "DeviceModel/commands/CommunicationOptimizer.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/services/OnlineConsistencyService.h"
#include "DeviceModel/uidescription/DeviceModelUILayoutDescription.h"
#include "DeviceModel/uidescription/MenuBuilder.h"
#include "dtmcore/DTMCoreImpl.h"
#include "dtmcore/DtmSpecific/parameters/DtmParameterIds.h"
#include "dtmframework/base/ControlNotifications.h"
#include "dtmframework/base/ControlProgIds.h"
#include "dtmframework/base/EditSessionOperations.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/base/UserDialog.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/StringUtilities.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"

#include <memory>
#include <string>

namespace {

namespace Op = EditSessionOperation;

// The exact text a cancel request has to carry to be handled at once. With other text the request
// is queued instead, and the worker does nothing for that operation.
constexpr const wchar_t* kCancelConsistencyUpload = L"CancelConsistencyUpload";
using device_parameters::kFactoryAccessLevel;
// NotifyAccessStates names one of these three menus to the online control: the first at access
// level 1, the second at level 2, the third otherwise.
constexpr LONG kFactoryAccessMenu = 1005010;
constexpr LONG kImportExportMenu = 1005103;
constexpr LONG kBasicSetupMenu = 1005002;
constexpr LONG kEditActionViewId = 999999;
constexpr const wchar_t* kEditActionPage =
    L"<MethodPage>\t<UILayoutDescription>\t</UILayoutDescription>\t<ControlData>\t"
    L"</ControlData>\t<Response>\t</Response></MethodPage>";

// The first element of the query in the text, loaded with validation; null when there is none.
CComPtr<IXMLDOMNode> FirstElement(const _bstr_t& text, const wchar_t* query)
{
    CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(text, true, &g_NullNamespaceManager);
    CComPtr<IXMLDOMNode> element;
    // The element stays null when the text did not load or the query matches nothing. The callers
    // take null as nothing to do and return without an error.
    if (document)
        document->selectSingleNode(_bstr_t(query), &element);
    return element;
}

_bstr_t RequiredAttribute(IXMLDOMNode* element, const wchar_t* name)
{
    return CXMLUtilities::GetAttributeValue(element, _bstr_t(L""), _bstr_t(name), true);
}

LONG UnsignedId(const _bstr_t& text)
{
    return static_cast<LONG>(CConversions::to_ulong(text.GetBSTR()));
}

} // namespace

// S_OK alone does not mean that the operation ran: a refusal during shutdown, by a missing worker
// or by a full queue also returns S_OK, with the result left at VARIANT_FALSE. After E_FAIL the
// result may already be VARIANT_TRUE, so the HRESULT has to be looked at first.
HRESULT CDTMCoreImpl::_ManageEditSession(LONG uiKind, LONG operation, BSTR text, VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    const _bstr_t argument = text ? _bstr_t(text) : _bstr_t(L"");
    // The worker is started on demand and before any dispatch, so even the operations carried out
    // on this thread need it running. During shutdown no new worker is started.
    if (!m_shuttingDown && !IsWorkerRunning()) {
        bool started = false;
        try {
            started = StartWorker();
        }
        // An exception from the start leaves the flag false, so it ends in the same refusal as a
        // start that returns false.
        FRAMEWORK_CATCH_LOG_SOURCE(L"CDTMCoreImpl::_ManageEditSession", GetTag())
        if (!started) {
            // Nothing of the session can run without the worker.
            GetLogger().Log(LOG_LEVEL_ERROR, GetTag(), FRAMEWORK_LOCATION(L"CDTMCoreImpl::_ManageEditSession"),
                            L"The worker thread did not start", CConversions::to_string(operation));
            return S_OK;
        }
    }
    // Tested again outside the block above, because shutdown can begin while the worker is being
    // started.
    if (m_shuttingDown) {
        GetLogger().Log(LOG_LEVEL_LIBRARY_TRACE, GetTag(),
                        FRAMEWORK_LOCATION(L"CDTMCoreImpl::_ManageEditSession - shutting down!!!"),
                        L"Edit session request refused", CConversions::to_string(operation));
        return S_OK;
    }
    try {
        // Operations handled here do not count against the queue limit. Their result stays
        // VARIANT_FALSE unless the operation sets it, so a commit that was carried out still
        // answers VARIANT_FALSE.
        if (ManageEditSessionAtOnce(uiKind, operation, argument, *result))
            return S_OK;
        // A queue at its limit takes nothing more: with a limit of 50, a request is let through at
        // 49 waiting items and refused at 50.
        if (static_cast<DWORD>(m_workerQueue.GetCount()) >= m_maxWorkerQueueItems.load())
            return S_OK;
        *result = VARIANT_TRUE;
        // The result is already VARIANT_TRUE and is only lowered where an operation finds nothing
        // it can do. A dashboard request answers VARIANT_TRUE even when an earlier one is still
        // pending and nothing new is queued.
        ManageQueuedEditSession(uiKind, operation, argument, *result);
        return S_OK;
    } catch (...) {
        LogCurrentException(FRAMEWORK_LOCATION(L"CDTMCoreImpl::_ManageEditSession"), GetTag());
        return E_FAIL;
    }
}

// The return value tells whether the operation was dealt with here; false sends it on to the
// queue. The caller's answer travels separately in the result, which only the close question
// changes.
bool CDTMCoreImpl::ManageEditSessionAtOnce(LONG uiKind, LONG operation, const _bstr_t& text, VARIANT_BOOL& result)
{
    switch (operation) {
    case Op::CancelConsistencyUpload:
        if (text != _bstr_t(kCancelConsistencyUpload))
            return false;
        if (IOnlineConsistencyService* consistency =
                m_pDeviceModel ? m_pDeviceModel->GetOnlineConsistencyService() : nullptr) {
            // This lock guards the running flag, which StartOnlineAccess sets and the worker
            // clears at the end of its request. Abort, reset and clearing stay under one lock so
            // that no new online access can be queued between them.
            CAutoLock lock(m_editLock.Get());
            if (m_editSessionRunning) {
                consistency->Abort();
                ResetIdentityCheck();
                m_editSessionRunning = false;
            }
        }
        return true;
    case Op::MayClose:
        // The abort flag is raised only once closing is allowed; a user who gives no answer keeps
        // both the control and a table write that is under way.
        if (AskCloseOfflineUI(uiKind)) {
            m_abortLinearisationWrite = true;
            result = VARIANT_TRUE;
        }
        return true;
    case Op::CommitEdits:
        CommitEditBuffer(uiKind);
        return true;
    case Op::RevertEdits:
        RevertEditBuffer(uiKind);
        return true;
    case Op::ApplyOffline:
    case Op::ApplyOnline:
        try {
            ApplyDataAtOnce(operation == Op::ApplyOffline ? 1 : 2, text);
        }
        // A value the control got wrong is reported in the log only; the call succeeds.
        FRAMEWORK_CATCH_LOG_SOURCE(L"CDTMCoreImpl::_ManageEditSession", GetTag())
        return true;
    case Op::NavigationStatus:
        NotifyNavigationStatus(uiKind, UnsignedId(text));
        return true;
    case Op::AccessStates:
        NotifyAccessStates(text);
        return true;
    default:
        return false;
    }
}

void CDTMCoreImpl::ManageQueuedEditSession(LONG uiKind, LONG operation, const _bstr_t& text, VARIANT_BOOL& result)
{
    // The request belongs to this pointer until the queue takes it, so each return without a
    // successful post destroys it.
    auto request = std::make_unique<CommandRequest>(CommandRequestType::ManageEditSession, uiKind, operation, text,
                                                    _bstr_t(L""), _bstr_t(L""));
    // Posts at the front or the back of the queue. Ownership is given up only after the queue has
    // accepted the request; after that the pointer is empty and the request must not be touched
    // here.
    auto post = [&](bool front) {
        if (!(front ? PostRequestFirst(request.get()) : PostRequest(request.get())))
            return false;
        request.release();
        return true;
    };
    ICommunication* communication = m_pDeviceModel ? m_pDeviceModel->GetCommunicationService() : nullptr;
    ICommunicationOptimizer* optimizer = communication ? communication->GetOptimizer() : nullptr;
    switch (operation) {
    case Op::StartOnlineAccess: {
        // The identity check and the consistency upload run once for all controls.
        CAutoLock lock(m_editLock.Get());
        if (m_editSessionRunning)
            return;
        ResetReadOptimizer();
        // The flag is set while the lock is still held. The worker needs the same lock to clear it
        // at the end of the request, so even a very quick worker cannot clear it before it is set.
        // A failed post leaves it clear, and the next control can try again.
        if (post(true))
            m_editSessionRunning = true;
        return;
    }
    case Op::ReadParameter: {
        bool needed = true;
        PostOptimizedRead(request, UnsignedId(text), VARIANT_FALSE, needed);
        return;
    }
    case Op::ApplyValue: {
        // The parameter of the text is written to the device with the value the online data set
        // holds for it.
        const LONG parameterId = UnsignedId(text);
        IVirtualMemory* online = DataSet(2);
        // The cast of a null pointer gives null, so a missing data set, an unknown id and a
        // parameter of another kind all end in the same refusal.
        auto* parameter = dynamic_cast<CPrimitiveParameter*>(online ? online->GetParameter(parameterId) : nullptr);
        if (!parameter || !parameter->IsDeviceParameter()) {
            result = VARIANT_FALSE;
            return;
        }
        request->m_parameterId = parameterId;
        // The value is taken now, on the caller's thread, and replaces the id in the request's
        // text. A later change in the online data set does not alter a write that is already
        // queued.
        request->m_text = parameter->GetEngineeringValue();
        // Drops the claim of an earlier read on this parameter, so that a later read request for
        // it is not held back.
        if (optimizer)
            optimizer->RemovePendingOfCommand(parameterId);
        // Goes to the front, so the write overtakes reads that are still waiting.
        post(true);
        return;
    }
    case Op::CancelReads:
    case Op::CancelWrites:
        if (!IsOnlineUIKind(uiKind)) {
            post(false);
            return;
        }
        // Takes out waiting requests only: reads for CancelReads, value writes for CancelWrites.
        // One that the worker has already begun runs on.
        m_workerQueue.RemoveIf(
            CManageEditSessionPredicate(operation == Op::CancelReads ? Op::ReadParameter : Op::ApplyValue));
        // Reads removed from the queue bring no reply that would release their claims, so the
        // claims are reset here. Without this, later requests for the same parameters could be
        // taken as still pending.
        if (operation == Op::CancelReads)
            ResetReadOptimizer();
        return;
    case Op::Print:
    case Op::WriteLinearisationTable:
        post(true);
        return;
    case Op::PreEditActions:
    case Op::PostEditAction: {
        bool hasAction = false;
        if (operation == Op::PreEditActions) {
            hasAction = UIService().HasPreEditAction(UIKindToDataSource(uiKind), text);
        } else {
            IVirtualMemory* dataSet = DataSet(UIKindToDataSource(uiKind));
            auto* parameter =
                dynamic_cast<CPrimitiveParameter*>(dataSet ? dataSet->GetParameter(UnsignedId(text)) : nullptr);
            hasAction = parameter && parameter->GetPostEditAction() != 0;
        }
        // Without an action no page is shown and nothing is queued; VARIANT_FALSE tells the
        // control not to wait for an end.
        if (!hasAction) {
            result = VARIANT_FALSE;
            return;
        }
        // The controls show the page until 1601 arrives; a request the worker does not take gets
        // its end at once.
        NotifyAllControls(ControlNotification::EditActionStarted, BuildEditActionPage());
        // The start is announced before the post, so the worker's end notification cannot overtake
        // it and leave the page standing.
        if (!post(false)) {
            NotifyAllControls(ControlNotification::EditActionEnded, L"");
            result = VARIANT_FALSE;
        }
        return;
    }
    case Op::HartCommand:
        // Runs on the caller's thread although it has passed the queue limit; the prepared request
        // is not used and is destroyed on return.
        ExecuteCommandInfo(text);
        return;
    case Op::ReadLinearisationTable:
    case Op::Dashboard: {
        std::atomic<bool>& pending =
            operation == Op::Dashboard ? m_dashboardRequestPending : m_linearisationReadPending;
        // One request of each at a time: the worker clears the flag when it has ended the request.
        if (pending.exchange(true))
            return;
        // A request that was not taken never reaches the worker, which would otherwise clear the
        // flag. It is cleared here, or each later request of this kind would be dropped.
        if (!post(false))
            pending = false;
        return;
    }
    default:
        // Every other operation goes to the back; the worker ignores the codes it does not know.
        post(false);
        return;
    }
}

// Returns true when the control may close. Only kind 1 with unsaved changes leads to a question,
// and the edits are then committed or reverted before the method returns.
bool CDTMCoreImpl::AskCloseOfflineUI(LONG uiKind)
{
    if (uiKind != 1)
        return true;
    try {
        IVirtualMemory* offline = DataSet(1);
        if (!offline || !offline->GetBufferAdministration()->HasChanges())
            return true;
        const LONG answer = AskUserQuestion(CUserDialog::MessageQuestion, GetLanguageText(L"OFFLINEUI_MSGBOX_TITLE"),
                                            GetLanguageText(L"OFFLINEUI_ASK_USER_CLOSE_UI_V11"),
                                            CUserDialog::ButtonsYesNo, CUserDialog::ButtonNo);
        if (answer == CUserDialog::ResultYes) {
            CommitEditBuffer(1);
            return true;
        }
        if (answer == CUserDialog::ResultNo) {
            RevertEditBuffer(1);
            return true;
        }
        // No answer (the frame has no dialog, or it failed): the edits stay and the control stays open.
        return false;
    } catch (...) {
        // A failure while asking, committing or reverting counts as no permission, so the control
        // stays open.
        LogCurrentException(FRAMEWORK_LOCATION(L"CDTMCoreImpl::AskCloseOfflineUI"), GetTag());
        return false;
    }
}

void CDTMCoreImpl::ApplyDataAtOnce(LONG dataSetId, const _bstr_t& applyData)
{
    CComPtr<IXMLDOMNode> element = FirstElement(applyData, L"//ApplyData");
    if (!element)
        return;
    const LONG parameterId = UnsignedId(RequiredAttribute(element, L"parameterId"));
    const _bstr_t value = RequiredAttribute(element, L"newValue");
    BSTR errorText = nullptr;
    const HRESULT hr = SetEngineeringValue(dataSetId == 1 ? 1 : 2, parameterId, value.GetBSTR(), &errorText);
    // Takes over the returned string without copying it and frees it at the end of the scope. A
    // null string has length 0 and so counts as no error.
    const _bstr_t error(errorText, false);
    if (hr != S_OK)
        throw CBaseException(FRAMEWORK_LOCATION(L"CDTMCoreImpl::ApplyDataAtOnce"), 512,
                             _bstr_t(L"The value was not set"));
    // A rejected value is logged and not committed. A failed call throws instead, and
    // ManageEditSessionAtOnce logs that exception.
    if (error.length() != 0) {
        GetLogger().Log(LOG_LEVEL_WARNING, GetTag(), FRAMEWORK_LOCATION(L"CDTMCoreImpl::ApplyDataAtOnce"), error,
                        CConversions::to_string(parameterId));
        return;
    }
    // The argument is a kind of user interface, not a data set number, so data set 2 is committed
    // with 0.
    CommitEditBuffer(dataSetId == 1 ? 1 : 0);
}

void CDTMCoreImpl::NotifyAccessStates(const _bstr_t& text)
{
    // The level that parameter 80001 grants; a text may lower it to 0, never raise it. The
    // access method sets it on the worker, under the parameter set's lock.
    IVirtualMemory* online = DataSet(2);
    CPrimitiveParameter* granted = online ? online->GetPrimitiveParameter(kFactoryAccessLevel) : nullptr;
    _bstr_t grantedText(L"0");
    if (granted) {
        // The lock covers only the reading of the value; the menus and notifications follow after
        // it is released.
        CAutoLock lock(online->GetLock());
        grantedText = granted->GetEngineeringValue();
    }
    // Without the parameter the text is still 0, which gives the lowest level. With level 2
    // granted, an empty text keeps 2 and a false text gives 0; with level 0 granted, a true text
    // still gives 0.
    BYTE level = CConversions::to_byte(grantedText, 10);
    if (text.length() != 0 && !CConversions::to_bool(text))
        level = 0;
    // Both menus are set on each call, so a change from level 1 to level 2 hides one and shows the
    // other. Without a menu builder the notifications below are still sent.
    if (auto* menus = dynamic_cast<CMenuBuilder*>(m_pDeviceModel ? m_pDeviceModel->GetUIService() : nullptr)) {
        if (IMenuItem* factory = menus->FindMenuItem(kFactoryAccessMenu))
            factory->SetVisible(level == 1);
        if (IMenuItem* importExport = menus->FindMenuItem(kImportExportMenu))
            importExport->SetVisible(level == 2);
    }
    if (level == 1)
        NotifyOneControl(kOnlineUICtrlProgId, ControlNotification::FactoryAccess, L"1");
    if (level == 2)
        NotifyOneControl(kOnlineUICtrlProgId, ControlNotification::ImportExportAccess, L"1");
    if (level == 0)
        NotifyOneControl(kOnlineUICtrlProgId, ControlNotification::ImportExportAccess, L"0");
    const LONG menu = level == 1 ? kFactoryAccessMenu : level == 2 ? kImportExportMenu : kBasicSetupMenu;
    NotifyOneControl(kOnlineUICtrlProgId, ControlNotification::MenuToShow, CConversions::to_string(menu));
}

void CDTMCoreImpl::ExecuteCommandInfo(const _bstr_t& commandInfo)
{
    CComPtr<IXMLDOMNode> element = FirstElement(commandInfo, L"//CommandInfo");
    if (!element)
        return;
    const _bstr_t type = RequiredAttribute(element, L"commandType");
    const LONG number = UnsignedId(RequiredAttribute(element, L"commandNumber"));
    const LONG transaction = CConversions::to_long(RequiredAttribute(element, L"transactionNumber").GetBSTR());
    // Any type other than the two texts below, including a misspelt one, is executed as kind 1.
    LONG kind = 1;
    if (type == _bstr_t(L"write"))
        kind = 2;
    else if (type == _bstr_t(L"command"))
        kind = 3;
    ExecuteCommandSynchron(kind, number, transaction);
}

_bstr_t CDTMCoreImpl::BuildEditActionPage()
{
    CComPtr<IXMLDOMDocument2> page =
        GetXMLLoader()->LoadFromString(_bstr_t(kEditActionPage), false, &g_NullNamespaceManager);
    // The layout works on the page document itself, so the XML is read from the page only after
    // the caption has been added.
    CDeviceModelUILayoutDescription layout(page);
    layout.BuildMethodView(kEditActionViewId, 0, false, 0);
    layout.AddCaptionControl(1, CStringUtilities::Trim(GetLanguageText(L"DTMCOREIMPL_EDITACTION_RUN")));
    BSTR xml = nullptr;
    page->get_xml(&xml);
    // Passing false hands the string from get_xml to the returned object, which frees it; a copy
    // here would leak the original.
    return _bstr_t(xml, false);
}
