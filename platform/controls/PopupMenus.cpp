// Popup menus and their modal loop.
#include "platform/controls/PopupMenus.h"

#include "platform/controls/ControlDrawing.h"
#include "platform/controls/ControlSupport.h"
#include "platform/ui/LiveDisplay.h"
#include "platform/ui/Monitors.h"
#include "platform/ui/Painting.h"
#include "platform/win32/Debug.h"
#include "platform/win32/ErrorMessages.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/Threads.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Keeps menus as lists of items under numbered handles and shows one at a time in a popup window
// with a message loop of its own. The menu functions share one table guarded by a lock;
// TrackPopupMenu copies the items into a Session on its stack, so no lock is held while messages
// run. Layout and Place give the window its size and position, then Run pumps messages while
// MenuProc and Key change the same Session until its done flag is set. An answer queued beforehand
// takes the place of window and loop. The chosen command is posted to the owner or returned,
// depending on the flags.
constexpr int kFrame = 3;        // the raised frame and the gap inside it
constexpr int kGutter = 17;      // left and right of the item texts
constexpr int kSeparator = 9;    // the height of a separator
constexpr int kMinimumItem = 17; // the least height of an item

struct MenuItem {
    UINT flags = 0;
    UINT_PTR id = 0;
    std::wstring text;
    bool Selectable() const { return !(flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)); }
};

// The state shared by the whole process. Each access takes the lock, which is not recursive, so no
// message may be sent to a window while it is held.
struct Menus {
    std::mutex lock;
    std::map<HMENU, std::vector<MenuItem>> menus;
    std::uintptr_t next = 1;
    // Commands for coming calls of TrackPopupMenu, oldest first; 0 stands for dismissing the menu.
    std::deque<UINT> answers;
    DWORD trackingThread = 0; // the thread that shows a menu now
};

// Created on first use and never destroyed, so menus can still be used while other static objects
// are being torn down.
Menus& M()
{
    static auto* menus = new Menus;
    return *menus;
}

// One shown menu.
struct Session {
    std::vector<MenuItem> items;
    // One rectangle per item at the same index, separators included; Layout fills it.
    std::vector<RECT> rects; // client coordinates of the menu window
    UINT flags = 0;
    HWND owner = nullptr;
    HWND window = nullptr;
    HFONT font = nullptr;
    int highlight = -1;
    bool done = false;
    // 0 means that nothing was chosen, so an item with id 0 ends the menu just as a dismissal
    // does.
    UINT_PTR chosen = 0;
};

Session* SessionOf(HWND window)
{
    return platform::controls::StateOf<Session>(window);
}

// Answers separators and grayed items too; Highlight and Choose sort those out. Points on the
// frame or outside the menu give -1.
int ItemAt(const Session& s, POINT p)
{
    for (std::size_t i = 0; i < s.rects.size(); ++i)
        if (PtInRect(&s.rects[i], p))
            return static_cast<int>(i);
    return -1;
}

// An item that cannot be selected clears the highlight instead. An unchanged highlight causes no
// repaint, which matters because each mouse move comes through here.
void Highlight(Session& s, int item)
{
    if (item >= 0 && !s.items[static_cast<std::size_t>(item)].Selectable())
        item = -1;
    if (item == s.highlight)
        return;
    s.highlight = item;
    InvalidateRect(s.window, nullptr, FALSE);
}

// A separator, a grayed item or no item at all is ignored, and the menu stays open.
void Choose(Session& s, int item)
{
    if (item < 0 || !s.items[static_cast<std::size_t>(item)].Selectable())
        return;
    s.chosen = s.items[static_cast<std::size_t>(item)].id;
    s.done = true;
}

// The next selectable item after (or before) from, around the menu; -1 when there is none.
int Step(const Session& s, int from, int direction)
{
    const int n = static_cast<int>(s.items.size());
    for (int k = 1; k <= n; ++k) {
        // With no start item the walk begins just outside the list: at -1 going down, so that 0
        // comes first, or at n going up, so that n - 1 does. Adding 2 * n keeps the remainder from
        // going negative: of 4 items, up from 0 is (0 - 1 + 8) % 4 = 3. The last step, k = n,
        // returns to the start item, so a lone selectable item is found again.
        const int i = ((from < 0 ? (direction > 0 ? -1 : n) : from) + direction * k + 2 * n) % n;
        if (s.items[static_cast<std::size_t>(i)].Selectable())
            return i;
    }
    return -1;
}

