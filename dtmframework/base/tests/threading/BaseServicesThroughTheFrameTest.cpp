// The services of the DTM base driven through the test frame: fake controls register at the DTM
// with data-set lock levels and receive the notifications on their own threads; the user dialog
// reaches the frame's dialog service.
#include "dtmframework/base/UserDialog.h"
#include "dtmframework/base/tests/DTMBaseTestSupport.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"
#include "platform/com/PersistStreamInit.h"
#include "tools/testframe/TestFrame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Testing;
using namespace testframe;

namespace {

// The COM shell of the test's DTM base: the frame and the controls reach the handlers through it.
class BaseServicesDtm : public platform::ComObject<IDtm, IDTMBaseServices, IDtmActiveXInformation, IPersistStreamInit> {
public:
    // realUIManager is set after the TestDtm is constructed but before the fixture calls
    // Initialize, so the factory has the setting by then.
    BaseServicesDtm() : m_dtm(std::make_unique<TestDtm>(m_factory)) { m_factory.realUIManager = true; }
    // Terminate runs while both members still exist; m_dtm and then m_factory are destroyed after
    // this body.
    ~BaseServicesDtm() override { m_dtm->Terminate(); }

    // The shell keeps ownership, so the reference is valid only as long as the shell lives.
    TestDtm& Base() { return *m_dtm; }

