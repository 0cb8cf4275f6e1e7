// A device model in miniature for the tests of the command model and the communication services:
// one online data set filled through the parameter factory, a small command table of its own, the
// HART communication service and a simulated device behind the HART access object, and recording
// doubles for the frame, the controls, the dialogs, the logger and the method layer.
#pragma once

#include "DeviceModel/commands/CommandAssembler.h"
#include "DeviceModel/commands/CommandSelector.h"
#include "DeviceModel/commands/HARTCommand.h"
#include "DeviceModel/commands/HARTCommunicationService.h"
#include "DeviceModel/parameters/Operations.h"
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/Parameters.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "DeviceModel/parameters/VirtualMemory.h"
#include "dtmframework/HART/HartBaseLibraryInterfaces.h"
#include "dtmframework/base/ContainerServices.h"
#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/base/UIManager.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CommonServices.h"
#include "dtmframework/foundation/Logger.h"
#include "platform/win32/Clock.h"
#include "tools/simhart/SimulatedHartDevice.h"
#ifdef ZELK_HART_OVER_TEST_FRAME
#include "dtmframework/communication/tests/FrameLink.h"

#include <atomic>
#include <chrono>
#include <thread>
#endif

#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace hart_test {

// Parameter ids of the test device.
enum : int {
    // The bench creates this parameter with the value type given to its constructor, while the
    // other parameters have fixed types.
    kDeviceStatus = -256,
    kUnit = 20,
    kPV = 21,
    kDamping = 22,
    kUpperRange = 23,
    // Commands 2 and 35 pack the next three into one byte, under the masks 0xC0, 0x30 and 0x0F.
    kBitsA = 30,
    kBitsB = 31,
    kBitsC = 32,
    kWord = 33,
    kTriple = 34,
    // Command 53 carries the index together with the unit; the selector is prepared for the index
    // value 2 alone.
    kUnitIndex = 40,
    kIndexedUnit = 41,
    kExtIn = 50,
    kExtOut = 51,
    kStatusA = 60,
    kStatusB = 61,
    // Marked secret when it is created, and carried by the request of command 140 without a reply
    // item.
    kPin = 70,
};

// One notification as a control would get it. NotifyAll is kept under the target "*", so a
// broadcast can be told from a call for one control.
struct Notification {
    std::wstring target;
    LONG code;
    std::wstring text;
};

// Keeps notifications in the order of arrival instead of passing them to controls. The lock covers
// the list both when it is filled and when it is read, and the readers return copies, so a test
// may look while another thread still notifies.
class RecordingUIManager : public CUIManager {
public:
    void NotifyControl(const _bstr_t& target, LONG code, const _bstr_t& text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_notes.push_back({target.wstr(), code, text.wstr()});
    }
    // Stands for a manager with controls registered, unless a test says there are none.
    bool HasControls() override { return m_hasControls; }
    void NotifyAll(LONG code, const _bstr_t& text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_notes.push_back({L"*", code, text.wstr()});
    }
    // The texts sent with one code, in order of arrival and with repeats kept; a code that was not
    // sent gives an empty list.
    std::vector<std::wstring> Texts(LONG code) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::wstring> texts;
        for (const Notification& note : m_notes) {
            if (note.code == code) {
                texts.push_back(note.text);
            }
        }
        return texts;
    }
    std::vector<LONG> Codes() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<LONG> codes;
        for (const Notification& note : m_notes) {
            codes.push_back(note.code);
        }
        return codes;
    }
    // Drops the notes so far, so that a test can check one step apart from the setup;
    // m_hasControls keeps its value.
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_notes.clear();
    }

    // Atomic because HasControls reads it without taking the mutex.
    std::atomic<bool> m_hasControls{true};

private:
    mutable std::mutex m_mutex;
    std::vector<Notification> m_notes;
};

