// The status of the DTM base: the DTMInfo texts the controls receive for each change and only for
// a change, the activity pulses, the life-cycle state and the checks of incoming and outgoing calls.
#include "dtmframework/base/tests/DTMBaseTestSupport.h"
#include "dtmframework/base/tests/RecordingFrame.h"
#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Testing;

namespace {

// Checks how a status change travels through the DTM base: the value is stored, the controls get a
// DTMInfo text through the UI manager, and for some changes the frame is told too. SetUp brings
// the DTM as far as the environment call and then empties both recordings, so a test sees only
// what it causes itself. The broadcast cases run one lambda each against the expected list of
// texts. Other tests replace the clock to time the pulses, or force states to compare the call
// checks with the tables they rest on.
class DTMBaseStatusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        frame = new RecordingFrame();
        dtm = std::make_unique<TestDtm>(factory);
        ASSERT_TRUE(dtm->Initialize(nullptr, nullptr));
        ASSERT_EQ(dtm->_InitNew(), S_OK);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(dtm->_Environment(_bstr_t(L"system-1"), frame, &result), S_OK);
        // InitNew and Environment have already produced calls and texts. Without these two lines
        // the exact list comparisons below would include them.
        frame->calls.clear();
        factory.uiManager->notifications.clear();
    }
    void TearDown() override
    {
        dtm->Terminate();
        dtm.reset();
        // The last reference of the fixture is dropped after the DTM is gone and before COM is
        // shut down.
        frame = nullptr;
        CoUninitialize();
    }
    // Returned by reference, so that a test can clear the list in the middle and check a second
    // phase on its own.
    std::vector<std::wstring>& Sent() { return factory.uiManager->notifications; }
    CDTMBaseImpl& Impl() { return *dtm->GetImpl(); }
    ScopedCapturingLogger logger;
    FakeFactory factory;
    CComPtr<RecordingFrame> frame;
    std::unique_ptr<TestDtm> dtm;
};

// One row of the table: the name becomes the suffix of the test name, change runs against the
// status interface, and sent is the complete list of texts in order. An empty list means that
// nothing may be sent.
struct BroadcastCase {
    const char* name;
    std::function<void(IDTMStatus&)> change;
    std::vector<std::wstring> sent;
};

class BroadcastTest : public DTMBaseStatusTest, public ::testing::WithParamInterface<BroadcastCase> {};

