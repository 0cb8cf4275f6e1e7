// The identity check and consistency upload at the control's start: whether the DTM is asked for
// them, their progress and messages in the status area, the refreshes held back until the end,
// which shows the start view, a failed upload reported once, and runs that the DTM never ends
// (no device, a check that failed) ended as cancelled on the clock.
#include "uiframework/editmodel/tests/EditModelTestSupport.h"

#include <algorithm>

namespace {

using namespace edittest;

// This view is not in the layout below. A test adds it itself, to tell a view the user activated
// from the root entry's 1005000.
constexpr long kView = 1005020;
constexpr wchar_t kLayout[] =
    L"<UILayoutDescription><NavigationArea><Entry label='Device' assignedApplicationViewId='1005000' tag='RootItem'>"
    L"<Entry label='Diagnosis' assignedApplicationViewId='1005035'/></Entry></NavigationArea></UILayoutDescription>";

class ConsistencyUploadTest : public EditModelFixture {
protected:
    // Starts the variant with the DTM's answers to the two items (none when null) and to op 0.
    void StartWith(const wchar_t* identity, const wchar_t* upload, VARIANT_BOOL queued = VARIANT_TRUE,
                   const EditModelFeatures& features = kOnlineFeatures)
    {
        // The answers must be in place before Build and Init, because the control asks for them
        // while it starts.
        dtm->layout = kLayout;
        // Null leaves the item unset, which is not the same input as an empty answer.
        if (identity)
            dtm->items[L"IsIdentityCheckNeeded"] = identity;
        if (upload)
            dtm->items[L"IsConsistencyUploadNeeded"] = upload;
        dtm->sessionAnswers[0] = queued;
        Build(features);
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_EQ(Init(), S_OK);
        Pump();
    }
    // Sends a notification the whole way through UpdateUI and pumps the messages, so its effects
    // are there on return. UpdateUI must return S_OK even for a text that cannot be used, such as
    // 'forty' as a progress.
    void Notify(long code, const std::wstring& text)
    {
        ASSERT_EQ(control->UpdateUI(code, _variant_t(_bstr_t(text.c_str()))), S_OK);
        Pump();
    }
    // 0 means that no run is under way. A start that expects one, or a 141, gives 1, and the first
    // 150 or 140 moves it on to 2.
    long State() { return edit->GetUploader().GetState(); }
    // Counts from the last time the recorded calls were cleared, so a test clears them before the
    // step it measures.
    size_t LayoutReads() { return dtm->CallsOf(L"GetLayoutDescription").size(); }
    // Looks for the exact text anywhere in the record. It says nothing about order or about how
    // often the call was made.
    bool NavigationCall(const std::wstring& call)
    {
        return std::find(navigation.calls.begin(), navigation.calls.end(), call) != navigation.calls.end();
    }
};

TEST_F(ConsistencyUploadTest, WhetherTheDtmIsAskedFollowsTheItemsAndTheVariant)
{
    struct Case {
        const wchar_t* identity;
        const wchar_t* upload;
        const EditModelFeatures& features;
        bool asked;
        long state;
    };
    // Only a '0' for both items skips the run. An empty or missing answer counts as needed, so a
    // DTM that does not know the items is still asked. The observe and simulation variants never
    // ask, but they wait in state 1 for a run begun elsewhere.
    const Case cases[] = {
        {L"0", L"0", kOnlineFeatures, false, 0},      {L"1", L"0", kOnlineFeatures, true, 1},
        {L"0", L"1", kOnlineFeatures, true, 1},       {L"", L"", kOnlineFeatures, true, 1},
        {nullptr, nullptr, kOnlineFeatures, true, 1}, {L"1", L"1", kObserveFeatures, false, 1},
        {L"1", L"1", kSimulationFeatures, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.features.name) + L" " + (c.identity ? c.identity : L"-") + L" " +
                     (c.upload ? c.upload : L"-"));
        StartWith(c.identity, c.upload, VARIANT_TRUE, c.features);
        EXPECT_EQ(dtm->CallsOf(L"ManageEditSession 0"), c.asked ? Calls{L"ManageEditSession 0 2 "} : Calls{});
        EXPECT_EQ(State(), c.state);
        if (c.state != 0) {
            EXPECT_EQ(status.message, L"[ONLINE_CONSISTENCY_LOADING]");
            EXPECT_FALSE(control->ToolbarArea().IsVisible());
            EXPECT_EQ(controller().IsNavigationAreaHidden(), c.features.navigationHiddenAtStart);
        } else {
            // The start view at once: the layout reloaded and the root entry selected.
            EXPECT_TRUE(NavigationCall(L"SelectView 1005000"));
        }
        TearDown();
        SetUp();
    }
}

