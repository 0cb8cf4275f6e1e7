// The core object in a test without a frame: the events to the frame, the notifications to the
// controls, the data-set lock and the user dialogs are recorded in one ordered log; the device
// model runs its real services against the simulated transmitter.
#pragma once

#include "DeviceModel/services/OnlineConsistencyService.h"
#include "DeviceModel/services/tests/ChannelDoubles.h"
#include "DeviceModel/services/tests/ServicesTestBench.h"
#include "dtmcore/DTMCoreImpl.h"
#include "dtmframework/HART/HartBaseLibraryInterfaces.h"
#include "dtmframework/base/DTMStateMachine.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/base/UIManager.h"
#include "dtmframework/documents/PersistenceManager.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"
#include "tools/simhart/PeltoDeviceImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace core_test {

// Every event in the order it happened, from any thread.
class EventLog {
public:
    void Add(const std::wstring& event)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.push_back(event);
        }
        m_changed.notify_all();
    }
    std::vector<std::wstring> Events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    // The events that begin with the prefix, in order.
    std::vector<std::wstring> With(const std::wstring& prefix) const
    {
        std::vector<std::wstring> found;
        for (const std::wstring& event : Events())
            if (event.rfind(prefix, 0) == 0)
                found.push_back(event);
        return found;
    }
    // The position of the first event equal to the text at or after start; -1 when none.
    long IndexOf(const std::wstring& event, long start = 0) const
    {
        const auto events = Events();
        for (long i = start; i < static_cast<long>(events.size()); ++i)
            if (events[i] == event)
                return i;
        return -1;
    }
    // Waits up to 30 s until an event begins with the prefix.
    bool WaitFor(const std::wstring& prefix)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] {
            return std::any_of(m_events.begin(), m_events.end(),
                               [&](const std::wstring& event) { return event.rfind(prefix, 0) == 0; });
        });
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::wstring> m_events;
};

inline std::wstring Notification(const std::wstring& target, LONG code, const std::wstring& text)
{
    return L"notify " + target + L" " + std::to_wstring(code) + L" " + text;
}

// The notifications that the device model's services send to the controls.
class LoggingUIManager : public CUIManager {
public:
    explicit LoggingUIManager(EventLog& log) : m_log(log) {}
    void NotifyControl(const _bstr_t& progId, LONG code, const _bstr_t& text) override
    {
        m_log.Add(Notification(progId.wstr(), code, text.wstr()));
    }
    void NotifyAll(LONG code, const _bstr_t& text) override
    {
        m_log.Add(Notification(L"*", code, text.wstr()));
        if (m_onNotifyAll)
            m_onNotifyAll(code);
    }

    // Called with the code of every notification to all controls, on the sender's thread.
    std::function<void(LONG)> m_onNotifyAll;

private:
    EventLog& m_log;
};

class LoggingPersistenceManager : public CPersistenceManager {
public:
    explicit LoggingPersistenceManager(EventLog& log) : m_log(log) {}
    void SetDirty() override {}
    void Publish(bool, bool) override { m_log.Add(L"publish"); }

private:
    EventLog& m_log;
};

// The core with the frame's side replaced by the log.
class TestCore : public CDTMCoreImpl {
public:
    explicit TestCore(EventLog& log, CHartAccessSynchron& device) : m_log(log), m_device(device) {}
    // The DTM's tag as the persistence manager writes it.
    CStringObject& TagComponent() { return m_tag; }
    ~TestCore() override
    {
        // The threads of the core stop while the overrides of this class still exist.
        WaitForShutdownThread();
        m_workerQueue.Stop(false);
    }

