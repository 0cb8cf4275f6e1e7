// Refresh of the current view and reloads of the layout: the refresh list from the view data, timer
// 10 restarted only for a non-empty list, reloads that keep the built-in view, fall back to the root
// entry, keep the hidden pane over a language change, the tree's branches as the user left them and
// the view's scroll position, and never leave the screen locked.
#include "uiframework/editmodel/tests/EditModelTestSupport.h"

#include "platform/com/ComError.h"

#include <algorithm>

namespace {

using namespace edittest;

constexpr long kView = 1005020;
constexpr long kRootView = 1005000;
constexpr wchar_t kLayout[] =
    L"<UILayoutDescription><NavigationArea><Entry label='Device' assignedApplicationViewId='1005000' tag='RootItem'>"
    L"<Entry label='Setup' assignedApplicationViewId='1005020'/><Entry label='Table' "
    L"assignedApplicationViewId='1005007'/>"
    L"</Entry></NavigationArea></UILayoutDescription>";
// The root entry without its children: a reload with this layout finds no entry for the Setup
// view.
constexpr wchar_t kWithoutSetup[] =
    L"<UILayoutDescription><NavigationArea><Entry label='Device' assignedApplicationViewId='1005000' tag='RootItem'/>"
    L"</NavigationArea></UILayoutDescription>";

class RefreshReloadTest : public EditModelFixture {
protected:
    // The layout is set before Start, and the calls and the view log are emptied last, so the
    // tests see only what they cause themselves. They begin with the Setup view current.
    void SetUp() override
    {
        EditModelFixture::SetUp();
        dtm->layout = kLayout;
        Start();
        // The root entry's view stays over reloads as the built-in ones do.
        AddView(kRootView, L"Root", false);
        view = AddView(kView, L"Setup");
        controller().ActivateView(kView);
        dtm->calls.clear();
        viewLog.clear();
    }
    // Set by SetUp. A reload can take this view out of the controller, so the tests do not use the
    // pointer after one.
    TestView* view = nullptr;
};

// Follows one refresh from the view data to the list, the timer, the calls and the view, then a
// second one whose data has nothing to refresh.
TEST_F(RefreshReloadTest, TheRefreshListHoldsTheRefreshingIdsInDocumentOrder)
{
    // Of the five elements 417 and 536 get into the list. 4 has no refreshing attribute, 5 has it
    // at 0, and the id "x" is no number: it is skipped without an error and the reading goes on to
    // 536.
    dtm->viewData = L"<ViewData><ControlData tag='a' refreshing='1' parameterID='417'/>"
                    L"<ControlData tag='b' parameterID='4'/><ControlData tag='c' refreshing='0' parameterID='5'/>"
                    L"<ControlData tag='d' refreshing='1' parameterID='x'/>"
                    L"<ControlData tag='e' refreshing='1' parameterID='536'/></ViewData>";
    // Stopped beforehand, so a timer that runs afterwards was started by this refresh.
    edit->GetTimerView()->StopTimer(kRefreshTimerId);
    view->controlList = L"<ListOfControls><Control tag='417' showInstanceDatasetIcon='0'/></ListOfControls>";
    edit->RefreshCurrentView(true);
    EXPECT_EQ(edit->GetRefreshList(), (std::vector<ULONG>{417, 536}));
    EXPECT_TRUE(edit->GetTimerView()->IsRefreshTimerRunning());
    // The order is part of the check: view data, edit session, then the parameter read. The read
    // names 417 from the view's control list; 536, which is only in the refresh list, is not
    // requested.
    EXPECT_EQ(dtm->calls, (Calls{L"GetViewDataForControls 2 1005020 " + view->controlList,
                                 L"ManageEditSession 12 2 " + view->controlList,
                                 std::wstring(L"RequestParameterRead 2 ") + kProgId + L" 417 back"}));
    // No element is read-only or has an enabled flag: the view data comes back as it was, serialised.
    std::wstring serialised = dtm->viewData;
    // The serialiser writes double quotes where the test data has single ones. A plain exchange
    // will do because no value contains a quote.
    std::replace(serialised.begin(), serialised.end(), L'\'', L'"');
    EXPECT_EQ(viewLog, (Calls{L"Setup:UpdateControlData " + serialised}));

    // No refreshing control: the list empties and timer 10 stays as it was.
    dtm->viewData = L"<ViewData><ControlData tag='b' parameterID='4'/></ViewData>";
    // Stopped again, to show that an empty list does not start the timer.
    edit->GetTimerView()->StopTimer(kRefreshTimerId);
    edit->RefreshCurrentView(false);
    EXPECT_TRUE(edit->GetRefreshList().empty());
    EXPECT_FALSE(edit->GetTimerView()->IsRefreshTimerRunning());
}

TEST_F(RefreshReloadTest, AViewThatReadsLoadedDataGetsThePreparedDocumentOfTheOneParse)
{
    // Element a is enabled and is also in the control list as 417; b has the write handling and no
    // enabled attribute yet.
    dtm->viewData = L"<ViewData><ControlData tag='a' parameterID='417' enabled='1' refreshing='1'/>"
                    L"<ControlData tag='b' parameterID='4' handling='ParameterHandlingWrite'/></ViewData>";
    view->controlList = L"<ListOfControls><Control tag='417' showInstanceDatasetIcon='0'/></ListOfControls>";
    // Switches the test view from receiving text to receiving the loaded document; the log tells
    // the two ways apart by the name of the call.
    view->readsDocuments = true;
    edit->RefreshCurrentView(true);
    // As the text that a view of text gets: read ones disabled until read, written ones editable.
    const std::wstring prepared = L"<ViewData><ControlData tag=\"a\" parameterID=\"417\" enabled=\"0\" "
                                  L"refreshing=\"1\"/><ControlData tag=\"b\" parameterID=\"4\" "
                                  L"handling=\"ParameterHandlingWrite\" enabled=\"1\" available=\"0\"/></ViewData>";
    EXPECT_EQ(viewLog, (Calls{L"Setup:UpdateControlDataFrom " + prepared}));
    EXPECT_EQ(edit->GetRefreshList(), (std::vector<ULONG>{417}));

    view->readsDocuments = false;
    viewLog.clear();
    edit->RefreshCurrentView(true);
    // The second refresh starts from the unprepared view data again and gives the same text, so
    // the preparation does not depend on how the view takes its data.
    EXPECT_EQ(viewLog, (Calls{L"Setup:UpdateControlData " + prepared}));
}

TEST_F(RefreshReloadTest, ViewDataThatDoesNotLoadLeavesTheListEmptyAndRaises)
{
    // A parse failure is raised as an error, so it cannot be mistaken for view data without
    // refreshing parameters.
    EXPECT_THROW(edit->CollectRefreshingParameters(L"<ViewData"), _com_error);
    EXPECT_TRUE(edit->GetRefreshList().empty());
}

// The lin table is not built from a menu layout, so the reload must keep the view itself and must
// not ask the DTM for a layout of its id.
TEST_F(RefreshReloadTest, AReloadWithTheLinTableCurrentKeepsAndShowsIt)
{
    controller().ActivateView(kLinTableViewId);
    dtm->calls.clear();
    edit->ReloadLayoutKeepView(0);
    EXPECT_EQ(controller().GetCurrentViewId(), kLinTableViewId);
    EXPECT_NE(controller().GetView(kLinTableViewId), nullptr);
    for (const std::wstring& call : dtm->CallsOf(L"GetMenuLayoutDescription"))
        EXPECT_EQ(call.find(L"1005007"), std::wstring::npos) << "the lin table is no menu view";
    EXPECT_DOUBLE_EQ(controller().GetNavigationAreaRatio(), 0.25);
}

TEST_F(RefreshReloadTest, AReloadWithoutTheCurrentViewShowsTheRootEntry)
{
    // Gives the reload a scroll position whose view does not come back.
    POINT scrolled{0, 40};
    view->SetScrollOffset(scrolled);
    dtm->layout = kWithoutSetup;
    edit->ReloadLayoutKeepView(0);
    EXPECT_EQ(controller().GetView(kView), nullptr);
    EXPECT_EQ(controller().GetCurrentViewId(), kRootView);
    // The first menu layout asked for is still that of the view that was current; the root entry
    // is shown only after that view turned out to be missing.
    EXPECT_EQ(dtm->CallsOf(L"GetMenuLayoutDescription").front(),
              std::wstring(L"GetMenuLayoutDescription ") + kProgId + L" 2 1005020");
}

TEST_F(RefreshReloadTest, AReloadSelectsTheRequestedEntry)
{
    // A view id selects that entry, while the 0 of the other tests asks for the current view.
    edit->ReloadLayoutKeepView(1005000);
    // The selection is the last call to the navigation area, so nothing after it moves the tree to
    // another entry.
    EXPECT_EQ(navigation.calls.back(), L"SelectView 1005000");
    EXPECT_NE(std::find(navigation.calls.begin(), navigation.calls.end(), L"EnsureVisible"), navigation.calls.end());
    EXPECT_EQ(std::find(navigation.calls.begin(), navigation.calls.end(), L"ExpandAll"), navigation.calls.end())
        << "the tree keeps the branches as the user left them";
}

TEST_F(RefreshReloadTest, TheHiddenPaneStaysHiddenOverALanguageChange)
{
    // Hides the pane by an event through the controller. The assertion after it is needed because
    // a pane that was never hidden would make the end of the test meaningless.
    CActionEventImpl hide(10);
    hide.SetSecondId(1);
    controller().FireEvent(&hide);
    ASSERT_TRUE(controller().IsNavigationAreaHidden());
    edit->UpdateUI(1, L"<DTMInfo languageChanged='1'/>");
    // The language change loaded the layout exactly once, so the pane stayed hidden over a real
    // reload and not because none took place.
    EXPECT_EQ(dtm->CallsOf(L"GetLayoutDescription").size(), 1u);
    EXPECT_TRUE(controller().IsNavigationAreaHidden());
}

// The two reloads treat the same failure differently: ReloadLayoutKeepView logs it and returns,
// ReloadLayout lets the _com_error out. Both have to give up the screen lock on the way.
TEST_F(RefreshReloadTest, AFailedLayoutCallLeavesNoScreenLock)
{
    dtm->failures[L"GetLayoutDescription"] = E_FAIL;
    edit->ReloadLayoutKeepView(0);
    EXPECT_TRUE(Logged(L"layout reload"));
    // False is taken as no window being locked. The call would itself release a lock left behind,
    // so each way of failing has its own check directly after it.
    EXPECT_FALSE(LockWindowUpdate(nullptr));
    EXPECT_THROW(edit->ReloadLayout(), _com_error);
    EXPECT_FALSE(LockWindowUpdate(nullptr));
}

TEST_F(RefreshReloadTest, InMethodModeReloadsAndRefreshesRestUntilTheMethodEnds)
{
    CActionEventImpl method(600);
    method.SetText(L"loop_test");
    controller().FireEvent(&method);
    // State 1 is the running method here; without it the empty call list below would prove
    // nothing.
    ASSERT_EQ(edit->GetMethodProxy().GetState(), 1);
    // Emptied after the method has started, so the calls of the start do not count.
    dtm->calls.clear();
    edit->RefreshUI();
    edit->ReloadLayoutKeepView(0);
    edit->RefreshCurrentView(true);
    EXPECT_TRUE(dtm->calls.empty());
    // The last thing the navigation area heard is that it was disabled, so the reload did not
    // touch the tree either.
    EXPECT_EQ(navigation.calls.back(), L"Enable false");
}

} // namespace

