/*
 * Passes the calls made to a tabbed container on to the pages of its tab strip. Data, control
 * lists and activation reach the current page alone, while view states, enable states, closing and
 * summaries run over the whole page vector and skip null entries. A tab click comes to the dialog
 * as WM_NOTIFY, is reflected to m_tabControl and returns through OnTabChanged. The dialog has to
 * be initialized before pages are added, because OnInitDialog creates the strip that their tabs go
 * into.
 */
#include "uiframework/shell/TabbedApplicationViewBase.h"

#include "platform/ui/WindowManager.h"
#include "uiframework/shell/ApplicationViewSupport.h"
#include "uiframework/shell/UIController.h"

#include <algorithm>

void CTabbedApplicationViewBase::AddPage(const _bstr_t& title, IApplicationView* page)
{
    m_tabControl.AddPage(title, page);
}

void CTabbedApplicationViewBase::FireActivated(IApplicationView* page)
{
    if (!m_controller || !page)
        return;
    // The event lives on the stack, so its pointer is valid only until FireEvent returns.
    CViewActivatedEventImpl activated(page->GetViewId());
    m_controller->FireEvent(&activated);
}

void CTabbedApplicationViewBase::Activate()
{
    // The controller announces the container's own activation; a second event for its page would
    // refresh the same controls twice.
    m_active = true;
    if (IApplicationView* page = m_tabControl.GetCurrentPage())
        page->Activate();
}

bool CTabbedApplicationViewBase::HoldsPage(int viewId) const
{
    const std::vector<IApplicationView*>& pages = m_tabControl.GetPages();
    return std::any_of(pages.begin(), pages.end(),
                       [viewId](IApplicationView* page) { return page && page->GetViewId() == viewId; });
}

void CTabbedApplicationViewBase::Deactivate()
{
    m_active = false;
    if (IApplicationView* page = m_tabControl.GetCurrentPage())
        page->Deactivate();
}

void CTabbedApplicationViewBase::UpdateControlData(const _bstr_t& controlDataXml)
{
    if (IApplicationView* page = m_tabControl.GetCurrentPage())
        page->UpdateControlData(controlDataXml);
}

void CTabbedApplicationViewBase::UpdateControlDataFrom(IXMLDOMDocument2* viewData)
{
    if (IApplicationView* page = m_tabControl.GetCurrentPage())
        page->UpdateControlDataFrom(viewData);
}

bool CTabbedApplicationViewBase::ShowsTag(const _bstr_t& tag)
{
    IApplicationView* page = m_tabControl.GetCurrentPage();
    return page && page->ShowsTag(tag);
}

int CTabbedApplicationViewBase::GetViewState()
{
    // Hidden pages count too: page states 0, 2 and 1 give 2. Without pages the result is 0.
    int highest = 0;
    for (IApplicationView* page : m_tabControl.GetPages())
        if (page)
            highest = std::max(highest, page->GetViewState());
    return highest;
}

void CTabbedApplicationViewBase::UpdateUI(int code, const _bstr_t& text)
{
    if (IApplicationView* page = m_tabControl.GetCurrentPage())
        page->UpdateUI(code, text);
}

_bstr_t CTabbedApplicationViewBase::GetControlList()
{
    if (IApplicationView* page = m_tabControl.GetCurrentPage())
        return page->GetControlList();
    // Without a current page the list carries the container's own view id and no controls.
    return BuildControlList(m_viewId, {});
}

void CTabbedApplicationViewBase::RefreshEnableStates()
{
    for (IApplicationView* page : m_tabControl.GetPages())
        if (page)
            page->RefreshEnableStates();
}

void CTabbedApplicationViewBase::Close()
{
    // The pages stay in m_pages after this; the destructor of the tab control destroys their
    // windows and deletes them.
    for (IApplicationView* page : m_tabControl.GetPages())
        if (page)
            page->Close();
}

ViewSummarizedInfo CTabbedApplicationViewBase::GetSummarizedInfo()
{
    ViewSummarizedInfo summary;
    summary.tag = _bstr_t(L"");
    for (IApplicationView* page : m_tabControl.GetPages()) {
        if (!page)
            continue;
        const ViewSummarizedInfo info = page->GetSummarizedInfo();
        // The comparison is strict, so of two pages sharing the highest state the earlier one
        // supplies the tag.
        if (info.state > summary.state) {
            summary.state = info.state;
            summary.tag = info.tag;
        }
    }
    summary.viewId = m_viewId;
    return summary;
}

SIZE CTabbedApplicationViewBase::GetPreferredSize()
{
    // Before the window exists the size is 0 by 0; afterwards it is the current outer size, not
    // one computed from the pages.
    RECT r{};
    if (m_hWnd)
        ::GetWindowRect(m_hWnd, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

void CTabbedApplicationViewBase::OnTabChanged(IApplicationView* newPage, IApplicationView* previousPage)
{
    // The tab control has already switched the page windows when this runs. The old page is
    // deactivated first, and the event goes out last, so its receivers find the new page
    // activated.
    if (previousPage)
        previousPage->Deactivate();
    if (newPage) {
        newPage->Activate();
        FireActivated(newPage);
    }
}

LRESULT CTabbedApplicationViewBase::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_tabControl.SetHandler(this);
    // The strip starts with an empty rectangle and gets its real size from OnSize.
    m_tabControl.Create(m_hWnd, RECT{0, 0, 0, 0}, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP);
    return 1;
}

LRESULT CTabbedApplicationViewBase::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    // WM_SIZE can arrive before OnInitDialog has created the strip. Resizing the strip also
    // triggers its OnWindowPosChanged, which fits the current page.
    if (m_tabControl.m_hWnd) {
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        ::SetWindowPos(m_tabControl.m_hWnd, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER);
    }
    return 0;
}

LRESULT CTabbedApplicationViewBase::OnHelp(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
    if (m_controller && info)
        m_controller->ShowHelp(m_viewId, static_cast<DWORD>(info->dwContextId));
    return 1;
}