void Paint(Session& s, HDC dc)
{
    RECT client;
    GetClientRect(s.window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
    platform::controls::draw::Frame(dc, client, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
    HGDIOBJ old = SelectObject(dc, s.font);
    SetBkMode(dc, TRANSPARENT);
    for (std::size_t i = 0; i < s.items.size(); ++i) {
        const MenuItem& item = s.items[i];
        const RECT& r = s.rects[i];
        if (item.flags & MF_SEPARATOR) {
            const int y = r.top + (r.bottom - r.top) / 2 - 1;
            platform::controls::draw::EtchedHorizontal(dc, r.left + 1, r.right - 1, y);
            continue;
        }
        RECT text{r.left + kGutter, r.top, r.right - kGutter, r.bottom};
        const UINT format = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
        const bool lit = static_cast<int>(i) == s.highlight;
        if (lit)
            FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        if (!item.Selectable() && !lit) {
            platform::controls::draw::GrayedText(dc, item.text, text, format);
        } else {
            SetTextColor(
                dc, GetSysColor(lit ? (item.Selectable() ? COLOR_HIGHLIGHTTEXT : COLOR_GRAYTEXT) : COLOR_MENUTEXT));
            DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text, format);
        }
    }
    SelectObject(dc, old);
}

LRESULT MenuProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Session* s = SessionOf(window);
    // The window has no session while it is being created and once TrackPopupMenu has detached it;
    // messages of those times get the default handling.
    if (!s)
        return DefWindowProcW(window, message, wParam, lParam);
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return platform::controls::PaintMessage(window, message, wParam, [&](HDC dc) { Paint(*s, dc); });
    case WM_MOUSEMOVE:
        Highlight(*s, ItemAt(*s, at));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: {
        RECT client;
        GetClientRect(window, &client);
        // The menu holds the mouse capture, so presses elsewhere arrive here too, with coordinates
        // outside the client area, and dismiss the menu.
        if (!PtInRect(&client, at))
            s->done = true;
        else
            Highlight(*s, ItemAt(*s, at));
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        // The choice falls on release, and the right button counts only with TPM_RIGHTBUTTON. A
        // release outside the items does nothing, so letting go of the button that opened the menu
        // does not close it.
        if (message == WM_LBUTTONUP || (s->flags & TPM_RIGHTBUTTON))
            Choose(*s, ItemAt(*s, at));
        return 0;
    case WM_CAPTURECHANGED:
        // lParam is the window that gains the capture. Without the capture, clicks outside would
        // go unnoticed, so the menu ends.
        if (reinterpret_cast<HWND>(lParam) != window)
            s->done = true;
        return 0;
    case WM_MOUSEACTIVATE:
        return 3; // MA_NOACTIVATE
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

bool RegisterMenuClass()
{
    // The static makes the first call register the class; later calls repeat its result.
    static const bool registered =
        platform::controls::RegisterControlClass(WC_POPUPMENU, &MenuProc, platform::controls::kArrowCursor, 0);
    return registered;
}

void Key(Session& s, const MSG& msg)
{
    // Alt and F10 arrive as WM_SYSKEYDOWN, so both kinds of key press count; releases and
    // characters do nothing.
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
        return;
    switch (static_cast<int>(msg.wParam)) {
    case VK_UP:
        Highlight(s, Step(s, s.highlight, -1));
        break;
    case VK_DOWN:
        Highlight(s, Step(s, s.highlight, 1));
        break;
    case VK_HOME:
        Highlight(s, Step(s, -1, 1));
        break;
    case VK_END:
        Highlight(s, Step(s, -1, -1));
        break;
    case VK_RETURN:
        if (s.highlight >= 0)
            Choose(s, s.highlight);
        else
            s.done = true;
        break;
    case VK_ESCAPE:
    case VK_MENU:
    case VK_F10:
        s.done = true;
        break;
    default:
        break;
    }
}

bool IsKey(UINT message)
{
    return message >= WM_KEYFIRST && message <= WM_KEYLAST;
}

bool IsMouse(UINT message)
{
    // The second range covers the non-client messages up to the double click of the middle button,
    // which is 6 after that of the left.
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCLBUTTONDBLCLK + 6);
}

// Lays the items out: their rectangles and the menu's size.
SIZE Layout(Session& s)
{
    platform::controls::TextMeasure measure(s.font);
    // A font 13 pixels high gives 13 + 4 = 17, just the minimum; taller fonts stretch the rows.
    const int itemHeight = std::max(kMinimumItem, measure.Height() + 4);
    int widest = 0;
    for (const MenuItem& item : s.items)
        if (!(item.flags & MF_SEPARATOR)) {
            RECT r{0, 0, 0, 0};
            // DT_CALCRECT only measures: it draws nothing and sets r.right to the width of the
            // text.
            DrawTextW(measure.Dc(), item.text.c_str(), static_cast<int>(item.text.size()), &r,
                      DT_SINGLELINE | DT_CALCRECT);
            widest = std::max<int>(widest, r.right);
        }
    const int width = widest + 2 * kGutter;
    int y = kFrame;
    for (const MenuItem& item : s.items) {
        const int h = (item.flags & MF_SEPARATOR) ? kSeparator : itemHeight;
        // Appends, so it relies on rects being empty on entry. An item, a separator and an item of
        // 17, 9 and 17 pixels start at y = 3, 20 and 29 and end at 46, which makes the window 49
        // high.
        s.rects.push_back(RECT{kFrame, y, kFrame + width, y + h});
        y += h;
    }
    return SIZE{width + 2 * kFrame, y + kFrame};
}

POINT Place(POINT at, SIZE size)
{
    MONITORINFO info;
    if (!GetMonitorInfoW(MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &info))
        return at;
    const RECT& work = info.rcWork;
    POINT p = at;
    // A menu that would cross the right or bottom edge opens to the other side of the point: 100
    // wide at x = 1900 with the edge at 1920, it starts at 1800.
    if (p.x + size.cx > work.right)
        p.x = at.x - size.cx;
    if (p.y + size.cy > work.bottom)
        p.y = at.y - size.cy;
    // The outer maximum wins, so a menu larger than the work area keeps its left and top edges in
    // view.
    p.x = std::max<LONG>(work.left, std::min<LONG>(p.x, work.right - size.cx));
    p.y = std::max<LONG>(work.top, std::min<LONG>(p.y, work.bottom - size.cy));
    return p;
}

void Finish(const Session& s)
{
    // Posted rather than sent, so the owner handles the command after TrackPopupMenu has returned.
    // The message carries only the low 16 bits of the id.
    if (s.chosen && !(s.flags & (TPM_RETURNCMD | TPM_NONOTIFY)))
        PostMessageW(s.owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(s.chosen), 0), 0);
}

