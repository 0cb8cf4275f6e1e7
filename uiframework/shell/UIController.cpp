/*
 * Carries events from the user interface to the edit model through FireEvent, and DTM
 * notifications the other way through OnUpdateUI. ActivateView and GetCustomDialog look in the
 * registries first and ask the edit model, by a request event, for what is missing. Removal takes
 * an entry out of its registry before the object is destroyed, so that calls made during the
 * teardown can't find it. Reset does this for everything registered and then forgets the splitter,
 * the edit model and the areas it reports notifications to.
 */
#include "uiframework/shell/UIController.h"

#include "dtmframework/foundation/BaseException.h"
#include "uiframework/shell/LayoutDescriptionParser.h"
#include "uiframework/shell/OnlineState.h"
#include "uiframework/shell/UIHelpers.h"

#include <vector>

CUIController::~CUIController() = default;

// Answers what the edit model answers, or false when there is none. The flag is put back by a
// destructor, so it is right after an exception too. When an action activates a view, the inner
// call restores true and skips the handler; the outer one restores false and then runs it.
bool CUIController::FireEvent(CUIEventBase* event)
{
    // An event fired while another is dispatched (a view activated by an action) must not end the
    // outer dispatch's deferral of DTM notifications: the flag returns to what it was.
    const bool outer = m_dispatchingEvent;
    struct Restore {
        CUIController& controller;
        bool outer;
        ~Restore()
        {
            controller.m_dispatchingEvent = outer;
            if (!outer && controller.m_dispatchEnded)
                controller.m_dispatchEnded();
        }
    } restore{*this, outer};
    m_dispatchingEvent = true;
    if (!m_editModel)
        return false;
    return m_editModel->HandleEvent(event);
}

void CUIController::ActivateView(long viewId)
{
    if (!m_splitter)
        return;
    IApplicationView* view = GetView(viewId);
    if (!view) {
        // The request goes straight to the edit model, not through FireEvent, so it neither sets
        // the dispatch flag nor runs the handler for its end. The view has to be registered under
        // the id before HandleEvent returns, because the lookup follows at once.
        CViewRequestEventImpl request(viewId);
        if (m_editModel)
            m_editModel->HandleEvent(&request);
        view = GetView(viewId);
        if (!view)
            return;
    }
    // The old view is found by its window and deactivated before that window is hidden. Activating
    // the view already on show takes the same way: it is deactivated, hidden, shown and activated
    // again.
    HWND shown = m_splitter->GetSplitterPane(WTL::SPLIT_PANE_RIGHT);
    if (shown && IsWindow(shown)) {
        for (const auto& [id, registered] : m_views)
            if (registered && registered->GetHwnd() == shown) {
                registered->Deactivate();
                break;
            }
        ShowWindow(shown, SW_HIDE);
    }
    HWND window = view->GetHwnd();
    if (!window || !IsWindow(window))
        return;
    m_splitter->SetSplitterPane(WTL::SPLIT_PANE_RIGHT, window, true);
    ShowWindow(window, SW_SHOW);
    if (m_hookKey)
        RegisterDialogWindow(m_hookKey, 1, window);
    // Set before Activate and the event, so that whatever they trigger already finds the new view
    // as the current one.
    m_currentViewId = viewId;
    view->Activate();
    CViewActivatedEventImpl activated(viewId);
    FireEvent(&activated);
}

void CUIController::UpdateControlData(long viewId, const _bstr_t& controlDataXml)
{
    UpdateViewControlData(viewId, controlDataXml);
}

void CUIController::UpdateViewControlData(long viewId, const _bstr_t& controlDataXml)
{
    if (IApplicationView* view = GetView(viewId))
        view->UpdateControlData(controlDataXml);
}

void CUIController::UpdateViewControlData(long viewId, IXMLDOMDocument2* viewData)
{
    if (IApplicationView* view = GetView(viewId))
        view->UpdateControlDataFrom(viewData);
}

void CUIController::LoadLayout(const _bstr_t& layoutXml)
{
    if (layoutXml.length() == 0 || !m_navigationArea)
        return;
    HWND tree = m_splitter ? m_splitter->GetSplitterPane(WTL::SPLIT_PANE_LEFT) : nullptr;
    CLayoutDescriptionParser parser;
    parser.Initialize(GetMainWindow(), this, m_navigationArea, tree, m_textResource);
    parser.Parse(layoutXml);
}

bool CUIController::RegisterView(long viewId, IApplicationView* view)
{
    // An id already taken keeps its old view and the answer is false; the controller hasn't taken
    // the new one, which still belongs to the caller.
    return m_views.emplace(viewId, view).second;
}

