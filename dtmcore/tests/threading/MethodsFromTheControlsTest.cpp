// Device methods started by a control through the core's method interaction: the loop and
// drag-pointer confirmations asked first, the pages answered with SetMethodResponse and the run
// cut with AbortMethod from the control's thread, as the test frame's fake control does.
#include "DeviceModel/methods/HARTMethodBase.h"
#include "DeviceModel/methods/MethodStore.h"
#include "DeviceModel/parameters/Operations.h"
#include "dtmcore/tests/CoreWorkerTestSupport.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/com/Apartment.h"
#include "tools/testframe/FakeControl.h"
#include "tools/testframe/FrameThread.h"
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

constexpr const wchar_t* kOnlineControl = L"ZELK_HART_PELTO_Online.UICtrl";

class TestMethod : public CHARTMethodBase {
public:
    using Body = std::function<void(TestMethod&)>;
    TestMethod(CMethodEnvironment* environment, LONG id, const wchar_t* name, Body body)
        : CHARTMethodBase(environment, id, _bstr_t(name), _bstr_t(L"TEST_METHOD"), _bstr_t(L""), false),
          m_body(std::move(body))
    {
        SetShowStartScreen(false);
    }
    _bstr_t DoExecute(const _bstr_t&, IMethod*) override
    {
        m_body(*this);
        return _bstr_t(L"");
    }

private:
    Body m_body;
};

// The control answers through the DTM's method interaction.
class CoreAnswering : public IMethodAnswering {
public:
    explicit CoreAnswering(CDTMCoreImpl& core) : m_core(core) {}
    void SetMethodResponse(const std::wstring& answer) override
    {
        VARIANT_BOOL accepted = VARIANT_FALSE;
        EXPECT_EQ(m_core.SetMethodResponse(_bstr_t(answer.c_str()), &accepted), S_OK);
        EXPECT_EQ(accepted, VARIANT_TRUE);
    }
    void AbortMethod() override
    {
        VARIANT_BOOL aborted = VARIANT_FALSE;
        EXPECT_EQ(m_core.AbortMethod(0, &aborted), S_OK);
        EXPECT_EQ(aborted, VARIANT_TRUE);
    }

private:
    CDTMCoreImpl& m_core;
};

class MethodsFromTheControls : public ::testing::Test {
protected:
    MethodsFromTheControls()
    {
        AddCoreTexts();
        GetLanguageSupport().SetLanguageFromString(
            _bstr_t(
                IdentityLanguage({L"TEST_METHOD", L"METHOD_LABEL_OK", L"METHOD_LABEL_CANCEL", L"lCancel", L"lOk",
                                  L"lYes", L"lNo", L"lAbort", L"lRetry", L"lContinue", L"lBack", L"BUTTON_LABEL_CLOSE",
                                  L"WARNING", L"DTMCOREIMPL_DEVICE_LOOP_WARNING_VARIABLES_MSG"})
                    .c_str()),
            _bstr_t(L"1033"), true);
        GetLanguageSupport().AddText(L"DTMCOREIMPL_DEVICE_WITHOUT_LOOP_WARNING_VARIABLES_MSG",
                                     L"Reset {1}? ({1} stays here)");
        GetLanguageSupport().AddText(L"PVDragpointerText", L"the PV %s drag pointers");
        m_image.InstallOn(m_device);
        m_ui.Initialize(nullptr, nullptr, nullptr);
        m_core.SetUpDeviceModel(m_ui, m_persistence, m_channels);
        m_core.m_logFunctionChanged = true;
        m_operations = dynamic_cast<COperations*>(m_core.Model().GetOperations());
        m_script = std::make_unique<CMethodPageScript>(m_answering);
        m_control = new CFakeControl(kOnlineControl, m_recorder);
        m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
        EXPECT_EQ(m_frame.Run([this] {
            m_ui.RegisterControl(_bstr_t(kOnlineControl), _bstr_t(L"online-1"),
                                 static_cast<IDtmActiveXControl*>(m_control.p));
            return S_OK;
        }),
                  S_OK);
        EXPECT_TRUE(m_core.StartWorker());
    }
    ~MethodsFromTheControls() override
    {
        m_core.EndMethodWaits();
        m_core.StopWorker();
        m_frame.Run([this] {
            m_ui.Terminate();
            return S_OK;
        });
        m_frame.Drain();
        m_control->SetPageScript(nullptr);
    }