// The modal loop of a shown menu.
void Run(Session& s)
{
    while (!s.done) {
        MSG msg;
        while (!s.done && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // WM_QUIT has been taken from the queue here, so it is posted again for the loop
                // that called the menu.
                PostQuitMessage(static_cast<int>(msg.wParam));
                s.done = true;
                break;
            }
            // The menu is shown without activation and so gets no keyboard focus. Keys are taken
            // here whichever window they are meant for, and none reaches the owner.
            if (IsKey(msg.message)) {
                Key(s, msg);
                continue;
            }
            // Mouse messages for other windows are dropped, so nothing behind the menu reacts
            // while it is open.
            if (IsMouse(msg.message) && msg.hwnd != s.window)
                continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // The handlers just run may have destroyed either window, so both are checked before the
        // owner is told that the menu is idle.
        if (s.done || !IsWindow(s.owner) || !IsWindow(s.window))
            break;
        SendMessageW(s.owner, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(s.window));
        // The owner may have posted something or ended the menu while handling WM_ENTERIDLE, so
        // the queue and the flag are looked at again before waiting.
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) || s.done)
            continue;
        // Without a live display no user can answer, and the wait below has no time limit, so the
        // menu ends with nothing chosen.
        if (!platform::ui::LiveDisplay::IsOpen()) {
            OutputDebugStringW(L"popup menu: no live display and no answer, the menu is dismissed\n");
            break;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
    }
}

} // namespace

HMENU CreatePopupMenu()
{
    std::lock_guard<std::mutex> lock(M().lock);
    // The counter only goes up, so a handle is not given out again after DestroyMenu: the first is
    // 0x70000010, the next 0x70000020.
    auto menu = reinterpret_cast<HMENU>(0x70000000u + M().next++ * 16);
    // The index operator alone creates the empty item list, which makes the handle known to the
    // other functions.
    M().menus[menu];
    return menu;
}

