// Device methods started by a control through the core's method interaction: the loop and
// drag-pointer confirmations asked first, the pages answered with SetMethodResponse and the run
// cut with AbortMethod from the control's thread, as the test frame's fake control does.
#include "dtmcore/tests/threading/OnlineControlFixture.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/com/Apartment.h"
#include "tools/testframe/MethodPageScript.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace core_test;
using namespace testframe;

namespace {

// Runs test-written methods on the core's worker the way a control would start them, and checks
// what the user, the control and the frame get to see. A test adds a method body, sets the page
// script or the dialog answer, and then calls Start, which posts the request from the frame's
// thread. The body's pages go to the script, whose answers return through the core. Bodies write
// to the test's locals by reference, so a test first waits with WaitForEnd, WorkerIdle or Drain
// and only then reads them or the event log.
class MethodsFromTheControls : public OnlineControlFixture<CoreAnswering> {
protected:
    MethodsFromTheControls()
        : OnlineControlFixture(
              IdentityLanguage({L"TEST_METHOD", L"METHOD_LABEL_OK", L"METHOD_LABEL_CANCEL", L"lCancel", L"lOk", L"lYes",
                                L"lNo", L"lAbort", L"lRetry", L"lContinue", L"lBack", L"BUTTON_LABEL_CLOSE", L"WARNING",
                                L"DTMCOREIMPL_DEVICE_LOOP_WARNING_VARIABLES_MSG"}),
              [](TestCore& core) {
                  // The placeholder stands twice, so that the drag-pointer test can tell filling
                  // the first place from filling both.
                  GetLanguageSupport().AddText(L"DTMCOREIMPL_DEVICE_WITHOUT_LOOP_WARNING_VARIABLES_MSG",
                                               L"Reset {1}? ({1} stays here)");
                  // The %s is there on purpose: it must reach the dialog unchanged, which shows
                  // that the inserted text is not itself used as a format.
                  GetLanguageSupport().AddText(L"PVDragpointerText", L"the PV %s drag pointers");
                  core.m_logFunctionChanged = true;
              })
    {
    }

