// Actions, views and closing: the commands of buttons, action area and toolbar, the view history
// with its surplus views, the requests for views and custom dialogs, and the Close action.
#include "dtmframework/base/EditSessionOperations.h"
#include "uiframework/editmodel/EditModel.h"

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/DomCalls.h"
#include "dtmframework/foundation/Logger.h"
#include "platform/com/ComError.h"
#include "platform/win32/Messages.h"
#include "uiframework/shell/TabbedApplicationViewBase.h"
#include "uiframework/shell/UIController.h"

#include <algorithm>

using dom_calls::Check;

namespace {

// OnAction does not use the text of the button with this id: it starts kGuidedSetupMethod in its
// place, provided the control has online actions.
constexpr long kGuidedSetupActionId = 702;
// Counts the newest entries that RemoveSurplusViews keeps. The current view stays on top of these
// when it stands further back, so six ids can remain.
constexpr std::size_t kViewsKept = 5;
constexpr wchar_t kFactoryAccessMethod[] = L"itgihnk_ihidgp_acqnhybm_xqhojh";
constexpr wchar_t kGuidedSetupMethod[] = L"guided_setup";

} // namespace

// Gives back what the method proxy answers. The pane is made unclickable before the start, and the
// guard below undoes that unless a method really started.
bool CEditModel::StartMethodOrKeepState(const _bstr_t& methodName)
{
    // The device state pane rests while a method runs; when none starts it answers as before.
    IStatusArea* status = m_controller ? m_controller->GetStatusArea() : nullptr;
    if (status)
        status->SetDeviceStatusClickable(false);
    bool started = false;
    // The destructor runs on the normal return and also when StartMethod throws. It holds started
    // by reference, so it sees the value assigned after the guard was built; a copy would stay
    // false and make the pane clickable during a method.
    struct Restore {
        IStatusArea* status;
        const bool& started;
        bool clickable;
        ~Restore()
        {
            if (status && !started)
                status->SetDeviceStatusClickable(clickable);
        }
    } restore{status, started, m_deviceStateClickable};
    started = m_methodProxy.StartMethod(methodName);
    return started;
}

// PostMessageW only queues the message and returns, so the control handles it after the current
// event. Without a parent window the main window receives it; without either nothing is posted.
void CEditModel::PostToControl(UINT message)
{
    HWND main = m_controller ? m_controller->GetMainWindow() : nullptr;
    // The control's window is the one that holds the shell's main window.
    HWND control = main ? GetParent(main) : nullptr;
    if (control || main)
        PostMessageW(control ? control : main, message, 0, 0);
}

// With no method running the close is requested at once. Otherwise the user is asked first, and
// only a yes aborts the method and sends the request. The Close button is disabled throughout, so
// a second click cannot start the same sequence while the question is open.
void CEditModel::Close()
{
    IActionArea* actions = m_controller ? m_controller->GetActionArea() : nullptr;
    if (actions)
        actions->EnableAction(kCloseActionId, false);
    m_error = true;
    bool closing = false;
    // Covers the early returns as well as an exception from AskUser or Abort, so the button does
    // not stay disabled after a close that was given up.
    struct Reenable {
        IActionArea* actions;
        const bool& closing;
        ~Reenable()
        {
            // No close follows: the button must work again.
            if (actions && !closing)
                actions->EnableAction(kCloseActionId, true);
        }
    } reenable{actions, closing};
    if (m_methodProxy.GetState() != 1) {
        if (!m_baseServices)
            return;
        // Set before the request, so that the guard leaves the action area alone once the close is
        // under way.
        closing = true;
        Check(m_baseServices->CloseRequest(m_invokeId.GetBSTR()));
        return;
    }
    // Without a user interaction the question cannot be put, so the method keeps running and the
    // close is dropped.
    const CComPtr<IZelkUserInteraction> interaction = QueryUserInteraction(m_baseServices);
    if (!interaction)
        return;
    // Starts at 0, so an answer that is never filled in counts as a refusal: only 6 goes on.
    LONG answer = 0;
    Check(interaction->AskUser(
        2, Text(L"ONLINEUI_MSGBOX_TITLE", L"Online").GetBSTR(),
        Text(L"ONLINEUI_CANNOT_CLOSE_UI", L"A device method is running. Close anyway?").GetBSTR(), 4, 6, &answer));
    if (answer != 6)
        return;
    // The close would be refused while the method runs: it ends first.
    m_methodProxy.Abort();
    closing = true;
    Check(m_baseServices->CloseRequest(m_invokeId.GetBSTR()));
}

