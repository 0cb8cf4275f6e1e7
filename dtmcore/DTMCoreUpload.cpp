// Upload and download ordered by the frame, and the identity check before online work. The frame's
// thread accepts an order and queues it; the worker runs it under the data-set lock and finishes it
// with its own invoke id exactly once.
#include "DeviceModel/methods/ValueAgeLimitScope.h"
#include "DeviceModel/services/DownloadService.h"
#include "DeviceModel/services/IdentificationService.h"
#include "DeviceModel/services/OnlineConsistencyService.h"
#include "DeviceModel/services/StandardHartParameterInitializer.h"
#include "DeviceModel/services/UploadService.h"
#include "DeviceModel/uidescription/UIService.h"
#include "dtmcore/DTMCoreImpl.h"
#include "dtmcore/DtmSpecific/devicemodel/ZelkPeltoDownloadService.h"
#include "dtmframework/base/ControlProgIds.h"
#include "dtmframework/base/DTMStateMachine.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/base/UserDialog.h"
#include "dtmframework/documents/PersistenceManager.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"

#include <functional>
#include <memory>

namespace {

constexpr LONG NotifyDownloadAccepted = 500;
constexpr LONG NotifyUploadAccepted = 501;
constexpr LONG NotifyDownloadResult = 502;
constexpr LONG NotifyUploadResult = 503;
constexpr LONG NotifyIdentityCheckStarted = 150;
constexpr LONG NotifyIdentityCheckResult = 151;
constexpr LONG OfflineDataSet = 1;
constexpr LONG OnlineDataSet = 2;
constexpr LONG NoOrder = -1;

_bstr_t Text(BSTR text)
{
    return text ? _bstr_t(text) : _bstr_t(L"");
}

} // namespace

HRESULT CDTMCoreImpl::UploadRequest(BSTR invokeId, BSTR /*parameterPath*/, VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    const _bstr_t id = Text(invokeId);
    bool reserved = false;
    bool prepared = false;
    try {
        VerifyCondition(DtmTriggerOnlineParameter);
        IUploadService* upload = m_pDeviceModel ? m_pDeviceModel->GetUploadService() : nullptr;
        if (!upload)
            return S_OK;
        // The worker is started first, so that a thread failure leaves nothing prepared.
        if (!StartWorker())
            return S_OK;
        reserved = ReserveOrder(CommandRequestType::Upload, id);
        if (!reserved)
            return S_OK;
        if (!upload->PrepareUpload()) {
            EndOrder(CommandRequest(CommandRequestType::Upload, id));
            return S_OK;
        }
        prepared = true;
        upload->SetInvokeId(id);
        NotifyAllControls(NotifyUploadAccepted, L"");
        if (!PostOrderFirst(CommandRequestType::Upload, id, NotifyUploadResult, L"Failed")) {
            // The worker stopped meanwhile: no upload follows the preparation.
            EndUploadPreparation();
            return S_OK;
        }
        *result = VARIANT_TRUE;
    } catch (...) {
        ::LogCurrentException(FRAMEWORK_LOCATION(L"CDTMCoreImpl::UploadRequest"), GetTag());
        if (reserved && *result != VARIANT_TRUE) {
            if (prepared)
                EndUploadPreparation();
            EndOrder(CommandRequest(CommandRequestType::Upload, id));
        }
    }
    return S_OK;
}

HRESULT CDTMCoreImpl::DownloadRequest(BSTR invokeId, BSTR /*parameterPath*/, VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    const _bstr_t id = Text(invokeId);
    bool reserved = false;
    try {
        VerifyCondition(DtmTriggerOnlineParameter);
        IDownloadService* download = m_pDeviceModel ? m_pDeviceModel->GetDownloadService() : nullptr;
        if (!download)
            return S_OK;
        reserved = ReserveOrder(CommandRequestType::Download, id);
        if (!reserved)
            return S_OK;
        // May ask the user whether unapplied edits may be dropped; no lock is held meanwhile.
        if (!download->CheckUnappliedData()) {
            EndOrder(CommandRequest(CommandRequestType::Download, id));
            return S_OK;
        }
        {
            std::lock_guard<std::mutex> lock(m_orderLock);
            m_downloadInvokeId = id;
        }
        download->SetInvokeId(id);
        StartWorker();
        NotifyAllControls(NotifyDownloadAccepted, L"");
        if (!PostOrderFirst(CommandRequestType::Download, id, NotifyDownloadResult, L"Error"))
            return S_OK;
        *result = VARIANT_TRUE;
    } catch (...) {
        ::LogCurrentException(FRAMEWORK_LOCATION(L"CDTMCoreImpl::DownloadRequest"), GetTag());
        if (reserved && *result != VARIANT_TRUE)
            EndOrder(CommandRequest(CommandRequestType::Download, id));
    }
    return S_OK;
}

