// The view data prepared for the controls, the ids and reads of a view's control list, the cyclic
// reading of the refreshing parameters on the test clock and the guard against too many views.
#include "uiframework/editmodel/tests/EditModelTestSupport.h"

#include "platform/com/ComError.h"

#include <set>
#include <utility>
#include <vector>

namespace {

using namespace edittest;

constexpr long kView = 1005020;

class ViewDataTest : public EditModelFixture {
protected:
    // Builds the text of one read request as dtm->calls holds it, so that expected and recorded
    // calls compare as whole strings. Read(417) gives "RequestParameterRead 2 ", then kProgId,
    // then " 417 back"; a change in any of these parts breaks every expectation built on it.
    std::wstring Read(ULONG id) const
    {
        return std::wstring(L"RequestParameterRead 2 ") + kProgId + L" " + std::to_wstring(id) + L" back";
    }
};

// Handling Write and None both get enabled 1 and available 0, added when absent and replaced when
// present. Any other handling counts as reading: an enabled flag falls to 0 when the id set is
// empty or holds the parameter, and stays when the set holds only others.
TEST_F(ViewDataTest, ControlDataIsPreparedByHandlingAndTheInstanceDataSetIds)
{
    Start();
    struct Case {
        const char* what;
        std::wstring element;
        std::set<ULONG> ids;
        std::wstring expected;
    };
    // With the set {417}, parameter 4 keeps enabled 1 and parameter 417 drops to 0. An empty set
    // drops every reading element that has a valid id. A missing enabled is not added to a reading
    // element, the handling names are matched with their letter case, and an absent or non-numeric
    // id leaves the element as it was.
    const Case cases[] = {
        {"written, no flags",
         L"<ControlData parameterID='4' handling='ParameterHandlingWrite'/>",
         {},
         L"<ControlData parameterID=\"4\" handling=\"ParameterHandlingWrite\" enabled=\"1\" available=\"0\"/>"},
        {"not handled, flags replaced",
         L"<ControlData parameterID='4' handling='ParameterHandlingNone' enabled='0' available='1'/>",
         {417},
         L"<ControlData parameterID=\"4\" handling=\"ParameterHandlingNone\" enabled=\"1\" available=\"0\"/>"},
        {"read, empty set",
         L"<ControlData parameterID='4' handling='ParameterHandlingRead' enabled='1'/>",
         {},
         L"<ControlData parameterID=\"4\" handling=\"ParameterHandlingRead\" enabled=\"0\"/>"},
        {"read, set without it",
         L"<ControlData parameterID='4' handling='ParameterHandlingRead' enabled='1'/>",
         {417},
         L"<ControlData parameterID=\"4\" handling=\"ParameterHandlingRead\" enabled=\"1\"/>"},
        {"read, set with it",
         L"<ControlData parameterID='417' handling='ParameterHandlingRead' enabled='1'/>",
         {417},
         L"<ControlData parameterID=\"417\" handling=\"ParameterHandlingRead\" enabled=\"0\"/>"},
        {"both without enabled",
         L"<ControlData parameterID='4' handling='ParameterHandlingBoth' available='1'/>",
         {},
         L"<ControlData parameterID=\"4\" handling=\"ParameterHandlingBoth\" available=\"1\"/>"},
        {"write in other letter case is read",
         L"<ControlData parameterID='4' handling='parameterhandlingwrite' enabled='1'/>",
         {},
         L"<ControlData parameterID=\"4\" handling=\"parameterhandlingwrite\" enabled=\"0\"/>"},
        {"no id",
         L"<ControlData handling='ParameterHandlingRead' enabled='1'/>",
         {},
         L"<ControlData handling=\"ParameterHandlingRead\" enabled=\"1\"/>"},
        {"id no number",
         L"<ControlData parameterID='4x' handling='ParameterHandlingRead' enabled='1'/>",
         {},
         L"<ControlData parameterID=\"4x\" handling=\"ParameterHandlingRead\" enabled=\"1\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Inputs are written in single quotes and expected in double quotes, because the answer is
        // serialized anew. The comparison covers the whole text, so the order of the attributes
        // counts too.
        const _bstr_t out =
            edit->ApplyControlData(_bstr_t((L"<ViewData>" + c.element + L"</ViewData>").c_str()), c.ids);
        EXPECT_EQ(out.wstr(), L"<ViewData>" + c.expected + L"</ViewData>");
    }
    // Elements after a malformed one are still prepared.
    const _bstr_t two = edit->ApplyControlData(
        L"<ViewData><ControlData parameterID='x' enabled='1'/><ControlData parameterID='5' enabled='1'/></ViewData>",
        {});
    // Neither element has a handling, which counts as reading: id 5 is disabled under the empty
    // set, while the id "x" leaves its element untouched.
    EXPECT_EQ(two.wstr(), L"<ViewData><ControlData parameterID=\"x\" enabled=\"1\"/>"
                          L"<ControlData parameterID=\"5\" enabled=\"0\"/></ViewData>");
    // Text that is no XML must raise. Without the ADD_FAILURE a call that returns normally would
    // leave the test green, as nothing else in the block checks for the raise.
    try {
        edit->ApplyControlData(L"<ViewData", {});
        ADD_FAILURE() << "no error raised";
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_POINTER);
    }
}

// One list feeds both methods, and each takes the part the other leaves. 417 ('true') and 536
// ('1') are collected as ids; 4 (no flag) and 501 ('0') are read. The tags '' and '12x' and the
// control without a tag are in neither result.
TEST_F(ViewDataTest, AControlListGivesTheInstanceDataSetIdsAndReadsTheOthers)
{
    Start();
    const _bstr_t list =
        L"<ListOfControls><Control tag='417' showInstanceDatasetIcon='true'/><Control tag=''/>"
        L"<Control tag='12x'/><Control tag='4'/><Control tag='501' showInstanceDatasetIcon='0'/>"
        L"<Control tag='536' showInstanceDatasetIcon='1'/><Control showInstanceDatasetIcon='1'/></ListOfControls>";
    std::set<ULONG> ids;
    edit->CollectViewParameterIds(list, ids);
    EXPECT_EQ(ids, (std::set<ULONG>{417, 536}));
    edit->RequestReadOfViewControls(list);
    EXPECT_EQ(dtm->calls, (Calls{Read(4), Read(501)}));

    // A flag that is no boolean text raises out of both.
    const _bstr_t yes = L"<ListOfControls><Control tag='4'/><Control tag='5' showInstanceDatasetIcon='yes'/>"
                        L"</ListOfControls>";
    EXPECT_THROW(edit->CollectViewParameterIds(yes, ids), std::exception);
    dtm->calls.clear();
    EXPECT_THROW(edit->RequestReadOfViewControls(yes), std::exception);
    // The list is worked through control by control, so the read of 4 had already gone out when
    // the flag of 5 raised. The calls were cleared before it because they still held the reads of
    // the first list.
    EXPECT_EQ(dtm->calls, (Calls{Read(4)}));
}

TEST_F(ViewDataTest, AFailingReadIsLoggedAndTheOtherControlsAreStillRead)
{
    Start();
    dtm->failingReads = {4};
    edit->RequestReadOfViewControls(L"<ListOfControls><Control tag='4'/><Control tag='5'/></ListOfControls>");
    // A read that fails is not recorded among the calls, so only 5 appears there and the failure
    // of 4 shows in the log alone.
    EXPECT_EQ(dtm->calls, (Calls{Read(5)}));
    EXPECT_TRUE(Logged(L"parameter 4"));
}

TEST_F(ViewDataTest, WithoutParameterAccessNothingIsRead)
{
    // Set ahead of Start, so that the edit model starts against a DTM that offers no parameter
    // access.
    dtm->offersAccess = false;
    Start();
    // The three ways to the parameter access are tried in turn: by a control list, by one id and
    // by a description. Each must return without raising and without a call to the DTM.
    edit->RequestReadOfViewControls(L"<ListOfControls><Control tag='4'/></ListOfControls>");
    edit->RequestParameterRead(4);
    edit->RefreshParameterDescription(L"4");
    EXPECT_TRUE(dtm->CallsOf(L"RequestParameterRead").empty());
    EXPECT_TRUE(dtm->CallsOf(L"GetParameterDescription").empty());
}

TEST_F(ViewDataTest, TheReadHookReadsInTheOnlineAndObserveControlsOnly)
{
    const EditModelFeatures* variants[] = {&kOnlineFeatures, &kObserveFeatures, &kSimulationFeatures,
                                           &kDiagnosisFeatures};
    for (const EditModelFeatures* features : variants) {
        SCOPED_TRACE(testing::Message() << features->name);
        Start(*features);
        edit->RequestParameterRead(417);
        // The expected calls follow the variant's own timerAndReadHooks flag: one read of 417
        // where it is set, an empty list where it is not.
        const bool reads = features->timerAndReadHooks;
        EXPECT_EQ(dtm->calls, reads ? Calls{Read(417)} : Calls{});
        // A failing request is dropped.
        dtm->failingReads = {418};
        EXPECT_NO_THROW(edit->RequestParameterRead(418));
        dtm->failingReads.clear();
        // Each pass needs a fresh DTM and edit model. The order TearDown, then SetUp keeps the
        // calls paired, since the test framework has run SetUp once before the body and runs
        // TearDown once after it.
        TearDown();
        SetUp();
    }
}

// Brings the edit model online with 417 and 536 in its refresh list, the state from which the
// timer tests start.
class CyclicReadingTest : public ViewDataTest {
protected:
    // The order matters: the interval is set before the start, and the view is active and the view
    // data in place before the DTM reports itself online, because that report fills the refresh
    // list. On return the list is checked and the recorded calls are empty, so Reads() counts only
    // what the test itself causes.
    void StartOnline(ULONG interval, const EditModelFeatures& features = kOnlineFeatures)
    {
        dtm->cyclicInterval = interval;
        Start(features);
        view = AddView(kView, L"View");
        controller().ActivateView(kView);
        // Going online refreshes the view, whose view data gives the refresh list.
        dtm->viewData = L"<ViewData><ControlData refreshing='1' parameterID='417'/>"
                        L"<ControlData refreshing='1' parameterID='536'/></ViewData>";
        edit->UpdateUI(1, L"<DTMInfo state='Online'/>");
        Pump();
        EXPECT_EQ(edit->GetRefreshList(), (std::vector<ULONG>{417, 536}));
        dtm->calls.clear();
    }
    // Filtered to the read requests, so that other calls to the DTM do not disturb the counts.
    Calls Reads() const { return dtm->CallsOf(L"RequestParameterRead"); }
    TestView* view = nullptr;
};

// With 2000 nothing is read at 1999, both parameters at 2000 and both again at 4000. The second
// pass runs the same steps with an interval of 0.
TEST_F(CyclicReadingTest, TheRefreshListIsReadEveryIntervalWhileOnline)
{
    for (const ULONG interval : {2000u, 0u}) {
        SCOPED_TRACE(interval);
        StartOnline(interval);
        // An interval of 0 from the DTM stands for none given, and the edit model's default takes
        // its place.
        const std::uint64_t period = interval ? interval : CEditModel::kDefaultRefreshInterval;
        EXPECT_EQ(edit->GetRefreshInterval(), period);
        Advance(period - 1);
        EXPECT_TRUE(Reads().empty());
        Advance(1);
        EXPECT_EQ(Reads(), (Calls{Read(417), Read(536)}));
        Advance(period);
        // The calls were not cleared after the first tick: two reads from it and two from the
        // second make four.
        EXPECT_EQ(Reads().size(), 4u);

        // Offline: the timer stops, and a tick that still came reads nothing.
        edit->UpdateUI(1, L"<DTMInfo state='Offline'/>");
        dtm->calls.clear();
        Advance(3 * period);
        edit->ReadRefreshList();
        EXPECT_TRUE(Reads().empty());
        TearDown();
        SetUp();
    }
}

TEST_F(CyclicReadingTest, NothingIsReadWhileTheDashboardIsCurrent)
{
    StartOnline(2000);
    controller().ActivateView(kDashboardViewId);
    ASSERT_EQ(controller().GetCurrentViewId(), kDashboardViewId);
    // Gives the edit model something to read, so that the absence of reads comes from the
    // dashboard being current and not from an empty list.
    edit->CollectRefreshingParameters(L"<ViewData><ControlData refreshing='1' parameterID='417'/></ViewData>");
    dtm->calls.clear();
    edit->ReadRefreshList();
    // The timer is started by hand and the clock runs two full periods, so the ticks are covered
    // as well as the direct call.
    edit->StartTimer(2000, kRefreshTimerId);
    Advance(4000);
    EXPECT_TRUE(Reads().empty());
}

TEST_F(CyclicReadingTest, NothingIsReadWhileAnIdentityCheckOrUploadRunsAndTheTicksReadAgainAfterIt)
{
    struct Case {
        const char* what;
        // The reports that start the run and carry it on, in order; the reads must be held back
        // after each of them, not only after the first.
        std::vector<std::pair<long, const wchar_t*>> begin;
        std::pair<long, const wchar_t*> end;
    };
    const Case cases[] = {
        {"identity check", {{150, L""}}, {151, L"1"}},
        {"upload", {{141, L""}, {140, L"50"}}, {142, L"success"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartOnline(2000);
        // The end of the run reloads the layout, which reads the DTM's state again.
        dtm->dtmInfo = L"<DTMInfo name='PELTO' state='Online' userLevel='maintenance'/>";
        // The run starts with the timer half-way to its tick; each phase sees a tick.
        Advance(1000);
        for (const auto& [code, text] : c.begin) {
            edit->UpdateUI(code, text);
            Pump();
            // A state other than 0 marks a run in progress. Without this check a report that
            // started nothing would leave the later expectations testing the wrong thing.
            ASSERT_NE(edit->GetUploader().GetState(), 0);
            Advance(2000);
        }
        edit->ReadRefreshList();
        EXPECT_TRUE(Reads().empty());
        EXPECT_EQ(edit->GetRefreshList(), (std::vector<ULONG>{417, 536})) << "kept for after the run";

        edit->UpdateUI(c.end.first, c.end.second);
        Pump();
        ASSERT_EQ(edit->GetUploader().GetState(), 0);
        // Drops the calls made while the run ended, among them those of the layout reload, so that
        // only the next tick is counted.
        dtm->calls.clear();
        // A span of one full period holds exactly one tick wherever the timer stands in its cycle,
        // so each parameter is expected once.
        Advance(2000);
        EXPECT_EQ(Reads(), (Calls{Read(417), Read(536)}));
        TearDown();
        SetUp();
    }
}

// The failing 417 neither ends the tick, since 536 after it is read, nor stops the timer, since
// the second tick reads 536 again. Reads() adds up over both ticks.
TEST_F(CyclicReadingTest, AFailingReadIsLoggedAndTheTickGoesOn)
{
    StartOnline(2000);
    dtm->failingReads = {417};
    Advance(2000);
    EXPECT_EQ(Reads(), (Calls{Read(536)}));
    EXPECT_TRUE(Logged(L"parameter 417"));
    Advance(2000);
    EXPECT_EQ(Reads(), (Calls{Read(536), Read(536)}));
}

TEST_F(CyclicReadingTest, TheGuardCountsTheRememberedViews)
{
    struct Case {
        const EditModelFeatures* features;
        int views;
        bool limit;
    };
    // The online control reaches its limit at 25 views and the observe control at 20, each tried
    // one below and at the limit. Simulation is tried at 20 and diagnosis at 19, one side each.
    const Case cases[] = {
        {&kOnlineFeatures, 24, false}, {&kOnlineFeatures, 25, true},     {&kObserveFeatures, 19, false},
        {&kObserveFeatures, 20, true}, {&kSimulationFeatures, 20, true}, {&kDiagnosisFeatures, 19, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.features->name << " " << c.views);
        Start(*c.features);
        edit->guard = 0;
        for (int i = 0; i < c.views; ++i) {
            // Every event carries an id of its own, from 2000000 upwards, so the history grows by
            // one with each. The assertion below confirms that count before the guard is asked.
            CViewActivatedEventImpl event(2000000 + i);
            edit->OnViewActivated(&event);
        }
        ASSERT_EQ(edit->GetViewHistory().size(), static_cast<std::size_t>(c.views));
        EXPECT_EQ(edit->OwnGuard(), c.limit);
        TearDown();
        SetUp();
    }
}

} // namespace

namespace {

using namespace edittest;

// These tests run a whole refresh of the current view, from its control list and the DTM's view
// data to the view and the reads, where ViewDataTest calls the single steps directly.
class InstanceDataSetFlagTest : public EditModelFixture {};

TEST_F(InstanceDataSetFlagTest, AnInstanceDataSetControlThatNoControlReadsKeepsTheDtmsFlag)
{
    Start();
    AddView(1005020, L"View")->controlList =
        L"<ListOfControls><Control tag='417' showInstanceDatasetIcon='1'/><Control tag='536' "
        L"showInstanceDatasetIcon='1'/><Control tag='536' showInstanceDatasetIcon='0'/><Control tag='4'/>"
        L"</ListOfControls>";
    controller().ActivateView(1005020);
    dtm->viewData = L"<ViewData><ControlData parameterID='417' handling='ParameterHandlingRead' enabled='1'/>"
                    L"<ControlData parameterID='536' handling='ParameterHandlingRead' enabled='1'/>"
                    L"<ControlData parameterID='4' handling='ParameterHandlingRead' enabled='1'/></ViewData>";
    // Activating the view may itself log updates and calls; both logs are emptied so that the
    // comparison sees the refresh alone.
    viewLog.clear();
    dtm->calls.clear();
    edit->RefreshCurrentView(true);
    // 417 is shown from the instance data set only: no read would ever enable it again. 536 is also
    // read from the device and waits for it; 4 shows no instance data set and stays as it is.
    const std::wstring expected =
        L"View:UpdateControlData <ViewData><ControlData parameterID=\"417\" handling=\"ParameterHandlingRead\" "
        L"enabled=\"1\"/><ControlData parameterID=\"536\" handling=\"ParameterHandlingRead\" enabled=\"0\"/>"
        L"<ControlData parameterID=\"4\" handling=\"ParameterHandlingRead\" enabled=\"1\"/></ViewData>";
    // The comparison is with the whole log, so the view must get its data exactly once in the
    // refresh.
    EXPECT_EQ(viewLog, (Calls{expected}));
    // 536 has two controls, but only the one with the flag '0' reads it; 417 has no reading
    // control. That leaves one read each for 536 and 4.
    EXPECT_EQ(dtm->CallsOf(L"RequestParameterRead").size(), 2u) << "536 and 4";
}

} // namespace

// Of the seven controls three are passed over: 417 for its flag, '12x' and '' for their tags. That
// leaves 5, 0004, 5 and 9 to be read, in this order.
TEST_F(InstanceDataSetFlagTest, ARefreshReadsEachReadingControlInTheListsOrderAndLogsAFailingRead)
{
    Start();
    AddView(1005020, L"View")->controlList =
        L"<ListOfControls><Control tag='5'/><Control tag='417' showInstanceDatasetIcon='1'/><Control tag='12x'/>"
        L"<Control tag=''/><Control tag='0004'/><Control tag='5' showInstanceDatasetIcon='0'/><Control tag='9'/>"
        L"</ListOfControls>";
    controller().ActivateView(1005020);
    dtm->viewData = L"<ViewData/>";
    dtm->calls.clear();
    // The tag '0004' is converted to the number 4, so this entry makes its read fail although the
    // texts differ.
    dtm->failingReads = {4};
    edit->RefreshCurrentView(true);
    // One read a reading control, the same parameter twice when two controls show it; the failing one
    // is logged with the list's tag and the later controls are still read.
    EXPECT_EQ(dtm->CallsOf(L"RequestParameterRead"),
              (Calls{std::wstring(L"RequestParameterRead 2 ") + kProgId + L" 5 back",
                     std::wstring(L"RequestParameterRead 2 ") + kProgId + L" 5 back",
                     std::wstring(L"RequestParameterRead 2 ") + kProgId + L" 9 back"}));
    EXPECT_TRUE(Logged(L"parameter 0004"));

    dtm->calls.clear();
    // The argument decides about the reads: with false the same view and list cause none.
    edit->RefreshCurrentView(false);
    EXPECT_TRUE(dtm->CallsOf(L"RequestParameterRead").empty());
}