// One object serves both as notification and as status interface, so the bench hands it over
// twice. Its records have no lock: read them once the calls that fill them have returned.
class RecordingFrame : public IDTMNotification, public IDTMStatus {
public:
    void SignalError(const _bstr_t& text) override { m_errors.push_back(text.wstr()); }
    void SignalProgress(const _bstr_t&, SHORT, bool) override {}
    // Keeps the last flag and the number of calls, so a repeated call with the same value still
    // shows: true followed by false leaves false and 2.
    void SetIsModifiedInDevice(bool modified) override
    {
        m_modifiedInDevice = modified;
        ++m_modifiedCalls;
    }
    void SetDataSetState(LONG) override {}
    std::vector<std::wstring> m_errors;
    bool m_modifiedInDevice = false;
    int m_modifiedCalls = 0;
};

class RecordingContainer : public IContainerServices {
public:
    // Records the text and returns the same answer at once, so no test waits for a user.
    LONG ShowUserMessage(const _bstr_t& userMessage) override
    {
        m_messages.push_back(userMessage.wstr());
        return 3;
    }
    std::vector<std::wstring> m_messages;
};

// Log fills the fields by position, so a change of their order must be made there too; four of the
// five are strings, and a swap among them would still compile.
struct LogRecord {
    LONG level;
    std::wstring source;
    std::wstring location;
    std::wstring message;
    std::wstring details;
};

// Installs itself as the logger on construction and sets the logger to null on destruction, not
// back to an earlier one. Keep one alive at a time, and let it outlive the objects whose messages
// are to be recorded.
class CapturingLogger : public CLogger {
public:
    CapturingLogger() { Testing::SetLoggerForTesting(this); }
    ~CapturingLogger() override { Testing::SetLoggerForTesting(nullptr); }
    // Ends in the overload without a category, as an info record whose source, location and
    // details are empty.
    bool LogDirect(const _bstr_t& message) override { return Log(LOG_LEVEL_INFO, L"", L"", message, L""); }
    // The category is dropped, so records made with and without one look alike.
    bool Log(LogCategory, LogLevel level, const _bstr_t& source, const _bstr_t& location, const _bstr_t& message,
             const _bstr_t& details) override
    {
        return Log(level, source, location, message, details);
    }
    bool Log(LogLevel level, const _bstr_t& source, const _bstr_t& location, const _bstr_t& message,
             const _bstr_t& details) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_records.push_back({level, source.wstr(), location.wstr(), message.wstr(), details.wstr()});
        return true;
    }
    bool Configure(const _bstr_t&) override { return true; }

    // Returns a copy made under the lock. Count, Details and AnyContains work on such a copy and
    // take no lock of their own, since the mutex is not recursive and the same thread must not
    // lock it twice.
    std::vector<LogRecord> Records() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records;
    }
    // Compares the whole message; a longer text that merely contains it does not count.
    int Count(const std::wstring& message) const
    {
        int count = 0;
        for (const LogRecord& record : Records()) {
            count += record.message == message ? 1 : 0;
        }
        return count;
    }
    // The details of the records with the message.
    std::vector<std::wstring> Details(const std::wstring& message) const
    {
        std::vector<std::wstring> details;
        for (const LogRecord& record : Records()) {
            if (record.message == message) {
                details.push_back(record.details);
            }
        }
        return details;
    }
    // Whether a record's message or details hold the text. The communication references of the
    // frame's documents are random GUIDs that may hold any run of hex digits, so they are left out.
    bool AnyContains(const std::wstring& part) const
    {
        // Static, so the pattern is compiled once and not for each call.
        static const std::wregex reference(
            L"[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}");
        for (const LogRecord& record : Records()) {
            // Message and details are searched one at a time, so a text split between them is not
            // found. An empty part is found as soon as there is one record.
            for (const std::wstring* text : {&record.message, &record.details}) {
                if (std::regex_replace(*text, reference, L"").find(part) != std::wstring::npos)
                    return true;
            }
        }
        return false;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_records.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<LogRecord> m_records;
};

