// The splitter window of the WTL kind: two panes side by side (t_bVertical) or one above the other,
// with a bar between them that the mouse drags, live or (m_bFullDrag false) as an outline that moves
// the bar when the button is released. The bar is m_cxySplitBar pixels wide, and with a client edge
// (WS_EX_CLIENTEDGE) two pixels more for its raised edges. SPLIT_PROPORTIONAL keeps the panes' ratio
// when the splitter is resized (else the left or top pane keeps its size, with SPLIT_RIGHTALIGNED the
// other one). Single-pane mode shows one pane over the whole splitter and hides the other. A double
// click on the bar puts it in the middle; the focus given to the splitter goes to the default active
// pane. The panes' notifications (WM_COMMAND, WM_NOTIFY) go on to the splitter's parent.
#pragma once

#include "platform/controls/CommonControlPainting.h"
#include "platform/controls/SplitterGhost.h"
#include "platform/ui/AtlWindow.h"
#include "platform/ui/Images.h"
#include "platform/ui/Input.h"

#include <algorithm>

namespace WTL {

// Keeps one number, the bar's distance from the start of the splitter rectangle, and derives the
// bar, both pane rectangles and the hit testing from it. A resize goes through SetSplitterRect,
// which works out a new position from the ratio or the right pane's size that SetSplitterPos last
// stored; a drag runs from the button press through the mouse capture to SetSplitterPos. Both end
// in UpdateSplitterLayout, which moves the pane windows and repaints. The panes are placed once
// the rectangle has a size and a position has been asked for, in either order. CSplitterImpl holds
// this logic as a mixin, and CSplitterWindowImpl joins it to an ATL window.
constexpr int SPLIT_PANE_LEFT = 0;
constexpr int SPLIT_PANE_RIGHT = 1;
constexpr int SPLIT_PANE_TOP = SPLIT_PANE_LEFT;
constexpr int SPLIT_PANE_BOTTOM = SPLIT_PANE_RIGHT;
// Stands for "neither pane" in three places: no pane has the focus, no default active pane is set,
// and single-pane mode is off.
constexpr int SPLIT_PANE_NONE = -1;

constexpr DWORD SPLIT_PROPORTIONAL = 0x00000001;
// Turns off the drag, the double click and the bar's cursor; SetSplitterPos still moves the bar
// from code.
constexpr DWORD SPLIT_NONINTERACTIVE = 0x00000002;
// Takes effect only while SPLIT_PROPORTIONAL is off, because SetSplitterRect tests that style
// first. A new splitter starts with SPLIT_PROPORTIONAL, so it has to be cleared as well.
constexpr DWORD SPLIT_RIGHTALIGNED = 0x00000004;
constexpr DWORD SPLIT_BOTTOMALIGNED = SPLIT_RIGHTALIGNED;

// T must derive from this class and have an m_hWnd, since the methods cast this to T without a
// check at run time. Painting and the moves made by the mouse are called through T, so a T that
// declares its own DrawSplitter or SetSplitterPos has it used there.
template <class T, bool t_bVertical = true> class CSplitterImpl {
public:
    // m_nPropMax is the scale of the stored ratio: with 400 pixels of room beside the bar,
    // position 100 is kept as 100 * 10000 / 400 = 2500.
    enum { m_nPanesCount = 2, m_nPropMax = 10000 };

    HWND m_hWndPane[m_nPanesCount] = {nullptr, nullptr};
    // In client coordinates of the splitter window; it need not start at 0, so positions are
    // converted with Along and BarAt.
    RECT m_rcSplitter{};
    int m_xySplitterPos = -1; // from the splitter rectangle's left (top) edge; -1 until set
    int m_nDefActivePane = SPLIT_PANE_NONE;
    int m_cxySplitBar = 4;
    HCURSOR m_hCursor = nullptr;
    int m_cxyMin = 0;     // the smallest size of a pane
    int m_cxyBarEdge = 0; // 2 with a client edge
    bool m_bFullDrag = true;
    // How far into the bar the button was pressed, so that the bar does not jump to the pointer
    // when a drag begins.
    int m_cxyDragOffset = 0;
    // The ratio in parts of m_nPropMax, written by SetSplitterPos alone. A resize reads it without
    // rewriting it, so rounding and clamping do not add up over many resizes.
    int m_nProportionalPos = 0;
    bool m_bUpdateProportionalPos = true;
    DWORD m_dwExtendedStyle = SPLIT_PROPORTIONAL;
    int m_nSinglePane = SPLIT_PANE_NONE;

    CSplitterImpl() { m_hCursor = LoadCursorW(nullptr, t_bVertical ? IDC_SIZEWE : IDC_SIZENS); }

    // The rectangle the panes and the bar share (null: the client area).
    void SetSplitterRect(LPRECT rect = nullptr, bool update = true)
    {
        T* pT = static_cast<T*>(this);
        if (rect)
            m_rcSplitter = *rect;
        else
            ::GetClientRect(pT->m_hWnd, &m_rcSplitter);
        // Example: a stored ratio of 2500 and a bar of 4 pixels give position 100 at an extent of
        // 404, and 200 when the extent grows to 804.
        if (m_xySplitterPos >= 0) {
            if (m_dwExtendedStyle & SPLIT_PROPORTIONAL)
                m_xySplitterPos = ProportionalToPosition();
            else if ((m_dwExtendedStyle & SPLIT_RIGHTALIGNED) && m_rightSize >= 0)
                m_xySplitterPos = Extent() - BarWidth() - m_rightSize;
            // The clamped value is not written back to the ratio or to m_rightSize, so with either
            // of those styles a bar pushed aside by a small window returns to its place when the
            // window grows.
            m_xySplitterPos = Clamp(m_xySplitterPos);
        } else if (m_pendingPos != kNoPending) {
            // Cleared before the call because SetSplitterPos stores the request again if the
            // rectangle still has no size; clearing it afterwards would lose it. The layout is
            // left to the update below.
            const int pending = m_pendingPos;
            m_pendingPos = kNoPending;
            SetSplitterPos(pending, false);
        }
        if (update)
            UpdateSplitterLayout();
    }
    void GetSplitterRect(LPRECT rect) const { *rect = m_rcSplitter; }

    // Puts the bar at pos (-1: the middle); false when the splitter has no size yet (the position is
    // then taken when it has one).
    bool SetSplitterPos(int pos = -1, bool update = true)
    {
        if (Extent() <= 0) {
            m_pendingPos = pos;
            return false;
        }
        // With an extent of 404 and a bar of 4 the middle is (404 - 4) / 2 = 200.
        const int position = pos < 0 ? (Extent() - BarWidth()) / 2 : pos;
        m_xySplitterPos = Clamp(position);
        // Ratio and right pane size are both taken from the clamped position whatever the style
        // is, so a style switched on later finds values to work from at the next resize.
        m_nProportionalPos = PositionToProportional(m_xySplitterPos);
        m_rightSize = Extent() - BarWidth() - m_xySplitterPos;
        if (update)
            UpdateSplitterLayout();
        return true;
    }
    int GetSplitterPos() const { return m_xySplitterPos; }

    void SetSplitterPanes(HWND first, HWND second, bool update = true)
    {
        // Only the handles are stored: a window that is replaced stays visible where it was. The
        // new ones should be children of the splitter, since they are placed in its client
        // coordinates.
        m_hWndPane[SPLIT_PANE_LEFT] = first;
        m_hWndPane[SPLIT_PANE_RIGHT] = second;
        if (update)
            UpdateSplitterLayout();
    }
    bool SetSplitterPane(int pane, HWND window, bool update = true)
    {
        if (pane != SPLIT_PANE_LEFT && pane != SPLIT_PANE_RIGHT)
            return false;
        m_hWndPane[pane] = window;
        if (update)
            UpdateSplitterLayout();
        return true;
    }
    HWND GetSplitterPane(int pane) const
    {
        return pane == SPLIT_PANE_LEFT || pane == SPLIT_PANE_RIGHT ? m_hWndPane[pane] : nullptr;
    }

    bool SetActivePane(int pane)
    {
        if ((pane != SPLIT_PANE_LEFT && pane != SPLIT_PANE_RIGHT) || !::IsWindow(m_hWndPane[pane]))
            return false;
        // In single-pane mode the other pane is hidden and must not get the focus.
        if (m_nSinglePane != SPLIT_PANE_NONE && pane != m_nSinglePane)
            return false;
        ::SetFocus(m_hWndPane[pane]);
        m_nDefActivePane = pane;
        return true;
    }
    int GetActivePane() const
    {
        HWND focus = ::GetFocus();
        // IsChild also finds windows nested deeper, so a control inside a pane counts as that
        // pane. An empty pane is skipped.
        for (int pane = 0; pane < m_nPanesCount; ++pane)
            if (m_hWndPane[pane] && (focus == m_hWndPane[pane] || ::IsChild(m_hWndPane[pane], focus)))
                return pane;
        return SPLIT_PANE_NONE;
    }
    bool SetDefaultActivePane(int pane)
    {
        if (pane != SPLIT_PANE_LEFT && pane != SPLIT_PANE_RIGHT)
            return false;
        m_nDefActivePane = pane;
        return true;
    }
    bool SetDefaultActivePane(HWND window)
    {
        for (int pane = 0; pane < m_nPanesCount; ++pane)
            if (m_hWndPane[pane] == window)
                return SetDefaultActivePane(pane);
        return false;
    }
    int GetDefaultActivePane() const { return m_nDefActivePane; }

    // One pane over the whole splitter, the other hidden; SPLIT_PANE_NONE shows both again.
    bool SetSinglePaneMode(int pane = SPLIT_PANE_NONE)
    {
        if (pane != SPLIT_PANE_NONE && pane != SPLIT_PANE_LEFT && pane != SPLIT_PANE_RIGHT)
            return false;
        if (pane != SPLIT_PANE_NONE) {
            if (::IsWindow(m_hWndPane[pane]))
                ::ShowWindow(m_hWndPane[pane], SW_SHOW);
            const int other = pane == SPLIT_PANE_LEFT ? SPLIT_PANE_RIGHT : SPLIT_PANE_LEFT;
            if (::IsWindow(m_hWndPane[other]))
                ::ShowWindow(m_hWndPane[other], SW_HIDE);
            // The focus given to the splitter must not go to the pane that has just been hidden.
            if (m_nDefActivePane != pane)
                m_nDefActivePane = pane;
        } else if (m_nSinglePane != SPLIT_PANE_NONE) {
            // m_nSinglePane still holds the old mode here and tells which pane was hidden.
            const int other = m_nSinglePane == SPLIT_PANE_LEFT ? SPLIT_PANE_RIGHT : SPLIT_PANE_LEFT;
            if (::IsWindow(m_hWndPane[other]))
                ::ShowWindow(m_hWndPane[other], SW_SHOW);
        }
        // Set after the branches above, which need the old mode, and before the layout, which
        // chooses by the new one. The bar position is untouched, so the bar comes back where it
        // was.
        m_nSinglePane = pane;
        UpdateSplitterLayout();
        return true;
    }
    int GetSinglePaneMode() const { return m_nSinglePane; }

    DWORD GetSplitterExtendedStyle() const { return m_dwExtendedStyle; }
    DWORD SetSplitterExtendedStyle(DWORD style, DWORD mask = 0)
    {
        const DWORD previous = m_dwExtendedStyle;
        // A mask of 0 replaces the whole style, otherwise only the bits in the mask change: from
        // style 1, style 4 with mask 5 gives 4. The bar does not move here; the sizing styles
        // count from the next SetSplitterRect.
        m_dwExtendedStyle = mask == 0 ? style : (m_dwExtendedStyle & ~mask) | (style & mask);
        return previous;
    }

    // Places the panes (and the bar) in the splitter rectangle.
    void UpdateSplitterLayout()
    {
        T* pT = static_cast<T*>(this);
        if (m_nSinglePane != SPLIT_PANE_NONE) {
            if (::IsWindow(m_hWndPane[m_nSinglePane]))
                ::SetWindowPos(m_hWndPane[m_nSinglePane], nullptr, m_rcSplitter.left, m_rcSplitter.top,
                               m_rcSplitter.right - m_rcSplitter.left, m_rcSplitter.bottom - m_rcSplitter.top,
                               SWP_NOZORDER | SWP_NOACTIVATE);
        } else if (m_xySplitterPos >= 0) {
            // Does nothing for a position of -1, so the panes keep their own places until
            // SetSplitterPos has been called once and has taken effect.
            for (int pane = 0; pane < m_nPanesCount; ++pane) {
                RECT r;
                if (::IsWindow(m_hWndPane[pane]) && GetSplitterPaneRect(pane, &r))
                    ::SetWindowPos(m_hWndPane[pane], nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                   SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
        // On Windows a null window handle would make InvalidateRect repaint every window on the
        // screen.
        if (pT->m_hWnd)
            ::InvalidateRect(pT->m_hWnd, nullptr, TRUE);
    }

    bool GetSplitterBarRect(LPRECT rect) const
    {
        // On false the rectangle is left unwritten, so callers must test the result before they
        // use it.
        if (m_nSinglePane != SPLIT_PANE_NONE || m_xySplitterPos < 0)
            return false;
        *rect = BarAt(m_xySplitterPos);
        return true;
    }
    bool GetSplitterPaneRect(int pane, LPRECT rect) const
    {
        if (m_nSinglePane != SPLIT_PANE_NONE) {
            if (pane != m_nSinglePane)
                return false;
            *rect = m_rcSplitter;
            return true;
        }
        if (m_xySplitterPos < 0)
            return false;
        // The pieces meet without overlap: in a rectangle from 0 to 404 with position 100 and a
        // bar of 4, the left pane is 0 to 100, the bar 100 to 104 and the right pane 104 to 404.
        const RECT bar = BarAt(m_xySplitterPos);
        *rect = m_rcSplitter;
        if (pane == SPLIT_PANE_LEFT) {
            (t_bVertical ? rect->right : rect->bottom) = t_bVertical ? bar.left : bar.top;
        } else if (pane == SPLIT_PANE_RIGHT) {
            (t_bVertical ? rect->left : rect->top) = t_bVertical ? bar.right : bar.bottom;
        } else {
            return false;
        }
        return true;
    }

    // The bar on the face colour (with its raised edges under a client edge), and the face of a
    // pane that has no window.
    void DrawSplitter(HDC dc)
    {
        RECT bar;
        if (GetSplitterBarRect(&bar))
            DrawSplitterBar(dc);
        for (int pane = 0; pane < m_nPanesCount; ++pane)
            if (!m_hWndPane[pane] && (m_nSinglePane == SPLIT_PANE_NONE || m_nSinglePane == pane))
                DrawSplitterPane(dc, pane);
    }
    void DrawSplitterBar(HDC dc)
    {
        RECT bar;
        if (!GetSplitterBarRect(&bar))
            return;
        platform::controls::paint::Fill(dc, bar, COLOR_BTNFACE);
        // With the edge the bar is 4 + 2 = 6 pixels wide: at position 100 the light line is pixel
        // 100 and the dark one pixel 105.
        if (m_cxyBarEdge > 0) {
            const RECT first = t_bVertical ? RECT{bar.left, bar.top, bar.left + 1, bar.bottom}
                                           : RECT{bar.left, bar.top, bar.right, bar.top + 1};
            const RECT last = t_bVertical ? RECT{bar.right - 1, bar.top, bar.right, bar.bottom}
                                          : RECT{bar.left, bar.bottom - 1, bar.right, bar.bottom};
            platform::controls::paint::Fill(dc, first, COLOR_BTNHIGHLIGHT);
            platform::controls::paint::Fill(dc, last, COLOR_BTNSHADOW);
        }
    }
    // An empty pane is filled with the application workspace colour, which sets it apart from the
    // bar.
    void DrawSplitterPane(HDC dc, int pane)
    {
        RECT r;
        if (GetSplitterPaneRect(pane, &r))
            platform::controls::paint::Fill(dc, r, COLOR_APPWORKSPACE);
    }

    // ATL treats a message as finished unless the handler sets handled to FALSE; the handlers do
    // that where later entries of the map or the default processing should still see it.
    BEGIN_MSG_MAP(CSplitterImpl)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_PRINTCLIENT, OnPaint)
    MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
    MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
    MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnLButtonDoubleClick)
    MESSAGE_HANDLER(WM_CAPTURECHANGED, OnCaptureChanged)
    MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
    MESSAGE_HANDLER(WM_SETFOCUS, OnSetFocus)
    MESSAGE_HANDLER(WM_STYLECHANGED, OnStyleChanged)
    END_MSG_MAP()

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        ReadEdge();
        handled = FALSE;
        return 0;
    }
    LRESULT OnStyleChanged(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        ReadEdge();
        handled = FALSE;
        return 0;
    }
    LRESULT OnPaint(UINT message, WPARAM wParam, LPARAM, BOOL&)
    {
        T* pT = static_cast<T*>(this);
        // WM_PRINTCLIENT brings its own device context in wParam, and BeginPaint must not be used
        // for it.
        if (message == WM_PRINTCLIENT) {
            pT->DrawSplitter(reinterpret_cast<HDC>(wParam));
            return 0;
        }
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(pT->m_hWnd, &ps);
        pT->DrawSplitter(dc);
        ::EndPaint(pT->m_hWnd, &ps);
        return 0;
    }
    LRESULT OnSetCursor(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
    {
        T* pT = static_cast<T*>(this);
        POINT point;
        ::GetCursorPos(&point);
        ::ScreenToClient(pT->m_hWnd, &point);
        // The default processing of a child window passes WM_SETCURSOR up to its parent, so wParam
        // is compared to leave the panes' own cursors alone. The message carries no position,
        // hence the call to GetCursorPos.
        if (reinterpret_cast<HWND>(wParam) == pT->m_hWnd && LOWORD(static_cast<DWORD>(lParam)) == HTCLIENT &&
            Interactive() && OnBar(point)) {
            ::SetCursor(m_hCursor);
            return TRUE;
        }
        handled = FALSE;
        return 0;
    }
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL& handled)
    {
        T* pT = static_cast<T*>(this);
        if (!m_dragging || ::GetCapture() != pT->m_hWnd) {
            handled = FALSE;
            return 0;
        }
        // Example: a press at 102 on a bar at 100 gives offset 2, and a pointer at 150 then puts
        // the bar at 148. With the capture held the pointer can leave the window and give a
        // negative value, which Clamp catches.
        const int position = Clamp(Along(lParam) - m_cxyDragOffset);
        if (m_bFullDrag) {
            if (position != m_xySplitterPos)
                pT->SetSplitterPos(position, true);
        } else {
            // Only the outline moves; m_xySplitterPos and the panes wait for the button to be
            // released.
            m_dragPos = position;
            const RECT bar = BarAt(position);
            ::SetWindowPos(m_ghost, HWND_TOP, bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top,
                           SWP_NOACTIVATE);
        }
        return 0;
    }
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& handled)
    {
        T* pT = static_cast<T*>(this);
        const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (!Interactive() || !OnBar(point)) {
            handled = FALSE;
            return 0;
        }
        m_dragging = true;
        m_cxyDragOffset = Along(lParam) - m_xySplitterPos;
        // A release without any movement then puts the bar back where it is.
        m_dragPos = m_xySplitterPos;
        ::SetCapture(pT->m_hWnd);
        if (!m_bFullDrag)
            m_ghost = platform::controls::CreateSplitterGhost(pT->m_hWnd, BarAt(m_xySplitterPos));
        return 0;
    }
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        T* pT = static_cast<T*>(this);
        // Also true for the release after a double click, whose second press starts no drag.
        if (!m_dragging) {
            handled = FALSE;
            return 0;
        }
        const int position = m_dragPos;
        EndDrag();
        // A live drag has already moved the bar with each mouse message and leaves m_dragPos at
        // its starting value, so it must not be applied.
        if (!m_bFullDrag)
            pT->SetSplitterPos(position, true);
        return 0;
    }
    LRESULT OnLButtonDoubleClick(UINT, WPARAM, LPARAM lParam, BOOL& handled)
    {
        T* pT = static_cast<T*>(this);
        const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (!Interactive() || !OnBar(point)) {
            handled = FALSE;
            return 0;
        }
        // -1 asks for the middle. The first click of the pair has already begun and ended a drag
        // of its own.
        pT->SetSplitterPos(-1, true);
        return 0;
    }
    LRESULT OnCaptureChanged(UINT, WPARAM, LPARAM lParam, BOOL& handled)
    {
        T* pT = static_cast<T*>(this);
        // Another window has taken the mouse, so no button release will come to end the drag. An
        // outline drag is dropped without moving the bar.
        if (m_dragging && reinterpret_cast<HWND>(lParam) != pT->m_hWnd)
            EndDrag();
        handled = FALSE;
        return 0;
    }
    LRESULT OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& handled)
    {
        // Escape ends a drag where it started.
        if (m_dragging && wParam == static_cast<WPARAM>(VK_ESCAPE)) {
            const int start = m_xySplitterPos;
            EndDrag();
            static_cast<T*>(this)->SetSplitterPos(start, true);
            return 0;
        }
        handled = FALSE;
        return 0;
    }
    LRESULT OnSetFocus(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        // A destroyed or hidden pane cannot take the focus; the splitter then keeps it.
        if (m_nDefActivePane != SPLIT_PANE_NONE && ::IsWindow(m_hWndPane[m_nDefActivePane]) &&
            ::IsWindowVisible(m_hWndPane[m_nDefActivePane])) {
            ::SetFocus(m_hWndPane[m_nDefActivePane]);
            return 0;
        }
        handled = FALSE;
        return 0;
    }