TEST_F(ConsistencyUploadTest, NothingToCheckShowsTheStartViewOfTheLayoutTheStartLoaded)
{
    StartWith(L"0", L"0");
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(LayoutReads(), 1u) << "the start's own reload only";
    EXPECT_TRUE(NavigationCall(L"SelectView 1005000"));
    // The status message is cleared a while later, as after a reload of the screen.
    status.SetMessageText(L"Reading");
    // The message goes exactly at 5000 on the test clock. The text was set after the start, so its
    // disappearance can only come from that delayed clearing.
    Advance(4999);
    EXPECT_EQ(status.message, L"Reading");
    Advance(1);
    EXPECT_EQ(status.message, L"");
}

TEST_F(ConsistencyUploadTest, ACheckAndAnUploadShowTheirProgressAndHoldRefreshesBackUntilTheirEnds)
{
    StartWith(L"1", L"1");
    // The start has made calls of its own; without this they would count in the checks below.
    navigation.calls.clear();
    dtm->calls.clear();
    // The identity check.
    Notify(150, L"");
    EXPECT_EQ(State(), 2);
    EXPECT_TRUE(status.progressShown);
    EXPECT_EQ(status.progressPosition, 0);
    EXPECT_EQ(status.message, L"[ONLINE_CHECKING_IDENTITY_START]");
    EXPECT_TRUE(NavigationCall(L"Enable false"));
    // While the check runs, 120 and 130 only leave a note: the layout is not read, and the pending
    // refresh is 2 after both.
    Notify(120, L"");
    Notify(130, L"1005035");
    EXPECT_EQ(LayoutReads(), 0u);
    EXPECT_EQ(edit->GetUploader().GetPendingRefresh(), 2);
    Notify(151, L"1");
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(status.progressPosition, 100);
    EXPECT_EQ(status.message, L"[ONLINE_CHECKING_IDENTITY_END]");
    EXPECT_FALSE(status.progressShown);
    EXPECT_TRUE(control->ToolbarArea().IsVisible());
    // Navigation is enabled again as the last navigation call, once the view has been chosen.
    EXPECT_EQ(navigation.calls.back(), L"Enable true");
    // The start view's reload and the one held back.
    EXPECT_EQ(LayoutReads(), 2u);
    EXPECT_EQ(edit->GetUploader().GetPendingRefresh(), 0);

    // The upload, during which the user activates a view: it is selected at the end.
    dtm->calls.clear();
    navigation.calls.clear();
    Notify(141, L"");
    EXPECT_EQ(State(), 1);
    EXPECT_EQ(status.progressLow, 0);
    EXPECT_EQ(status.progressHigh, 100);
    EXPECT_EQ(status.message, L"[ONLINE_CONSISTENCY_START]");
    // The view is activated while the upload runs. At the end it is selected in place of the root
    // entry, so the user's choice is not overwritten.
    AddView(kView, L"View", false);
    controller().ActivateView(kView);
    Notify(140, L"40");
    EXPECT_EQ(State(), 2);
    EXPECT_EQ(status.progressPosition, 40);
    EXPECT_EQ(status.message, L"[ONLINE_CONSISTENCY_INPROGRESS]");
    // A progress that is not a number is logged, and the bar stays at 40. The run itself goes on.
    Notify(140, L"forty");
    EXPECT_EQ(status.progressPosition, 40);
    EXPECT_TRUE(Logged(L"notification 140"));
    // Unlike 120 and 130, 122 leaves no refresh to catch up on, hence the single layout read at
    // the end.
    Notify(122, L"");
    Notify(142, L"success");
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(status.message, L"[ONLINE_CONSISTENCY_SUCCESS]");
    EXPECT_FALSE(status.progressShown);
    EXPECT_TRUE(NavigationCall(L"SelectView 1005020"));
    EXPECT_EQ(LayoutReads(), 1u) << "nothing held back: the start view's reload only";
    EXPECT_TRUE(dtm->CallsOf(L"ShowMessage").empty());

    // After the run the proxy takes no refresh.
    EXPECT_FALSE(edit->GetUploader().Run(120, L""));
    EXPECT_FALSE(edit->GetUploader().Run(130, L""));
}

