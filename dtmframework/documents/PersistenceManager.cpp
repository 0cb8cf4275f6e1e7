/*
 * Holds a DTM's data set as one byte stream in memory and moves it between the registered
 * components and the frame's stream. Publish gathers changed data into a new internal stream and
 * asks the frame to save; saving then copies those bytes out without asking the components again.
 * Loading parses the frame's stream first, hands the values to the adapter, repository and
 * components, and keeps a byte copy. m_lockGuard covers the lock count and the pending unlock,
 * m_streamGuard the internal stream, its size and the dirty flag; where both are held, m_lockGuard
 * comes first. An unlock with unsaved data waits for a completed save.
 */
#include "dtmframework/documents/PersistenceManager.h"

#include "dtmframework/base/ContainerServices.h"
#include "dtmframework/base/DTMBaseCallback.h"
#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/base/InternalPersistenceAdapter.h"
#include "dtmframework/documents/DeviceType.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/StreamWrapper.h"

#include <algorithm>
#include <vector>

namespace {

constexpr WORD ErrorStateMachine = 525;
constexpr WORD ErrorUnlockRefused = 562;
constexpr WORD ErrorDeviceTypeNotSupported = 575;

// The smallest stream form of a component text and of a repository item (empty key, empty value).
constexpr ULONGLONG MinimumTextBytes = 4;
// Used to refuse an item count that the rest of the stream cannot hold, before items are read for
// it.
constexpr ULONGLONG MinimumRepositoryItemBytes = 6;

[[noreturn]] void RaiseStreamError(const _bstr_t& location, const _bstr_t& message)
{
    throw CBaseException(location, FrameworkError::StreamError, message);
}

void CheckStream(const _bstr_t& location, HRESULT hr)
{
    if (FAILED(hr))
        RaiseStreamError(location, CConversions::to_string(static_cast<int>(hr)));
}

// Returns the position reached from the start of the stream, so a move of 0 from STREAM_SEEK_CUR
// just asks where the stream stands.
ULONGLONG Seek(IStream* stream, LONGLONG move, DWORD origin, const _bstr_t& location)
{
    LARGE_INTEGER distance{};
    distance.QuadPart = move;
    ULARGE_INTEGER reached{};
    CheckStream(location, stream->Seek(distance, origin, &reached));
    return reached.QuadPart;
}

// The bytes between the stream's position and its end; the position stays.
ULONGLONG RemainingBytes(IStream* stream, const _bstr_t& location)
{
    const ULONGLONG position = Seek(stream, 0, STREAM_SEEK_CUR, location);
    const ULONGLONG end = Seek(stream, 0, STREAM_SEEK_END, location);
    Seek(stream, static_cast<LONGLONG>(position), STREAM_SEEK_SET, location);
    // The position of an IStream may lie beyond its end; the unsigned difference would then wrap
    // to a huge number, so 0 is returned.
    return end > position ? end - position : 0;
}

// Reads exactly count bytes at the stream's position.
std::vector<BYTE> ReadExactly(IStream* stream, ULONG count, const _bstr_t& location)
{
    std::vector<BYTE> bytes(count);
    ULONG read = 0;
    // An empty vector may give a null data pointer, so a count of 0 makes no Read call and returns
    // an empty result.
    if (count != 0)
        CheckStream(location, stream->Read(bytes.data(), count, &read));
    // Read may return a success code with fewer bytes at the end of a stream, so the HRESULT alone
    // does not prove that all bytes came.
    if (read != count)
        RaiseStreamError(location, L"The stream ended early");
    return bytes;
}

void LogError(IDTMStatus* status, const _bstr_t& location, const _bstr_t& message)
{
    GetLogger().Log(LOG_LEVEL_ERROR, status ? status->GetTag() : _bstr_t(L""), location, message, L"");
}

} // namespace

// The internal stream exists from the start because WriteToStream seeks in it even when nothing
// was published or loaded yet.
CPersistenceManager::CPersistenceManager() : m_internalStream(CStreamWrapper::CreateMemoryStream()) {}

