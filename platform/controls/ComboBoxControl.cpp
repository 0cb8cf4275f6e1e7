// The "COMBOBOX" window class and its drop-down list "ComboLBox".
#include "platform/controls/ComboBoxControl.h"

#include "platform/controls/ControlDrawing.h"
#include "platform/controls/ControlSupport.h"
#include "platform/ui/Monitors.h"
#include "platform/ui/Painting.h"
#include "platform/ui/ScrollBars.h"
#include "platform/win32/WindowInternals.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

namespace platform::controls {

namespace {

// Paints a closed box with a text field and a button, and shows its list as a separate popup
// window that works on the box's state and has none of its own. Drop creates the popup and gives
// it the mouse capture; Pick or Close ends it. Keys, typed characters, the wheel and clicks change
// the selection through Select, which tells the parent. The parent may destroy the box or close
// the list while it handles a notification, so Select, Drop and Close check the window again after
// sending one.
constexpr int kButton = window::kScrollBar; // the width of the drop-down button
constexpr int kEdges = 6;                   // the sunken edge and the margin around the field
constexpr int kPage = 7;                    // lines that Page Up and Page Down move when closed
constexpr int kWheelLines = 3;
constexpr int kF4 = VK_F1 + 3; // drops or picks

// The state of one box, created in WM_NCCREATE and deleted in WM_NCDESTROY. For selection and hot,
// -1 means none; otherwise they index items. A non-null list is also the sign that the box is
// dropped down.
struct ComboState {
    HFONT font = nullptr;
    std::vector<std::wstring> items;
    int selection = -1;
    int droppedHeight = 0; // the height the box was given: with its list dropped down
    bool listScrollBar = false;
    bool resizing = false; // the box sizes itself
    bool focused = false;
    bool buttonHeld = false;
    HWND list = nullptr;         // the dropped list, while it is shown
    int hot = -1;                // the highlighted item of the list
    int top = 0;                 // the first item the list shows
    int rows = 0;                // the items the list shows
    bool releaseIgnored = false; // the release of the press that dropped the list is no pick
};

ComboState* State(HWND window)
{
    return StateOf<ComboState>(window);
}

int ItemHeight(const ComboState& s)
{
    TextMeasure measure(s.font);
    // At least 1, because Drop divides by it to count the rows.
    return std::max(1, measure.Height());
}

int FieldHeight(const ComboState& s)
{
    return ItemHeight(s) + 2;
}

int BoxHeight(const ComboState& s)
{
    // With an item height of 16 the box is 24 high. Where PaintBox draws the edge itself, 2 pixels
    // go at the top and bottom, leaving a field of 20 and, inside its margin of 1, a text area of
    // 18.
    return FieldHeight(s) + kEdges;
}

bool HasClientEdge(HWND window)
{
    return (static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)) & WS_EX_CLIENTEDGE) != 0;
}

// The field inside the box's own edge (the client area when the window frame draws the edge).
RECT Inner(HWND window)
{
    RECT r;
    GetClientRect(window, &r);
    if (!HasClientEdge(window))
        InflateRect(&r, -2, -2);
    return r;
}

