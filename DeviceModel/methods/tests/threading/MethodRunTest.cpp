// The run of a method through the method layer: pages answered as they are sent, the start
// screen, the outcome of a body and its abort methods, cancels and answers that belong to another
// page or run, the end of a run whose user interface is gone, the value-age limit and the
// method-local store.
#include "DeviceModel/methods/BuiltInAbortException.h"
#include "DeviceModel/methods/MethodStore.h"
#include "DeviceModel/methods/tests/MethodTestBench.h"
#include "DeviceModel/parameters/Operations.h"
#include "DeviceModel/parameters/tests/ModelTestSupport.h"
#include "DeviceModel/services/InitializerBase.h"
#include "dtmframework/foundation/BaseException.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Synchronization.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace method_test;

namespace {

using PageAction = std::function<void(const std::wstring& page)>;

// Each page sent takes the next action from a queue that the test fills before CallMethod. The
// bench is a base class and not a member, so that its environment exists before operations is
// built from it.
class MethodRuns : public ::testing::Test, public MethodBench {
protected:
    MethodRuns()
    {
        environment.SetOperations(&operations);
        // Each page is answered on the method's thread while it is sent, by the next action.
        ui.onNote = [this](const Note& note) {
            // Only pages use up an action. End notifications, code 5001, pass without touching the
            // queue, so tests queue answers for pages alone.
            if (note.code != 5000)
                return;
            PageAction action;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // A page without an action stays unanswered. Tests use this for pages that a
                // cancel or the end of the waits should finish; otherwise the watchdog ends them.
                if (m_actions.empty())
                    return;
                // The action is taken out under the lock but called after it is released. The
                // mutex is not recursive, and an action that came back to Then or to this callback
                // would block itself.
                action = std::move(m_actions.front());
                m_actions.pop_front();
            }
            action(note.text);
        };
        // A page that nobody answers does not hang the test: the waits end after a while.
        m_watchdog = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            while (!m_stop) {
                // The 20 seconds run from the start of the test, not from a page. After a timeout
                // the loop goes on, so a further run that hangs is ended after another 20 seconds.
                if (!m_watch.wait_for(lock, std::chrono::seconds(20), [this] { return m_stop; })) {
                    m_timedOut = true;
                    // The lock is released for the call because ending the waits lets the method
                    // go on and send notes, whose callback takes the same mutex.
                    lock.unlock();
                    operations.EndWaits();
                    lock.lock();
                }
            }
        });
    }
    ~MethodRuns() override
    {
        // The late threads use operations, so they are joined first, while the watchdog can still
        // end a hanging wait. The timeout flag is read after the watchdog's join and needs no lock
        // there.
        JoinAnswers();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_watch.notify_all();
        m_watchdog.join();
        EXPECT_FALSE(m_timedOut) << "a page was never answered";
    }

    TestMethod* Add(LONG id, const wchar_t* name, TestMethod::Body body, const wchar_t* label = L"TEST_METHOD")
    {
        auto* method = new TestMethod(&environment, id, name, std::move(body), label);
        operations.GetMethodStore()->AddMethod(id, method);
        return method;
    }
    // Actions are used in the order they were queued, one for each page, so a test lists them in
    // the order its method sends its pages.
    void Then(PageAction action)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_actions.push_back(std::move(action));
    }
    // Runs on another thread once the method waits for its page.
    void WhileWaiting(std::function<void()> work)
    {
        m_late.emplace_back([work = std::move(work)] {
            // Holds the work back until one thread is blocked in a wait, so it meets the page
            // while the method waits and not while the page is being sent.
            EXPECT_TRUE(platform::WaitForBlockedThreadsForTesting(1));
            work();
        });
    }
    // The next page gets this answer from another thread, once the method waits for it.
    void ThenAnswerWhileWaiting(const std::wstring& clicked)
    {
        Then([this, clicked](const std::wstring& page) {
            // The answer is built now, since the page text is a reference that is good only during
            // this call. The late thread gets its own copy.
            const std::wstring answer = Answer(page, clicked);
            WhileWaiting([this, answer] { operations.Response(answer); });
        });
    }
    // The list is cleared because the destructor calls this again, and joining a thread a second
    // time would throw.
    void JoinAnswers()
    {
        for (std::thread& thread : m_late)
            thread.join();
        m_late.clear();
    }
    // The next page gets this answer.
    void ThenAnswer(const std::wstring& clicked, std::vector<testframe::PageValue> values = {})
    {
        // The answer is given from inside the sending of the page, before the method has begun to
        // wait. It must count all the same, which is the counterpart of ThenAnswerWhileWaiting.
        Then([this, clicked, values](const std::wstring& page) { operations.Response(Answer(page, clicked, values)); });
    }
    std::size_t ActionsLeft()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_actions.size();
    }
    std::vector<std::wstring> Captions()
    {
        std::vector<std::wstring> captions;
        for (const std::wstring& page : ui.Texts(5000))
            captions.push_back(testframe::ReadMethodPage(page).caption);
        return captions;
    }

    COperations operations{&environment};

