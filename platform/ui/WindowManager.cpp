// Showing, placing and enabling windows, the keyboard focus, the mouse capture, the cursor, hit
// testing, and the default handling of the user interface's messages.
#include "platform/ui/WindowManager.h"

#include "platform/ui/GdiInternals.h"
#include "platform/ui/Painting.h"
#include "platform/ui/UiInternals.h"
#include "platform/win32/ErrorMessages.h"
#include "platform/win32/KernelInternals.h"
#include "platform/win32/Threads.h"

#include <algorithm>
#include <map>

using namespace platform;
using platform::kernel::Lock;
using platform::window::WindowRecord;
namespace state = platform::ui::state;
namespace paint = platform::ui::paint;

namespace {

// Changes window records and the focus, capture and cursor state under the kernel lock, then sends
// the resulting messages after releasing it, because handlers call back into these functions and
// the lock is not recursive. ShowWindow, MoveWindow and BringWindowToTop all lead to SetWindowPos,
// which writes the record, requests painting and reports top-level windows to the observer. The
// Events object, installed during static initialisation, adds the default message handling and the
// clean-up when a window goes. Window lists are copied before messages are sent, and records are
// looked up again afterwards, since a handler may destroy windows.
std::map<DWORD, HWND>& Focus()
{
    static auto* focus = new std::map<DWORD, HWND>;
    return *focus;
}

// There is one capture and one cursor for the whole process, while the focus is kept per thread.
// Both are read and written under the kernel lock.
HWND g_capture = nullptr;
HCURSOR g_cursor = nullptr;
platform::ui::live::Observer* g_observer = nullptr;

// Expects the kernel lock to be held. Callers copy what they need from the record before they
// release it.
WindowRecord* Find(HWND window)
{
    return window::FindLocked(window);
}

// A message-only window can also lack a parent, so it is ruled out separately.
bool IsTopLevelLocked(HWND window)
{
    const WindowRecord* record = Find(window);
    return record && !record->parent && !record->messageOnly;
}

// Whether an ancestor of the window is being destroyed: the window goes with it, and what it
// covered of its parent needs no painting.
bool AncestorDestroyingLocked(const WindowRecord& record)
{
    // Climbs until a parent is no longer found, which ends the walk above a top-level window.
    for (const WindowRecord* r = Find(record.parent); r; r = Find(r->parent))
        if (r->destroying)
            return true;
    return false;
}

// Does nothing for child or unknown windows. The lock is released before the call, so that the
// observer can ask for the window's rectangle or text.
void TellObserver(HWND window)
{
    bool top;
    {
        std::lock_guard<std::mutex> lock(Lock());
        top = IsTopLevelLocked(window);
    }
    if (top && g_observer)
        g_observer->TopLevelChanged(window);
}

// Returns the live list, whose order is the z-order with the topmost window first. Expects the
// lock to be held and, for a child, its parent to be in the table.
window::WindowList* SiblingsLocked(const WindowRecord& record)
{
    if (record.parent)
        return &Find(record.parent)->children;
    return &window::TopLevelWindowsLocked();
}

// Moves the window among its siblings and tells whether its index changed; the window must be in
// the table. With A, B, C, placing C after A moves it from index 2 to 1 and gives true; placing B
// after A leaves it at 1 and gives false, which spares a repaint.
bool Reorder(HWND window, HWND after)
{
    WindowRecord* record = Find(window);
    window::WindowList* siblings = SiblingsLocked(*record);
    auto it = std::find(siblings->begin(), siblings->end(), window);
    if (it == siblings->end())
        return false;
    const auto oldIndex = it - siblings->begin();
    siblings->erase(it);
    // The topmost handles act like HWND_TOP: there is no separate band of topmost windows.
    if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        siblings->insert(siblings->begin(), window);
    } else if (after == HWND_BOTTOM) {
        siblings->push_back(window);
    } else {
        auto place = std::find(siblings->begin(), siblings->end(), after);
        // The handle is no sibling, or is the window itself, which was just taken out: the window
        // returns to its old index, still a valid position after the erase.
        if (place == siblings->end())
            siblings->insert(siblings->begin() + oldIndex, window);
        else
            siblings->insert(place + 1, window);
    }
    return std::find(siblings->begin(), siblings->end(), window) - siblings->begin() != oldIndex;
}

