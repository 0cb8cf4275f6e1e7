// Doubles for the tests of the parameter model: a recording user-interface manager, common
// services with a capturing device-model logger, update rules and observers that record their
// calls, and the language texts the model's messages are made of.
#pragma once

#include "DeviceModel/methods/Method.h"
#include "DeviceModel/parameters/BinaryBuffer.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/Operations.h"
#include "DeviceModel/parameters/ParameterObserver.h"
#include "DeviceModel/parameters/UpdaterBase.h"
#include "DeviceModel/parameters/VirtualMemory.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/base/UIManager.h"
#include "dtmframework/foundation/CommonServices.h"
#include "dtmframework/foundation/Conversions.h"

#include <cstdlib>
#include <ctime>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace model_test {

// One notification as the model sent it. Comparison is by value over the three fields, so a test
// can match a whole list at once.
struct UINotification {
    std::wstring target;
    LONG code;
    std::wstring text;
    bool operator==(const UINotification& other) const
    {
        return target == other.target && code == other.code && text == other.text;
    }
};

// Keeps what would have been shown, in the order of the calls. Nothing here empties the list, so a
// test that looks at one step clears notes before it.
class RecordingUIManager : public CUIManager {
public:
    void NotifyControl(const _bstr_t& target, LONG code, const _bstr_t& text) override
    {
        notes.push_back({target.wstr(), code, text.wstr()});
    }
    // A broadcast is filed under the target "*" and so differs from the same code and text sent to
    // a named target such as "Control".
    void NotifyAll(LONG code, const _bstr_t& text) override { notes.push_back({L"*", code, text.wstr()}); }
    // Only the codes, in call order and with repeats kept, for tests to which target and text do
    // not matter.
    std::vector<LONG> Codes() const
    {
        std::vector<LONG> codes;
        for (const auto& note : notes) {
            codes.push_back(note.code);
        }
        return codes;
    }
    std::vector<UINotification> notes;
};

struct DeviceModelRecord {
    LONG level;
    std::wstring message;
    std::wstring context;
};

// Captures log calls as records in call order, with the texts copied out of the _bstr_t arguments.
class RecordingDeviceModelLogger : public IDeviceModelLogger {
public:
    void Log(LONG level, const _bstr_t& message, const _bstr_t& context) override
    {
        records.push_back({level, message.wstr(), context.wstr()});
    }
    // Passes through Log with level 2, so information lands in the same list as the other levels
    // and a test can recognise it by that number.
    void LogInfo(const _bstr_t& message, const _bstr_t& context) override { Log(2, message, context); }
    std::vector<DeviceModelRecord> records;
};

class TestCommonServices : public ICommonServices {
public:
    IDeviceModelLogger* GetLogger() override { return &logger; }
    INameLookup* GetLookup() override { return &lookup; }
    RecordingDeviceModelLogger logger;
    // The real lookup service, not a double.
    CLookupService lookup;
};

// An update rule that answers fixed scopes and counts its calls.
class ScriptedUpdater : public CUpdaterBase {
public:
    // The base gets null pointers and 0, as the answers come from the two fixed scopes alone. The
    // counters belong to the test and must live as long as the rule can be called; a null counter
    // leaves that kind of call uncounted.
    ScriptedUpdater(UpdateScope first, UpdateScope second, int* firstCalls = nullptr, int* secondCalls = nullptr)
        : CUpdaterBase(nullptr, nullptr, 0), m_first(first), m_second(second), m_firstCalls(firstCalls),
          m_secondCalls(secondCalls)
    {
    }
    // Answers the first scope; OnParameterChanged answers the second. The two counters are
    // separate, so a test can tell which of the calls was made.
    UpdateScope OnParameterUpdated() override
    {
        if (m_firstCalls != nullptr) {
            ++*m_firstCalls;
        }
        return m_first;
    }
    UpdateScope OnParameterChanged() override
    {
        if (m_secondCalls != nullptr) {
            ++*m_secondCalls;
        }
        return m_second;
    }

private:
    UpdateScope m_first;
    UpdateScope m_second;
    int* m_firstCalls;
    int* m_secondCalls;
};