private:
    std::mutex m_mutex;
    std::condition_variable m_watch;
    std::deque<PageAction> m_actions;
    // Has no lock: actions add to it during a run, and the tests join it after CallMethod has
    // returned.
    std::vector<std::thread> m_late;
    bool m_stop = false;
    bool m_timedOut = false;
    std::thread m_watchdog;
};

TEST_F(MethodRuns, ARunWithPagesInputsAndAssignmentsEndsWithItsEndNotification)
{
    Set(kUInt8, L"42");
    // 99 is none of the expected results, so a call that leaves its result unset shows up in the
    // checks.
    ULONG selection = 99;
    LONG status = 99;
    Add(20001, L"configure", [&](TestMethod& method) {
        CHARTBuiltInLibrary& library = method.Library();
        library.Acknowledge(L"Start");
        status = library.GetDevVarValue(L"New value", nullptr, kUInt8);
        selection = library.SelectFromList(L"Which", nullptr, L"Pressure;Level;;Volume");
        EXPECT_EQ(library.AssignInt(kEnum8, 1), 1);
        const VariableIdList ids{kUInt8};
        // The placeholder stands for the first id in the list and is filled when the message is
        // sent. It must therefore show the 77 just entered and not the 42 set before the run.
        library.PutMessage(L"Done with %{0}", &ids);
    });
    ThenAnswer(L"ok");
    // The tag 100 belongs to kUInt8 and 101 to kUInt16; the other tests in this file use the same
    // tags.
    ThenAnswer(L"ok", {{L"100", L"77"}});
    ThenAnswer(L"ok", {{L"user_selection", L"2"}});
    ThenAnswer(L"ok");

    EXPECT_TRUE(operations.CallMethod(20001, L"Online.UICtrl"));

    EXPECT_EQ(status, 0);
    EXPECT_EQ(selection, 2u);
    EXPECT_EQ(Value(kUInt8), L"77");
    EXPECT_EQ(Value(kEnum8), L"1");
    // Four library calls send a page: the acknowledge, the value, the selection and the message.
    // AssignInt changes its parameter without one, so four answers are enough.
    EXPECT_EQ(ui.Targets(5000), std::vector<std::wstring>(4, L"Online.UICtrl"));
    EXPECT_NE(ui.Texts(5000).back().find(L"Done with 77"), std::wstring::npos);
    const std::vector<Note> notes = ui.Notes();
    ASSERT_FALSE(notes.empty());
    // The end notification comes last, goes to the control that started the run and carries the
    // method's name, not its label.
    EXPECT_EQ(notes.back().code, 5001);
    EXPECT_EQ(notes.back().target, L"Online.UICtrl");
    EXPECT_EQ(notes.back().text, L"configure");
    EXPECT_FALSE(operations.IsMethodRunning());
}

TEST_F(MethodRuns, ARunWithoutUIIdShowsNoStartScreenSendsPagesToAllAndNoEndNotification)
{
    TestMethod* method = Add(20001, L"action", [](TestMethod& m) { m.Library().PutMessage(L"Hello"); });
    // The start screen is asked for, but an empty UI id leaves no control to show it on. One
    // answer is queued and one page is sent, the message itself, addressed to the star.
    method->SetShowStartScreen(true);
    ThenAnswer(L"ok");
    EXPECT_TRUE(operations.CallMethod(20001, L""));
    EXPECT_EQ(ui.Targets(5000), (std::vector<std::wstring>{L"*"}));
    EXPECT_TRUE(ui.Texts(5001).empty());
    EXPECT_EQ(method->runs, 1);
}