bool CDTMCoreImpl::ReserveOrder(LONG type, const _bstr_t& invokeId)
{
    // One order at a time, and none while the communication is shut down.
    std::lock_guard<std::mutex> lock(m_orderLock);
    if (m_shutdownActive || m_pendingOrderType != NoOrder)
        return false;
    m_pendingOrderType = type;
    m_pendingOrderId = invokeId;
    m_pendingOrderCanceled = false;
    m_pendingOrderStarted = false;
    m_pendingOrderRunning = false;
    if (type == CommandRequestType::Upload)
        m_uploadInvokeId = invokeId;
    return true;
}

bool CDTMCoreImpl::PostOrderFirst(LONG type, const _bstr_t& invokeId, LONG resultCode, const wchar_t* failure)
{
    auto request = std::make_unique<CommandRequest>(type, invokeId);
    if (!PostRequestFirst(request.get())) {
        // The worker stopped meanwhile: the controls see the order end.
        EndOrder(*request);
        NotifyAllControls(resultCode, _bstr_t(failure));
        return false;
    }
    request.release();
    return true;
}

bool CDTMCoreImpl::RunTransfer(const std::function<bool(bool&)>& perform, const wchar_t* location, bool& locked,
                               bool& canceled)
{
    bool success = false;
    if (IsOrderCanceledBeforeStart()) {
        canceled = true;
        return false;
    }
    try {
        // The counted lock of the data set: the transfer publishes what it read under it.
        CPersistenceManager* persistence = GetTransferPersistence();
        locked = persistence && persistence->LockDataSet();
        if (locked && perform) {
            bool skip = false;
            {
                // A cancel that came while the lock was asked for ends the order here; one that
                // comes from now on reaches the running service.
                std::lock_guard<std::mutex> lock(m_orderLock);
                m_pendingOrderStarted = true;
                skip = m_pendingOrderCanceled;
                m_pendingOrderRunning = !skip;
            }
            if (skip)
                canceled = true;
            else
                success = perform(canceled);
        }
    } catch (...) {
        ::LogCurrentException(FRAMEWORK_LOCATION(location), GetTag());
        success = false;
    }
    {
        // A cancel from now on finds nothing to stop.
        std::lock_guard<std::mutex> lock(m_orderLock);
        m_pendingOrderRunning = false;
    }
    return success;
}

bool CDTMCoreImpl::IsOrderCanceledBeforeStart()
{
    std::lock_guard<std::mutex> lock(m_orderLock);
    return m_pendingOrderType != NoOrder && !m_pendingOrderStarted && m_pendingOrderCanceled;
}

void CDTMCoreImpl::EndUploadPreparation()
{
    try {
        if (IUploadService* upload = m_pDeviceModel ? m_pDeviceModel->GetUploadService() : nullptr)
            upload->EndPreparation();
    }
    FRAMEWORK_CATCH_LOG_SOURCE(L"CDTMCoreImpl::EndUploadPreparation", GetTag())
}

void CDTMCoreImpl::UnlockTransfer(const wchar_t* location)
{
    try {
        if (CPersistenceManager* persistence = GetTransferPersistence())
            persistence->UnlockDataSet();
    }
    FRAMEWORK_CATCH_LOG_SOURCE(location, GetTag())
}

HRESULT CDTMCoreImpl::CancelAction(BSTR invokeId, VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_TRUE;
    try {
        const _bstr_t id = Text(invokeId);
        std::lock_guard<std::mutex> lock(m_orderLock);
        // Only the accepted order is cancelled, whenever the cancel comes until its service has
        // ended: before the service starts, its handler does not start it; while it runs, the
        // service stops. Any other id changes nothing.
        if (m_pendingOrderType == NoOrder || id != m_pendingOrderId)
            return S_OK;
        if (m_pendingOrderStarted && !m_pendingOrderRunning)
            return S_OK;
        m_pendingOrderCanceled = true;
        if (m_pendingOrderType == CommandRequestType::Upload) {
            IUploadService* upload = m_pDeviceModel->GetUploadService();
            if (upload && m_pendingOrderRunning)
                upload->Cancel(id);
            NotifyAllControls(NotifyUploadResult, L"Canceled");
        } else {
            IDownloadService* download = m_pDeviceModel->GetDownloadService();
            if (download && m_pendingOrderRunning)
                download->Cancel(id);
            NotifyAllControls(NotifyDownloadResult, L"Canceled");
        }
    }
    FRAMEWORK_CATCH_LOG_SOURCE(L"CDTMCoreImpl::CancelAction", GetTag())
    return S_OK;
}

