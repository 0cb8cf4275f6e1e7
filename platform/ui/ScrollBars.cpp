// Window scroll bars and the scrolling of a client area.
#include "platform/ui/ScrollBars.h"

#include "platform/ui/Painting.h"
#include "platform/ui/UiInternals.h"
#include "platform/ui/WindowManager.h"
#include "platform/win32/ErrorMessages.h"
#include "platform/win32/KernelInternals.h"

#include <algorithm>
#include <cstring>

using namespace platform;
using platform::kernel::Lock;
using platform::window::WindowRecord;
namespace state = platform::ui::state;
namespace paint = platform::ui::paint;

namespace {

// Every value other than SB_VERT gives WS_HSCROLL, so callers check the bar first.
DWORD StyleOf(int bar)
{
    return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
}

int Clamp(const state::ScrollBarState& s, int pos)
{
    const int top = s.max - std::max(static_cast<int>(s.page) - 1, 0);
    return std::max(s.min, std::min(pos, std::max(top, s.min)));
}

// A bar is needed while some of the range lies outside the page. For 0 to 99, page 99 still needs
// one and page 100 does not; page 0 counts as no page, so any range of more than one value needs a
// bar.
bool Needed(const state::ScrollBarState& s)
{
    return s.max > s.min && (s.page == 0 || static_cast<int>(s.page) <= s.max - s.min);
}

// Shows or hides the bar as its state needs; the frame change gives the window its new client size.
void ApplyVisibility(HWND window, int bar, bool show)
{
    // Stays false when the style bit is already right, so no frame change is sent. That matters
    // because a frame change can bring WM_SIZE, whose handler may set the scroll info again and
    // come back here.
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(Lock());
        WindowRecord* record = window::FindLocked(window);
        if (!record)
            return;
        const DWORD flag = StyleOf(bar);
        const bool shown = (record->style & flag) != 0;
        if (shown != show) {
            if (show)
                record->style |= flag;
            else
                record->style &= ~flag;
            changed = true;
        }
    }
    // Called after the lock's scope has ended, since the resulting messages may lead to code that
    // takes the same mutex.
    if (changed)
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void RedrawFrame(HWND window)
{
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
}

// The bar also serves as the index into ui->bars, so this check has to come before each such
// access. SB_BOTH is refused here; ShowScrollBar handles it separately.
bool ValidBar(int bar)
{
    return bar == SB_HORZ || bar == SB_VERT;
}

RECT ToRect(const cairo_rectangle_int_t& r)
{
    return RECT{r.x, r.y, r.x + r.width, r.y + r.height};
}

} // namespace

int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw)
{
    if (!info || !ValidBar(bar))
        return 0;
    // Both results are carried out of the locked block, because ApplyVisibility takes the lock
    // itself and a std::mutex must not be locked twice by one thread.
    int pos;
    bool show;
    {
        std::lock_guard<std::mutex> lock(Lock());
        state::UiWindow* ui = state::FindLocked(window);
        if (!ui) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        state::ScrollBarState& s = ui->bars[bar];
        // The order is range, page, position, as each step is limited by the values before it. A
        // maximum below the minimum is raised to it: 10 to 5 becomes 10 to 10.
        if (info->fMask & SIF_RANGE) {
            s.min = info->nMin;
            s.max = std::max(info->nMax, info->nMin);
        }
        // The page is at most the number of values in the range: for 0 to 9, a page of 50 is
        // stored as 10.
        if (info->fMask & SIF_PAGE)
            s.page = std::min<UINT>(info->nPage, static_cast<UINT>(s.max - s.min + 1));
        if (info->fMask & SIF_POS)
            s.pos = info->nPos;
        // Clamped on every call, not just with SIF_POS, because a new range or page can strand the
        // old position. At position 90 with page 10, a range cut to 0 to 49 moves it to 40.
        s.pos = Clamp(s, s.pos);
        s.disabledNoScroll = (info->fMask & SIF_DISABLENOSCROLL) != 0;
        pos = s.pos;
        show = Needed(s) || s.disabledNoScroll;
    }
    // A call that sets just the position leaves the bar's visibility as it is.
    if (info->fMask & (SIF_RANGE | SIF_PAGE))
        ApplyVisibility(window, bar, show);
    if (redraw)
        RedrawFrame(window);
    return pos;
}