TEST_F(MethodRuns, CancellingTheStartScreenEndsTheRunBeforeTheBody)
{
    TestMethod* method = Add(20001, L"guarded", [](TestMethod&) {});
    method->SetShowStartScreen(true);
    ThenAnswer(L"cancel");
    // A cancelled start screen still counts as a call that was carried out: the result is true and
    // the end is notified, though the body never ran.
    EXPECT_TRUE(operations.CallMethod(20001, L"Ctrl"));
    EXPECT_EQ(method->runs, 0);
    ASSERT_EQ(ui.Texts(5000).size(), 1u);
    EXPECT_EQ(testframe::ReadMethodPage(ui.Texts(5000)[0]).text,
              L"METHOD_START_NO_HELP_AVAILABLE\n\nMETHOD_START_SCREEN_NOTE");
    EXPECT_EQ(ui.Texts(5001), (std::vector<std::wstring>{L"guarded"}));
}

TEST_F(MethodRuns, MethodAbortRunsTheAbortMethodsInOrderWithTheCallersControlAndAnswers)
{
    std::vector<std::wstring> order;
    TestMethod* first = Add(
        20002, L"undo_first",
        [&](TestMethod& m) {
            order.push_back(m.GetUIId().wstr());
            m.Library().PutMessage(L"First undone");
        },
        L"TEST_ABORT_METHOD");
    TestMethod* second = Add(
        20003, L"undo_second",
        [&](TestMethod& m) {
            order.push_back(L"second");
            EXPECT_EQ(m.GetLocalVariableStore() != nullptr, true);
            LONG status = m.Library().GetDevVarValue(L"Value", nullptr, kUInt16);
            EXPECT_EQ(status, 0);
        },
        L"TEST_ABORT_METHOD");
    // The start screen of an abort method is not shown. With it there would be three pages; the
    // checks below find two, one from each abort method.
    first->SetShowStartScreen(true);
    TestMethod* method = Add(20001, L"main", [&](TestMethod& m) {
        EXPECT_EQ(m.AddAbortMethod(first), 0);
        EXPECT_EQ(m.AddAbortMethod(second), 0);
        EXPECT_TRUE(m.HasAbortMethods());
        m.MethodAbort();
    });
    // Answers for the abort methods' pages, in the order of their list: the message of the first,
    // then the value of the second, 1234 for kUInt16.
    ThenAnswer(L"ok");
    ThenAnswer(L"ok", {{L"101", L"1234"}});

    EXPECT_TRUE(operations.CallMethod(20001, L"Ctrl"));

    EXPECT_EQ(order, (std::vector<std::wstring>{L"Ctrl", L"second"}));
    EXPECT_EQ(Value(kUInt16), L"1234");
    EXPECT_EQ(ui.Targets(5000), (std::vector<std::wstring>{L"Ctrl", L"Ctrl"}));
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"TEST_ABORT_METHOD", L"TEST_ABORT_METHOD"}));
    // Abort methods run inside the caller's run, so there is one end notification and it names the
    // caller.
    EXPECT_EQ(ui.Texts(5001), (std::vector<std::wstring>{L"main"}));
    EXPECT_FALSE(method->HasAbortMethods());
    EXPECT_EQ(first->runs, 1);
    // Being an abort method is a state for the time of the nested run only; afterwards the method
    // could be started by itself again.
    EXPECT_FALSE(first->IsAbortMethod());
}

TEST_F(MethodRuns, AFailingAbortMethodRunsItsOwnAbortMethodsBeforeTheCallersNext)
{
    std::vector<std::wstring> order;
    TestMethod* inner = Add(20004, L"inner", [&](TestMethod&) { order.push_back(L"inner"); });
    TestMethod* failing = Add(20002, L"failing", [&](TestMethod& m) {
        order.push_back(L"failing");
        m.AddAbortMethod(inner);
        // Any exception out of a body ends it as failed, not just those of the method layer. The
        // method's own list is then worked through before control returns to the caller's list,
        // hence inner before next.
        throw std::runtime_error("broken");
    });
    TestMethod* next = Add(20003, L"next", [&](TestMethod&) { order.push_back(L"next"); });
    Add(20001, L"main", [&](TestMethod& m) {
        m.AddAbortMethod(failing);
        m.AddAbortMethod(next);
        throw CBuiltInAbortException(_bstr_t(L"send failed"), 5);
    });
    EXPECT_TRUE(operations.CallMethod(20001, L"Ctrl"));
    EXPECT_EQ(order, (std::vector<std::wstring>{L"failing", L"inner", L"next"}));
}

