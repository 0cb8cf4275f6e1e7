// Doubles for the tests of the method runtime: controls that record the notifications and can be
// told which ProgIDs are registered, a UI service that records its value-age limits, a data set
// with one parameter of each value type a method page or an assignment handles, methods whose
// body the test writes, and the language texts of the pages (each key mapped to itself).
#pragma once

#include "DeviceModel/methods/HARTMethodBase.h"
#include "DeviceModel/methods/HARTMethodEnvironment.h"
#include "DeviceModel/methods/MethodRun.h"
#include "DeviceModel/parameters/BitEnumParameter.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/MethodVariableVM.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/Parameters.h"
#include "DeviceModel/parameters/StringParameter.h"
#include "DeviceModel/parameters/VirtualMemory.h"
#include "DeviceModel/uidescription/UIServiceBase.h"
#include "dtmframework/HART/HartBaseLibraryInterfaces.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/base/UIManager.h"
#include "dtmframework/foundation/CommonServices.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"
#include "tools/testframe/MethodPageScript.h"

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace method_test {

// One recorded notification. The target is the ProgID it was sent to, or "*" when it went to all
// controls.
struct Note {
    std::wstring target;
    LONG code;
    std::wstring text;
};

// Notifications are recorded and handed to the hook on the sender's thread; controls count as
// registered as the test says (all of them unless told otherwise).
class PageUIManager : public CUIManager {
public:
    // Does not call the base class, so no real control is reached and the record is the whole
    // effect, apart from the hook.
    void NotifyControl(const _bstr_t& progId, LONG code, const _bstr_t& text) override
    {
        Add({progId.wstr(), code, text.wstr()});
    }
    void NotifyAll(LONG code, const _bstr_t& text) override { Add({L"*", code, text.wstr()}); }
    bool HasControls() override
    {
        // As long as Register has not been called this is true although the set is empty. Register
        // with an empty set turns it to false, which is how a test gets an environment without
        // controls.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_all || !m_registered.empty();
    }
    bool IsControlRegistered(const _bstr_t& progId, LONG) override
    {
        // The second argument is ignored: a ProgID counts as registered for any value of it.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_all || m_registered.count(progId.wstr()) != 0;
    }
    // From now on only these ProgIDs count as registered.
    void Register(std::set<std::wstring> progIds)
    {
        // Both members change under one lock, so a method asking from another thread sees either
        // the old state or the new one. A further call replaces the set and does not add to it.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_all = false;
        m_registered = std::move(progIds);
    }

    std::vector<Note> Notes() const
    {
        // Returns a copy made under the lock, so a caller can go through it while other threads go
        // on sending.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_notes;
    }
    std::vector<std::wstring> Texts(LONG code) const
    {
        // Takes no lock of its own: Notes locks the mutex, which is not recursive, so holding it
        // here would block for good. Targets follows the same rule.
        std::vector<std::wstring> texts;
        for (const Note& note : Notes())
            if (note.code == code)
                texts.push_back(note.text);
        return texts;
    }
    std::vector<std::wstring> Targets(LONG code) const
    {
        std::vector<std::wstring> targets;
        for (const Note& note : Notes())
            if (note.code == code)
                targets.push_back(note.target);
        return targets;
    }
    void Clear()
    {
        // Drops the notes but keeps the registered ProgIDs and the hook, so a test can clear
        // between two steps without setting up again.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_notes.clear();
    }

    // Runs for every notification, on the sender's thread, after it was recorded.
    std::function<void(const Note&)> onNote;

private:
    void Add(Note note)
    {
        {
            // The inner block releases the lock before the hook runs. A hook can therefore call
            // Notes, Clear or Register; with the lock still held, each of them would deadlock. The
            // note is copied into the list and not moved, because the hook still needs it.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_notes.push_back(note);
        }
        if (onNote)
            onNote(note);
    }

    mutable std::mutex m_mutex;
    std::vector<Note> m_notes;
    std::set<std::wstring> m_registered;
    bool m_all = true;
};

// A UI service that records each value-age limit it is given.
class AgeLimitUIService : public CUIServiceBase {
public:
    explicit AgeLimitUIService(IParameters* parameters)
        : CUIServiceBase(parameters, nullptr, nullptr, nullptr, nullptr, nullptr)
    {
    }
    _bstr_t GetLayoutDescription(CUserInfo*, const _bstr_t&, LONG) override { return _bstr_t(L""); }
    _bstr_t GetMenuLayoutDescription(CUserInfo*, const _bstr_t&, LONG, LONG) override { return _bstr_t(L""); }
    void SetValueAgeLimit(LONG seconds) override
    {
        // Recorded before it is passed on, so the list keeps the order of the calls, repeated
        // values included, and the base class still gets to apply the limit.
        limits.push_back(seconds);
        CUIServiceBase::SetValueAgeLimit(seconds);
    }
    std::vector<LONG> limits;
};

// Ids of the parameters of the method data set.
enum : LONG {
    // The tests also use some of these numbers as literal tags, such as "108" for kFloat and
    // "4294967042" for kNegativeId. Changing a number here means changing those texts as well.
    kUInt8 = 100,
    kUInt16 = 101,
    kUInt24 = 102,
    kUInt32 = 103,
    kInt8 = 104,
    kInt16 = 105,
    kInt24 = 106,
    kInt32 = 107,
    kFloat = 108,
    kDouble = 109,
    kEnum8 = 110,
    kEnum16 = 111,
    kAscii = 112,
    kSecret = 113,
    kOtherFloat = 114,
    kNegativeId = -254,
    kDeviceStatus = -256,
};

// Every text a page or a method of the tests shows, each key mapped to itself.
inline void InstallIdentityTexts()
{
    // Each text equals its key, so a test can expect the key in a page without depending on a
    // translation. A page text under a key that is not listed needs an entry here first. Calling
    // this again is allowed and puts changed captions back.
    static const wchar_t* const keys[] = {L"METHOD_LABEL_OK",
                                          L"METHOD_LABEL_CANCEL",
                                          L"DELAY_FOR_BUILTIN",
                                          L"METHOD_START_NO_HELP_AVAILABLE",
                                          L"METHOD_START_SCREEN_NOTE",
                                          L"DISPLAY_DEVICE_STATUS",
                                          L"INFO",
                                          L"WARNING",
                                          L"ERROR",
                                          L"NORMAL",
                                          L"MAINTENANCE_REQUIRED",
                                          L"OUT_OF_SPECIFICATION",
                                          L"FUNCTION_CHECK",
                                          L"FAILURE",
                                          L"NO_EFFECT",
                                          L"lCancel",
                                          L"lOk",
                                          L"lYes",
                                          L"lNo",
                                          L"lAbort",
                                          L"lRetry",
                                          L"lContinue",
                                          L"lBack",
                                          L"BUTTON_LABEL_CLOSE",
                                          L"UNKNOWN_VALUE",
                                          L"TEST_METHOD",
                                          L"TEST_ABORT_METHOD",
                                          L"Off",
                                          L"On",
                                          L"Low",
                                          L"High",
                                          L"Ten",
                                          L"UInt8_Label",
                                          L"Float_Label",
                                          L"Secret_Label",
                                          L"Bit_Low_Battery",
                                          L"Bit_Failure",
                                          L"Bit_More_Status",
                                          L"Bit_Warning",
                                          L"Bit_Unclassified"};
    for (const wchar_t* key : keys)
        GetLanguageSupport().AddText(_bstr_t(key), _bstr_t(key));
    // These three differ from their keys because they are format strings: the code number or the
    // two parts of the message are filled into them, which a plain key would leave no room for.
    GetLanguageSupport().AddText(_bstr_t(L"COMMUNICATION_UNKOWN_RESPONSE_CODE"), _bstr_t(L"Unknown response code %d"));
    GetLanguageSupport().AddText(_bstr_t(L"COMMUNICATION_UNKOWN_COMMAND_DESCRIPTION"), _bstr_t(L"Unknown command %d"));
    GetLanguageSupport().AddText(_bstr_t(L"HART_COMMUNICATION_SERVICE_RESPONSE_CODE_MESSAGE_ZELK"), _bstr_t(L"%s: %s"));
}

// One online data set with a parameter of each kind the pages and assignments handle.
class MethodDataSet {
public:
    MethodDataSet()
    {
        InstallIdentityTexts();
        // The factory puts what it creates into the online data set. The offline one stays empty
        // and merely takes its place in parameters.
        CParameterFactory factory(&online, &common);
        factory.CreateNumericParameter(kUInt8, _bstr_t(L"uint8"), 10)->SetLabel(_bstr_t(L"UInt8_Label"));
        factory.CreateNumericParameter(kUInt16, _bstr_t(L"uint16"), 11);
        factory.CreateNumericParameter(kUInt24, _bstr_t(L"uint24"), 12);
        factory.CreateNumericParameter(kUInt32, _bstr_t(L"uint32"), 13);
        factory.CreateNumericParameter(kInt8, _bstr_t(L"int8"), 18);
        factory.CreateNumericParameter(kInt16, _bstr_t(L"int16"), 19);
        factory.CreateNumericParameter(kInt24, _bstr_t(L"int24"), 20);
        factory.CreateNumericParameter(kInt32, _bstr_t(L"int32"), 21);
        factory.CreateNumericParameter(kFloat, _bstr_t(L"float"), 50)->SetLabel(_bstr_t(L"Float_Label"));
        factory.CreateNumericParameter(kDouble, _bstr_t(L"double"), 51);
        factory.CreateNumericParameter(kOtherFloat, _bstr_t(L"otherFloat"), 50);
        CEnumParameter* enum8 = factory.CreateEnumParameter(kEnum8, _bstr_t(L"write_protect"), 60);
        // The cast is not checked at run time. It holds as long as the factory creates a
        // CEnum8Parameter for the type given above, so the type and the cast have to be changed
        // together; the 16-bit enumeration below depends on the same match.
        static_cast<CEnum8Parameter*>(enum8)->AddPossibleValue(0, _bstr_t(L"Off"), _bstr_t(L""));
        static_cast<CEnum8Parameter*>(enum8)->AddPossibleValue(1, _bstr_t(L"On"), _bstr_t(L""));
        CEnumParameter* enum16 = factory.CreateEnumParameter(kEnum16, _bstr_t(L"reset_mode"), 61);
        static_cast<CEnum16Parameter*>(enum16)->AddPossibleValue(1, _bstr_t(L"Low"), _bstr_t(L""));
        static_cast<CEnum16Parameter*>(enum16)->AddPossibleValue(10, _bstr_t(L"Ten"), _bstr_t(L""));
        // 300 does not fit into 8 bits, so this value tells a 16-bit enumeration from one cut down
        // to a byte, where it would become 44.
        static_cast<CEnum16Parameter*>(enum16)->AddPossibleValue(300, _bstr_t(L"High"), _bstr_t(L""));
        factory.CreateStringParameter(kAscii, _bstr_t(L"ascii"), 81, 8);
        factory.CreateNumericParameter(kSecret, _bstr_t(L"pin"), 11)->SetLabel(_bstr_t(L"Secret_Label"));
        online.GetPrimitiveParameter(kSecret)->SetSecret(true);
        factory.CreateNumericParameter(kNegativeId, _bstr_t(L"negative"), 10);
        CBitEnumParameter* status = factory.CreateBitEnumParameter(kDeviceStatus, _bstr_t(L"DeviceStatus"), 70);
        status->AddBit(0x01, _bstr_t(L"Bit_Low_Battery"), _bstr_t(L""));
        status->AddBit(0x80, _bstr_t(L"Bit_Failure"), _bstr_t(L""));
        status->AddBit(0x10, _bstr_t(L"Bit_More_Status"), _bstr_t(L""));
        status->AddBit(0x40, _bstr_t(L"Bit_Warning"), _bstr_t(L""));
        status->AddBit(0x02, _bstr_t(L"Bit_Unclassified"), _bstr_t(L""));
        // The class decides how a status page shows a set bit: class 1 gives a WARNING line, as
        // for 0x01 and 0x40. Class 9 is on purpose none that a page has a heading for, so 0x02
        // yields no line.
        status->SetBitStatusClass(0x01, 1);
        status->SetBitStatusClass(0x80, 2);
        status->SetBitStatusClass(0x10, 0);
        status->SetBitStatusClass(0x40, 1);
        status->SetBitStatusClass(0x02, 9);
        parameters.AddDataSet(&offline, 1);
        parameters.AddDataSet(&online, 2);
        // Comes after both data sets were added, since 2 is the number under which the online one
        // was registered just above.
        parameters.SetActiveDataSet(2);
    }

    CPrimitiveParameter* Parameter(LONG id) { return online.GetPrimitiveParameter(id); }
    std::wstring Value(LONG id) { return Parameter(id)->GetEngineeringValue().wstr(); }
    void Set(LONG id, const wchar_t* text)
    {
        // Throws instead of using a test macro, so it also works in a fixture's constructor, and a
        // test does not go on with a value that was never set.
        _bstr_t error;
        if (!Parameter(id)->SetFromEngineeringValue(_bstr_t(text), error))
            throw std::runtime_error("the test value was refused");
    }

    // The order of the members matters: online is given the address of common, and parameters
    // keeps working with both data sets. Members are destroyed in reverse order, so parameters
    // goes first and common outlives online.
    Testing::ScopedCapturingLogger logger;
    CCommonServices common;
    CVirtualMemory online{nullptr, &common, _bstr_t(L"OnlineParameters"), true};
    CVirtualMemory offline{nullptr, nullptr, _bstr_t(L"OfflineParameters"), false};
    CParameters parameters;
};

// The environment of methods over the data set, with the recording controls.
class MethodBench : public MethodDataSet {
public:
    // The UI service is handed over in the constructor body because it is declared after the
    // environment and does not exist yet when the environment is built.
    MethodBench() { environment.SetUIService(&uiService); }

    PageUIManager ui;
    // Has to stand between ui and environment: it takes the address of the first and is passed to
    // the second. The recording controls reach a method by this path, from the environment through
    // the bundle to ui.
    CBaseLibraryInterfaces bundle{nullptr, &ui, _bstr_t(L"./"), nullptr, nullptr, nullptr, nullptr, nullptr};
    CMethodEnvironment environment{&bundle, &parameters, nullptr, &common, nullptr};
    AgeLimitUIService uiService{&parameters};
};

// A HART method whose body the test writes.
class TestMethod : public CHARTMethodBase {
public:
    using Body = std::function<void(TestMethod&)>;
    TestMethod(CMethodEnvironment* environment, LONG id, const wchar_t* name, Body body,
               const wchar_t* label = L"TEST_METHOD", bool workingCopy = false)
        : CHARTMethodBase(environment, id, _bstr_t(name), _bstr_t(label), _bstr_t(L""), workingCopy),
          m_body(std::move(body))
    {
        // Set in the constructor, so a test that is about the start screen turns it on again after
        // creating the method.
        SetShowStartScreen(false);
    }
    _bstr_t DoExecute(const _bstr_t&, IMethod*) override
    {
        // Counted before the body runs, so a body that throws still counts as a run. An empty body
        // is allowed and makes a method that just returns an empty text.
        ++runs;
        if (m_body)
            m_body(*this);
        return _bstr_t(L"");
    }
    // A plain int without a lock: when the method runs on another thread, read it after that run
    // has ended.
    int runs = 0;

private:
    Body m_body;
};

// The page with its Response filled in as a control fills it.
inline std::wstring Answer(const std::wstring& page, const std::wstring& clicked,
                           const std::vector<testframe::PageValue>& values = {})
{
    // Returns a new text and leaves the page as it is, so one page text can serve for several
    // answers. Values are given as pairs of tag and text, such as "108" and "2.25"; without any,
    // the answer differs from the page by the clicked text.
    return testframe::FillMethodPage(page, &clicked, values);
}

} // namespace method_test