// A method layer whose methods succeed or raise as the test says.
class ScriptedOperations : public IOperations {
public:
    // The id is recorded before the check, so a failing method shows up in m_calls as well. An id
    // in m_failing raises a standard exception; other ids succeed.
    bool CallMethod(MethodId methodId, const _bstr_t&) override
    {
        m_calls.push_back(static_cast<int>(methodId));
        if (m_failing.count(static_cast<int>(methodId)) != 0) {
            throw std::runtime_error("the method failed");
        }
        return true;
    }
    bool CallMethodByName(const _bstr_t&, const _bstr_t&) override { return false; }
    bool Cancel() override { return false; }
    bool CanCancelDirectly() const override { return false; }
    bool Response(const _bstr_t&) override { return false; }
    IMethod* GetMethod(MethodId) const override { return nullptr; }
    IMethod* GetMethodByName(const _bstr_t&) const override { return nullptr; }
    bool IsMethodRunning() const override { return m_running; }
    bool HasMethod(const _bstr_t&) const override { return false; }

    std::vector<int> m_calls;
    std::set<int> m_failing;
    // Set by the test alone; CallMethod leaves it unchanged.
    bool m_running = false;
};

// Supplies the texts behind the keys that the bench's labels and response codes name, along with
// the message patterns. A changed pattern must keep its placeholders, %s and %d, in number, kind
// and order, because the arguments are supplied elsewhere.
inline void AddTexts()
{
    static const wchar_t* const texts[][2] = {
        {L"COMMUNICATION_SERVICE_ERROR_READING_PARAM", L"Reading %s failed."},
        {L"ERROR_WRITING_PARAM", L"Writing %s failed."},
        {L"COMMUNICATION_SERVICE_PARAM_NOT_EXIST", L"Parameter %d does not exist."},
        {L"COMMUNICATION_SERVICE_ERROR_COMM_SYNC", L"Communication with the device failed."},
        {L"COMMUNICATION_HART_RETRIES_EXCEEDED", L"Command %d, transaction %d: the device stays busy."},
        {L"HART_COMMUNICATION_SERVICE_RESPONSE_CODE_MESSAGE_ZELK", L"%s: %s"},
        {L"RESPONSE_CODE", L"Response code"},
        {L"DEVICE_COMMUNICATION_ERROR", L"Device communication error."},
        {L"COMMAND_SELECTOR_NO_COMMAND_READ", L"No command reads the parameter."},
        {L"COMMAND_SELECTOR_NO_COMMAND_WRITE", L"No command writes the parameter."},
        {L"no_command_specific_errors", L"No command-specific errors"},
        {L"access_restricted", L"Access restricted"},
        {L"busy", L"Device is busy"},
        {L"update_failure", L"Update failure"},
        {L"too_few_data_bytes", L"Too few data bytes"},
        {L"CMD_GENERIC", L"Command"},
        {L"PV_Label", L"Primary variable"},
        {L"Damping_Label", L"Damping"},
    };
    for (const auto& text : texts) {
        GetLanguageSupport().AddText(_bstr_t(text[0]), _bstr_t(text[1]));
    }
}