// An abort method whose Execute itself raises.
class RaisingMethod : public model_test::MethodStub {
public:
    // Differs from a body that throws: a TestMethod's run deals with such an exception itself,
    // while this one reaches the loop over the caller's abort methods.
    _bstr_t Execute(const _bstr_t&, const _bstr_t&, IMethod*) override { throw std::runtime_error("no run"); }
    void Cancel() override {}
    void Response(const _bstr_t&) override {}
    LONG GetId() const override { return 20009; }
    _bstr_t GetName() const override { return _bstr_t(L"raising"); }
    bool HasAbortMethods() const override { return false; }
    _bstr_t GetLabel() const override { return _bstr_t(L""); }
    _bstr_t GetHelp() const override { return _bstr_t(L""); }
    bool IsEnabled() const override { return true; }
};

TEST_F(MethodRuns, AnExceptionOutOfAnAbortMethodEndsTheListWithOneRecord)
{
    // Lives on the stack and is never given to the store, which would delete it. The abort list
    // only refers to it during the run.
    RaisingMethod raising;
    TestMethod* later = Add(20003, L"later", [](TestMethod&) {});
    Add(20001, L"main", [&](TestMethod& m) {
        m.AddAbortMethod(&raising);
        m.AddAbortMethod(later);
        m.MethodAbort();
    });
    // Drops what was logged while the methods were set up, so the count below belongs to this run.
    logger.Clear();
    EXPECT_TRUE(operations.CallMethod(20001, L"Ctrl"));
    // The rest of the list is given up, unlike after a failing body, where the caller's next abort
    // method still runs. The call itself reports true.
    EXPECT_EQ(later->runs, 0);
    int records = 0;
    for (const auto& record : logger.Records())
        records += record.message == L"There is an exception while processing abort method list." ? 1 : 0;
    EXPECT_EQ(records, 1);
}

TEST_F(MethodRuns, TheAbortMethodListTakesTwentyAndNormalEndsRunNone)
{
    TestMethod* abort = Add(20002, L"abort", [](TestMethod&) {});
    TestMethod* method = Add(20001, L"main", [&](TestMethod& m) {
        // The same method may stand in the list many times, so one is enough to fill it. The
        // twenty-first entry is refused with 3, and removing by id makes room again.
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(m.AddAbortMethod(abort), 0);
        EXPECT_EQ(m.AddAbortMethod(abort), 3);
        m.RemoveAbortMethod(20002);
        EXPECT_EQ(m.AddAbortMethod(abort), 0);
    });
    EXPECT_TRUE(operations.CallMethod(20001, L"Ctrl"));
    // The body returned normally, so the list is not run. It is emptied all the same, and the next
    // run starts without entries.
    EXPECT_EQ(abort->runs, 0);
    EXPECT_FALSE(method->HasAbortMethods());
}