CPersistenceManager::~CPersistenceManager()
{
    // A lock still held at this point is only logged; the container is not asked to release it.
    if (m_lockCount != 0)
        LogError(m_pStatus, FRAMEWORK_LOCATION(L"CPersistenceManager::~CPersistenceManager"),
                 L"Missing UnlockDataSet!");
}

void CPersistenceManager::Initialize(IDTMStatus* status, IDTMNotification* notification,
                                     IContainerServices* containerServices, IDTMBaseCallback* callback,
                                     IInternalPersistenceAdapter* adapter)
{
    // Null pointers are accepted here. WriteDataSet needs the adapter and HandleReadStream the
    // adapter and the callback; each throws ClassNotInitialized without them.
    m_pStatus = status;
    m_pNotification = notification;
    m_pContainerServices = containerServices;
    m_pCallback = callback;
    m_pAdapter = adapter;
}

// The order of the calls fixes the place of each component's text in the stream, because texts are
// matched by position and carry no name. Changing the order, or inserting a component before
// others, makes stored data sets load into the wrong components.
void CPersistenceManager::AddComponent(IPersistence* component)
{
    if (component)
        m_components.push_back(component);
}

bool CPersistenceManager::LockDataSet()
{
    Threading::CScopedLock guard(&m_lockGuard);
    // Locking again while an unlock waits for its save just cancels that unlock. The count was
    // left at 1 by UnlockDataSet and already stands for this lock, so it must not be raised.
    if (m_bUnlockPending) {
        m_bUnlockPending = false;
        return true;
    }
    if (m_lockCount != 0) {
        ++m_lockCount;
        return true;
    }
    // Only the first lock goes to the container; nested ones are counted. A refusal, or no
    // container, leaves the count at 0, and the caller must not call UnlockDataSet for it.
    const bool granted = m_pContainerServices && m_pContainerServices->LockDataSet();
    if (granted)
        m_lockCount = 1;
    return granted;
}

void CPersistenceManager::UnlockDataSet()
{
    Threading::CScopedLock guard(&m_lockGuard);
    if (m_lockCount == 0)
        return;
    // Inner unlocks of nested locks only lower the count: with a count of 3, two calls bring it to
    // 1 and the third one releases the lock.
    if (m_lockCount >= 2) {
        --m_lockCount;
        return;
    }
    // Nothing waits to be saved, so the container can have the lock back at once.
    if (!IsDirty()) {
        ExecuteUnlock();
        return;
    }
    // The count stays at 1 so that the lock is held until the frame has fetched the data.
    // WriteToStream sees this flag after a successful copy and calls ExecuteUnlock.
    m_bUnlockPending = true;
    if (m_pNotification)
        m_pNotification->SignalSaveRequest();
}

// Called with m_lockGuard held, from UnlockDataSet or at the end of a save.
void CPersistenceManager::ExecuteUnlock()
{
    const bool accepted = m_pContainerServices && m_pContainerServices->UnlockDataSet();
    // The count drops even when the container refuses; the refusal is only reported to the frame
    // as an error text.
    if (m_lockCount != 0)
        --m_lockCount;
    m_bUnlockPending = false;
    if (!accepted && m_pNotification) {
        const CBaseException error(FRAMEWORK_LOCATION(L"CPersistenceManager::ExecuteUnlock()"), ErrorUnlockRefused,
                                   L"");
        m_pNotification->SignalError(error.GetErrorText());
    }
}

void CPersistenceManager::SetLockedByFrame(bool locked)
{
    Threading::CScopedLock guard(&m_lockGuard);
    m_bLockedByFrame = locked;
}

bool CPersistenceManager::HasLock()
{
    Threading::CScopedLock guard(&m_lockGuard);
    // A lock counted here does not permit changes while the frame has locked the data set itself.
    return m_lockCount != 0 && !m_bLockedByFrame;
}

