// The DTM's notifications as the shell hands them on: the status text with the online state and
// the language change, changed values and descriptions, view data, layout reloads, the access
// states and the end of an export; a handler that fails is logged with the code only.
#include "uiframework/editmodel/tests/EditModelTestSupport.h"

#include <cwchar>

#include <algorithm>

namespace {

using namespace edittest;

// Several expected call texts below spell this id out as 1005020, so changing it here means
// changing those strings as well. It is not among the entries of kLayout.
constexpr long kView = 1005020;
// The nested entry 1005035 is the one the layout reload test selects by its id.
constexpr wchar_t kLayout[] =
    L"<UILayoutDescription><NavigationArea><Entry label='Device' assignedApplicationViewId='1005000' tag='RootItem'>"
    L"<Entry label='Diagnosis' assignedApplicationViewId='1005035'/></Entry></NavigationArea></UILayoutDescription>";

class NotificationsTest : public EditModelFixture {
protected:
    // Brings the model to a state where kView is current, then empties the DTM, view and factory
    // logs last, so a test sees only what its own notification causes. The navigation calls are
    // not emptied here; tests that look at them read the last entry or clear them first.
    void StartWithView(const EditModelFeatures& features = kOnlineFeatures)
    {
        dtm->layout = kLayout;
        Start(features);
        AddView(kView, L"View");
        controller().ActivateView(kView);
        dtm->calls.clear();
        viewLog.clear();
        factory.log.clear();
    }
    // Clears the logs, has the DTM describe the parameter of `text` with the value 'v' and hands
    // that changed value on; answers the description call the change asks of the DTM.
    std::wstring ChangeValue(const wchar_t* text)
    {
        // The id goes through unsigned parsing and then into a signed LONG, because the DTM is
        // asked with signed ids: "4294967042" becomes -254, and the call text returned below ends
        // in -254.
        const LONG id = static_cast<LONG>(std::wcstoul(text, nullptr, 10));
        dtm->calls.clear();
        viewLog.clear();
        factory.log.clear();
        edit->identificationUpdates.clear();
        dtm->descriptions[id] =
            L"<ControlData tag='" + std::wstring(text) + L"' parameterID='" + text + L"' value='v'/>";
        edit->UpdateUI(100, text);
        return L"GetParameterDescription 2 " + std::to_wstring(kView) + L" " + std::to_wstring(id);
    }
    // Compares whole entries, so the expected text must include the arguments, as in
    // "LinTable:OnParameterValue 501 v".
    bool FactoryLogged(const std::wstring& entry) const
    {
        return std::find(factory.log.begin(), factory.log.end(), entry) != factory.log.end();
    }
};

// The steps run on one model and build on each other. The first Online refreshes, the same text
// again does not, and a text without a state attribute leaves the model online. The comparison is
// case-sensitive, so 'online' takes it offline, with one more refresh. The last text is not
// well-formed XML and changes nothing: the model stays offline as the step before left it.
TEST_F(NotificationsTest, TheOnlineStateFollowsTheStatusTextExactly)
{
    StartWithView();
    // With the timer stopped by hand, the first step shows that the Online text itself starts it.
    edit->GetTimerView()->StopTimer(kRefreshTimerId);
    struct Step {
        const wchar_t* info;
        bool online;
        bool timer;
        bool refreshed;
    };
    const Step steps[] = {
        {L"<DTMInfo state='Online'/>", true, true, true},           {L"<DTMInfo state='Online'/>", true, true, false},
        {L"<DTMInfo userLevel='maintenance'/>", true, true, false}, {L"<DTMInfo state='online'/>", false, false, true},
        {L"<DTMInfo state='Online'", false, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.info);
        dtm->calls.clear();
        viewLog.clear();
        edit->UpdateUI(1, s.info);
        EXPECT_EQ(edit->IsOnline(), s.online);
        EXPECT_EQ(edit->GetTimerView()->IsRefreshTimerRunning(), s.timer);
        // A refresh has two halves that must come together: the DTM is asked for the view data of
        // the controls, and the view renews its enable states exactly once.
        EXPECT_EQ(!dtm->CallsOf(L"GetViewDataForControls").empty(), s.refreshed);
        EXPECT_EQ(std::count(viewLog.begin(), viewLog.end(), L"View:RefreshEnableStates"), s.refreshed ? 1 : 0);
    }
}

TEST_F(NotificationsTest, ALanguageChangeAloneReloadsTheLayoutWithTheBuiltInTexts)
{
    StartWithView();
    ASSERT_EQ(control->ActionArea().Buttons().size(), 1u);
    // The old window handle is kept so that a button made anew can be told from the old one with a
    // changed caption; the count of one on both sides shows that the old button does not stay
    // beside it.
    const HWND oldClose = control->ActionArea().Buttons().front();
    const bool wasOnline = edit->IsOnline();
    // The text carries no state attribute, so the online state must come through unchanged while
    // the layout is read once more and both built-in views take their texts again.
    edit->UpdateUI(1, L"<DTMInfo languageChanged='1'/>");
    EXPECT_EQ(edit->IsOnline(), wasOnline);
    // The Close button is made again, in the new language.
    ASSERT_EQ(control->ActionArea().Buttons().size(), 1u);
    EXPECT_NE(control->ActionArea().Buttons().front(), oldClose);
    EXPECT_EQ(dtm->CallsOf(L"GetLayoutDescription").size(), 1u);
    EXPECT_TRUE(FactoryLogged(L"PVChart:ApplyTexts"));
    EXPECT_TRUE(FactoryLogged(L"LinTable:ApplyTexts"));
}

TEST_F(NotificationsTest, AChangedValueUpdatesTheViewAndItsIdentificationItem)
{
    StartWithView();
    // 4294967042 lies above the range of a signed LONG. It checks that the DTM is asked with -254
    // while the identification items and the linearisation table still get the unsigned number.
    const std::pair<const wchar_t*, ULONG> ids[] = {
        {L"501", 501}, {L"4294967042", 4294967042u}, {L"4", 4}, {L"417", 417}};
    for (const auto& [text, id] : ids) {
        SCOPED_TRACE(text);
        dtm->calls.clear();
        viewLog.clear();
        factory.log.clear();
        edit->identificationUpdates.clear();
        dtm->descriptions[static_cast<LONG>(id)] =
            L"<ControlData tag='" + std::wstring(text) + L"' parameterID='" + text + L"' value='v'/>";
        edit->UpdateUI(100, text);
        const std::wstring call = L"GetParameterDescription 2 1005020 " + std::to_wstring(static_cast<LONG>(id));
        // The same description is asked for twice, once for the current view and once for the
        // linearisation table. The two tests that follow switch off one asker at a time.
        EXPECT_EQ(dtm->calls, (Calls{call, call}));
        // The view receives the whole ControlData text, whereas the table receives only the id and
        // the value 'v' taken from it.
        EXPECT_EQ(viewLog, (Calls{L"View:UpdateControlData " + dtm->descriptions[static_cast<LONG>(id)]}));
        EXPECT_EQ(edit->identificationUpdates, (std::vector<ULONG>{id}));
        EXPECT_TRUE(FactoryLogged(L"LinTable:OnParameterValue " + std::wstring(text) + L" v"));
    }
}

TEST_F(NotificationsTest, AChangedValueThatTheViewDoesNotShowIsNotDescribedForIt)
{
    StartWithView();
    auto* view = dynamic_cast<TestView*>(controller().GetView(kView));
    ASSERT_NE(view, nullptr);
    view->shownTags = std::set<std::wstring>{L"501", L"4294967042"};
    // Only the first element names std::pair; the loop takes its element type from there, which
    // lets the others be plain braces.
    for (const auto& [text, shown] : {std::pair{L"501", true}, {L"4294967042", true}, {L"417", false}}) {
        SCOPED_TRACE(text);
        const LONG id = static_cast<LONG>(std::wcstoul(text, nullptr, 10));
        const std::wstring call = ChangeValue(text);
        // The linearisation table still gets every value; the identification items too.
        EXPECT_EQ(dtm->calls, (shown ? Calls{call, call} : Calls{call}));
        EXPECT_EQ(viewLog, shown ? Calls{L"View:UpdateControlData " + dtm->descriptions[id]} : Calls{});
        EXPECT_EQ(edit->identificationUpdates, (std::vector<ULONG>{static_cast<ULONG>(id)}));
        EXPECT_TRUE(FactoryLogged(L"LinTable:OnParameterValue " + std::wstring(text) + L" v"));
    }
}

TEST_F(NotificationsTest, AChangedValueThatTheTableDoesNotTakeIsNotDescribedForIt)
{
    StartWithView();
    StandInView* table = factory.linTable;
    ASSERT_NE(table, nullptr);
    table->takenIds = std::set<ULONG>{303};
    auto* view = dynamic_cast<TestView*>(controller().GetView(kView));
    ASSERT_NE(view, nullptr);
    // An explicitly empty set means that the view shows no tag at all, unlike a set never
    // assigned, with which the view takes every value. A description call that remains is
    // therefore the table's own.
    view->shownTags = std::set<std::wstring>{};
    for (const auto& [text, taken] : {std::pair{L"303", true}, {L"417", false}}) {
        SCOPED_TRACE(text);
        const LONG id = static_cast<LONG>(std::wcstoul(text, nullptr, 10));
        const std::wstring call = ChangeValue(text);
        // 303 costs one call, for the table; 417 interests neither the table nor the view, so the
        // DTM is not asked at all.
        EXPECT_EQ(dtm->calls, (taken ? Calls{call} : Calls{}));
        EXPECT_EQ(FactoryLogged(L"LinTable:OnParameterValue " + std::wstring(text) + L" v"), taken);
        EXPECT_EQ(edit->identificationUpdates, (std::vector<ULONG>{static_cast<ULONG>(id)}))
            << "the identification items still get every value";
    }
}

TEST_F(NotificationsTest, AChangedDescriptionUpdatesTheCurrentView)
{
    StartWithView();
    // Code 110 asks for one description, for the view alone, where code 100 asks for the table
    // too. No description is set up for 536, so the text expected below is the one the test DTM
    // gives by default.
    edit->UpdateUI(110, L"536");
    EXPECT_EQ(dtm->calls, (Calls{L"GetParameterDescription 2 1005020 536"}));
    EXPECT_EQ(viewLog, (Calls{L"View:UpdateControlData <ControlData tag='536'/>"}));
}

TEST_F(NotificationsTest, ViewDataGoesToTheCurrentViewButNotToABuiltInViewOfTheOnlineControl)
{
    struct Case {
        const EditModelFeatures* features;
        bool asked;
    };
    // With kView current both feature sets ask the DTM for view data. They differ only once the
    // built-in chart view is current: the online set then does not ask, the observe set does.
    for (const Case& c : {Case{&kOnlineFeatures, false}, Case{&kObserveFeatures, true}}) {
        SCOPED_TRACE(c.features->name);
        StartWithView(*c.features);
        edit->UpdateUI(122, L"");
        EXPECT_EQ(dtm->calls, (Calls{L"GetViewData 2 1005020"}));
        controller().ActivateView(kPVChartViewId);
        ASSERT_EQ(controller().GetCurrentViewId(), kPVChartViewId);
        dtm->calls.clear();
        edit->UpdateUI(122, L"");
        // The trailing space keeps GetViewDataForControls calls from being counted as GetViewData.
        EXPECT_EQ(!dtm->CallsOf(L"GetViewData ").empty(), c.asked);
        // The fixture is torn down and set up by hand so that the second feature set starts
        // afresh. The pair must stay in this order and together, because the framework still makes
        // its own TearDown after the last SetUp.
        TearDown();
        SetUp();
    }
}

TEST_F(NotificationsTest, ALayoutReloadSelectsTheEntryOfItsText)
{
    StartWithView();
    // A numeric text reloads the layout and then selects that entry. A text that is no number is
    // logged as a failure before any reload, and an empty one reloads without selecting.
    edit->UpdateUI(130, L"1005035");
    EXPECT_EQ(dtm->CallsOf(L"GetLayoutDescription").size(), 1u);
    EXPECT_EQ(navigation.calls.back(), L"SelectView 1005035");

    dtm->calls.clear();
    navigation.calls.clear();
    edit->UpdateUI(130, L"abc");
    EXPECT_TRUE(dtm->CallsOf(L"GetLayoutDescription").empty());
    EXPECT_TRUE(Logged(L"notification 130"));

    dtm->calls.clear();
    edit->UpdateUI(130, L"");
    EXPECT_EQ(dtm->CallsOf(L"GetLayoutDescription").size(), 1u);
    // rfind with position 0 is a prefix test. The navigation calls were last cleared before "abc",
    // so this count also shows that the failed notification selected nothing.
    EXPECT_EQ(std::count_if(navigation.calls.begin(), navigation.calls.end(),
                            [](const std::wstring& c) { return c.rfind(L"SelectView", 0) == 0; }),
              0);
}

TEST_F(NotificationsTest, AnExportEndsWithItsResultMessageNotWithTheIdentityCheckStart)
{
    StartWithView();
    struct Step {
        long code;
        const wchar_t* text;
        bool stillRunning;
    };
    const Step steps[] = {{150, L"", true}, {150, L"The export failed.", false}, {148, L"Exported.", false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.code);
        // Each step needs an export of its own: firing this action marks one as running, which the
        // assertion confirms before the notification arrives.
        CActionEventImpl exportAction(0);
        exportAction.SetText(L"meth_export_dummy");
        controller().FireEvent(&exportAction);
        ASSERT_TRUE(edit->IsExportRunning());
        edit->UpdateUI(s.code, s.text);
        EXPECT_EQ(edit->IsExportRunning(), s.stillRunning);
        // Ends the export that the empty 150 leaves running, so that the next step starts without
        // one.
        edit->UpdateUI(148, L"done");
    }
}

TEST_F(NotificationsTest, AccessStatesTableDataAndResultsActOnTheirCodes)
{
    StartWithView();
    edit->UpdateUI(132, L"1");
    EXPECT_TRUE(edit->GetAccessFlag());
    EXPECT_EQ(status.message, L"[FACTORY_ACCESS_ACTIVE]");
    edit->UpdateUI(133, L"false");
    EXPECT_FALSE(edit->GetAccessFlag());
    EXPECT_EQ(status.message, L"");
    edit->UpdateUI(1910, L"");
    edit->UpdateUI(1920, L"");
    edit->UpdateUI(1900, L"");
    // The whole factory log is compared, so this also shows that the access notifications 132 and
    // 133 reached neither built-in view and that the three codes act in the order they were sent.
    EXPECT_EQ(factory.log,
              (Calls{L"LinTable:OnTableDataLoaded", L"LinTable:OnTableDataStored", L"PVChart:RefreshParameters"}));
    dtm->calls.clear();
    edit->UpdateUI(502, L"");
    EXPECT_EQ(dtm->CallsOf(L"GetViewDataForControls").size(), 1u);
    edit->UpdateUI(131, L"");
    EXPECT_EQ(navigation.calls.back(), L"OnViewStateChanged 1005020");
}

TEST_F(NotificationsTest, AFailingHandlerIsLoggedWithItsCodeAndNeverTheText)
{
    StartWithView();
    // The failure is raised inside the handler, yet UpdateUI returns normally; the log entry is
    // the only trace of it.
    dtm->failures[L"GetParameterDescription"] = E_FAIL;
    edit->UpdateUI(110, L"417");
    EXPECT_TRUE(Logged(L"notification 110"));
    logger.Clear();
    // The text is not an access state, so the handler fails. It stands for input that must not end
    // up in a log, hence the check for 4711 below.
    edit->UpdateUI(132, L"PIN 4711");
    EXPECT_TRUE(Logged(L"notification 132"));
    EXPECT_FALSE(Logged(L"4711"));
    // The next notification is handled as usual.
    dtm->failures.clear();
    edit->UpdateUI(110, L"417");
    // The count of two includes the call that failed at first, since the DTM's call list is not
    // cleared in between.
    EXPECT_EQ(dtm->CallsOf(L"GetParameterDescription").size(), 2u);
}

} // namespace
