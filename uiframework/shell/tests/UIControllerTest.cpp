// The controller: views and custom dialogs requested, registered and shown, events to the edit
// model, and every DTM notification fanned out in order.
#include "uiframework/shell/UIController.h"

#include "uiframework/shell/tests/ShellFakes.h"
#include "uiframework/shell/tests/ShellTestWindows.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace shelltest;

// Matches a whole entry, not a part of it: "edit:HandleEvent 5" does not match "edit:HandleEvent 5
// dispatching", and a notification is found only with its number and text, as in "viewB:UpdateUI 7
// y".
bool Has(const CallLog& log, const std::string& entry)
{
    return std::find(log.begin(), log.end(), entry) != log.end();
}

long Count(const CallLog& log, const std::string& entry)
{
    return std::count(log.begin(), log.end(), entry);
}

// A control window with a splitter (tree | view), four areas and the edit model, wired as the
// shell wires them.
class UIControllerTest : public testing::Test {
protected:
    // Builds the windows from the outside in, since the splitter and the action window are
    // children of the control window and the tree is a child of the splitter. The splitter takes
    // the upper 500 pixels and the action window the 40 below. Only the left pane is filled here;
    // the right one stays empty until a test activates a view.
    void SetUp() override
    {
        control = CreateTestWindow(WS_POPUP | WS_VISIBLE, 0, 0, 800, 600);
        RECT place{0, 0, 800, 500};
        ASSERT_NE(splitter.Create(control, place, nullptr, 0x56010000, 0x10200), nullptr);
        tree = CreateTestWindow(WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 10, 10, splitter);
        splitter.SetSplitterPane(WTL::SPLIT_PANE_LEFT, tree);
        actionWindow.m_hWnd = CreateTestWindow(WS_CHILD | WS_VISIBLE, 0, 500, 800, 40, control);
        controller.SetSplitter(&splitter);
        controller.SetDialogMessageHook(&key);
        // Only the action area gets a real window, so its visibility can be checked with
        // IsWindowVisible. The other areas are checked through the log alone.
        controller.SetActionArea(nullptr, &action, &action, &actionWindow);
        controller.SetIdentificationArea(nullptr, &identification);
        controller.SetStatusArea(nullptr, &status, &status);
        controller.SetToolbarArea(nullptr, &toolbar, &toolbar);
        controller.SetEditModel(&edit);
        edit.controller = &controller;
    }
    // Resets the controller first, while the windows and fakes it points to still exist. Pump then
    // handles what the tests and the destruction left in the message queue, so that nothing leaks
    // into the next test's count of messages.
    void TearDown() override
    {
        controller.Reset();
        if (IsWindow(control))
            DestroyWindow(control);
        Pump();
    }
    // A registered view with a window of its own in the splitter.
    FakeView* AddView(long id, const std::string& name, bool layoutView = true)
    {
        // Created without WS_VISIBLE, so a visible window later proves that the activation showed
        // it.
        HWND window = CreateTestWindow(WS_CHILD, 0, 0, 10, 10, splitter);
        auto* view = new FakeView(log, name, window, layoutView);
        // A successful registration hands the view over to the controller, which deletes it in
        // RemoveView, DestroyLayoutViews or Reset. The returned pointer is therefore good only
        // until one of these runs.
        EXPECT_TRUE(controller.RegisterView(id, view));
        return view;
    }

    // Declared first and so destroyed last, because the fakes below write into it by reference.
    CallLog log;
    HWND control = nullptr;
    HWND tree = nullptr;
    CFdtSplitterWindow splitter;
    ATL::CWindow actionWindow;
    CDialogMessageHook key;
    FakeArea action{log, "action"};
    FakeArea identification{log, "identification"};
    FakeArea status{log, "status"};
    FakeArea toolbar{log, "toolbar"};
    FakeEditModel edit{log};
    // Declared last and so destroyed first, while the splitter, the areas and the edit model it
    // was given are still alive.
    CUIController controller;
};

