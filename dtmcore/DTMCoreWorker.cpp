// The worker queue of the core: starting its thread, posting requests, and the dispatch of each
// request on the worker thread.
#include "DeviceModel/commands/CommandIdentifier.h"
#include "DeviceModel/commands/HARTCommunicationService.h"
#include "DeviceModel/parameters/Operations.h"
#include "dtmcore/DTMCoreImpl.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Logger.h"

#include <memory>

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
    m_workerQueue.RemoveIf(CFlushPredicate());
    EndMethodWaits();
    m_workerQueue.Stop(true);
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
        case CommandRequestType::ExecuteMethod:
            RefuseRequest(*request);
            break;
        case CommandRequestType::CloseConnection:
            CloseConnection();
            m_identityCheckState = 0;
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

void CDTMCoreImpl::RefuseRequest(CommandRequest& request)
{
    GetLogger().Log(LOG_LEVEL_ERROR, GetTag(), _bstr_t(L"CDTMCoreImpl::ProcessCommandRequest"),
                    L"Request not available", _bstr_t(std::to_wstring(request.m_type).c_str()));
    if (request.m_type == CommandRequestType::Print) {
        // A caller waiting for the documentation gets the empty result instead of waiting forever.
        m_documentationResult = L"";
        m_documentationDone.Set();
    }
}

void CDTMCoreImpl::ExecuteCommandSynchron(LONG kind, LONG commandNumber, LONG transactionNumber)
{
    if (kind != 1 && kind != 2)
        return;
    try {
        auto* service = m_pDeviceModel
                            ? dynamic_cast<CHARTCommunicationService*>(m_pDeviceModel->GetCommunicationService())
                            : nullptr;
        if (!service)
            return;
        CCommandIdentifier identifier(commandNumber, transactionNumber);
        if (kind == 1)
            service->ExecuteReadCommand(identifier);
        else
            service->ExecuteWriteCommand(identifier);
    } catch (...) {
        // The caller expects no result: the failure is collected and dropped.
        (void)CaptureCurrentException(FRAMEWORK_LOCATION(L"CDTMCoreImpl::ExecuteCommandSynchron"));
    }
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