void CDTMCoreImpl::EndOrder(const CommandRequest& request)
{
    std::lock_guard<std::mutex> lock(m_orderLock);
    if (m_pendingOrderType == request.m_type && m_pendingOrderId == request.m_invokeId) {
        m_pendingOrderType = NoOrder;
        m_pendingOrderId = L"";
        m_pendingOrderCanceled = false;
        m_pendingOrderStarted = false;
        m_pendingOrderRunning = false;
    }
}

void CDTMCoreImpl::HandleUpload(const CommandRequest& request)
{
    bool locked = false;
    bool canceled = false;
    IUploadService* upload = m_pDeviceModel ? m_pDeviceModel->GetUploadService() : nullptr;
    // A tag read during the upload is the DTM's tag only when the upload keeps what it read.
    const _bstr_t tagBefore = m_tag.GetValue();
    const bool tagChangedBefore = m_tag.IsDirty();
    bool success = RunTransfer(upload ? std::function<bool(bool&)>([upload](bool& stopped) {
                                   return upload->PerformUploadFromDevice(stopped);
                               })
                                      : nullptr,
                               L"CDTMCoreImpl::HandleUpload", locked, canceled);
    // However the service ended, or when it did not run (the lock refused, the order cancelled
    // before it started), the offline data set is not left prepared for an upload.
    EndUploadPreparation();
    // The tag goes back with its changed flag: the saved instance holds it unless it had changed
    // before, so that the publication the tag's read asked for writes nothing the upload left.
    if ((!success || canceled) && m_tag.SetValue(tagBefore) && !tagChangedBefore)
        m_tag.ResetDirty();
    const _bstr_t title = GetLanguageText(L"UPLOAD_SERVICE_PROGRESS");
    if (canceled) {
        success = false;
        SignalProgress(title, 100, false);
        NotifyAllControls(NotifyUploadResult, L"Canceled");
    } else {
        if (!locked)
            SignalError(GetLanguageText(L"LOCKING_DATASET_FAILED_UPLOAD_PARAMETERS_NOT_PERFORMED"));
        if (!success) {
            SignalError(GetLanguageText(L"UPLOAD_SERVICE_FAILED"));
            NotifyAllControls(NotifyUploadResult, L"Failed");
        } else {
            NotifyAllControls(NotifyUploadResult, L"Success");
            try {
                TakeOfflineDataIntoOnlineDataSet();
                // The upload service published before the online data set took the uploaded
                // values; the saved data set holds them too.
                if (CPersistenceManager* persistence = GetTransferPersistence())
                    persistence->Publish(false, true);
                CAutoLock lock(m_editLock.Get());
                m_identityCheckState = 1;
            }
            FRAMEWORK_CATCH_LOG_SOURCE(L"CDTMCoreImpl::HandleUpload", GetTag())
        }
        SignalProgress(title, 100, false);
    }
    // The order is over before the frame hears of it, so that the frame may order the next one.
    EndOrder(request);
    SignalUploadFinished(request.m_invokeId, success);
    if (locked)
        UnlockTransfer(L"CDTMCoreImpl::HandleUpload");
}

bool CDTMCoreImpl::IsDownloadSupported()
{
    IDownloadService* download = m_pDeviceModel ? m_pDeviceModel->GetDownloadService() : nullptr;
    // This transmitter's download replaces its command list by the identity read of command 0: it
    // writes nothing to the device.
    return download != nullptr && dynamic_cast<CZelkPeltoDownloadService*>(download) == nullptr;
}

void CDTMCoreImpl::HandleDownload(const CommandRequest& request)
{
    const _bstr_t title = GetLanguageText(L"DOWNLOAD_SERVICE_PROGRESS");
    if (!IsDownloadSupported() && !IsOrderCanceledBeforeStart()) {
        // Nothing is locked, sent or changed: the order ends as a failure.
        SignalError(GetLanguageText(L"DOWNLOAD_FUNCTION_NOT_SUPPORTED"));
        NotifyAllControls(NotifyDownloadResult, L"Error");
        SignalProgress(title, 100, false);
        EndOrder(request);
        SignalDownloadFinished(request.m_invokeId, false);
        return;
    }
    bool locked = false;
    bool canceled = false;
    IDownloadService* download = m_pDeviceModel ? m_pDeviceModel->GetDownloadService() : nullptr;
    bool success = RunTransfer(download ? std::function<bool(bool&)>([download](bool& stopped) {
                                   return download->PerformDownloadToDevice(stopped);
                               })
                                        : nullptr,
                               L"CDTMCoreImpl::HandleDownload", locked, canceled);
    if (success && !canceled) {
        try {
            TakeOfflineDataIntoOnlineDataSet();
        }
        FRAMEWORK_CATCH_LOG_SOURCE(L"CDTMCoreImpl::HandleDownload", GetTag())
        NotifyAllControls(NotifyDownloadResult, L"Success");
    }
    if (canceled) {
        success = false;
        SignalProgress(_bstr_t(L""), 100, false);
        NotifyAllControls(NotifyDownloadResult, L"Canceled");
    } else {
        if (!locked)
            SignalError(GetLanguageText(L"LOCKING_DATASET_FAILED_DOWNLOAD_PARAMETERS_NOT_PERFORMED"));
        if (!success) {
            SignalError(GetLanguageText(L"DOWNLOAD_SERVICE_FAILED"));
            NotifyAllControls(NotifyDownloadResult, L"Error");
        }
        SignalProgress(title, 100, false);
    }
    EndOrder(request);
    SignalDownloadFinished(request.m_invokeId, success);
    if (locked)
        UnlockTransfer(L"CDTMCoreImpl::HandleDownload");
}