private:
    // Not -1, because -1 is a request that can be pending: the middle.
    static constexpr int kNoPending = -2;

    int BarWidth() const { return m_cxySplitBar + m_cxyBarEdge; }
    int Extent() const
    {
        return t_bVertical ? m_rcSplitter.right - m_rcSplitter.left : m_rcSplitter.bottom - m_rcSplitter.top;
    }
    int Clamp(int position) const
    {
        // With an extent of 404, a bar of 4 and a minimum of 50 the range is 50 to 350. At an
        // extent of 80 both minimums do not fit, high becomes 50 and the left or top pane gets its
        // 50 pixels. The bounds must not cross, since std::clamp is undefined for low above high.
        const int high = std::max(m_cxyMin, Extent() - BarWidth() - m_cxyMin);
        return std::clamp(position, std::min(m_cxyMin, high), high);
    }
    int PositionToProportional(int position) const
    {
        const int room = Extent() - BarWidth();
        // Multiplied in 64 bits, since a 32-bit int overflows for positions above 214748.
        return room > 0 ? static_cast<int>(static_cast<long long>(position) * m_nPropMax / room) : 0;
    }
    int ProportionalToPosition() const
    {
        const int room = Extent() - BarWidth();
        // The division cuts, so the way back can be a pixel short: position 100 of 300 is stored
        // as 3333 and comes back as 99.
        return room > 0 ? static_cast<int>(static_cast<long long>(m_nProportionalPos) * room / m_nPropMax) : 0;
    }
    RECT BarAt(int position) const
    {
        RECT bar = m_rcSplitter;
        if (t_bVertical) {
            bar.left = m_rcSplitter.left + position;
            bar.right = bar.left + BarWidth();
        } else {
            bar.top = m_rcSplitter.top + position;
            bar.bottom = bar.top + BarWidth();
        }
        return bar;
    }
    bool OnBar(POINT point) const
    {
        RECT bar;
        return GetSplitterBarRect(&bar) && PtInRect(&bar, point);
    }
    bool Interactive() const { return !(m_dwExtendedStyle & SPLIT_NONINTERACTIVE) && m_nSinglePane == SPLIT_PANE_NONE; }
    int Along(LPARAM lParam) const
    {
        // Measured from the splitter rectangle, as m_xySplitterPos is: with the rectangle starting
        // at 10, a pointer at 112 gives 102.
        return (t_bVertical ? GET_X_LPARAM(lParam) - m_rcSplitter.left : GET_Y_LPARAM(lParam) - m_rcSplitter.top);
    }
    void ReadEdge()
    {
        T* pT = static_cast<T*>(this);
        const auto exStyle = static_cast<DWORD>(::GetWindowLongW(pT->m_hWnd, GWL_EXSTYLE));
        m_cxyBarEdge = (exStyle & WS_EX_CLIENTEDGE) ? 2 : 0;
    }
    void EndDrag()
    {
        T* pT = static_cast<T*>(this);
        // Cleared first because ReleaseCapture sends WM_CAPTURECHANGED before it returns, and
        // OnCaptureChanged would otherwise call EndDrag again.
        m_dragging = false;
        if (m_ghost) {
            HWND ghost = m_ghost;
            m_ghost = nullptr;
            ::DestroyWindow(ghost);
        }
        if (::GetCapture() == pT->m_hWnd)
            ::ReleaseCapture();
    }

    bool m_dragging = false;
    // Where the outline stands; used for the new bar position when the button is released.
    int m_dragPos = 0;
    HWND m_ghost = nullptr;
    int m_pendingPos = kNoPending;
    // Size of the right or bottom pane at the last SetSplitterPos, -1 before it.
    int m_rightSize = -1;
};