// Tests the id first and the text second; what matches no branch is started as a method named by
// its text. With onlineActions off, id 13 and the export, import and print texts match no branch
// either and end there. The answer is true in each case, so the event counts as handled.
bool CEditModel::OnAction(CActionEvent* event)
{
    m_error = false;
    const long id = event->GetActionId();
    const _bstr_t text = event->GetText();
    IUIController* c = m_controller;
    if (id == kCloseActionId) {
        Close();
    } else if (id == 10) {
        if (c) {
            c->HideNavigationArea(event->GetSecondId() != 0);
            // Read back from the controller instead of copied from the event, so the flag holds
            // the state the area really has after the call.
            m_navigationHidden = c->IsNavigationAreaHidden();
        }
        m_error = true;
    } else if (id == 11) {
        PostToControl(WM_PRINT_REQUEST);
        event->SetSecondId(2);
        m_error = true;
    } else if (id == 14) {
        if (c) {
            c->HideIdentificationArea(event->GetSecondId() != 0);
            IIdentificationArea* identification = c->GetIdentificationArea();
            m_identificationHidden = identification ? !identification->IsVisible() : false;
        }
        m_error = true;
    } else if (m_features.onlineActions && id == 13) {
        // The button works as a switch: while the flag is down it starts the method, and while it
        // is up it sends the access-states operation to the DTM and lowers the flag. If that call
        // fails, Check raises and the flag stays up.
        if (!m_accessFlag) {
            StartMethodOrKeepState(_bstr_t(kFactoryAccessMethod));
        } else {
            if (m_access) {
                VARIANT_BOOL answer = VARIANT_FALSE;
                Check(m_access->ManageEditSession(m_uiKind, EditSessionOperation::AccessStates, _bstr_t(L"0").GetBSTR(),
                                                  &answer));
            }
            m_accessFlag = false;
        }
    } else if (m_features.onlineActions && text == _bstr_t(L"meth_export_dummy")) {
        // A click while an export runs does nothing. UpdateUI lowers the flag on notification 148,
        // or on 150 with a text.
        if (!m_exportRunning) {
            // Made at the first export or import and then shared by both, so whichever comes
            // second finds the object ready.
            if (!m_importExport && m_builtIns)
                m_importExport.reset(m_builtIns->CreateImportExport(Context()));
            if (m_importExport) {
                m_exportRunning = true;
                m_importExport->Export(m_exportRunning);
            }
        }
        m_error = true;
    } else if (m_features.onlineActions && text == _bstr_t(L"meth_import_dummy")) {
        if (!m_importExport && m_builtIns)
            m_importExport.reset(m_builtIns->CreateImportExport(Context()));
        if (m_importExport)
            m_importExport->Import();
        m_error = true;
    } else if (m_features.onlineActions && text == _bstr_t(L"meth_print_dummy")) {
        PostToControl(WM_PRINT_REQUEST_DATASET);
        event->SetSecondId(2);
        m_error = true;
    } else if (id == 12) {
        // Only the refresh that follows.
    } else {
        const bool guidedSetup = m_features.onlineActions && id == kGuidedSetupActionId;
        StartMethodOrKeepState(guidedSetup ? _bstr_t(kGuidedSetupMethod) : text);
    }
    return true;
}

// Does nothing until the resource guard reports its limit, then cuts the history in one go. With
// seven views, none built in, and the current one last, the first five and the seventh stay and
// the sixth is removed.
void CEditModel::RemoveSurplusViews()
{
    if (!IsGuiResourceLimitReached())
        return;
    // The current view stays, wherever it stands: it may be the one whose event is being handled.
    const long current = m_controller ? m_controller->GetCurrentViewId() : kNoView;
    std::deque<long> kept;
    std::vector<long> surplus;
    // Runs from the newest view to the oldest, as OnViewActivated puts ids in front. A built-in
    // view beyond the kept ones drops out of the history but is not removed from the controller.
    for (const long viewId : m_viewHistory) {
        if (kept.size() < kViewsKept || viewId == current)
            kept.push_back(viewId);
        else if (!IsBuiltInViewId(viewId))
            surplus.push_back(viewId);
    }
    // The history is settled before the controller removes a view, and the removals run over a
    // local list, so changes to the history cannot upset the loop.
    m_viewHistory = std::move(kept);
    if (m_controller)
        for (const long viewId : surplus)
            m_controller->RemoveView(viewId);
}

