// The edit-session operations of the controls against the core and the simulated transmitter: which
// are done at once and which queued (with the queue limit, the shut-down and the one-at-a-time
// rules), the close question, the access states, values and HART commands of a control, and the
// pre- and post-edit actions with the page the controls show meanwhile.
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "DeviceModel/uidescription/MenuBuilder.h"
#include "DeviceModel/uidescription/MenuItem.h"
#include "dtmcore/tests/CoreWorkerTestSupport.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using core_test::CoreFixture;
using core_test::Notification;

// The name under which notifications reach the online control; those addressed to every control
// carry * instead.
constexpr const wchar_t* kOnline = L"ZELK_HART_PELTO_Online.UICtrl";
// A parameter id. The operations receive it as text, so the tests below pass it as "511".
constexpr LONG kDescriptor = 511;
constexpr LONG kFactoryAccess = 80001;

// Looks at every queued request and keeps what it saw; removes none.
class QueueSnapshot : public Threading::CPredicateBase<CommandRequest> {
public:
    // Copies the fields rather than keeping the pointer, as the request belongs to the queue and
    // may be handled and gone before the test looks at it.
    struct Entry {
        LONG type, operation, parameterId;
        std::wstring text;
    };
    // The vector belongs to the caller. The call operator is const, yet can still add entries
    // through the reference.
    explicit QueueSnapshot(std::vector<Entry>& entries) : m_entries(entries) {}
    bool operator()(CommandRequest* request) const override
    {
        m_entries.push_back({request->m_type, request->m_operation, request->m_parameterId, request->m_text.wstr()});
        // False tells the queue to keep the request, which turns a removal into a plain walk over
        // all entries.
        return false;
    }

private:
    std::vector<Entry>& m_entries;
};

// Adds to the shared fixture a gate that holds the worker, helpers that call an operation and
// check its result, and views of the queue and of the logged events. Tests of queueing hold the
// worker first; tests of handling let it run and use Drain.
class CoreEditSessionOperationsTest : public CoreFixture {
protected:
    CoreEditSessionOperationsTest()
    {
        GetLanguageSupport().AddText(L"OFFLINEUI_MSGBOX_TITLE", L"Offline");
        GetLanguageSupport().AddText(L"OFFLINEUI_ASK_USER_CLOSE_UI_V11", L"Apply the edits?");
        GetLanguageSupport().AddText(L"ONLINE_UI_OPENED_WHILE_BEING_OFFLINE_TITLE", L"Online");
        GetLanguageSupport().AddText(L"ONLINE_UI_OPENED_WHILE_BEING_OFFLINE_MESSAGE", L"%s is offline.");
        GetLanguageSupport().AddText(L"DTMCOREIMPL_EDITACTION_RUN", L"  The action runs ...  ");
        GetLanguageSupport().AddText(L"POSTEDIT_ACTION_DEVICE_DISCONNECT", L"No device for the action.");
        m_core.m_state = DtmStateOnline;
        // 1 is the state of a passed identity check, so a test begins as with the expected device
        // already recognised. Tests about the check itself set it back to 0.
        m_core.SetIdentityCheckState(1);
        m_core.m_onFunctionFinished = [gate = m_gate](const std::wstring& id) {
            if (id == L"gate")
                gate.wait();
        };
    }
    ~CoreEditSessionOperationsTest() override
    {
        // Opening before stopping matters: the worker may still wait in the gate and could not end
        // there.
        Open();
        m_core.StopWorker();
    }
    // The worker waits inside a request of its own until Open: what is posted meanwhile stays queued.
    void Hold()
    {
        ASSERT_TRUE(m_core.StartWorker());
        ASSERT_TRUE(m_core.PostRequest(new CommandRequest(CommandRequestType::PrepareOnline, _bstr_t(L"gate"))));
        ASSERT_TRUE(m_log.WaitFor(L"functionFinished gate"));
        // Drops the events of the gate request, so that what a test finds in the log comes from
        // its own calls.
        m_log.Clear();
    }
    void Open()
    {
        if (!m_opened) {
            m_opened = true;
            m_release.set_value();
        }
    }
    // Posts a marker request and waits until it is reported finished, by which time the work
    // queued ahead of it is done. Give each call in a test its own id, so that an earlier marker's
    // event cannot be taken for this one. The marker is itself a PrepareOnline request; a test
    // that must not trigger an online preparation needs another marker.
    void Drain(const std::wstring& id)
    {
        ASSERT_TRUE(m_core.PostRequest(new CommandRequest(CommandRequestType::PrepareOnline, _bstr_t(id.c_str()))));
        ASSERT_TRUE(m_log.WaitFor(L"functionFinished " + id));
    }
    HRESULT Call(LONG uiKind, LONG operation, const std::wstring& text, bool& result)
    {
        // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a call that leaves its result
        // unset is noticed by the check below.
        VARIANT_BOOL answer = 7;
        const HRESULT hr = m_core._ManageEditSession(uiKind, operation, _bstr_t(text.c_str()), &answer);
        EXPECT_TRUE(answer == VARIANT_TRUE || answer == VARIANT_FALSE);
        result = answer == VARIANT_TRUE;
        return hr;
    }
    // For calls that must return S_OK; the value handed back is the operation's own result. A
    // false does not always mean refusal: operations 18 and 19 answer false after doing their work
    // too.
    bool Session(LONG uiKind, LONG operation, const std::wstring& text = L"")
    {
        bool result = false;
        EXPECT_EQ(Call(uiKind, operation, text, result), S_OK) << operation << " " << text;
        return result;
    }
    std::vector<QueueSnapshot::Entry> Queued()
    {
        std::vector<QueueSnapshot::Entry> entries;
        // The predicate accepts nothing, so the queue stays as it is and the entries come out in
        // queue order.
        m_core.RemoveQueued(QueueSnapshot(entries));
        return entries;
    }
    std::vector<LONG> QueuedOperations()
    {
        std::vector<LONG> operations;
        for (const auto& entry : Queued())
            operations.push_back(entry.operation);
        return operations;
    }
    // The notifications and messages, without the state updates and the values' data status.
    std::vector<std::wstring> ControlEvents() const
    {
        std::vector<std::wstring> events;
        // An event reads "notify", target, code, text. Dropped are those containing code 100 and
        // those to all controls with code 1. The blank after the 1 matters: "notify * 1600 ..."
        // does not start with "notify * 1 " and is kept.
        for (const std::wstring& event : m_log.Events())
            if ((event.rfind(L"notify ", 0) == 0 && event.find(L" 100 ") == std::wstring::npos &&
                 event.rfind(L"notify * 1 ", 0) != 0) ||
                event.rfind(L"error ", 0) == 0 || event.rfind(L"dialog ", 0) == 0)
                events.push_back(event);
        return events;
    }
    // Data set 1 holds the offline values and 2 the online values.
    IVirtualMemory& DataSet(LONG id) { return *m_core.Model().GetParameters()->GetDataSet(id); }

