// Keeps the DTM's data set between the DTM and the frame: serialises it into a private memory
// stream on publishing, copies exactly those bytes into the frame's stream on saving, reads and
// checks a data set on loading, and counts the data-set locks.
#pragma once

#include "dtmframework/documents/StorageHeader.h"
#include "dtmframework/foundation/CriticalSection.h"
#include "dtmframework/foundation/LogicalThreadLock.h"
#include "dtmframework/foundation/Persistence.h"
#include "dtmframework/foundation/Repository.h"
#include "platform/com/Stream.h"

#include <vector>

class CDeviceType;
class IContainerServices;
class IDTMBaseCallback;
class IDTMNotification;
class IDTMStatus;
class IInternalPersistenceAdapter;

class CPersistenceManager {
public:
    CPersistenceManager();
    CPersistenceManager(const CPersistenceManager&) = delete;
    CPersistenceManager& operator=(const CPersistenceManager&) = delete;
    virtual ~CPersistenceManager();

    // Stores the collaborators (none is owned); called once before any other operation.
    void Initialize(IDTMStatus* status, IDTMNotification* notification, IContainerServices* containerServices,
                    IDTMBaseCallback* callback, IInternalPersistenceAdapter* adapter);
    // Appends a component (not owned); the list order is the order of the texts in the stream.
    void AddComponent(IPersistence* component);

    // The counted data-set lock: the first lock asks the frame, nested locks only count.
    bool LockDataSet();
    // The last unlock gives the frame lock back, or asks for a save first when the data set is
    // dirty and keeps the lock until that save.
    void UnlockDataSet();
    void SetLockedByFrame(bool locked);
    // True when the DTM holds a lock and the frame does not hold the lock itself.
    bool HasLock();

    // Writes the data set into the internal stream when something changed (or force is set).
    // With notifyFrame the DTM must hold the lock, and the frame is asked to save afterwards.
    // Publish and SetDirty are virtual so that the device model's services can be tested with a
    // double of the manager.
    virtual void Publish(bool notifyFrame, bool force);

    virtual void SetDirty();
    void ResetDirty();
    bool IsDirty();
    // The number of bytes that the next save writes.
    ULONG GetSize();
    CRepository& GetRepository() { return m_repository; }

    // Reads a data set from the frame's stream; a format version newer than this release's is read
    // as this release's. A stream that is damaged or truncated raises the stream error, and a
    // component that refuses its text raises its error; either leaves the DTM's data as it was.
    void Load(IStream* stream);
    // Copies the last published or loaded data set into the frame's stream. A failed copy raises
    // the stream error and leaves the frame's stream as it was.
    void Save(IStream* stream, bool clearDirty);

private:
    // What a stream holds, read completely before any of it is applied.
    struct DataSet {
        DWORD formatVersion = 0;
        _bstr_t deviceTypeXml;
        LONG dataSetState = 0;
        bool modifiedInDevice = false;
        CRepository repository;
        std::vector<_bstr_t> componentTexts;
    };

    void ExecuteUnlock();
    bool HasChanged();
    void WriteDataSet();
    void WriteToStream(IStream* stream, bool clearDirty);
    void ReadFromStream(IStream* stream);
    void HandleReadStream(IStream* stream);
    void ReadFixedPart(IStream* stream, DataSet& dataSet);
    void ReadComponentTexts(IStream* stream, DWORD componentCount, DataSet& dataSet);
    void ApplyDataSet(const DataSet& dataSet, CDeviceType& deviceType);
    void CopyIntoInternalStream(IStream* stream, ULONGLONG start, ULONGLONG end);

    void FireDataSetEvent(LONG code, const wchar_t* location);
    void FireOnBeginImportDataSet();
    void FireOnEndImportingDataSet();
    void FireOnBeginExportingDataSet();
    void FireOnEndExportingDataSet();

    CStorageHeader m_header;
    bool m_bLockedByFrame = false;
    std::vector<IPersistence*> m_components;
    ULONG m_lockCount = 0;
    bool m_bDirty = true;
    IDTMStatus* m_pStatus = nullptr;
    IDTMNotification* m_pNotification = nullptr;
    IContainerServices* m_pContainerServices = nullptr;
    IDTMBaseCallback* m_pCallback = nullptr;
    IInternalPersistenceAdapter* m_pAdapter = nullptr;
    CRepository m_repository;
    Threading::CCriticalSection m_streamGuard;
    bool m_bUnlockPending = false;
    Threading::CLogicalThreadLock m_lockGuard;
    ULONG m_size = 0;
    CComPtr<IStream> m_internalStream;
    // A publish failed after the changed flags were reset: the next one writes (under the stream
    // guard).
    bool m_bChangePending = false;
};
