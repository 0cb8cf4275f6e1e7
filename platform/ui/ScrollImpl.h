// The scrolling mix-in of the WTL kind: a scroll offset over a scrollable extent, with line and
// page steps, the window scroll bars kept in step, scrolling on WM_VSCROLL, WM_HSCROLL and the mouse
// wheel (three lines a notch), children moved along and the uncovered area erased, and painting
// through T::DoPaint with the viewport moved by the offset.
#pragma once

#include "platform/ui/AtlWindow.h"
#include "platform/ui/ScrollBars.h"

#include <algorithm>

namespace WTL {

// Extended scroll styles.
constexpr DWORD SCRL_SCROLLCHILDREN = 0x00000001;
// Has effect through SetScrollExtendedStyle, which turns it into SW_ERASE for later scrolls.
constexpr DWORD SCRL_ERASEBACKGROUND = 0x00000002;

// T derives from this class, supplies m_hWnd and hides DoPaint with its own. Scroll messages and
// the ScrollLine and ScrollPage calls go through DoScroll to SetScrollOffset, the place that
// clamps the offset, sets the bars and moves the picture. T has to pass its messages to this map
// and give an extent with SetScrollSize; until then the extent is zero and every offset clamps to
// 0.
template <class T> class CScrollImpl {
public:
    enum { uSCROLL_FLAGS = SW_INVALIDATE };

    // The lines a wheel notch scrolls.
    static constexpr int kWheelLines = 3;

    // Replaces the whole style rather than adding to it. The scroll flags are worked out here
    // once, and SW_INVALIDATE stays in them whatever the style.
    DWORD SetScrollExtendedStyle(DWORD style)
    {
        const DWORD previous = m_dwExtendedStyle;
        m_dwExtendedStyle = style;
        m_uScrollFlags = uSCROLL_FLAGS | ((style & SCRL_SCROLLCHILDREN) ? SW_SCROLLCHILDREN : 0) |
                         ((style & SCRL_ERASEBACKGROUND) ? SW_ERASE : 0);
        return previous;
    }

    // Scrolls to the offset, kept inside the extent.
    void SetScrollOffset(int x, int y, BOOL redraw = TRUE)
    {
        T* pT = static_cast<T*>(this);
        // With an extent of 500 and a client size of 200 the offset runs from 0 to 300. When the
        // content fits, the upper limit is 0.
        x = std::clamp(x, 0, std::max<int>(0, m_sizeAll.cx - m_sizeClient.cx));
        y = std::clamp(y, 0, std::max<int>(0, m_sizeAll.cy - m_sizeClient.cy));
        // Old less new, since the picture moves against the offset: going from 0 to 30 scrolls it
        // by -30.
        const int dx = m_ptOffset.x - x;
        const int dy = m_ptOffset.y - y;
        // Stored before the bars are set, because a bar that appears or goes can resize the client
        // area, and OnSize then calls back in here with m_ptOffset. That inner call must start
        // from the new offset.
        m_ptOffset = POINT{x, y};
        SetBar(SB_HORZ, m_sizeAll.cx, m_sizeClient.cx, x, redraw);
        SetBar(SB_VERT, m_sizeAll.cy, m_sizeClient.cy, y, redraw);
        // Without redraw the picture and the children still move but nothing is invalidated, so
        // the caller has to see to the uncovered part.
        if ((dx || dy) && pT->m_hWnd)
            ::ScrollWindowEx(pT->m_hWnd, dx, dy, nullptr, nullptr, nullptr, nullptr,
                             redraw ? m_uScrollFlags : (m_uScrollFlags & SW_SCROLLCHILDREN));
    }
    void SetScrollOffset(POINT offset, BOOL redraw = TRUE) { SetScrollOffset(offset.x, offset.y, redraw); }
    void GetScrollOffset(POINT& offset) const { offset = m_ptOffset; }

    // A new extent; with resetOffset the view goes back to its top-left corner. The line and page
    // steps return to their defaults (a hundredth and a tenth of the extent).
    void SetScrollSize(int cx, int cy, BOOL redraw = TRUE, bool resetOffset = true)
    {
        T* pT = static_cast<T*>(this);
        m_sizeAll = SIZE{std::max(cx, 0), std::max(cy, 0)};
        // Before the window exists just the extent is stored; the client size then comes with a
        // later WM_SIZE or call.
        if (pT->m_hWnd) {
            RECT client;
            ::GetClientRect(pT->m_hWnd, &client);
            m_sizeClient = SIZE{client.right, client.bottom};
        }
        // Zero asks for the defaults, which are taken from m_sizeAll, so the new extent must
        // already be set.
        SetScrollLine(0, 0);
        SetScrollPage(0, 0);
        if (resetOffset) {
            // Scrolling by the old offset takes moved children back to their unscrolled places: an
            // offset of 40 down moves them 40 down again. Setting the offset to zero alone would
            // leave them displaced.
            const POINT old = m_ptOffset;
            m_ptOffset = POINT{};
            if (pT->m_hWnd && (old.x || old.y))
                ::ScrollWindowEx(pT->m_hWnd, old.x, old.y, nullptr, nullptr, nullptr, nullptr,
                                 m_uScrollFlags & SW_SCROLLCHILDREN);
        }
        SetScrollOffset(m_ptOffset, FALSE);
        // The bars may have changed the client area.
        if (pT->m_hWnd) {
            RECT client;
            ::GetClientRect(pT->m_hWnd, &client);
            m_sizeClient = SIZE{client.right, client.bottom};
            // Repeats the clamping and the bar pages with the final client size; a horizontal bar
            // that has just appeared, for example, leaves less height and so a longer vertical
            // way.
            SetScrollOffset(m_ptOffset, FALSE);
            // Makes up for the scrolls above, which invalidate nothing themselves.
            if (redraw)
                ::InvalidateRect(pT->m_hWnd, nullptr, TRUE);
        }
    }
    void SetScrollSize(SIZE size, BOOL redraw = TRUE, bool resetOffset = true)
    {
        SetScrollSize(size.cx, size.cy, redraw, resetOffset);
    }
    void GetScrollSize(SIZE& size) const { size = m_sizeAll; }

    void SetScrollLine(int cx, int cy)
    {
        // An extent of 1000 gives a line of 10; one of 50 would give 0, so the step is kept at 1
        // or more and a line action can always move.
        m_sizeLine.cx = cx > 0 ? cx : std::max<LONG>(m_sizeAll.cx / 100, 1);
        m_sizeLine.cy = cy > 0 ? cy : std::max<LONG>(m_sizeAll.cy / 100, 1);
    }
    void GetScrollLine(SIZE& size) const { size = m_sizeLine; }
    void SetScrollPage(int cx, int cy)
    {
        m_sizePage.cx = cx > 0 ? cx : std::max<LONG>(m_sizeAll.cx / 10, 1);
        m_sizePage.cy = cy > 0 ? cy : std::max<LONG>(m_sizeAll.cy / 10, 1);
    }
    void GetScrollPage(SIZE& size) const { size = m_sizePage; }

    void ScrollLineDown() { DoScroll(SB_VERT, SB_LINEDOWN); }
    void ScrollLineUp() { DoScroll(SB_VERT, SB_LINEUP); }
    void ScrollPageDown() { DoScroll(SB_VERT, SB_PAGEDOWN); }
    void ScrollPageUp() { DoScroll(SB_VERT, SB_PAGEUP); }
    void ScrollTop() { DoScroll(SB_VERT, SB_TOP); }
    void ScrollBottom() { DoScroll(SB_VERT, SB_BOTTOM); }

    // One scroll action on a bar.
    void DoScroll(int bar, int code, int thumb = 0)
    {
        const bool vertical = bar == SB_VERT;
        const int offset = vertical ? m_ptOffset.y : m_ptOffset.x;
        const int line = vertical ? m_sizeLine.cy : m_sizeLine.cx;
        const int page = vertical ? m_sizePage.cy : m_sizePage.cx;
        const int all = vertical ? m_sizeAll.cy : m_sizeAll.cx;
        const int client = vertical ? m_sizeClient.cy : m_sizeClient.cx;
        int target = offset;
        switch (code) {
        case SB_TOP:
            target = 0;
            break;
        case SB_BOTTOM:
            // Negative when the content is smaller than the client area; the clamping makes it 0.
            target = all - client;
            break;
        case SB_LINEUP:
            target = offset - line;
            break;
        case SB_LINEDOWN:
            target = offset + line;
            break;
        case SB_PAGEUP:
            target = offset - page;
            break;
        case SB_PAGEDOWN:
            target = offset + page;
            break;
        // Both codes are followed, so the view moves while the thumb is dragged as well as when it
        // is let go.
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            target = thumb;
            break;
        default:
            // Other codes, such as SB_ENDSCROLL, carry no target and must not move the view.
            return;
        }
        if (vertical)
            SetScrollOffset(m_ptOffset.x, target);
        else
            SetScrollOffset(target, m_ptOffset.y);
    }

    // The view's own painting, in content coordinates.
    void DoPaint(HDC) {}

    BEGIN_MSG_MAP(CScrollImpl)
    MESSAGE_HANDLER(WM_VSCROLL, OnVScroll)
    MESSAGE_HANDLER(WM_HSCROLL, OnHScroll)
    MESSAGE_HANDLER(WM_MOUSEWHEEL, OnMouseWheel)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_PRINTCLIENT, OnPaint)
    END_MSG_MAP()