// Traces a change of view through one log. The first activation has no predecessor and logs no
// Deactivate; the second takes the old view down before the new one goes up. The edit model hears
// of it last, through event kind 10, when the new view is already active.
TEST_F(UIControllerTest, ActivatingAViewShowsItInTheRightPaneAndTellsTheEditModel)
{
    FakeView* first = AddView(1, "first");
    FakeView* second = AddView(2, "second");
    controller.ActivateView(1);
    EXPECT_EQ(controller.GetCurrentViewId(), 1);
    EXPECT_EQ(splitter.GetSplitterPane(WTL::SPLIT_PANE_RIGHT), first->GetHwnd());
    EXPECT_TRUE(IsWindowVisible(first->GetHwnd()));
    EXPECT_EQ(log, (CallLog{"first:Activate", "edit:HandleEvent 10 dispatching"}));

    log.clear();
    controller.ActivateView(2);
    EXPECT_EQ(log, (CallLog{"first:Deactivate", "second:Activate", "edit:HandleEvent 10 dispatching"}));
    EXPECT_FALSE(IsWindowVisible(first->GetHwnd()));

    log.clear();
    controller.ActivateView(2); // the current view again: shown anew
    // Activating the current id is not skipped: the view goes through the full Deactivate and
    // Activate pair, and the edit model is told again.
    EXPECT_EQ(log, (CallLog{"second:Deactivate", "second:Activate", "edit:HandleEvent 10 dispatching"}));
    EXPECT_TRUE(IsWindowVisible(second->GetHwnd()));
}

// An unknown id makes the controller ask the edit model, which may register the missing object
// while the request is still being handled; the controller then looks the id up again. For 77
// nothing is registered, so the kinds are 5 and 15 and the current id stays -1. For 1005035 the
// view appears during the request, so kind 10 for its activation comes between them.
TEST_F(UIControllerTest, RequestsForUnknownIdsAskTheEditModelOnce)
{
    struct Case {
        const char* what;
        bool satisfy;
    };
    for (const Case c : {Case{"not satisfied", false}, Case{"satisfied", true}}) {
        log.clear();
        edit.events.clear();
        edit.onEvent = [&](CUIEventBase* event) {
            if (c.satisfy && event->GetKind() == kViewRequestEventKind) {
                auto* request = static_cast<CViewRequestEvent*>(event);
                controller.RegisterView(
                    request->GetViewId(),
                    new FakeView(log, "requested", CreateTestWindow(WS_CHILD, 0, 0, 1, 1, splitter)));
            }
            if (c.satisfy && event->GetKind() == kCustomDialogRequestEventKind)
                controller.RegisterCustomDialog(static_cast<CCustomDialogRequestEvent*>(event)->GetDialogId(),
                                                new FakeDialog(log, "requested dialog"));
            // True in both cases, also when nothing was registered: what counts for the controller
            // is whether the id is now in its registry, not this answer.
            return true;
        };
        const long viewId = c.satisfy ? 1005035 : 77;
        controller.ActivateView(viewId);
        // Uses ids of its own per case, so that a dialog registered in one case cannot answer for
        // the other.
        ICustomDialog* dialog = controller.GetCustomDialog(c.satisfy ? 700 : 800);
        EXPECT_EQ(controller.GetCurrentViewId(), c.satisfy ? viewId : -1) << c.what;
        EXPECT_EQ(dialog != nullptr, c.satisfy) << c.what;
        const std::vector<int> events =
            c.satisfy ? std::vector<int>{kViewRequestEventKind, kViewActivatedEventKind, kCustomDialogRequestEventKind}
                      : std::vector<int>{kViewRequestEventKind, kCustomDialogRequestEventKind};
        EXPECT_EQ(edit.events, events) << c.what;
        EXPECT_TRUE(Has(log, "edit:HandleEvent 5")) << "a request is not dispatched as an event: " << c.what;
        EXPECT_TRUE(Has(log, "edit:HandleEvent 15")) << c.what;
    }
    // The satisfied case ran last and left dialog 700 registered, so this lookup must be answered
    // from the registry alone.
    edit.events.clear();
    EXPECT_NE(controller.GetCustomDialog(700), nullptr);
    EXPECT_TRUE(edit.events.empty()) << "a registered dialog needs no request";
}