    std::promise<void> m_release;
    // Initialised from the promise above, so the two declarations must keep their order.
    std::shared_future<void> m_gate = m_release.get_future().share();
    bool m_opened = false;
};

TEST_F(CoreEditSessionOperationsTest, EachOperationIsDoneAtOnceQueuedOrOnceForAll)
{
    // With the worker held nothing leaves the queue, and each expected list below shows the effect
    // of the calls alone.
    Hold();
    struct Case {
        LONG uiKind;
        LONG operation;
        const wchar_t* text;
        bool result;
        std::vector<LONG> queued; // the operations queued after the call, in queue order
    };
    // The rows build on one another, so their order counts. Operations 0 and 30 go to the front:
    // {22, 1} becomes {0, 22, 1}, and later 30 stands before 0. The others join at the end.
    // Repeating 0, 31 or 21 adds nothing, even from another kind of control. Operation 6 of kind 0
    // takes the waiting 4 away, while the same operation of kind 1 is queued.
    const Case cases[] = {
        {0, 22, L"", true, {22}},
        {0, 1, L"x", true, {22, 1}},
        {0, 1, L"CancelConsistencyUpload", false, {22, 1}},
        {0, 2, L"", false, {22, 1}},
        {0, 3, L"", false, {22, 1}},
        {0, 0, L"", true, {0, 22, 1}},
        {2, 0, L"", true, {0, 22, 1}}, // the online access is prepared once for all controls
        {0, 31, L"", true, {0, 22, 1, 31}},
        {2, 31, L"", true, {0, 22, 1, 31}},
        {0, 21, L"", true, {0, 22, 1, 31, 21}},
        {0, 21, L"", true, {0, 22, 1, 31, 21}},
        {0, 30, L"", true, {30, 0, 22, 1, 31, 21}},
        {0, 4, L"120", true, {30, 0, 22, 1, 31, 21, 4}},
        {0, 6, L"", true, {30, 0, 22, 1, 31, 21}}, // an online kind's reads are removed at once
        {1, 6, L"", true, {30, 0, 22, 1, 31, 21, 6}},
        {0, 42, L"", true, {30, 0, 22, 1, 31, 21, 6, 42}},
        {0, 12, L"<ListOfControls/>", false, {30, 0, 22, 1, 31, 21, 6, 42}},
        {0, 13, L"511", false, {30, 0, 22, 1, 31, 21, 6, 42}}, // no post-edit action
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Session(c.uiKind, c.operation, c.text), c.result) << c.operation << " " << c.text;
        EXPECT_EQ(QueuedOperations(), c.queued) << c.operation << " " << c.text;
    }
    // Set by the queued operation 0, before the worker has begun with it.
    EXPECT_TRUE(m_core.EditSessionRunning());
    EXPECT_TRUE(ControlEvents().empty());
}

