// A device model in miniature for the tests of the device-model services: the offline and the
// online data set with the same small layout, the HART communication service over a simulated
// device with a small command table of its own, and recording doubles for the frame, the
// controls and the persistence manager.
#pragma once

#include "DeviceModel/commands/tests/HARTTestBench.h"
#include "DeviceModel/services/HARTIdentificationService.h"
#include "DeviceModel/services/UpDownLoadEnvironment.h"
#include "dtmframework/foundation/FdtEnumerationTexts.h"
#include "dtmframework/documents/PersistenceManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace services_test {

using hart_test::CapturingLogger;
using hart_test::RecordingUIManager;

// Answers every user message with the button the test chose (OK unless told otherwise).
class ScriptedContainer : public IContainerServices {
public:
    LONG ShowUserMessage(const _bstr_t& userMessage) override
    {
        m_messages.push_back(userMessage.wstr());
        return m_answer;
    }
    // Answers as the frame does: the button named in the answer document's resultMessage
    // ("buttonYes", "buttonNo", ...), as the DTM base reads it from there.
    void AnswerAsTheFrame(const wchar_t* resultMessage) { m_answer = ParseFdtMessageButton(_bstr_t(resultMessage)); }
    LONG m_answer = CUserDialog::ResultOk;
    std::vector<std::wstring> m_messages;
};

// Forwards to the real communication service and cancels the running transfer after the n-th
// parameter, as a cancel request from the frame's thread would.
class CancellingCommunication : public ICommunication {
public:
    CancellingCommunication(ICommunication* inner, int after, std::function<void()> cancel)
        : m_inner(inner), m_after(after), m_cancel(std::move(cancel))
    {
    }
    void ReadParameter(int id) override
    {
        m_inner->ReadParameter(id);
        Count();
    }
    void WriteParameter(int id, bool readDependents) override
    {
        m_inner->WriteParameter(id, readDependents);
        Count();
    }
    void HandleCommunicationRequest(const CommunicationRequest* request) override
    {
        m_inner->HandleCommunicationRequest(request);
    }
    ICommunicationOptimizer* GetOptimizer() override { return m_inner->GetOptimizer(); }
    void SetOptimizer(ICommunicationOptimizer* optimizer) override { m_inner->SetOptimizer(optimizer); }

private:
    void Count()
    {
        if (++m_count == m_after) {
            m_cancel();
        }
    }
    ICommunication* m_inner;
    int m_after;
    int m_count = 0;
    std::function<void()> m_cancel;
};

struct ProgressReport {
    std::wstring title;
    SHORT percent;
    bool show;
    bool operator==(const ProgressReport&) const = default;
};

class RecordingFrame : public IDTMNotification, public IDTMStatus {
public:
    void SignalError(const _bstr_t& text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_errors.push_back(text.wstr());
    }
    void SignalProgress(const _bstr_t& text, SHORT percent, bool show) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_progress.push_back({text.wstr(), percent, show});
    }
    void SetIsModifiedInDevice(bool) override {}
    void SetDataSetState(LONG state) override { m_states.push_back(state); }
    std::vector<SHORT> Percents() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<SHORT> percents;
        for (const ProgressReport& report : m_progress) {
            percents.push_back(report.percent);
        }
        return percents;
    }

    mutable std::mutex m_mutex;
    std::vector<std::wstring> m_errors;
    std::vector<ProgressReport> m_progress;
    std::vector<LONG> m_states;
};

// Passes progress on to a recording frame and runs an action on the n-th report, as a cancel or
// abort request from the frame's thread would arrive between two steps of a run.
class ActingFrame : public IDTMNotification {
public:
    ActingFrame(RecordingFrame& inner, int after, std::function<void()> action)
        : m_inner(inner), m_after(after), m_action(std::move(action))
    {
    }
    void SignalError(const _bstr_t& text) override { m_inner.SignalError(text); }
    void SignalProgress(const _bstr_t& text, SHORT percent, bool show) override
    {
        m_inner.SignalProgress(text, percent, show);
        if (++m_count == m_after) {
            m_action();
        }
    }

private:
    RecordingFrame& m_inner;
    int m_after;
    int m_count = 0;
    std::function<void()> m_action;
};

class RecordingPersistenceManager : public CPersistenceManager {
public:
    void SetDirty() override { m_calls.push_back(L"SetDirty"); }
    void Publish(bool notify, bool force) override
    {
        m_calls.push_back(std::wstring(L"Publish ") + (notify ? L"1" : L"0") + (force ? L"1" : L"0"));
    }
    std::vector<std::wstring> m_calls;
};