// Where the service's HART access leads: straight to the simulated device, or, in the build with
// ZELK_HART_OVER_TEST_FRAME, through the real HART access and communication provider and the test
// frame to the frame's simulated device.
#ifdef ZELK_HART_OVER_TEST_FRAME
class HartLine {
public:
    // The order follows the member declarations: COM is opened for the thread first, then the link
    // is built, and the watchdog starts last, when m_stop already exists. The lambda holds its own
    // share of the clock.
    explicit HartLine(std::shared_ptr<platform::ManualClock> clock)
        : m_com(CoInitializeEx(nullptr, COINIT_MULTITHREADED)),
          m_link(std::make_unique<comm_test::FrameLink>(testframe::InstallOptions{}, true, clock)),
          m_watchdog([this, clock] { Watch(*clock); })
    {
    }
    ~HartLine()
    {
        // The watchdog is stopped and joined first, because destroying a thread object that is
        // still joinable ends the program. The link goes before COM is closed, and COM is closed
        // only if opening it succeeded, which keeps the two calls balanced.
        m_stop = true;
        m_watchdog.join();
        m_link.reset();
        if (SUCCEEDED(m_com))
            CoUninitialize();
    }
    simhart::CSimulatedHartDevice& Device() { return m_link->Device(); }
    CHartAccessSynchron* Access() { return &m_link->m_access; }
    // Connect requests and aborts as the frame received them; whether the last abort lost the line.
    unsigned Connects() { return Calls(L"IFdtCommunication::ConnectRequest"); }
    unsigned Aborts() { return Calls(L"IFdtCommunication::Abort"); }
    bool LastAbortFlag() { return m_link->m_provider.GetConnectionState() == ConnectionLost; }
    static constexpr bool kOverTestFrame = true;

private:
    unsigned Calls(const wchar_t* method)
    {
        m_link->Settle();
        return static_cast<unsigned>(m_link->Frame().Recorder().CallsOf(method).size());
    }
    // A device that stays silent leaves the access waiting for its time-out on the manual clock:
    // once a timed wait has lasted a while in real time, the clock moves to its deadline.
    void Watch(platform::ManualClock& clock)
    {
        // Counts the polls in a row that found a timed waiter: 25 polls of 20 ms make at least
        // half a second. A poll without a waiter starts the count again, but a wait that closely
        // follows another one continues it.
        int quiet = 0;
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            quiet = clock.TimedWaiters() > 0 ? quiet + 1 : 0;
            if (quiet >= 25) {
                clock.AdvanceToNextDeadline();
                // The next deadline again needs 25 polls, which leaves the woken code real time to
                // work.
                quiet = 0;
            }
        }
    }

    HRESULT m_com;
    std::unique_ptr<comm_test::FrameLink> m_link;
    std::atomic<bool> m_stop{false};
    // Has to stay behind m_stop, which the thread reads from its first round on.
    std::thread m_watchdog;
};
#else
class HartLine {
public:
    // The clock is not used here; the parameter lets the bench build either line in the same way.
    explicit HartLine(std::shared_ptr<platform::ManualClock>) {}
    simhart::CSimulatedHartDevice& Device() { return m_device; }
    // The simulated device implements the access interface itself.
    CHartAccessSynchron* Access() { return &m_device; }
    unsigned Connects() { return m_device.ReconnectCount(); }
    unsigned Aborts() { return m_device.AbortCount(); }
    bool LastAbortFlag() { return m_device.LastAbortFlag(); }
    static constexpr bool kOverTestFrame = false;

private:
    simhart::CSimulatedHartDevice m_device;
};
#endif

// The test device's command table, built with the command model.
class HARTTestBench {
public:
    // deviceStatusType: the value type of the device status parameter (normally one byte).
    explicit HARTTestBench(LONG deviceStatusType = 10)
        : m_deviceStatusType(deviceStatusType), m_useClock(m_clock),
          m_online(new CVirtualMemory(nullptr, &m_common, _bstr_t(L"OnlineParameters"), true)), m_line(m_clock),
          m_device(m_line.Device()),
          m_bundle(&m_frame, &m_ui, _bstr_t(L"./"), nullptr, &m_container, nullptr, &m_frame, nullptr, m_line.Access())
    {
        // Sleeps on the manual clock move it instead of waiting. This is set before the service
        // exists, so it holds from the service's first pause.
        m_clock->SetSleepAdvancesClock(true);
        AddTexts();
        // The data set is registered under 2 before that number is made active.
        m_parameters.AddDataSet(m_online.get(), 2);
        m_parameters.SetActiveDataSet(2);
        m_online->SetNotificationSink(&m_ui);
        m_online->AddNotificationTarget(_bstr_t(L"OnlineControl"));
        CreateParameters();
        // Built after the parameters and before CreateCommands, which reaches the assembler and
        // the selector through the service.
        m_service =
            std::make_unique<CHARTCommunicationService>(&m_container, &m_frame, &m_parameters, &m_common, &m_ui);
        m_service->SetBaseLibraryInterfaces(&m_bundle);
        CreateCommands();
        FillDevice();
    }

    ~HARTTestBench()
    {
        // The service goes while the data set, the doubles and the line it works with still exist.
        // Data set 2 is then made active again, whichever one a test has left active.
        m_service.reset();
        m_parameters.SetActiveDataSet(2);
    }