TEST_F(MethodRuns, ACancelWithoutWaitingPageEndsTheNextPageOfItsOwnRunOnly)
{
    bool cancelledInRun = false;
    Add(20001, L"during_send", [&](TestMethod& m) {
        // The cancel arrives while the body talks to the device: no page waits.
        EXPECT_TRUE(operations.Cancel());
        try {
            m.Library().Acknowledge(L"Continue?");
        } catch (const cancel_exception&) {
            cancelledInRun = true;
            throw;
        }
    });
    EXPECT_TRUE(operations.CallMethod(20001, L"Ctrl"));
    EXPECT_TRUE(cancelledInRun);
    // The page is sent and then cancelled at once. No action was queued for it, so the kept cancel
    // is what ended it.
    EXPECT_EQ(ui.Texts(5000).size(), 1u);

    // A cancel after the last page of a run stays with that run: the next run of the same method
    // is not cancelled.
    int run = 0;
    bool answered = false;
    Add(20002, L"twice", [&](TestMethod& m) {
        // The first run cancels itself and returns without any page, which leaves the cancel
        // unused when the run ends.
        if (++run == 1) {
            EXPECT_TRUE(operations.Cancel());
            return;
        }
        m.Library().Acknowledge(L"Still there?");
        answered = true;
    });
    EXPECT_TRUE(operations.CallMethod(20002, L"Ctrl"));
    // The answer is held back until the method waits. A cancel left over from the first run would
    // end the page before that, and answered would stay false.
    ThenAnswerWhileWaiting(L"ok");
    EXPECT_TRUE(operations.CallMethod(20002, L"Ctrl"));
    JoinAnswers();
    EXPECT_TRUE(answered);

    // And a cancel that finds no run goes nowhere.
    EXPECT_FALSE(operations.Cancel());
    ThenAnswerWhileWaiting(L"ok");
    answered = false;
    EXPECT_TRUE(operations.CallMethod(20002, L"Ctrl"));
    JoinAnswers();
    EXPECT_TRUE(answered);
}

TEST_F(MethodRuns, LateAndDoubleAnswersNeverReachTheNextPage)
{
    Add(20001, L"two_values", [](TestMethod& m) {
        EXPECT_EQ(m.Library().GetDevVarValue(L"First", nullptr, kUInt8), 0);
        EXPECT_EQ(m.Library().GetDevVarValue(L"Second", nullptr, kUInt16), 0);
    });
    // Kept outside the actions because the second page's action sends the first page's answer once
    // more.
    std::wstring first;
    Then([&](const std::wstring& page) {
        first = Answer(page, L"ok", {{L"100", L"5"}});
        // A double answer: the second copy arrives while the first is being taken.
        WhileWaiting([this, answer = first] {
            operations.Response(answer);
            operations.Response(answer);
        });
    });
    // The late copy carries the first page's id and the value 5 for tag 100. If the second page
    // took it, kUInt16 would not get the 9 of its own answer.
    Then([&](const std::wstring& page) {
        // A late copy of the first answer reaches the second page while it waits; its own
        // answer follows.
        WhileWaiting([this, late = first, answer = Answer(page, L"ok", {{L"101", L"9"}})] {
            operations.Response(late);
            operations.Response(answer);
        });
    });
    EXPECT_TRUE(operations.CallMethod(20001, L"Ctrl"));
    JoinAnswers();
    EXPECT_EQ(Value(kUInt8), L"5");
    EXPECT_EQ(Value(kUInt16), L"9");
}

TEST_F(MethodRuns, AnAnswerThatNamesNoWaitingPageIsDropped)
{
    Add(20001, L"one_value", [](TestMethod& m) { m.Library().GetDevVarValue(L"Value", nullptr, kUInt8); });
    Then([&](const std::wstring& page) {
        // One character more than the real id, so an id that merely begins with the right one must
        // not match either.
        const std::wstring other = testframe::ReadMethodPage(page).pageId + L"0";
        const std::wstring answer = Answer(page, L"ok", {{L"100", L"3"}});
        WhileWaiting([this, other, answer] {
            logger.Clear();
            // Without a page id, with another page's id, not XML: none is taken.
            operations.Response(L"<Response clicked='ok'><Value tag='100' value='1'/></Response>");
            operations.Response(L"<Response clicked='ok' pageId='" + other +
                                L"'><Value tag='100' value='2'/></Response>");
            operations.Response(L"<Response clicked='ok'><Value tag='100' value='s3cret'");
            // The last answer above breaks off in the middle and cannot be read. Its rejection may
            // be logged, but neither message nor details may show the entered value.
            for (const auto& record : logger.Records()) {
                EXPECT_EQ(record.message.find(L"s3cret"), std::wstring::npos);
                EXPECT_EQ(record.details.find(L"s3cret"), std::wstring::npos);
            }
            // The rejected answers carry 1 and 2 for the same tag, so the 3 checked at the end can
            // come only from this one.
            operations.Response(answer);
        });
    });
    EXPECT_TRUE(operations.CallMethod(20001, L"Ctrl"));
    JoinAnswers();
    EXPECT_EQ(Value(kUInt8), L"3");
}

