// The tree view: its items, the rows of the expanded items, selection, expanding and collapsing,
// hit testing, scrolling, the mouse and the keyboard, and the classic look with buttons and dotted
// lines.
#include "platform/controls/TreeView.h"

#include "platform/controls/CommonControlPainting.h"
#include "platform/controls/CommonControlSupport.h"
#include "platform/ui/Painting.h"
#include "platform/ui/ScrollBars.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::controls {

namespace {

// Each level is indented by 19 pixels; a row is the font's cell and 3 pixels (at least the picture's
// height), an even number; the button is a 9-pixel box in the middle of its level's column.
constexpr int kIndent = 19;
// An odd size gives the box a true middle pixel: kButton / 2 is 4, so it reaches 4 pixels to each
// side of the centre, where Draw puts the strokes of the sign.
constexpr int kButton = 9;
// Space on each side of the text inside its rectangle, so the highlight and the focus frame reach
// 2 pixels past the characters.
constexpr int kTextPad = 2;
constexpr int kImageGap = 3;
constexpr int kWheelRows = 3;

// One item. The parent and children pointers do not own anything: m_nodes owns the items, except
// for m_root, which is a plain member of the control.
struct Node {
    // A running number and not an address, so a handle kept after its item was deleted simply
    // fails to be found.
    HTREEITEM handle = nullptr;
    Node* parent = nullptr;
    std::vector<Node*> children;
    std::wstring text;
    int image = 0;
    int selectedImage = 0;
    LPARAM param = 0;
    // TVIS_ bits. Insert and SetItem strip TVIS_SELECTED from what the caller passes; SelectItem
    // is what sets and clears it.
    UINT state = 0;
    int childrenFlag = -1; // TVIF_CHILDREN: -1 follows the children
    // Set once at insertion from the parent's depth; top-level items have 0 because the root has
    // -1.
    int depth = 0;
};

// Messages come in through Handle, which turns handles into nodes with Find. m_rows is derived
// from the tree: after a change to the items, to TVIS_EXPANDED or to the row height, Relayout has
// to run before rows are used again, because m_rows holds plain pointers into m_nodes.
class TreeView : public ControlState {
public:
    explicit TreeView(HWND window) : ControlState(window) { m_root.depth = -1; }

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case TVM_INSERTITEMW:
            return reinterpret_cast<LRESULT>(Insert(reinterpret_cast<const TVINSERTSTRUCTW*>(lParam)));
        case TVM_DELETEITEM:
            return Delete(reinterpret_cast<HTREEITEM>(lParam));
        case TVM_EXPAND:
            // The mask keeps only the collapse, expand or toggle action and drops modifier bits of
            // wParam; if nothing is left, Expand answers FALSE.
            return Expand(Find(reinterpret_cast<HTREEITEM>(lParam)), static_cast<UINT>(wParam) & TVE_TOGGLE, true);
        case TVM_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (!rect)
                return FALSE;
            HTREEITEM item;
            // The caller passes the item's handle in the first bytes of the rectangle that
            // receives the answer, so it must be copied out before ItemRect writes there. memcpy
            // reads it without treating the RECT as another type.
            std::memcpy(&item, rect, sizeof item);
            return ItemRect(Find(item), wParam != 0, *rect);
        }
        case TVM_GETCOUNT:
            return static_cast<LRESULT>(m_nodes.size());
        case TVM_GETINDENT:
            return kIndent;
        case TVM_GETITEMHEIGHT:
            return RowHeight();
        case TVM_GETVISIBLECOUNT:
            return VisibleRows();
        case TVM_GETIMAGELIST:
            return wParam == TVSIL_NORMAL ? reinterpret_cast<LRESULT>(m_images) : 0;
        case TVM_SETIMAGELIST: {
            if (wParam != TVSIL_NORMAL)
                return 0;
            // The list is not owned: the old one goes back to the caller and is not destroyed
            // here. The new picture size can change the row height, hence the new layout.
            HIMAGELIST previous = m_images;
            m_images = reinterpret_cast<HIMAGELIST>(lParam);
            Relayout();
            return reinterpret_cast<LRESULT>(previous);
        }
        case TVM_GETNEXTITEM:
            return reinterpret_cast<LRESULT>(Next(static_cast<WPARAM>(wParam), reinterpret_cast<HTREEITEM>(lParam)));
        case TVM_SELECTITEM:
            if (wParam == TVGN_CARET)
                return SelectItem(reinterpret_cast<HTREEITEM>(lParam), TVC_UNKNOWN);
            if (wParam == TVGN_FIRSTVISIBLE) {
                Node* node = Find(reinterpret_cast<HTREEITEM>(lParam));
                // An item under a collapsed parent has no row to scroll to. It is refused here,
                // whereas TVM_ENSUREVISIBLE expands the parents.
                if (!node || !Shown(node))
                    return FALSE;
                // ScrollTo keeps the last page full, so an item near the end may come into view
                // below the top row; the answer is TRUE all the same.
                ScrollTo(RowOf(node));
                return TRUE;
            }
            return FALSE;
        case TVM_HITTEST: {
            auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
            if (!info)
                return 0;
            Node* node = HitTest(info->pt, info->flags);
            info->hItem = node ? node->handle : nullptr;
            return reinterpret_cast<LRESULT>(info->hItem);
        }
        case TVM_ENSUREVISIBLE:
            return EnsureVisible(Find(reinterpret_cast<HTREEITEM>(lParam)));
        case TVM_GETITEMSTATE: {
            Node* node = Find(reinterpret_cast<HTREEITEM>(wParam));
            return node ? static_cast<LRESULT>(node->state & static_cast<UINT>(lParam)) : 0;
        }
        case TVM_GETITEMW:
            return GetItem(reinterpret_cast<TVITEMW*>(lParam));
        case TVM_SETITEMW:
            return SetItem(reinterpret_cast<const TVITEMW*>(lParam));
        case WM_LBUTTONDOWN:
            LeftButton(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, false);
            return 0;
        case WM_LBUTTONDBLCLK:
            LeftButton(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, true);
            return 0;
        case WM_RBUTTONDOWN:
            // The right button takes the focus but leaves the selection alone.
            SetFocus(Window());
            return 0;
        case WM_RBUTTONUP: {
            // The parent hears of the click first; a nonzero answer means it dealt with it, and no
            // WM_CONTEXTMENU follows. That message carries screen coordinates, hence the
            // conversion.
            if (Notify(NM_RCLICK) == 0) {
                POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                ClientToScreen(Window(), &screen);
                SendMessageW(Window(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Window()),
                             MAKELPARAM(screen.x, screen.y));
            }
            return 0;
        }
        case WM_MOUSEWHEEL: {
            // Turning the wheel away from the user gives a positive delta and moves up, so it is
            // subtracted: a delta of -240 is -2 notches and moves the top row 6 rows down.
            const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
            if (notches != 0)
                ScrollTo(m_top - notches * kWheelRows);
            return 0;
        }
        case WM_VSCROLL:
            Scroll(LOWORD(static_cast<DWORD>(wParam)), HIWORD(static_cast<DWORD>(wParam)));
            return 0;
        case WM_KEYDOWN:
            // Key answers false for keys the tree has no use for; those go on to the default
            // handling.
            if (!Key(static_cast<int>(wParam)))
                return DefWindowProcW(Window(), message, wParam, lParam);
            return 0;
        case WM_GETDLGCODE:
            // Without this a dialog would take the arrow keys to move the focus between its
            // controls.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_ENABLE:
            // The colours of the selection, the focus frame and the grey look depend on these
            // states, so everything is drawn again.
            InvalidateRect(Window(), nullptr, TRUE);
            return 0;
        case WM_SIZE:
            // The number of rows that fit depends on the client height; this also pulls m_top back
            // when a taller window would leave space below the last row.
            UpdateScrollBar();
            InvalidateRect(Window(), nullptr, TRUE);
            return DefWindowProcW(Window(), message, wParam, lParam);
        case WM_SETFONT:
            SetFont(reinterpret_cast<HFONT>(wParam));
            Relayout();
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(AssignedFont());
        case WM_ERASEBKGND:
            // Draw fills the whole client area itself, so erasing beforehand would only cause
            // flicker.
            return 1;
        case WM_PAINT:
        case WM_PRINTCLIENT:
            return PaintMessage(Window(), message, wParam, [&](HDC dc) { Draw(dc); });
        case WM_DESTROY:
            // The caret, the root's children and the rows all point into m_nodes, so they are
            // emptied together with it. Messages that still arrive then find an empty tree.
            m_caret = nullptr;
            m_nodes.clear();
            m_root.children.clear();
            m_rows.clear();
            return 0;
        default:
            return DefWindowProcW(Window(), message, wParam, lParam);
        }
    }