void CPersistenceManager::SetDirty()
{
    CAutoLock guard(m_streamGuard);
    m_bDirty = true;
}

void CPersistenceManager::ResetDirty()
{
    CAutoLock guard(m_streamGuard);
    m_bDirty = false;
}

bool CPersistenceManager::IsDirty()
{
    CAutoLock guard(m_streamGuard);
    return m_bDirty;
}

ULONG CPersistenceManager::GetSize()
{
    CAutoLock guard(m_streamGuard);
    return m_size;
}

// Tells whether there is anything to write into the internal stream. This differs from m_bDirty,
// which says that the internal stream holds data the frame has not saved.
bool CPersistenceManager::HasChanged()
{
    // Set when a write failed after the components' own flags were reset; without it that change
    // would go unnoticed here.
    if (m_bChangePending)
        return true;
    if (m_pAdapter && m_pAdapter->IsDirty())
        return true;
    if (m_repository.IsDirty())
        return true;
    for (IPersistence* component : m_components)
        if (component->IsDirty())
            return true;
    return false;
}

// With notifyFrame the caller must hold the lock, otherwise the call is logged and dropped. force
// writes the data set even when no part reports a change.
void CPersistenceManager::Publish(bool notifyFrame, bool force)
{
    if (notifyFrame && !HasLock()) {
        LogError(m_pStatus, FRAMEWORK_LOCATION(L"CPersistenceManager::Publish()"),
                 L"Publish was called without having a lock!");
        return;
    }
    CAutoLock guard(m_streamGuard);
    if (!HasChanged() && !force) {
        // Nothing new to write, but an earlier publish may still be unsaved, so the save request
        // is repeated. The flag is copied while the guard is held.
        const bool dirty = m_bDirty;
        guard.Unlock();
        if (dirty && notifyFrame && m_pNotification)
            m_pNotification->SignalSaveRequest();
        return;
    }
    // If this throws, no save request goes out and the internal stream is still the previous one.
    WriteDataSet();
    // Released before the frame is told, because a save made in answer needs the same guard.
    guard.Unlock();
    if (notifyFrame && m_pNotification)
        m_pNotification->SignalSaveRequest();
}

// Called with m_streamGuard held, as it replaces the internal stream and its size.
void CPersistenceManager::WriteDataSet()
{
    const _bstr_t location = FRAMEWORK_LOCATION(L"CPersistenceManager::WriteDataSet");
    if (!m_pAdapter)
        throw CBaseException(location, FrameworkError::ClassNotInitialized, L"");

    // The changed flags are reset before the data set is taken: a change that another thread makes
    // meanwhile (the frame's parameter document while the worker publishes an upload) marks its
    // component again and is written by the next publish instead of being lost.
    m_pAdapter->ResetDirty();
    m_repository.ClearDirty();
    for (IPersistence* component : m_components)
        component->ResetDirty();
    // Everything is gathered and written into a new stream first, so that a failing component or
    // stream leaves the last data set as it was, and the change still to be published.
    try {
        const _bstr_t deviceTypeXml = m_pAdapter->GetDeviceTypeXml();
        const LONG dataSetState = m_pAdapter->GetDataSetState();
        const bool modifiedInDevice = m_pAdapter->IsModifiedInDevice();
        std::vector<_bstr_t> texts;
        texts.reserve(m_components.size());
        for (IPersistence* component : m_components)
            texts.push_back(component->WriteToXML());

        CComPtr<IStream> stream = CStreamWrapper::CreateMemoryStream();
        CStreamWrapper wrapper(stream);
        // The stored count lets a reader with more or fewer components stop at the right text.
        m_header.SetComponentCount(static_cast<DWORD>(m_components.size()));
        m_header.WriteToStream(stream);
        // The order from here on is the stream format and must match HandleReadStream,
        // ReadFixedPart and ReadComponentTexts: device type, state, modified flag, repository,
        // component texts.
        wrapper.WriteString(deviceTypeXml);
        wrapper.WriteDWORD(static_cast<DWORD>(dataSetState));
        wrapper.WriteDWORD(modifiedInDevice ? 1 : 0);
        m_repository.WriteToStream(wrapper);
        for (const _bstr_t& text : texts)
            wrapper.WriteString(text);

        // Swapped in only after every write went through.
        m_internalStream = stream;
        m_size = wrapper.GetDataSizeInBytes();
    } catch (...) {
        // The components' flags are already reset, so this one keeps HasChanged true for the next
        // publish.
        m_bChangePending = true;
        throw;
    }
    m_bChangePending = false;
    // The new stream counts as unsaved until WriteToStream runs with clearDirty.
    m_bDirty = true;
}