TEST_P(BroadcastTest, EveryChangeReachesTheControlsOnceAsItsText)
{
    // Through the DTM base, which hands the status on to its implementation object.
    GetParam().change(*dtm);
    EXPECT_EQ(Sent(), GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, BroadcastTest,
    ::testing::Values(
        BroadcastCase{"DataSetStates",
                      [](IDTMStatus& s) {
                          // Six calls give five texts. The second 3 equals the stored value and is
                          // dropped. 9 differs from the stored 0, so it is sent, but as a value
                          // without a name of its own it reads 'default' like 0.
                          for (LONG state : {3, 3, 1, 2, 0, 9})
                              s.SetDataSetState(state);
                      },
                      {L"1:<DTMInfo dataSetState='allDataLoaded' />", L"1:<DTMInfo dataSetState='validModified' />",
                       L"1:<DTMInfo dataSetState='invalidModified' />", L"1:<DTMInfo dataSetState='default' />",
                       L"1:<DTMInfo dataSetState='default' />"}},
        BroadcastCase{"TheInitialDataSetStateAgain", [](IDTMStatus& s) { s.SetDataSetState(0); }, {}},
        BroadcastCase{"ModifiedInDevice",
                      [](IDTMStatus& s) {
                          // The first false equals the initial value and the second true equals
                          // the stored one, so only the calls 2 and 4 send a text.
                          for (bool modified : {false, true, true, false})
                              s.SetIsModifiedInDevice(modified);
                      },
                      {L"1:<DTMInfo modifiedInDevice='1' />", L"1:<DTMInfo modifiedInDevice='0' />"}},
        BroadcastCase{"Communicating",
                      [](IDTMStatus& s) {
                          for (bool communicating : {false, true, true, false})
                              s.SetIsCommunicating(communicating);
                      },
                      {L"1:<DTMInfo isCommunicating='1' />", L"1:<DTMInfo isCommunicating='0' />"}},
        BroadcastCase{"CommunicationStartedAndEnded",
                      [](IDTMStatus& s) {
                          // Ended without a preceding start changes nothing and stays silent. The
                          // repeated start is dropped as well, which leaves one '1' and one '0'.
                          s.SetIsCommunicating(CommunicationEnded);
                          s.SetIsCommunicating(CommunicationStarted);
                          s.SetIsCommunicating(CommunicationStarted);
                          s.SetIsCommunicating(CommunicationEnded);
                      },
                      {L"1:<DTMInfo isCommunicating='1' />", L"1:<DTMInfo isCommunicating='0' />"}},
        BroadcastCase{"PrivateDialogs",
                      [](IDTMStatus& s) {
                          for (bool enabled : {false, true, true, false})
                              s.CanOpenPrivateDialog(enabled);
                      },
                      {L"1:<DTMInfo isPrivateDialogEnabled='1' />", L"1:<DTMInfo isPrivateDialogEnabled='0' />"}},
        BroadcastCase{"BusyAndStatusTextAreNotShown",
                      [](IDTMStatus& s) {
                          s.SetBusy(true);
                          s.SetStatusText(L"working");
                      },
                      {}}),
    [](const ::testing::TestParamInfo<BroadcastCase>& info) { return std::string(info.param.name); });

TEST_F(DTMBaseStatusTest, FieldsKeepWhatWasStored)
{
    // The number is kept as given, even though its broadcast text falls back to 'default'.
    dtm->SetDataSetState(9);
    EXPECT_EQ(dtm->GetDataSetState(), 9);
    dtm->SetIsModifiedInDevice(true);
    EXPECT_TRUE(dtm->GetIsModifiedInDevice());
    dtm->SetBusy(true);
    EXPECT_TRUE(dtm->IsBusy());
    dtm->SetStatusText(L"working");
    EXPECT_EQ(dtm->GetStatusText().wstr(), L"working");
    EXPECT_EQ(dtm->GetSystemTag().wstr(), L"system-1");
    // No line of this test sets a language. 1033 is what the DTM holds after SetUp.
    EXPECT_EQ(dtm->GetCurrentLanguage().wstr(), L"1033");
}

TEST_F(DTMBaseStatusTest, EnablingPrivateDialogsTellsTheFrameOnceThatTheFunctionsChanged)
{
    // The second call finds the flag already set, so the frame gets one OnFunctionChanged, which
    // carries the system tag.
    dtm->CanOpenPrivateDialog(true);
    dtm->CanOpenPrivateDialog(true);
    EXPECT_TRUE(dtm->IsPrivateDialogEnabled());
    EXPECT_EQ(frame->calls, (std::vector<std::wstring>{L"OnFunctionChanged(system-1)"}));
}

TEST_F(DTMBaseStatusTest, ActivityPulsesReachTheControlsAtMostEveryHundredMilliseconds)
{
    // Time moves only through Advance, which makes the limit of 100 ms exact: pulses at 1000 and
    // 1100 are sent, the one at 1050 is not.
    auto clock = std::make_shared<platform::ManualClock>(1000);
    platform::ScopedClockForTesting useIt(clock);
    dtm->SetIsCommunicating(CommunicationPulse); // the first pulse after the start of counting
    clock->Advance(50);
    dtm->SetIsCommunicating(CommunicationPulse);
    clock->Advance(50);
    dtm->SetIsCommunicating(CommunicationPulse); // 100 ms after the first
    EXPECT_EQ(Sent(),
              (std::vector<std::wstring>{L"1:<DTMInfo isCommunicating='1' />", L"1:<DTMInfo isCommunicating='1' />"}));

    Sent().clear();
    // The second end is no change and is dropped. The start is sent as a change, and the pulse
    // only 10 ms later is sent too, which gives three texts.
    dtm->SetIsCommunicating(CommunicationEnded);
    dtm->SetIsCommunicating(CommunicationEnded);
    dtm->SetIsCommunicating(CommunicationStarted);
    clock->Advance(10);
    dtm->SetIsCommunicating(CommunicationPulse); // the start counts again from 0
    EXPECT_EQ(Sent(),
              (std::vector<std::wstring>{L"1:<DTMInfo isCommunicating='0' />", L"1:<DTMInfo isCommunicating='1' />",
                                         L"1:<DTMInfo isCommunicating='1' />"}));
}

TEST_F(DTMBaseStatusTest, ThePulseIntervalSurvivesTheWrapOfTheTickCount)
{
    // The clock starts 40 ms below the largest 32-bit value. After 60 ms a 32-bit count reads 19,
    // and only an unsigned difference still gives 60. That pulse is held back, and the one at 100
    // ms is sent, so two texts arrive.
    auto clock = std::make_shared<platform::ManualClock>(0xFFFFFFFFull - 40);
    platform::ScopedClockForTesting useIt(clock);
    dtm->SetIsCommunicating(CommunicationPulse);
    clock->Advance(60); // past the wrap, 60 ms later
    dtm->SetIsCommunicating(CommunicationPulse);
    clock->Advance(40);
    dtm->SetIsCommunicating(CommunicationPulse);
    EXPECT_EQ(Sent().size(), 2u);
}

// Keeps the number of the new state and the text given to SetState, joined as in "4:forced". The
// previous state is ignored.
class StateLog : public IStateObserver {
public:
    void OnStateChanged(DtmState, DtmState current, const _bstr_t& text) override
    {
        changes.push_back(std::to_wstring(current) + L":" + text.wstr());
    }
    std::vector<std::wstring> changes;
};

TEST_F(DTMBaseStatusTest, TheCurrentStateAgainNeitherChecksNorTellsTheObservers)
{
    StateLog log;
    dtm->GetStateMachine()->GetStateTracker()->RegisterTrigger(DtmStateNewCreated, &log);
    dtm->GetStateMachine()->GetStateTracker()->RegisterTrigger(DtmStateRunning, &log);
    const DtmState current = dtm->GetState();
    // The test proves something only if the table forbids this repetition. Otherwise SetState
    // would not throw even with the check in place.
    ASSERT_FALSE(CDTMStateMachine::IsTransitionAllowedFrom(current, current)) << "pick a state that may not repeat";
    EXPECT_NO_THROW(dtm->SetState(current, false, L"again"));
    EXPECT_TRUE(log.changes.empty());

    // The true forces the transition past the table, and the observer registered for Running is
    // told. 4 is the number of DtmStateRunning.
    dtm->SetState(DtmStateRunning, true, L"forced");
    EXPECT_EQ(log.changes, std::vector<std::wstring>{L"4:forced"});
}

TEST_F(DTMBaseStatusTest, ARefusedTransitionLeavesWithTheOperationInItsTrail)
{
    const DtmState current = dtm->GetState();
    try {
        dtm->SetState(DtmStateOnline, false, L"");
        // FAIL returns from the test and does not throw, so a missing refusal cannot end up in the
        // catch below.
        FAIL() << "no refusal";
    } catch (const CBaseException& refusal) {
        EXPECT_EQ(refusal.GetErrorCode(), 518);
        EXPECT_EQ(refusal.GetMessage().wstr(), CDTMStateMachine::GetStateName(current).wstr() + L" -> Online");
        // Only the start of the location entry is compared, so the number after the colon may
        // change freely.
        EXPECT_NE(refusal.GetLocation().wstr().find(L"CDTMBaseImpl::SetState (DTMBaseImpl:"), std::wstring::npos);
    }
    EXPECT_EQ(dtm->GetState(), current);
}

TEST_F(DTMBaseStatusTest, AFailedBroadcastLeavesTheNewValueAndRaisesThroughTheLadder)
{
    // From here on the fake UI manager throws when it is asked to notify the controls.
    factory.uiManager->throwOnNotify = true;
    try {
        dtm->SetDataSetState(2);
        FAIL() << "the broadcast did not fail";
    } catch (const CBaseException& error) {
        EXPECT_EQ(error.GetErrorCode(), 550);
        EXPECT_NE(error.GetLocation().wstr().find(L"CDTMBaseImpl::SetDataSetState (DTMBaseImpl:"), std::wstring::npos);
    }
    // The value is stored before the broadcast and is not taken back when that fails. A caller
    // that catches the error must expect the new value.
    EXPECT_EQ(dtm->GetDataSetState(), 2);
    EXPECT_THROW(dtm->SetIsModifiedInDevice(true), CBaseException);
    EXPECT_TRUE(dtm->GetIsModifiedInDevice());
}

TEST_F(DTMBaseStatusTest, IncomingCallsAreRefusedWithTheCallAndTheState)
{
    try {
        // SetUp stops after the environment call, without a device type, and in that state Config
        // is not allowed.
        dtm->GetImpl()->VerifyCondition(DtmTriggerConfig);
        FAIL() << "Config was allowed";
    } catch (const CBaseException& refusal) {
        EXPECT_EQ(refusal.GetErrorCode(), 525);
        EXPECT_EQ(refusal.GetMessage().wstr(),
                  L"IDtm::Config [State:" + CDTMStateMachine::GetStateName(dtm->GetState()).wstr() + L"]");
        // rfind with start position 0 can match only at the beginning, so this checks the prefix
        // of the location.
        EXPECT_EQ(refusal.GetLocation().wstr().rfind(L"CDTMBaseImpl::VerifyCondition (DTMBaseImpl:", 0), 0u);
    }
}

TEST_F(DTMBaseStatusTest, OutgoingCallsFollowTheFramesVersion)
{
    CDTMBaseImpl& impl = Impl();
    std::size_t refusals = 0;
    // 0 stands for FDT 1.2 and 1 for FDT 1.2.1. Both run through all combinations of state and
    // outgoing call.
    for (LONG version : {0, 1}) {
        impl.SetFdtVersion(version);
        // Fetched after SetFdtVersion, because a change of version replaces the extender.
        std::shared_ptr<CFdtVersionExtenderBase> extender = impl.GetVersionExtender();
        for (LONG state = 0; state < DtmStateCount; ++state) {
            // Forced, since most jumps through the states in numeric order need not be permitted
            // transitions.
            impl.SetState(static_cast<DtmState>(state), true, L"");
            for (LONG condition = 0; condition < FdtConditionCount; ++condition) {
                // The expectation comes from the extender itself, asked again in each state. The
                // test therefore proves that VerifyCondition follows the table, not that the table
                // is right.
                const bool allowed = extender->IsConditionAllowed(static_cast<FdtCondition>(condition));
                EXPECT_TRUE(allowed || version == 1) << "an FDT 1.2 frame refuses nothing";
                try {
                    impl.VerifyCondition(static_cast<FdtCondition>(condition));
                    EXPECT_TRUE(allowed) << condition << " in " << state;
                } catch (const CBaseException& refusal) {
                    ++refusals;
                    EXPECT_FALSE(allowed) << condition << " in " << state;
                    EXPECT_EQ(refusal.GetErrorCode(), 525);
                    EXPECT_EQ(refusal.GetMessage().wstr(),
                              extender->GetConditionName(static_cast<FdtCondition>(condition)).wstr() + L" [State:" +
                                  CDTMStateMachine::GetStateName(state).wstr() + L"]");
                    EXPECT_EQ(refusal.GetLocation().wstr().rfind(
                                  L"CDTMBaseImpl::VerifyCondition (outgoing) (DTMBaseImpl:", 0),
                              0u);
                }
            }
        }
    }
    // Without this the test would also pass if no call were refused at all.
    EXPECT_GT(refusals, 0u) << "an FDT 1.2.1 frame refuses some calls";
}

TEST(DTMBaseStatusBeforeInitialize, VersionAnswersWhatItCan)
{
    ScopedCapturingLogger logger;
    FakeFactory factory;
    // The implementation object stands alone here, without Initialize and without a frame. It
    // answers version 0 and lets outgoing calls pass, but has no source for the version
    // information.
    CDTMBaseImpl impl(factory);
    EXPECT_EQ(impl.GetFdtVersion(), 0);
    EXPECT_NO_THROW(impl.VerifyCondition(FdtConditionDialog));
    try {
        impl.GetVersionInfo();
        FAIL() << "no callback, no version information";
    } catch (const CBaseException& error) {
        EXPECT_EQ(error.GetErrorCode(), 528);
        EXPECT_EQ(error.GetMessage().wstr(), L"");
        EXPECT_EQ(error.GetLocation().wstr().rfind(L"CDTMBaseImpl::GetVersionInfo (DTMBaseImpl:", 0), 0u);
    }
}

} // namespace