    void Add(LONG id, const wchar_t* name, TestMethod::Body body)
    {
        m_operations->GetMethodStore()->AddMethod(
            id, new TestMethod(m_operations->GetEnvironment(), id, name, std::move(body)));
    }
    // The control asks for the method by name, on its own thread.
    bool Start(const wchar_t* name)
    {
        VARIANT_BOOL posted = VARIANT_FALSE;
        EXPECT_EQ(
            m_frame.Run([&] { return m_core.ExecuteMethodRequest(_bstr_t(kOnlineControl), _bstr_t(name), &posted); }),
            S_OK);
        return posted == VARIANT_TRUE;
    }
    bool WorkerIdle()
    {
        for (int i = 0; i < 2000; ++i) {
            if (!m_operations->IsMethodRunning() && m_core.QueuedCount() == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void Drain(const std::wstring& id)
    {
        ASSERT_TRUE(m_core.PostRequest(new CommandRequest(CommandRequestType::ManageEditSession, 4, 11, _bstr_t(L""),
                                                          _bstr_t(L""), _bstr_t(L""))));
        ASSERT_TRUE(WorkerIdle()) << id;
    }

    Testing::ScopedCapturingLogger m_logger;
    EventLog m_log;
    CUIManager m_ui;
    LoggingPersistenceManager m_persistence{m_log};
    services_test::RecordingChannels m_channels;
    simhart::CSimulatedHartDevice m_device;
    simhart::CPeltoDeviceImage m_image;
    TestCore m_core{m_log, m_device};
    CFrameThread m_frame;
    std::shared_ptr<CCallRecorder> m_recorder = std::make_shared<CCallRecorder>();
    COperations* m_operations = nullptr;
    CoreAnswering m_answering{m_core};
    std::unique_ptr<CMethodPageScript> m_script;
    CComPtr<CFakeControl> m_control;
};

// Whether the functions document offers the online parameterization for printing.
std::wstring OnlinePrintable(CDTMCoreImpl& core)
{
    CComPtr<IXMLDOMDocument2> functions = GetXMLLoader()->LoadFromString(
        _bstr_t(L"<Functions><StandardFunction functionId='3'/></Functions>"), false, &g_NullNamespaceManager);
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
    Add(20501, L"meth_guided_setup", [&](TestMethod& m) {
        printableMeanwhile = OnlinePrintable(m_core);
        m.Library().Acknowledge(L"First page");
        reached.push_back(L"first");
        m.Library().Acknowledge(L"Second page");
        reached.push_back(L"second");
    });
    m_script->Expect(PageStep::Answer(L"TEST_METHOD")).Expect(PageStep::Answer(L"TEST_METHOD"));
    ASSERT_TRUE(Start(L"meth_guided_setup"));
    EXPECT_TRUE(m_script->WaitForEnd()) << m_script->Report();
    EXPECT_EQ(m_script->EndText(), L"meth_guided_setup");
    EXPECT_EQ(reached, (std::vector<std::wstring>{L"first", L"second"}));
    EXPECT_TRUE(WorkerIdle());
    EXPECT_EQ(printableMeanwhile, L"0") << "nothing is printed while a control's method runs";
    EXPECT_EQ(OnlinePrintable(m_core), L"1");
    EXPECT_EQ(m_log.With(L"functionChanged").size(), 2u) << "before and after the run";
    EXPECT_TRUE(m_log.With(L"dialog ").empty()) << "no confirmation for a method in neither list";
}

TEST_F(MethodsFromTheControls, AnAbortFromTheControlCutsTheRun)
{
    std::vector<std::wstring> reached;
    Add(20502, L"meth_guided_setup", [&](TestMethod& m) {
        m.Library().Acknowledge(L"First page");
        reached.push_back(L"not reached");
    });
    m_script->Expect(PageStep::Cancel(L"TEST_METHOD"));
    ASSERT_TRUE(Start(L"meth_guided_setup"));
    EXPECT_TRUE(m_script->WaitForEnd()) << m_script->Report();
    EXPECT_TRUE(reached.empty());
    EXPECT_TRUE(WorkerIdle());

    // Without a running method the interaction still answers true.
    VARIANT_BOOL done = VARIANT_FALSE;
    EXPECT_EQ(m_core.AbortMethod(0, &done), S_OK);
    EXPECT_EQ(done, VARIANT_TRUE);
    done = VARIANT_FALSE;
    EXPECT_EQ(m_core.SetMethodResponse(_bstr_t(L"<Response/>"), &done), S_OK);
    EXPECT_EQ(done, VARIANT_TRUE);
}

TEST_F(MethodsFromTheControls, OnlyAnOkToTheLoopWarningRunsTheMethod)
{
    int runs = 0;
    // In place of the device's own method of that name (its id), which the store replaces.
    Add(20015, L"meth_set_lrv", [&](TestMethod&) { ++runs; });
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
        Drain(std::to_wstring(c.answer));
        EXPECT_EQ(runs, c.runs) << c.answer;
        const auto dialogs = m_log.With(L"dialog ");
        ASSERT_EQ(dialogs.size(), 1u) << c.answer;
        EXPECT_NE(dialogs[0].find(L"DTMCOREIMPL_DEVICE_LOOP_WARNING_VARIABLES_MSG"), std::wstring::npos);
        EXPECT_NE(dialogs[0].find(L"messageExclamation"), std::wstring::npos);
        EXPECT_NE(dialogs[0].find(L"buttonsOkCancel"), std::wstring::npos);
        EXPECT_NE(dialogs[0].find(L"buttonCancel"), std::wstring::npos);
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
    m_core.m_dialogAnswer = CUserDialog::ResultCancel;
    Add(20504, L"Meth_set_lrv", [&](TestMethod&) { ++runs; });
    ASSERT_TRUE(Start(L"Meth_set_lrv"));
    Drain(L"spelling");
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(m_log.With(L"dialog ").empty());
}

TEST_F(MethodsFromTheControls, TheDragPointerWarningNamesWhatIsReset)
{
    int runs = 0;
    // In place of the device's own method of that name (its id), which the store replaces.
    Add(20030, L"meth_reset_pv_dragpointer", [&](TestMethod&) { ++runs; });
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
    GetLanguageSupport().AddText(L"PRINTING_FAILED_TITLE", L"Printing failed");
    m_core.m_stateAllows = false; // no state check is made meanwhile
    std::wstring documentation = L"unset";
    Add(20506, L"meth_guided_setup", [&](TestMethod&) {
        BSTR text = nullptr;
        EXPECT_EQ(m_core._GetDocumentation(_bstr_t(L"<FDT/>"), &text), S_OK);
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