TEST_F(MethodRuns, EndingTheWaitsCancelsThePageAndEveryLaterPageOfTheRunAbortMethodsIncluded)
{
    bool abortMethodSawCancel = false;
    TestMethod* undo = Add(20002, L"undo", [&](TestMethod& m) {
        try {
            m.Library().PutMessage(L"Undone");
        } catch (const cancel_exception&) {
            abortMethodSawCancel = true;
            throw;
        }
    });
    TestMethod* method = Add(20001, L"main", [&](TestMethod& m) {
        m.AddAbortMethod(undo);
        m.Library().Acknowledge(L"Waiting");
    });
    // Ends the waits while the first page is still being sent. The acknowledge then raises a
    // cancel that the body does not catch, and this is what starts the abort method.
    Then([&](const std::wstring&) { operations.EndWaits(); });
    EXPECT_TRUE(operations.CallMethod(20001, L"Ctrl"));
    EXPECT_TRUE(abortMethodSawCancel);
    // The abort method's page was never sent: nobody is there to see it.
    EXPECT_EQ(ui.Texts(5000).size(), 1u);
    EXPECT_EQ(ui.Texts(5001), (std::vector<std::wstring>{L"main"}));
    // The run object belongs to one call. It is detached from the method even when the waits were
    // ended from outside.
    EXPECT_EQ(method->GetRun(), nullptr);
}

TEST_F(MethodRuns, TheControlOfTheRunGoingEndsItsWaits)
{
    TestMethod* method = nullptr;
    method = Add(20001, L"main", [&](TestMethod& m) { m.Library().Acknowledge(L"Waiting"); });
    Then([&](const std::wstring&) {
        // Registering another control alone means that Ctrl is no longer there. The run learns of
        // it through the call that follows, which ends its waits.
        ui.Register({L"OtherControl"});
        method->GetRun()->OnControlRemoved();
    });
    EXPECT_TRUE(operations.CallMethod(20001, L"Ctrl"));
    EXPECT_EQ(ui.Texts(5001), (std::vector<std::wstring>{L"main"}));

    // A page for a control that is not there ends at once.
    bool cancelled = false;
    Add(20002, L"nobody", [&](TestMethod& m) {
        try {
            m.Library().Acknowledge(L"Anybody?");
        } catch (const cancel_exception&) {
            // The cancel is swallowed here and the body returns normally. No answer is queued, so
            // the wait has to end by itself.
            cancelled = true;
        }
    });
    EXPECT_TRUE(operations.CallMethod(20002, L"Ctrl"));
    EXPECT_TRUE(cancelled);
    // Another control's run goes on.
    ui.Register({L"OtherControl"});
    bool answered = false;
    Add(20003, L"other", [&](TestMethod& m) {
        m.Library().Acknowledge(L"Here?");
        answered = true;
    });
    ThenAnswer(L"ok");
    EXPECT_TRUE(operations.CallMethod(20003, L"OtherControl"));
    EXPECT_TRUE(answered);
}

TEST_F(MethodRuns, TheValueAgeLimitFoundAtTheStartComesBack)
{
    // This call is the first 240 in the list checked below. The main run then sets -1, the abort
    // method sets -1 and puts back the -1 it found, and the main run puts back 240.
    uiService.SetValueAgeLimit(240);
    TestMethod* undo = Add(20002, L"undo", [](TestMethod&) {});
    Add(20001, L"main", [&](TestMethod& m) {
        m.AddAbortMethod(undo);
        m.MethodAbort();
    });
    EXPECT_TRUE(operations.CallMethod(20001, L"Ctrl"));
    // Set, the abort method's own scope, and back to the limit found.
    EXPECT_EQ(uiService.limits, (std::vector<LONG>{240, -1, -1, -1, 240}));
    EXPECT_EQ(uiService.GetValueAgeLimit(), 240u);
}

// Exposes the bytes of the method-local store.
class LocalsMethod : public TestMethod {
public:
    using CMethodBase::GetLocalVariableBuffer;
    using TestMethod::TestMethod;
};