private:
    static bool Special(HTREEITEM item)
    {
        return item == TVI_ROOT || item == TVI_FIRST || item == TVI_LAST || item == TVI_SORT;
    }

    Node* Find(HTREEITEM item)
    {
        // Null is not found either, since handles start at 1. The root is not in the map, so
        // callers that accept TVI_ROOT test for it themselves.
        auto it = m_nodes.find(item);
        return it == m_nodes.end() ? nullptr : it->second.get();
    }

    bool HasChildren(const Node* node) const
    {
        // A flag given by the owner wins over the real children: with 1 an item counts as a parent
        // while it has none, with 0 it does not count as one even if it has some.
        return node->childrenFlag >= 0 ? node->childrenFlag > 0 : !node->children.empty();
    }
    bool Expanded(const Node* node) const { return (node->state & TVIS_EXPANDED) != 0; }

    // Whether every parent of the node is expanded.
    bool Shown(const Node* node) const
    {
        // The walk stops at m_root, which does not carry TVIS_EXPANDED; testing it as well would
        // make top-level items count as hidden.
        for (const Node* p = node->parent; p && p != &m_root; p = p->parent)
            if (!Expanded(p))
                return false;
        return true;
    }

    int RowHeight() const
    {
        // A cell of 16 pixels gives 19, rounded up to 20; with 32-pixel pictures the row is 32.
        int height = CellHeight(Font()) + 3;
        int cx = 0;
        int cy = 0;
        if (m_images && ImageList_GetIconSize(m_images, &cx, &cy))
            height = std::max(height, cy);
        return height + (height & 1);
    }

    int VisibleRows() const
    {
        RECT client;
        GetClientRect(Window(), &client);
        // Counts whole rows only: 110 pixels at 20 a row give 5, although part of a sixth is
        // drawn. The result can be 0 in a very low window, so callers that divide into pages or
        // compute limits raise it to 1.
        return std::max(0, static_cast<int>(client.bottom) / RowHeight());
    }

    // The column of the node's level: levels start one column in when the root has lines or buttons.
    int Level(const Node* node) const
    {
        const DWORD style = Style();
        // With the extra column a top-level item has level 1, its button and lines sit in column 0
        // and its picture starts at pixel 19. Without it the level is 0 and the item starts at the
        // left edge, with no column for a button.
        const bool rootColumn = (style & TVS_LINESATROOT) && (style & (TVS_HASLINES | TVS_HASBUTTONS));
        return node->depth + (rootColumn ? 1 : 0);
    }

    int ImageWidth() const
    {
        // The answer 0 also tells callers that there is no picture to leave room for.
        int cx = 0;
        int cy = 0;
        return m_images && ImageList_GetIconSize(m_images, &cx, &cy) ? cx : 0;
    }

    int ImageLeft(const Node* node) const { return Level(node) * kIndent; }
    int TextLeft(const Node* node) const
    {
        const int image = ImageWidth();
        // The padding is taken off because the text rectangle starts before the characters. At
        // level 1 with a 16-pixel picture the rectangle starts at 19 + 16 + 3 - 2 = 36 and the
        // characters at 38, which is 3 pixels after the picture ends.
        return ImageLeft(node) + (image ? image + kImageGap - kTextPad : 0);
    }
    RECT TextRect(const Node* node, int rowTop) const
    {
        // Draw, HitTest and ItemRect all use this rectangle, so the highlight, the clickable label
        // and the reported text area stay the same.
        const int left = TextLeft(node);
        return RECT{left, rowTop, left + TextWidth(Font(), node->text) + 2 * kTextPad, rowTop + RowHeight()};
    }
    RECT ButtonRect(const Node* node, int rowTop) const
    {
        // Needs a level of at least 1, which HasButton guarantees. For level 1 in a 20-pixel row
        // at 0 the centre is (9, 10) and the box is 5 to 14 across and 6 to 15 down, right and
        // bottom excluded.
        const int column = Level(node) - 1;
        const int cx = column * kIndent + kIndent / 2;
        const int cy = rowTop + RowHeight() / 2;
        return RECT{cx - kButton / 2, cy - kButton / 2, cx - kButton / 2 + kButton, cy - kButton / 2 + kButton};
    }

    void Relayout()
    {
        // The old row pointers may refer to items that were just deleted; they are dropped here
        // without being read.
        m_rows.clear();
        Collect(&m_root);
        // Keeps m_top within the list; UpdateScrollBar then tightens the limit so that the last
        // page stays full.
        m_top = std::clamp(m_top, 0, std::max(0, static_cast<int>(m_rows.size()) - 1));
        UpdateScrollBar();
        InvalidateRect(Window(), nullptr, TRUE);
    }

    void Collect(Node* node)
    {
        // Puts each item before its children, in sibling order, and does not enter collapsed
        // items. The node passed in is not added itself, which keeps the root out of the rows.
        for (Node* child : node->children) {
            m_rows.push_back(child);
            if (Expanded(child))
                Collect(child);
        }
    }

    int RowOf(const Node* node) const
    {
        // Searches from the top, so the cost grows with the number of rows; -1 means that the item
        // lies under a collapsed parent.
        auto it = std::find(m_rows.begin(), m_rows.end(), node);
        return it == m_rows.end() ? -1 : static_cast<int>(it - m_rows.begin());
    }

    void UpdateScrollBar()
    {
        const int visible = VisibleRows();
        const int count = static_cast<int>(m_rows.size());
        // The last page stays full: with 30 rows of which 10 fit, the top row is at most 20. When
        // not even one row fits, the page counts as 1.
        m_top = std::clamp(m_top, 0, std::max(0, count - std::max(visible, 1)));
        SCROLLINFO info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        // The range is inclusive, so it ends at the last row's index. With 30 rows and a page of
        // 10 the thumb reaches 29 - 10 + 1 = 20, the same limit as for m_top.
        info.nMax = std::max(0, count - 1);
        info.nPage = static_cast<UINT>(std::max(visible, 0));
        info.nPos = m_top;
        SetScrollInfo(Window(), SB_VERT, &info, TRUE);
    }

    void ScrollTo(int top)
    {
        // Callers may pass any number, negative or past the end, and rely on this limit; SB_BOTTOM
        // passes the row count itself. If the top row stays the same, nothing is repainted.
        const int limit = std::max(0, static_cast<int>(m_rows.size()) - std::max(VisibleRows(), 1));
        const int now = std::clamp(top, 0, limit);
        if (now == m_top)
            return;
        m_top = now;
        UpdateScrollBar();
        InvalidateRect(Window(), nullptr, TRUE);
    }

    void Scroll(WORD code, WORD position)
    {
        // At least one row, so that paging still moves in a window lower than a row.
        const int page = std::max(1, VisibleRows());
        switch (code) {
        case SB_LINEUP:
            ScrollTo(m_top - 1);
            break;
        case SB_LINEDOWN:
            ScrollTo(m_top + 1);
            break;
        case SB_PAGEUP:
            ScrollTo(m_top - page);
            break;
        case SB_PAGEDOWN:
            ScrollTo(m_top + page);
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            ScrollTo(position);
            break;
        case SB_TOP:
            ScrollTo(0);
            break;
        case SB_BOTTOM:
            ScrollTo(static_cast<int>(m_rows.size()));
            break;
        default:
            break;
        }
    }

    void ScrollIntoView(const Node* node)
    {
        const int row = RowOf(node);
        if (row < 0)
            return;
        // Scrolls no further than needed: an item above the view becomes the top row, one below it
        // the last whole row. With 10 rows in view from row 0, row 12 gives a new top of 12 - 10 +
        // 1 = 3, which shows rows 3 to 12.
        const int visible = std::max(1, VisibleRows());
        if (row < m_top)
            ScrollTo(row);
        else if (row >= m_top + visible)
            ScrollTo(row - visible + 1);
    }

    HTREEITEM Insert(const TVINSERTSTRUCTW* insert)
    {
        if (!insert)
            return nullptr;
        // A null parent means the root, like TVI_ROOT. With an unknown parent nothing is inserted
        // and the answer is null.
        Node* parent = insert->hParent == TVI_ROOT || !insert->hParent ? &m_root : Find(insert->hParent);
        if (!parent)
            return nullptr;
        auto& siblings = parent->children;
        std::size_t at = siblings.size();
        const HTREEITEM after = insert->hInsertAfter;
        const TVITEMW& item = insert->item;
        std::wstring text;
        // The text is copied into the item. Callback text is not asked of the parent; such an item
        // starts with an empty text.
        if ((item.mask & TVIF_TEXT) && item.pszText && item.pszText != LPSTR_TEXTCALLBACKW)
            text = item.pszText;
        if (after == TVI_FIRST) {
            at = 0;
        } else if (after == TVI_SORT) {
            at = 0;
            // Stops at the first sibling that sorts after the new text, so equal texts keep their
            // order of insertion. The place is right only if the siblings are sorted already, as
            // they are when each came in with TVI_SORT.
            while (at < siblings.size() && Compare(siblings[at]->text, text) <= 0)
                ++at;
        } else if (after && after != TVI_LAST) {
            // The item to insert after must be a child of this very parent, otherwise nothing is
            // inserted. A null hInsertAfter does not get here and appends, like TVI_LAST.
            auto it = std::find_if(siblings.begin(), siblings.end(), [&](Node* n) { return n->handle == after; });
            if (it == siblings.end())
                return nullptr;
            at = static_cast<std::size_t>(it - siblings.begin()) + 1;
        }
        auto node = std::make_unique<Node>();
        // The counter only goes up, also after the tree is emptied, so an old handle does not come
        // to mean a newer item. SelectItem and LeftButton rely on this when they look an item up
        // again after notifying the parent.
        node->handle = reinterpret_cast<HTREEITEM>(static_cast<std::uintptr_t>(++m_lastHandle));
        node->parent = parent;
        node->depth = parent->depth + 1;
        node->text = text;
        if (item.mask & TVIF_IMAGE)
            node->image = item.iImage;
        if (item.mask & TVIF_SELECTEDIMAGE)
            node->selectedImage = item.iSelectedImage;
        if (item.mask & TVIF_PARAM)
            node->param = item.lParam;
        // An item cannot be inserted as selected, because m_caret decides what is selected.
        if (item.mask & TVIF_STATE)
            node->state = item.state & item.stateMask & ~TVIS_SELECTED;
        // Any nonzero value is stored as 1. Without TVIF_CHILDREN the flag stays -1 and the button
        // follows the real children.
        if (item.mask & TVIF_CHILDREN)
            node->childrenFlag = item.cChildren ? 1 : 0;
        // Taken before the node is moved into the map, which empties the unique_ptr; the Node
        // itself stays where it is, so the pointer among the siblings remains valid.
        Node* raw = node.get();
        siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), raw);
        m_nodes[raw->handle] = std::move(node);
        // Needed under a collapsed parent too, since its button may have to appear with the first
        // child.
        Relayout();
        return raw->handle;
    }

    static int Compare(const std::wstring& a, const std::wstring& b)
    {
        // Compares letter by letter in lower case; if one text begins with the other, the shorter
        // comes first, so "ab" sorts before "ABC".
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
            const auto x = std::towlower(static_cast<wint_t>(a[i]));
            const auto y = std::towlower(static_cast<wint_t>(b[i]));
            if (x != y)
                return x < y ? -1 : 1;
        }
        return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
    }

    bool Contains(const Node* ancestor, const Node* node) const
    {
        // A node counts as containing itself. Delete depends on that, and Expand rules that case
        // out separately.
        for (const Node* n = node; n; n = n->parent)
            if (n == ancestor)
                return true;
        return false;
    }

    void Forget(Node* node)
    {
        // The children go first, because erasing the node destroys its list of children. The node
        // must already be out of its parent's list, which is not touched here.
        for (Node* child : node->children)
            Forget(child);
        m_nodes.erase(node->handle);
    }

    LRESULT Delete(HTREEITEM item)
    {
        // TVI_ROOT and null both empty the whole tree.
        if (item == TVI_ROOT || !item) {
            m_caret = nullptr;
            m_nodes.clear();
            m_root.children.clear();
            m_top = 0;
            Relayout();
            return TRUE;
        }
        Node* node = Find(item);
        if (!node)
            return FALSE;
        // The selected item may lie anywhere in the deleted branch; m_caret must be cleared before
        // the nodes are freed or it would point to a destroyed one.
        if (m_caret && Contains(node, m_caret))
            m_caret = nullptr;
        auto& siblings = node->parent->children;
        // The node is unlinked before Forget frees it, since finding the siblings needs its parent
        // pointer.
        siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
        Forget(node);
        Relayout();
        return TRUE;
    }

    // TVE_EXPAND, TVE_COLLAPSE or TVE_TOGGLE; FALSE for an item that has no children.
    LRESULT Expand(Node* node, UINT code, bool moveCaret)
    {
        if (!node || !HasChildren(node) || code == 0)
            return FALSE;
        // A code other than toggle or expand is taken as collapse.
        const bool expand = code == TVE_TOGGLE ? !Expanded(node) : code == TVE_EXPAND;
        // An item already in the wanted state counts as success, with no new layout or repaint.
        if (expand == Expanded(node))
            return TRUE;
        if (expand) {
            node->state |= TVIS_EXPANDED;
        } else {
            node->state &= ~TVIS_EXPANDED;
        }
        Relayout();
        // Collapsing must not leave the selection on a hidden item, so it moves up to the
        // collapsed one. The parent can still refuse the change; the caret then stays on an item
        // without a row, which Key allows for.
        if (!expand && moveCaret && m_caret && m_caret != node && Contains(node, m_caret))
            SelectItem(node->handle, TVC_UNKNOWN);
        return TRUE;
    }

    void Describe(const Node* node, TVITEMW& item) const
    {
        // The text is not among the described fields, so the parent has to ask for it with
        // TVM_GETITEMW. A null node, for no selection, gives a null handle and zeros.
        item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
        item.hItem = node ? node->handle : nullptr;
        item.state = node ? node->state : 0;
        item.stateMask = ~0u;
        item.lParam = node ? node->param : 0;
    }

    // Asks, selects and tells; FALSE when the parent kept the old selection or the item is unknown.
    LRESULT SelectItem(HTREEITEM item, UINT action)
    {
        // A null handle clears the selection; an unknown one is an error.
        Node* node = item ? Find(item) : nullptr;
        if (item && !node)
            return FALSE;
        // Choosing the selected item again sends no notification and only brings it back into
        // view.
        if (node == m_caret) {
            if (node)
                EnsureVisible(node);
            return TRUE;
        }
        NMTREEVIEWW info;
        info.action = action;
        Describe(m_caret, info.itemOld);
        Describe(node, info.itemNew);
        // The handle is kept instead of the pointer, because the parent may delete the old item
        // while it is being asked.
        const HTREEITEM oldHandle = m_caret ? m_caret->handle : nullptr;
        if (Notify(TVN_SELCHANGINGW, &info.hdr))
            return FALSE;
        // The parent may have changed the tree while it was asked.
        node = item ? Find(item) : nullptr;
        if (item && !node)
            return FALSE;
        if (Node* old = oldHandle ? Find(oldHandle) : nullptr)
            old->state &= ~TVIS_SELECTED;
        m_caret = node;
        if (node) {
            node->state |= TVIS_SELECTED;
            // Expands collapsed parents as well, so a newly selected item gets a row.
            EnsureVisible(node);
        }
        InvalidateRect(Window(), nullptr, TRUE);
        NMTREEVIEWW after;
        after.action = action;
        Describe(oldHandle ? Find(oldHandle) : nullptr, after.itemOld);
        // The old item may be gone by now, in which case Describe leaves the handle null; the
        // parent is still told which item it was.
        after.itemOld.hItem = oldHandle;
        Describe(m_caret, after.itemNew);
        // No node is used after this call, so the parent is free to change or delete items in
        // answer to it.
        Notify(TVN_SELCHANGEDW, &after.hdr);
        return TRUE;
    }

    LRESULT EnsureVisible(Node* node)
    {
        if (!node)
            return FALSE;
        bool expanded = false;
        for (Node* p = node->parent; p && p != &m_root; p = p->parent)
            if (!Expanded(p)) {
                p->state |= TVIS_EXPANDED;
                expanded = true;
            }
        // The item gets its row only once the rows are rebuilt, so this has to come before
        // ScrollIntoView.
        if (expanded)
            Relayout();
        // Read after the new layout, so that only the scrolling done below counts. TRUE means that
        // the view scrolled and nothing had to be expanded.
        const int before = m_top;
        ScrollIntoView(node);
        return !expanded && before != m_top;
    }

    HTREEITEM Next(WPARAM how, HTREEITEM from)
    {
        Node* node = Find(from);
        auto handle = [](const Node* n) { return n ? n->handle : nullptr; };
        auto sibling = [&](int step) -> HTREEITEM {
            if (!node)
                return nullptr;
            const auto& siblings = node->parent->children;
            // A step before the first or past the last sibling gives -1 or the size, and both
            // answer null.
            const auto index = std::find(siblings.begin(), siblings.end(), node) - siblings.begin() + step;
            return index >= 0 && index < static_cast<std::ptrdiff_t>(siblings.size())
                       ? siblings[static_cast<std::size_t>(index)]->handle
                       : nullptr;
        };
        switch (how) {
        case TVGN_ROOT:
            return m_root.children.empty() ? nullptr : m_root.children.front()->handle;
        case TVGN_NEXT:
            return sibling(1);
        case TVGN_PREVIOUS:
            return sibling(-1);
        case TVGN_PARENT:
            // Top-level items report no parent; the root is internal and has no handle.
            return node && node->parent != &m_root ? node->parent->handle : nullptr;
        case TVGN_CHILD: {
            const Node* parent = from == TVI_ROOT || !from ? &m_root : node;
            return parent && !parent->children.empty() ? parent->children.front()->handle : nullptr;
        }
        case TVGN_FIRSTVISIBLE:
            // Relayout and UpdateScrollBar keep m_top within the rows, so the index is valid
            // whenever there is a row.
            return m_rows.empty() ? nullptr : m_rows[static_cast<std::size_t>(m_top)]->handle;
        case TVGN_LASTVISIBLE:
            // The last row of the whole list, even when it is scrolled out of view.
            return m_rows.empty() ? nullptr : m_rows.back()->handle;
        case TVGN_NEXTVISIBLE:
        case TVGN_PREVIOUSVISIBLE: {
            // Visible here means having a row, that is, no collapsed parent; whether the row is
            // scrolled into view does not matter.
            const int row = node ? RowOf(node) : -1;
            if (row < 0)
                return nullptr;
            const int next = row + (how == TVGN_NEXTVISIBLE ? 1 : -1);
            return next >= 0 && next < static_cast<int>(m_rows.size()) ? handle(m_rows[static_cast<std::size_t>(next)])
                                                                       : nullptr;
        }
        case TVGN_CARET:
            return handle(m_caret);
        default:
            return nullptr;
        }
    }

    LRESULT GetItem(TVITEMW* item)
    {
        Node* node = item ? Find(item->hItem) : nullptr;
        if (!node)
            return FALSE;
        if ((item->mask & TVIF_TEXT) && item->pszText && item->pszText != LPSTR_TEXTCALLBACKW && item->cchTextMax > 0) {
            // One place is kept for the ending zero: "Folder" into a buffer of 5 gives n = min(6,
            // 4) = 4, so "Fold" and the zero.
            const std::size_t n = std::min(node->text.size(), static_cast<std::size_t>(item->cchTextMax) - 1);
            std::wmemcpy(item->pszText, node->text.c_str(), n);
            item->pszText[n] = L'\0';
        }
        if (item->mask & TVIF_IMAGE)
            item->iImage = node->image;
        if (item->mask & TVIF_SELECTEDIMAGE)
            item->iSelectedImage = node->selectedImage;
        if (item->mask & TVIF_PARAM)
            item->lParam = node->param;
        if (item->mask & TVIF_STATE)
            item->state = node->state & item->stateMask;
        if (item->mask & TVIF_CHILDREN)
            item->cChildren = HasChildren(node) ? 1 : 0;
        return TRUE;
    }

    LRESULT SetItem(const TVITEMW* item)
    {
        Node* node = item ? Find(item->hItem) : nullptr;
        if (!node)
            return FALSE;
        if (item->mask & TVIF_TEXT)
            node->text = item->pszText && item->pszText != LPSTR_TEXTCALLBACKW ? item->pszText : L"";
        if (item->mask & TVIF_IMAGE)
            node->image = item->iImage;
        if (item->mask & TVIF_SELECTEDIMAGE)
            node->selectedImage = item->iSelectedImage;
        if (item->mask & TVIF_PARAM)
            node->param = item->lParam;
        // Once set this way the flag stays 0 or 1; there is no way back to following the children.
        if (item->mask & TVIF_CHILDREN)
            node->childrenFlag = item->cChildren ? 1 : 0;
        if (item->mask & TVIF_STATE) {
            // The selection is the caret's: TVIS_SELECTED is not set this way.
            const UINT mask = item->stateMask & ~TVIS_SELECTED;
            // Bits outside the mask stay, bits inside come from the caller: state 0x22 with mask
            // 0x30 and new state 0x10 becomes 0x12.
            node->state = (node->state & ~mask) | (item->state & mask);
        }
        // The state may have changed TVIS_EXPANDED, so the rows are rebuilt. Unlike Expand, this
        // path does not move the selection off an item it hides.
        Relayout();
        return TRUE;
    }

    LRESULT ItemRect(Node* node, bool textOnly, RECT& rect)
    {
        const int row = node ? RowOf(node) : -1;
        if (row < 0)
            return FALSE;
        // Rows scrolled out above get a negative top and still answer TRUE: row 2 with row 5 on
        // top and 20-pixel rows is at -60. Only an unknown or hidden item answers FALSE, and the
        // rectangle is then left as it was.
        const int top = (row - m_top) * RowHeight();
        RECT client;
        GetClientRect(Window(), &client);
        rect = textOnly ? TextRect(node, top) : RECT{0, top, client.right, top + RowHeight()};
        return TRUE;
    }

    Node* HitTest(POINT point, UINT& flags)
    {
        RECT client;
        GetClientRect(Window(), &client);
        // Outside the client area the flags add up, so a point above and to the left gets both,
        // and no item is returned.
        flags = 0;
        if (point.y < 0)
            flags |= TVHT_ABOVE;
        if (point.y >= client.bottom)
            flags |= TVHT_BELOW;
        if (point.x < 0)
            flags |= TVHT_TOLEFT;
        if (point.x >= client.right)
            flags |= TVHT_TORIGHT;
        if (flags)
            return nullptr;
        // With row 5 on top and 20-pixel rows, y = 47 gives 5 + 2 = row 7.
        const int row = m_top + point.y / RowHeight();
        if (row >= static_cast<int>(m_rows.size())) {
            flags = TVHT_NOWHERE;
            return nullptr;
        }
        Node* node = m_rows[static_cast<std::size_t>(row)];
        const int top = (row - m_top) * RowHeight();
        const RECT text = TextRect(node, top);
        const int image = ImageWidth();
        // Tested from right to left. The button answers over the full 19 pixels of its column, not
        // just its 9-pixel box; what remains, such as the line columns, counts as indent.
        if (point.x >= text.right)
            flags = TVHT_ONITEMRIGHT;
        else if (point.x >= text.left)
            flags = TVHT_ONITEMLABEL;
        else if (image && point.x >= ImageLeft(node) && point.x < ImageLeft(node) + image)
            flags = TVHT_ONITEMICON;
        else if (HasButton(node) && point.x >= (Level(node) - 1) * kIndent && point.x < Level(node) * kIndent)
            flags = TVHT_ONITEMBUTTON;
        else
            flags = TVHT_ONITEMINDENT;
        return node;
    }

    bool HasButton(const Node* node) const
    {
        if (!(Style() & TVS_HASBUTTONS) || !HasChildren(node))
            return false;
        // Top-level items have a column for a button only with TVS_LINESATROOT; see Level.
        return node->depth > 0 || (Style() & TVS_LINESATROOT);
    }

    void LeftButton(POINT point, bool twice)
    {
        SetFocus(Window());
        UINT flags = 0;
        Node* node = HitTest(point, flags);
        if (!node)
            return;
        // The button expands or collapses without selecting. A double click arrives as a press and
        // a double-click message, so it toggles twice.
        if (flags & TVHT_ONITEMBUTTON) {
            Expand(node, TVE_TOGGLE, true);
            return;
        }
        // Clicks on the indent or to the right of the text do nothing more than take the focus.
        if (!(flags & TVHT_ONITEM))
            return;
        // Selecting notifies the parent, which may delete the item; the handle is looked up again
        // before expanding, and Expand accepts a null node.
        const HTREEITEM handle = node->handle;
        SelectItem(handle, TVC_BYMOUSE);
        if (twice)
            Expand(Find(handle), TVE_TOGGLE, true);
    }

    bool Key(int key)
    {
        // An empty tree still uses up the navigation keys, so they do not reach the default
        // handling.
        if (m_rows.empty())
            return key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT || key == VK_HOME ||
                   key == VK_END || key == VK_PRIOR || key == VK_NEXT;
        const int row = m_caret ? RowOf(m_caret) : -1;
        const int last = static_cast<int>(m_rows.size()) - 1;
        // One row less than fits, so a row of the old page stays in view: with 10 rows a page key
        // moves by 9.
        const int page = std::max(1, VisibleRows() - 1);
        auto go = [&](int to) {
            // Moves past either end stop at the first or last row. If that is the selected item
            // already, SelectItem only scrolls to it.
            SelectItem(m_rows[static_cast<std::size_t>(std::clamp(to, 0, last))]->handle, TVC_BYKEYBOARD);
        };
        switch (key) {
        case VK_UP:
            // A row of -1 means there is no selection, or one on a hidden item; the arrow keys
            // then start at the first row.
            go(row < 0 ? 0 : row - 1);
            return true;
        case VK_DOWN:
            go(row < 0 ? 0 : row + 1);
            return true;
        case VK_HOME:
            go(0);
            return true;
        case VK_END:
            go(last);
            return true;
        case VK_PRIOR:
            go(row - page);
            return true;
        case VK_NEXT:
            go(row + page);
            return true;
        case VK_LEFT:
            // First collapses an expanded item, and on an item that is not expanded goes to its
            // parent. A collapsed top-level item stays as it is.
            if (!m_caret)
                go(0);
            else if (HasChildren(m_caret) && Expanded(m_caret))
                Expand(m_caret, TVE_COLLAPSE, true);
            else if (m_caret->parent != &m_root)
                SelectItem(m_caret->parent->handle, TVC_BYKEYBOARD);
            return true;
        case VK_RIGHT:
            // First expands, and on the next press goes to the first child. An item that only its
            // flag makes a parent expands but has no child to go to.
            if (!m_caret)
                go(0);
            else if (HasChildren(m_caret) && !Expanded(m_caret))
                Expand(m_caret, TVE_EXPAND, true);
            else if (!m_caret->children.empty())
                SelectItem(m_caret->children.front()->handle, TVC_BYKEYBOARD);
            return true;
        case 0x6B: // VK_ADD
            if (m_caret)
                Expand(m_caret, TVE_EXPAND, true);
            return true;
        case 0x6D: // VK_SUBTRACT
            if (m_caret)
                Expand(m_caret, TVE_COLLAPSE, true);
            return true;
        default:
            return false;
        }
    }

    // Dotted lines whose dots line up from row to row.
    // The pixels of a dotted line, every other one from the start, added to the row's dots.
    static void Dots(std::vector<RECT>& dots, int x0, int y0, int x1, int y1)
    {
        if (y0 == y1) {
            // Only pixels whose x + y is even are drawn, whatever the start, so lines from
            // different rows join without a doubled dot: from (9, 10) the first dot is at x = 10.
            // The end is excluded.
            for (int x = x0 + ((x0 + y0) & 1); x < x1; x += 2)
                dots.push_back(RECT{x, y0, x + 1, y0 + 1});
        } else {
            for (int y = y0 + ((x0 + y0) & 1); y < y1; y += 2)
                dots.push_back(RECT{x0, y, x0 + 1, y + 1});
        }
    }

    // The list is not empty here, since the node is in it.
    bool IsLast(const Node* node) const { return node->parent->children.back() == node; }

    void Draw(HDC dc)
    {
        RECT client;
        GetClientRect(Window(), &client);
        const bool enabled = Enabled();
        // Disabled, the tree is drawn on the face colour with grey text, as a disabled edit is.
        const int background = enabled ? COLOR_WINDOW : COLOR_BTNFACE;
        paint::Fill(dc, client, background);
        const DWORD style = Style();
        const bool lines = (style & TVS_HASLINES) != 0;
        const bool rootLines = (style & TVS_LINESATROOT) != 0;
        const bool focused = GetFocus() == Window();
        const int height = RowHeight();
        HBRUSH dots = CreateSolidBrush(GetSysColor(COLOR_GRAYTEXT));
        HGDIOBJ old = SelectObject(dc, Font());
        SetBkMode(dc, TRANSPARENT);
        std::vector<RECT> rowDots;
        // Starts at the top row and ends at the first one wholly below the client area, so a
        // partly visible last row is drawn as well.
        for (int row = m_top; row < static_cast<int>(m_rows.size()); ++row) {
            const int top = (row - m_top) * height;
            if (top >= client.bottom)
                break;
            const Node* node = m_rows[static_cast<std::size_t>(row)];
            const int middle = top + height / 2;
            // Without TVS_LINESATROOT top-level items have no column to the left for lines.
            const bool lineColumn = node->depth > 0 || rootLines;
            if (lines && lineColumn) {
                // The same centre as in ButtonRect, so the lines run into the middle of the
                // button.
                const int cx = (Level(node) - 1) * kIndent + kIndent / 2;
                // To the item, up to the sibling or parent above and down to the next sibling.
                rowDots.clear();
                Dots(rowDots, cx, middle, ImageLeft(node), middle);
                // Only the very first top-level item has nothing above it; its vertical line
                // starts at the middle of the row instead of the top.
                const bool first = node->parent == &m_root && node->parent->children.front() == node;
                Dots(rowDots, cx, first ? middle : top, cx, IsLast(node) ? middle + 1 : top + height);
                // The lines of the ancestors that have siblings still to come.
                for (const Node* a = node->parent; a && a != &m_root; a = a->parent)
                    if (!IsLast(a) && (a->depth > 0 || rootLines)) {
                        const int ax = (Level(a) - 1) * kIndent + kIndent / 2;
                        Dots(rowDots, ax, top, ax, top + height);
                    }
                // Drawn before the button, which covers them.
                gdi::FillRects(dc, rowDots.data(), rowDots.size(), dots);
            }
            if (HasButton(node)) {
                const RECT box = ButtonRect(node, top);
                paint::Fill(dc, box, background);
                FrameRect(dc, &box, GetSysColorBrush(COLOR_GRAYTEXT));
                const int bx = (box.left + box.right) / 2;
                const int by = (box.top + box.bottom) / 2;
                const int sign = enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT;
                // The horizontal stroke is there in both states; a collapsed item gets the
                // vertical one too, which turns the minus into a plus. In a box from 5 to 14 the
                // stroke covers 7 to 11.
                paint::Fill(dc, RECT{box.left + 2, by, box.right - 2, by + 1}, sign);
                if (!Expanded(node))
                    paint::Fill(dc, RECT{bx, box.top + 2, bx + 1, box.bottom - 2}, sign);
            }
            const bool selected = node == m_caret;
            if (m_images) {
                int cx = 0;
                int cy = 0;
                ImageList_GetIconSize(m_images, &cx, &cy);
                ImageList_Draw(m_images, selected ? node->selectedImage : node->image, dc, ImageLeft(node),
                               top + (height - cy) / 2, ILD_TRANSPARENT);
            }
            RECT text = TextRect(node, top);
            int color = enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT;
            // Without the focus the selection shows only with TVS_SHOWSELALWAYS, and then in the
            // face colour; a disabled tree does not show it in the text's background.
            if (selected && enabled && (focused || (style & TVS_SHOWSELALWAYS))) {
                paint::Fill(dc, text, focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
                color = focused ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT;
            }
            SetTextColor(dc, GetSysColor(color));
            RECT inner{text.left + kTextPad, text.top, text.right, text.bottom};
            // DT_NOPREFIX draws an ampersand as it is instead of underlining the next letter.
            DrawTextW(dc, node->text.c_str(), -1, &inner, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            if (selected && focused)
                paint::FocusFrame(dc, text);
        }
        // The caller's font goes back into the device context, and the brush made for this drawing
        // is released.
        SelectObject(dc, old);
        DeleteObject(dots);
    }

    // Parent of the top-level items. It is not in m_nodes and has no row or handle, so upward
    // walks stop at it.
    Node m_root;
    // Owns the items. Each Node is allocated on its own, so pointers to it stay valid while other
    // entries come and go.
    std::map<HTREEITEM, std::unique_ptr<Node>> m_nodes;
    std::vector<Node*> m_rows; // the shown items, top to bottom
    // The selected item, null for none; it always has to be an item of m_nodes, so deleting clears
    // it first.
    Node* m_caret = nullptr;
    HIMAGELIST m_images = nullptr;
    int m_top = 0; // the first row in view
    std::uintptr_t m_lastHandle = 0;
};

// The constructor of the global object registers the window class during static initialization, so
// no explicit call is needed.
struct Registration {
    Registration() { RegisterControlClass(WC_TREEVIEWW, &StateProc<TreeView>); }
} g_registration;

} // namespace

} // namespace platform::controls