// The deepest window at the screen point under parent (whose client area holds it).
HWND ChildAt(HWND parent, POINT point)
{
    std::vector<HWND> children;
    {
        // The children are copied because the WM_NCHITTEST sent below runs handlers that may
        // change the list.
        std::lock_guard<std::mutex> lock(Lock());
        const WindowRecord* record = Find(parent);
        if (!record)
            return parent;
        const POINT origin = window::ClientOriginLocked(*record);
        const RECT client = window::ClientAreaLocked(*record);
        const RECT area{origin.x, origin.y, origin.x + client.right - client.left,
                        origin.y + client.bottom - client.top};
        if (!PtInRect(&area, point))
            return parent;
        children.assign(record->children.begin(), record->children.end());
    }
    // Topmost first, so the first child that accepts the point wins over those it covers.
    for (HWND child : children) {
        RECT r;
        {
            std::lock_guard<std::mutex> lock(Lock());
            const WindowRecord* c = Find(child);
            // Looked up anew, as a handler of an earlier sibling may have destroyed this child.
            // Hidden and disabled children leave the point to siblings behind them or to the
            // parent.
            if (!c || !(c->style & WS_VISIBLE) || (c->style & WS_DISABLED))
                continue;
            const POINT origin = window::WindowOriginLocked(*c);
            r = RECT{origin.x, origin.y, origin.x + c->rect.right - c->rect.left,
                     origin.y + c->rect.bottom - c->rect.top};
        }
        if (!PtInRect(&r, point))
            continue;
        if (SendMessageW(child, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y)) == HTTRANSPARENT)
            continue;
        // The search goes down and does not come back: if no grandchild takes the point, the child
        // itself is the answer.
        return ChildAt(child, point);
    }
    return parent;
}

LRESULT HitTest(HWND window, POINT point)
{
    std::lock_guard<std::mutex> lock(Lock());
    const WindowRecord* record = Find(window);
    if (!record)
        return HTNOWHERE;
    const POINT origin = window::WindowOriginLocked(*record);
    // From screen to window coordinates, in which the client area and the frame parts are
    // expressed.
    const POINT p{point.x - origin.x, point.y - origin.y};
    const RECT all = paint::WindowAreaLocked(*record);
    if (!PtInRect(&all, p))
        return HTNOWHERE;
    const RECT client = window::ClientAreaLocked(*record);
    if (PtInRect(&client, p))
        return HTCLIENT;
    // The bars lie just outside the client area, along its right and bottom edges. The corner
    // where both meet matches neither test and ends as HTBORDER.
    if ((record->style & WS_VSCROLL) && p.x >= client.right && p.x < client.right + window::kScrollBar &&
        p.y >= client.top && p.y < client.bottom)
        return HTVSCROLL;
    if ((record->style & WS_HSCROLL) && p.y >= client.bottom && p.y < client.bottom + window::kScrollBar &&
        p.x >= client.left && p.x < client.right)
        return HTHSCROLL;
    // WS_CAPTION is made of two style bits, so the whole mask is compared; a window with just
    // WS_BORDER has no caption.
    if ((record->style & WS_CAPTION) == WS_CAPTION && p.y < client.top)
        return HTCAPTION;
    return HTBORDER;
}