    // Each callback is read before the event is logged: a test that has seen the event may set
    // the callback anew.
    void SignalProgress(const _bstr_t& text, SHORT percent, bool show) override
    {
        const auto onProgress = m_onProgress;
        m_log.Add(L"progress " + text.wstr() + L" " + std::to_wstring(percent) + (show ? L" shown" : L" hidden"));
        if (onProgress)
            onProgress(text.wstr(), percent);
    }
    void SignalError(const _bstr_t& text) override { m_log.Add(L"error " + text.wstr()); }
    void SignalUploadFinished(const _bstr_t& invokeId, bool success) override
    {
        const auto onUploadFinished = m_onUploadFinished;
        m_log.Add(L"uploadFinished " + invokeId.wstr() + (success ? L" 1" : L" 0"));
        if (onUploadFinished)
            onUploadFinished();
    }
    void SignalDownloadFinished(const _bstr_t& invokeId, bool success) override
    {
        m_log.Add(L"downloadFinished " + invokeId.wstr() + (success ? L" 1" : L" 0"));
    }
    void SignalPreparedToReleaseCommunication() override { m_log.Add(L"preparedToReleaseCommunication"); }
    void SignalFunctionFinished(const _bstr_t& invokeId, bool success) override
    {
        const auto onFunctionFinished = m_onFunctionFinished;
        m_log.Add(L"functionFinished " + invokeId.wstr() + (success ? L" 1" : L" 0"));
        if (onFunctionFinished)
            onFunctionFinished(invokeId.wstr());
    }
    void SignalParameterChanged() override { m_log.Add(L"parameterChanged"); }
    void SignalFunctionChanged() override
    {
        if (m_onFunctionChanged)
            m_onFunctionChanged();
        if (m_logFunctionChanged)
            m_log.Add(L"functionChanged");
    }
    bool LockDataSet() override
    {
        m_log.Add(L"lock");
        if (m_onLock)
            m_onLock();
        return m_grantLock;
    }
    // The worker starts, and stops again before anything can be posted to it (as a shut-down would).
    bool StartWorker() override
    {
        if (m_refuseWorkerStart)
            return false;
        const bool running = CDTMCoreImpl::StartWorker();
        if (m_stopWorkerAfterStart)
            m_workerQueue.Stop(false);
        return running;
    }
    bool UnlockDataSet() override
    {
        m_log.Add(L"unlock");
        return true;
    }
    void UserDialog(_bstr_t& answer, const _bstr_t& message) override
    {
        m_log.Add(L"dialog " + message.wstr());
        answer = L"";
    }
    LONG ShowUserMessage(const _bstr_t& message) override
    {
        m_log.Add(L"dialog " + message.wstr());
        return m_dialogAnswer;
    }
    DtmState GetState() override { return m_state; }
    void SetDataSetState(LONG state) override { m_log.Add(L"dataSetState " + std::to_wstring(state)); }
    LONG GetDataSetState() override { return 0; }
    void SetIsModifiedInDevice(bool) override {}
    void VerifyCondition(DtmTrigger trigger) override
    {
        if (!m_stateAllows)
            throw CBaseException(FRAMEWORK_LOCATION(L"TestCore::VerifyCondition"), 525,
                                 _bstr_t(std::to_wstring(trigger).c_str()));
    }

    // The device model with its services over the simulated transmitter; in file mode its layout
    // file is the device model's file name in the module folder; the documentation service asks the
    // function manager for the controls of its documentations.
    void SetUpDeviceModel(CUIManager& ui, CPersistenceManager& persistence, IChannelAdministration& channels,
                          LONG uiServiceKind = CDeviceModelBase::kMenuBuildingUIService,
                          const _bstr_t& moduleFolder = L"/nowhere/", CFunctionManager* functions = nullptr)
    {
        m_pDeviceModel->InitializeFromBundle(
            this,
            std::make_unique<CHartBaseLibraryInterfaces>(this, &ui, moduleFolder, nullptr, this, functions, this,
                                                         &persistence, &m_device),
            &channels, uiServiceKind, L"PELTOOffline.UICtrl", L"ZELK_HART_PELTO_Online.UICtrl");
    }

    CZelkPeltoDeviceModel& Model() { return *m_pDeviceModel; }
    LONG IdentityCheckState() const { return m_identityCheckState; }
    void SetIdentityCheckState(LONG state) { m_identityCheckState = state; }
    LONG QueuedCount() { return m_workerQueue.GetCount(); }
    LONG RemoveQueued(const Threading::CPredicateBase<CommandRequest>& predicate)
    {
        return m_workerQueue.RemoveIf(predicate);
    }
    void StopWorker() { m_workerQueue.Stop(false); }
    bool EditSessionRunning() const { return m_editSessionRunning; }
    const _bstr_t& LastNavigationStatus() const { return m_lastNavigationStatus; }

