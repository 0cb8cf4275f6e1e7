// Device methods written from the built-ins, run by the core's worker against the simulated
// transmitter and driven headless by the test frame's fake control: its page script answers each
// page as a control does, from the control's thread, and the run ends with notification 5001.
#include "DeviceModel/uidescription/UIServiceBase.h"
#include "dtmcore/tests/threading/OnlineControlFixture.h"
#include "platform/com/Apartment.h"
#include "tools/testframe/MethodPageScript.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

using namespace core_test;
using namespace testframe;

namespace {

// The page steps name the first two parameters by the same numbers as text, L"536" and L"537".
constexpr LONG kUpperRange = 536;
constexpr LONG kLowerRange = 537;
constexpr LONG kWriteProtect = 471;

class MethodsThroughTheFrame : public OnlineControlFixture<LayerAnswering> {
protected:
    MethodsThroughTheFrame()
        : OnlineControlFixture(
              IdentityLanguage({L"TEST_METHOD", L"TEST_ABORT_FIRST", L"TEST_ABORT_SECOND", L"METHOD_LABEL_OK",
                                L"METHOD_LABEL_CANCEL", L"DELAY_FOR_BUILTIN", L"lCancel", L"lOk", L"lYes", L"lNo",
                                L"lAbort", L"lRetry", L"lContinue", L"lBack", L"BUTTON_LABEL_CLOSE"}))
    {
    }