// A click on a window scroll bar: the part it hit becomes a WM_VSCROLL or WM_HSCROLL.
void ScrollBarClick(HWND window, LRESULT hit, POINT point)
{
    const bool vertical = hit == HTVSCROLL;
    int along;
    int length;
    int pos;
    int thumbStart;
    int thumbEnd;
    {
        std::lock_guard<std::mutex> lock(Lock());
        const WindowRecord* record = Find(window);
        state::UiWindow* ui = state::FindLocked(window);
        if (!record || !ui)
            return;
        const POINT origin = window::WindowOriginLocked(*record);
        const RECT client = window::ClientAreaLocked(*record);
        // Distance of the click from the start of the bar, which runs beside the client area and
        // has its length.
        along = vertical ? point.y - origin.y - client.top : point.x - origin.x - client.left;
        length = vertical ? client.bottom - client.top : client.right - client.left;
        const state::ScrollBarState& s = ui->bars[vertical ? SB_VERT : SB_HORZ];
        pos = s.pos;
        const int button = window::kScrollBar;
        // What remains for the thumb between the two end buttons.
        const int track = length - 2 * button;
        const int range = s.max - s.min + 1;
        // The thumb takes the share of the track that the page has of the range. With a track of
        // 166, positions 0 to 99 and a page of 25 it is 166 * 25 / 100 = 41 pixels; without a page
        // it is as long as a button.
        int thumb = s.page && range > 0
                        ? static_cast<int>(static_cast<long long>(track) * static_cast<int>(s.page) / range)
                        : button;
        // Keeps the thumb at 8 pixels or more. The upper bound is raised to 8 as well, because
        // std::clamp needs its bounds in order even when the track is shorter or negative.
        thumb = std::clamp(thumb, 8, std::max(track, 8));
        // The number of steps the position can take: 100 - 25 = 75 in the example above. A page of
        // 0 counts as 1, which gives max - min.
        const int span = range - static_cast<int>(std::max<UINT>(s.page, 1));
        // Position 30 of those 75 steps gives (166 - 41) * 30 / 75 = 50 pixels. The product is
        // formed in 64 bits so that large ranges do not overflow, and a range that fits its page
        // keeps the thumb at the start.
        const int offset =
            span > 0 ? static_cast<int>(static_cast<long long>(track - thumb) * (s.pos - s.min) / span) : 0;
        thumbStart = button + offset;
        thumbEnd = thumbStart + thumb;
    }
    WORD code;
    // The buttons are tested before the thumb, so they win where a short bar makes them overlap. A
    // click on the thumb itself sends nothing.
    if (along < window::kScrollBar)
        code = SB_LINEUP;
    else if (along >= length - window::kScrollBar)
        code = SB_LINEDOWN;
    else if (along < thumbStart)
        code = SB_PAGEUP;
    else if (along >= thumbEnd)
        code = SB_PAGEDOWN;
    else
        return;
    const UINT message = vertical ? WM_VSCROLL : WM_HSCROLL;
    SendMessageW(window, message, MAKEWPARAM(code, static_cast<WORD>(pos)), 0);
    // Follows at once, as a press counts as one complete step here and holding the button is not
    // tracked.
    SendMessageW(window, message, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
}

// Draws the window into a foreign DC whose origin is the window's top-left corner: frame,
// background, client part, then children, as far as the flags ask for them.
void Print(HWND window, HDC dc, LPARAM flags)
{
    if ((flags & PRF_CHECKVISIBLE) && !IsWindowVisible(window))
        return;
    RECT client{};
    std::vector<std::pair<HWND, POINT>> children;
    {
        std::lock_guard<std::mutex> lock(Lock());
        const WindowRecord* record = Find(window);
        if (!record)
            return;
        client = window::ClientAreaLocked(*record);
        // A child's rectangle is relative to the parent's client area, so the client offset is
        // added. With a client area at (1, 19), a child at (10, 20) is printed at (11, 39).
        for (HWND child : record->children)
            if (const WindowRecord* c = Find(child); c && (c->style & WS_VISIBLE))
                children.emplace_back(child, POINT{client.left + c->rect.left, client.top + c->rect.top});
    }
    // Comes before the viewport is moved, since the frame is drawn in window coordinates.
    if (flags & PRF_NONCLIENT)
        paint::PaintFrame(window, dc);
    POINT previous;
    // Puts (0, 0) at the client corner for the two messages below; the old origin is kept and
    // restored before the children are placed.
    OffsetViewportOrgEx(dc, client.left, client.top, &previous);
    if (flags & PRF_ERASEBKGND)
        SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    if (flags & PRF_CLIENT)
        SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), flags);
    SetViewportOrgEx(dc, previous.x, previous.y, nullptr);
    if (flags & PRF_CHILDREN)
        for (auto& [child, at] : children) {
            OffsetViewportOrgEx(dc, at.x, at.y, &previous);
            // A child is asked for its frame even when the caller left out PRF_NONCLIENT, because
            // its frame lies inside the parent's client area.
            SendMessageW(child, WM_PRINT, reinterpret_cast<WPARAM>(dc), flags | PRF_NONCLIENT);
            SetViewportOrgEx(dc, previous.x, previous.y, nullptr);
        }
}

// Has no fields, so one instance can serve the windows of all threads; what it needs comes from
// the window table and the globals above, read under the lock.
class Events : public window::WindowEvents {
public:
    // Showing goes through ShowWindow, which sends WM_SHOWWINDOW and the position messages, but
    // acts only while the record lacks WS_VISIBLE.
    void Created(HWND window, bool visible) override
    {
        if (visible)
            ShowWindow(window, SW_SHOW);
    }