TEST_F(MethodRuns, TheMethodLocalStoreIsWipedAtTheEndOfTheRun)
{
    auto* method = new LocalsMethod(&environment, 20001, L"secret_local", [](TestMethod& m) {
        // The local store exists only while the method runs, so the secret is created in the body.
        // The parameter's id, 12345, is also the tag under which the answer returns the new value.
        CParameterFactory factory(m.GetLocalVariableStore(), nullptr);
        CStringParameter* code = factory.CreateStringParameter(12345, _bstr_t(L"code"), 81, 16);
        code->SetPassword(true);
        _bstr_t error;
        ASSERT_TRUE(code->SetFromEngineeringValue(_bstr_t(L"TOPSECRETVALUE"), error));
        EXPECT_EQ(m.Library().GetLocalVarValue(L"Password", nullptr, L"code"), 0);
    });
    operations.GetMethodStore()->AddMethod(20001, method);
    Then([&](const std::wstring& page) {
        // A password's current value must not be sent to the control, not even as the preset of
        // its input field.
        EXPECT_EQ(page.find(L"TOPSECRETVALUE"), std::wstring::npos);
        operations.Response(Answer(page, L"ok", {{L"12345", L"NEWSECRET"}}));
    });
    EXPECT_TRUE(operations.CallMethod(20001, L"Ctrl"));
    const CBinaryBuffer* buffer = method->GetLocalVariableBuffer();
    ASSERT_NE(buffer, nullptr);
    // The buffer is still allocated after the run. Without this check an empty buffer would let
    // the loop below pass without having looked at a byte.
    ASSERT_GT(buffer->GetCapacity(), 0u);
    // Goes through the whole capacity and not just the length in use, so remains of the old or the
    // new secret are found wherever they lie.
    for (DWORD i = 0; i < buffer->GetCapacity(); ++i)
        ASSERT_EQ(buffer->GetData()[i], 0) << i;
    // The store itself is gone after the run; only the wiped bytes are left to look at.
    EXPECT_EQ(method->GetLocalVariableStore(), nullptr);
}

// A method whose working copy holds two numbers.
class WorkingCopyMethod : public TestMethod {
public:
    WorkingCopyMethod(CMethodEnvironment* environment, bool withDefinition, Body body)
        : TestMethod(environment, 20005, L"working", std::move(body), L"TEST_METHOD", true),
          m_withDefinition(withDefinition)
    {
    }

protected:
    class Definition : public CParameterInitializerBase {
    public:
        using CParameterInitializerBase::CParameterInitializerBase;
        // Defines the parameters of the copy, here kUInt8 alone. A body can reach only what is
        // created here through the data set of its run.
        void Initialize() override
        {
            CParameterFactory factory(m_pDataSet, m_pCommonServices);
            factory.CreateNumericParameter(kUInt8, _bstr_t(L"uint8"), 10);
        }
    };
    std::unique_ptr<IInitializer> NewWorkingCopyInitializer(CVirtualMemory* copy, ICommonServices* services,
                                                            IOperations* operations) override
    {
        // Null stands for a method that has no definition of its copy. The run must treat that as
        // a failure and not fall back to the real data set.
        if (!m_withDefinition)
            return nullptr;
        return std::make_unique<Definition>(copy, services, operations);
    }

private:
    bool m_withDefinition;
};

TEST_F(MethodRuns, AMethodWithWorkingCopyChangesTheCopyAndLeavesTheDataSet)
{
    Set(kUInt8, L"42");
    std::wstring seen;
    auto* method = new WorkingCopyMethod(&environment, true, [&](TestMethod& m) {
        ASSERT_NE(m.GetDataSet(), &online);
        // The copy starts with the values of the data set, so 42 is seen before the assignment.
        // The 7 written next stays in the copy, and the data set still holds 42 after the run.
        seen = m.GetDataSet()->GetPrimitiveParameter(kUInt8)->GetEngineeringValue().wstr();
        EXPECT_EQ(m.Library().AssignInt(kUInt8, 7), 1);
        EXPECT_EQ(m.GetDataSet()->GetPrimitiveParameter(kUInt8)->GetEngineeringValue().wstr(), L"7");
    });
    operations.GetMethodStore()->AddMethod(20005, method);
    EXPECT_TRUE(operations.CallMethod(20005, L"Ctrl"));
    EXPECT_EQ(seen, L"42");
    EXPECT_EQ(Value(kUInt8), L"42");

    // Without a definition of the copy the run fails before its body, and its end is told.
    auto* broken = new WorkingCopyMethod(&environment, false, [](TestMethod&) {});
    operations.GetMethodStore()->AddMethod(20006, broken);
    EXPECT_TRUE(operations.CallMethod(20006, L"Ctrl"));
    EXPECT_EQ(broken->runs, 0);
    // One end notification from the good run and one from the failed run, which sent its own
    // although its body never started.
    EXPECT_EQ(ui.Texts(5001).size(), 2u);
}