TEST_F(ConsistencyUploadTest, AnotherDeviceAndACancelledUploadEndWithoutAMessageOfTheirOwn)
{
    StartWith(L"1", L"1");
    Notify(150, L"");
    // The check ends the same way for '2' as for '1': idle, with the same closing message.
    Notify(151, L"2");
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(status.message, L"[ONLINE_CHECKING_IDENTITY_END]");
    Notify(141, L"");
    Notify(140, L"10");
    Notify(142, L"canceled");
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(status.message, L"[ONLINE_CONSISTENCY_INPROGRESS]") << "no message of its own";
    EXPECT_FALSE(status.progressShown);
    // A cancelled upload is no failure, so nothing is reported to the DTM.
    EXPECT_TRUE(dtm->CallsOf(L"ManageEditSession 11").empty());
    // 999 twice: the second changes nothing.
    EXPECT_TRUE(edit->GetUploader().Run(999, L""));
    // Cleared so that any text written by the second 999 would show. Run still returns true, which
    // means the code is taken even when nothing is left to end.
    status.message.clear();
    EXPECT_TRUE(edit->GetUploader().Run(999, L""));
    EXPECT_EQ(status.message, L"");
}

TEST_F(ConsistencyUploadTest, AFailedUploadIsReportedOnceWithOrWithoutTheDtmsUserInteraction)
{
    struct Case {
        bool userInteraction;
        bool boxFails;
        size_t boxes;
    };
    // A box that fails still counts as one, because the call was made. Without user interaction no
    // box is tried at all.
    const Case cases[] = {{true, false, 1}, {false, false, 0}, {true, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.userInteraction) + std::to_string(c.boxFails));
        dtm->offersUserInteraction = c.userInteraction;
        if (c.boxFails)
            dtm->failures[L"ShowMessage"] = E_FAIL;
        else
            dtm->failures[L"ManageEditSession 11"] = c.userInteraction ? S_OK : E_FAIL;
        StartWith(L"0", L"1");
        Notify(141, L"");
        navigation.calls.clear();
        dtm->calls.clear();
        Notify(142, L"error");
        EXPECT_EQ(dtm->CallsOf(L"ShowMessage"),
                  c.boxes ? Calls{L"ShowMessage 0 [ONLINEUI_MSGBOX_TITLE] [ERROR_CREATING_ONLINE_CONSISTENCY]"}
                          : Calls{});
        // The report to the DTM goes out once in each case, even after the message box has failed.
        EXPECT_EQ(dtm->CallsOf(L"ManageEditSession 11"),
                  (Calls{L"ManageEditSession 11 2 [ERROR_CREATING_ONLINE_CONSISTENCY]"}));
        // The end's steps run whatever failed before them.
        EXPECT_EQ(State(), 0);
        EXPECT_FALSE(status.progressShown);
        EXPECT_TRUE(NavigationCall(L"Enable true"));
        EXPECT_TRUE(NavigationCall(L"SelectView 1005000"));
        // The log entry is expected when either step failed: the box in the third case, the report
        // to the DTM in the second. The first case has no failure and must log nothing.
        EXPECT_EQ(c.boxFails || !c.userInteraction, Logged(L"reporting the failed upload"));
        TearDown();
        SetUp();
    }
}