    // Gives up focus and capture while the window is still in the table, so that WM_KILLFOCUS can
    // reach the window that had the focus.
    void Destroying(HWND window) override
    {
        HWND focus = nullptr;
        bool top;
        {
            std::lock_guard<std::mutex> lock(Lock());
            const WindowRecord* record = Find(window);
            if (!record)
                return;
            auto f = Focus().find(record->owner);
            // The focus or capture may also be on a descendant, which goes together with this
            // window. The entry is erased before the message is sent, so a handler asking GetFocus
            // no longer gets the dying window.
            if (f != Focus().end() && (f->second == window || window::IsDescendantLocked(window, f->second))) {
                focus = f->second;
                Focus().erase(f);
            }
            if (g_capture == window || window::IsDescendantLocked(window, g_capture))
                g_capture = nullptr;
            // The parent is repainted where the window stood, but not for a hidden window or when
            // an ancestor is going too.
            if (record->parent && window::VisibleLocked(window) && !AncestorDestroyingLocked(*record))
                paint::ExposeLocked(window, record->rect);
            top = IsTopLevelLocked(window);
        }
        if (focus)
            SendMessageW(focus, WM_KILLFOCUS, 0, 0);
        if (top && g_observer)
            g_observer->TopLevelDestroyed(window);
    }

    // A second clean-up: handlers that ran after Destroying may have set the capture again or
    // caused the painting state to be made anew.
    void Destroyed(HWND window) override
    {
        std::lock_guard<std::mutex> lock(Lock());
        state::ForgetLocked(window);
        // Looks through the entries of all threads, as the record with its owner is not consulted
        // here. Erasing from a map yields the next iterator.
        for (auto it = Focus().begin(); it != Focus().end();)
            it = it->second == window ? Focus().erase(it) : std::next(it);
        if (g_capture == window)
            g_capture = nullptr;
    }