BOOL DestroyMenu(HMENU menu)
{
    std::lock_guard<std::mutex> lock(M().lock);
    if (!M().menus.erase(menu)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text)
{
    // Any other flag, such as the one for submenus or check marks, is refused before the menu is
    // even looked up.
    if (flags & ~(MF_STRING | MF_GRAYED | MF_DISABLED | MF_SEPARATOR)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(M().lock);
    auto it = M().menus.find(menu);
    if (it == M().menus.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    MenuItem item;
    item.flags = flags;
    item.id = id;
    if (!(flags & MF_SEPARATOR) && text)
        item.text = text;
    it->second.push_back(item);
    return TRUE;
}

int GetMenuItemCount(HMENU menu)
{
    std::lock_guard<std::mutex> lock(M().lock);
    auto it = M().menus.find(menu);
    return it == M().menus.end() ? -1 : static_cast<int>(it->second.size());
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    Session s;
    s.flags = flags;
    s.owner = owner;
    bool answered = false;
    UINT answer = 0;
    {
        // The checks, the copy and the claim on trackingThread happen under one lock, so two
        // threads cannot both start a menu. It ends before WM_INITMENUPOPUP is sent, because the
        // owner may call the menu functions, which take the same lock.
        std::lock_guard<std::mutex> lock(M().lock);
        auto it = M().menus.find(menu);
        if (it == M().menus.end() || it->second.empty()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (!IsWindow(owner) || GetWindowThreadProcessId(owner, nullptr) != GetCurrentThreadId()) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (M().trackingThread) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // A copy, so changing or destroying the menu while it is shown does not disturb the
        // session.
        s.items = it->second;
        // Taken only after all checks have passed, so a call that fails uses up no answer.
        if (!M().answers.empty()) {
            answered = true;
            answer = M().answers.front();
            M().answers.pop_front();
        }
        M().trackingThread = GetCurrentThreadId();
    }
    SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, FALSE));
    if (answered) {
        // An answer counts only if a selectable item has that id; 0 or an unknown id leaves chosen
        // at 0, like a dismissal.
        for (const MenuItem& item : s.items)
            if (answer && item.id == answer && item.Selectable())
                s.chosen = answer;
    } else if (RegisterMenuClass()) {
        s.font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        const SIZE size = Layout(s);
        const POINT at = Place(POINT{x, y}, size);
        s.window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, WC_POPUPMENU, L"", WS_POPUP, at.x, at.y, size.cx,
                                   size.cy, owner, nullptr, nullptr, nullptr);
        if (s.window) {
            // The window now points to the Session on this stack, so it must be detached before
            // the function returns. It is attached before the capture is set and messages run, as
            // MenuProc needs it for them.
            platform::controls::SetState(s.window, &s);
            ShowWindow(s.window, SW_SHOWNA);
            SetCapture(s.window);
            Run(s);
            // Detached first, so that the messages caused by releasing the capture and destroying
            // the window no longer reach the session.
            platform::controls::SetState<Session>(s.window, nullptr);
            if (GetCapture() == s.window)
                ReleaseCapture();
            DestroyWindow(s.window);
        }
    }
    {
        std::lock_guard<std::mutex> lock(M().lock);
        // Released before Finish and on each path that set it; otherwise later calls would fail
        // with ERROR_ACCESS_DENIED.
        M().trackingThread = 0;
    }
    Finish(s);
    // With TPM_RETURNCMD the result is the chosen id, or 0 for none. Without it the result is TRUE
    // even when the menu was dismissed.
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(s.chosen);
    return TRUE;
}

namespace platform::controls {

// Answers queue up, one for each coming menu, and each skips the window and its loop.
// WM_INITMENUPOPUP is still sent to the owner.
void AnswerNextPopupMenu(UINT command)
{
    std::lock_guard<std::mutex> lock(M().lock);
    M().answers.push_back(command);
}

// Drops answers that no menu has used, so they cannot reach a later one.
void ClearPopupMenuAnswers()
{
    std::lock_guard<std::mutex> lock(M().lock);
    M().answers.clear();
}

} // namespace platform::controls
