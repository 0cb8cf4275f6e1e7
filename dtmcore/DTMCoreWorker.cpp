// The worker queue of the core: starting its thread, posting requests, and the dispatch of each
// request on the worker thread.
#include "DeviceModel/commands/CommandIdentifier.h"
#include "DeviceModel/commands/HARTCommunicationService.h"
#include "DeviceModel/parameters/Operations.h"
#include "DeviceModel/services/OnlineConsistencyService.h"
#include "dtmcore/DTMCoreImpl.h"
#include "dtmcore/HartServiceLock.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Logger.h"

#include <algorithm>
#include <memory>
#include <string>

bool CDTMCoreImpl::StartWorker()
{
    if (!m_workerQueue.IsRunning())
        m_workerQueue.Start(this, &CDTMCoreImpl::ProcessCommandRequest);
    return m_workerQueue.IsRunning();
}

bool CDTMCoreImpl::PostWorkerRequestBack(LONG requestType)
{
    auto request = std::make_unique<CommandRequest>(requestType, _bstr_t(L""));
    if (!PostRequest(request.get()))
        return false;
    request.release();
    return true;
}

void CDTMCoreImpl::StopWorkerFlushed()
{
    StopWorkerForRelease(CFlushPredicate());
}

void CDTMCoreImpl::AbortRunningMethod()
{
    try {
        IOperations* operations = m_pDeviceModel ? m_pDeviceModel->GetOperations() : nullptr;
        if (operations && operations->IsMethodRunning())
            operations->Cancel();
    }
    FRAMEWORK_CATCH_LOG_SOURCE(L"CDTMCoreImpl::AbortRunningMethod", GetTag())
    EndMethodWaits();
}

void CDTMCoreImpl::AbortConsistencyUpload()
{
    try {
        if (IOnlineConsistencyService* consistency =
                m_pDeviceModel ? m_pDeviceModel->GetOnlineConsistencyService() : nullptr) {
            CAutoLock lock(m_editLock.Get());
            consistency->Abort();
        }
    }
    FRAMEWORK_CATCH_LOG_SOURCE(L"CDTMCoreImpl::AbortConsistencyUpload", GetTag())
}

bool CDTMCoreImpl::StopWorkerForRelease(const Threading::CPredicateBase<CommandRequest>& flush)
{
    // Queued work would still run on the way out, against a device that may be gone; so would the
    // rest of a consistency upload under way.
    m_releasing = true;
    m_workerQueue.RemoveIf(flush);
    // Once only: the method's own abort steps (a restore of what it changed) still run.
    AbortRunningMethod();
    if (Threading::IsSingleThreadedApartment() || m_workerQueue.WaitsForCaller()) {
        // A frame's thread serves the calls of every DTM it holds, so the release does not wait for
        // the worker there (nor for a worker that waits for the caller): an idle worker is joined,
        // a busy one ends after its request and the end of the DTM joins it on a thread of its own.
        AbortConsistencyUpload();
        return m_workerQueue.StopIfIdle();
    }
    // The worker is awaited in slices, each after an abort of a consistency upload: an upload that
    // the request under way started just before the release forgets an abort made before its start.
    const DWORD begin = GetTickCount();
    for (;;) {
        AbortConsistencyUpload();
        const DWORD waited = GetTickCount() - begin;
        const DWORD left = waited < m_releaseWorkerWait ? m_releaseWorkerWait - waited : 0;
        if (m_workerQueue.Stop(true, std::min(left, kReleaseAbortInterval)))
            return true;
        if (left <= kReleaseAbortInterval)
            break;
    }
    m_workerOutlivedRelease = true;
    GetLogger().Log(LOG_LEVEL_WARNING, GetTag(), FRAMEWORK_LOCATION(L"CDTMCoreImpl::StopWorkerForRelease"),
                    L"The worker did not end within the release's time limit; the DTM object is kept for it",
                    _bstr_t(std::to_wstring(m_releaseWorkerWait).c_str()) + _bstr_t(L" ms"));
    return false;
}

bool CDTMCoreImpl::PostMethodCall(LONG methodId, const _bstr_t& uiId)
{
    auto request = std::make_unique<CommandRequest>(CommandRequestType::CallMethod, _bstr_t(L""), _bstr_t(L""), uiId);
    request->m_operation = methodId;
    if (!PostRequestFirst(request.get()))
        return false;
    request.release();
    return true;
}

void CDTMCoreImpl::EndMethodWaits()
{
    try {
        if (IOperations* operations = m_pDeviceModel ? m_pDeviceModel->GetOperations() : nullptr)
            operations->EndWaits();
    }
    FRAMEWORK_CATCH_LOG_SOURCE(L"CDTMCoreImpl::EndMethodWaits", GetTag())
}