TEST_F(CoreEditSessionOperationsTest, AWriteTakesTheParameterOfItsTextWithItsOnlineValue)
{
    Hold();
    _bstr_t message;
    // Gives the online data set a value to write; the call below passes just the parameter's id.
    ASSERT_TRUE(DataSet(2).GetPrimitiveParameter(kDescriptor)->SetFromEngineeringValue(L"TANK 9", message));
    EXPECT_TRUE(Session(0, 5, L"511"));
    EXPECT_FALSE(Session(0, 5, L"80001")) << "a DTM-local value is not written to the device";
    EXPECT_FALSE(Session(0, 5, L"4000000")) << "no such parameter";
    const auto queued = Queued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].operation, 5);
    EXPECT_EQ(queued[0].parameterId, kDescriptor);
    // The value was read from the online data set when the call was made, so a later change there
    // would not alter this queued text.
    EXPECT_EQ(queued[0].text, L"TANK 9");
    Open();
    Drain(L"written");
    ASSERT_FALSE(m_device.Commands().empty());
    // Command 18 is the last exchange, so the marker request behind the write sent nothing further
    // to the device.
    EXPECT_EQ(m_device.Commands().back(), 18);
}

TEST_F(CoreEditSessionOperationsTest, AFullQueueRefusesWhatWouldBeQueuedButNotWhatIsDoneAtOnce)
{
    Hold();
    // Twenty requests fill the queue. Operation 11 suits this because repeated calls are queued
    // each time, unlike 0, 21 or 31.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(Session(0, 11)) << i;
    EXPECT_FALSE(Session(0, 22));
    EXPECT_FALSE(Session(0, 31));
    EXPECT_FALSE(Session(0, 0));
    // A refused operation 0 must not leave the session marked as running, or later starts would be
    // taken for repetitions and not queued.
    EXPECT_FALSE(m_core.EditSessionRunning());
    EXPECT_EQ(m_core.QueuedCount(), 20);
    // The access states are done at once, queue or no queue.
    EXPECT_FALSE(Session(0, 18, L"0"));
    // The operation answered false, as it does when it succeeds; the two notifications are the
    // proof that it was carried out.
    EXPECT_EQ(ControlEvents(),
              (std::vector<std::wstring>{Notification(kOnline, 133, L"0"), Notification(kOnline, 130, L"1005002")}));
    Open();
    // Drain has to post a request, which a full queue would refuse, so the queue is emptied first,
    // with a limit of 1000 times 10 ms. An empty queue still says nothing about the request being
    // handled at that moment, hence the Drain afterwards.
    for (int i = 0; i < 1000 && m_core.QueuedCount() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Drain(L"emptied");
    m_device.ClearRequests();
    EXPECT_TRUE(Session(0, 31)) << "the refused cycle left nothing pending";
    Drain(L"dashboard");
    // The exact order of the cycle's commands. No command 0 comes first, since the fixture starts
    // with the identity check passed.
    EXPECT_EQ(m_device.Commands(), (std::vector<int>{50, 150, 15, 9}));
}

TEST_F(CoreEditSessionOperationsTest, WhileShuttingDownNothingIsDoneOrQueued)
{
    m_core.Callback_PrepareToRelease();
    // A mixture on purpose: 0, 22 and 31 would be queued, while 2, 14, 18 and 20 are done on the
    // caller's thread. The shut-down has to stop both sorts.
    for (LONG operation : {0, 2, 14, 18, 20, 22, 31}) {
        EXPECT_FALSE(Session(0, operation, L"")) << operation;
    }
    EXPECT_FALSE(m_core.IsWorkerRunning()) << "no worker is started for it";
    EXPECT_TRUE(ControlEvents().empty());
    const auto records = m_logger.Records();
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const Testing::LogRecord& record) {
        return record.location.find(L"CDTMCoreImpl::_ManageEditSession - shutting down!!!") != std::wstring::npos;
    }));
}