// Writes just the fields named in fMask and leaves the others as the caller had them. They are
// read under one lock, so they belong to the same state.
BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info)
{
    if (!info || !ValidBar(bar))
        return FALSE;
    std::lock_guard<std::mutex> lock(Lock());
    state::UiWindow* ui = state::FindLocked(window);
    if (!ui)
        return FALSE;
    const state::ScrollBarState& s = ui->bars[bar];
    if (info->fMask & SIF_RANGE) {
        info->nMin = s.min;
        info->nMax = s.max;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = s.page;
    if (info->fMask & SIF_POS)
        info->nPos = s.pos;
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = s.track;
    return TRUE;
}

// The old position has to be read before the new one is stored. The new one passes through the
// clamping in SetScrollInfo, so the stored value can differ from position.
int SetScrollPos(HWND window, int bar, int position, BOOL redraw)
{
    int previous = GetScrollPos(window, bar);
    SCROLLINFO info;
    info.fMask = SIF_POS;
    info.nPos = position;
    SetScrollInfo(window, bar, &info, redraw);
    return previous;
}

int GetScrollPos(HWND window, int bar)
{
    SCROLLINFO info;
    info.fMask = SIF_POS;
    return GetScrollInfo(window, bar, &info) ? info.nPos : 0;
}

// The page is left as it was; the position is clamped to the new range. The result tells whether
// the window exists.
BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw)
{
    SCROLLINFO info;
    info.fMask = SIF_RANGE;
    info.nMin = minimum;
    info.nMax = maximum;
    SetScrollInfo(window, bar, &info, redraw);
    return IsWindow(window);
}

BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum)
{
    SCROLLINFO info;
    info.fMask = SIF_RANGE;
    if (!GetScrollInfo(window, bar, &info))
        return FALSE;
    if (minimum)
        *minimum = info.nMin;
    if (maximum)
        *maximum = info.nMax;
    return TRUE;
}

// Changes the style bit but not the stored range, page or position. The next SetScrollInfo with a
// range or page decides the visibility afresh.
BOOL ShowScrollBar(HWND window, int bar, BOOL show)
{
    if (!IsWindow(window))
        return FALSE;
    if (bar == SB_BOTH) {
        ApplyVisibility(window, SB_HORZ, show != 0);
        ApplyVisibility(window, SB_VERT, show != 0);
    } else if (ValidBar(bar)) {
        ApplyVisibility(window, bar, show != 0);
    } else {
        return FALSE;
    }
    return TRUE;
}