bool CDTMCoreImpl::IsOwnThread()
{
    if (m_workerQueue.IsQueueThread())
        return true;
    CUIManager* manager = GetUIManager();
    return manager && manager->IsNotificationThread();
}

bool CDTMCoreImpl::IsWorkerRunning()
{
    return m_workerQueue.IsRunning();
}

bool CDTMCoreImpl::PostRequest(CommandRequest* request)
{
    return PostWithinLimit(request, false);
}

bool CDTMCoreImpl::PostRequestFirst(CommandRequest* request)
{
    return PostWithinLimit(request, true);
}

bool CDTMCoreImpl::PostWithinLimit(CommandRequest* request, bool front)
{
    if (!request)
        return false;
    // The count and the push are one step against other posters, so that the queue never holds
    // more than the limit.
    std::lock_guard<std::mutex> lock(m_postLock);
    if (static_cast<DWORD>(m_workerQueue.GetCount()) >= m_maxWorkerQueueItems.load())
        return false;
    return front ? m_workerQueue.PushFront(request) : m_workerQueue.PushBack(request);
}

void CDTMCoreImpl::ProcessCommandRequest(CommandRequest* request)
{
    if (!request)
        return;
    try {
        switch (request->m_type) {
        case CommandRequestType::Upload:
            HandleUpload(*request);
            break;
        case CommandRequestType::Download:
            HandleDownload(*request);
            break;
        case CommandRequestType::ManageEditSession:
            HandleManageEditSession(*request);
            break;
        case CommandRequestType::Print:
            HandlePrintRequest(*request);
            break;
        case CommandRequestType::ExecuteMethod:
            ExecuteMethodFromUI(request->m_text, request->m_text2);
            break;
        case CommandRequestType::CloseConnection:
            CloseConnection();
            ResetIdentityCheck();
            break;
        case CommandRequestType::PublishTag:
            SignalParameterChanged();
            // Lock and publish failures are logged there and go no further.
            LockPublishUnlockSequence();
            break;
        case CommandRequestType::PrepareOnline:
            PrepareOnlineAccess();
            SignalFunctionFinished(request->m_invokeId, true);
            break;
        case CommandRequestType::CallMethod:
            if (IOperations* operations = m_pDeviceModel ? m_pDeviceModel->GetOperations() : nullptr)
                operations->CallMethod(request->m_operation, request->m_text2);
            break;
        default:
            // Unknown types are dropped without effect.
            break;
        }
    }
    FRAMEWORK_CATCH_LOG_SOURCE(L"CDTMCoreImpl::ProcessCommandRequest", GetTag())
}

void CDTMCoreImpl::ExecuteCommandSynchron(LONG kind, LONG commandNumber, LONG transactionNumber)
{
    if (kind != 1 && kind != 2)
        return;
    auto* service =
        m_pDeviceModel ? dynamic_cast<CHARTCommunicationService*>(m_pDeviceModel->GetCommunicationService()) : nullptr;
    IParameters* parameters = m_pDeviceModel ? m_pDeviceModel->GetParameters() : nullptr;
    if (!service || !parameters)
        return;
    // The worker's commands wait meanwhile; the reply goes into the online data set also while
    // a transfer on the worker has made the offline one active.
    CHartServiceLock command(service);
    CAutoLock dataSets(parameters->GetLock());
    IVirtualMemory* active = parameters->GetActiveDataSet();
    parameters->SetActiveDataSet(2);
    CBaseException failure;
    try {
        CCommandIdentifier identifier(commandNumber, transactionNumber);
        if (kind == 1)
            service->ExecuteReadCommand(identifier);
        else
            service->ExecuteWriteCommand(identifier);
    }
    FRAMEWORK_CATCH_CAPTURE(L"CDTMCoreImpl::ExecuteCommandSynchron", failure)
    if (active)
        parameters->SetActiveDataSetByName(active);
    if (failure.IsSet())
        failure.Rethrow(FRAMEWORK_LOCATION(L"CDTMCoreImpl::ExecuteCommandSynchron"));
}

void CDTMCoreImpl::NotifyAllControls(LONG code, const _bstr_t& text)
{
    if (CUIManager* manager = GetUIManager())
        manager->NotifyAll(code, text);
}

void CDTMCoreImpl::NotifyOneControl(const _bstr_t& progId, LONG code, const _bstr_t& text)
{
    if (CUIManager* manager = GetUIManager())
        manager->NotifyControl(progId, code, text);
}