    // True means that the message was dealt with and result is its answer; false leaves it to the
    // caller. The result starts at 0, the answer of the cases that set none.
    bool DefaultProcessing(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        result = 0;
        switch (message) {
        // A caption shows the text, so the frame alone is invalidated, without the children. The
        // observer hears of the change with or without a caption.
        case WM_SETTEXT: {
            bool caption;
            {
                std::lock_guard<std::mutex> lock(Lock());
                const WindowRecord* record = Find(window);
                caption = record && (record->style & WS_CAPTION) == WS_CAPTION;
            }
            if (caption)
                RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
            TellObserver(window);
            return true;
        }
        // The pair marks the window as painted; without it the update region would remain and
        // WM_PAINT would keep coming.
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(window, &ps);
            EndPaint(window, &ps);
            return true;
        }
        // Without a class brush the answer stays 0, which says that the background was not erased;
        // 1 says that it was.
        case WM_ERASEBKGND: {
            auto brush = reinterpret_cast<HBRUSH>(GetClassLongPtrW(window, GCLP_HBRBACKGROUND));
            if (!brush)
                return true;
            RECT client;
            GetClientRect(window, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
            result = 1;
            return true;
        }
        case WM_NCPAINT: {
            // A window without a frame has nothing to paint there.
            if (!paint::HasFrame(window))
                return true;
            HDC dc = GetWindowDC(window);
            paint::PaintFrame(window, dc);
            ReleaseDC(window, dc);
            return true;
        }
        case WM_PRINT:
            Print(window, reinterpret_cast<HDC>(wParam), lParam);
            return true;
        // Sets the flag and leaves the update region alone. Whether a WM_PAINT is due is then
        // worked out again for the window and its descendants.
        case WM_SETREDRAW: {
            std::lock_guard<std::mutex> lock(Lock());
            if (state::UiWindow* ui = state::FindLocked(window)) {
                ui->noRedraw = wParam == 0;
                paint::RefreshLocked(window, true);
            }
            return true;
        }
        // The DC's background colour and the returned brush use the same system colour, so that
        // the area behind the text matches the rest of the control. Edits and list boxes get
        // COLOR_WINDOW, the others COLOR_BTNFACE.
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC: {
            const bool edit = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
            const int background = edit ? COLOR_WINDOW : COLOR_BTNFACE;
            auto dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(background));
            result = reinterpret_cast<LRESULT>(GetSysColorBrush(background));
            return true;
        }
        case WM_SETCURSOR: {
            HWND parent = nullptr;
            {
                std::lock_guard<std::mutex> lock(Lock());
                const WindowRecord* record = Find(window);
                parent = record ? record->parent : nullptr;
            }
            // The parent is asked first, and its default handling asks its own parent, so an outer
            // window can decide the cursor before the class cursor of an inner one is used.
            if (parent && SendMessageW(parent, WM_SETCURSOR, wParam, lParam)) {
                result = TRUE;
                return true;
            }
            // The low word of lParam is the hit-test code, read as signed because some codes are
            // negative. Outside the client area the cursor is left as it is.
            if (static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))) == HTCLIENT) {
                if (auto cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrW(window, GCLP_HCURSOR)))
                    SetCursor(cursor);
            }
            return true;
        }
        case WM_NCHITTEST:
            // The macros read the coordinates as signed words, so points left of or above the
            // screen origin stay negative.
            result = HitTest(window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return true;
        // A press on any other part of the frame is swallowed without effect.
        case WM_NCLBUTTONDOWN:
            if (wParam == static_cast<WPARAM>(HTVSCROLL) || wParam == static_cast<WPARAM>(HTHSCROLL))
                ScrollBarClick(window, static_cast<LRESULT>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return true;
        // Passed up to the parent and its answer returned; a parent that leaves it to this code
        // passes it on in turn. Without a parent the answer is 0.
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
        case WM_HELP:
        case WM_CONTEXTMENU: {
            HWND parent;
            {
                std::lock_guard<std::mutex> lock(Lock());
                const WindowRecord* record = Find(window);
                parent = record ? record->parent : nullptr;
            }
            if (parent)
                result = SendMessageW(parent, message, wParam, lParam);
            return true;
        }
        case WM_KEYDOWN:
            if (wParam == static_cast<WPARAM>(VK_F1)) {
                HELPINFO info;
                info.iCtrlId = GetDlgCtrlID(window);
                info.hItemHandle = window;
                // Takes the nearest help id on the way up: a control with id 0 in a dialog with id
                // 500 reports 500. It stays 0 when no ancestor has one.
                for (HWND w = window; w && info.dwContextId == 0; w = GetAncestor(w, GA_PARENT))
                    info.dwContextId = GetWindowContextHelpId(w);
                // Sent to the window itself, whose default handling then hands WM_HELP to the
                // parents.
                SendMessageW(window, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
            }
            return true;
        default:
            return false;
        }
    }

    // Acts when WS_VISIBLE flips and ignores other style bits. SetWindowPos writes the style in
    // the record directly and requests its painting itself.
    void StyleChanged(HWND window, int index, DWORD previous, DWORD now) override
    {
        if (index != GWL_STYLE || ((previous ^ now) & WS_VISIBLE) == 0)
            return;
        {
            std::lock_guard<std::mutex> lock(Lock());
            const WindowRecord* record = Find(window);
            if (!record)
                return;
            // A window that appears is painted whole, with frame and children. One that vanishes
            // uncovers its parent; a top-level window has none to repaint.
            if (now & WS_VISIBLE)
                paint::InvalidateLocked(window, nullptr, true, true, 1);
            else if (record->parent)
                paint::ExposeLocked(window, record->rect);
            paint::RefreshLocked(window, true);
        }
        TellObserver(window);
    }

    // The whole window is painted again in its new place, with its frame and all children.
    void ParentChanged(HWND window, HWND) override
    {
        std::lock_guard<std::mutex> lock(Lock());
        paint::InvalidateLocked(window, nullptr, true, true, 1);
        paint::RefreshLocked(window, true);
    }
};

// The constructor of the global registers the Events object during static initialisation, so that
// no start-up call is needed.
struct Install {
    Install()
    {
        static Events events;
        window::SetWindowEvents(&events);
    }
} g_install;

} // namespace

namespace platform::ui::live {

// The pointer is borrowed and not deleted here; null ends the reports.
void SetObserver(Observer* observer)
{
    g_observer = observer;
}

Observer* GetObserver()
{
    return g_observer;
}

} // namespace platform::ui::live