int ScrollWindowEx(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN region, LPRECT update,
                   UINT flags)
{
    if (region) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return RGN_ERROR;
    }
    RECT client;
    if (!GetClientRect(window, &client))
        return RGN_ERROR;
    // The area is what lies in scroll, clip and the client area together; nothing outside it is
    // drawn on.
    const RECT moving = scroll ? *scroll : client;
    const RECT limit = clip ? *clip : client;
    RECT area;
    IntersectRect(&area, &moving, &limit);
    IntersectRect(&area, &area, &client);
    // The uncovered part: the area less where its picture went.
    RECT moved = area;
    OffsetRect(&moved, dx, dy);
    cairo_rectangle_int_t a{area.left, area.top, area.right - area.left, area.bottom - area.top};
    cairo_rectangle_int_t m{moved.left, moved.top, moved.right - moved.left, moved.bottom - moved.top};
    // For an area of 100 by 80 and dy = -10, the picture goes to rows -10 to 70, which leaves rows
    // 70 to 80 uncovered.
    cairo_region_t* uncovered = cairo_region_create_rectangle(&a);
    cairo_region_subtract_rectangle(uncovered, &m);

    // The picture itself, where the window has one that keeps it.
    HDC dc = GetDC(window);
    if (dc && (dx || dy) && !IsRectEmpty(&area)) {
        // The picture goes through a bitmap of its own because source and target usually overlap
        // in the window.
        HDC copy = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, area.right - area.left, area.bottom - area.top);
        HGDIOBJ old = SelectObject(copy, bitmap);
        BitBlt(copy, 0, 0, area.right - area.left, area.bottom - area.top, dc, area.left, area.top, SRCCOPY);
        RECT target;
        // The part that would land outside the area is cut off. In the example above the target is
        // rows 0 to 70, read from row 0 - (-10) = 10 of the copy.
        IntersectRect(&target, &moved, &area);
        if (!IsRectEmpty(&target))
            BitBlt(dc, target.left, target.top, target.right - target.left, target.bottom - target.top, copy,
                   target.left - moved.left, target.top - moved.top, SRCCOPY);
        SelectObject(copy, old);
        DeleteObject(bitmap);
        DeleteDC(copy);
    }
    if (dc)
        ReleaseDC(window, dc);

    // The children's places are gathered under the lock and the moves made after it is released.
    // With scroll given, a child that overlaps it even partly moves as a whole.
    std::vector<std::pair<HWND, RECT>> children;
    if (flags & SW_SCROLLCHILDREN) {
        std::lock_guard<std::mutex> lock(Lock());
        if (const WindowRecord* record = window::FindLocked(window))
            for (HWND child : record->children)
                if (const WindowRecord* c = window::FindLocked(child)) {
                    RECT overlap;
                    if (!scroll || IntersectRect(&overlap, &c->rect, scroll))
                        children.emplace_back(child, c->rect);
                }
    }
    for (auto& [child, r] : children)
        SetWindowPos(child, nullptr, r.left + dx, r.top + dy, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    {
        std::lock_guard<std::mutex> lock(Lock());
        // Looked up again, because the lock was free in between and the window may have been
        // destroyed.
        WindowRecord* record = window::FindLocked(window);
        state::UiWindow* ui = state::FindLocked(window);
        if (!record || !ui) {
            cairo_region_destroy(uncovered);
            return RGN_ERROR;
        }
        // What was due inside the area moves with the picture.
        const RECT nc = window::ClientAreaLocked(*record);
        // The update region counts from the window's corner, the area from the client area's, so
        // nc's corner is added.
        cairo_rectangle_int_t inWindow{a.x + nc.left, a.y + nc.top, a.width, a.height};
        cairo_region_t* inside = cairo_region_copy(ui->update);
        cairo_region_intersect_rectangle(inside, &inWindow);
        // The pending part is cut out, shifted, clipped to the area and put back; otherwise old
        // content would arrive at its new place without being repainted. The uncovered part is
        // added afterwards, so that it is not shifted too.
        cairo_region_subtract_rectangle(ui->update, &inWindow);
        cairo_region_translate(inside, dx, dy);
        cairo_region_intersect_rectangle(inside, &inWindow);
        cairo_region_union(ui->update, inside);
        cairo_region_destroy(inside);
        if (flags & SW_INVALIDATE) {
            cairo_region_t* part = cairo_region_copy(uncovered);
            cairo_region_translate(part, nc.left, nc.top);
            paint::InvalidateLocked(window, part, (flags & SW_ERASE) != 0, false, 1);
            cairo_region_destroy(part);
        }
        paint::RefreshLocked(window, false);
    }
    int kind = NULLREGION;
    // Scrolling along one axis leaves one strip. Along both it leaves an L of several rectangles,
    // and update then receives the box around them, which can be the whole area.
    if (!cairo_region_is_empty(uncovered))
        kind = cairo_region_num_rectangles(uncovered) == 1 ? SIMPLEREGION : COMPLEXREGION;
    if (update) {
        cairo_rectangle_int_t e;
        cairo_region_get_extents(uncovered, &e);
        *update = cairo_region_is_empty(uncovered) ? RECT{} : ToRect(e);
    }
    cairo_region_destroy(uncovered);
    return kind;
}