// Stores one pair of parameter id and data set id for each call. Repeats are kept, so the size of
// a list is the number of calls, but updates and changes go to separate lists and their order
// relative to each other is lost.
class RecordingObserver : public IParameterObserver {
public:
    void ParameterUpdated(LONG parameterId, LONG dataSetId) override { updated.emplace_back(parameterId, dataSetId); }
    void ParameterChanged(LONG parameterId, LONG dataSetId) override { changed.emplace_back(parameterId, dataSetId); }
    std::vector<std::pair<LONG, LONG>> updated;
    std::vector<std::pair<LONG, LONG>> changed;
};

// The parts of a method that the doubles below do not look at.
class MethodStub : public IMethod {
public:
    // Nothing is remembered in this class: setters drop their argument and getters give a fixed,
    // neutral answer, so setting a value and reading it back does not return it. IsAvailable is
    // the one question answered with true.
    IMethod* GetCaller() const override { return nullptr; }
    IMethod* GetNestedMethod() const override { return nullptr; }
    void SetLabel(const _bstr_t&) override {}
    void SetHelp(const _bstr_t&) override {}
    LONG AddAbortMethod(IMethod*) override { return 0; }
    bool IsAvailable() const override { return true; }
    void SetAvailable(bool) override {}
    _bstr_t GetUIId() const override { return _bstr_t(L""); }
    bool IsAbortMethod() const override { return false; }
    void SetAbortMethod(bool) override {}
    bool HasIcon() const override { return false; }
    _bstr_t GetIcon() const override { return _bstr_t(L""); }
    void SetIcon(const _bstr_t&) override {}
    void SetButtonText(const _bstr_t&) override {}
    _bstr_t GetButtonText() const override { return _bstr_t(L""); }
    bool HasButtonText() const override { return false; }
    void SetShowStartScreen(bool) override {}
    bool ShowsStartScreen() const override { return false; }
    void SetEnabled(bool) override {}
    // Does nothing and stays that way in ScriptedMethod, whose body runs from Execute alone; a
    // call that arrives here is not counted there.
    _bstr_t DoExecute(const _bstr_t&, IMethod*) override { return _bstr_t(L""); }
    void EndWaits() override {}
};

// A method whose body the test supplies.
class ScriptedMethod : public MethodStub {
public:
    // The body may be left out, in which case Execute only records. Whatever the body captures by
    // reference has to be alive when the method runs.
    ScriptedMethod(LONG id, const wchar_t* name, std::function<void()> body = {})
        : m_id(id), m_name(name), m_body(std::move(body))
    {
    }
    // Records the call before it runs the body, so count and arguments are kept even if the body
    // throws. If the body executes the same method again, the last* fields hold the inner call's
    // values afterwards.
    _bstr_t Execute(const _bstr_t& argument, const _bstr_t& uiId, IMethod* caller) override
    {
        ++executions;
        lastArgument = argument.wstr();
        lastUiId = uiId.wstr();
        lastCaller = caller;
        if (m_body) {
            m_body();
        }
        return _bstr_t(L"");
    }
    // Counts the request only; a body that is running is not interrupted.
    void Cancel() override { ++cancels; }
    void Response(const _bstr_t& answer) override { responses.push_back(answer.wstr()); }
    void EndWaits() override { ++endWaits; }
    LONG GetId() const override { return m_id; }
    _bstr_t GetName() const override { return _bstr_t(m_name.c_str()); }
    bool HasAbortMethods() const override { return hasAbortMethods; }
    _bstr_t GetLabel() const override { return _bstr_t(label.c_str()); }
    _bstr_t GetHelp() const override { return _bstr_t(help.c_str()); }
    bool IsEnabled() const override { return enabled; }
    // Replaces the stub's fixed true with a flag that the test can clear.
    bool IsAvailable() const override { return available; }
    // Derived from the text itself, so HasIcon and GetIcon cannot contradict each other; the
    // button text works the same way.
    bool HasIcon() const override { return !icon.empty(); }
    _bstr_t GetIcon() const override { return _bstr_t(icon.c_str()); }
    _bstr_t GetButtonText() const override { return _bstr_t(buttonText.c_str()); }
    bool HasButtonText() const override { return !buttonText.empty(); }