// Returns whether the window was visible before, judged by its own style and not by its ancestors.
// A command other than SW_HIDE counts as plain showing.
BOOL ShowWindow(HWND window, int command)
{
    bool was;
    {
        std::lock_guard<std::mutex> lock(Lock());
        const WindowRecord* record = Find(window);
        if (!record || record->messageOnly) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        was = (record->style & WS_VISIBLE) != 0;
    }
    const bool show = command != SW_HIDE;
    // Nothing to change, so no messages are sent.
    if (show == was)
        return was ? TRUE : FALSE;
    // Goes out before the style changes; SetWindowPos then sets or clears WS_VISIBLE and requests
    // the painting.
    SendMessageW(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    return was ? TRUE : FALSE;
}

// Works in stages: fills a proposal from the record, lets the window alter it in
// WM_WINDOWPOSCHANGING, writes the result and requests painting under the lock, then reports the
// outcome with WM_WINDOWPOSCHANGED.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    WINDOWPOS pos;
    bool top = false;
    pos.hwnd = window;
    pos.hwndInsertAfter = insertAfter;
    pos.flags = flags;
    {
        std::lock_guard<std::mutex> lock(Lock());
        const WindowRecord* record = Find(window);
        if (!record || record->messageOnly) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // Where the caller keeps position or size, the present values are filled in, so that the
        // handler sees real numbers and the rectangle below can be built without looking at the
        // flags.
        pos.x = (flags & SWP_NOMOVE) ? record->rect.left : x;
        pos.y = (flags & SWP_NOMOVE) ? record->rect.top : y;
        pos.cx = (flags & SWP_NOSIZE) ? record->rect.right - record->rect.left : width;
        pos.cy = (flags & SWP_NOSIZE) ? record->rect.bottom - record->rect.top : height;
    }
    if (!(flags & SWP_NOSENDCHANGING))
        SendMessageW(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    {
        std::lock_guard<std::mutex> lock(Lock());
        // Looked up again, because the handler of WM_WINDOWPOSCHANGING may have destroyed the
        // window.
        WindowRecord* record = Find(window);
        if (!record)
            return FALSE;
        const RECT old = record->rect;
        const bool wasVisible = window::VisibleLocked(window);
        // Negative sizes become 0: x 10 with width -5 gives left 10 and right 10.
        const RECT now{pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0)};
        const bool moved = now.left != old.left || now.top != old.top;
        const bool sized =
            (now.right - now.left) != (old.right - old.left) || (now.bottom - now.top) != (old.bottom - old.top);
        record->rect = now;
        bool reordered = false;
        // A null insertAfter equals HWND_TOP, so callers that want to keep the order must pass
        // SWP_NOZORDER.
        if (!(pos.flags & SWP_NOZORDER))
            reordered = Reorder(window, pos.hwndInsertAfter);
        if (pos.flags & SWP_SHOWWINDOW)
            record->style |= WS_VISIBLE;
        if (pos.flags & SWP_HIDEWINDOW)
            record->style &= ~WS_VISIBLE;
        const bool nowVisible = window::VisibleLocked(window);
        if (!(pos.flags & SWP_NOREDRAW)) {
            // The old rectangle uncovers what lay beneath, and the window is painted whole at its
            // new place. If nothing moved, changed size, order or visibility, neither happens
            // unless SWP_FRAMECHANGED asks for the second.
            if (wasVisible && (moved || sized || reordered || !nowVisible))
                paint::ExposeLocked(window, old);
            if (nowVisible && (moved || sized || reordered || !wasVisible || (pos.flags & SWP_FRAMECHANGED)))
                paint::InvalidateLocked(window, nullptr, true, true, 1);
        }
        // Invalidation has told each window it reached whether it is due; whether the others are
        // changes only when the window is shown or hidden.
        if (wasVisible != nowVisible)
            paint::RefreshLocked(window, true);
        // Tells the receivers of WM_WINDOWPOSCHANGED what really changed: a call with the same
        // size as before arrives with SWP_NOSIZE although the caller did not pass it.
        if (!sized)
            pos.flags |= SWP_NOSIZE;
        if (!moved)
            pos.flags |= SWP_NOMOVE;
        // Taken under the lock, before the next message gives a handler the chance to destroy the
        // window.
        top = IsTopLevelLocked(window);
    }
    SendMessageW(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    if (top)
        TellObserver(window);
    return TRUE;
}

// Keeps the z-order; without repaint neither the old nor the new place is invalidated.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(window, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

// Moves the window to the front of its own siblings; the order of its ancestors stays as it is.
BOOL BringWindowToTop(HWND window)
{
    return SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL GetWindowRect(HWND window, LPRECT rect)
{
    std::lock_guard<std::mutex> lock(Lock());
    const WindowRecord* record = Find(window);
    if (!record || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Screen coordinates, for children too: their record holds a position relative to the parent,
    // so just its width and height are used.
    const POINT origin = window::WindowOriginLocked(*record);
    *rect = RECT{origin.x, origin.y, origin.x + record->rect.right - record->rect.left,
                 origin.y + record->rect.bottom - record->rect.top};
    return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect)
{
    std::lock_guard<std::mutex> lock(Lock());
    const WindowRecord* record = Find(window);
    if (!record || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The client area is given in window coordinates and is shifted here so that left and top are
    // 0.
    const RECT area = window::ClientAreaLocked(*record);
    *rect = RECT{0, 0, area.right - area.left, area.bottom - area.top};
    return TRUE;
}

// A null window stands for the screen, with origin (0, 0). From a client origin (100, 50) to one
// at (30, 20) the shift is (70, 30), so point (5, 5) becomes (75, 35).
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    std::lock_guard<std::mutex> lock(Lock());
    POINT a{};
    POINT b{};
    if (from) {
        const WindowRecord* record = Find(from);
        if (!record) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        a = window::ClientOriginLocked(*record);
    }
    if (to) {
        const WindowRecord* record = Find(to);
        if (!record) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        b = window::ClientOriginLocked(*record);
    }
    const LONG dx = a.x - b.x;
    const LONG dy = a.y - b.y;
    // With null points the loop is skipped and the shift alone is returned.
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // The shift is packed with x in the low word and y in the high one. It is also 0 when both
    // origins coincide, so 0 alone does not mean failure.
    return static_cast<int>(MAKELPARAM(dx, dy));
}

BOOL ScreenToClient(HWND window, POINT* point)
{
    // The window is checked here because a result of 0 from MapWindowPoints is ambiguous, and
    // because a null window would be taken for the screen there.
    if (!point || !IsWindow(window))
        return FALSE;
    MapWindowPoints(nullptr, window, point, 1);
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point)
{
    if (!point || !IsWindow(window))
        return FALSE;
    MapWindowPoints(window, nullptr, point, 1);
    return TRUE;
}

// Returns whether the window was disabled before the call, not whether the call succeeded.
BOOL EnableWindow(HWND window, BOOL enable)
{
    bool wasDisabled;
    bool loseFocus = false;
    {
        std::lock_guard<std::mutex> lock(Lock());
        WindowRecord* record = Find(window);
        if (!record) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        wasDisabled = (record->style & WS_DISABLED) != 0;
        // Already in the wanted state: no WM_ENABLE and no change of focus.
        if (wasDisabled == !enable)
            return wasDisabled ? TRUE : FALSE;
        if (enable)
            record->style &= ~WS_DISABLED;
        else
            record->style |= WS_DISABLED;
        auto f = Focus().find(record->owner);
        // A disabled window must not keep the focus, nor may a window inside it. SetFocus acts on
        // the calling thread's focus, hence the test that this thread owns the window.
        loseFocus = !enable && record->owner == GetCurrentThreadId() && f != Focus().end() &&
                    (f->second == window || window::IsDescendantLocked(window, f->second));
    }
    SendMessageW(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    if (loseFocus)
        SetFocus(nullptr);
    return wasDisabled ? TRUE : FALSE;
}

HWND SetFocus(HWND window)
{
    const DWORD tid = GetCurrentThreadId();
    HWND old;
    {
        std::lock_guard<std::mutex> lock(Lock());
        if (window) {
            const WindowRecord* record = Find(window);
            // A thread can give the focus only to its own windows, and not to one that is being
            // destroyed, which would leave the focus on a dead handle.
            if (!record || record->destroying || record->owner != tid || record->messageOnly) {
                SetLastError(record ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
        }
        auto it = Focus().find(tid);
        old = it == Focus().end() ? nullptr : it->second;
        // The window already has the focus, so neither message is sent.
        if (old == window)
            return old;
        // Losing the focus removes the entry, so the map holds no null windows.
        if (window)
            Focus()[tid] = window;
        else
            Focus().erase(tid);
    }
    // The new focus is already recorded, so GetFocus inside the WM_KILLFOCUS handler gives the new
    // window.
    if (old && IsWindow(old))
        SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    // The handler of WM_KILLFOCUS may have moved the focus elsewhere; then this window is not told
    // that it has it.
    if (window && GetFocus() == window)
        SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus()
{
    std::lock_guard<std::mutex> lock(Lock());
    auto it = Focus().find(GetCurrentThreadId());
    return it == Focus().end() ? nullptr : it->second;
}

// Null releases the capture. An unknown window changes nothing and gives null, the same answer as
// when nobody held it.
HWND SetCapture(HWND window)
{
    HWND previous;
    {
        std::lock_guard<std::mutex> lock(Lock());
        if (window && !Find(window))
            return nullptr;
        previous = g_capture;
        g_capture = window;
    }
    // The window that loses the capture learns the new holder in lParam. Setting the same window
    // again sends nothing.
    if (previous && previous != window && IsWindow(previous))
        SendMessageW(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return previous;
}

BOOL ReleaseCapture()
{
    // Goes through SetCapture so that the previous holder gets its WM_CAPTURECHANGED.
    SetCapture(nullptr);
    return TRUE;
}

HWND GetCapture()
{
    std::lock_guard<std::mutex> lock(Lock());
    return g_capture;
}

HWND WindowFromPoint(POINT point)
{
    std::vector<HWND> tops;
    {
        std::lock_guard<std::mutex> lock(Lock());
        // Copied for the same reason as the children in ChildAt: the hit test below runs handlers.
        tops.assign(window::TopLevelWindowsLocked().begin(), window::TopLevelWindowsLocked().end());
    }
    for (HWND top : tops) {
        RECT r;
        {
            std::lock_guard<std::mutex> lock(Lock());
            const WindowRecord* record = Find(top);
            // A disabled top-level window is passed over, so the point falls to whatever lies
            // behind it.
            if (!record || !(record->style & WS_VISIBLE) || (record->style & WS_DISABLED))
                continue;
            // A top-level window has no parent, so its rectangle is already in screen coordinates.
            r = record->rect;
        }
        if (!PtInRect(&r, point))
            continue;
        // A window that lets the mouse through (a tooltip) leaves the point to the windows below.
        if (SendMessageW(top, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y)) == HTTRANSPARENT)
            continue;
        // The frontmost window that accepts the point decides; windows behind it are no longer
        // asked.
        return ChildAt(top, point);
    }
    return nullptr;
}

// Takes the point in the parent's client coordinates and looks at direct children alone, without
// sending WM_NCHITTEST. A point outside the client area gives null, one inside it that hits no
// child gives the parent.
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags)
{
    std::vector<HWND> children;
    {
        std::lock_guard<std::mutex> lock(Lock());
        const WindowRecord* record = Find(parent);
        if (!record)
            return nullptr;
        const RECT client = window::ClientAreaLocked(*record);
        const RECT area{0, 0, client.right - client.left, client.bottom - client.top};
        if (!PtInRect(&area, point))
            return nullptr;
        children.assign(record->children.begin(), record->children.end());
    }
    POINT screen = point;
    ClientToScreen(parent, &screen);
    for (HWND child : children) {
        RECT r;
        {
            std::lock_guard<std::mutex> lock(Lock());
            const WindowRecord* c = Find(child);
            if (!c)
                continue;
            if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE))
                continue;
            if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED))
                continue;
            if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT))
                continue;
            // Relative to the parent's client area like the point, so the two compare without
            // conversion.
            r = c->rect;
        }
        if (PtInRect(&r, point))
            return child;
    }
    return parent;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR previous;
    {
        std::lock_guard<std::mutex> lock(Lock());
        previous = g_cursor;
        g_cursor = cursor;
    }
    // The observer hears of real changes alone, as WM_SETCURSOR tends to set the same cursor again
    // and again.
    if (previous != cursor && g_observer)
        g_observer->CursorChanged(cursor);
    return previous;
}

HCURSOR GetCursor()
{
    std::lock_guard<std::mutex> lock(Lock());
    return g_cursor;
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle)
{
    // A menu bar is not measured, so a request with one is refused.
    if (!rect || menu)
        return FALSE;
    // Measures the frame on a record that is not in the window table: a 1000 by 1000 window with
    // these styles is asked for its client area, and the gaps on the four sides are the frame.
    WindowRecord probe;
    probe.style = style;
    probe.exStyle = exStyle;
    probe.rect = RECT{0, 0, 1000, 1000};
    const RECT client = window::ClientAreaLocked(probe);
    // If the client area came out as (1, 19, 999, 999), a wanted client rectangle (0, 0, 200, 100)
    // would grow to (-1, -19, 201, 101).
    rect->left -= client.left;
    rect->top -= client.top;
    rect->right += 1000 - client.right;
    rect->bottom += 1000 - client.bottom;
    return TRUE;
}