TEST_F(CoreEditSessionOperationsTest, AWorkerThatDoesNotStartRefusesTheSession)
{
    m_core.m_refuseWorkerStart = true;
    // Preset to true, so that the false below must come from the call.
    bool result = true;
    EXPECT_EQ(Call(0, 22, L"", result), S_OK);
    EXPECT_FALSE(result);
    // The request must not stay behind in the queue without a worker to take it.
    EXPECT_EQ(m_core.QueuedCount(), 0);
    const auto records = m_logger.Records();
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const Testing::LogRecord& record) {
        return record.message.find(L"did not start") != std::wstring::npos;
    }));
}

TEST_F(CoreEditSessionOperationsTest, TheOnlineAccessOfAnOfflineDtmTellsTheUserAndCanBeAskedAgain)
{
    m_core.m_state = DtmStateConfigured;
    ASSERT_TRUE(m_core.StartWorker());
    // True means that the request was queued. That the DTM is offline comes to light when the
    // worker handles it, and the user is told then.
    EXPECT_TRUE(Session(0, 0));
    Drain(L"offline");
    // The failed start ends the session; were it still marked as running, the second start below
    // would be taken for a repetition.
    EXPECT_FALSE(m_core.EditSessionRunning());
    const auto events = m_log.With(L"dialog ");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find(L"is offline."), std::wstring::npos) << events[0];
    EXPECT_NE(events[0].find(L"title=\"Online\""), std::wstring::npos) << events[0];

    // Once connected, the next control's start prepares the online access.
    m_core.m_state = DtmStateOnline;
    // The fixture starts with 1, under which no check would be needed; 0 makes the next online
    // access begin with command 0.
    m_core.SetIdentityCheckState(0);
    m_device.ClearRequests();
    EXPECT_TRUE(Session(2, 0));
    Drain(L"online");
    EXPECT_EQ(m_core.IdentityCheckState(), 1);
    EXPECT_FALSE(m_device.Commands().empty());
    EXPECT_EQ(m_device.Commands().front(), 0) << "the identity check";
}

TEST_F(CoreEditSessionOperationsTest, CancellingTheConsistencyUploadEndsTheRunningOnlineAccess)
{
    Hold();
    EXPECT_TRUE(Session(0, 0));
    EXPECT_TRUE(m_core.EditSessionRunning());
    EXPECT_FALSE(Session(0, 1, L"CancelConsistencyUpload"));
    EXPECT_FALSE(m_core.EditSessionRunning());
    // The cancel also withdraws the passed identity check, from 1 back to 0.
    EXPECT_EQ(m_core.IdentityCheckState(), 0);
    EXPECT_TRUE(Session(0, 0)) << "queued again";
    // The cancel leaves the request that was already queued in place and ends only the running
    // mark, so the new start adds a second 0.
    EXPECT_EQ(QueuedOperations(), (std::vector<LONG>{0, 0}));
}