void CDTMCoreImpl::TakeOfflineDataIntoOnlineDataSet()
{
    IParameters* parameters = m_pDeviceModel->GetParameters();
    IVirtualMemory* offline = parameters->GetDataSet(OfflineDataSet);
    IVirtualMemory* online = parameters->GetDataSet(OnlineDataSet);
    if (!offline || !online)
        return;
    {
        CAutoLock lock(parameters->GetLock());
        CBinaryBuffer values;
        offline->GetBufferAdministration()->CopyBufferTo(values);
        IParameterBufferAdministration* administration = online->GetBufferAdministration();
        administration->CreateWorkingCopy();
        administration->CopyBufferFrom(values);
        administration->CommitWorkingCopy();
        online->RunAllUpdaters(false);
    }
    if (IOnlineConsistencyService* consistency = m_pDeviceModel->GetOnlineConsistencyService())
        consistency->SetConsistent();
    // The buffers were copied whole, which tells no parameter's observer.
    ParameterChanged(STANDARD_HART_TAG, OnlineDataSet);
}

void CDTMCoreImpl::ResetIdentityCheck()
{
    CAutoLock lock(m_editLock.Get());
    m_identityCheckState = 0;
    ++m_identityCheckResets;
}

void CDTMCoreImpl::RecordIdentityCheck(LONG state, DWORD resetsAtStart)
{
    CAutoLock lock(m_editLock.Get());
    if (m_identityCheckResets == resetsAtStart)
        m_identityCheckState = state;
}

DWORD CDTMCoreImpl::IdentityCheckResets()
{
    CAutoLock lock(m_editLock.Get());
    return m_identityCheckResets;
}

bool CDTMCoreImpl::HandleIdentityCheck()
{
    bool passed = false;
    const DWORD resets = IdentityCheckResets();
    NotifyOneControl(kOnlineUICtrlProgId, NotifyIdentityCheckStarted, L"");
    IIdentificationService* identification = m_pDeviceModel ? m_pDeviceModel->GetIdentificationService() : nullptr;
    if (identification && identification->IsExpectedDeviceTypeConnected()) {
        RecordIdentityCheck(1, resets);
        passed = true;
    }
    if (passed) {
        NotifyOneControl(kOnlineUICtrlProgId, NotifyIdentityCheckResult, L"1");
        return true;
    }
    NotifyOneControl(kOnlineUICtrlProgId, NotifyIdentityCheckResult, L"2");
    RecordIdentityCheck(2, resets);
    try {
        CUserDialog dialog(this);
        dialog.ShowDialog(CUserDialog::MessageStop, GetLanguageText(L"DTMCOREIMPL_DEVICE_IDENTITY_DLG_TITLE"),
                          identification ? identification->GetErrorMessage() : _bstr_t(L""));
    }
    // The connection is closed also when the message could not be shown.
    FRAMEWORK_CATCH_LOG_SOURCE(L"CDTMCoreImpl::HandleIdentityCheck", GetTag())
    CloseConnection();
    return false;
}

void CDTMCoreImpl::PrepareOnlineAccess()
{
    if (m_identityCheckState != 1 && m_identityCheckState != 2)
        HandleIdentityCheck();
    {
        // Values read up to 240 s ago count as current while the online data are made consistent;
        // the limit found before comes back however the reading ends.
        CValueAgeLimitScope ageLimit(m_pDeviceModel ? m_pDeviceModel->GetUIService() : nullptr,
                                     static_cast<LONG>(kPreparationValueAgeLimitSeconds));
        IOnlineConsistencyService* consistency =
            m_pDeviceModel ? m_pDeviceModel->GetOnlineConsistencyService() : nullptr;
        // A released DTM reads nothing more from the device.
        if (consistency && m_identityCheckState == 1 && !m_releasing && !consistency->IsConsistent()) {
            if (!consistency->CreateConsistentOnlineDataSet())
                ResetIdentityCheck();
        }
    }
    CAutoLock lock(m_editLock.Get());
    m_editSessionRunning = false;
}