void CPersistenceManager::Save(IStream* stream, bool clearDirty)
{
    WriteToStream(stream, clearDirty);
}

void CPersistenceManager::WriteToStream(IStream* stream, bool clearDirty)
{
    const _bstr_t location = FRAMEWORK_LOCATION(L"CPersistenceManager::WriteToStream");
    // An error is kept here and thrown only after the end event, so listeners get the end of an
    // export also when it failed.
    CBaseException saved;
    try {
        // Read before the flag is cleared below; it decides whether the frame is told of changed
        // parameters afterwards.
        const bool wasDirty = IsDirty();
        FireOnBeginExportingDataSet();
        {
            CAutoLock guard(m_streamGuard);
            if (!stream)
                _com_issue_error(E_POINTER);
            // The stream may stand anywhere after its last use, so reading starts from its
            // beginning.
            Seek(m_internalStream, 0, STREAM_SEEK_SET, location);
            const std::vector<BYTE> data = ReadExactly(m_internalStream, m_size, location);
            if (!data.empty()) {
                // The frame's bytes that the copy covers, to put them back when the copy fails.
                const ULONGLONG start = Seek(stream, 0, STREAM_SEEK_CUR, location);
                const ULONGLONG end = Seek(stream, 0, STREAM_SEEK_END, location);
                Seek(stream, static_cast<LONGLONG>(start), STREAM_SEEK_SET, location);
                // Only old bytes that the copy would overwrite are kept. With start 10, end 50 and
                // 100 bytes to write, that is 40 bytes; with end 500 it is 100.
                std::vector<BYTE> previous(static_cast<std::size_t>(std::min<ULONGLONG>(end - start, data.size())));
                ULONG previousRead = 0;
                if (!previous.empty())
                    CheckStream(location,
                                stream->Read(previous.data(), static_cast<ULONG>(previous.size()), &previousRead));
                // Read may deliver less than asked; only bytes that really came from the stream
                // may be written back.
                previous.resize(previousRead);
                Seek(stream, static_cast<LONGLONG>(start), STREAM_SEEK_SET, location);

                ULONG written = 0;
                const HRESULT hr = stream->Write(data.data(), static_cast<ULONG>(data.size()), &written);
                // A success code with too few bytes written is a failure too, since the frame
                // would keep a cut-off data set.
                if (FAILED(hr) || written != data.size()) {
                    LARGE_INTEGER back{};
                    back.QuadPart = static_cast<LONGLONG>(start);
                    stream->Seek(back, STREAM_SEEK_SET, nullptr);
                    ULONG restored = 0;
                    if (!previous.empty())
                        stream->Write(previous.data(), static_cast<ULONG>(previous.size()), &restored);
                    // Cuts off what the failed write added behind the old end. In the example with
                    // end 50, the length goes back to 50 and the position to 10.
                    ULARGE_INTEGER length{};
                    length.QuadPart = end;
                    stream->SetSize(length);
                    stream->Seek(back, STREAM_SEEK_SET, nullptr);
                    RaiseStreamError(location, FAILED(hr) ? CConversions::to_string(static_cast<int>(hr))
                                                          : _bstr_t(L"The frame's stream took fewer bytes"));
                }
            }
            // Without clearDirty the data set still counts as unsaved, so a later publish asks for
            // a save again.
            if (clearDirty)
                m_bDirty = false;
        }
        if (wasDirty && clearDirty && m_pNotification)
            m_pNotification->SignalParameterChanged();
        // Taken only after m_streamGuard was released in the block above. UnlockDataSet takes the
        // two in the opposite nesting, so holding both here could deadlock.
        Threading::CScopedLock guard(&m_lockGuard);
        // Not reached when the copy failed: the unlock then stays pending and the lock is held
        // until a later save succeeds.
        if (m_bUnlockPending)
            ExecuteUnlock();
    }
    FRAMEWORK_CATCH_CAPTURE(L"CPersistenceManager::WriteToStream", saved)
    FireOnEndExportingDataSet();
    if (saved.IsSet())
        throw saved;
}

