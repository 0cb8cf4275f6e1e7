// The edit-session requests of the controls on the worker thread: the single reads and writes of
// parameters that the online user interfaces order. The other edit-session operations are not
// carried out by this DTM yet and are refused with a record.
#include "DeviceModel/commands/Communication.h"
#include "DeviceModel/commands/CommunicationOptimizer.h"
#include "DeviceModel/commands/CommunicationRequest.h"
#include "DeviceModel/uidescription/UIServiceBase.h"
#include "dtmcore/DTMCoreImpl.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"

namespace {

constexpr LONG kReadOperation = 4;
constexpr LONG kApplyOperation = 5;
// Raised by the HART service after it aborted a connection whose exchanges kept failing.
constexpr WORD kConnectionAborted = 588;

} // namespace

void CDTMCoreImpl::HandleManageEditSession(CommandRequest& request)
{
    if (!m_pDeviceModel)
        return;
    const LONG operation = request.m_operation;
    if (operation != kReadOperation && operation != kApplyOperation) {
        RefuseRequest(request);
        return;
    }
    bool done = false;
    try {
        // Only the online user interfaces read from and write to the device, and only while the
        // frame's communication is set.
        if (IsOnlineUIKind(request.m_sessionId) && IsCommunicationSetState(GetState()))
            done = ExecuteManageEditSessionFromOnlineView(operation, request.m_text, request);
    } catch (...) {
        // The request counts as done; the worker goes on with the next one.
    }
    if (!done && operation == kReadOperation) {
        // A read that is not carried out brings no reply that would release what its request
        // claimed: release it, so that a later request of a control reads again.
        try {
            ReleaseClaimedRead(static_cast<LONG>(CConversions::to_ulong(request.m_text.GetBSTR())));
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

bool CDTMCoreImpl::ExecuteManageEditSessionFromOnlineView(LONG operation, const _bstr_t& text, CommandRequest& request)
{
    if (operation != kReadOperation && operation != kApplyOperation)
        return false;
    PrepareOnlineAccess();
    if (m_identityCheckState != 1)
        return false;
    ICommunication* communication = m_pDeviceModel->GetCommunicationService();
    CBaseException error;
    if (operation == kReadOperation) {
        try {
            const LONG parameterId = static_cast<LONG>(CConversions::to_ulong(text.GetBSTR()));
            const CommunicationRequest read(CommunicationRequest::Read, parameterId, _bstr_t(L""));
            if (communication)
                communication->HandleCommunicationRequest(&read);
        }
        FRAMEWORK_CATCH_CAPTURE(L"CDTMCoreImpl::ExecuteManageEditSessionFromOnlineView", error)
        // A connection given up after repeated failures: the reads still queued would fail too.
        if (error.IsSet() && error.GetErrorCode() == kConnectionAborted && m_workerQueue.IsRunning()) {
            m_workerQueue.RemoveIf(CManageEditSessionPredicate(kReadOperation));
            ResetReadOptimizer();
        }
        return true;
    }
    try {
        UIService().SetEngineeringValue(2, request.m_parameterId, text);
        const CommunicationRequest write(CommunicationRequest::Write, request.m_parameterId, _bstr_t(L""));
        if (communication)
            communication->HandleCommunicationRequest(&write);
        SetDataSetState(1);
    }
    FRAMEWORK_CATCH_CAPTURE(L"CDTMCoreImpl::ExecuteManageEditSessionFromOnlineView", error)
    return true;
}