    // The life-cycle state the core reports.
    DtmState m_state = DtmStateUp;
    bool m_grantLock = true;
    bool m_stateAllows = true;
    // The manager whose counted lock the transfers take; its frame lock is the logged one above.
    CPersistenceManager* m_pTransferPersistence = nullptr;
    LONG m_dialogAnswer = CUserDialog::ResultOk;
    // Called on the worker thread with every progress report and every finished function.
    std::function<void(const std::wstring&, SHORT)> m_onProgress;
    std::function<void(const std::wstring&)> m_onFunctionFinished;
    // Called on the worker thread when an upload order has finished.
    std::function<void()> m_onUploadFinished;
    // Called when the frame is asked for the data-set lock (on the worker thread for a transfer).
    std::function<void()> m_onLock;
    bool m_stopWorkerAfterStart = false;
    // Whether the frame's function-changed events are logged.
    bool m_logFunctionChanged = false;
    // Called on the sender's thread with every function-changed event, as a frame that reads the
    // functions again on it.
    std::function<void()> m_onFunctionChanged;
    // The worker thread cannot be started, as when the system refuses a thread.
    bool m_refuseWorkerStart = false;

protected:
    void NotifyAllControls(LONG code, const _bstr_t& text) override
    {
        m_log.Add(Notification(L"*", code, text.wstr()));
    }
    void NotifyOneControl(const _bstr_t& progId, LONG code, const _bstr_t& text) override
    {
        m_log.Add(Notification(progId.wstr(), code, text.wstr()));
    }
    CHartAccessSynchron& GetHartAccess() override { return m_device; }
    CPersistenceManager* GetTransferPersistence() override { return m_pTransferPersistence; }

private:
    EventLog& m_log;
    CHartAccessSynchron& m_device;
};

// Texts of the keys the core translates.
inline void AddCoreTexts()
{
    services_test::AddServiceTexts();
    static const wchar_t* const texts[][2] = {
        {L"UPLOAD_SERVICE_FAILED", L"Upload failed."},
        {L"LOCKING_DATASET_FAILED_UPLOAD_PARAMETERS_NOT_PERFORMED", L"Upload: data set not locked."},
        {L"DOWNLOAD_SERVICE_FAILED", L"Download failed."},
        {L"LOCKING_DATASET_FAILED_DOWNLOAD_PARAMETERS_NOT_PERFORMED", L"Download: data set not locked."},
        {L"DOWNLOAD_FUNCTION_NOT_SUPPORTED", L"Download is not supported."},
        {L"DTMCOREIMPL_DEVICE_IDENTITY_DLG_TITLE", L"Device identity"},
        {L"DTMCOREIMPL_SHUTDOWN_THREAD", L"Closing connection"},
        {L"SERIAL_NUMBER_MISMATCH_TITLE", L"Other device"},
        {L"SERIAL_NUMBER_MISMATCH_MESSAGE", L"Stored %s, connected %s."},
    };
    for (const auto& text : texts)
        GetLanguageSupport().AddText(_bstr_t(text[0]), _bstr_t(text[1]));
}

// The core, its device model and the simulated transmitter.
class CoreFixture : public ::testing::Test {
protected:
    CoreFixture()
    {
        AddCoreTexts();
        m_image.InstallOn(m_device);
        m_core.SetUpDeviceModel(m_ui, m_persistence, m_channels);
        // The transfers lock the data set through the manager, which asks the logged frame lock;
        // its publishing is logged only, so the data set stays clean.
        m_persistence.Initialize(&m_core, &m_core, &m_core, nullptr, nullptr);
        m_persistence.ResetDirty();
        m_core.m_pTransferPersistence = &m_persistence;
        m_device.ClearRequests();
        m_log.Clear();
        m_logger.Clear();
    }

    std::wstring Value(LONG dataSet, LONG id)
    {
        return m_core.Model()
            .GetParameters()
            ->GetDataSet(dataSet)
            ->GetPrimitiveParameter(id)
            ->GetEngineeringValue()
            .wstr();
    }
    bool Upload(const wchar_t* invokeId)
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        EXPECT_EQ(m_core.UploadRequest(_bstr_t(invokeId), _bstr_t(L""), &result), S_OK);
        return result == VARIANT_TRUE;
    }
    bool Download(const wchar_t* invokeId)
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        EXPECT_EQ(m_core.DownloadRequest(_bstr_t(invokeId), _bstr_t(L""), &result), S_OK);
        return result == VARIANT_TRUE;
    }
    bool Cancel(const wchar_t* invokeId)
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        EXPECT_EQ(m_core.CancelAction(_bstr_t(invokeId), &result), S_OK);
        return result == VARIANT_TRUE;
    }

    Testing::ScopedCapturingLogger m_logger;
    EventLog m_log;
    LoggingUIManager m_ui{m_log};
    LoggingPersistenceManager m_persistence{m_log};
    services_test::RecordingChannels m_channels;
    simhart::CSimulatedHartDevice m_device;
    simhart::CPeltoDeviceImage m_image;
    TestCore m_core{m_log, m_device};
};

} // namespace core_test