    HRESULT Environment(BSTR tag, IFdtContainer* container, VARIANT_BOOL* result) override
    {
        return m_dtm->_Environment(tag, container, result);
    }
    // Takes the device type and belongs to the DTM interface; the overload without arguments
    // further down is the one from IPersistStreamInit. Each goes to the matching _InitNew
    // overload.
    HRESULT InitNew(BSTR deviceType, VARIANT_BOOL* result) override { return m_dtm->_InitNew(deviceType, result); }
    // IPersistStreamInit: the frame saves after the DTM asked it to.
    HRESULT GetClassID(CLSID* classId) override { return m_dtm->_GetClassID(classId); }
    HRESULT IsDirty() override { return m_dtm->_IsDirty(); }
    HRESULT Load(IStream* stream) override { return m_dtm->_Load(stream); }
    HRESULT Save(IStream* stream, BOOL clearDirty) override { return m_dtm->_Save(stream, clearDirty); }
    HRESULT GetSizeMax(ULARGE_INTEGER* size) override { return m_dtm->_GetSizeMax(size); }
    HRESULT InitNew() override { return m_dtm->_InitNew(); }
    HRESULT Config(BSTR user, VARIANT_BOOL* result) override { return m_dtm->_Config(user, result); }
    HRESULT SetCommunication(IFdtCommunication* communication, VARIANT_BOOL* result) override
    {
        return m_dtm->_SetCommunication(communication, result);
    }
    HRESULT PrepareToRelease(VARIANT_BOOL* result) override { return m_dtm->_PrepareToRelease(result); }
    HRESULT PrepareToReleaseCommunication(VARIANT_BOOL* result) override
    {
        return m_dtm->_PrepareToReleaseCommunication(result);
    }
    HRESULT ReleaseCommunication(VARIANT_BOOL* result) override { return m_dtm->_ReleaseCommunication(result); }
    HRESULT PrepareToDelete(VARIANT_BOOL* result) override { return m_dtm->_PrepareToDelete(result); }
    HRESULT SetLanguage(LONG language, VARIANT_BOOL* result) override { return m_dtm->_SetLanguage(language, result); }
    HRESULT GetFunctions(BSTR state, BSTR* functions) override { return m_dtm->_GetFunctions(state, functions); }
    HRESULT InvokeFunctionRequest(BSTR invokeId, BSTR call, VARIANT_BOOL* result) override
    {
        return m_dtm->_InvokeFunctionRequest(invokeId, call, result);
    }
    HRESULT PrivateDialogEnabled(VARIANT_BOOL enabled, VARIANT_BOOL* result) override
    {
        return m_dtm->_PrivateDialogEnabled(enabled, result);
    }
    HRESULT GetActiveXGuid(BSTR call, BSTR* guid) override { return m_dtm->_GetActiveXGuid(call, guid); }
    HRESULT GetActiveXProgId(BSTR call, BSTR* progId) override { return m_dtm->_GetActiveXProgId(call, progId); }
    HRESULT CloseRequest(BSTR invokeId) override { return m_dtm->_CloseRequest(invokeId); }
    HRESULT GetLanguageText(BSTR key, BSTR* text) override { return m_dtm->_GetLanguageText(key, text); }
    HRESULT LockDataSet(VARIANT_BOOL* result) override { return m_dtm->_LockDataSet(result); }
    HRESULT UnlockDataSet(VARIANT_BOOL* result) override { return m_dtm->_UnlockDataSet(result); }
    HRESULT GetVersionInfo(BSTR* text) override { return m_dtm->_GetVersionInfo(text); }
    HRESULT GetDTMInfo(BSTR* text) override { return m_dtm->_GetDTMInfo(text); }
    HRESULT GetItem(BSTR name, VARIANT* value) override { return m_dtm->_GetItem(name, value); }
    HRESULT SetItem(BSTR name, VARIANT value, VARIANT_BOOL* result) override
    {
        return m_dtm->_SetItem(name, value, result);
    }
    // A control that registers with lock set takes one level of the data-set lock. The matching
    // unregistration gives it back through its unlock flag.
    HRESULT RegisterActiveXControl(BSTR progId, BSTR invokeId, IDtmActiveXControl* control, VARIANT_BOOL lock,
                                   VARIANT_BOOL* result) override
    {
        return m_dtm->_RegisterActiveXControl(progId, invokeId, control, lock, result);
    }
    HRESULT UnregisterActiveXControl(BSTR invokeId, VARIANT_BOOL unlock, VARIANT_BOOL* result) override
    {
        return m_dtm->_UnregisterActiveXControl(invokeId, unlock, result);
    }

private:
    // Declared before m_dtm because the TestDtm is built from it; members are destroyed in reverse
    // order, so the factory also outlives the TestDtm.
    FakeFactory m_factory;
    std::unique_ptr<TestDtm> m_dtm;
};

// Sets up a frame and a DTM for each test, with calls into the DTM run mostly on the frame's
// thread. Controls come from Open, through the frame, or from Create, with a recorder and thread
// chosen by the test.
class UIManagerThroughTheFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dtm = new BaseServicesDtm();
        // The shell implements several interfaces, and the cast selects the IDtm one that the
        // frame works with.
        ASSERT_EQ(m_frame.AdoptDtm(static_cast<IDtm*>(m_dtm.p)), S_OK);
        // The order matters: the frame adopts the DTM, the DTM is initialised, gets a new data
        // set, and is then given its environment. Initialize answers a bool, which is turned into
        // an HRESULT because Run passes one back.
        ASSERT_EQ(m_frame.Thread().Run([this] { return m_dtm->Base().Initialize(nullptr) ? S_OK : E_FAIL; }), S_OK);
        ASSERT_EQ(m_frame.Thread().Run([this] { return m_dtm->Base()._InitNew(); }), S_OK);
        VARIANT_BOOL done = VARIANT_FALSE;
        ASSERT_EQ(m_frame.Environment(&done), S_OK);
        ASSERT_EQ(done, VARIANT_TRUE);
    }
    void TearDown() override
    {
        // The UI manager is ended on the frame's thread while the frame and the DTM still exist. A
        // test may have terminated it already, so Terminate has to accept repeated calls.
        m_frame.Thread().Run([this] {
            m_dtm->Base().GetUIManager()->Terminate();
            return S_OK;
        });
    }

    // How often the last lock level went back to the frame: the unlock at once, or, for a
    // changed data set, the save request after which the persistence manager unlocks.
    std::size_t LevelsGivenBack()
    {
        // Both calls are counted because a changed data set is not unlocked directly. Either way,
        // one complete release of the lock adds one to the sum.
        return Count(L"IFdtContainer::UnlockDataSet") + Count(L"IFdtContainer::SaveRequest");
    }
    CUIManager& Manager() { return *m_dtm->Base().GetUIManager(); }
    // The calls of the name so far, after what the frame thread had queued (a save that ends a
    // pending unlock) has run.
    std::size_t Count(const wchar_t* call)
    {
        m_frame.Thread().Drain();
        return m_frame.Recorder().CallsOf(call).size();
    }
    // The notifications a control received, as "code:text", in arrival order.
    // A fake control of its own recorder, initialised with the DTM on the given thread.
    CComPtr<CFakeControl> Create(const CFrameThread& thread, const wchar_t* progId, const wchar_t* invokeId,
                                 std::shared_ptr<CCallRecorder> recorder)
    {
        CComPtr<CFakeControl> control;
        VARIANT_BOOL registered = VARIANT_FALSE;
        // The control is constructed and initialised inside Run, so it belongs to the given
        // thread. Capturing locals by reference works because Run returns the lambda's result, and
        // so only after the lambda has ended.
        EXPECT_EQ(thread.Run([&] {
            control = new CFakeControl(progId, recorder);
            return control->Init(_bstr_t(invokeId).GetBSTR(), _bstr_t(L"<call/>").GetBSTR(),
                                 static_cast<IDtm*>(m_dtm.p), &registered);
        }),
                  S_OK);
        EXPECT_EQ(registered, VARIANT_TRUE);
        return control;
    }
    // Takes the route a real frame takes. The control's calls land in the frame's recorder, and it
    // can be closed with CloseControl by its invoke id.
    CComPtr<CFakeControl> Open(const wchar_t* progId)
    {
        CComPtr<CFakeControl> control;
        VARIANT_BOOL registered = VARIANT_FALSE;
        EXPECT_EQ(m_frame.OpenControl(progId, L"<call/>", &control.p, &registered), S_OK);
        EXPECT_EQ(registered, VARIANT_TRUE);
        return control;
    }

    // Declared before m_dtm, so the fixture drops its reference to the DTM before the frame is
    // destroyed.
    CTestFrame m_frame{InstallOptions{}};
    CComPtr<BaseServicesDtm> m_dtm;
};

