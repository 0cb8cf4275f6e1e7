// Commands, views and dialogs: the close button in and out of a device method, the toolbar's
// toggles and buttons, factory access, the export, import and print methods, method buttons of
// each variant; the history of shown views under the resource guard, also with a tabbed container
// whose pages are switched; dialogs 700 and 800.
#include "uiframework/editmodel/tests/EditModelTestSupport.h"

#include "platform/ui/Input.h"
#include "uiframework/shell/TabbedApplicationViewBase.h"

#include <algorithm>

namespace {

using namespace edittest;

constexpr long kView = 1005020;

// Helpers for tests that fire actions at a running control and compare the calls recorded by the
// fake DTM.
class ActionsTest : public EditModelFixture {
protected:
    void StartWithView(const EditModelFeatures& features = kOnlineFeatures)
    {
        Start(features);
        AddView(kView, L"View");
        controller().ActivateView(kView);
        // Cleared last, so the calls of starting and activating the view do not count in a test's
        // expectations.
        dtm->calls.clear();
    }
    // The result is the controller's own answer. With secondAfter, the second id is read back from
    // the event after handling, which shows what a handler wrote into it.
    bool Fire(long id, const wchar_t* text = L"", long secondId = 2, long* secondAfter = nullptr)
    {
        CActionEventImpl event(id);
        event.SetText(text);
        event.SetSecondId(secondId);
        const bool handled = controller().FireEvent(&event);
        if (secondAfter)
            *secondAfter = event.GetSecondId();
        return handled;
    }
    bool Posted(UINT message)
    {
        MSG msg;
        // The message is both ends of the filter, so others stay queued. It is also removed, so a
        // second check needs a second post.
        return PeekMessageW(&msg, ControlWindow(), message, message, PM_REMOVE) != FALSE;
    }
    HWND CloseButton()
    {
        const std::vector<HWND> buttons = control->ActionArea().Buttons();
        return buttons.empty() ? nullptr : buttons.front();
    }
    // A failed ASSERT leaves just this helper, not the calling test, which then goes on without a
    // running method.
    void EnterMethod()
    {
        ASSERT_TRUE(Fire(600, L"loop_test"));
        ASSERT_EQ(edit->GetMethodProxy().GetState(), 1);
        dtm->calls.clear();
    }
};

TEST_F(ActionsTest, CloseAsksTheDtmOrTheUserAndTheButtonWorksAgainWhenNoCloseFollows)
{
    struct Case {
        const char* what;
        bool method;
        bool interaction;
        LONG answer;
        Calls calls;
        bool enabledAfter;
    };
    const std::wstring ask = L"AskUser 2 [ONLINEUI_MSGBOX_TITLE] [ONLINEUI_CANNOT_CLOSE_UI] 4 6";
    const std::wstring close = std::wstring(L"CloseRequest ") + kInvokeId;
    // Inside a method, the answer 7 leaves the question as the sole call and the button works
    // again. The answer 6 adds the abort and then the close request, in that order. Without user
    // interaction nothing is asked or sent, and the method stays untouched.
    const Case cases[] = {
        {"no method", false, true, 0, {close}, false},
        {"method, answered No", true, true, 7, {ask}, true},
        {"method, answered Yes", true, true, 6, {ask, L"AbortMethod", close}, false},
        {"method, no user interaction", true, false, 0, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dtm->offersUserInteraction = c.interaction;
        dtm->askAnswer = c.answer;
        StartWithView();
        ASSERT_NE(CloseButton(), nullptr);
        if (c.method)
            EnterMethod();
        // The event counts as handled even in the cases where no close request follows.
        EXPECT_TRUE(Fire(CEditModel::kCloseActionId));
        EXPECT_EQ(dtm->calls, c.calls);
        EXPECT_EQ(IsWindowEnabled(CloseButton()) != FALSE, c.enabledAfter);
        if (c.answer == 6) {
            EXPECT_TRUE(edit->CanClose());
        }
        // The test framework sets up once per test, so each case rebuilds the fixture itself. The
        // last SetUp leaves a fresh fixture for the framework's own TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(ActionsTest, ToolbarTogglesHideAndShowThePanesWithoutARefresh)
{
    StartWithView();
    struct Step {
        long id;
        long secondId;
        bool navigationHidden;
        bool identificationVisible;
    };
    // The steps share one control and build on each other: second id 1 hides a pane and 0 brings
    // it back. Action 10 must leave the identification pane alone, and action 14 the navigation
    // pane.
    const Step steps[] = {{10, 1, true, true}, {10, 0, false, true}, {14, 1, false, false}, {14, 0, false, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.id * 10 + s.secondId);
        EXPECT_TRUE(Fire(s.id, L"", s.secondId));
        EXPECT_EQ(controller().IsNavigationAreaHidden(), s.navigationHidden);
        EXPECT_EQ(control->IdentificationArea().IsVisible(), s.identificationVisible);
        // The calls are not cleared between steps, so this covers all steps up to the current one.
        EXPECT_TRUE(dtm->CallsOf(L"GetViewDataForControls").empty());
    }
}

TEST_F(ActionsTest, PrintRequestsArePostedToTheControlAsPlainButtons)
{
    StartWithView();
    // The second id goes in as 0 and must come out as 2, in both requests; the -1 cannot be
    // mistaken for either.
    long second = -1;
    EXPECT_TRUE(Fire(11, L"", 0, &second));
    EXPECT_EQ(second, 2);
    EXPECT_TRUE(Posted(WM_PRINT_REQUEST));
    EXPECT_TRUE(Fire(0, L"meth_print_dummy", 0, &second));
    EXPECT_EQ(second, 2);
    EXPECT_TRUE(Posted(WM_PRINT_REQUEST_DATASET));
}

TEST_F(ActionsTest, FactoryAccessStartsItsMethodOrEndsTheAccess)
{
    StartWithView();
    EXPECT_TRUE(Fire(13));
    EXPECT_EQ(dtm->CallsOf(L"ExecuteMethod"),
              (Calls{std::wstring(L"ExecuteMethod ") + kProgId + L" itgihnk_ihidgp_acqnhybm_xqhojh"}));
    // While the started method runs, the control must not be clickable.
    EXPECT_FALSE(status.clickable);

    TearDown();
    SetUp();
    StartWithView();
    // This update switches the access on, so the same action 13 now takes the other way: it starts
    // no method, sends the session call and drops the access flag.
    edit->UpdateUI(132, L"1");
    dtm->calls.clear();
    EXPECT_TRUE(Fire(13));
    EXPECT_TRUE(dtm->CallsOf(L"ExecuteMethod").empty());
    EXPECT_EQ(dtm->CallsOf(L"ManageEditSession 18"), (Calls{L"ManageEditSession 18 2 0"}));
    EXPECT_FALSE(edit->GetAccessFlag());
}

TEST_F(ActionsTest, ExportRunsOnceUntilItEndsAndImportRuns)
{
    StartWithView();
    // The first export is still running when the second is fired, so the second must start
    // nothing. The import then works with the object the export created: three events, but one
    // "new ImportExport" in the log.
    EXPECT_TRUE(Fire(0, L"meth_export_dummy"));
    EXPECT_TRUE(Fire(0, L"meth_export_dummy"));
    EXPECT_TRUE(Fire(0, L"meth_import_dummy"));
    EXPECT_EQ(std::count(factory.log.begin(), factory.log.end(), L"Export running"), 1);
    EXPECT_EQ(std::count(factory.log.begin(), factory.log.end(), L"new ImportExport"), 1);
    EXPECT_EQ(std::count(factory.log.begin(), factory.log.end(), L"Import"), 1);
    EXPECT_TRUE(dtm->CallsOf(L"GetViewDataForControls").empty());
}

TEST_F(ActionsTest, Action12RefreshesTheCurrentView)
{
    StartWithView();
    EXPECT_TRUE(Fire(12));
    // Exactly one, since StartWithView has dropped the calls of the first activation.
    EXPECT_EQ(dtm->CallsOf(L"GetViewDataForControls").size(), 1u);
}

TEST_F(ActionsTest, MethodButtonsStartTheirMethodPerVariantAndNoTextStartsNothing)
{
    struct Case {
        const EditModelFeatures* features;
        long id;
        const wchar_t* text;
        Calls methods;
        bool clickableAfter;
    };
    const std::wstring execute = std::wstring(L"ExecuteMethod ") + kProgId + L" ";
    // Button 702 ignores its text in the online variant and runs guided_setup, while the observe
    // variant runs the text itself. The last two cases have no text and start nothing; they differ
    // in whether the control stays clickable.
    const Case cases[] = {
        {&kOnlineFeatures, 702, L"other", {execute + L"guided_setup"}, false},
        {&kObserveFeatures, 702, L"other", {execute + L"other"}, false},
        {&kOnlineFeatures, 600, L"", {}, true},
        {&kObserveFeatures, 13, L"", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.features->name) + L" " + std::to_wstring(c.id));
        StartWithView(*c.features);
        EXPECT_TRUE(Fire(c.id, c.text));
        EXPECT_EQ(dtm->CallsOf(L"ExecuteMethod"), c.methods);
        EXPECT_EQ(status.clickable, c.clickableAfter);
        // State 1 means that a method was started and 0 that none was.
        EXPECT_EQ(edit->GetMethodProxy().GetState(), c.methods.empty() ? 0 : 1);
        TearDown();
        SetUp();
    }
}

TEST_F(ActionsTest, TheHistoryKeepsFiveViewsUnderTheGuardAndBuiltInViewsSurvive)
{
    Start();
    edit->guard = 1;
    // The built-in table is activated first, so it is the oldest entry and is pushed out of the
    // history before any of the six views below.
    controller().ActivateView(kLinTableViewId);
    const wchar_t* names[] = {L"A", L"B", L"C", L"D", L"E", L"F"};
    for (long i = 0; i < 6; ++i) {
        AddView(1005200 + i, names[i]);
        controller().ActivateView(1005200 + i);
    }
    // Seven activations leave the five newest, latest first. Both the table and view A (1005200)
    // fall out, but A is destroyed while the table, checked below, survives.
    EXPECT_EQ(edit->GetViewHistory(), (std::deque<long>{1005205, 1005204, 1005203, 1005202, 1005201}));
    EXPECT_NE(std::find(viewLog.begin(), viewLog.end(), L"A:deleted"), viewLog.end());
    EXPECT_EQ(controller().GetView(1005200), nullptr);
    EXPECT_NE(controller().GetView(kLinTableViewId), nullptr);
    // Shown again, a view moves to the front once.
    controller().ActivateView(1005203);
    EXPECT_EQ(edit->GetViewHistory(), (std::deque<long>{1005203, 1005205, 1005204, 1005202, 1005201}));
    // Without the guard's limit nothing goes.
    edit->guard = 0;
    controller().ActivateView(kLinTableViewId);
    // The table had left the history earlier, so it comes in as a new entry: 5 + 1 = 6.
    EXPECT_EQ(edit->GetViewHistory().size(), 6u);
}

TEST_F(ActionsTest, TheGuardNeverDestroysTheCurrentView)
{
    Start();
    edit->guard = 1;
    AddView(kView, L"View");
    controller().ActivateView(kView);
    // Activations of views that are not the current one push it out of the five kept.
    for (long i = 0; i < 6; ++i) {
        CViewActivatedEventImpl other(1005400 + i);
        // The event is fired directly, without ActivateView, so the history sees six other ids
        // while the current view remains kView.
        controller().FireEvent(&other);
    }
    EXPECT_NE(controller().GetView(kView), nullptr);
    EXPECT_EQ(controller().GetCurrentViewId(), kView);
    EXPECT_EQ(std::find(viewLog.begin(), viewLog.end(), L"View:deleted"), viewLog.end());
    const std::deque<long>& history = edit->GetViewHistory();
    EXPECT_NE(std::find(history.begin(), history.end(), kView), history.end()) << "it stays remembered";
    // No view was added under this id, and the event alone must not leave one behind.
    EXPECT_EQ(controller().GetView(1005400), nullptr);
}

// Menu views built by the parser on request, among them a tabbed container of six pages.
class TabbedHistoryTest : public EditModelFixture {
protected:
    static constexpr long kContainer = 1007000;
    static constexpr long kFirstPage = 1007001;
    // The page ids follow the container's: 1007001 to 1007006 for tabs 0 to 5.
    static constexpr int kPages = 6;
    static constexpr long kFirstView = 1006001;

    void SetUp() override
    {
        EditModelFixture::SetUp();
        // Thirty ids are more than the eighteen the test needs to fill the history. The layouts
        // are registered before Start, ready for the first request.
        for (long id = kFirstView; id < kFirstView + 30; ++id)
            dtm->menuLayouts[static_cast<LONG>(id)] = Menu(L"<GenericView viewId='" + std::to_wstring(id) + L"'/>");
        std::wstring pages;
        for (int i = 0; i < kPages; ++i)
            pages += L"<GenericView viewId='" + std::to_wstring(kFirstPage + i) + L"' label='Page " +
                     std::to_wstring(i) + L"'/>";
        dtm->menuLayouts[kContainer] =
            Menu(L"<TabbedContainer viewId='" + std::to_wstring(kContainer) + L"'>" + pages + L"</TabbedContainer>");
        dtm->items[L"IsIdentityCheckNeeded"] = L"0";
        dtm->items[L"IsConsistencyUploadNeeded"] = L"0";
        Start();
    }
    static std::wstring Menu(const std::wstring& view)
    {
        return L"<UILayoutDescription><ApplicationArea>" + view + L"</ApplicationArea></UILayoutDescription>";
    }
    CTabbedApplicationViewBase* Container()
    {
        // The cast gives null both when the view is gone and when another kind of view has the id,
        // so a non-null result proves that the container is still built.
        return dynamic_cast<CTabbedApplicationViewBase*>(controller().GetView(kContainer));
    }
    // A click in the middle of the tab, as the user selects it.
    void ClickTab(int index)
    {
        CTabbedApplicationViewBase* container = Container();
        ASSERT_NE(container, nullptr);
        HWND tabs = container->GetTabControl().m_hWnd;
        RECT item{};
        // The rectangle comes back in the tab control's client coordinates, and its middle is
        // passed to Click for the same window.
        SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        ASSERT_TRUE(platform::ui::Click(tabs, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2}));
        // Messages left by the click are handled here, before the caller looks at the result.
        Pump();
    }
    size_t ViewDataCalls(long viewId)
    {
        // The space after the id keeps a longer number with the same leading digits from being
        // counted.
        return dtm->CallsOf(L"GetViewDataForControls 2 " + std::to_wstring(viewId) + L" ").size();
    }
};

TEST_F(TabbedHistoryTest, TabSwitchesKeepTheContainerAsTheViewTheHistoryRemembers)
{
    // Eighteen views remembered, then the container and its tabs 1 to 5: the pages' activations
    // stand for the container, which stays built and current whatever the guard says.
    for (long id = kFirstView; edit->GetViewHistory().size() < 18; ++id)
        controller().ActivateView(id);
    ASSERT_EQ(edit->GetViewHistory().size(), 18u);
    // Dropped so that the count below belongs to the container's activation, not to the eighteen
    // views before it.
    dtm->calls.clear();
    controller().ActivateView(kContainer);
    ASSERT_NE(Container(), nullptr);
    EXPECT_EQ(ViewDataCalls(kContainer), 1u) << "the container is refreshed once when it is shown";
    for (int tab = 1; tab < kPages; ++tab) {
        SCOPED_TRACE(tab);
        // Cleared per tab, so the expected 1 is this switch's own refresh and not a running total.
        dtm->calls.clear();
        ClickTab(tab);
        ASSERT_NE(Container(), nullptr);
        EXPECT_EQ(Container()->GetTabControl().GetCurrentIndex(), tab);
        EXPECT_EQ(ViewDataCalls(kContainer), 1u) << "one refresh per tab";
        EXPECT_EQ(edit->GetViewHistory().front(), kContainer);
        EXPECT_EQ(controller().GetCurrentViewId(), kContainer);
    }
    // 18 views and the container make 19; the five tab switches add no entry.
    EXPECT_EQ(edit->GetViewHistory().size(), 19u);
    for (int i = 0; i < kPages; ++i) {
        const std::deque<long>& history = edit->GetViewHistory();
        EXPECT_EQ(std::find(history.begin(), history.end(), kFirstPage + i), history.end()) << "page " << i;
    }

    // With the guard at its limit on every activation the container stays too.
    edit->guard = 1;
    // The loop above ended on tab 5 and no tab here follows itself, so each click is a real
    // switch.
    for (int tab : {0, 2, 4, 1, 3, 5, 0}) {
        ClickTab(tab);
        ASSERT_NE(Container(), nullptr);
    }
    // The guard cuts the 19 entries to 5, and the container must be the one in front.
    EXPECT_EQ(edit->GetViewHistory().size(), 5u);
    EXPECT_EQ(edit->GetViewHistory().front(), kContainer);
}

TEST_F(ActionsTest, AnActivatedViewDropsQueuedReadsAndStopsTimer10)
{
    StartWithView();
    // Started before the activation, so that its end can be seen afterwards.
    edit->StartTimer(5000, kRefreshTimerId);
    AddView(kView + 1, L"Next");
    dtm->calls.clear();
    controller().ActivateView(kView + 1);
    ASSERT_FALSE(dtm->calls.empty());
    // The cancellation must be the very first call, ahead of any reads made for the new view.
    EXPECT_EQ(dtm->calls.front(), std::wstring(L"CancelParameterReads ") + kProgId + L" own");
    EXPECT_FALSE(edit->GetTimerView()->IsRefreshTimerRunning());
    EXPECT_NE(std::find(viewLog.begin(), viewLog.end(), L"Next:RefreshEnableStates"), viewLog.end());
}

TEST_F(ActionsTest, ARequestedViewIsBuiltFromItsMenuLayout)
{
    StartWithView();
    // No view was added under this id, so the controller has to ask the DTM for its layout, once.
    controller().ActivateView(1005300);
    EXPECT_EQ(dtm->CallsOf(L"GetMenuLayoutDescription"),
              (Calls{std::wstring(L"GetMenuLayoutDescription ") + kProgId + L" 2 1005300"}));
    dtm->calls.clear();
    controller().ActivateView(kPVChartViewId + 1000);
    controller().GetView(kDashboardViewId);
    CViewRequestEventImpl builtIn(kDashboardViewId);
    EXPECT_TRUE(controller().FireEvent(&builtIn));
    // The calls were cleared above, so the one layout call is the total for three requests: an id
    // 1000 away from a built-in one, and the dashboard by lookup and by event.
    EXPECT_EQ(dtm->CallsOf(L"GetMenuLayoutDescription").size(), 1u);
}

TEST_F(ActionsTest, DialogsAreMadeOnRequestHiddenAndAFailingOneIsRemoved)
{
    // Set before the start, so the dialog's window fails at its first request.
    factory.failingWindows.insert(L"GuidedSetup");
    StartWithView();
    ICustomDialog* clock = controller().GetCustomDialog(kSystemDateTimeDialogId);
    ASSERT_NE(clock, nullptr);
    ASSERT_NE(clock->GetHwnd(), nullptr);
    EXPECT_FALSE(IsWindowVisible(clock->GetHwnd()));
    EXPECT_EQ(GetParent(clock->GetHwnd()), controller().GetMainWindow());
    // The failed window gives null to the caller, and the half-made dialog is deleted and the
    // failure logged, as the next two checks show.
    EXPECT_EQ(controller().GetCustomDialog(kGuidedSetupDialogId), nullptr);
    EXPECT_NE(std::find(factory.log.begin(), factory.log.end(), L"GuidedSetup:deleted"), factory.log.end());
    EXPECT_TRUE(Logged(L"custom dialog"));
    EXPECT_EQ(controller().GetCustomDialog(999), nullptr);

    TearDown();
    SetUp();
    StartWithView(kObserveFeatures);
    // Emptied after the start, so the check below proves that the lookup in this variant did not
    // even begin to make a dialog.
    factory.log.clear();
    EXPECT_EQ(controller().GetCustomDialog(kSystemDateTimeDialogId), nullptr);
    EXPECT_TRUE(factory.log.empty());
}

TEST_F(ActionsTest, AFailingHandlerAnswersFalseAndIsLoggedWithTheEventKind)
{
    StartWithView();
    // The failing call must not escape as an exception: FireEvent answers false and the log names
    // the event kind.
    dtm->failures[L"CloseRequest"] = E_FAIL;
    EXPECT_FALSE(Fire(CEditModel::kCloseActionId));
    EXPECT_TRUE(Logged(L"event kind 3"));
    // Activating a view begins with cancelling queued reads, so this failure hits the activation
    // event. ActivateView's outcome is not checked here; the log entry is the evidence.
    dtm->failures[L"CancelParameterReads"] = E_FAIL;
    AddView(kView + 1, L"Next");
    controller().ActivateView(kView + 1);
    EXPECT_TRUE(Logged(L"event kind 10"));
}

} // namespace