template <class T, bool t_bVertical = true>
class CSplitterWindowImpl : public ATL::CWindowImpl<T>, public CSplitterImpl<T, t_bVertical> {
public:
    // Without CS_DBLCLKS Windows sends a second WM_LBUTTONDOWN in place of WM_LBUTTONDBLCLK, and
    // the double click on the bar would go unnoticed.
    DECLARE_WND_CLASS_EX(L"WTL_SplitterWindow", CS_DBLCLKS, COLOR_WINDOW)

    using Base = CSplitterImpl<T, t_bVertical>;

    BEGIN_MSG_MAP(CSplitterWindowImpl)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    CHAIN_MSG_MAP(Base)
    MESSAGE_HANDLER(WM_COMMAND, OnForward)
    MESSAGE_HANDLER(WM_NOTIFY, OnForward)
    END_MSG_MAP()

    // The panes cover the rest: only the bar is painted.
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnSize(UINT, WPARAM wParam, LPARAM, BOOL& handled)
    {
        // Skipping the minimised size keeps the old rectangle, so the bar is not clamped into a
        // window with no room.
        if (wParam != 1) // not minimised
            this->SetSplitterRect();
        handled = FALSE;
        return 1;
    }
    LRESULT OnForward(UINT message, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        HWND parent = ::GetParent(this->m_hWnd);
        // Sent, not posted, so the parent's answer goes back to the control in the pane that is
        // waiting for it.
        return parent ? ::SendMessageW(parent, message, wParam, lParam) : 0;
    }
};

template <bool t_bVertical = true>
class CSplitterWindowT : public CSplitterWindowImpl<CSplitterWindowT<t_bVertical>, t_bVertical> {
public:
    DECLARE_WND_CLASS_EX(L"WTL_SplitterWindow", CS_DBLCLKS, COLOR_WINDOW)
};

using CSplitterWindow = CSplitterWindowT<true>;

} // namespace WTL