TEST_F(UIManagerThroughTheFrame, DataSetStaysLockedFromTheFirstLevelToTheLast)
{
    // The lock count goes 1, 2 while the controls open and 1, 0 while they close. Only the steps
    // from 0 to 1 and from 1 to 0 reach the frame.
    CComPtr<CFakeControl> first = Open(L"ZELK_HART_PELTO_Online.UICtrl");
    CComPtr<CFakeControl> second = Open(L"ZELK_HART_PELTO_Observe.UICtrl");
    EXPECT_EQ(Count(L"IFdtContainer::LockDataSet"), 1u) << "the second control only raises the count";

    ASSERT_EQ(m_frame.CloseControl(first->InvokeId()), S_OK);
    // The second control still holds a level, so closing the first must not unlock the data set.
    EXPECT_EQ(LevelsGivenBack(), 0u);
    ASSERT_EQ(m_frame.CloseControl(second->InvokeId()), S_OK);
    EXPECT_EQ(LevelsGivenBack(), 1u);
    EXPECT_FALSE(Manager().HasControls());
    // The closing event is sent for each control, unlike the unlock, which comes once for both.
    EXPECT_EQ(Count(L"IDtmEvents::OnApplicationClosed"), 2u);
}

TEST_F(UIManagerThroughTheFrame, NotificationsReachOneOrAllControlsInOrderOnTheirThread)
{
    // Separate recorders keep the notifications of the two controls apart, so the order can be
    // checked for each one.
    auto online = std::make_shared<CCallRecorder>();
    auto observe = std::make_shared<CCallRecorder>();
    CComPtr<CFakeControl> onlineControl =
        Create(m_frame.Thread(), L"ZELK_HART_PELTO_Online.UICtrl", L"online-1", online);
    CComPtr<CFakeControl> observeControl =
        Create(m_frame.Thread(), L"ZELK_HART_PELTO_Observe.UICtrl", L"observe-1", observe);
    // The notifications are sent from the test's thread but delivered on the thread of the
    // controls, so the recorders may be read only after the waits below.
    Manager().NotifyAll(501, L"");
    Manager().NotifyControl(L"ZELK_HART_PELTO_Online.UICtrl", 5002, L"<ControlData id='4'/>");
    // No control is registered under this id. The call must be dropped without disturbing the
    // others, and code 3 appears in neither list.
    Manager().NotifyControl(L"RavelleUI.ExplorerView", 3, L"not registered");
    Manager().NotifyAll(503, L"Success");
    // The online control gets 501, 5002 and 503, hence three; the observe control gets only the
    // two sent to all.
    ASSERT_TRUE(online->WaitFor(L"IUpdateUI::UpdateUI", 3));
    ASSERT_TRUE(observe->WaitFor(L"IUpdateUI::UpdateUI", 2));
    EXPECT_EQ(online->Notifications(),
              (std::vector<std::wstring>{L"501:", L"5002:<ControlData id='4'/>", L"503:Success"}));
    EXPECT_EQ(observe->Notifications(), (std::vector<std::wstring>{L"501:", L"503:Success"}));
    for (const FrameCall& call : online->CallsOf(L"IUpdateUI::UpdateUI"))
        EXPECT_EQ(call.threadId, m_frame.Thread().ThreadId()) << "delivered on the control's own thread";
    // These controls were made by Create and not opened by the frame, so the test itself makes
    // them let go, on their own thread. Both levels are returned, but the frame sees a single
    // release.
    for (CFakeControl* control : {onlineControl.p, observeControl.p})
        m_frame.Thread().Run([control] {
            VARIANT_BOOL done = VARIANT_FALSE;
            return control->PrepareToRelease(&done);
        });
    EXPECT_EQ(LevelsGivenBack(), 1u);
}

