// The download: writes the parameters of its list from the offline data set (data set 1) to the
// device.
#pragma once

#include "DeviceModel/services/TransferParameterList.h"
#include "DeviceModel/services/UpDownLoadEnvironment.h"

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

#include <atomic>
#include <functional>

class IVirtualMemory;

class IDownloadService {
public:
    virtual ~IDownloadService() = default;
    // True when every parameter was written; cancelled tells a cancellation from a failure.
    virtual bool PerformDownloadToDevice(bool& cancelled) = 0;
    virtual void AddParameter(LONG id) = 0;
    virtual void RemoveParameter(LONG id) = 0;
    virtual void ClearParameters() = 0;
    // Sets the cancel flag whatever the invoke id; the caller matched it to this service's request.
    virtual void Cancel(const _bstr_t& invokeId) = 0;
    virtual void SetInvokeId(const _bstr_t& invokeId) = 0;
    // True when the download may go ahead; asks the user first when data set 1 holds unapplied edits.
    virtual bool CheckUnappliedData() = 0;
    virtual bool ContainsParameter(LONG id) = 0;
};

class CDownloadService : public IDownloadService {
public:
    explicit CDownloadService(CUpDownLoadEnvironment environment);
    CDownloadService(const CDownloadService&) = delete;
    CDownloadService& operator=(const CDownloadService&) = delete;
    ~CDownloadService() override;

    bool PerformDownloadToDevice(bool& cancelled) override;
    void AddParameter(LONG id) override { m_parameters.Add(id); }
    void RemoveParameter(LONG id) override { m_parameters.Remove(id); }
    void ClearParameters() override { m_parameters.Clear(); }
    void Cancel(const _bstr_t& invokeId) override;
    void SetInvokeId(const _bstr_t& invokeId) override { m_invokeId = invokeId; }
    bool CheckUnappliedData() override;
    bool ContainsParameter(LONG id) override { return m_parameters.Contains(id); }

    // Runs after data set 1 became active and before any data moves.
    virtual void QueuePostDownloadCommands() {}

    _bstr_t GetInvokeId() const { return m_invokeId; }

protected:
    void ReportProgress(WORD percent);
    void ReportNotConnected();
    void DownloadParameters();
    // The whole download around the step that moves the data: connection check, data set 1 active,
    // the pre-transfer hook, moveData, cancellation or progress 100 and data-set state 3, a failure
    // logged under the method's location, the earlier data set active again and the publication.
    bool RunDownload(bool& cancelled, const wchar_t* method, const std::function<void()>& moveData);

    CTransferParameterList m_parameters;
    ICommunication* m_pCommunication;
    ICommonServices* m_pCommonServices;
    IParameters* m_pParameters;
    IDTMNotification* m_pDTMNotification;
    std::atomic<bool> m_cancel{false};
    _bstr_t m_invokeId;
    IVirtualMemory* m_pSavedActiveDataSet = nullptr;
    IIdentificationService* m_pIdentificationService;
    CPersistenceManager* m_pPersistenceManager;
    IDTMStatus* m_pDTMStatus;
    IContainerServices* m_pContainerServices;
};