    // The control asks for the method by name, on its own thread.
    bool Start(const wchar_t* name)
    {
        VARIANT_BOOL posted = VARIANT_FALSE;
        // Run hands back the call's own result, so the call is over by then and the references to
        // name and posted stay valid for it.
        EXPECT_EQ(
            m_frame.Run([&] { return m_core.ExecuteMethodRequest(_bstr_t(kOnlineControl), _bstr_t(name), &posted); }),
            S_OK);
        // True means only that the request was taken. A method that is declined at its
        // confirmation also gives true here, so callers have to wait before they judge the run.
        return posted == VARIANT_TRUE;
    }
    // Waits for a method that shows no page and so gives the script no end to wait for. WorkerIdle
    // alone could look between the request leaving the queue and the method counting as running;
    // the extra request behind it closes that gap, because the worker reaches it only after the
    // method. A failed assertion leaves Drain but not the calling test.
    void Drain(const std::wstring& id)
    {
        ASSERT_TRUE(m_core.PostRequest(new CommandRequest(CommandRequestType::ManageEditSession, 4, 11, _bstr_t(L""),
                                                          _bstr_t(L""), _bstr_t(L""))));
        ASSERT_TRUE(WorkerIdle()) << id;
    }
};

// Whether the functions document offers the online parameterization for printing.
std::wstring OnlinePrintable(CDTMCoreImpl& core)
{
    CComPtr<IXMLDOMDocument2> functions = GetXMLLoader()->LoadFromString(
        _bstr_t(L"<Functions><StandardFunction functionId='3'/></Functions>"), false, &g_NullNamespaceManager);
    // The core writes its answer into the document passed in, so the attribute is read back from
    // the same object: "1" for printable, "0" for not.
    core.Callback_GetFunctionInfo(functions, 0);
    return CXMLUtilities::GetAttributeValue(functions, _bstr_t(L"//StandardFunction"),
                                            _bstr_t(L"printableStandardFunction"), true)
        .wstr();
}

TEST_F(MethodsFromTheControls, ThePagesAreAnsweredThroughTheDtmAndTheRunEnds)
{
    m_core.m_state = DtmStateOnline;
    EXPECT_EQ(OnlinePrintable(m_core), L"1");
    std::vector<std::wstring> reached;
    std::wstring printableMeanwhile;
    // This body runs on the worker. Reading the functions before the first page samples the
    // printable state while the method is certainly running.
    Add(20501, L"meth_guided_setup", [&](FrameMethod& m) {
        printableMeanwhile = OnlinePrintable(m_core);
        // Acknowledge returns only once the page is answered, so each entry in reached proves that
        // the answer to the page before it arrived.
        m.Library().Acknowledge(L"First page");
        reached.push_back(L"first");
        m.Library().Acknowledge(L"Second page");
        reached.push_back(L"second");
    });
    // Both answers are laid down before Start, since the first page may appear as soon as the
    // worker takes the request. TEST_METHOD is the label that Add gives a method by default.
    m_script->Expect(PageStep::Answer(L"TEST_METHOD")).Expect(PageStep::Answer(L"TEST_METHOD"));
    ASSERT_TRUE(Start(L"meth_guided_setup"));
    EXPECT_TRUE(m_script->WaitForEnd()) << m_script->Report();
    EXPECT_EQ(m_script->EndText(), L"meth_guided_setup");
    EXPECT_EQ(reached, (std::vector<std::wstring>{L"first", L"second"}));
    // The script can see the end of the method before the worker has finished with the request.
    // The printable state and the second functionChanged event are therefore checked only after
    // this wait.
    EXPECT_TRUE(WorkerIdle());
    EXPECT_EQ(printableMeanwhile, L"0") << "nothing is printed while a control's method runs";
    EXPECT_EQ(OnlinePrintable(m_core), L"1");
    EXPECT_EQ(m_log.With(L"functionChanged").size(), 2u) << "before and after the run";
    EXPECT_TRUE(m_log.With(L"dialog ").empty()) << "no confirmation for a method in neither list";
}

TEST_F(MethodsFromTheControls, ExportAndImportCountAsRunningWhenTheFrameHearsOfThem)
{
    // The state is set directly, without connecting; the "printable 1" expected after each
    // operation depends on it.
    m_core.m_state = DtmStateOnline;
    // A frame that reads the functions again on the event.
    m_core.m_onFunctionChanged = [this] { m_log.Add(L"printable " + OnlinePrintable(m_core)); };
    const struct {
        LONG operation;
        LONG methodId;
        const wchar_t* name;
    } files[] = {{28, 20102, L"meth_export_dummy"}, {29, 20101, L"meth_import_dummy"}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.operation);
        bool ran = false;
        Add(file.methodId, file.name, [&](FrameMethod&) { ran = true; });
        // The log is emptied on each pass, so the import is not measured by the events of the
        // export.
        m_log.Clear();
        VARIANT_BOOL queued = VARIANT_FALSE;
        ASSERT_EQ(m_core._ManageEditSession(0, file.operation, _bstr_t(L"/nowhere/data.xml"), &queued), S_OK);
        ASSERT_EQ(queued, VARIANT_TRUE);
        // This request serves as a marker. The call above only queues the file operation, and the
        // worker handles this one afterwards, so "functionFinished done" in the log shows that the
        // operation is over and its events are complete.
        ASSERT_TRUE(m_core.PostRequest(new CommandRequest(CommandRequestType::PrepareOnline, _bstr_t(L"done"))));
        ASSERT_TRUE(m_log.WaitFor(L"functionFinished done"));
        EXPECT_FALSE(ran) << "a method that takes no file is not run";
        // The whole list is compared, so order and number count: one event while the operation
        // counts as running, then one after it.
        EXPECT_EQ(m_log.With(L"printable "), (std::vector<std::wstring>{L"printable 0", L"printable 1"}))
            << "not printable from the first event until the last";
    }
}

TEST_F(MethodsFromTheControls, AnAbortFromTheControlCutsTheRun)
{
    std::vector<std::wstring> reached;
    Add(20502, L"meth_guided_setup", [&](FrameMethod& m) {
        m.Library().Acknowledge(L"First page");
        reached.push_back(L"not reached");
    });
    // The script answers this page by calling AbortMethod on the core. Acknowledge then leaves the
    // body by an exception instead of returning, so the line after it does not run.
    m_script->Expect(PageStep::Cancel(L"TEST_METHOD"));
    ASSERT_TRUE(Start(L"meth_guided_setup"));
    EXPECT_TRUE(m_script->WaitForEnd()) << m_script->Report();
    EXPECT_TRUE(reached.empty());
    EXPECT_TRUE(WorkerIdle());

    // Without a running method the interaction still answers true.
    VARIANT_BOOL done = VARIANT_FALSE;
    EXPECT_EQ(m_core.AbortMethod(0, &done), S_OK);
    EXPECT_EQ(done, VARIANT_TRUE);
    // Reset so that the true expected next comes from SetMethodResponse and is not left over from
    // AbortMethod.
    done = VARIANT_FALSE;
    EXPECT_EQ(m_core.SetMethodResponse(_bstr_t(L"<Response/>"), &done), S_OK);
    EXPECT_EQ(done, VARIANT_TRUE);
}