void FitHeight(HWND window, ComboState& s)
{
    // The flag tells WM_WINDOWPOSCHANGING that this size is the box's own; otherwise the closed
    // height would overwrite droppedHeight and the list would lose its room.
    s.resizing = true;
    RECT r;
    GetWindowRect(window, &r);
    SetWindowPos(window, nullptr, 0, 0, r.right - r.left, BoxHeight(s), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    s.resizing = false;
}

void Notify(HWND window, WORD code)
{
    NotifyParent(window, code);
}

// Selects an item; notify: CBN_SELCHANGE when it changed. Answers whether the box still exists.
bool Select(HWND window, int index, bool notify)
{
    ComboState* s = State(window);
    const int count = static_cast<int>(s->items.size());
    // An index past the end becomes the last item, so 9 among 5 items selects 4; an empty box can
    // only have -1.
    index = count == 0 ? -1 : std::clamp(index, -1, count - 1);
    if (index == s->selection)
        return true;
    s->selection = index;
    s->hot = index;
    InvalidateRect(window, nullptr, TRUE);
    if (s->list)
        InvalidateRect(s->list, nullptr, TRUE);
    // Sent after the state is updated, so a parent that asks for CB_GETCURSEL in its handler gets
    // the new item. The handler may destroy the box, hence the check in the answer.
    if (notify)
        Notify(window, CBN_SELCHANGE);
    return IsWindow(window) != FALSE;
}

// --- the dropped list -------------------------------------------------------------------------

void UpdateListBar(ComboState& s)
{
    // Drop gives the list WS_VSCROLL only when the items do not fit; without it there is no bar to
    // set.
    if (!s.list || !(static_cast<DWORD>(GetWindowLongW(s.list, GWL_STYLE)) & WS_VSCROLL))
        return;
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // The range includes its maximum. With 20 items and 8 rows it is 0 to 19 with a page of 8, so
    // the bar's last position is 12, the same limit that ScrollList uses.
    info.nMax = static_cast<int>(s.items.size()) - 1;
    info.nPage = static_cast<UINT>(s.rows);
    info.nPos = s.top;
    SetScrollInfo(s.list, SB_VERT, &info, TRUE);
}

void ScrollList(ComboState& s, int top)
{
    const int last = std::max(0, static_cast<int>(s.items.size()) - s.rows);
    top = std::clamp(top, 0, last);
    if (top == s.top)
        return;
    s.top = top;
    UpdateListBar(s);
    InvalidateRect(s.list, nullptr, TRUE);
}

void ShowHot(ComboState& s)
{
    if (s.hot < 0 || !s.list)
        return;
    // Scrolls no further than needed: an item above the view becomes the first row and one below
    // it the last. With 5 rows from top 0, item 7 gives top 3, which shows items 3 to 7.
    if (s.hot < s.top)
        ScrollList(s, s.hot);
    else if (s.hot >= s.top + s.rows)
        ScrollList(s, s.hot - s.rows + 1);
}

void Close(HWND window, bool picked)
{
    ComboState* s = State(window);
    if (!s || !s->list)
        return;
    // The parent hears the outcome while the list still exists. Its handler may destroy the box or
    // close the list itself, so everything is looked up again before going on.
    Notify(window, picked ? CBN_SELENDOK : CBN_SELENDCANCEL);
    if (!IsWindow(window) || !(s = State(window)) || !s->list)
        return;
    HWND list = s->list;
    // Cleared before the capture is released and the window destroyed. ListProc then no longer
    // takes the list for a live one, and the WM_CAPTURECHANGED that follows does not enter Close a
    // second time.
    s->list = nullptr;
    s->buttonHeld = false;
    // A capture that another window has taken meanwhile is left alone.
    if (GetCapture() == list)
        ReleaseCapture();
    DestroyWindow(list);
    InvalidateRect(window, nullptr, TRUE);
    Notify(window, CBN_CLOSEUP);
}

void Pick(HWND window, int index)
{
    // The parent gets CBN_SELCHANGE first, then CBN_SELENDOK and CBN_CLOSEUP from Close. Picking
    // the item that is already selected sends no CBN_SELCHANGE but still closes the list.
    if (!Select(window, index, true))
        return;
    Close(window, true);
}

LRESULT ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);

bool RegisterList()
{
    // The class is registered at the first drop, and later calls answer that first result.
    static const bool registered = RegisterControlClass(WC_COMBOLBOX, &ListProc, kArrowCursor, 0);
    return registered;
}