bool CUIController::RegisterCustomDialog(long dialogId, ICustomDialog* dialog)
{
    return m_customDialogs.emplace(dialogId, dialog).second;
}

HWND CUIController::GetMainWindow()
{
    return m_splitter ? m_splitter->m_hWnd : nullptr;
}

void CUIController::DestroyLayoutViews()
{
    for (auto it = m_views.begin(); it != m_views.end();) {
        IApplicationView* view = it->second;
        if (view && view->IsLayoutView()) {
            it = m_views.erase(it);
            DestroyView(view);
        } else {
            ++it;
        }
    }
}

// Leaves the registry alone. RemoveView, DestroyLayoutViews and Reset take the entry out
// beforehand; a view destroyed while still registered would leave its pointer behind in the map.
void CUIController::DestroyView(IApplicationView* view)
{
    if (!view)
        return;
    HWND window = view->GetHwnd();
    // The current view goes out of the right pane first, so that neither the splitter nor the
    // current id keeps a window that is about to die.
    const bool current = m_splitter && window && m_splitter->GetSplitterPane(WTL::SPLIT_PANE_RIGHT) == window;
    // A view already out of the registry is recognised by its window in the right pane; the
    // comparison by id needs one that is still registered.
    if (current || (m_currentViewId != -1 && GetView(m_currentViewId) == view)) {
        if (view->IsActive())
            view->Deactivate();
        if (current)
            m_splitter->SetSplitterPane(WTL::SPLIT_PANE_RIGHT, nullptr, true);
        m_currentViewId = -1;
    }
    // The window and the view go also when Close throws; the caller still learns of the failure.
    struct Destroy {
        IApplicationView* view;
        HWND window;
        ~Destroy()
        {
            if (window && IsWindow(window))
                DestroyWindow(window);
            delete view;
        }
    } destroy{view, window};
    view->Close();
}

void CUIController::RemoveView(long viewId)
{
    const auto found = m_views.find(viewId);
    if (found == m_views.end())
        return;
    IApplicationView* view = found->second;
    m_views.erase(found);
    DestroyView(view);
}

IApplicationView* CUIController::GetView(long viewId)
{
    const auto found = m_views.find(viewId);
    return found == m_views.end() ? nullptr : found->second;
}

// Asks the edit model for a missing dialog and looks again, as ActivateView does for views; null
// when nothing was registered or there is no edit model.
ICustomDialog* CUIController::GetCustomDialog(long dialogId)
{
    const auto found = m_customDialogs.find(dialogId);
    if (found != m_customDialogs.end() && found->second)
        return found->second;
    CCustomDialogRequestEventImpl request(dialogId);
    if (!m_editModel)
        return nullptr;
    m_editModel->HandleEvent(&request);
    const auto again = m_customDialogs.find(dialogId);
    return again == m_customDialogs.end() ? nullptr : again->second;
}

void CUIController::PostRelayout(HWND child)
{
    HWND parent = child ? GetParent(child) : nullptr;
    // Posted, so the layout runs after the current call is done. The message carries width and
    // height 0, and the parent's handler therefore has to measure its client area itself.
    if (parent)
        PostMessageW(parent, WM_SIZE, 0, 0);
}

void CUIController::SetNavigationAreaWidth(int pixels)
{
    m_navigationWidth = pixels;
    if (m_navigationPlaced)
        m_navigationPlaced();
}

void CUIController::SetNavigationAreaRatio(double ratio)
{
    m_navigationRatio = ratio;
    if (m_navigationPlaced)
        m_navigationPlaced();
}

// Here the controller shows or hides the window itself; for the other areas it sets the flag and
// asks for a relayout. Without a splitter GetMainWindow gives null and nothing is posted.
void CUIController::HideActionArea(bool hide)
{
    if (m_actionWindow && m_actionWindow->m_hWnd)
        ShowWindow(m_actionWindow->m_hWnd, hide ? SW_HIDE : SW_SHOW);
    if (m_actionVisibility)
        m_actionVisibility->SetVisible(!hide);
    PostRelayout(GetMainWindow());
}

void CUIController::HideToolbarArea(bool hide)
{
    if (m_toolbarVisibility)
        m_toolbarVisibility->SetVisible(!hide);
    PostRelayout(GetMainWindow());
}

void CUIController::HideStatusArea(bool hide)
{
    if (m_statusVisibility)
        m_statusVisibility->SetVisible(!hide);
    PostRelayout(GetMainWindow());
}

void CUIController::HideIdentificationArea(bool hide)
{
    if (!m_identificationArea)
        return;
    m_identificationArea->SetVisible(!hide);
    PostRelayout(m_identificationArea->GetHwnd());
}