namespace {

using namespace edittest;

class SplitterAfterReloadTest : public EditModelFixture {};

// The bar starts at a fifth of the width and a reload moves it to a quarter, so the two positions
// differ and the move can be seen.
TEST_F(SplitterAfterReloadTest, AReloadPutsTheBarAtAQuarterOfTheWidth)
{
    dtm->layout = kLayout;
    Start();
    RECT client{};
    control->Splitter().GetClientRect(&client);
    // With a width of 0 both expected positions would be 0 and the comparisons would pass without
    // a move.
    ASSERT_GT(client.right, 0);
    // The cast cuts the fraction off: a width of 1001 gives 200 here and 250 after the reload.
    EXPECT_EQ(control->Splitter().GetSplitterPos(), static_cast<int>(0.2 * client.right));
    edit->ReloadLayoutKeepView(0);
    // Lets the waiting messages run before the position is read, so a late relayout cannot go
    // unnoticed.
    Pump();
    EXPECT_EQ(control->Splitter().GetSplitterPos(), static_cast<int>(0.25 * client.right));
    // The control's own relayout keeps it there.
    SendMessageW(ControlWindow(), WM_SIZE, 0, 0);
    Pump();
    EXPECT_EQ(control->Splitter().GetSplitterPos(), static_cast<int>(0.25 * client.right));
}

} // namespace