    LRESULT OnVScroll(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
    {
        // A nonzero lParam is the handle of a scroll bar control, not this window's own bar, so
        // the message is left to other handlers.
        if (lParam) {
            handled = FALSE;
            return 0;
        }
        DoScroll(SB_VERT, LOWORD(static_cast<DWORD>(wParam)), static_cast<SHORT>(HIWORD(static_cast<DWORD>(wParam))));
        return 0;
    }
    LRESULT OnHScroll(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
    {
        if (lParam) {
            handled = FALSE;
            return 0;
        }
        DoScroll(SB_HORZ, LOWORD(static_cast<DWORD>(wParam)), static_cast<SHORT>(HIWORD(static_cast<DWORD>(wParam))));
        return 0;
    }
    LRESULT OnMouseWheel(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        // Fine wheels send less than a notch at a time, so the rest is kept. Three deltas of 50
        // make 150: one notch, with 30 left over. Division rounds toward zero, so the other
        // direction works alike.
        m_zDelta += GET_WHEEL_DELTA_WPARAM(wParam);
        const int notches = m_zDelta / WHEEL_DELTA;
        m_zDelta %= WHEEL_DELTA;
        // The wheel moves the view sideways when the height fits.
        const bool vertical = m_sizeAll.cy > m_sizeClient.cy;
        for (int i = 0; i < std::abs(notches) * kWheelLines; ++i)
            DoScroll(vertical ? SB_VERT : SB_HORZ, notches > 0 ? SB_LINEUP : SB_LINEDOWN);
        return 0;
    }
    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL& handled)
    {
        m_sizeClient = SIZE{LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam))};
        // A larger client area lowers the highest offset: with extent 500 and offset 300, growing
        // from 200 to 350 brings the offset to 150.
        SetScrollOffset(m_ptOffset, FALSE);
        // Lets T's other handlers see WM_SIZE as well.
        handled = FALSE;
        return 0;
    }
    LRESULT OnPaint(UINT message, WPARAM wParam, LPARAM, BOOL&)
    {
        T* pT = static_cast<T*>(this);
        // Here the sender supplies the device context in wParam, so BeginPaint is not called. The
        // origin is shifted from where the sender had it and put back afterwards.
        if (message == WM_PRINTCLIENT || wParam) {
            auto dc = reinterpret_cast<HDC>(wParam);
            POINT previous;
            ::OffsetViewportOrgEx(dc, -m_ptOffset.x, -m_ptOffset.y, &previous);
            pT->DoPaint(dc);
            ::SetViewportOrgEx(dc, previous.x, previous.y, nullptr);
            return 0;
        }
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(pT->m_hWnd, &ps);
        ::SetViewportOrgEx(dc, -m_ptOffset.x, -m_ptOffset.y, nullptr);
        // DoPaint is not virtual; the call through pT is what reaches T's version. With an offset
        // of 40 down, content row 40 lands on client row 0.
        pT->DoPaint(dc);
        ::EndPaint(pT->m_hWnd, &ps);
        return 0;
    }

    // The content point shown at the client area's top-left corner.
    POINT m_ptOffset{};
    SIZE m_sizeAll{};
    SIZE m_sizeLine{1, 1};
    SIZE m_sizePage{1, 1};
    // A kept copy of the client size, which the limits depend on; OnSize and SetScrollSize renew
    // it.
    SIZE m_sizeClient{};
    // The wheel movement not yet used, less than one notch either way.
    int m_zDelta = 0;
    UINT m_uScrollFlags = uSCROLL_FLAGS;
    DWORD m_dwExtendedStyle = 0;

private:
    void SetBar(int bar, int all, int client, int position, BOOL redraw)
    {
        T* pT = static_cast<T*>(this);
        if (!pT->m_hWnd)
            return;
        SCROLLINFO info;
        info.fMask = SIF_PAGE | SIF_RANGE | SIF_POS;
        info.nMin = 0;
        // The maximum is inclusive. An extent of 500 with client size 200 gives 0 to 499 and page
        // 200, so SetScrollInfo's highest position is 300, the same limit as in SetScrollOffset.
        // At client size 500 the bar hides.
        info.nMax = std::max(all - 1, 0);
        info.nPage = static_cast<UINT>(std::max(client, 0));
        info.nPos = position;
        ::SetScrollInfo(pT->m_hWnd, bar, &info, redraw);
    }
};

} // namespace WTL