void CUIController::HideNavigationArea(bool hide)
{
    if (!m_editModel || !m_splitter)
        return;
    if (hide) {
        HWND right = m_splitter->GetSplitterPane(WTL::SPLIT_PANE_RIGHT);
        if (right && IsWindow(right) && !IsWindowVisible(right))
            ShowWindow(right, SW_SHOW);
        HWND left = m_splitter->GetSplitterPane(WTL::SPLIT_PANE_LEFT);
        if (left && IsWindow(left))
            ShowWindow(left, SW_HIDE);
        // The default active pane moves to the right as well, so that focus isn't sent to the
        // hidden left window.
        m_splitter->SetDefaultActivePane(WTL::SPLIT_PANE_RIGHT);
        m_splitter->SetSinglePaneMode(WTL::SPLIT_PANE_RIGHT);
    } else {
        // Leaving single-pane mode makes WTL show the other pane's window again, so no ShowWindow
        // is needed here.
        m_splitter->SetSinglePaneMode(WTL::SPLIT_PANE_NONE);
    }
    m_splitter->UpdateSplitterLayout();
}

bool CUIController::IsNavigationAreaHidden()
{
    return m_splitter && m_splitter->GetSinglePaneMode() == WTL::SPLIT_PANE_RIGHT;
}

void CUIController::ShowHelp(long viewId, DWORD helpContextId)
{
    if (m_editModel)
        m_editModel->ShowHelp(viewId, helpContextId);
}

void CUIController::SetUserLevel(const _bstr_t& userLevel)
{
    // An unchanged level skips the refresh. A new one is stored first, so views that ask
    // GetUserLevel during the refresh get it.
    if (userLevel == m_userLevel)
        return;
    m_userLevel = userLevel;
    RefreshEnableStates();
}

bool CUIController::IsEditingAllowed()
{
    return m_editModel ? m_editModel->IsInputEnabled() : true;
}

void CUIController::RefreshEnableStates()
{
    // Walks the live map, unlike OnUpdateUI, so a view must not remove views from the registry
    // while it refreshes.
    for (const auto& [id, view] : m_views)
        if (view)
            view->RefreshEnableStates();
}

void CUIController::OnViewStateChanged(long viewId)
{
    if (m_navigationArea)
        m_navigationArea->OnViewStateChanged(static_cast<int>(viewId));
    if (m_editModel)
        m_editModel->UpdateSummarizedStatus(viewId);
}

void CUIController::RemoveCustomDialog(long dialogId)
{
    const auto found = m_customDialogs.find(dialogId);
    if (found == m_customDialogs.end())
        return;
    ICustomDialog* dialog = found->second;
    m_customDialogs.erase(found);
    DestroyCustomDialog(dialog);
}

void CUIController::DestroyCustomDialog(ICustomDialog* dialog)
{
    if (!dialog)
        return;
    // The guard is built before Deactivate is called, so the dialog and its window go even when
    // that throws. The window is asked for only then, after Deactivate has run.
    struct Destroy {
        ICustomDialog* dialog;
        ~Destroy()
        {
            HWND window = dialog->GetHwnd();
            if (window && IsWindow(window))
                DestroyWindow(window);
            delete dialog;
        }
    } destroy{dialog};
    if (dialog->IsActive())
        dialog->Deactivate();
}

template <class Call> void CUIController::Deliver(const wchar_t* receiver, Call call)
{
    try {
        call();
    } catch (...) {
        LogCurrentException(FRAMEWORK_LOCATION(L"CUIController::OnUpdateUI"), _bstr_t(receiver));
    }
}