    int executions = 0;
    int cancels = 0;
    int endWaits = 0;
    std::wstring lastArgument;
    std::wstring lastUiId;
    // Starts as the non-null address 1, so a test can tell an Execute with a null caller from no
    // Execute at all. It is for comparison only and must not be dereferenced.
    IMethod* lastCaller = reinterpret_cast<IMethod*>(1);
    std::vector<std::wstring> responses;
    bool hasAbortMethods = false;
    std::wstring label;
    std::wstring help;
    bool enabled = true;
    bool available = true;
    // Text keys; empty: none.
    std::wstring icon;
    std::wstring buttonText;

private:
    LONG m_id;
    std::wstring m_name;
    std::function<void()> m_body;
};

// A method layer that records the methods it is asked to run; every other call answers false.
class RecordingOperations : public IOperations {
public:
    // Reports success without running anything. The ids pile up in call order; the argument is
    // dropped.
    bool CallMethod(MethodId methodId, const _bstr_t&) override
    {
        called.push_back(methodId);
        return true;
    }
    // A call by name fails and leaves no trace in called, so a test that expects a record needs
    // the model to call by id.
    bool CallMethodByName(const _bstr_t&, const _bstr_t&) override { return false; }
    bool Cancel() override { return false; }
    bool CanCancelDirectly() const override { return false; }
    bool Response(const _bstr_t&) override { return false; }
    IMethod* GetMethod(MethodId) const override { return nullptr; }
    IMethod* GetMethodByName(const _bstr_t&) const override { return nullptr; }
    bool IsMethodRunning() const override { return false; }
    bool HasMethod(const _bstr_t&) const override { return false; }

    std::vector<MethodId> called;
};

// The texts of the model's message keys, with placeholders where the model fills them in.
inline void InstallModelTexts()
{
    // The fixtures call this from SetUp, so the same keys are added again before each of their
    // tests.
    CLanguageSupportImpl& language = GetLanguageSupport();
    // The placeholders take the lower and then the upper bound, already formatted as text: 0 and
    // 255 give "Value must lie between 0 and 255". Tests compare the finished sentence, so a
    // change of wording here has to be made in their expectations too.
    language.AddText(L"EDMERROR_ENGINEERING_VALUE_OUT_OF_RANGE_FORMATTED", L"Value must lie between %s and %s");
    // No placeholders: the integer tests expect this text, unchanged, in the range_error that a
    // wrapper's setter throws.
    language.AddText(L"EDMERROR_ENGINEERING_VALUE_OUT_OF_RANGE", L"Value out of range");
    language.AddText(L"EDMERROR_INVALID_NUMBER_FORMAT", L"Not a number");
    language.AddText(L"PARAMETER_ID_NOT_FOUND", L"Parameter %d not found");
    language.AddText(L"PARAMETER_ID_DUPLICATE", L"Parameter %d added twice");
    language.AddText(L"UNKNOWN_VIRTUAL_MEMORY", L"Unknown data set");
    language.AddText(L"DATATYPE_UNSUPPORTED_OPERATION", L"Operation not supported");
    language.AddText(L"DATATYPE_NOT_SUPPORTED", L"Type not supported");
    language.AddText(L"COLLECTION_DUPLICATE_PARAMETER", L"Member added twice");
    language.AddText(L"COLLECTION_PARAMETER_NOT_FOUND", L"Member not found");
    language.AddText(L"ENUMPARAMETER_EMPTY_STRING", L"Empty value");
    language.AddText(L"ENUMPARAMETER_VALUE_NOT_DEFINED", L"Value not defined");
    language.AddText(L"ENUMPARAMETER_INVALID_VALUE", L"Invalid value");
    language.AddText(L"EDMERROR_ENGINEERING_VALUE_STRING_LENGTH_EXCEEDED", L"At most %d");
    language.AddText(L"EDMERROR_INVALID_PACKED_ASCII_STRING", L"Invalid packed ASCII");
    language.AddText(L"EDMERROR_INVALID_PACKED_ASCII_STRING_LENGTH", L"Invalid packed ASCII length");
    language.AddText(L"EDMERROR_INVALID_ASCII_STRING", L"Invalid ASCII");
    language.AddText(L"EDMERROR_INVALID_BIT_STRING_FORMAT", L"Invalid bit string");
    language.AddText(L"FF_OCTET_PARAMETER_INVALID_FORMAT", L"Invalid octets");
    language.AddText(L"DATEPARAMETER_INVALID_DATE_FORMAT", L"Invalid date");
    language.AddText(L"DATETIME_PARAMETER_INVALID_FORMAT_DAYOFMONTH", L"Invalid day");
    language.AddText(L"DATETIME_PARAMETER_INVALID_FORMAT_MONTH", L"Invalid month");
    language.AddText(L"DATETIME_PARAMETER_INVALID_FORMAT_YEAR", L"Invalid year");
    language.AddText(L"HartTimeParameter_INVALID_TIME_FORMAT", L"Invalid time");
}

