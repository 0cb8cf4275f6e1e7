/*
 * Keeps the navigation tree window and a list of entry infos in step, and turns selections, right
 * clicks and help requests in the tree into calls on the controller and the popup handler. Each
 * info is owned here while its tree item carries the info's address, so both are added and removed
 * together. The mode decides where state icons come from: the views themselves, pushed through
 * OnViewStateChanged, or supplied values, through UpdateFromXml and SetViewStateIcon. DeleteAll
 * remembers which branches were collapsed, and EnsureVisible applies that once the entries are
 * built again.
 */
#include "uiframework/shell/NavigationArea.h"

#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/StringUtilities.h"
#include "platform/com/ComError.h"
#include "platform/ui/Images.h"
#include "platform/ui/Monitors.h"
#include "uiframework/shell/IconTable.h"
#include "uiframework/shell/PopupHandler.h"
#include "uiframework/shell/TabbedApplicationViewBase.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIEvents.h"
#include "uiframework/shell/UIHelpers.h"

#include <algorithm>

namespace {

// The state icons in the order that fixes their image indices 0 to 5: state, icon id.
constexpr int kStateIcons[][2] = {{0, 34}, {5, 29}, {1, 16}, {3, 31}, {4, 30}, {2, 6}};

// The status document's state 7 (failing and modified) has no icon: it shows as 4 (failing).
int ShownDataStatus(int state)
{
    return state == 7 ? 4 : state;
}

// The attribute's text; a missing attribute raises E_POINTER.
_bstr_t RequiredAttribute(IXMLDOMNode* element, const wchar_t* query)
{
    CComPtr<IXMLDOMNode> attribute;
    if (FAILED(element->selectSingleNode(_bstr_t(query).GetBSTR(), &attribute)) || !attribute)
        _com_issue_error(E_POINTER);
    BSTR text = nullptr;
    const HRESULT hr = attribute->get_text(&text);
    if (FAILED(hr))
        _com_issue_error(hr);
    // Passing false hands the string over without a copy, so the wrapper frees it.
    return _bstr_t(text, false);
}

} // namespace

CNavigationArea::CNavigationArea() = default;

CNavigationArea::~CNavigationArea()
{
    // The window goes first because the tree may still be using the image list, which a tree-view
    // control does not destroy itself.
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
    if (m_images)
        ImageList_Destroy(m_images);
}

LRESULT CNavigationArea::OnCreate(UINT, WPARAM, LPARAM, BOOL& handled)
{
    if (!m_images)
        m_images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 5, 2);
    ResetStateIcons();
    // Lets the tree control do its own creation work as well.
    handled = FALSE;
    return 0;
}

void CNavigationArea::ResetStateIcons()
{
    if (m_images)
        ImageList_Remove(m_images, -1);
    // Image indices start again at 0 once the list is empty, so old mappings must go before the
    // icons are added in table order.
    m_iconMapping.Clear();
    for (const auto& [state, icon] : kStateIcons)
        SetStateIcon(state, icon);
}

void CNavigationArea::SetStateIcon(int state, int iconId)
{
    HICON icon = GetIconById(iconId);
    if (!m_images || !icon)
        return;
    // State 0 overwrites image 0 once the list has images; another state is appended and its
    // mapping moved to the new index. After a reset, setting state 5 again maps it to index 6
    // instead of 1, and the old image stays in the list unused.
    const bool replaceFirst = state == 0 && ImageList_GetImageCount(m_images) > 0;
    const int index = ImageList_ReplaceIcon(m_images, replaceFirst ? 0 : -1, icon);
    if (index >= 0)
        m_iconMapping.SetImage(state, index);
}

// A linear search by handle; the result stays valid until the entry is deleted.
TreeItemInfo* CNavigationArea::Find(HTREEITEM item) const
{
    if (!item)
        return nullptr;
    for (const auto& info : m_items)
        if (info->item == item)
            return info.get();
    return nullptr;
}

std::vector<HTREEITEM> CNavigationArea::Children(HTREEITEM item) const
{
    // The handles are collected before they are returned, so callers may delete items while they
    // walk the list. A null item asks for the top level.
    std::vector<HTREEITEM> children;
    if (!m_hWnd)
        return children;
    auto child = reinterpret_cast<HTREEITEM>(
        ::SendMessageW(m_hWnd, TVM_GETNEXTITEM, item ? TVGN_CHILD : TVGN_ROOT, reinterpret_cast<LPARAM>(item)));
    while (child) {
        children.push_back(child);
        child = reinterpret_cast<HTREEITEM>(
            ::SendMessageW(m_hWnd, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child)));
    }
    return children;
}

