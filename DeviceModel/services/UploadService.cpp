#include "DeviceModel/services/UploadService.h"

#include "DeviceModel/commands/Communication.h"
#include "DeviceModel/parameters/Parameters.h"
#include "DeviceModel/services/IdentificationService.h"
#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/documents/PersistenceManager.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "platform/win32/Clock.h"

namespace {
constexpr LONG DATA_SET_STATE_ALL_DATA_LOADED = 3;
} // namespace

CUploadService::CUploadService(CUpDownLoadEnvironment environment)
    : m_pCommonServices(environment.m_pCommonServices), m_pCommunication(environment.m_pCommunication),
      m_pDTMNotification(environment.m_pDTMNotification), m_pParameters(environment.m_pParameters),
      m_pIdentificationService(environment.m_pIdentificationService), m_pDTMStatus(environment.m_pDTMStatus),
      m_pPersistenceManager(environment.m_pPersistenceManager), m_pContainerServices(environment.m_pContainerServices)
{
}

CUploadService::~CUploadService() = default;

void CUploadService::Cancel(const _bstr_t&)
{
    m_cancel = true;
}

bool CUploadService::HasSnapshot()
{
    CAutoLock lock(m_pParameters->GetLock());
    return m_pSnapshotDataSet != nullptr;
}

void CUploadService::SetProgress(WORD percent)
{
    SignalTransferProgress(m_pDTMNotification, L"UPLOAD_SERVICE_PROGRESS", percent);
}

void CUploadService::ReportNotConnected()
{
    SignalTransferNotConnected(m_pDTMNotification, L"UPLOAD_SERVICE_PROGRESS", m_pIdentificationService);
}

void CUploadService::UploadParameters()
{
    static const TransferTexts texts{L"CUploadService::UploadParameters", L"UPLOAD_SERVICE_ERROR_READING_PARAM",
                                     L"Error during upload", true};
    TransferParameters(
        m_parameters.Ids(), m_cancel, m_pCommonServices, texts,
        [this](LONG id) { m_pCommunication->ReadParameter(id); }, [this](WORD percent) { SetProgress(percent); });
}

void CUploadService::SaveDataSetBuffers()
{
    CAutoLock lock(m_pParameters->GetLock());
    IVirtualMemory* dataSet = m_pParameters->GetDataSet(DATA_SET_OFFLINE);
    const CBinaryBuffer* working = dataSet->GetBuffer(true);
    const CBinaryBuffer* value = dataSet->GetBuffer(false);
    m_savedWorkingBuffer.Assign(working != nullptr ? *working : CBinaryBuffer());
    m_savedValueBuffer.Assign(value != nullptr ? *value : CBinaryBuffer());
    m_pSnapshotDataSet = dataSet;
}

void CUploadService::RestoreDataSetBuffers()
{
    CAutoLock lock(m_pParameters->GetLock());
    IVirtualMemory* dataSet = m_pSnapshotDataSet;
    if (dataSet == nullptr) {
        return;
    }
    if (CBinaryBuffer* working = dataSet->GetBuffer(true)) {
        working->Assign(m_savedWorkingBuffer);
    }
    if (CBinaryBuffer* value = dataSet->GetBuffer(false)) {
        value->Assign(m_savedValueBuffer);
    }
    // The rules follow the values given back, as after an upload: no value was changed by its user.
    dataSet->RunAllUpdaters(false);
}

void CUploadService::ReleaseSnapshot()
{
    CAutoLock lock(m_pParameters->GetLock());
    m_pSnapshotDataSet = nullptr;
    m_savedWorkingBuffer.Assign(CBinaryBuffer());
    m_savedValueBuffer.Assign(CBinaryBuffer());
}

void CUploadService::EndPreparation()
{
    CAutoLock lock(m_pParameters->GetLock());
    try {
        RestoreDataSetBuffers();
    }
    FRAMEWORK_CATCH_LOG(L"CUploadService::EndPreparation")
    ReleaseSnapshot();
    m_cancel = false;
}