// Sets the process time zone (TZ) for one scope and restores the previous one.
class ScopedTimeZone {
public:
    // Copies the old value before setenv, which may invalidate the string that getenv returned.
    // The zone belongs to the whole process, so threads that use local time must not run
    // alongside, and nested scopes must end in reverse order.
    explicit ScopedTimeZone(const char* zone)
    {
        const char* previous = std::getenv("TZ");
        // An unset TZ is not the same as an empty one, so this flag decides whether the destructor
        // sets the old text or removes the variable.
        m_hadZone = previous != nullptr;
        m_previous = previous != nullptr ? previous : "";
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_hadZone) {
            setenv("TZ", m_previous.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        // Without this call the C library could go on using the zone it read for the scope that is
        // ending.
        tzset();
    }
    // A copy would restore the zone a second time, possibly after another scope had set its own.
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool m_hadZone = false;
    std::string m_previous;
};

// Zones east and west of UTC, both with summer time, written as POSIX rules so that no zone
// database is needed.
inline const char* const kZonesWithSummerTime[] = {"CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0"};

// Returns a copy, so bytes taken before a change can still be compared after it.
inline std::vector<BYTE> BufferBytes(const CBinaryBuffer& buffer)
{
    return std::vector<BYTE>(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

// What storing an engineering value into a numeric parameter left: the answer and message, the
// value's bytes and the rejected input.
struct NumericOutcome {
    // The setter's own answer, while rejected below is what the parameter remembers afterwards;
    // they are separate questions.
    bool stored = false;
    std::wstring message;
    std::vector<BYTE> bytes;
    bool rejected = false;
    std::wstring rejectedText;
    // Compares every field, so one added later takes part without further work.
    bool operator==(const NumericOutcome&) const = default;
};
// Lets GoogleTest print a failed comparison in readable form, for example: refused "Not a number"
// bytes 165 165 rejected "abc".
inline std::ostream& operator<<(std::ostream& out, const NumericOutcome& outcome)
{
    out << (outcome.stored ? "stored" : "refused") << " \"" << _bstr_t(outcome.message).utf8() << "\" bytes";
    // A BYTE would be written as a character; the cast prints 0xA5 as 165.
    for (BYTE byte : outcome.bytes)
        out << ' ' << static_cast<int>(byte);
    return out << (outcome.rejected ? " rejected \"" + _bstr_t(outcome.rejectedText).utf8() + "\"" : "");
}
// The answer and the message come from the caller because they belong to the call; the rest is
// read from the parameter as it is now. Call it right after the store, before anything else
// changes the value.
inline NumericOutcome OutcomeOf(CNumericParameter& parameter, bool stored, const _bstr_t& message)
{
    const BYTE* data = parameter.GetValueWrapper()->GetData();
    // The values must follow the order of the fields in NumericOutcome.
    return NumericOutcome{stored, message.wstr(), std::vector<BYTE>(data, data + parameter.GetSize()),
                          parameter.IsInputRejected(), parameter.GetRejectedInputText().wstr()};
}
// The value typed as the text that prints it exactly (which is how defaults were applied), or
// given as the number; the value's bytes are overwritten with a pattern first.
inline NumericOutcome StoreEngineering(CNumericParameter& parameter, double value, bool asText)
{
    // With this pattern in place, a refused value shows as bytes of 0xA5; over zeros it could not
    // be told from a stored 0.
    const std::vector<BYTE> pattern(parameter.GetSize(), 0xA5);
    parameter.SetData(pattern.data());
    _bstr_t message(L"");
    // Both routes must come to the same result; only the form in which the value enters differs.
    const bool stored = asText ? parameter.SetFromEngineeringValue(CConversions::to_string(value), message)
                               : parameter.SetFromEngineeringNumber(value, message);
    return OutcomeOf(parameter, stored, message);
}

} // namespace model_test
