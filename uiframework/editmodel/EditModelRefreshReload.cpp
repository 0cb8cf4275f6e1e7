// View refresh and layout reload: the current view's control data from the DTM with its refresh
// list, the reload of the layout, and the reload that keeps the user's view.
#include "dtmframework/base/ControlNotifications.h"
#include "dtmframework/base/EditSessionOperations.h"
#include "uiframework/editmodel/EditModel.h"

#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/DomCalls.h"
#include "platform/com/ComError.h"
#include "platform/xml/XmlDom.h"
#include "uiframework/editmodel/ScreenLock.h"
#include "uiframework/shell/TreeItemInfo.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIHelpers.h"

using dom_calls::Check;

namespace {
// Passed to StartTimerView by StartStatusMessageTimer, which RefreshUI calls at the end of both of
// its branches.
constexpr UINT kStatusMessageTime = 5000;

} // namespace

// Asks the DTM for the data of the current view's controls, prepares it as one XML document and
// hands that to the controller. After that it offers the DTM its pre-edit actions, rebuilds
// m_refreshList, sends the collected reads and restarts the refresh timer. withReads decides only
// whether reads are collected; the display is updated either way.
void CEditModel::RefreshCurrentView(bool withReads)
{
    // State 1 means a device method is running. With the guards on, the view is then left alone
    // and the DTM is not asked for data.
    if (m_features.methodModeGuards && m_methodProxy.GetState() == 1)
        return;
    if (!m_controller || !m_access)
        return;
    const long viewId = m_controller->GetCurrentViewId();
    IApplicationView* view = m_controller->GetView(viewId);
    if (!view)
        return;
    // The same list is used three times below: to ask for the data, to find the parameter ids and
    // as the text of the pre-edit operation.
    const _bstr_t controlList = view->GetControlList();
    BSTR data = nullptr;
    Check(m_access->GetViewDataForControls(m_uiKind, viewId, controlList.GetBSTR(), &data));
    // The false attaches the BSTR instead of copying it, so it is freed on every way out,
    // exceptions included.
    const _bstr_t viewData(data, false);
    std::set<ULONG> ids;
    std::set<ULONG> readIds;
    // One parse of the control list: the reads are sent below from what it collected.
    std::vector<ViewControlRead> reads;
    CollectViewParameterIds(controlList, ids, &readIds, withReads ? &reads : nullptr);
    // One parse: the preparation leaves the refreshing flags and ids as the DTM gave them.
    const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(viewData);
    if (!document)
        _com_issue_error(E_POINTER);
    PrepareControlData(document, ids, &readIds);
    m_controller->UpdateViewControlData(viewId, document.p);
    // The pre-edit actions are offered only while no method runs. VARIANT_TRUE means the DTM
    // started one in answer, so the proxy must enter method mode here for later GetState checks to
    // see it.
    if (m_methodProxy.GetState() != 1) {
        VARIANT_BOOL started = VARIANT_FALSE;
        Check(m_access->ManageEditSession(m_uiKind, EditSessionOperation::PreEditActions, controlList.GetBSTR(),
                                          &started));
        if (started == VARIANT_TRUE)
            m_methodProxy.EnterMethodMode();
    }
    CollectRefreshingParameters(document);
    // Without withReads the vector stays empty and nothing is sent.
    for (const ViewControlRead& read : reads)
        SendViewControlRead(read);
    // Stopping and starting again makes the interval count from this refresh. With an empty
    // refresh list or no timer view, the timer is not touched.
    if (!m_refreshList.empty() && m_timerView) {
        m_timerView->StopTimer(kRefreshTimerId);
        m_timerView->StartTimer(m_refreshInterval, kRefreshTimerId);
    }
}

// The variant for raw text: it parses and passes the document to the overload below. The list is
// cleared before parsing, so text that does not parse raises E_INVALIDARG and leaves no ids of an
// earlier view behind.
void CEditModel::CollectRefreshingParameters(const _bstr_t& viewData)
{
    m_refreshList.clear();
    const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(viewData);
    if (!document)
        _com_issue_error(E_INVALIDARG);
    CollectRefreshingParameters(document);
}

// Replaces the refresh list with the parameterID of each element marked refreshing='1'. An element
// with parameterID="471" and refreshing="1" adds 471; with refreshing="0" it adds nothing. Two
// marked elements with the same id put it in the list twice.
void CEditModel::CollectRefreshingParameters(IXMLDOMDocument2* document)
{
    m_refreshList.clear();
    CComPtr<IXMLDOMNodeList> ids;
    Check(document->selectNodes(_bstr_t(L"//*[@refreshing='1']/@parameterID").GetBSTR(), &ids));
    LONG count = 0;
    Check(ids->get_length(&count));
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> id;
        Check(ids->get_item(i, &id));
        BSTR value = nullptr;
        Check(id->get_text(&value));
        const _bstr_t text(value, false);
        try {
            m_refreshList.push_back(CConversions::to_ulong(text.c_str(), 10));
        } catch (const std::exception&) {
            // An id that is no number is left out; the others count.
        }
    }
}