std::vector<HTREEITEM> CNavigationArea::RootItems() const
{
    return Children(nullptr);
}

TreeItemInfo* CNavigationArea::AddEntry(int viewId, const _bstr_t& label, HTREEITEM parent, HTREEITEM insertAfter)
{
    if (!m_hWnd)
        return nullptr;
    // The info exists before the item because its address goes into the item's lParam. The list
    // holds pointers, so the address stays the same when the list grows. If the insertion fails,
    // the info is freed on return.
    auto info = std::make_unique<TreeItemInfo>();
    info->viewId = viewId;
    TVINSERTSTRUCTW insert;
    insert.hParent = parent;
    insert.hInsertAfter = insertAfter;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    insert.item.pszText = label.GetBSTR() ? label.GetBSTR() : const_cast<wchar_t*>(L"");
    // New entries start with the image of state 0; the state itself is filled in later by
    // RecomputeState or SetViewStateIcon.
    insert.item.iImage = m_iconMapping.GetImage(0);
    insert.item.iSelectedImage = insert.item.iImage;
    insert.item.lParam = reinterpret_cast<LPARAM>(info.get());
    const auto item =
        reinterpret_cast<HTREEITEM>(::SendMessageW(m_hWnd, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    if (!item)
        return nullptr;
    info->item = item;
    m_items.push_back(std::move(info));
    return m_items.back().get();
}

bool CNavigationArea::IsExpanded(HTREEITEM item) const
{
    // The message may return more state bits than were asked for, hence the second mask.
    return (::SendMessageW(m_hWnd, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED) & TVIS_EXPANDED) !=
           0;
}

std::wstring CNavigationArea::EntryPath(HTREEITEM item) const
{
    std::wstring path;
    for (HTREEITEM at = item; at; at = reinterpret_cast<HTREEITEM>(::SendMessageW(m_hWnd, TVM_GETNEXTITEM, TVGN_PARENT,
                                                                                  reinterpret_cast<LPARAM>(at)))) {
        const TreeItemInfo* info = Find(at);
        // Walking upwards, each id is put in front: view 7 below view 3 gives "3/7/". The path is
        // built from view ids, not handles, so it still matches after the tree is rebuilt with new
        // handles.
        path = std::to_wstring(info ? info->viewId : 0) + L"/" + path;
    }
    return path;
}

void CNavigationArea::DeleteAll()
{
    // What the entries show is what the user left them in, or, for entries not yet settled, what
    // was remembered for them: the same entries built again take it over.
    if (m_hWnd) {
        std::set<std::wstring> collapsed;
        // Must run while the tree items still exist, as both the path and the expansion are read
        // from the window. Entries without children have nothing to collapse and are left out.
        for (const auto& info : m_items) {
            if (Children(info->item).empty())
                continue;
            const std::wstring path = EntryPath(info->item);
            const bool wasCollapsed =
                info->expansionSettled ? !IsExpanded(info->item) : m_collapsedPaths.count(path) != 0;
            if (wasCollapsed)
                collapsed.insert(path);
        }
        // The old set is replaced, not extended: paths that are no longer in the tree are
        // forgotten, and a call on an empty tree forgets all of them.
        m_collapsedPaths = std::move(collapsed);
    }
    // The items go first, so that no tree item is left holding a deleted info.
    if (m_hWnd)
        ::SendMessageW(m_hWnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    m_items.clear();
}

// Deletes leaves only. The tree would remove a whole branch at once, which would leave the infos
// of its descendants in the list without items.
bool CNavigationArea::DeleteItem(HTREEITEM item)
{
    // Null and the root stand for the top level, whose children are the top-level items.
    if (!m_hWnd || !Children(item).empty())
        return false;
    ::SendMessageW(m_hWnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                                 [item](const std::unique_ptr<TreeItemInfo>& info) { return info->item == item; }),
                  m_items.end());
    return true;
}

void CNavigationArea::DeleteChildren(HTREEITEM item)
{
    // Works from the bottom up, because DeleteItem refuses an entry that still has children. The
    // item passed in stays. Unlike DeleteAll, this does not record collapsed branches.
    for (HTREEITEM child : Children(item)) {
        DeleteChildren(child);
        DeleteItem(child);
    }
}

TreeItemInfo* CNavigationArea::FindByTag(const _bstr_t& tag)
{
    for (const auto& info : m_items)
        if (CStringUtilities::Equals(info->tag, tag, false))
            return info.get();
    return nullptr;
}

HTREEITEM CNavigationArea::FindByViewId(int viewId)
{
    for (const auto& info : m_items)
        if (info->viewId == viewId)
            return info->item;
    return nullptr;
}

TreeItemInfo* CNavigationArea::GetItemData(HTREEITEM item)
{
    if (!m_hWnd || !item)
        return nullptr;
    TVITEMW read;
    read.mask = TVIF_HANDLE | TVIF_PARAM;
    read.hItem = item;
    if (!::SendMessageW(m_hWnd, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read)))
        return nullptr;
    // Only an info of this area is handed out, whatever the item's value says.
    TreeItemInfo* info = Find(item);
    // The item's value is compared with the info found by handle and never dereferenced itself.
    return info && reinterpret_cast<LPARAM>(info) == read.lParam ? info : nullptr;
}

// Moving the caret makes the tree send its selection notification, so the view is activated
// through OnSelectionChanging, not here. True means that an entry exists, not that the change was
// allowed.
bool CNavigationArea::SelectView(int viewId)
{
    HTREEITEM item = FindByViewId(viewId);
    if (!item)
        return false;
    ::SendMessageW(m_hWnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    return true;
}

int CNavigationArea::GetMaxRootState()
{
    // Reads the states stored earlier and computes none. After RecomputeState a root's state
    // already covers its whole branch; states set by SetViewStateIcon count for that entry alone.
    int highest = 0;
    for (HTREEITEM root : RootItems())
        if (TreeItemInfo* info = Find(root))
            highest = std::max(highest, info->state);
    return highest;
}

void CNavigationArea::ExpandRecursively(HTREEITEM item, UINT action)
{
    ::SendMessageW(m_hWnd, TVM_EXPAND, action, reinterpret_cast<LPARAM>(item));
    for (HTREEITEM child : Children(item))
        ExpandRecursively(child, action);
}

void CNavigationArea::ExpandAll()
{
    if (!m_hWnd)
        return;
    for (HTREEITEM root : RootItems())
        ExpandRecursively(root, TVE_EXPAND);
    // Expanding moves the entries, so the selected one is scrolled back into sight.
    const auto selected = reinterpret_cast<HTREEITEM>(::SendMessageW(m_hWnd, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (selected)
        ::SendMessageW(m_hWnd, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(selected));
}

void CNavigationArea::EnsureVisible()
{
    if (!m_hWnd)
        return;
    const auto selected = reinterpret_cast<HTREEITEM>(::SendMessageW(m_hWnd, TVM_GETNEXTITEM, TVGN_CARET, 0));
    for (const auto& info : m_items) {
        // Each branch is settled once; from then on the user's own expanding and collapsing is
        // left alone. An entry without children stays unsettled, so it is handled on a later call
        // if it has gained some.
        if (info->expansionSettled || Children(info->item).empty())
            continue;
        info->expansionSettled = true;
        // The selected entry stays in sight: a branch that holds it is not collapsed again.
        bool holdsSelection = false;
        // Walks up from the selection to see whether this entry is an ancestor of it. The selected
        // entry itself does not count, so it may be collapsed. Collapsing an ancestor would make
        // the tree move the selection up to it.
        for (HTREEITEM at = selected; at && !holdsSelection;
             at = reinterpret_cast<HTREEITEM>(
                 ::SendMessageW(m_hWnd, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(at))))
            holdsSelection = at != selected && at == info->item;
        const bool collapse = !holdsSelection && m_collapsedPaths.count(EntryPath(info->item)) != 0;
        ::SendMessageW(m_hWnd, TVM_EXPAND, collapse ? TVE_COLLAPSE : TVE_EXPAND, reinterpret_cast<LPARAM>(info->item));
    }
    if (selected)
        ::SendMessageW(m_hWnd, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(selected));
}

void CNavigationArea::CollapseAll()
{
    if (!m_hWnd)
        return;
    for (HTREEITEM root : RootItems())
        ExpandRecursively(root, TVE_COLLAPSE);
}

void CNavigationArea::SetItemImage(HTREEITEM item, int state)
{
    TVITEMW change;
    change.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    change.hItem = item;
    change.iImage = m_iconMapping.GetImage(state);
    change.iSelectedImage = change.iImage;
    ::SendMessageW(m_hWnd, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&change));
}

// Changes only the images; the stored states stay, and GetMaxRootState still reports them.
void CNavigationArea::SetAllItemsToStateZero()
{
    for (const auto& info : m_items)
        SetItemImage(info->item, 0);
}

void CNavigationArea::SetMode(int mode)
{
    if (mode == m_mode)
        return;
    // The mode is kept even without a window, because the update methods check it.
    m_mode = mode;
    if (!m_hWnd)
        return;
    switch (mode) {
    case kModeNoIcons:
        ::SendMessageW(m_hWnd, TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
        break;
    case kModeSuppliedStates:
        ::SendMessageW(m_hWnd, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(m_images));
        // Supplied states arrive later, so entries show state 0 until then.
        SetAllItemsToStateZero();
        break;
    case kModeViewStates:
        ::SendMessageW(m_hWnd, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(m_images));
        // The views already know their states, so the icons are filled in at once.
        for (HTREEITEM root : RootItems())
            RecomputeState(root, true);
        break;
    default:
        SetAllItemsToStateZero();
        ::SendMessageW(m_hWnd, TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
        break;
    }
}

// An entry takes the highest state of its own view and of everything below it: a view at 1 with
// children at 0 and 4 gives 4. Children are computed first, and each one is visited even when the
// highest value is already reached, because its own state and icon need the update too. An entry
// without a view starts from 0.
int CNavigationArea::RecomputeState(HTREEITEM item, bool updateIcons)
{
    TreeItemInfo* info = Find(item);
    int state = 0;
    if (info && m_controller)
        if (IApplicationView* view = m_controller->GetView(info->viewId))
            state = view->GetViewState();
    for (HTREEITEM child : Children(item))
        state = std::max(state, RecomputeState(child, updateIcons));
    if (info)
        info->state = state;
    if (updateIcons)
        SetItemImage(item, state);
    return state;
}

void CNavigationArea::OnViewStateChanged(int viewId)
{
    if (m_mode != kModeViewStates || !m_hWnd)
        return;
    HTREEITEM item = FindByViewId(viewId);
    // A view without an entry of its own gives no branch to start from, so the whole tree is
    // recomputed.
    if (!item) {
        for (HTREEITEM root : RootItems())
            RecomputeState(root, true);
        return;
    }
    // Climbs to the top-level entry, since every ancestor's state depends on this view; the other
    // branches cannot change and are skipped.
    for (;;) {
        const auto parent = reinterpret_cast<HTREEITEM>(
            ::SendMessageW(m_hWnd, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)));
        if (!parent)
            break;
        item = parent;
    }
    RecomputeState(item, true);
}

void CNavigationArea::SetViewStateIcon(int viewId, int state)
{
    if (m_mode != kModeSuppliedStates || !m_hWnd)
        return;
    // Several entries may show the same view, so the loop does not stop at the first match.
    // Parents are not raised to a child's state here.
    for (const auto& info : m_items)
        if (info->viewId == viewId) {
            info->state = state;
            SetItemImage(info->item, state);
        }
}

void CNavigationArea::UpdateFromXml(const _bstr_t& xml)
{
    if (m_mode != kModeSuppliedStates)
        return;
    // A text that does not load raises E_POINTER, but only in the mode for supplied states; in the
    // others the text is not even read.
    const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(xml);
    if (!document)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMNodeList> views;
    HRESULT hr = document->selectNodes(_bstr_t(L"//ApplicationView").GetBSTR(), &views);
    if (FAILED(hr) || !views)
        _com_issue_error(FAILED(hr) ? hr : E_POINTER);
    // The pointer is released after each pass because nextNode must be given an empty one. An
    // error partway leaves the icons set so far in place.
    for (CComPtr<IXMLDOMNode> view; views->nextNode(&view) == S_OK && view; view.Release()) {
        const _bstr_t viewId = RequiredAttribute(view, L"@viewID");
        const _bstr_t state = RequiredAttribute(view, L"@state");
        const LONG id = CConversions::to_long(viewId, 10);
        const LONG value = CConversions::to_long(state, 10);
        SetViewStateIcon(static_cast<int>(id), ShownDataStatus(static_cast<int>(value)));
    }
}

void CNavigationArea::SetPopupHandler(CPopupHandler* handler)
{
    // Takes ownership of the handler and deletes the one before it.
    m_popupHandler.reset(handler);
}

void CNavigationArea::Enable(bool enable)
{
    if (m_hWnd)
        EnableWindow(enable ? TRUE : FALSE);
}

LRESULT CNavigationArea::OnHelp(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
    // Each step replaces the answer with a more specific one: the context of the help request,
    // then the current view's window, then the page shown in a tabbed view. A step without a live
    // window leaves the earlier answer standing.
    DWORD helpContext = info ? static_cast<DWORD>(info->dwContextId) : 0;
    long viewId = 0;
    if (!m_controller)
        return 1;
    const long current = m_controller->GetCurrentViewId();
    if (IApplicationView* view = m_controller->GetView(current)) {
        HWND window = view->GetHwnd();
        if (window && ::IsWindow(window)) {
            viewId = current;
            helpContext = ::GetWindowContextHelpId(window);
        }
        // A tabbed view asks for help on the page it shows.
        if (auto* tabbed = dynamic_cast<CTabbedApplicationViewBase*>(view))
            if (IApplicationView* page = tabbed->GetTabControl().GetCurrentPage()) {
                HWND pageWindow = page->GetHwnd();
                if (pageWindow && ::IsWindow(pageWindow)) {
                    viewId = page->GetViewId();
                    helpContext = ::GetWindowContextHelpId(pageWindow);
                }
            }
    }
    m_controller->ShowHelp(viewId, helpContext);
    return 1;
}

LRESULT CNavigationArea::OnCommand(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // The popup menu is tracked with the tree as its owner, so the chosen command arrives here,
    // its id in the low word.
    if (m_popupHandler)
        m_popupHandler->OnCommand(LOWORD(static_cast<DWORD>(wParam)), 0);
    return 0;
}

LRESULT CNavigationArea::OnRightButtonUp(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ClientToScreen(m_hWnd, &point);
    // NM_RCLICK brings no coordinates, so the point is kept in screen coordinates for
    // ShowContextMenu.
    m_rightClick = point;
    m_rightClickKnown = true;
    // The tree still has to see the click.
    handled = FALSE;
    return 0;
}

LRESULT CNavigationArea::OnReflectedNotify(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Only the tree's own notifications are answered; the rest go on to default handling.
    if (!header || header->hwndFrom != m_hWnd) {
        handled = FALSE;
        return 0;
    }
    if (header->code == TVN_SELCHANGINGW)
        return OnSelectionChanging(*reinterpret_cast<const NMTREEVIEWW*>(lParam));
    if (header->code == NM_RCLICK) {
        ShowContextMenu();
        // A nonzero answer tells the tree to skip its default processing of the click.
        return 1;
    }
    handled = FALSE;
    return 0;
}

LRESULT CNavigationArea::OnSelectionChanging(const NMTREEVIEWW& change)
{
    if (!m_controller)
        return 0;
    const TreeItemInfo* next = Find(change.itemNew.hItem);
    // -1 stands for no entry, for example when the selection is being cleared. The event is still
    // fired then, but no view is activated.
    const long newViewId = next ? next->viewId : -1;
    long oldViewId = -1;
    if (m_controller->IsViewChangeCheckEnabled()) {
        const TreeItemInfo* previous = Find(change.itemOld.hItem);
        oldViewId = previous ? previous->viewId : -1;
    }
    // One event: its answer decides, with the old view only when the check is on.
    CViewChangingEventImpl changing(oldViewId, newViewId);
    bool allowed = true;
    // Without a positive answer from FireEvent the event's verdict is ignored and the change goes
    // ahead.
    if (m_controller->FireEvent(&changing))
        allowed = changing.IsAllowed();
    // Runs while the tree still has the old selection; the new entry becomes selected only after
    // this handler returns.
    if (allowed && newViewId != -1)
        m_controller->ActivateView(newViewId);
    // The tree reads 0 as consent and a nonzero value as a veto.
    return allowed ? 0 : 1;
}

void CNavigationArea::ShowContextMenu()
{
    POINT point{0, 0};
    if (m_rightClickKnown)
        point = m_rightClick;
    else
        ::GetCursorPos(&point);
    // A stored point serves one menu only; without a new one the cursor position is used.
    m_rightClickKnown = false;
    POINT client = point;
    ::ScreenToClient(m_hWnd, &client);
    TVHITTESTINFO hit;
    hit.pt = client;
    const auto item =
        reinterpret_cast<HTREEITEM>(::SendMessageW(m_hWnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    // The clicked entry is selected before the menu opens, through the same check as a left click,
    // so a veto leaves the old entry selected.
    if (item)
        ::SendMessageW(m_hWnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    if (point.x < 0 || point.y < 0)
        return;
    if (!m_popupHandler || !m_popupHandler->GetMenu())
        return;
    if (!MonitorFromPoint(point, MONITOR_DEFAULTTONULL)) {
        MONITORINFO monitor;
        // Off every monitor, x is pulled into the nearest work area: with an area from 0 to 1920,
        // x = 2000 becomes 1919, as the right edge is exclusive.
        if (GetMonitorInfoW(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST), &monitor))
            point.x = std::clamp(point.x, monitor.rcWork.left, monitor.rcWork.right - 1);
    }
    TrackPopupMenu(m_popupHandler->GetMenu(), TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, m_hWnd, nullptr);
}