TEST_F(UIManagerThroughTheFrame, AControlThatVanishesWithoutUnregisteringGivesItsLevelBack)
{
    CComPtr<CFakeControl> stays = Open(L"ZELK_HART_PELTO_Online.UICtrl");
    // Kept outside the block because the control is gone when its id is needed again.
    std::wstring vanishedId;
    {
        // A control whose own thread ends without unregistering.
        CFrameThread own;
        CComPtr<CFakeControl> vanishing =
            Create(own, L"ZELK_HART_PELTO_Observe.UICtrl", L"vanishing-1", std::make_shared<CCallRecorder>());
        vanishedId = vanishing->InvokeId();
        // The last reference is dropped on the control's own thread while that thread still runs;
        // it ends with the block. PrepareToRelease is deliberately not called, so the manager
        // still lists the control.
        own.Run([&] {
            vanishing.Release();
            return S_OK;
        });
    }
    // Two controls have registered by now, but the second only raised the count from 1 to 2.
    EXPECT_EQ(Count(L"IFdtContainer::LockDataSet"), 1u);
    // This is the first contact with the controls since one vanished. The manager then drops the
    // lost one and reports it closed under its old id, and the test waits for that event before it
    // looks at the counts.
    Manager().NotifyAll(1, L"<DTMInfo state='Online' />");
    ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IDtmEvents::OnApplicationClosed", 1));
    EXPECT_EQ(m_frame.Recorder().CallsOf(L"IDtmEvents::OnApplicationClosed")[0].arguments[0], vanishedId);
    // Dropping the lost control takes the count from 2 to 1, so the frame must not see an unlock
    // yet.
    EXPECT_EQ(LevelsGivenBack(), 0u) << "one level is still held";
    EXPECT_EQ(Manager().GetControlCount(), 1);

    // A late unregistration of the dropped control gives nothing back twice.
    VARIANT_BOOL result = VARIANT_FALSE;
    // The unlock flag is set on purpose. If this call lowered the count again, it would go from 1
    // to 0 and unlock the data set under the control that is still open.
    m_frame.Thread().Run([&] {
        return m_dtm->Base()._UnregisterActiveXControl(_bstr_t(vanishedId.c_str()).GetBSTR(), VARIANT_TRUE, &result);
    });
    EXPECT_EQ(LevelsGivenBack(), 0u);
    ASSERT_EQ(m_frame.CloseControl(stays->InvokeId()), S_OK);
    EXPECT_EQ(LevelsGivenBack(), 1u) << "the vanished control's level came back before";
}

TEST_F(UIManagerThroughTheFrame, FrameIsAskedToOpenAndCloseControls)
{
    // OpenRequest only asks the frame to open a control; function id 5 has to appear in the call
    // document that goes with the request.
    ASSERT_EQ(m_frame.Thread().Run([this] { return Manager().OpenRequest(5) ? S_OK : E_FAIL; }), S_OK);
    const std::vector<FrameCall> opens = m_frame.Recorder().CallsOf(L"IFdtActiveX::OpenActiveXControlRequest");
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_NE(opens[0].arguments[1].find(L"functionId=\"5\""), std::wstring::npos) << opens[0].arguments[1];
    // The frame opens the control in work queued on its thread, so Init is looked for only after
    // that queue has run.
    m_frame.Thread().Drain();
    ASSERT_EQ(m_frame.Recorder().CallsOf(L"IDtmActiveXControl::Init").size(), 1u) << "the frame opened the control";

    const std::vector<CComPtr<CFakeControl>> controls = m_frame.Controls();
    ASSERT_EQ(controls.size(), 1u);
    const std::wstring invokeId = controls[0]->InvokeId();
    // The close request also goes through the frame, which then tells the control to prepare for
    // release. The control unregisters during that step.
    m_frame.Thread().Run([&] { return m_dtm->Base()._CloseRequest(_bstr_t(invokeId.c_str()).GetBSTR()); });
    ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IDtmActiveXControl::PrepareToRelease", 1));
    // PrepareToRelease is recorded possibly before its work is finished; draining lets the
    // unregistration complete before HasControls is asked.
    m_frame.Thread().Drain();
    EXPECT_FALSE(Manager().HasControls());
    const std::vector<FrameCall> closes = m_frame.Recorder().CallsOf(L"IFdtActiveX::CloseActiveXControlRequest");
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].arguments[0], invokeId);
}