inline void AddServiceTexts()
{
    static const wchar_t* const texts[][2] = {
        {L"UPLOAD_SERVICE_PROGRESS", L"Uploading"},
        {L"DOWNLOAD_SERVICE_PROGRESS", L"Downloading"},
        {L"ERROR_CONNECTED_DEVICE", L"Wrong device connected."},
        {L"UPLOAD_SERVICE_ERROR_READING_PARAM", L"Reading %s (%d) failed."},
        {L"DOWNLOAD_SERVICE_ERROR_WRITING_PARAM", L"Writing %s failed."},
        {L"DOWNLOAD_SERVICE_UNAPPLIED_DATA", L"Unapplied changes will be lost."},
        {L"ERROR_IDENTIFICATION", L"Device not identified."},
        {L"CANNOT_CONNECT_TO_DEVICE", L"Cannot connect to the device."},
        {L"ERROR_READING_COMMAND_0", L"Command 0 failed."},
        {L"ERROR_MISMATCH_COMMAND_0", L"Expected %u/%u/%u, found %u/%u/%u."},
        {L"ONLINE_CONSISTENCY_LOADING", L"Loading"},
        {L"PERSISTENCE_SERVICE_ERROR_SAVING_DATA", L"Saving failed."},
        {L"PERSISTENCE_SERVICE_ERROR_LOADING_DATA", L"Loading failed."},
        {L"PERSISTENCE_SERVICE_ERROR_DATA_VERSION_MISMATCH", L"Version mismatch."},
        {L"EXPORT_SERVICE_UNKNOWN_PARAM", L"Unknown parameter"},
        {L"EXPORT_SERVICE_ERROR_SETTING_PARAM", L"Setting failed:"},
        {L"EXPORT_SERVICE_ERROR_SETTING_PARAM_UNKNOWN_REASON", L"Setting failed."},
        {L"ERROR_CREATING_DEVICE_MODEL", L"The device model could not be created."},
        {L"ERROR_CREATING_EXPORT_SERVICE", L"The export service could not be created."},
        {L"ERROR_CREATING_OPERATIONS", L"The operations could not be created."},
    };
    for (const auto& text : texts) {
        GetLanguageSupport().AddText(_bstr_t(text[0]), _bstr_t(text[1]));
    }
    hart_test::AddTexts();
}

// The parameters of the small device: id, name, value type, read command, write command, and the
// value the simulated device answers (hexadecimal, most significant byte first).
struct DeviceParameter {
    LONG id;
    const wchar_t* name;
    LONG valueType;
    int readCommand;
    int writeCommand;
    const wchar_t* deviceValue;
};

inline const std::vector<DeviceParameter>& DeviceParameters()
{
    static const std::vector<DeviceParameter> parameters = {
        {200, L"Mode", 10, 150, 160, L"2A"},        {201, L"Count", 11, 151, 161, L"1234"},
        {202, L"Level", 50, 152, 162, L"3FC00000"}, {203, L"Alarm", 10, 153, 163, L"07"},
        {204, L"Limit", 12, 154, 164, L"0A0B0C"},
    };
    return parameters;
}

// The identity the simulated device answers to command 0: manufacturer 0x37, device type 0x5C,
// revision 3 in bytes 1, 2 and 5.
constexpr BYTE kManufacturer = 0x37;
constexpr BYTE kDeviceType = 0x5C;
constexpr BYTE kRevision = 3;
inline const wchar_t* Command0Reply()
{
    return L"FE375C050503";
}