// A second registration under a used id returns false and leaves the first entry in place.
// Ownership follows the result: a refused object still belongs to the caller.
TEST_F(UIControllerTest, RegistriesKeepTheFirstEntryOfAnId)
{
    FakeView* first = AddView(3, "first");
    bool secondDeleted = false;
    auto* second = new FakeView(log, "second", nullptr, true, &secondDeleted);
    EXPECT_FALSE(controller.RegisterView(3, second));
    EXPECT_EQ(controller.GetView(3), first);
    // The controller refused this view and will not delete it, so the test has to.
    delete second;
    auto* dialog = new FakeDialog(log, "dialog");
    EXPECT_TRUE(controller.RegisterCustomDialog(700, dialog));
    // May live on the stack because its registration is refused; the accepted dialog above must
    // come from the heap, as the controller deletes it.
    FakeDialog other(log, "other");
    EXPECT_FALSE(controller.RegisterCustomDialog(700, &other));
    EXPECT_EQ(controller.GetCustomDialog(700), dialog);
}

TEST_F(UIControllerTest, DtmInfoNotificationsSetTheFlagsAndEveryReceiverInOrder)
{
    // Registered with the higher id first, so the later check of the order tells ascending ids
    // from the order of registration.
    AddView(2, "viewB");
    AddView(1, "viewA");
    controller.RegisterCustomDialog(700, new FakeDialog(log, "dialog"));
    // Starts as true, so that the first case can show the value 'true' turning the flag off.
    controller.SetPrivateDialogEnabled(true);
    struct Case {
        const wchar_t* info;
        bool privateDialog;
        const char* userLevel;
        int onlineState;
    };
    // The rows build on each other and must keep their order: flag and level carry over where a
    // row does not name them. "Online" gives state 0 in the second row, "GoingOffline" gives 3 in
    // the third, and the lower-case "online" matches no known name and gives 1. The last row
    // cannot be parsed, so all three values stay as the fourth row left them.
    const Case cases[] = {
        {L"<DTMInfo isPrivateDialogEnabled='true'/>", false, "", 1}, // only "1" sets the flag
        {L"<DTMInfo isPrivateDialogEnabled='1' state='Online' userLevel='observer'/>", true, "observer", 0},
        {L"<DTMInfo state='GoingOffline'/>", true, "observer", 3}, // flag and level unchanged
        {L"<DTMInfo state='online'/>", true, "observer", 1},       // exact comparison
        {L"not XML", true, "observer", 1},                         // changes nothing, still delivered
    };
    for (const Case& c : cases) {
        log.clear();
        controller.OnUpdateUI(1, c.info);
        EXPECT_EQ(controller.IsPrivateDialogEnabled(), c.privateDialog) << _bstr_t(c.info).utf8();
        EXPECT_EQ(Narrow(controller.GetUserLevel()), c.userLevel) << _bstr_t(c.info).utf8();
        EXPECT_EQ(controller.GetOnlineState(), c.onlineState) << _bstr_t(c.info).utf8();
        const std::string n = " " + Narrow(c.info);
        CallLog expected{"action:UpdateUI 1" + n,  "identification:UpdateUI 1" + n, "status:UpdateUI 1" + n,
                         "toolbar:UpdateUI 1" + n, "edit:UpdateUI 1" + n,           "dialog:UpdateUI 1" + n};
        // Keeps only the deliveries, since a changed user level may add entries of another kind,
        // such as RefreshEnableStates, which are not the subject here.
        CallLog delivered;
        std::copy_if(log.begin(), log.end(), std::back_inserter(delivered),
                     [](const std::string& e) { return e.find(":UpdateUI") != std::string::npos; });
        EXPECT_EQ(delivered, expected) << "no current view: views get nothing, dialogs do";
    }

    // With this flag the views are served although none is current. They come after the edit model
    // and before the dialogs.
    controller.SetNotifyAllViews(true);
    log.clear();
    controller.OnUpdateUI(7, L"x");
    EXPECT_EQ(log, (CallLog{"action:UpdateUI 7 x", "identification:UpdateUI 7 x", "status:UpdateUI 7 x",
                            "toolbar:UpdateUI 7 x", "edit:UpdateUI 7 x", "viewA:UpdateUI 7 x", "viewB:UpdateUI 7 x",
                            "dialog:UpdateUI 7 x"}))
        << "all views in ascending id order";

    // Back to the default reach, where only the current view is notified. The log is cleared after
    // the activation so that it holds just the fan-out.
    controller.SetNotifyAllViews(false);
    controller.ActivateView(2);
    log.clear();
    controller.OnUpdateUI(7, L"y");
    EXPECT_TRUE(Has(log, "viewB:UpdateUI 7 y"));
    EXPECT_FALSE(Has(log, "viewA:UpdateUI 7 y")) << "only the current view";
}