// Rebuilds the Close action, the header items and the online state, then loads the DTM's layout
// into the shell and settles which areas are visible. It does not bring back the view the user was
// on; ReloadLayoutKeepView wraps it for that.
void CEditModel::ReloadLayout()
{
    if (m_features.methodModeGuards && m_methodProxy.GetState() == 1)
        return;
    IUIController* c = m_controller;
    if (!c)
        return;
    // The lock object lives until the method returns and so spans all the steps below. Only models
    // with methodModeGuards give it the main window.
    const CScreenLock lock(m_features.methodModeGuards ? c->GetMainWindow() : nullptr);
    SetUpCloseAction();
    ReadCompanyAndDeviceItems();
    RefreshOnlineStateFromDtm();
    if (m_access) {
        BSTR text = nullptr;
        Check(m_access->GetLayoutDescription(m_progId.GetBSTR(), m_uiKind, &text));
        const CComPtr<IXMLDOMDocument2> layout = LoadXmlDocument(_bstr_t(text, false));
        // The text reaches the shell only if it parses, and then as the parser writes it out
        // again. If it does not parse, LoadLayout is skipped and the remaining steps still run.
        if (layout) {
            BSTR xml = nullptr;
            Check(layout->get_xml(&xml));
            c->LoadLayout(_bstr_t(xml, false));
        }
    }
    c->HideToolbarArea(false);
    IIdentificationArea* identification = c->GetIdentificationArea();
    // The first reload records whether the two areas are hidden; later reloads apply the recorded
    // state again after the layout has been loaded. A missing identification area is recorded as
    // not hidden.
    if (!m_firstReloadDone) {
        m_firstReloadDone = true;
        m_navigationHidden = c->IsNavigationAreaHidden();
        m_identificationHidden = identification ? !identification->IsVisible() : false;
    } else {
        c->HideNavigationArea(m_navigationHidden);
        c->HideIdentificationArea(m_identificationHidden);
    }
    // Has to follow the block above, because it tests the visibility that block may just have
    // changed.
    if (m_features.ensureVisibleAfterReload && !c->IsNavigationAreaHidden())
        if (INavigationArea* navigation = c->GetNavigationArea())
            navigation->EnsureVisible();
    // Comes last because the check marks of the toolbar buttons are taken from the final
    // visibility of both areas.
    SetToolbarTexts();
}

// Tears the layout down, loads it again and returns to the view and scroll position the user had.
// If that view has no entry in the new navigation tree, the root item's view is shown instead. A
// viewToSelect of 0 asks for no further selection.
void CEditModel::ReloadLayoutKeepView(ULONG viewToSelect)
{
    // While a method runs nothing is rebuilt; the proxy is told that a menu is to be shown.
    if (m_methodProxy.GetState() == 1) {
        m_methodProxy.HandleNotification(ControlNotification::MenuToShow, _bstr_t(L""));
        return;
    }
    IUIController* c = m_controller;
    if (!c)
        return;
    const CScreenLock lock(c->GetMainWindow());
    try {
        SetUpCloseAction();
        ReadCompanyAndDeviceItems();
        // The view id and scroll offset must be read before DestroyLayoutViews, since afterwards
        // the view may no longer exist.
        m_savedViewId = c->GetCurrentViewId();
        POINT scroll{0, 0};
        bool hasScroll = false;
        if (IApplicationView* view = c->GetView(m_savedViewId))
            hasScroll = view->GetScrollOffset(scroll);
        c->DestroyLayoutViews();
        // Taken after the old views are gone, so only activations made by ReloadLayout count. If
        // the counter goes from 7 to 8 and the saved view is current again, the view was already
        // shown and is not activated a second time.
        const unsigned activations = m_viewActivations;
        ReloadLayout();
        // The layout's tree selects the entry it had, which may have built and shown the view already.
        const bool shownByReload = m_viewActivations != activations && c->GetCurrentViewId() == m_savedViewId;
        // The main layout need not build the saved view. If it is still missing, its own menu
        // layout is fetched and loaded, except for built-in ids, which are not requested from the
        // DTM.
        if (m_access && m_savedViewId != kNoView && !IsBuiltInViewId(m_savedViewId) && !c->GetView(m_savedViewId)) {
            BSTR layout = nullptr;
            Check(m_access->GetMenuLayoutDescription(m_progId.GetBSTR(), m_uiKind, m_savedViewId, &layout));
            c->LoadLayout(_bstr_t(layout, false));
        }
        INavigationArea* navigation = c->GetNavigationArea();
        if (m_savedViewId != kNoView && navigation && navigation->FindByViewId(static_cast<int>(m_savedViewId))) {
            // Built once and shown once: every activation cancels the reads that the one before queued.
            if (!shownByReload)
                c->ActivateView(m_savedViewId);
            // A rebuilt current view: the refresh after the next event runs again.
            m_error = false;
            // The view is looked up again, because the pointer used before the reload may belong
            // to a destroyed view.
            if (hasScroll)
                if (IApplicationView* view = c->GetView(m_savedViewId))
                    view->SetScrollOffset(scroll);
        } else if (TreeItemInfo* root = navigation ? navigation->FindByTag(_bstr_t(L"RootItem")) : nullptr) {
            c->ActivateView(root->viewId);
        }
        c->SetNavigationAreaRatio(0.25);
        // Done after the restore, so an explicitly requested view wins over the saved one.
        if (viewToSelect != 0 && navigation)
            navigation->SelectView(static_cast<int>(viewToSelect));
    } catch (...) {
        // The failure goes to the log and not to the caller; the steps after the failing one are
        // skipped.
        LogFailure(L"CEditModel::ReloadLayoutKeepView", L"layout reload");
    }
}

// During a method it disables the navigation and notifies the proxy instead of loading a layout.
// Otherwise it does a plain ReloadLayout, without restoring the view.
void CEditModel::RefreshUI()
{
    if (m_methodProxy.GetState() == 1) {
        if (INavigationArea* navigation = m_controller ? m_controller->GetNavigationArea() : nullptr)
            navigation->Enable(false);
        m_methodProxy.HandleNotification(ControlNotification::MenuToShow, _bstr_t(L""));
    } else {
        ReloadLayout();
    }
    StartStatusMessageTimer();
}

void CEditModel::StartStatusMessageTimer()
{
    StartTimerView(kStatusMessageTime, kStatusMessageTimerId);
}