TEST_F(CoreEditSessionOperationsTest, ACancelDuringTheIdentityCheckIsNotOverwrittenByItsResult)
{
    m_core.SetIdentityCheckState(0);
    // The device answers command 0 only once the control has cancelled.
    std::promise<void> asked;
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    bool first = true;
    // Runs on the worker's side, where it holds the first command 0 until the test has cancelled.
    // Later commands, including the identity check of the second start, are answered at once.
    m_device.SetResponder([&](int command, const std::vector<BYTE>& request, int& transaction) {
        if (command == 0 && first) {
            first = false;
            asked.set_value();
            answered.wait();
        }
        return m_image.Answer(command, request, transaction);
    });
    ASSERT_TRUE(m_core.StartWorker());
    EXPECT_TRUE(Session(0, 0));
    // Without this wait the cancel could come before the check has begun, and the case of a result
    // arriving after a cancel would not be tested.
    ASSERT_EQ(asked.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(Session(0, 1, L"CancelConsistencyUpload"));
    EXPECT_EQ(m_core.IdentityCheckState(), 0);
    answer.set_value();
    // Waits for the worker without another online preparation.
    ASSERT_TRUE(m_core.PostRequest(new CommandRequest(CommandRequestType::PublishTag, _bstr_t(L""))));
    // The marker is queued behind the online access, so its event shows that the worker has
    // finished with the late answer. The states below are checked only after that.
    ASSERT_TRUE(m_log.WaitFor(L"parameterChanged"));
    EXPECT_EQ(m_core.IdentityCheckState(), 0) << "the cancel stands: the next online access checks again";
    EXPECT_TRUE(m_log.With(core_test::Notification(L"*", 141, L"")).empty()) << "no consistency upload after it";
    EXPECT_FALSE(m_core.EditSessionRunning());

    EXPECT_TRUE(Session(0, 0)) << "the next start is queued";
    Drain(L"again");
    // Shows that the cancel left nothing blocked: a new start runs the check to its end and then
    // the upload.
    EXPECT_EQ(m_core.IdentityCheckState(), 1);
    EXPECT_FALSE(m_log.With(core_test::Notification(L"*", 141, L"")).empty()) << "the consistency upload follows";
}

TEST_F(CoreEditSessionOperationsTest, TheCloseQuestionTakesOverOrThrowsAwayTheEditsOnlyOnAnAnswer)
{
    struct Case {
        LONG answer;
        bool mayClose;
        const wchar_t* offlineValue; // after the question
        bool changesLeft;
    };
    // Yes takes EDITED over and leaves no open changes. No brings STORED back, also without open
    // changes. ResultNoButton counts as no decision: the window may not close and the edit stays
    // open.
    const Case cases[] = {
        {CUserDialog::ResultYes, true, L"EDITED", false},
        {CUserDialog::ResultNo, true, L"STORED", false},
        {CUserDialog::ResultNoButton, false, L"EDITED", true},
    };
    for (const Case& c : cases) {
        IVirtualMemory& offline = DataSet(1);
        _bstr_t message;
        ASSERT_TRUE(offline.GetPrimitiveParameter(kDescriptor)->SetFromEngineeringValue(L"STORED", message));
        // Makes STORED the committed value. Without this there would be no earlier state for the
        // answer No to return to.
        offline.GetBufferAdministration()->CommitWorkingCopy();
        BSTR error = nullptr;
        ASSERT_EQ(m_core.SetEngineeringValue(1, kDescriptor, _bstr_t(L"EDITED"), &error), S_OK);
        // The caller owns the returned string. SysFreeString accepts a null pointer, so no test
        // for it is needed.
        SysFreeString(error);
        // Makes sure that there is an edit to ask about, since without changes the question is not
        // put.
        ASSERT_TRUE(offline.GetBufferAdministration()->HasChanges());
        m_core.m_dialogAnswer = c.answer;
        m_log.Clear();
        EXPECT_EQ(Session(1, 14), c.mayClose) << c.answer;
        const auto dialogs = m_log.With(L"dialog ");
        ASSERT_EQ(dialogs.size(), 1u) << c.answer;
        EXPECT_NE(dialogs[0].find(L"Apply the edits?"), std::wstring::npos);
        EXPECT_NE(dialogs[0].find(L"buttonsYesNo"), std::wstring::npos);
        EXPECT_EQ(Value(1, kDescriptor), c.offlineValue) << c.answer;
        EXPECT_EQ(offline.GetBufferAdministration()->HasChanges(), c.changesLeft) << c.answer;
    }
    // Unchanged, or another user interface: nothing is asked.
    m_log.Clear();
    // The last case left its edit open; committing it brings about the unchanged state that the
    // next call needs.
    DataSet(1).GetBufferAdministration()->CommitWorkingCopy();
    EXPECT_TRUE(Session(1, 14));
    // User interface kind 0 may close without a question; the one above was asked for kind 1.
    EXPECT_TRUE(Session(0, 14));
    EXPECT_TRUE(m_log.With(L"dialog ").empty());
}

TEST_F(CoreEditSessionOperationsTest, TheAccessStatesComeFromTheGrantedLevelWhichATextMayOnlyLower)
{
    // The factory menu and the import and export menu of the online control.
    auto& menus = dynamic_cast<IMenuBuilder&>(*m_core.Model().GetUIService());
    // All three menus are created visible, so the checks below can tell that the operation hides
    // the ones that do not fit the level.
    menus.BeginLayout(kOnline, false);
    menus.BeginMenu(1005002, L"basic", L"{m_basic}", true, -1);
    menus.EndMenu();
    menus.BeginMenu(1005010, L"factory", L"{m_factory}", true, -1);
    menus.EndMenu();
    menus.BeginMenu(1005103, L"files", L"{m_files}", true, -1);
    menus.EndMenu();
    IMenuItem* factory = menus.FindMenuItem(1005010);
    IMenuItem* files = menus.FindMenuItem(1005103);
    ASSERT_NE(factory, nullptr);
    ASSERT_NE(files, nullptr);
    struct Case {
        BYTE granted;
        const wchar_t* text;
        std::vector<std::wstring> events;
    };
    const auto menu = [](const wchar_t* id) { return Notification(kOnline, 130, id); };
    // Level 1 shows menu 1005010 and level 2 shows 1005103. The text "0" or "false" lowers either
    // of them to the basic menu 1005002, but "1" cannot raise level 0. Level 3 gets the basic menu
    // as well, without an access notification before it.
    const Case cases[] = {
        {1, L"", {Notification(kOnline, 132, L"1"), menu(L"1005010")}},
        {1, L"1", {Notification(kOnline, 132, L"1"), menu(L"1005010")}},
        {1, L"true", {Notification(kOnline, 132, L"1"), menu(L"1005010")}},
        {1, L"0", {Notification(kOnline, 133, L"0"), menu(L"1005002")}},
        {0, L"1", {Notification(kOnline, 133, L"0"), menu(L"1005002")}},
        {0, L"", {Notification(kOnline, 133, L"0"), menu(L"1005002")}},
        {2, L"", {Notification(kOnline, 133, L"1"), menu(L"1005103")}},
        {2, L"1", {Notification(kOnline, 133, L"1"), menu(L"1005103")}},
        {2, L"false", {Notification(kOnline, 133, L"0"), menu(L"1005002")}},
        {3, L"", {menu(L"1005002")}},
    };
    for (const Case& c : cases) {
        // Written straight into the value. The way the controls use refuses this parameter, as the
        // next test shows.
        DataSet(2).GetPrimitiveParameter(kFactoryAccess)->GetValueWrapper()->SetUInt8(c.granted);
        m_log.Clear();
        EXPECT_FALSE(Session(0, 18, c.text));
        EXPECT_EQ(ControlEvents(), c.events) << int(c.granted) << " '" << c.text << "'";
        // The menu notification comes last and ends in its id, which has seven digits, so the last
        // seven characters give the menu shown, for example 1005010.
        const std::wstring shown = c.events.back().substr(c.events.back().size() - 7);
        EXPECT_EQ(factory->IsVisible(), shown == L"1005010") << int(c.granted) << " '" << c.text << "'";
        EXPECT_EQ(files->IsVisible(), shown == L"1005103") << int(c.granted) << " '" << c.text << "'";
    }
}

TEST_F(CoreEditSessionOperationsTest, NoControlGrantsItselfFactoryAccessOrChangesAReadOnlyValue)
{
    GetLanguageSupport().AddText(L"UISERVICE_READ_ONLY_PARAM", L"Read only.");
    constexpr LONG kDeviceType = 470;
    // Kept for comparison, as the device type has a value of its own that must survive the
    // attempts below.
    const std::wstring deviceType = Value(2, kDeviceType);
    // Every way a control sets a value: directly in either data set, and through ApplyData.
    for (LONG uiKind : {0L, 1L, 2L}) {
        SCOPED_TRACE(uiKind);
        for (LONG id : {kFactoryAccess, kDeviceType}) {
            BSTR refusal = nullptr;
            // S_OK comes with the refusal too; whether the value was accepted is told by the
            // returned text.
            EXPECT_EQ(m_core.SetEngineeringValue(uiKind, id, _bstr_t(L"2"), &refusal), S_OK);
            EXPECT_EQ(_bstr_t(refusal, false).wstr(), L"Read only.") << id;
        }
    }
    // Operation 19 also answers false when it has set a value, so this result alone proves little.
    // The values compared afterwards are what count.
    for (LONG operation : {15L, 19L})
        for (LONG id : {kFactoryAccess, kDeviceType})
            EXPECT_FALSE(Session(0, operation, L"<ApplyData parameterId='" + std::to_wstring(id) + L"' newValue='2'/>"))
                << operation;
    for (LONG dataSet : {1L, 2L}) {
        EXPECT_EQ(Value(dataSet, kFactoryAccess), L"0") << dataSet;
        EXPECT_EQ(Value(dataSet, kDeviceType), deviceType) << dataSet;
        // No open change either: a value that was set and is waiting to be taken over would show
        // here.
        EXPECT_FALSE(DataSet(dataSet).GetBufferAdministration()->HasChanges()) << dataSet;
    }
    m_log.Clear();
    EXPECT_FALSE(Session(0, 18));
    EXPECT_EQ(ControlEvents(),
              (std::vector<std::wstring>{Notification(kOnline, 133, L"0"), Notification(kOnline, 130, L"1005002")}))
        << "no access level was granted";

    // The device's table points are read only but for the table's own view, which sets the online
    // values for the table's transfer.
    constexpr LONG kTablePointY1 = 90033;
    BSTR refusal = nullptr;
    EXPECT_EQ(m_core.SetEngineeringValue(2, kTablePointY1, _bstr_t(L"42.5"), &refusal), S_OK);
    EXPECT_EQ(_bstr_t(refusal, false).wstr(), L"");
    // Compared as a number, so the check does not depend on how many decimals the text shows.
    EXPECT_EQ(std::stod(Value(2, kTablePointY1)), 42.5);
    refusal = nullptr;
    EXPECT_EQ(m_core.SetEngineeringValue(1, kTablePointY1, _bstr_t(L"42.5"), &refusal), S_OK);
    EXPECT_EQ(_bstr_t(refusal, false).wstr(), L"Read only.") << "not in the offline data set";
}

TEST_F(CoreEditSessionOperationsTest, AnOnlineValueFromApplyDataIsSetAndTakenOver)
{
    EXPECT_FALSE(Session(0, 19, L"<ApplyData parameterId='511' newValue='TANK &amp; CO'/>"));
    // The entity in the XML attribute has been resolved: &amp; arrives as a plain ampersand.
    EXPECT_EQ(Value(2, kDescriptor), L"TANK & CO");
    EXPECT_FALSE(DataSet(2).GetBufferAdministration()->HasChanges()) << "taken over";
    EXPECT_TRUE(m_device.Commands().empty()) << "nothing is written to the device";
    // A negative id, a missing id, XML that breaks off and another root element. None of them is
    // an error of the call: each gives S_OK and a false result.
    for (const wchar_t* bad :
         {L"<ApplyData parameterId='-3' newValue='X'/>", L"<ApplyData newValue='X'/>", L"<Apply", L"<Other/>"}) {
        bool result = true;
        EXPECT_EQ(Call(0, 19, bad, result), S_OK) << bad;
        EXPECT_FALSE(result);
    }
    EXPECT_EQ(Value(2, kDescriptor), L"TANK & CO");
}

TEST_F(CoreEditSessionOperationsTest, AHartCommandOfAControlRunsOnTheCallersThreadIntoTheOnlineDataSet)
{
    struct Case {
        const wchar_t* info;
        HRESULT hr;
        bool result;
        std::vector<int> commands;
    };
    // An unknown type such as 'other' is treated as a read, while 'command' sends nothing and
    // still succeeds. A missing transaction number or the number 'x13' gives E_FAIL before
    // anything is sent. Another root element is passed over with S_OK. The result is true in every
    // row, so failures are told by the HRESULT alone.
    const Case cases[] = {
        {L"<CommandInfo commandType='read' commandNumber='13' transactionNumber='0'/>", S_OK, true, {13}},
        {L"<CommandInfo commandType='other' commandNumber='13' transactionNumber='0'/>", S_OK, true, {13}},
        {L"<CommandInfo commandType='write' commandNumber='18' transactionNumber='0'/>", S_OK, true, {18}},
        {L"<CommandInfo commandType='command' commandNumber='18' transactionNumber='0'/>", S_OK, true, {}},
        {L"<CommandInfo commandType='read' commandNumber='13'/>", E_FAIL, true, {}},
        {L"<CommandInfo commandType='read' commandNumber='x13' transactionNumber='0'/>", E_FAIL, true, {}},
        {L"<Nothing/>", S_OK, true, {}},
    };
    for (const Case& c : cases) {
        m_device.ClearRequests();
        bool result = false;
        EXPECT_EQ(Call(0, 20, c.info, result), c.hr) << c.info;
        EXPECT_EQ(result, c.result) << c.info;
        // The commands are already there when the call returns, without any wait for the worker,
        // because the exchange took place inside the call.
        EXPECT_EQ(m_device.Commands(), c.commands) << c.info;
    }
    EXPECT_EQ(m_core.QueuedCount(), 0) << "nothing is queued";

    // A failed exchange answers E_FAIL.
    m_device.ClearRequests();
    m_device.SetExchangeTimeout(1);
    // Makes the exchange for command 13 fail, the same read that succeeded in the first row above.
    m_device.TimeOut(1, 13);
    bool result = false;
    EXPECT_EQ(Call(0, 20, L"<CommandInfo commandType='read' commandNumber='13' transactionNumber='0'/>", result),
              E_FAIL);
    EXPECT_TRUE(result);
}

TEST_F(CoreEditSessionOperationsTest, APostEditActionShowsItsPageUntilItEndsHoweverItEnds)
{
    auto* descriptor = DataSet(2).GetPrimitiveParameter(kDescriptor);
    // Put on the online parameter, since operation 13 looks for the action there. Without one the
    // operation answers false and queues nothing, as the table of operations above shows.
    descriptor->AddPostEditAction(4242, m_core.Model().GetOperations());
    ASSERT_TRUE(m_core.StartWorker());
    // Lets the worker finish its start before the log is cleared, so that events of the start do
    // not mix with those counted below.
    Drain(L"ready");
    m_log.Clear();
    // The label trimmed, in a single-column method view of its own.
    const std::wstring page = L"<MethodPage><UILayoutDescription><ApplicationArea>"
                              L"<MethodView layoutManager=\"SingleColumnLayout\" viewId=\"999999\">"
                              L"<FdtCaptionControl controlId=\"1\" label=\"The action runs ...\"/>"
                              L"</MethodView></ApplicationArea></UILayoutDescription><ControlData/><Response/>"
                              L"</MethodPage>";
    EXPECT_TRUE(Session(0, 13, L"511"));
    Drain(L"ran");
    auto events = ControlEvents();
    ASSERT_EQ(events.size(), 2u);
    // Code 1600 carries the page to all controls, and 1601 with an empty text ends it. The two
    // always have to come as a pair, or the controls would stay on the page.
    EXPECT_EQ(events[0], Notification(L"*", 1600, page));
    EXPECT_EQ(events[1], Notification(L"*", 1601, L""));

    // Another device is connected: the frame is told, and the page ends.
    m_log.Clear();
    // The device type no longer fits, so the check before the action fails although the device
    // does answer.
    m_image.SetField("device_type", {0x12, 0x34});
    EXPECT_TRUE(Session(0, 13, L"511"));
    Drain(L"other device");
    events = ControlEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1], L"error No device for the action.");
    EXPECT_EQ(events[2], Notification(L"*", 1601, L""));

    // The check itself fails: logged, and the page still ends.
    m_log.Clear();
    m_logger.Clear();
    m_device.SetExchangeTimeout(1);
    m_device.TimeOut(5);
    EXPECT_TRUE(Session(0, 13, L"511"));
    Drain(L"failed");
    events = ControlEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), Notification(L"*", 1601, L""));
    // The number of events in between is left open here. What counts is that the page ends exactly
    // once and that nothing follows it.
    EXPECT_EQ(std::count(events.begin(), events.end(), Notification(L"*", 1601, L"")), 1);

    // Without communication the request reaches no action, and the page ends too.
    m_log.Clear();
    m_core.m_state = DtmStateConfigured;
    EXPECT_TRUE(Session(0, 13, L"511"));
    Drain(L"offline");
    // The request is accepted even offline and fails only in the worker, so the end of the page
    // has to be sent on this path as well.
    EXPECT_EQ(ControlEvents().back(), Notification(L"*", 1601, L""));
}