    CPrimitiveParameter* Parameter(int id) { return m_online->GetPrimitiveParameter(id); }
    // The id must name a parameter of the data set, since the result of the lookup is used without
    // a check.
    CValueWrapper* Value(int id) { return Parameter(id)->GetValueWrapper(); }
    // This and Selector need the service, so they can be used once the constructor has built it.
    CCommandAssembler& Assembler() { return *m_service->GetCommandAssembler(); }
    CCommandSelector& Selector() { return *m_service->GetCommandSelector(); }

    // A command with the usual response codes and one transaction 0.
    CHARTCommand* NewCommand(int number)
    {
        // The caller adds the items and then passes the pointer on with Add. The transaction is
        // created first, because its description refers to it by its number 0.
        auto* command = new CHARTCommand(number);
        command->AddTransaction(0);
        command->SetTransactionDescription(_bstr_t(L"CMD_GENERIC"), 0);
        // The first number is the response code as the HART standard defines it, such as 32 for
        // busy. The names are keys for which AddTexts supplies the text.
        command->AddResponseCode(new CHARTResponseCode(0, 0, _bstr_t(L"no_command_specific_errors"), _bstr_t(L"")));
        command->AddResponseCode(new CHARTResponseCode(5, 3, _bstr_t(L"too_few_data_bytes"), _bstr_t(L"")));
        command->AddResponseCode(new CHARTResponseCode(8, 1, _bstr_t(L"update_failure"), _bstr_t(L"")));
        command->AddResponseCode(new CHARTResponseCode(16, 4, _bstr_t(L"access_restricted"), _bstr_t(L"")));
        command->AddResponseCode(new CHARTResponseCode(32, 4, _bstr_t(L"busy"), _bstr_t(L"")));
        return command;
    }

    void Add(CHARTCommand* command) { Assembler().AddCommand(command, command->GetCommandNumber()); }

    LONG m_deviceStatusType;
    // Clock and logger are declared ahead of the services, so they are in place while those are
    // built and until those are destroyed.
    std::shared_ptr<platform::ManualClock> m_clock = std::make_shared<platform::ManualClock>(5000);
    platform::ScopedClockForTesting m_useClock;
    CapturingLogger m_logger;
    CCommonServices m_common;
    CParameters m_parameters;
    std::unique_ptr<CVirtualMemory> m_online;
    RecordingUIManager m_ui;
    RecordingFrame m_frame;
    RecordingContainer m_container;
    HartLine m_line;
    // Refers into m_line, which therefore has to be declared earlier.
    simhart::CSimulatedHartDevice& m_device;
    // Takes pointers to the doubles and to the line's access in the constructor, so it is declared
    // after them.
    CHartBaseLibraryInterfaces m_bundle;
    std::unique_ptr<CHARTCommunicationService> m_service;

private:
    void CreateParameters()
    {
        // The type numbers fix the widths seen in the device's answers: 10 takes one byte, 11 two,
        // 12 three, and 50 is a four-byte float.
        CParameterFactory factory(m_online.get(), &m_common);
        factory.CreateNumericParameter(kDeviceStatus, _bstr_t(L"DeviceStatus"), m_deviceStatusType);
        factory.CreateNumericParameter(kUnit, _bstr_t(L"PV_Unit"), 10);
        factory.CreateNumericParameter(kPV, _bstr_t(L"PV"), 50);
        factory.CreateNumericParameter(kDamping, _bstr_t(L"Damping"), 50);
        factory.CreateNumericParameter(kUpperRange, _bstr_t(L"UpperRange"), 11);
        factory.CreateNumericParameter(kBitsA, _bstr_t(L"BitsA"), 10);
        factory.CreateNumericParameter(kBitsB, _bstr_t(L"BitsB"), 10);
        factory.CreateNumericParameter(kBitsC, _bstr_t(L"BitsC"), 10);
        factory.CreateNumericParameter(kWord, _bstr_t(L"Word"), 11);
        factory.CreateNumericParameter(kTriple, _bstr_t(L"Triple"), 12);
        factory.CreateNumericParameter(kUnitIndex, _bstr_t(L"UnitIndex"), 10);
        factory.CreateNumericParameter(kIndexedUnit, _bstr_t(L"IndexedUnit"), 10);
        factory.CreateNumericParameter(kExtIn, _bstr_t(L"ExtIn"), 10);
        factory.CreateNumericParameter(kExtOut, _bstr_t(L"ExtOut"), 11);
        factory.CreateNumericParameter(kStatusA, _bstr_t(L"StatusA"), 10);
        factory.CreateNumericParameter(kStatusB, _bstr_t(L"StatusB"), 10);
        factory.CreateNumericParameter(kPin, _bstr_t(L"Pin"), 11);

        // The links follow the creation of the parameters because both ends are looked up by id.
        Parameter(kPV)->SetLabel(_bstr_t(L"PV_Label"));
        Parameter(kPV)->SetUnitParameter(Parameter(kUnit));
        Parameter(kDamping)->SetLabel(_bstr_t(L"Damping_Label"));
        // The upper range depends on damping, yet command 34 does not carry it; its value comes
        // with command 15 or 130.
        Parameter(kDamping)->AddDependentParameter(Parameter(kUpperRange));
        Parameter(kPin)->SetSecret(true);
    }