// One receiver in the middle of the order and one near its end throw. The fakes log the call
// before they throw, so the complete list shows that each was reached and that those behind it
// still were. The exceptions must also not leave OnUpdateUI, or the test itself would fail.
TEST_F(UIControllerTest, AThrowingReceiverStopsNobody)
{
    FakeView* view = AddView(1, "view");
    controller.ActivateView(1);
    controller.RegisterCustomDialog(700, new FakeDialog(log, "dialog"));
    status.throwOnUpdate = true;
    view->throwOnUpdate = true;
    log.clear();
    controller.OnUpdateUI(1, L"<DTMInfo state='Online'/>");
    EXPECT_EQ(
        log,
        (CallLog{"action:UpdateUI 1 <DTMInfo state='Online'/>", "identification:UpdateUI 1 <DTMInfo state='Online'/>",
                 "status:UpdateUI 1 <DTMInfo state='Online'/>", "toolbar:UpdateUI 1 <DTMInfo state='Online'/>",
                 "edit:UpdateUI 1 <DTMInfo state='Online'/>", "view:UpdateUI 1 <DTMInfo state='Online'/>",
                 "dialog:UpdateUI 1 <DTMInfo state='Online'/>"}));
}

// The edit model is served before the views, so its handler removes view 2 when the fan-out has
// yet to reach it. The controller must therefore not walk a list of view pointers taken at the
// start: the view is already deleted by then and would be called through a dead pointer.
TEST_F(UIControllerTest, AReceiverThatRemovesAViewDuringTheFanOutIsSafe)
{
    AddView(1, "viewA");
    AddView(2, "viewB");
    controller.SetNotifyAllViews(true);
    edit.onUpdate = [&](long, const _bstr_t&) { controller.RemoveView(2); };
    log.clear();
    controller.OnUpdateUI(9, L"z");
    EXPECT_TRUE(Has(log, "viewA:UpdateUI 9 z"));
    EXPECT_FALSE(Has(log, "viewB:UpdateUI 9 z"));
    EXPECT_TRUE(Has(log, "viewB:deleted"));
}