void Drop(HWND window)
{
    ComboState* s = State(window);
    if (!s || s->list || !IsWindowEnabled(window))
        return;
    // Sent before anything is measured, so a parent that fills the box in its handler gets a list
    // sized for the new items.
    Notify(window, CBN_DROPDOWN);
    if (!IsWindow(window) || !(s = State(window)) || s->list || !RegisterList())
        return;
    RECT box;
    GetWindowRect(window, &box);
    const int item = ItemHeight(*s);
    const int count = static_cast<int>(s->items.size());
    // The 2 pixels are the list's top and bottom border. A dropped height of 200 with a box of 24
    // leaves 174; items of 16 then give 10 rows and a list 162 high. There is at least one row,
    // even without items or room.
    const int room = std::max(0, s->droppedHeight - static_cast<int>(box.bottom - box.top) - 2);
    int rows = std::max(1, room / item);
    if (count > 0)
        rows = std::min(rows, count);
    const bool bar = s->listScrollBar && count > rows;
    const int height = rows * item + 2;
    const int width = box.right - box.left;
    int y = box.bottom;
    MONITORINFO info;
    // The list opens upwards only when it would pass the bottom of the work area and fits
    // completely above the box; otherwise it stays below.
    if (GetMonitorInfoW(MonitorFromPoint(POINT{box.left, box.bottom}, MONITOR_DEFAULTTONEAREST), &info) &&
        y + height > info.rcWork.bottom && box.top - height >= info.rcWork.top)
        y = box.top - height;
    s->rows = rows;
    s->hot = s->selection;
    // The selection in view, at the bottom of the list when it lies further down.
    s->top = std::clamp(s->selection >= rows ? s->selection - rows + 1 : 0, 0, std::max(0, count - rows));
    HWND list = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, WC_COMBOLBOX, L"",
                                WS_POPUP | WS_BORDER | (bar ? WS_VSCROLL : 0u), box.left, y, width, height, window,
                                nullptr, nullptr, nullptr);
    if (!list)
        return;
    // Set only after creation, so the messages that CreateWindowExW sends find no box and ListProc
    // leaves them to the default procedure.
    SetWindowLongPtrW(list, 0, reinterpret_cast<LONG_PTR>(window));
    s->list = list;
    UpdateListBar(*s);
    // Shown without activation, because the box must keep the focus: it handles the keys, and
    // losing the focus closes the list.
    ShowWindow(list, SW_SHOWNA);
    // With the capture the list also gets presses outside itself, which close it, and the release
    // of the press that dropped it.
    SetCapture(list);
    InvalidateRect(window, nullptr, TRUE);
}

// The list keeps its box's window in its extra bytes.
HWND ComboOf(HWND list)
{
    return reinterpret_cast<HWND>(GetWindowLongPtrW(list, 0));
}

int ListItemAt(const ComboState& s, HWND list, POINT p)
{
    RECT client;
    GetClientRect(list, &client);
    if (!PtInRect(&client, p))
        return -1;
    // With top 3 and items 16 high, y 40 is in the third row shown, item 5. The empty space below
    // the last item gives -1.
    const int index = s.top + p.y / std::max(1, ItemHeight(s));
    return index < static_cast<int>(s.items.size()) ? index : -1;
}