void CPersistenceManager::Load(IStream* stream)
{
    ReadFromStream(stream);
}

void CPersistenceManager::ReadFromStream(IStream* stream)
{
    // As in WriteToStream, the error waits until the end event is out. That event also comes when
    // the stream was refused before the begin event.
    CBaseException saved;
    try {
        HandleReadStream(stream);
    }
    FRAMEWORK_CATCH_CAPTURE(L"CPersistenceManager::ReadFromStream", saved)
    FireOnEndImportingDataSet();
    if (saved.IsSet())
        throw saved;
}

// Each format version adds one part: 2 the state, 3 the modified flag, 4 the repository. A version
// 3 stream therefore gives two DWORDs here and no repository, and ApplyDataSet checks the same
// limits before it uses a part.
void CPersistenceManager::ReadFixedPart(IStream* stream, DataSet& dataSet)
{
    const _bstr_t location = FRAMEWORK_LOCATION(L"CPersistenceManager::ReadFixedPart");
    CStreamWrapper wrapper(stream);
    // A newer format version is read as the newest known one; a data-set state of a newer release
    // is taken as it is (the documents write an unknown state as "default").
    if (dataSet.formatVersion >= 2)
        dataSet.dataSetState = static_cast<LONG>(wrapper.ReadDWORD());
    if (dataSet.formatVersion >= 3)
        dataSet.modifiedInDevice = wrapper.ReadDWORD() != 0;
    if (dataSet.formatVersion >= 4) {
        // The items are merged into a copy, so that the DTM's repository changes only when the
        // whole stream was read.
        dataSet.repository = m_repository;
        // The count is read ahead only to check it; the position is then put back because the
        // repository reads the count itself.
        wrapper.StoreSeekPointer();
        const DWORD count = wrapper.ReadDWORD();
        // With 60 bytes left at most 10 items fit, so a count of 11 is refused. Dividing the rest
        // avoids the overflow that multiplying a large count could bring.
        if (count > RemainingBytes(stream, location) / MinimumRepositoryItemBytes)
            RaiseStreamError(location, L"The repository count exceeds the stream");
        wrapper.RestoreSeekPointer();
        dataSet.repository.ReadFromStream(wrapper);
    }
}

void CPersistenceManager::ReadComponentTexts(IStream* stream, DWORD componentCount, DataSet& dataSet)
{
    const _bstr_t location = FRAMEWORK_LOCATION(L"CPersistenceManager::ReadComponentTexts");
    std::size_t count = m_components.size();
    // For format version 0 the component count is not used, and one text is read for each
    // registered component.
    if (dataSet.formatVersion != 0) {
        if (componentCount > RemainingBytes(stream, location) / MinimumTextBytes)
            RaiseStreamError(location, L"The component count exceeds the stream");
        // Five stored texts and three components give three reads; two stored texts give two, and
        // the third component keeps its values. The limit also keeps the indexes in ApplyDataSet
        // within m_components.
        count = std::min<std::size_t>(count, componentCount);
    }
    CStreamWrapper wrapper(stream);
    for (std::size_t i = 0; i < count; ++i)
        dataSet.componentTexts.push_back(wrapper.ReadString());
}

