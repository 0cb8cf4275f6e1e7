/*
 * Writes the listed parameters to the device from the offline data set, which is made active for
 * the run and replaced by the earlier one afterwards. PerformDownloadToDevice hands
 * DownloadParameters to RunDownload as the data step, and RunDownload puts the connection check,
 * progress, cancellation and cleanup around it. Cancel and the run share the atomic flag m_cancel.
 * CheckUnappliedData is not part of the run, so a caller that wants the question asked has to call
 * it first.
 */
#include "DeviceModel/services/DownloadService.h"

#include "DeviceModel/commands/Communication.h"
#include "DeviceModel/parameters/Parameters.h"
#include "DeviceModel/services/IdentificationService.h"
#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/base/UserDialog.h"
#include "dtmframework/documents/PersistenceManager.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "platform/win32/Clock.h"

namespace {
constexpr LONG DATA_SET_STATE_ALL_DATA_LOADED = 3;
} // namespace

CDownloadService::CDownloadService(CUpDownLoadEnvironment environment)
    : m_pCommunication(environment.m_pCommunication), m_pCommonServices(environment.m_pCommonServices),
      m_pParameters(environment.m_pParameters), m_pDTMNotification(environment.m_pDTMNotification),
      m_pIdentificationService(environment.m_pIdentificationService),
      m_pPersistenceManager(environment.m_pPersistenceManager), m_pDTMStatus(environment.m_pDTMStatus),
      m_pContainerServices(environment.m_pContainerServices)
{
}

CDownloadService::~CDownloadService() = default;

void CDownloadService::Cancel(const _bstr_t&)
{
    // Only raises the flag; RunDownload turns it into the cancelled result once the data step has
    // returned.
    m_cancel = true;
}

void CDownloadService::ReportProgress(WORD percent)
{
    SignalTransferProgress(m_pDTMNotification, L"DOWNLOAD_SERVICE_PROGRESS", percent);
}

void CDownloadService::ReportNotConnected()
{
    SignalTransferNotConnected(m_pDTMNotification, L"DOWNLOAD_SERVICE_PROGRESS", m_pIdentificationService);
}

void CDownloadService::DownloadParameters()
{
    static const TransferTexts texts{L"CDownloadService::DownloadParameters", L"DOWNLOAD_SERVICE_ERROR_WRITING_PARAM",
                                     L"Error during download", false};
    TransferParameters(
        m_parameters.Ids(), m_cancel, m_pCommonServices, texts,
        [this](LONG id) { m_pCommunication->WriteParameter(id, true); },
        [this](WORD percent) { ReportProgress(percent); });
}

bool CDownloadService::CheckUnappliedData()
{
    IVirtualMemory* dataSet = m_pParameters->GetDataSet(DATA_SET_OFFLINE);
    IParameterBufferAdministration* administration = dataSet->GetBufferAdministration();
    if (!administration->HasChanges()) {
        return true;
    }
    CUserDialog dialog(m_pContainerServices);
    const LONG answer = dialog.ShowDialog(CUserDialog::MessageQuestion, GetLanguageText(L"DOWNLOAD_SERVICE_PROGRESS"),
                                          GetLanguageText(L"DOWNLOAD_SERVICE_UNAPPLIED_DATA"),
                                          CUserDialog::ButtonsOkCancel, CUserDialog::ButtonCancel);
    // Any answer but OK refuses the download and keeps the edits.
    if (answer != CUserDialog::ResultOk) {
        return false;
    }
    // The edits are dropped first, so that the updaters then work on the reverted values.
    administration->RevertWorkingCopy();
    dataSet->RunAllUpdaters(true);
    return true;
}

bool CDownloadService::PerformDownloadToDevice(bool& cancelled)
{
    return RunDownload(cancelled, L"CDownloadService::PerformDownloadToDevice", [this] { DownloadParameters(); });
}

bool CDownloadService::RunDownload(bool& cancelled, const wchar_t* method, const std::function<void()>& moveData)
{
    cancelled = false;
    bool result = true;
    // A cancellation belongs to one run: one left from an earlier request does not stop this one.
    m_cancel = false;
    ReportProgress(0);
    // A missing identification service counts as not connected. This exit comes before the active
    // data set is touched, so nothing needs restoring.
    if (m_pIdentificationService == nullptr || !m_pIdentificationService->IsExpectedDeviceTypeConnected()) {
        ReportNotConnected();
        return false;
    }
    // Null means that no switch has taken place, and the cleanup below then leaves the active data
    // set alone.
    m_pSavedActiveDataSet = nullptr;
    CBaseException error;
    try {
        Sleep(20);
        {
            // Reading the old data set and setting the new one form one step under the lock, which
            // is released before the transfer starts.
            CAutoLock lock(m_pParameters->GetLock());
            m_pSavedActiveDataSet = m_pParameters->GetActiveDataSet();
            m_pParameters->SetActiveDataSet(DATA_SET_OFFLINE);
        }
        QueuePostDownloadCommands();
        moveData();
        // A cancelled run skips progress 100 and the state change and returns false with cancelled
        // true; a failed one returns false with cancelled false.
        if (m_cancel) {
            m_cancel = false;
            cancelled = true;
            result = false;
        } else {
            ReportProgress(100);
            if (m_pDTMStatus != nullptr) {
                m_pDTMStatus->SetDataSetState(DATA_SET_STATE_ALL_DATA_LOADED);
            }
        }
    }
    FRAMEWORK_CATCH_CAPTURE(method, error)
    if (error.IsSet()) {
        LogException(error);
        result = false;
    }
    // Reached after success, cancellation and failure alike. The separate try block keeps an error
    // in the cleanup from changing the result already decided.
    try {
        if (m_pSavedActiveDataSet != nullptr) {
            // Under the lock, as the data set was made active: a caller that points the active
            // data set elsewhere for one command holds it meanwhile.
            CAutoLock lock(m_pParameters->GetLock());
            m_pParameters->SetActiveDataSetByName(m_pSavedActiveDataSet);
        }
        if (m_pPersistenceManager != nullptr) {
            m_pPersistenceManager->Publish(true, false);
        }
    }
    FRAMEWORK_CATCH_LOG(method)
    return result;
}