// If container 40 is shown and holds page 41, then 41 gives 40, while 40 itself and a foreign id
// such as 55 come back unchanged. Without this the history would hold page ids that the controller
// cannot look up.
long CEditModel::RegisteredViewOf(long viewId)
{
    // A page of the tabbed container shown is no view of the controller: the container stands for it.
    IApplicationView* current = m_controller ? m_controller->GetView(m_controller->GetCurrentViewId()) : nullptr;
    auto* tabbed = dynamic_cast<CTabbedApplicationViewBase*>(current);
    if (tabbed && tabbed->GetViewId() != viewId && tabbed->HoldsPage(static_cast<int>(viewId)))
        return tabbed->GetViewId();
    return viewId;
}

bool CEditModel::OnViewActivated(CViewActivatedEvent* event)
{
    ++m_viewActivations;
    const long viewId = RegisteredViewOf(event->GetViewId());
    // Erasing first keeps each id in the history once: activating 1 in the history 3, 2, 1 gives
    // 1, 3, 2. A duplicate would use up one of the kept places.
    m_viewHistory.erase(std::remove(m_viewHistory.begin(), m_viewHistory.end(), viewId), m_viewHistory.end());
    m_viewHistory.push_front(viewId);
    RemoveSurplusViews();
    if (m_access) {
        VARIANT_BOOL done = VARIANT_FALSE;
        const _bstr_t progId = m_controller ? m_controller->GetProgId() : m_progId;
        Check(m_access->CancelParameterReads(progId.GetBSTR(), VARIANT_FALSE, &done));
    }
    if (m_timerView)
        m_timerView->StopTimer(kRefreshTimerId);
    m_error = false;
    // The lookup may follow the clean-up because the activated view stands first in the history
    // and is therefore among those kept.
    if (IApplicationView* view = m_controller ? m_controller->GetView(viewId) : nullptr)
        view->RefreshEnableStates();
    m_uploader.SetViewId(viewId);
    return true;
}

// Built-in views have no layout at the DTM, so a request for one is answered without asking. For
// other ids the DTM's layout goes straight to the controller.
bool CEditModel::OnViewRequest(CViewRequestEvent* event)
{
    const long viewId = event->GetViewId();
    if (!IsBuiltInViewId(viewId) && m_access && m_controller) {
        BSTR layout = nullptr;
        Check(m_access->GetMenuLayoutDescription(m_progId.GetBSTR(), m_uiKind, viewId, &layout));
        // The false makes the _bstr_t take over the string the DTM allocated, without copying it,
        // and free it afterwards.
        m_controller->LoadLayout(_bstr_t(layout, false));
        m_error = true;
    }
    return true;
}

// Answers false only when the control has no custom dialogs. An unknown dialog id is still
// answered with true, though nothing is created.
bool CEditModel::OnCustomDialogRequest(CCustomDialogRequestEvent* event)
{
    if (!m_features.customDialogs)
        return false;
    const long dialogId = event->GetDialogId();
    if (dialogId == kSystemDateTimeDialogId || dialogId == kGuidedSetupDialogId) {
        CreateBuiltInDialog(dialogId);
        m_error = true;
    }
    return true;
}

// The dialog belongs to this method until the controller registers it, which is why a refused
// registration deletes it here. After that it is taken out through the controller and must not be
// deleted directly.
void CEditModel::CreateBuiltInDialog(long dialogId)
{
    if (!m_builtIns || !m_controller)
        return;
    IBuiltInDialog* dialog = dialogId == kSystemDateTimeDialogId ? m_builtIns->CreateSystemDateTimeDialog(Context())
                                                                 : m_builtIns->CreateGuidedSetupDialog(Context());
    if (!dialog)
        return;
    // Texts and controller are handed over before the window is created, so they are in place
    // while the window builds its contents.
    dialog->SetTextResource(m_textResource);
    dialog->SetController(m_controller);
    if (!m_controller->RegisterCustomDialog(dialogId, dialog)) {
        delete dialog;
        return;
    }
    if (!dialog->CreateDialogWindow(m_controller->GetMainWindow())) {
        // A dialog without a window would be handed to every view that asks: it goes again.
        GetLogger().Log(LOG_LEVEL_ERROR, L"", FRAMEWORK_LOCATION(L"CEditModel::CreateBuiltInDialog"),
                        L"The custom dialog's window could not be created; the dialog is removed",
                        CConversions::to_string(dialogId));
        m_controller->RemoveCustomDialog(dialogId);
    }
}