void CPersistenceManager::HandleReadStream(IStream* stream)
{
    const _bstr_t location = FRAMEWORK_LOCATION(L"CPersistenceManager::HandleReadStream");
    if (!m_pAdapter || !m_pCallback)
        throw CBaseException(location, FrameworkError::ClassNotInitialized, L"");
    CStreamWrapper wrapper(stream);
    wrapper.FindInitialReadPosition();
    // Marks where the data set begins, so that its bytes can be read a second time for the copy.
    const ULONGLONG start = wrapper.StoreSeekPointer();

    DataSet dataSet;
    CStorageHeader header;
    CDeviceType deviceType;
    try {
        header.ReadFromStream(stream);
        dataSet.formatVersion = header.GetFormatVersion();
        dataSet.deviceTypeXml = wrapper.ReadString();
        deviceType.ReadFromXML(dataSet.deviceTypeXml);
    } catch (const CBaseException& error) {
        // A device type text that does not read is a damaged stream as well.
        if (error.GetErrorCode() == FrameworkError::StreamError)
            throw;
        throw CBaseException(location, FrameworkError::StreamError, error.GetMessage());
    }

    // Asked before anything in the DTM is changed, so an unsupported device type leaves the
    // present data as it was.
    if (!m_pCallback->Callback_IsDeviceTypeSupported(&deviceType))
        throw CBaseException(location, ErrorDeviceTypeNotSupported, L"");
    ReadFixedPart(stream, dataSet);

    // An empty device type in the adapter marks the first load; it must be asked before
    // TakeDeviceType fills it.
    const bool firstLoad = m_pAdapter->IsDeviceTypeEmpty();
    if (firstLoad) {
        if (m_pStatus && m_pStatus->GetState() == DtmStateZombie)
            throw CBaseException(location, ErrorStateMachine, L"Reload in state Zombie not allowed!");
        m_pCallback->Callback_DeviceTypeSet(&deviceType);
        // The device model now stands for this device type, whatever the rest of the stream holds.
        m_pAdapter->TakeDeviceType(&deviceType);
    }

    FireOnBeginImportDataSet();
    ReadComponentTexts(stream, header.GetComponentCount(), dataSet);

    // A byte-exact copy of what was read becomes the internal stream once the data set is applied.
    const ULONGLONG end = wrapper.GetDataSizeInBytes();
    // Goes back to the start, because the header and values were consumed by parsing and the copy
    // needs their raw bytes.
    wrapper.RestoreSeekPointer();
    CComPtr<IStream> copy = CStreamWrapper::CreateMemoryStream();
    const std::vector<BYTE> bytes = ReadExactly(stream, static_cast<ULONG>(end - start), location);
    ULONG written = 0;
    CheckStream(location, copy->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written));
    if (written != bytes.size())
        RaiseStreamError(location, L"The internal stream took fewer bytes");

    // Taken only now, so reading the frame's stream does not hold up other threads that need the
    // data set.
    CAutoLock guard(m_streamGuard);
    // If this throws, the lines below are skipped and the internal stream, its size and the flags
    // stay as they were.
    ApplyDataSet(dataSet, deviceType);
    m_internalStream = copy;
    m_size = written;
    m_bChangePending = false;
    // After a first load the DTM holds just what the frame has stored. A later load replaces data
    // already in use and is marked as unsaved.
    m_bDirty = !firstLoad;
}