    // This only posts the run, and the worker carries it out. The method bodies capture locals of
    // the test by reference, so a test has to wait for the run before it reads them or returns.
    void Run(LONG id) { ASSERT_TRUE(m_core.PostMethodCall(id, _bstr_t(kOnlineControl))); }
    // Counts over all the requests the device has recorded, not just those since the last call.
    int Requests(int command)
    {
        int count = 0;
        for (const simhart::SimRequest& request : m_device.Requests())
            count += request.command == command ? 1 : 0;
        return count;
    }
};

TEST_F(MethodsThroughTheFrame, ARunWithPagesInputsAndSendsEndsWithItsEndNotificationAndKeepsTheValues)
{
    ULONG selection = 99;
    // The filler makes a byte that Send did not write recognisable.
    BYTE status[3] = {0xEE, 0xEE, 0xEE};
    Add(20001, L"set_range", [&](FrameMethod& m) {
        CHARTBuiltInLibrary& library = m.Library();
        library.Acknowledge(L"Set the range?");
        library.SendCommand(CCommandIdentifier(15, 0));
        EXPECT_EQ(library.GetDevVarValue(L"Upper range value", nullptr, kUpperRange), 0);
        // The two built-ins report success differently: GetDevVarValue with 0, AssignFloat with 1.
        EXPECT_EQ(library.AssignFloat(kLowerRange, 2.5f), 1);
        // Set before the send, so that the response code of command 35 does not decide how the run
        // goes on.
        m.Masks().IgnoreAllResponseCodes();
        library.Send(CCommandIdentifier(35, 0), status);
        selection = library.SelectFromList(L"Which", nullptr, L"Pressure;Level;;Volume");
        library.ShowInfo(L"Written");
        // The placeholders count from zero into this list: %{0} stands for 536 and %{1} for 471.
        const VariableIdList ids{kUpperRange, kWriteProtect};
        library.PutMessage(L"Range up to %{0}, protection %{1}", &ids);
    });
    // Four steps for five pages: ShowInfo waits for no answer, so its page has no step and is
    // found among the recorded pages instead. The tag in each step ties it to the kind of page
    // expected, so a page out of order fails the script.
    m_script->Expect(PageStep::Answer(L"TEST_METHOD").WithTag(L"cancel"))
        .Expect(PageStep::Answer(L"TEST_METHOD").WithTag(L"536").Value(L"536", L"120"))
        .Expect(PageStep::Answer(L"TEST_METHOD").WithTag(L"user_selection").Value(L"user_selection", L"2"))
        .Expect(PageStep::Answer(L"TEST_METHOD").WithTag(L"ok"));
    Run(20001);
    EXPECT_TRUE(m_script->WaitForEnd()) << m_script->Report();
    EXPECT_EQ(m_script->EndText(), L"set_range");
    // The answer's text "2" arrives as the number 2, with no shift between the page and the
    // method.
    EXPECT_EQ(selection, 2u);
    EXPECT_EQ(status[0], status[1]);
    EXPECT_NE(status[0], 0xEE);
    EXPECT_EQ(Requests(35), 1);
    EXPECT_NE(Value(kUpperRange).find(L"120"), std::wstring::npos);
    EXPECT_NE(Value(kLowerRange).find(L"2.5"), std::wstring::npos);
    ASSERT_EQ(m_script->RecordedPages().size(), 1u);
    EXPECT_EQ(ReadMethodPage(m_script->RecordedPages()[0]).text, L"Written");
    EXPECT_NE(ReadMethodPage(m_script->Pages().back()).text.find(L"Range up to"), std::wstring::npos);
    EXPECT_TRUE(WorkerIdle());
}

TEST_F(MethodsThroughTheFrame, ACancelOnAPageEndsTheRunAndItsAbortMethodsRunInOrderWithTheirPagesAnswered)
{
    std::vector<std::wstring> order;
    FrameMethod* first = Add(
        20002, L"undo_first",
        [&](FrameMethod& m) {
            order.push_back(L"first");
            m.Library().PutMessage(L"First undone");
        },
        L"TEST_ABORT_FIRST");
    FrameMethod* second = Add(
        20003, L"undo_second",
        [&](FrameMethod& m) {
            order.push_back(L"second");
            m.Library().Acknowledge(L"Second undone");
        },
        L"TEST_ABORT_SECOND");
    Add(20001, L"cancelled", [&](FrameMethod& m) {
        // The order of these two calls is what the test pins: the abort methods run in the order
        // they were added, not the last one first.
        m.AddAbortMethod(first);
        m.AddAbortMethod(second);
        m.Library().Acknowledge(L"Go on?");
        // If Acknowledge returned after the cancel, this entry would appear in the list and break
        // the comparison below.
        order.push_back(L"not reached");
    });
    m_script->Expect(PageStep::Cancel(L"TEST_METHOD"))
        .Expect(PageStep::Answer(L"TEST_ABORT_FIRST"))
        .Expect(PageStep::Answer(L"TEST_ABORT_SECOND"));
    Run(20001);
    EXPECT_TRUE(m_script->WaitForEnd()) << m_script->Report();
    EXPECT_EQ(order, (std::vector<std::wstring>{L"first", L"second"}));
    // A cancelled run still ends with the notification that carries its own name, after the abort
    // methods are done.
    EXPECT_EQ(m_script->EndText(), L"cancelled");
}

TEST_F(MethodsThroughTheFrame, MethodAbortRunsBothAbortMethodsAndAnswersReachTheNestedOne)
{
    FrameMethod* first = Add(
        20002, L"undo_first",
        [&](FrameMethod& m) { EXPECT_EQ(m.Library().GetDevVarValue(L"Lower", nullptr, kLowerRange), 0); },
        L"TEST_ABORT_FIRST");
    FrameMethod* second = Add(
        20003, L"undo_second", [&](FrameMethod& m) { m.Library().PutMessage(L"Done"); }, L"TEST_ABORT_SECOND");
    Add(20001, L"aborting", [&](FrameMethod& m) {
        m.AddAbortMethod(first);
        m.AddAbortMethod(second);
        // Here the body ends the run itself, without any cancel from the control, so the script's
        // first page is already that of the first abort method.
        m.MethodAbort();
    });
    m_script->Expect(PageStep::Answer(L"TEST_ABORT_FIRST").Value(L"537", L"1.25"))
        .Expect(PageStep::Answer(L"TEST_ABORT_SECOND"));
    Run(20001);
    EXPECT_TRUE(m_script->WaitForEnd()) << m_script->Report();
    EXPECT_NE(Value(kLowerRange).find(L"1.25"), std::wstring::npos);
}

TEST_F(MethodsThroughTheFrame, ACancelDuringASendEndsTheNextPageAtOnce)
{
    // The send answers only once the control has cancelled.
    m_device.SetResponder([this](int command, const std::vector<BYTE>&, int& transaction) {
        transaction = 0;
        if (command != 38)
            return std::optional<simhart::SimAnswer>();
        // Holding the answer back until the abort has arrived fixes the order: the cancel comes
        // while the method is inside the send and no page is waiting for it.
        m_answering->WaitForAbort();
        return std::optional<simhart::SimAnswer>(simhart::SimAnswer::Hex(L"0000"));
    });
    m_device.RemoveAnswer(38, 0);
    bool cancelled = false;
    Add(20001, L"slow_send", [&](FrameMethod& m) {
        // ShowInfo returns without an answer, so the script has a page to cancel while the body
        // goes on to the send.
        m.Library().ShowInfo(L"Sending");
        m.Masks().IgnoreAllResponseCodes();
        m.Library().SendCommand(CCommandIdentifier(38, 0));
        try {
            m.Library().Acknowledge(L"Sent");
        } catch (const cancel_exception&) {
            cancelled = true;
            throw;
        }
    });
    // The second page is only taken, not answered: the cancel still pending has to end it. Were it
    // lost, Acknowledge would go on waiting.
    m_script->Expect(PageStep::Cancel(L"TEST_METHOD")).Expect(PageStep::Take(L"TEST_METHOD").WithTag(L"cancel"));
    Run(20001);
    EXPECT_TRUE(m_script->WaitForEnd()) << m_script->Report();
    EXPECT_TRUE(cancelled);
}

TEST_F(MethodsThroughTheFrame, ACancelDuringADelayLetsTheDelayEndAndEndsTheNextPage)
{
    bool delayed = false;
    bool cancelled = false;
    Add(20001, L"waiting", [&](FrameMethod& m) {
        m.Library().Delay(1, L"Wait");
        // Set only if Delay returns normally, which tells a delay that ran out from one that the
        // cancel broke off with an exception.
        delayed = true;
        try {
            m.Library().Acknowledge(L"After the delay");
        } catch (const cancel_exception&) {
            cancelled = true;
            throw;
        }
    });
    // The first step cancels the page of the delay, the second sees the page of Acknowledge, which
    // must end without an answer.
    m_script->Expect(PageStep::Cancel(L"TEST_METHOD")).Expect(PageStep::Take(L"TEST_METHOD").WithTag(L"cancel"));
    Run(20001);
    EXPECT_TRUE(m_script->WaitForEnd()) << m_script->Report();
    EXPECT_TRUE(delayed);
    EXPECT_TRUE(cancelled);
}

TEST_F(MethodsThroughTheFrame, ACancelThatFindsNoWaitingPageDoesNotCancelTheNextRun)
{
    int run = 0;
    bool answered = false;
    Add(20001, L"run_twice", [&](FrameMethod& m) {
        // Both runs use this one body, and the counter tells them apart: the first leaves without
        // a waiting page, the second waits for a real answer.
        if (++run == 1) {
            m.Library().ShowInfo(L"Nothing to answer");
            // The run ends only after the control's cancel has reached it.
            EXPECT_TRUE(m_answering->WaitForAbort());
            return;
        }
        m.Library().Acknowledge(L"Still running?");
        answered = true;
    });
    m_script->Expect(PageStep::Cancel(L"TEST_METHOD"));
    Run(20001);
    EXPECT_TRUE(m_script->WaitForEnd()) << m_script->Report();
    // The worker has to be done with the first run before the control is given another script.
    EXPECT_TRUE(WorkerIdle());

    // The next run of the same method is not cancelled.
    auto next = std::make_unique<CMethodPageScript>(*m_answering);
    m_control->SetPageScript(next.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
    next->Expect(PageStep::Answer(L"TEST_METHOD"));
    Run(20001);
    EXPECT_TRUE(next->WaitForEnd()) << next->Report();
    EXPECT_TRUE(answered);
    // The second script is a local. Work posted for it has to run before it goes, and the control
    // is then pointed back to the fixture's script so that it keeps no pointer to a destroyed one.
    m_frame.Drain();
    m_control->SetPageScript(m_script.get());
}

TEST_F(MethodsThroughTheFrame, LateAndDoubleAnswersNeverReachTheNextPage)
{
    Add(20001, L"two_values", [&](FrameMethod& m) {
        EXPECT_EQ(m.Library().GetDevVarValue(L"Upper", nullptr, kUpperRange), 0);
        EXPECT_EQ(m.Library().GetDevVarValue(L"Lower", nullptr, kLowerRange), 0);
    });
    // The stale answers come at two moments: the second 50 right after the first, and another
    // repeat once the page for 537 is up. If either were taken for that page, the lower range
    // would not receive its 7.
    m_script->Expect(PageStep::Answer(L"TEST_METHOD").WithTag(L"536").Value(L"536", L"50").Twice())
        .Expect(
            PageStep::Answer(L"TEST_METHOD").WithTag(L"537").Value(L"537", L"7").AfterAnsweringThePreviousPageAgain());
    Run(20001);
    EXPECT_TRUE(m_script->WaitForEnd()) << m_script->Report();
    EXPECT_NE(Value(kUpperRange).find(L"50"), std::wstring::npos);
    EXPECT_NE(Value(kLowerRange).find(L"7"), std::wstring::npos);
}

TEST_F(MethodsThroughTheFrame, TheControlClosingMidPageEndsTheRunAndFreesTheWorker)
{
    bool cancelled = false;
    Add(20001, L"abandoned", [&](FrameMethod& m) {
        try {
            m.Library().Acknowledge(L"Anybody there?");
        } catch (const cancel_exception&) {
            cancelled = true;
            throw;
        }
    });
    m_script->Expect(PageStep::Take(L"TEST_METHOD").Before([this](const MethodPageView&) {
        // The control goes as the frame closes it: it unregisters on its own thread.
        m_ui.UnregisterControl(_bstr_t(kInvokeId));
    }));
    Run(20001);
    // The test waits for the worker and not for the script's end, because the control that would
    // be told of the end has unregistered.
    EXPECT_TRUE(WorkerIdle());
    EXPECT_TRUE(cancelled);

    // The worker runs the next request.
    bool ran = false;
    // This method shows no page, since no control is left to answer one. It only has to prove that
    // the worker takes further requests.
    Add(20002, L"after", [&](FrameMethod& m) {
        m.Library().SendCommand(CCommandIdentifier(15, 0));
        ran = true;
    });
    Run(20002);
    EXPECT_TRUE(WorkerIdle());
    EXPECT_TRUE(ran);
}

TEST_F(MethodsThroughTheFrame, AShutDownMidPageEndsTheRunAndTheWorker)
{
    // Fulfilled from the page step, so the shutdown starts only once the page is up. A promise can
    // be set once, so the page must not be shown twice.
    std::promise<void> shown;
    bool cancelled = false;
    Add(20001, L"interrupted", [&](FrameMethod& m) {
        try {
            m.Library().Acknowledge(L"Waiting for the user");
        } catch (const cancel_exception&) {
            cancelled = true;
            throw;
        }
    });
    m_script->Expect(PageStep::Take(L"TEST_METHOD").Before([&](const MethodPageView&) { shown.set_value(); }));
    Run(20001);
    ASSERT_EQ(shown.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // The shutdown runs on a thread of its own and has to break the page's wait. After it has been
    // waited for, the worker has ended and the flag it wrote can be read.
    ASSERT_TRUE(m_core.StartShutdownThread());
    m_core.WaitForShutdownThread();
    EXPECT_FALSE(m_operations->IsMethodRunning());
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(m_core.IsWorkerRunning());
}

TEST_F(MethodsThroughTheFrame, TheOnlinePreparationLeavesTheValueAgeLimitItFound)
{
    IUIService* ui = m_core.Model().GetUIService();
    // A limit chosen by the test, so that a preparation that changes the limit and does not put it
    // back is noticed.
    ui->SetValueAgeLimit(25);
    ASSERT_TRUE(m_core.PostRequest(new CommandRequest(CommandRequestType::PrepareOnline, L"")));
    // The request is only queued by the post, so the limit is read after its end has been logged.
    ASSERT_TRUE(m_log.WaitFor(L"functionFinished"));
    // The getter is reached through CUIServiceBase. The cast is to a reference, so a service of
    // another type throws std::bad_cast here.
    EXPECT_EQ(dynamic_cast<CUIServiceBase&>(*ui).GetValueAgeLimit(), 25u);
}

} // namespace