void CUploadService::ResetAfterCancel()
{
    SetProgress(100);
    m_cancel = false;
    RestoreDataSetBuffers();
}

void CUploadService::ReevaluateDataSet()
{
    if (IVirtualMemory* active = m_pParameters->GetActiveDataSet()) {
        active->RunAllUpdaters(false);
    }
}

bool CUploadService::PrepareUpload()
{
    CAutoLock lock(m_pParameters->GetLock());
    if (m_pSnapshotDataSet != nullptr) {
        return false;
    }
    // A cancellation belongs to one request: one left from an earlier request does not stop this
    // one, while a cancel that comes after the preparation stops the upload however early it comes.
    m_cancel = false;
    SaveDataSetBuffers();
    IParameterBufferAdministration* administration =
        m_pParameters->GetDataSet(DATA_SET_OFFLINE)->GetBufferAdministration();
    if (administration->HasChanges()) {
        administration->RevertWorkingCopy();
    }
    return true;
}

bool CUploadService::PerformUploadFromDevice(bool& cancelled)
{
    return RunUpload(
        cancelled, L"CUploadService::PerformUploadFromDevice", [this] { UploadParameters(); }, true);
}

bool CUploadService::RunUpload(bool& cancelled, const wchar_t* method, const std::function<void()>& moveData,
                               bool logFailure)
{
    cancelled = false;
    bool result = true;
    SetProgress(0);
    bool connected = false;
    try {
        connected = m_pIdentificationService != nullptr && m_pIdentificationService->IsExpectedDeviceTypeConnected();
    } catch (...) {
        // Nothing was uploaded: the data set is as the preparation found it, and the next request
        // may prepare again.
        EndPreparation();
        throw;
    }
    if (!connected) {
        ReportNotConnected();
        EndPreparation();
        return false;
    }
    m_pSavedActiveDataSet = nullptr;
    CBaseException error;
    try {
        Sleep(20);
        if (!HasSnapshot()) {
            SaveDataSetBuffers();
        }
        {
            CAutoLock lock(m_pParameters->GetLock());
            m_pSavedActiveDataSet = m_pParameters->GetActiveDataSet();
            m_pParameters->SetActiveDataSet(DATA_SET_OFFLINE);
        }
        QueuePostUploadCommands();
        moveData();
        if (m_cancel) {
            cancelled = true;
            ResetAfterCancel();
            result = false;
        } else {
            {
                // The controls read the data sets meanwhile, under the same lock.
                CAutoLock lock(m_pParameters->GetLock());
                ReevaluateDataSet();
                m_pParameters->GetDataSet(DATA_SET_OFFLINE)->GetBufferAdministration()->CommitWorkingCopy();
            }
            SetProgress(100);
            if (m_pDTMStatus != nullptr) {
                m_pDTMStatus->SetDataSetState(DATA_SET_STATE_ALL_DATA_LOADED);
            }
        }
    }
    FRAMEWORK_CATCH_CAPTURE(method, error)
    if (error.IsSet()) {
        if (logFailure) {
            LogException(error);
        }
        try {
            RestoreDataSetBuffers();
        }
        FRAMEWORK_CATCH_LOG(method)
        result = false;
    }
    try {
        if (m_pSavedActiveDataSet != nullptr) {
            // Under the lock, as the data set was made active: a caller that points the active
            // data set elsewhere for one command holds it meanwhile.
            CAutoLock lock(m_pParameters->GetLock());
            m_pParameters->SetActiveDataSetByName(m_pSavedActiveDataSet);
        }
        // Only an upload that kept what it read has something to save. A failed one gave the data
        // set back; publishing then would write other unsaved changes of the DTM into the saved
        // instance and ask the frame to save them.
        if (result && m_pPersistenceManager != nullptr) {
            m_pPersistenceManager->SetDirty();
            m_pPersistenceManager->Publish(true, false);
        }
    }
    FRAMEWORK_CATCH_LOG(method)
    ReleaseSnapshot();
    return result;
}