void CUIController::OnUpdateUI(long code, const _bstr_t& text)
{
    // Code 1 brings DTM information as XML. It is read first, so the receivers below already find
    // the new user level and online state. An absent attribute keeps the old value: a text with
    // only userLevel changes the level and leaves the private dialog switch and the online state.
    if (code == 1) {
        Deliver(L"DTMInfo", [&] {
            const CComPtr<IXMLDOMDocument2> info = LoadXmlDocument(text);
            if (!info)
                return;
            const _bstr_t privateDialog = GetNodeValueByXPath(info, L"//@isPrivateDialogEnabled", L"");
            if (privateDialog.length())
                m_privateDialogEnabled = privateDialog == L"1";
            const _bstr_t userLevel = GetNodeValueByXPath(info, L"//@userLevel", L"");
            if (userLevel.length())
                SetUserLevel(userLevel);
            const _bstr_t state = GetNodeValueByXPath(info, L"//@state", L"");
            if (state.length())
                m_onlineState = OnlineStateCode(state);
        });
    }
    if (m_actionUpdates)
        Deliver(L"action area", [&] { m_actionUpdates->UpdateUI(code, text); });
    if (m_identificationUpdates)
        Deliver(L"identification area", [&] { m_identificationUpdates->UpdateUI(code, text); });
    if (m_statusUpdates)
        Deliver(L"status area", [&] { m_statusUpdates->UpdateUI(code, text); });
    if (m_toolbarUpdates)
        Deliver(L"toolbar area", [&] { m_toolbarUpdates->UpdateUI(code, text); });
    if (m_editModel)
        Deliver(L"edit model", [&] { m_editModel->UpdateUI(code, text); });

    // A receiver may add or remove views and dialogs: each is looked up again before its turn.
    std::vector<long> viewIds;
    // The ids are gathered after the edit model had its turn, so views it registered on this
    // notification can be included. Without the switch for all views just the current one is told.
    if (m_notifyAllViews) {
        for (const auto& [id, view] : m_views)
            viewIds.push_back(id);
    } else if (m_currentViewId != -1 && GetView(m_currentViewId)) {
        viewIds.push_back(m_currentViewId);
    }
    for (long id : viewIds)
        if (IApplicationView* view = GetView(id))
            Deliver(L"view", [&] { view->UpdateUI(static_cast<int>(code), text); });

    std::vector<long> dialogIds;
    for (const auto& [id, dialog] : m_customDialogs)
        dialogIds.push_back(id);
    for (long id : dialogIds) {
        const auto found = m_customDialogs.find(id);
        if (found != m_customDialogs.end() && found->second)
            Deliver(L"custom dialog", [&] { found->second->UpdateUI(code, text); });
    }
}

// Dialogs and views are destroyed while the splitter and the edit model are still set: DestroyView
// needs the splitter to empty the right pane, and closing may still fire events.
void CUIController::Reset()
{
    if (m_hookKey)
        UnregisterDialogWindow(m_hookKey, 1);
    while (!m_customDialogs.empty()) {
        ICustomDialog* dialog = m_customDialogs.begin()->second;
        // Entries are taken from the front until none is left, since destroying one may change the
        // map. Erasing first lets the loop move on even when the destruction throws.
        m_customDialogs.erase(m_customDialogs.begin());
        try {
            DestroyCustomDialog(dialog);
        } catch (...) {
            LogCurrentException(FRAMEWORK_LOCATION(L"CUIController::Reset"));
        }
    }
    while (!m_views.empty()) {
        IApplicationView* view = m_views.begin()->second;
        m_views.erase(m_views.begin());
        try {
            // DestroyView deactivates just the view it finds to be current, so another active view
            // is deactivated here.
            if (view && view->IsActive())
                view->Deactivate();
            DestroyView(view);
        } catch (...) {
            LogCurrentException(FRAMEWORK_LOCATION(L"CUIController::Reset"));
        }
    }
    // These pointers are borrowed, so they are only forgotten. From here on FireEvent answers
    // false and ActivateView does nothing until the shell sets a new edit model and splitter.
    m_splitter = nullptr;
    m_actionArea = nullptr;
    m_actionUpdates = nullptr;
    m_actionVisibility = nullptr;
    m_actionWindow = nullptr;
    m_identificationArea = nullptr;
    m_identificationUpdates = nullptr;
    m_statusArea = nullptr;
    m_statusUpdates = nullptr;
    m_statusVisibility = nullptr;
    m_toolbarArea = nullptr;
    m_toolbarUpdates = nullptr;
    m_toolbarVisibility = nullptr;
    m_editModel = nullptr;
}

void CUIController::SetActionArea(IActionArea* area, IInternalUpdateUI* updates, IWindowVisibility* visibility,
                                  const ATL::CWindow* window)
{
    m_actionArea = area;
    m_actionUpdates = updates;
    m_actionVisibility = visibility;
    m_actionWindow = window;
}

void CUIController::SetIdentificationArea(IIdentificationArea* area, IInternalUpdateUI* updates)
{
    m_identificationArea = area;
    m_identificationUpdates = updates;
}

void CUIController::SetStatusArea(IStatusArea* area, IInternalUpdateUI* updates, IWindowVisibility* visibility)
{
    m_statusArea = area;
    m_statusUpdates = updates;
    m_statusVisibility = visibility;
}

void CUIController::SetToolbarArea(IToolbarArea* area, IInternalUpdateUI* updates, IWindowVisibility* visibility)
{
    m_toolbarArea = area;
    m_toolbarUpdates = updates;
    m_toolbarVisibility = visibility;
}