// Applies all parts or puts the old ones back and throws. The caller holds m_streamGuard.
void CPersistenceManager::ApplyDataSet(const DataSet& dataSet, CDeviceType& deviceType)
{
    const _bstr_t location = FRAMEWORK_LOCATION(L"CPersistenceManager::ApplyDataSet");
    // What the DTM holds now, to put back when a component refuses its text.
    const _bstr_t previousDeviceType = m_pAdapter->GetDeviceTypeXml();
    const LONG previousState = m_pAdapter->GetDataSetState();
    const bool previousModified = m_pAdapter->IsModifiedInDevice();
    const CRepository previousRepository = m_repository;
    std::vector<_bstr_t> previousTexts;
    // Only components that are about to receive a text are saved; the others are not touched.
    for (std::size_t i = 0; i < dataSet.componentTexts.size(); ++i)
        previousTexts.push_back(m_components[i]->WriteToXML());

    // Declared outside the try block because the handler needs to know how far the loop came.
    std::size_t applied = 0;
    try {
        m_pAdapter->TakeDeviceType(&deviceType);
        if (dataSet.formatVersion >= 2)
            m_pAdapter->SetDataSetState(dataSet.dataSetState);
        if (dataSet.formatVersion >= 3)
            m_pAdapter->SetModifiedInDevice(dataSet.modifiedInDevice);
        if (dataSet.formatVersion >= 4)
            m_repository = dataSet.repository;
        // The setters above must not count as changes by the user, so the flag is reset after
        // them.
        m_pAdapter->ResetDirty();
        for (; applied < dataSet.componentTexts.size(); ++applied) {
            m_components[applied]->ReadFromXML(dataSet.componentTexts[applied]);
            m_components[applied]->ResetDirty();
        }
    } catch (...) {
        // The error is captured first, since the restore steps below may raise and catch errors of
        // their own.
        const CBaseException error = CaptureCurrentException(location);
        // Each part is put back on its own: a part that cannot take its old value back (a bus
        // information without address writes a text that does not read) is logged and keeps
        // the others from staying at the refused stream's values.
        const auto restore = [](const auto& step) {
            try {
                step();
            }
            FRAMEWORK_CATCH_LOG(L"CPersistenceManager::ApplyDataSet")
        };
        // The component that failed is included, as it may have taken part of its text. If index 1
        // of three fails, 0 and 1 are restored and 2 never changed.
        for (std::size_t i = 0; i <= applied && i < previousTexts.size(); ++i)
            restore([&] { m_components[i]->ReadFromXML(previousTexts[i]); });
        restore([&] { m_repository = previousRepository; });
        restore([&] { m_pAdapter->SetModifiedInDevice(previousModified); });
        restore([&] { m_pAdapter->SetDataSetState(previousState); });
        // Without an old device type text there is nothing to read back, and the device type from
        // the stream stays.
        if (previousDeviceType.length() != 0) {
            restore([&] {
                CDeviceType previous;
                previous.ReadFromXML(previousDeviceType);
                m_pAdapter->TakeDeviceType(&previous);
            });
        }
        // The restored values count as changed, so the next publish writes them again.
        m_pAdapter->SetDirty();
        throw error;
    }
}

// Errors of a listener are logged and not passed on, so they can neither stop a load or save nor
// hide its own error.
void CPersistenceManager::FireDataSetEvent(LONG code, const wchar_t* method)
{
    try {
        if (m_pCallback)
            m_pCallback->Callback_DataSetEvent(code);
    }
    FRAMEWORK_CATCH_LOG(method)
}

void CPersistenceManager::FireOnBeginImportDataSet()
{
    // Sent once the fixed part was read and the device type accepted, but before the component
    // texts are read.
    FireDataSetEvent(2, L"CPersistenceManager::FireOnBeginImportDataSet");
}

void CPersistenceManager::FireOnEndImportingDataSet()
{
    FireDataSetEvent(3, L"CPersistenceManager::FireOnEndImportingDataSet");
}

void CPersistenceManager::FireOnBeginExportingDataSet()
{
    // Sent before m_streamGuard is taken, so data published by a listener during this call is
    // still part of the export.
    FireDataSetEvent(4, L"CPersistenceManager::FireOnBeginExportingDataSet");
}

void CPersistenceManager::FireOnEndExportingDataSet()
{
    // On success this follows a pending unlock, so the lock may already be released when listeners
    // get it.
    FireDataSetEvent(5, L"CPersistenceManager::FireOnEndExportingDataSet");
}