// Runs the same checks over two ways to destroy the current view. Each must deactivate, close and
// delete it in this order, clear the right pane and set the current id back to -1.
TEST_F(UIControllerTest, DestroyingTheCurrentViewLeavesNoDeadPaneOrCurrentId)
{
    struct Case {
        const char* what;
        std::function<void(CUIController&)> destroy;
    };
    const Case cases[] = {
        {"RemoveView", [](CUIController& c) { c.RemoveView(1); }},
        {"DestroyLayoutViews", [](CUIController& c) { c.DestroyLayoutViews(); }},
    };
    for (const Case& c : cases) {
        FakeView* view = AddView(1, "current");
        // Registered as no layout view, so DestroyLayoutViews has to pass it over while it
        // destroys view 1.
        FakeView* builtIn = AddView(1005101, "chart", false);
        controller.ActivateView(1);
        // Read now, because the view object is gone after the destroy call and could no longer be
        // asked for its window.
        const HWND window = view->GetHwnd();
        log.clear();
        c.destroy(controller);
        EXPECT_EQ(log, (CallLog{"current:Deactivate", "current:Close", "current:deleted"})) << c.what;
        EXPECT_EQ(controller.GetCurrentViewId(), -1) << c.what;
        EXPECT_EQ(splitter.GetSplitterPane(WTL::SPLIT_PANE_RIGHT), nullptr) << c.what;
        EXPECT_FALSE(IsWindow(window)) << c.what;
        EXPECT_EQ(controller.GetView(1), nullptr) << c.what;
        EXPECT_EQ(controller.GetView(1005101), builtIn) << "a view that is not a layout view stays: " << c.what;
        log.clear();
        controller.OnUpdateUI(3, L"after");
        EXPECT_FALSE(Has(log, "current:UpdateUI 3 after"));
        // The controller must still work after the loss: another view can take over the emptied
        // pane.
        controller.ActivateView(1005101);
        EXPECT_EQ(controller.GetCurrentViewId(), 1005101);
        // Clears the id for the next case; a registry refuses an id that is already taken, so the
        // second AddView would fail otherwise.
        controller.RemoveView(1005101);
    }
}

// The click event activates a view, which fires a second event inside the first. The mark must
// survive the end of the inner dispatch and fall only with the outer one. A guard that simply
// clears the flag on exit, as CAutoFlag does, would drop it too early here.
TEST_F(UIControllerTest, AnEventFiredDuringAnotherKeepsTheOuterDispatchMarked)
{
    AddView(4, "view");
    bool dispatchingAfterInner = false;
    edit.onEvent = [&](CUIEventBase* event) {
        // The inner activation event arrives at this same handler; the check on the kind keeps it
        // from activating the view again without end.
        if (event->GetKind() == kActionEventKind) {
            controller.ActivateView(4); // fires the activation event inside this one
            dispatchingAfterInner = controller.IsDispatchingEvent();
        }
        return true;
    };
    CActionEventImpl click(12);
    EXPECT_TRUE(controller.FireEvent(&click));
    EXPECT_TRUE(dispatchingAfterInner) << "notifications arriving now must still be held back";
    EXPECT_FALSE(controller.IsDispatchingEvent());

    edit.onEvent = [](CUIEventBase*) -> bool { throw std::runtime_error("handler failed"); };
    // Unlike OnUpdateUI, which holds back a receiver's exception, FireEvent lets the handler's
    // exception through to the sender, but must still clear the mark on the way.
    EXPECT_THROW(controller.FireEvent(&click), std::runtime_error);
    EXPECT_FALSE(controller.IsDispatchingEvent()) << "reset on every exit";
}

// Fixes the answers given when nobody can be asked: an event counts as not handled, editing is
// allowed, an unknown dialog is null and help does nothing. With the model set again, editing
// follows its inputEnabled and help is passed on with both numbers.
TEST_F(UIControllerTest, OperationsWithoutAnEditModel)
{
    controller.SetEditModel(nullptr);
    CActionEventImpl click(1);
    EXPECT_FALSE(controller.FireEvent(&click));
    EXPECT_TRUE(controller.IsEditingAllowed());
    EXPECT_EQ(controller.GetCustomDialog(700), nullptr);
    // Has no effect in this state, with neither an edit model nor a current view.
    controller.HideNavigationArea(true);
    EXPECT_FALSE(controller.IsNavigationAreaHidden());
    controller.ShowHelp(1, 2);
    EXPECT_TRUE(log.empty());
    controller.SetEditModel(&edit);
    edit.inputEnabled = false;
    EXPECT_FALSE(controller.IsEditingAllowed());
    controller.ShowHelp(5, 1000);
    EXPECT_EQ(log, CallLog{"edit:ShowHelp 5 1000"});
}

