// The upload: reads the parameters of its list from the device into the offline data set (data set
// 1), restoring that data set's buffers exactly when the upload fails or is cancelled.
#pragma once

#include "DeviceModel/parameters/BinaryBuffer.h"
#include "DeviceModel/services/TransferParameterList.h"
#include "DeviceModel/services/UpDownLoadEnvironment.h"

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

#include <atomic>
#include <functional>

class IVirtualMemory;

class IUploadService {
public:
    virtual ~IUploadService() = default;
    // True when every parameter was read; cancelled tells a cancellation from a failure.
    virtual bool PerformUploadFromDevice(bool& cancelled) = 0;
    virtual void AddParameter(LONG id) = 0;
    virtual void RemoveParameter(LONG id) = 0;
    virtual void ClearParameters() = 0;
    // Sets the cancel flag whatever the invoke id; the caller matched it to this service's request.
    virtual void Cancel(const _bstr_t& invokeId) = 0;
    virtual void SetInvokeId(const _bstr_t& invokeId) = 0;
    // Takes the snapshot that a failed upload restores, discards unapplied edits and forgets a
    // cancel of an earlier request; false while a snapshot of an earlier preparation is still held
    // (the request is refused).
    virtual bool PrepareUpload() = 0;
    virtual bool ContainsParameter(LONG id) = 0;
    // Ends a preparation that no upload followed: data set 1 goes back to what it was before the
    // preparation, the snapshot is given up and a cancel is forgotten, so that the next preparation
    // is accepted.
    virtual void EndPreparation() {}
};

class CUploadService : public IUploadService {
public:
    explicit CUploadService(CUpDownLoadEnvironment environment);
    CUploadService(const CUploadService&) = delete;
    CUploadService& operator=(const CUploadService&) = delete;
    ~CUploadService() override;

    bool PerformUploadFromDevice(bool& cancelled) override;
    void AddParameter(LONG id) override { m_parameters.Add(id); }
    void RemoveParameter(LONG id) override { m_parameters.Remove(id); }
    void ClearParameters() override { m_parameters.Clear(); }
    void Cancel(const _bstr_t& invokeId) override;
    void SetInvokeId(const _bstr_t& invokeId) override { m_invokeId = invokeId; }
    bool PrepareUpload() override;
    bool ContainsParameter(LONG id) override { return m_parameters.Contains(id); }

    // Runs after data set 1 became active and before any data moves.
    virtual void QueuePostUploadCommands() {}

    _bstr_t GetInvokeId() const { return m_invokeId; }
    bool HasSnapshot();
    // Ends a preparation that no upload followed (the order was refused, cancelled before it ran, or
    // its data set could not be locked): the offline data set gets back what the preparation
    // discarded, the snapshot is released and a cancel of the order is forgotten. Without a
    // snapshot only the cancel is forgotten.
    void EndPreparation() override;

protected:
    void SetProgress(WORD percent);
    void ReportNotConnected();
    void UploadParameters();
    // The whole upload around the step that moves the data: connection check, snapshot, data set 1
    // active, the pre-transfer hook, moveData, cancellation or re-evaluation, commit, progress 100 and
    // data-set state 3, restoration after a failure (logged under the method's location when
    // logFailure is set), the earlier data set active again, and, after a success only, the
    // publication.
    // When the connection check fails or throws, nothing is uploaded and the preparation ends.
    bool RunUpload(bool& cancelled, const wchar_t* method, const std::function<void()>& moveData, bool logFailure);
    // Copies both buffers of data set 1 as the snapshot that RestoreDataSetBuffers writes back.
    void SaveDataSetBuffers();
    // Writes the snapshot back into the data set it was taken from and runs its update rules;
    // without a snapshot nothing changes.
    void RestoreDataSetBuffers();
    void ResetAfterCancel();
    void ReevaluateDataSet();
    void ReleaseSnapshot();

    CTransferParameterList m_parameters;
    ICommonServices* m_pCommonServices;
    ICommunication* m_pCommunication;
    std::atomic<bool> m_cancel{false};
    IDTMNotification* m_pDTMNotification;
    _bstr_t m_invokeId;
    IParameters* m_pParameters;
    CBinaryBuffer m_savedWorkingBuffer;
    CBinaryBuffer m_savedValueBuffer;
    IVirtualMemory* m_pSavedActiveDataSet = nullptr;
    IIdentificationService* m_pIdentificationService;
    IDTMStatus* m_pDTMStatus;
    CPersistenceManager* m_pPersistenceManager;
    IContainerServices* m_pContainerServices;
    // The data set the snapshot was taken from; null while no snapshot is held. Guarded by the
    // parameter administration's lock.
    IVirtualMemory* m_pSnapshotDataSet = nullptr;
};