void PaintList(HWND combo, ComboState& s, HWND list, HDC dc)
{
    RECT client;
    GetClientRect(list, &client);
    HGDIOBJ old = SelectObject(dc, FontOrSystem(s.font));
    HBRUSH brush = reinterpret_cast<HBRUSH>(
        SendMessageW(combo, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(list)));
    if (!brush)
        brush = GetSysColorBrush(COLOR_WINDOW);
    FillRect(dc, &client, brush);
    // Read after WM_CTLCOLORLISTBOX, whose handler may have set the text colour in the device
    // context; the rows that are not lit use it.
    const COLORREF text = GetTextColor(dc);
    SetBkMode(dc, TRANSPARENT);
    const int item = ItemHeight(s);
    // Runs until a row would start below the client area, so a row that is only partly visible is
    // painted too.
    for (int i = s.top; i < static_cast<int>(s.items.size()) && (i - s.top) * item < client.bottom; ++i) {
        RECT r{0, (i - s.top) * item, client.right, (i - s.top + 1) * item};
        const bool lit = i == s.hot;
        if (lit)
            FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, lit ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
        RECT t = r;
        t.left += 2;
        const std::wstring& label = s.items[static_cast<std::size_t>(i)];
        DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    SelectObject(dc, old);
}

// A press on the list's scroll bar (list client coordinates right of the client area).
void ListBarClick(ComboState& s, HWND list, POINT p)
{
    RECT client;
    GetClientRect(list, &client);
    // The arrow areas at the ends move one line. Between them the middle of the list decides the
    // direction of a page, wherever the thumb is.
    if (p.y < kButton)
        ScrollList(s, s.top - 1);
    else if (p.y >= client.bottom - kButton)
        ScrollList(s, s.top + 1);
    else if (p.y < client.bottom / 2)
        ScrollList(s, s.top - s.rows);
    else
        ScrollList(s, s.top + s.rows);
}

LRESULT ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND combo = ComboOf(list);
    ComboState* s = combo && IsWindow(combo) ? State(combo) : nullptr;
    // Also true for a list that is still being created or already being closed, since s->list does
    // not name it then.
    if (!s || s->list != list)
        return DefWindowProcW(list, message, wParam, lParam);
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintMessage(list, message, wParam, [&](HDC dc) { PaintList(combo, *s, list, dc); });
    case WM_MOUSEACTIVATE:
        // The activation stays where it is, so a click in the list does not take the focus from
        // the box.
        return 3; // MA_NOACTIVATE
    case WM_MOUSEMOVE: {
        const int at = ListItemAt(*s, list, p);
        // Dragged from the box into the list: the release picks.
        if (at >= 0 && (wParam & MK_LBUTTON))
            s->releaseIgnored = false;
        // Only the highlight follows the mouse, and the selection waits for the release. Off the
        // items, the last highlight stays.
        if (at >= 0 && at != s->hot) {
            s->hot = at;
            InvalidateRect(list, nullptr, TRUE);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
        RECT window;
        GetWindowRect(list, &window);
        POINT screen = p;
        ClientToScreen(list, &screen);
        RECT client;
        GetClientRect(list, &client);
        s->releaseIgnored = false;
        // Three cases: inside the client area is an item, inside the window but outside the client
        // area is the scroll bar or border, and anything else is a press elsewhere that arrived
        // through the capture.
        if (PtInRect(&client, p)) {
            const int at = ListItemAt(*s, list, p);
            if (at >= 0 && at != s->hot) {
                s->hot = at;
                InvalidateRect(list, nullptr, TRUE);
            }
        } else if (PtInRect(&window, screen)) {
            ListBarClick(*s, list, p);
            // Without this the release after a scroll bar press could pick an item.
            s->releaseIgnored = true;
        } else {
            // A press on the box itself or anywhere else closes the list; the press is not passed on.
            s->releaseIgnored = true;
            // The flag is set before this call because the notifications in Close may destroy the
            // box and its state with it.
            Close(combo, false);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        s->buttonHeld = false;
        InvalidateRect(combo, nullptr, TRUE);
        // The release of the press that dropped the list is used up here, so a plain click leaves
        // the list open for a second click. Dragging onto an item has already cleared the flag,
        // and that release picks.
        if (s->releaseIgnored) {
            s->releaseIgnored = false;
            return 0;
        }
        const int at = ListItemAt(*s, list, p);
        if (at >= 0)
            Pick(combo, at);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        // Whole notches only: one notch up is 120 and scrolls back 3 lines, while a smaller
        // movement divides to 0.
        const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        ScrollList(*s, s->top - notches * kWheelLines);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // The list cannot notice presses outside itself without the capture, so losing it to
        // another window cancels the list.
        if (reinterpret_cast<HWND>(lParam) != list)
            Close(combo, false);
        return 0;
    default:
        return DefWindowProcW(list, message, wParam, lParam);
    }
}

// --- the box ----------------------------------------------------------------------------------

void PaintBox(HWND window, ComboState& s, HDC dc)
{
    RECT client;
    GetClientRect(window, &client);
    HGDIOBJ old = SelectObject(dc, FontOrSystem(s.font));
    const bool enabled = IsWindowEnabled(window) != FALSE;
    // Otherwise the window frame has drawn the edge already, and Inner takes the whole client
    // area.
    if (!HasClientEdge(window))
        draw::SunkenEdge(dc, client);
    const RECT inner = Inner(window);
    HBRUSH brush = ControlColor(window, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC, dc);
    RECT field{inner.left, inner.top, inner.right - kButton, inner.bottom};
    FillRect(dc, &field, brush);
    const RECT button{field.right, inner.top, inner.right, inner.bottom};
    draw::ButtonFace(dc, button, s.buttonHeld);
    RECT arrow = button;
    if (s.buttonHeld)
        OffsetRect(&arrow, 1, 1);
    draw::DownArrow(dc, arrow, !enabled);
    RECT text = field;
    InflateRect(&text, -1, -1);
    // While the list is dropped the highlight is shown there, so the field is lit only when the
    // box is closed.
    const bool lit = s.focused && !s.list && enabled;
    COLORREF color = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    if (lit) {
        FillRect(dc, &text, GetSysColorBrush(COLOR_HIGHLIGHT));
        color = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    if (s.selection >= 0) {
        const std::wstring& label = s.items[static_cast<std::size_t>(s.selection)];
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, color);
        RECT t = text;
        t.left += 2;
        DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    if (lit)
        draw::FocusRect(dc, text, GetSysColor(COLOR_HIGHLIGHTTEXT));
    SelectObject(dc, old);
}

void KeyDown(HWND window, ComboState& s, int key)
{
    const bool alt = GetKeyState(VK_MENU) < 0;
    const int count = static_cast<int>(s.items.size());
    // F4 and Alt with an arrow open a closed list and accept an open one. This comes before the
    // plain arrows below, which would move the selection instead.
    if (key == kF4 || (alt && (key == VK_DOWN || key == VK_UP))) {
        if (s.list)
            Pick(window, s.selection);
        else
            Drop(window);
        return;
    }
    if (s.list && key == VK_RETURN) {
        Pick(window, s.selection);
        return;
    }
    if (s.list && key == VK_ESCAPE) {
        Close(window, false);
        return;
    }
    int to = s.selection;
    switch (key) {
    case VK_UP:
    case VK_LEFT:
        // Without a selection Up goes to the first item, as Down does by adding 1 to -1.
        to = s.selection < 0 ? 0 : s.selection - 1;
        break;
    case VK_DOWN:
    case VK_RIGHT:
        to = s.selection + 1;
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = count - 1;
        break;
    case VK_PRIOR:
        // A closed box moves by kPage: from item 3 this gives -4, which the clamp below turns into
        // 0.
        to = s.selection - (s.list ? s.rows : kPage);
        break;
    case VK_NEXT:
        to = s.selection + (s.list ? s.rows : kPage);
        break;
    default:
        return;
    }
    // An empty box would give the clamp an upper bound of -1 below its lower bound of 0, which
    // std::clamp does not allow.
    if (count == 0)
        return;
    to = std::clamp(to, 0, count - 1);
    // A false answer means that the box is gone and s with it, so nothing may use the state after
    // this.
    if (!Select(window, to, true))
        return;
    if (ComboState* now = State(window))
        ShowHot(*now);
}

// A typed character selects the next item after the selection (from the first one, around the end)
// whose text begins with it, in either case.
void TypedCharacter(HWND window, ComboState& s, wchar_t c)
{
    const int count = static_cast<int>(s.items.size());
    // Control characters such as Backspace, Enter and Escape also arrive as WM_CHAR and select
    // nothing.
    if (c < 0x20 || count == 0)
        return;
    const auto lower = [](wchar_t w) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(w))); };
    // The selected item comes last: with 5 items and selection 3 the order is 4, 0, 1, 2, 3.
    // Without a selection it starts at 0. Typing the same letter again therefore walks through the
    // items that begin with it.
    for (int step = 1; step <= count; ++step) {
        const int index = (std::max(s.selection, -1) + step) % count;
        const std::wstring& text = s.items[static_cast<std::size_t>(index)];
        if (!text.empty() && lower(text[0]) == lower(c)) {
            if (Select(window, index, true))
                if (ComboState* now = State(window))
                    ShowHot(*now);
            return;
        }
    }
}