    void CreateCommands()
    {
        // An item names the parameter first; its third argument is a bit mask, 0 where the item
        // takes whole bytes. The order of the calls is the order of the bytes in the data.
        CHARTCommand* c14 = NewCommand(14);
        c14->AddReplyItem(kUnit, 0, 0, -1, 0);
        Add(c14);

        CHARTCommand* c1 = NewCommand(1);
        c1->AddReplyItem(kPV, 0, 0, -1, 0);
        Add(c1);

        CHARTCommand* c15 = NewCommand(15);
        c15->AddReplyItem(kUpperRange, 0, 0, -1, 0);
        Add(c15);

        // Damping stands in both request and reply, so the device's answer may differ from the
        // value sent: the prepared answer holds 0.5.
        CHARTCommand* c34 = NewCommand(34);
        c34->AddRequestItem(kDamping, 0, 0, -1, 0);
        c34->AddReplyItem(kDamping, 0, 0, -1, 0);
        Add(c34);

        // Three bit fields packed into one byte, a constant, a 16-bit and a 24-bit value.
        CHARTCommand* c2 = NewCommand(2);
        // The prepared answer starts with 0xE7, in bits 1110 0111: 11 belongs to BitsA, 10 to
        // BitsB and 0111 to BitsC. The constant matches the second byte, 0x5A, then BEEF fills
        // Word and 010203 fills Triple, seven bytes together.
        c2->AddReplyItem(kBitsA, 0, 0xC0, -1, 0);
        c2->AddReplyItem(kBitsB, 0, 0x30, -1, 0);
        c2->AddReplyItem(kBitsC, 0, 0x0F, -1, 0);
        c2->AddReplyConstant(0x5A, 0);
        c2->AddReplyItem(kWord, 0, 0, -1, 0);
        c2->AddReplyItem(kTriple, 0, 0, -1, 0);
        Add(c2);

        CHARTCommand* c35 = NewCommand(35);
        c35->AddRequestItem(kBitsA, 0, 0xC0, -1, 0);
        c35->AddRequestItem(kBitsB, 0, 0x30, -1, 0);
        c35->AddRequestItem(kBitsC, 0, 0x0F, -1, 0);
        // Differs from the 0x5A in the reply of command 2, so the two constants cannot be mistaken
        // for each other; the layout is otherwise the same.
        c35->AddRequestConstant(0xA5, 0);
        c35->AddRequestItem(kWord, 0, 0, -1, 0);
        c35->AddRequestItem(kTriple, 0, 0, -1, 0);
        Add(c35);

        // The unit of the value selected by the index parameter.
        CHARTCommand* c53 = NewCommand(53);
        c53->AddRequestItem(kUnitIndex, 0, 0, -1, 0);
        c53->AddRequestItem(kIndexedUnit, 0, 0, -1, 0);
        c53->AddReplyItem(kUnitIndex, 0, 0, -1, 0);
        c53->AddReplyItem(kIndexedUnit, 0, 0, -1, 0);
        Add(c53);

        // 1280 is 0x500 and does not fit into one byte, unlike the other command numbers of this
        // table.
        CHARTCommand* c1280 = NewCommand(1280);
        c1280->AddRequestItem(kExtIn, 0, 0, -1, 0);
        c1280->AddReplyItem(kExtOut, 0, 0, -1, 0);
        Add(c1280);

        // Two status bytes in one reply: the prepared answer 8001 gives StatusA 0x80 and StatusB
        // 0x01.
        CHARTCommand* c48 = NewCommand(48);
        c48->AddReplyItem(kStatusA, 0, 0, -1, 0);
        c48->AddReplyItem(kStatusB, 0, 0, -1, 0);
        Add(c48);

        CHARTCommand* c140 = NewCommand(140);
        c140->AddRequestItem(kPin, 0, 0, -1, 0);
        Add(c140);

        // Replies with the same parameter as command 15 but has no entry in the selector, so a
        // lookup for the upper range leads to 15.
        CHARTCommand* c130 = NewCommand(130);
        c130->AddReplyItem(kUpperRange, 0, 0, -1, 0);
        Add(c130);

        CCommandSelector& selector = Selector();
        // The last argument is true for a command that writes the parameter and false for one that
        // reads it; before it stand command and transaction. Damping has a writing command and no
        // reading one, the unit the reverse.
        selector.AddCommandIdentifier(kUnit, 14, 0, false);
        selector.AddCommandIdentifier(kPV, 1, 0, false);
        selector.AddCommandIdentifier(kUpperRange, 15, 0, false);
        selector.AddCommandIdentifier(kDamping, 34, 0, true);
        // These five have both directions: command 2 reads them together and command 35 writes
        // them together.
        for (int id : {kBitsA, kBitsB, kBitsC, kWord, kTriple}) {
            selector.AddCommandIdentifier(id, 2, 0, false);
            selector.AddCommandIdentifier(id, 35, 0, true);
        }
        // Command 53 serves many units, so the identifier also fixes the index: UnitIndex has to
        // be 2 for the reply to concern IndexedUnit. UnitIndex itself gets no entry, nor do ExtIn
        // and StatusB.
        CCommandIdentifier unitOfSlot2(53, 0);
        unitOfSlot2.SetIndexParameter(kUnitIndex, 2);
        selector.AddPreparedCommandIdentifier(kIndexedUnit, unitOfSlot2, true);
        selector.AddCommandIdentifier(kExtOut, 1280, 0, false);
        selector.AddCommandIdentifier(kStatusA, 48, 0, false);
        selector.AddCommandIdentifier(kPin, 140, 0, true);
    }