TEST_F(MethodRuns, AWaitThatFailsEndsThePageAsFailedAndTakesNoValue)
{
    Set(kUInt8, L"42");
    CHARTBuiltInLibrary library(L"TEST_METHOD", &environment);
    // The library is used directly here, without operations or a stored method, so the test holds
    // the run object and can spoil its event.
    CMethodRun run(&ui, L"Ctrl");
    BuiltInRunContext context;
    context.dataSet = &online;
    context.uiId = L"Ctrl";
    context.run = &run;
    library.BeginRun(context);
    // A handle the wait cannot use makes it fail.
    CloseHandle(run.GetEndEvent());
    try {
        // The page is sent before the wait fails, so one page is expected below. No answer is
        // queued, and the call has to leave by an exception.
        library.GetDevVarValue(L"Value", nullptr, kUInt8);
        ADD_FAILURE() << "the page went on as if confirmed";
    } catch (const cancel_exception&) {
        // Caught on its own because a failed wait reported as a cancel would look like the user's
        // decision.
        ADD_FAILURE() << "a failed wait is no cancel";
    } catch (const CBaseException& error) {
        EXPECT_NE(error.GetMessage().wstr().find(L"wait"), std::wstring::npos);
    }
    library.EndRun();
    EXPECT_EQ(Value(kUInt8), L"42");
    EXPECT_EQ(ui.Texts(5000).size(), 1u);
}

TEST(MethodStore, AMethodAddedTwiceUnderOneIdReplacesTheFirstAndEachIsDeletedOnce)
{
    Testing::ScopedCapturingLogger logger;
    CCommonServices common;
    CMethodEnvironment environment{&common};
    // Declared outside the block of the store, since the destructors of the methods write to it
    // when the store goes.
    std::vector<std::wstring> deleted;
    class Counted : public model_test::ScriptedMethod {
    public:
        Counted(LONG id, const wchar_t* name, std::vector<std::wstring>& deleted)
            : ScriptedMethod(id, name), m_deleted(deleted), m_name(name)
        {
        }
        ~Counted() override { m_deleted.push_back(m_name); }

    private:
        std::vector<std::wstring>& m_deleted;
        std::wstring m_name;
    };
    {
        // The inner block ends the store's life before the list of deleted names is checked.
        CMethodStore store(&common);
        store.AddMethod(20001, new Counted(20001, L"first", deleted));
        store.AddMethod(20001, new Counted(20001, L"second", deleted));
        EXPECT_EQ(store.GetMethod(20001)->GetName().wstr(), L"second");
        // The name lookup follows the replacement: the new name leads to the shared id.
        EXPECT_EQ(common.GetLookup()->GetIDForName(L"second"), 20001);
        int violations = 0;
        for (const auto& record : logger.Records())
            violations += record.message == L"Access violation!" ? 1 : 0;
        // Using an id twice is reported once in the log, but the second method is still taken.
        EXPECT_EQ(violations, 1);
        // Cleared so that the single record below is the one of the failed lookup, which gives
        // null and names the id it did not find.
        logger.Clear();
        EXPECT_EQ(store.GetMethod(19999), nullptr);
        ASSERT_EQ(logger.Records().size(), 1u);
        EXPECT_EQ(logger.Records()[0].details, L"Method with id 19999 does not exist");
        // The replaced method is not deleted at the moment of replacement, so a pointer to it
        // holds until the store is destroyed.
        EXPECT_TRUE(deleted.empty());
    }
    // The order in which the store deletes its methods is not part of the check. A method deleted
    // twice or not at all would still change the list.
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, (std::vector<std::wstring>{L"first", L"second"}));
}

} // namespace