LRESULT ComboProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ComboState* s = State(window);
    // Some messages arrive before WM_NCCREATE has made the state or after WM_NCDESTROY has removed
    // it.
    if (!s && message != WM_NCCREATE)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_NCCREATE: {
        auto* created = new ComboState;
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        if (create) {
            // The height given at creation is that of the box with its list; WM_CREATE then
            // shrinks the window to the closed height.
            created->droppedHeight = create->cy;
            created->listScrollBar = (create->style & WS_VSCROLL) != 0;
        }
        SetState(window, created);
        // The scroll bar styles are the list's, not the box's.
        const DWORD style = StyleOf(window);
        if (style & (WS_VSCROLL | WS_HSCROLL))
            SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(style & ~(WS_VSCROLL | WS_HSCROLL)));
        return DefWindowProcW(window, message, wParam, lParam);
    }
    case WM_CREATE:
        FitHeight(window, *s);
        return 0;
    case WM_DESTROY:
        if (s->list) {
            HWND list = s->list;
            // Cleared first, as in Close, so the messages of the dying list no longer reach the
            // state. The parent gets no closing notifications here.
            s->list = nullptr;
            DestroyWindow(list);
        }
        return 0;
    case WM_NCDESTROY:
        // The window forgets the state before it is deleted, so a later message finds null and not
        // a freed object.
        SetState<ComboState>(window, nullptr);
        delete s;
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_WINDOWPOSCHANGING: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        // A new height from outside is kept for the list, while the window itself gets the closed
        // height. Resizing to 200 with items 16 high stores 200 and leaves the box 24 high.
        if (pos && !(pos->flags & SWP_NOSIZE)) {
            if (!s->resizing)
                s->droppedHeight = pos->cy;
            pos->cy = BoxHeight(*s);
        }
        return 0;
    }
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        // The box height follows from the font, so it is fitted again. The state only refers to
        // the font and does not delete it.
        FitHeight(window, *s);
        if (LOWORD(static_cast<DWORD>(lParam)))
            InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<wchar_t*>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        const std::wstring text = s->selection >= 0 ? s->items[static_cast<std::size_t>(s->selection)] : L"";
        // wParam counts the terminator too: a buffer of 4 gets "Hel" from "Hello" and the answer
        // is 3.
        const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(wParam) - 1);
        std::wmemcpy(buffer, text.c_str(), n);
        buffer[n] = L'\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return s->selection >= 0 ? static_cast<LRESULT>(s->items[static_cast<std::size_t>(s->selection)].size()) : 0;
    case WM_ENABLE:
        if (!wParam)
            Close(window, false);
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        // Enter and Escape are claimed only while the list is dropped; with a closed box they stay
        // with the dialog for its default and cancel buttons.
        if (s->list && msg && msg->message == WM_KEYDOWN &&
            (msg->wParam == static_cast<WPARAM>(VK_RETURN) || msg->wParam == static_cast<WPARAM>(VK_ESCAPE)))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETFOCUS:
        s->focused = true;
        InvalidateRect(window, nullptr, TRUE);
        Notify(window, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->focused = false;
        Close(window, false);
        // Close notifies the parent, which may have destroyed the box.
        if (IsWindow(window)) {
            InvalidateRect(window, nullptr, TRUE);
            Notify(window, CBN_KILLFOCUS);
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (GetFocus() != window)
            SetFocus(window);
        // Taking the focus runs handlers of other windows and of the parent. If the box is gone or
        // did not keep the focus, nothing drops.
        if (!IsWindow(window) || GetFocus() != window)
            return 0;
        if (s->list) {
            Close(window, false);
            return 0;
        }
        s->buttonHeld = true;
        // The list takes the capture in Drop and so receives the release of this very press, which
        // must not pick an item.
        s->releaseIgnored = true;
        Drop(window);
        return 0;
    case WM_MOUSEWHEEL:
        if (!s->list && s->focused) {
            const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
            // Without a full notch nothing may happen: the clamp would otherwise turn a selection
            // of -1 into 0. One notch up moves from item 4 to item 3.
            if (notches && !s->items.empty())
                Select(window, std::clamp(s->selection - notches, 0, static_cast<int>(s->items.size()) - 1), true);
            return 0;
        }
        if (s->list)
            return SendMessageW(s->list, message, wParam, lParam);
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        KeyDown(window, *s, static_cast<int>(wParam));
        // The notifications sent by KeyDown may have destroyed the window.
        if (message == WM_KEYDOWN && IsWindow(window))
            return DefWindowProcW(window, message, wParam, lParam);
        return 0;
    case WM_CHAR:
        TypedCharacter(window, *s, static_cast<wchar_t>(wParam));
        return 0;
    case WM_CTLCOLORLISTBOX:
        // PaintList sends this message to the box, which asks for the brush with its own window
        // and not the list's.
        return reinterpret_cast<LRESULT>(ControlColor(window, WM_CTLCOLORLISTBOX, reinterpret_cast<HDC>(wParam)));
    case CB_ADDSTRING:
        // A null text is stored as an empty item. Items are only appended, so the selection and
        // highlight keep their meaning.
        s->items.push_back(lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"");
        if (s->list)
            InvalidateRect(s->list, nullptr, TRUE);
        return static_cast<LRESULT>(s->items.size() - 1);
    case CB_GETCOUNT:
        return static_cast<LRESULT>(s->items.size());
    case CB_GETCURSEL:
        return s->selection;
    case CB_GETLBTEXT: {
        // Signed, so that a wParam of -1 is refused as negative.
        const auto index = static_cast<INT_PTR>(wParam);
        if (index < 0 || index >= static_cast<INT_PTR>(s->items.size()) || !lParam)
            return CB_ERR;
        const std::wstring& text = s->items[static_cast<std::size_t>(index)];
        // Copies the terminator as well, without knowing the buffer's size: it must hold the
        // length from CB_GETLBTEXTLEN and one character more.
        std::wmemcpy(reinterpret_cast<wchar_t*>(lParam), text.c_str(), text.size() + 1);
        return static_cast<LRESULT>(text.size());
    }
    case CB_GETLBTEXTLEN: {
        const auto index = static_cast<INT_PTR>(wParam);
        if (index < 0 || index >= static_cast<INT_PTR>(s->items.size()))
            return CB_ERR;
        return static_cast<LRESULT>(s->items[static_cast<std::size_t>(index)].size());
    }
    case CB_RESETCONTENT:
        // The indexes are reset together with the items, because painting and WM_GETTEXT use the
        // selection as an index without checking its upper bound.
        s->items.clear();
        s->selection = -1;
        s->hot = -1;
        s->top = 0;
        InvalidateRect(window, nullptr, TRUE);
        if (s->list)
            InvalidateRect(s->list, nullptr, TRUE);
        return 0;
    case CB_SETCURSEL: {
        const auto index = static_cast<INT_PTR>(wParam);
        const bool valid = index >= 0 && index < static_cast<INT_PTR>(s->items.size());
        // An index out of range, -1 included, clears the selection and answers CB_ERR. The parent
        // is not notified of a change made by message.
        Select(window, valid ? static_cast<int>(index) : -1, false);
        if (ComboState* now = State(window))
            ShowHot(*now);
        return valid ? static_cast<LRESULT>(index) : CB_ERR;
    }
    case CB_SHOWDROPDOWN:
        if (wParam)
            Drop(window);
        else
            Close(window, false);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return s->list ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r)
            return CB_ERR;
        GetWindowRect(window, r);
        // Never less than the box itself, even when it was given a height smaller than its closed
        // one.
        r->bottom = r->top + std::max<LONG>(s->droppedHeight, r->bottom - r->top);
        return TRUE;
    }
    case CB_GETITEMHEIGHT:
        // With items 16 high, -1 answers 18 for the field and other values answer 16.
        return static_cast<INT_PTR>(wParam) == -1 ? FieldHeight(*s) : ItemHeight(*s);
    case WM_ERASEBKGND:
        // PaintBox fills the whole field and button itself, so erasing first would only cause
        // flicker.
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintMessage(window, message, wParam, [&](HDC dc) { PaintBox(window, *s, dc); });
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Its initialiser registers the class during static initialisation; the value is not read.
// CS_DBLCLKS makes the second press of a double click arrive as WM_LBUTTONDBLCLK, which ComboProc
// treats like a single press.
[[maybe_unused]] const bool g_registered =
    RegisterControlClass(WC_COMBOBOX, &ComboProc, kArrowCursor, CS_DBLCLKS | CS_PARENTDC);

} // namespace

} // namespace platform::controls