class ServicesTestBench {
public:
    ServicesTestBench()
        : m_texts((AddServiceTexts(), true)), m_useClock(m_clock),
          m_offline(&m_offlineBuffer, &m_common, _bstr_t(L"OfflineParameters"), false),
          m_online(&m_onlineBuffer, &m_common, _bstr_t(L"OnlineParameters"), true),
          m_bundle(&m_frame, &m_ui, _bstr_t(L"./"), nullptr, &m_container, nullptr, &m_frame, &m_persistence,
                   &m_device),
          m_service(&m_container, &m_frame, &m_parameters, &m_common, &m_ui), m_identification(&m_device)
    {
        m_clock->SetSleepAdvancesClock(true);
        Fill(m_online, &m_common);
        Fill(m_offline, nullptr);
        m_parameters.AddDataSet(&m_online, 2);
        m_parameters.AddDataSet(&m_offline, 1);
        m_parameters.SetActiveDataSet(2);
        m_service.SetBaseLibraryInterfaces(&m_bundle);
        for (const DeviceParameter& parameter : DeviceParameters()) {
            AddCommand(parameter.readCommand, parameter.id, false);
            AddCommand(parameter.writeCommand, parameter.id, true);
            m_device.SetAnswer(parameter.readCommand, 0, simhart::SimAnswer::Hex(parameter.deviceValue));
            m_device.SetAnswer(parameter.writeCommand, 0, simhart::SimAnswer::Hex(parameter.deviceValue));
        }
        m_device.SetAnswer(0, 0, simhart::SimAnswer::Hex(Command0Reply()));
        m_identification.SetExpectedIdentity(kManufacturer, kDeviceType, kRevision);
    }

    CUpDownLoadEnvironment Environment()
    {
        CUpDownLoadEnvironment environment;
        environment.m_pCommunication = &m_service;
        environment.m_pParameters = &m_parameters;
        environment.m_pCommonServices = &m_common;
        environment.m_pDTMNotification = &m_frame;
        environment.m_pIdentificationService = &m_identification;
        environment.m_pDTMStatus = &m_frame;
        environment.m_pPersistenceManager = &m_persistence;
        environment.m_pContainerServices = &m_container;
        return environment;
    }

    static std::vector<BYTE> Bytes(const CBinaryBuffer* buffer)
    {
        return buffer == nullptr ? std::vector<BYTE>()
                                 : std::vector<BYTE>(buffer->GetData(), buffer->GetData() + buffer->GetSize());
    }
    std::vector<BYTE> OfflineValue() const { return Bytes(m_offline.GetBuffer(false)); }
    std::vector<BYTE> OfflineWorking() const { return Bytes(m_offline.GetBuffer(true)); }

    // Sets a value of the offline data set through its engineering text (into the working copy when
    // one is open).
    void SetOffline(LONG id, const wchar_t* text)
    {
        _bstr_t reason;
        ASSERT_TRUE(m_offline.GetPrimitiveParameter(id)->SetFromEngineeringValue(_bstr_t(text), reason))
            << reason.wstr();
    }
    std::wstring Offline(LONG id) { return m_offline.GetPrimitiveParameter(id)->GetEngineeringValue().wstr(); }
    std::wstring Online(LONG id) { return m_online.GetPrimitiveParameter(id)->GetEngineeringValue().wstr(); }

    // The texts are there before any member translates one.
    bool m_texts;
    std::shared_ptr<platform::ManualClock> m_clock = std::make_shared<platform::ManualClock>(5000);
    platform::ScopedClockForTesting m_useClock;
    CapturingLogger m_logger;
    CCommonServices m_common;
    CParameters m_parameters;
    CBinaryBuffer m_offlineBuffer;
    CBinaryBuffer m_onlineBuffer;
    CVirtualMemory m_offline;
    CVirtualMemory m_online;
    RecordingUIManager m_ui;
    RecordingFrame m_frame;
    ScriptedContainer m_container;
    RecordingPersistenceManager m_persistence;
    simhart::CSimulatedHartDevice m_device;
    CHartBaseLibraryInterfaces m_bundle;
    CHARTCommunicationService m_service;
    CHARTIdentificationService m_identification;

private:
    static void Fill(CVirtualMemory& dataSet, ICommonServices* names)
    {
        CParameterFactory factory(&dataSet, names);
        factory.CreateNumericParameter(-256, _bstr_t(L"device_status"), 10);
        for (const DeviceParameter& parameter : DeviceParameters()) {
            factory.CreateNumericParameter(parameter.id, _bstr_t(parameter.name), parameter.valueType);
        }
    }

    void AddCommand(int number, LONG id, bool write)
    {
        auto* command = new CHARTCommand(number);
        command->AddTransaction(0);
        command->AddResponseCode(new CHARTResponseCode(0, 0, _bstr_t(L"no_command_specific_errors"), _bstr_t(L"")));
        if (write) {
            command->AddRequestItem(id, 0, 0, -1, 0);
        }
        command->AddReplyItem(id, 0, 0, -1, 0);
        m_service.GetCommandAssembler()->AddCommand(command, number);
        m_service.GetCommandSelector()->AddCommandIdentifier(id, number, 0, write ? 1 : 0);
    }
};

} // namespace services_test