TEST_F(MethodsFromTheControls, OnlyAnOkToTheLoopWarningRunsTheMethod)
{
    int runs = 0;
    // In place of the device's own method of that name (its id), which the store replaces.
    Add(20015, L"meth_set_lrv", [&](FrameMethod&) { ++runs; });
    struct Case {
        LONG answer;
        int runs;
    };
    const Case cases[] = {
        {CUserDialog::ResultCancel, 0},
        {CUserDialog::ResultNoButton, 0}, // the frame has no dialog, or it failed
        {CUserDialog::ResultOk, 1},
    };
    for (const Case& c : cases) {
        runs = 0;
        m_log.Clear();
        m_core.m_dialogAnswer = c.answer;
        ASSERT_TRUE(Start(L"meth_set_lrv"));
        // Without this wait the cases that expect 0 runs would pass merely because the worker had
        // not got that far.
        Drain(std::to_wstring(c.answer));
        EXPECT_EQ(runs, c.runs) << c.answer;
        const auto dialogs = m_log.With(L"dialog ");
        ASSERT_EQ(dialogs.size(), 1u) << c.answer;
        EXPECT_NE(dialogs[0].find(L"DTMCOREIMPL_DEVICE_LOOP_WARNING_VARIABLES_MSG"), std::wstring::npos);
        EXPECT_NE(dialogs[0].find(L"messageExclamation"), std::wstring::npos);
        EXPECT_NE(dialogs[0].find(L"buttonsOkCancel"), std::wstring::npos);
        EXPECT_NE(dialogs[0].find(L"buttonCancel"), std::wstring::npos);
        // A declined start still has to be reported to the control, which gets exactly one
        // notification with an empty text. With ResultOk, runs is 1 and the frame gets its two
        // events instead.
        if (c.runs == 0) {
            EXPECT_EQ(m_log.With(L"notify "), std::vector<std::wstring>{Notification(kOnlineControl, 5001, L"")});
            EXPECT_TRUE(m_log.With(L"functionChanged").empty()) << "no frame event for a declined method";
        } else {
            EXPECT_EQ(m_log.With(L"functionChanged").size(), 2u);
        }
    }

    // The name is compared exactly: another spelling runs without a question.
    m_log.Clear();
    runs = 0;
    // Cancel makes the check sharp: if the question were asked for this spelling, the method would
    // be declined and runs would stay 0.
    m_core.m_dialogAnswer = CUserDialog::ResultCancel;
    Add(20504, L"Meth_set_lrv", [&](FrameMethod&) { ++runs; });
    ASSERT_TRUE(Start(L"Meth_set_lrv"));
    Drain(L"spelling");
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(m_log.With(L"dialog ").empty());
}

TEST_F(MethodsFromTheControls, TheDragPointerWarningNamesWhatIsReset)
{
    int runs = 0;
    // In place of the device's own method of that name (its id), which the store replaces.
    Add(20030, L"meth_reset_pv_dragpointer", [&](FrameMethod&) { ++runs; });
    // Only with OK does the body run, so runs == 1 shows that the answer to this warning is heeded
    // as well.
    m_core.m_dialogAnswer = CUserDialog::ResultOk;
    ASSERT_TRUE(Start(L"meth_reset_pv_dragpointer"));
    Drain(L"reset");
    EXPECT_EQ(runs, 1);
    const auto dialogs = m_log.With(L"dialog ");
    ASSERT_EQ(dialogs.size(), 1u);
    // The first place is filled, the rest of the text stays as it is, a format in the inserted
    // text included.
    EXPECT_NE(dialogs[0].find(L"Reset the PV %s drag pointers? ({1} stays here)"), std::wstring::npos) << dialogs[0];
}

TEST_F(MethodsFromTheControls, WhileAMethodRunsTheFrameGetsThePrintTipInsteadOfAPrintout)
{
    GetLanguageSupport().AddText(L"PRINT_TIP_TITLE", L"Printing");
    GetLanguageSupport().AddText(L"PRINT_TIP_MESSAGE", L"A method runs.");
    // Set only so that its absence can be checked: a result containing this title would mean the
    // failure page came back instead of the tip.
    GetLanguageSupport().AddText(L"PRINTING_FAILED_TITLE", L"Printing failed");
    m_core.m_stateAllows = false; // no state check is made meanwhile
    // A start value that tells a body that never ran from a call that returned an empty document.
    std::wstring documentation = L"unset";
    Add(20506, L"meth_guided_setup", [&](FrameMethod&) {
        BSTR text = nullptr;
        // Asked from inside the body, on the worker, so a method is running for certain at the
        // time of the call.
        EXPECT_EQ(m_core._GetDocumentation(_bstr_t(L"<FDT/>"), &text), S_OK);
        // The false makes _bstr_t take over the returned string without copying it, and free it
        // afterwards.
        documentation = _bstr_t(text, false).wstr();
    });
    ASSERT_TRUE(Start(L"meth_guided_setup"));
    Drain(L"printed");
    EXPECT_EQ(documentation.find(L"Printing failed"), std::wstring::npos) << documentation;
    EXPECT_NE(documentation, L"unset");
    const auto dialogs = m_log.With(L"dialog ");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_NE(dialogs[0].find(L"A method runs."), std::wstring::npos) << dialogs[0];
    EXPECT_NE(dialogs[0].find(L"messageExclamation"), std::wstring::npos);
    EXPECT_EQ(m_core.QueuedCount(), 0) << "nothing was queued";
}

} // namespace