namespace {

using namespace edittest;

// Reloads over the control's own navigation tree and views that the parser builds from the menu layouts.
class ReloadOverTheTreeTest : public EditModelFixture {
protected:
    static constexpr long kLongView = 1005020;
    // Does not use Start: the control's own tree has to be set as the navigation area between
    // Build and Init, so that the first load already fills it.
    void SetUp() override
    {
        EditModelFixture::SetUp();
        dtm->layout = L"<UILayoutDescription><NavigationArea>"
                      L"<Entry label='Device' assignedApplicationViewId='1005000' tag='RootItem'>"
                      L"<Entry label='Setup' assignedApplicationViewId='1005010'>"
                      L"<Entry label='Long' assignedApplicationViewId='1005020'/></Entry>"
                      L"<Entry label='Service' assignedApplicationViewId='1005030'>"
                      L"<Entry label='Reset' assignedApplicationViewId='1005031'/></Entry></Entry>"
                      L"</NavigationArea></UILayoutDescription>";
        std::wstring rows;
        // Sixty rows make the view taller than its window, which the scroll test needs to reach
        // its offset.
        for (int i = 0; i < 60; ++i)
            rows += L"<FdtStaticTextControl label='Row " + std::to_wstring(i) + L"'/>";
        dtm->menuLayouts[kLongView] = L"<UILayoutDescription><ApplicationArea><GenericView viewId='1005020' "
                                      L"layoutManager='SingleColumnLayout'>" +
                                      rows + L"</GenericView></ApplicationArea></UILayoutDescription>";
        dtm->items[L"IsIdentityCheckNeeded"] = L"0";
        dtm->items[L"IsConsistencyUploadNeeded"] = L"0";
        Build();
        controller().SetNavigationArea(&control->NavigationArea());
        ASSERT_EQ(Init(), S_OK);
        Pump();
    }
    HWND Tree() { return control->NavigationArea().m_hWnd; }
    // Looks the item up by view id each time, so no tree handle is held over a reload. An entry
    // that is not in the tree counts as not expanded. The answer is masked because
    // TVM_GETITEMSTATE may return other state bits too.
    bool Expanded(long viewId)
    {
        HTREEITEM item = control->NavigationArea().FindByViewId(static_cast<int>(viewId));
        return item && (SendMessageW(Tree(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED) &
                        TVIS_EXPANDED) != 0;
    }
    void Expand(long viewId, UINT action)
    {
        HTREEITEM item = control->NavigationArea().FindByViewId(static_cast<int>(viewId));
        // A failed ASSERT only leaves this helper, not the test that called it, and it needs a
        // function that returns void.
        ASSERT_NE(item, nullptr);
        SendMessageW(Tree(), TVM_EXPAND, action, reinterpret_cast<LPARAM>(item));
    }
};

TEST_F(ReloadOverTheTreeTest, AReloadKeepsTheBranchesAsTheUserLeftThem)
{
    EXPECT_TRUE(Expanded(1005000));
    EXPECT_TRUE(Expanded(1005010));
    EXPECT_TRUE(Expanded(1005030)) << "the first load shows the whole tree";
    Expand(1005030, TVE_COLLAPSE);
    // The second round starts from a state that the first reload restored, not from the user's own
    // click, so it shows that the kept state is not lost after one reload.
    for (int reload = 0; reload < 2; ++reload) {
        SCOPED_TRACE(reload);
        edit->ReloadLayoutKeepView(0);
        Pump();
        EXPECT_FALSE(Expanded(1005030)) << "the branch the user collapsed";
        EXPECT_TRUE(Expanded(1005000));
        EXPECT_TRUE(Expanded(1005010));
    }
    // Opened again by the user, it stays open.
    Expand(1005030, TVE_EXPAND);
    edit->ReloadLayoutKeepView(0);
    Pump();
    EXPECT_TRUE(Expanded(1005030));
}

TEST_F(ReloadOverTheTreeTest, AReloadGivesTheViewItsScrollPositionBack)
{
    controller().ActivateView(kLongView);
    IApplicationView* view = controller().GetView(kLongView);
    ASSERT_NE(view, nullptr);
    view->SetScrollOffset(POINT{0, 90});
    POINT before{};
    ASSERT_TRUE(view->GetScrollOffset(before));
    // A view too short to scroll would stop before 90, and the comparison after the reload would
    // then test less than it seems to.
    ASSERT_EQ(before.y, 90) << "the view is long enough to scroll";
    edit->ReloadLayoutKeepView(0);
    Pump();
    // Looked up again because the reload builds a new view; the pointer from before is not used
    // any more.
    IApplicationView* rebuilt = controller().GetView(kLongView);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(controller().GetCurrentViewId(), kLongView);
    POINT after{};
    ASSERT_TRUE(rebuilt->GetScrollOffset(after));
    EXPECT_EQ(after.y, 90);
}

// Counts the calls of one reload. Selecting the entry in the tree and activating the view in the
// controller could each show the view, and together they must build it and read its data only
// once.
TEST_F(ReloadOverTheTreeTest, AReloadBuildsAndActivatesTheViewOnce)
{
    constexpr long kResetView = 1005031;
    dtm->menuLayouts[kResetView] = L"<UILayoutDescription><ApplicationArea><GenericView viewId='1005031' "
                                   L"layoutManager='SingleColumnLayout'><FdtTextControl tag='417' "
                                   L"showInstanceDatasetIcon='0'/></GenericView></ApplicationArea>"
                                   L"</UILayoutDescription>";
    // The whole text of the call, so menu layouts asked for other views are not counted.
    const std::wstring build = std::wstring(L"GetMenuLayoutDescription ") + kProgId + L" 2 1005031";
    // The view shown from its entry of the tree (which the reload's tree selects again), and by the
    // controller with the tree's selection elsewhere (as a button's view request shows one).
    for (const bool fromTree : {true, false}) {
        SCOPED_TRACE(fromTree ? "from the tree" : "by the controller");
        if (fromTree)
            control->NavigationArea().SelectView(static_cast<int>(kResetView));
        else
            controller().ActivateView(kResetView);
        Pump();
        ASSERT_EQ(controller().GetCurrentViewId(), kResetView);
        // Emptied after the pump, so the calls that first showed the view are not counted as the
        // reload's.
        dtm->calls.clear();
        edit->ReloadLayoutKeepView(0);
        Pump();
        EXPECT_EQ(controller().GetCurrentViewId(), kResetView);
        const Calls builds = dtm->CallsOf(L"GetMenuLayoutDescription");
        EXPECT_EQ(std::count(builds.begin(), builds.end(), build), 1);
        EXPECT_EQ(dtm->CallsOf(L"GetViewDataForControls").size(), 1u);
        // One activation cancels what the old view queued; the view's read goes after it and stays.
        Calls reads;
        // Keeps the cancel and read calls in their order; rfind with position 0 tests whether the
        // call starts with the name.
        for (const std::wstring& call : dtm->calls)
            if (call.rfind(L"CancelParameterReads", 0) == 0 || call.rfind(L"RequestParameterRead", 0) == 0)
                reads.push_back(call);
        // A second activation would add another cancel, and a cancel behind the read would drop
        // the request of the new view.
        EXPECT_EQ(reads, (Calls{std::wstring(L"CancelParameterReads ") + kProgId + L" own",
                                std::wstring(L"RequestParameterRead 2 ") + kProgId + L" 417 back"}));
        // The tree's selection moves on for the next round.
        control->NavigationArea().SelectView(1005000);
        Pump();
    }
}

} // namespace