TEST_F(UIControllerTest, TheUserLevelRefreshesTheViewsOnlyWhenItChanges)
{
    AddView(1, "a");
    AddView(2, "b");
    controller.SetUserLevel(L"operator");
    // Each registered view is refreshed although none is current, in ascending id order.
    EXPECT_EQ(log, (CallLog{"a:RefreshEnableStates", "b:RefreshEnableStates"}));
    log.clear();
    controller.SetUserLevel(L"operator");
    EXPECT_TRUE(log.empty());
    controller.OnViewStateChanged(2);
    EXPECT_EQ(log, CallLog{"edit:UpdateSummarizedStatus 2"});
    log.clear();
    controller.UpdateViewControlData(2, L"<ControlData/>");
    // Nothing is registered under 9, so this call leaves no entry; only the update for view 2
    // arrives.
    controller.UpdateControlData(9, L"<ControlData/>");
    EXPECT_EQ(log, CallLog{"b:UpdateControlData <ControlData/>"});
}

TEST_F(UIControllerTest, HidingAreasSetsTheirFlagsAndRelaysOutTheControl)
{
    // Drops the messages from the creation of the windows, so that the count below covers only the
    // three calls that follow.
    ReceivedMessages().clear();
    controller.HideActionArea(true);
    EXPECT_FALSE(IsWindowVisible(actionWindow.m_hWnd));
    controller.HideToolbarArea(true);
    controller.HideStatusArea(false);
    EXPECT_EQ(log, (CallLog{"action:SetVisible false", "toolbar:SetVisible false", "status:SetVisible true"}));
    // The messages are posted, not sent, so they reach the control window only once the queue is
    // pumped. HideStatusArea(false) counts too, which makes three.
    Pump();
    EXPECT_EQ(ReceivedBy(control, WM_SIZE).size(), 3u) << "each posts WM_SIZE to the control window";
    controller.HideActionArea(false);
    EXPECT_TRUE(IsWindowVisible(actionWindow.m_hWnd));

    FakeView* view = AddView(1, "view");
    // Gives the right pane a view, so that the splitter has something to show while the tree is
    // hidden.
    controller.ActivateView(1);
    controller.HideNavigationArea(true);
    EXPECT_TRUE(controller.IsNavigationAreaHidden());
    EXPECT_FALSE(IsWindowVisible(tree));
    controller.HideNavigationArea(false);
    EXPECT_FALSE(controller.IsNavigationAreaHidden());
    EXPECT_TRUE(IsWindowVisible(tree));
    EXPECT_TRUE(IsWindowVisible(view->GetHwnd()));
}

// View "a" throws from Close, yet "b" and the dialog must still be deleted and the registries
// emptied. TearDown calls Reset once more, so it must also cope with a controller that is already
// empty.
TEST_F(UIControllerTest, ResetEmptiesEverythingEvenWhenAViewFailsToClose)
{
    FakeView* a = AddView(1, "a");
    AddView(2, "b");
    controller.ActivateView(1);
    a->throwOnClose = true;
    auto* dialog = new FakeDialog(log, "dialog");
    // An active dialog has to be deactivated before it is deleted, hence the expected Deactivate
    // entry.
    dialog->active = true;
    controller.RegisterCustomDialog(700, dialog);
    log.clear();
    controller.Reset();
    EXPECT_TRUE(Has(log, "dialog:Deactivate"));
    EXPECT_TRUE(Has(log, "dialog:deleted"));
    EXPECT_TRUE(Has(log, "a:Deactivate"));
    EXPECT_TRUE(Has(log, "b:deleted"));
    EXPECT_EQ(Count(log, "a:Close active"), 0) << "deactivated before it closes";
    EXPECT_TRUE(controller.GetViews().empty());
    EXPECT_EQ(controller.GetMainWindow(), nullptr);
    log.clear();
    controller.OnUpdateUI(2, L"t");
    EXPECT_TRUE(log.empty()) << "the areas and the edit model are forgotten";
}

} // namespace