TEST_F(ConsistencyUploadTest, ARunTheDtmNeverEndsCountsAsCancelledAfterItsSilence)
{
    struct Case {
        const wchar_t* name;
        // The notifications before the silence (none: offline at start, no phase begins).
        std::vector<long> codes;
        const EditModelFeatures& features;
    };
    const Case cases[] = {
        {L"offline at start", {}, kOnlineFeatures},
        {L"a check that throws", {150}, kOnlineFeatures},
        {L"an upload that stops", {141, 140}, kOnlineFeatures},
        {L"observe control without an online control", {}, kObserveFeatures},
        {L"simulation control without an online control", {}, kSimulationFeatures},
        {L"diagnosis control without an online control", {}, kDiagnosisFeatures},
        {L"diagnosis control during an upload that stops", {141, 140}, kDiagnosisFeatures},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWith(L"1", L"1", VARIANT_TRUE, c.features);
        // 140 needs a number as its text, so it gets one; the other codes are sent with an empty
        // text.
        for (long code : c.codes)
            Notify(code, code == 140 ? L"30" : L"");
        // Stops one step short of the limit, counted from the last notification or, without one,
        // from the start. The run must still be open here.
        Advance(CConsistencyUploaderProxy::kDefaultSilenceTimeout - 1);
        EXPECT_NE(State(), 0);
        // Cleared just before the last step, so the calls found below come from the timeout
        // itself.
        navigation.calls.clear();
        Advance(1);
        EXPECT_EQ(State(), 0);
        EXPECT_FALSE(status.progressShown);
        EXPECT_TRUE(NavigationCall(L"Enable true"));
        EXPECT_TRUE(NavigationCall(L"SelectView 1005000"));
        EXPECT_TRUE(Logged(L"without a word from the DTM"));
        EXPECT_TRUE(control->ToolbarArea().IsVisible()) << "the start view's reload shows the toolbar again";
        // No second end.
        navigation.calls.clear();
        // A second full period must pass without effect: the timer may not go on once it has ended
        // the run.
        Advance(CConsistencyUploaderProxy::kDefaultSilenceTimeout);
        EXPECT_TRUE(navigation.calls.empty());
        TearDown();
        SetUp();
    }
    // Each notification of the run starts its silence anew.
    StartWith(L"1", L"1");
    // The waits add up to 20000 + 20000 + 29999 = 69999, yet the run is still in state 2, because
    // only the 29999 since the last 140 count.
    Advance(20000);
    Notify(141, L"");
    Advance(20000);
    Notify(140, L"50");
    Advance(29999);
    EXPECT_EQ(State(), 2);
}

TEST_F(ConsistencyUploadTest, AWholeLayoutHeldBackIsReloadedWhateverFollowsIt)
{
    // 130 and then 120: the current view's reload does not replace the whole layout's.
    StartWith(L"0", L"1");
    Notify(141, L"");
    // 130 sets the pending refresh to 2 and the later 120 must not lower it. Keeping just the
    // latest request would lose the reload of the whole layout.
    Notify(130, L"");
    Notify(120, L"");
    EXPECT_EQ(edit->GetUploader().GetPendingRefresh(), 2);
    // Cleared here so that the two reads counted below are both made at the end of the run.
    dtm->calls.clear();
    Notify(142, L"success");
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(LayoutReads(), 2u) << "the start view's reload and the whole layout held back";
    EXPECT_EQ(edit->GetUploader().GetPendingRefresh(), 0);
}

TEST_F(ConsistencyUploadTest, ARunTheDtmDidNotQueueEndsAtOnce)
{
    // A false answer to operation 0 means that no notification will follow. The run ends within
    // the start, without waiting for the silence to pass, and the start view appears.
    StartWith(L"1", L"1", VARIANT_FALSE);
    EXPECT_EQ(State(), 0);
    EXPECT_TRUE(NavigationCall(L"SelectView 1005000"));
    EXPECT_TRUE(Logged(L"were not queued"));
}

TEST_F(ConsistencyUploadTest, AnExportsFailureIsShownAndLeavesTheProxyIdle)
{
    StartWith(L"0", L"0");
    navigation.calls.clear();
    // The same code 150 began the identity check when its text was empty. With a text and no run
    // under way, it only puts that text in the status area: no progress bar, no state change and
    // navigation not disabled.
    Notify(150, L"The file could not be written.");
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(status.message, L"The file could not be written.");
    EXPECT_FALSE(status.progressShown);
    EXPECT_TRUE(navigation.calls.empty()) << "navigation stays in use";
}

TEST_F(ConsistencyUploadTest, TheOnlineStateOfTheStatusTextIsLeftToTheEditModel)
{
    StartWith(L"0", L"0");
    // The uploader turns code 1 down for the complete text and for the cut-off one alike, so the
    // form of the text plays no part in its answer.
    EXPECT_FALSE(edit->GetUploader().Run(1, L"<DTMInfo state='Online'/>"));
    EXPECT_FALSE(edit->GetUploader().Run(1, L"<DTMInfo state='Online'"));
    // Sent through the control, the same text reaches the edit model, which goes online.
    Notify(1, L"<DTMInfo state='Online'/>");
    EXPECT_TRUE(edit->IsOnline());
}

} // namespace