    // The device's own answers, written by hand.
    void FillDevice()
    {
        using simhart::SimAnswer;
        // Each answer is given by command and transaction and lists the data bytes in the order of
        // the reply items.
        m_device.SetAnswer(14, 0, SimAnswer::Hex(L"07"));
        // The exponent bits hold 131, less the bias of 127 is 4, and the fraction gives 1.25, so
        // the value is 1.25 times 16.
        m_device.SetAnswer(1, 0, SimAnswer::Hex(L"41A00000"));  // 20.0
        m_device.SetAnswer(15, 0, SimAnswer::Hex(L"0190"));     // 400
        m_device.SetAnswer(34, 0, SimAnswer::Hex(L"3F000000")); // 0.5
        m_device.SetAnswer(2, 0, SimAnswer::Hex(L"E75ABEEF010203"));
        m_device.SetAnswer(35, 0, SimAnswer::Hex(L""));
        // Index 2, as the prepared identifier expects, followed by unit 7.
        m_device.SetAnswer(53, 0, SimAnswer::Hex(L"0207"));
        m_device.SetAnswer(1280, 0, SimAnswer::Hex(L"0ABC"));
        m_device.SetAnswer(48, 0, SimAnswer::Hex(L"8001"));
        m_device.SetAnswer(140, 0, SimAnswer::Hex(L""));
        // Gives an upper range of 1 where command 15 gives 400, so the stored value shows which of
        // the two was run.
        m_device.SetAnswer(130, 0, SimAnswer::Hex(L"0001"));
    }
};

} // namespace hart_test