TEST_F(UIManagerThroughTheFrame, TerminateClosesTheControlsAndIgnoresLaterNotifications)
{
    CComPtr<CFakeControl> online = Open(L"ZELK_HART_PELTO_Online.UICtrl");
    // Terminate drops the controls without the frame closing them, and the level they held must
    // still go back to the frame.
    m_frame.Thread().Run([this] {
        Manager().Terminate();
        return S_OK;
    });
    EXPECT_FALSE(Manager().HasControls());
    EXPECT_EQ(LevelsGivenBack(), 1u);
    Manager().NotifyAll(501, L"");
    // A second Terminate finds no controls and must do no harm; TearDown adds a third.
    m_frame.Thread().Run([this] {
        Manager().Terminate();
        return S_OK;
    });
    // Any notification still queued would run now and be recorded, so the empty list below means
    // that none was sent.
    m_frame.Thread().Drain();
    EXPECT_TRUE(m_frame.Recorder().CallsOf(L"IUpdateUI::UpdateUI").empty());
}

TEST_F(UIManagerThroughTheFrame, UserDialogAsksTheFramesDialogServiceAndReadsThePressedButton)
{
    const char* data = std::getenv("ZELK_TEST_DATA");
    const std::wstring folder =
        (data ? std::wstring(data, data + std::strlen(data)) : std::wstring(L".")) + L"/schemas";
    // The dialog validates its messages against these schemas, so they must be loaded before the
    // first question.
    GetXMLLoader()->AddSchemasFromFolder(_bstr_t(folder.c_str()), true);
    // Only a known button name gives a result. The name "nobutton", an unknown name and a document
    // without an answer element all give 0.
    const struct {
        const wchar_t* answer;
        LONG pressed;
    } cases[] = {
        {L"<FDT><FDTUserMessageAnswer resultMessage=\"buttonNo\"/></FDT>", CUserDialog::ResultNo},
        {L"<FDT><FDTUserMessageAnswer resultMessage=\"buttonYes\"/></FDT>", CUserDialog::ResultYes},
        {L"<FDT><FDTUserMessageAnswer resultMessage=\"nobutton\"/></FDT>", 0},
        {L"<FDT><FDTUserMessageAnswer resultMessage=\"maybe\"/></FDT>", 0},
        {L"<FDT/>", 0},
    };
    // Starts at -1, which no case expects, so the first case can't pass unless the dialog has
    // really run.
    LONG pressed = -1;
    for (const auto& c : cases) {
        // One answer is supplied per question, just before it is asked, so each case reads its own
        // document.
        m_frame.Container().AddDialogAnswer(c.answer);
        m_frame.Thread().Run([&] {
            CUserDialog dialog(&m_dtm->Base());
            pressed = dialog.ShowDialog(CUserDialog::MessageQuestion, L"Download", L"Apply the offline changes?",
                                        CUserDialog::ButtonsYesNo, CUserDialog::ButtonYes);
            return S_OK;
        });
        EXPECT_EQ(pressed, c.pressed) << c.answer;
    }
    const std::vector<FrameCall> dialogs = m_frame.Recorder().CallsOf(L"IFdtDialog::UserDialog");
    // One call for each of the five cases: answers that give 0 were still asked of the frame and
    // not refused beforehand.
    ASSERT_EQ(dialogs.size(), 5u);
    EXPECT_NE(dialogs[0].arguments[1].find(L"messageButtons=\"buttonsYesNo\""), std::wstring::npos);

    // Without the dialog service the question answers no button, with a warning.
    m_frame.Container().SetBehaviour(IID_IFdtDialog, InterfaceBehaviour::Off);
    // Created only now, so it captures the warning of this last question and not the records of
    // the cases above.
    Testing::ScopedCapturingLogger logger;
    m_frame.Thread().Run([&] {
        CUserDialog dialog(&m_dtm->Base());
        pressed = dialog.ShowDialog(CUserDialog::MessageQuestion, L"T", L"x", CUserDialog::ButtonsYesNo, 5);
        return S_OK;
    });
    // The variable holds 0 from the last case already, so this value alone proves little; the
    // warning checked below shows that the failing path was taken.
    EXPECT_EQ(pressed, 0);
    // Other records may be logged as well, so one matching warning anywhere among them is enough.
    bool warned = false;
    for (const auto& record : logger.Records())
        warned |= record.level == LOG_LEVEL_WARNING && record.message == L"UserDialog failed!";
    EXPECT_TRUE(warned);
}

} // namespace