TEST_F(CoreEditSessionOperationsTest, ThePreEditActionsOfAListOfControlsShowTheirPageUntilTheyEnd)
{
    GetLanguageSupport().AddText(L"PREEDIT_ACTION_DEVICE_DISCONNECT", L"No device before the edit.");
    DataSet(2).GetPrimitiveParameter(kDescriptor)->SetPreEditAction(4243, m_core.Model().GetOperations());
    ASSERT_TRUE(m_core.StartWorker());
    Drain(L"ready");
    m_log.Clear();
    // The tag of a control carries the id of its parameter, here the descriptor with the action
    // set above.
    const std::wstring controls = L"<ListOfControls><Control tag='511'/></ListOfControls>";
    // True because at least one listed control has an action; an empty list gave false in the
    // table of operations.
    EXPECT_TRUE(Session(0, 12, controls));
    Drain(L"ran");
    auto events = ControlEvents();
    ASSERT_EQ(events.size(), 2u);
    // Compares the beginning only: rfind from position 0 returns 0 when the event starts with the
    // given text. The complete page is checked in the test of the post-edit action.
    EXPECT_EQ(events[0].rfind(Notification(L"*", 1600, L"<MethodPage>"), 0), 0u) << events[0];
    EXPECT_EQ(events[1], Notification(L"*", 1601, L""));

    m_log.Clear();
    m_image.SetField("device_type", {0x12, 0x34});
    EXPECT_TRUE(Session(0, 12, controls));
    Drain(L"other device");
    events = ControlEvents();
    ASSERT_EQ(events.size(), 3u);
    // The text differs from the one of the post-edit action, so mixing up the two messages would
    // be noticed.
    EXPECT_EQ(events[1], L"error No device before the edit.");
    EXPECT_EQ(events[2], Notification(L"*", 1601, L""));

    // A list without an action sends nothing.
    m_log.Clear();
    // Parameter 120 has no pre-edit action, so nothing is queued and no page is opened that would
    // have to be ended.
    EXPECT_FALSE(Session(0, 12, L"<ListOfControls><Control tag='120'/></ListOfControls>"));
    EXPECT_TRUE(ControlEvents().empty());
}

} // namespace
