// The window classes of the ATL kind: CWindow (a window handle with its operations), message maps
// with alternate maps, chaining and reflection, CWindowImpl (a window of a C++ object, created with
// a class of its own or a superclass, or subclassing an existing window) and CContainedWindow (a
// window whose messages go to an alternate map of another object).
#pragma once

#include "platform/ui/Dialogs.h"
#include "platform/ui/GdiText.h"
#include "platform/ui/Painting.h"
#include "platform/ui/WindowBindings.h"
#include "platform/ui/WindowManager.h"
#include "platform/win32/Module.h"
#include "platform/win32/Timers.h"

#include <memory>
#include <string>

namespace ATL {

// A rectangle argument that may be given as RECT, pointer or nothing.
class _U_RECT {
public:
    _U_RECT(LPRECT rect = nullptr) : m_lpRect(rect) {}
    // Stores the address and copies nothing, so the rectangle must live as long as this argument
    // object; the Create methods read it before they return.
    _U_RECT(RECT& rect) : m_lpRect(&rect) {}
    LPRECT m_lpRect;
};

// A control id or menu handle argument.
class _U_MENUorID {
public:
    _U_MENUorID(HMENU menu = nullptr) : m_hMenu(menu) {}
    // The id is widened to pointer size before the cast because CreateWindowExW takes a child's id
    // in its menu parameter: id 100 travels as the handle value 0x64. Defaults are written 0U,
    // which matches this overload exactly, where a plain 0 would be ambiguous between the two
    // constructors.
    _U_MENUorID(UINT id) : m_hMenu(reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id))) {}
    HMENU m_hMenu;
};

// A thin holder of a handle: it has no destructor that destroys the window, and copying it copies
// the handle, so several objects may name the same window.
class CWindow {
public:
    CWindow(HWND window = nullptr) : m_hWnd(window) {}
    CWindow& operator=(HWND window)
    {
        m_hWnd = window;
        return *this;
    }
    operator HWND() const { return m_hWnd; }
    // Replaces the handle without destroying or otherwise touching the window held before.
    void Attach(HWND window) { m_hWnd = window; }
    // Gives up the handle while the window lives on; afterwards the object holds null.
    HWND Detach()
    {
        HWND window = m_hWnd;
        m_hWnd = nullptr;
        return window;
    }

    // Creates a window of an already registered class and stores its handle, which becomes null
    // when creation fails. Whatever handle was held before is overwritten.
    HWND Create(LPCWSTR className, HWND parent, _U_RECT rect = nullptr, LPCWSTR name = nullptr, DWORD style = 0,
                DWORD exStyle = 0, _U_MENUorID id = 0U, LPVOID param = nullptr)
    {
        // Without a rectangle, position and size are zero. With one, the right and bottom edges
        // become extents: {10, 20, 110, 70} gives x 10, y 20, width 100 and height 50.
        RECT r{};
        if (rect.m_lpRect)
            r = *rect.m_lpRect;
        m_hWnd = ::CreateWindowExW(exStyle, className, name, style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                   parent, id.m_hMenu, nullptr, param);
        return m_hWnd;
    }
    BOOL DestroyWindow()
    {
        // On failure the handle is kept, so the object still names the living window; it is
        // cleared once the window is gone.
        if (!::DestroyWindow(m_hWnd))
            return FALSE;
        m_hWnd = nullptr;
        return TRUE;
    }
    BOOL IsWindow() const { return ::IsWindow(m_hWnd); }

    // Returns after the window procedure has processed the message, so pointers in the parameters
    // need to live only for the duration of the call.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageW(m_hWnd, message, wParam, lParam);
    }
    // Returns once the message is queued, so anything the parameters point to must still exist
    // when the message is dispatched later.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::PostMessageW(m_hWnd, message, wParam, lParam);
    }

    // The cast keeps the bits of the signed LONG: a style with the top bit set, such as WS_POPUP,
    // reads as 0x80000000 and not as a negative number.
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_EXSTYLE)); }
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0) { return Modify(GWL_STYLE, remove, add, flags); }
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0) { return Modify(GWL_EXSTYLE, remove, add, flags); }
    LONG_PTR GetWindowLongPtr(int index) const { return ::GetWindowLongPtrW(m_hWnd, index); }
    LONG_PTR SetWindowLongPtr(int index, LONG_PTR value) { return ::SetWindowLongPtrW(m_hWnd, index, value); }

    // Win32 answers with the owner instead of a parent when the window is an owned popup.
    HWND GetParent() const { return ::GetParent(m_hWnd); }
    HWND SetParent(HWND parent) { return ::SetParent(m_hWnd, parent); }
    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    HWND GetWindow(UINT relation) const { return ::GetWindow(m_hWnd, relation); }
    // GA_ROOT climbs the chain of parents and does not follow owners, so a control in an owned
    // dialog yields the dialog and not the dialog's owner.
    HWND GetTopLevelParent() const { return ::GetAncestor(m_hWnd, GA_ROOT); }
    BOOL IsChild(HWND window) const { return ::IsChild(m_hWnd, window); }
    HWND GetNextDlgTabItem(HWND control, BOOL previous = FALSE) const
    {
        return ::GetNextDlgTabItem(m_hWnd, control, previous);
    }

    BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    // The result tells whether the window was disabled before the call, not whether the call
    // succeeded.
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    HWND SetFocus() { return ::SetFocus(m_hWnd); }
    BOOL MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE)
    {
        return ::MoveWindow(m_hWnd, x, y, width, height, repaint);
    }
    // Takes edges and passes extents on, so width and height are computed as differences; rect
    // must not be null.
    BOOL MoveWindow(LPCRECT rect, BOOL repaint = TRUE)
    {
        return ::MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
    }
    // Which of the position, size and order arguments count is decided by flags, for example
    // SWP_NOSIZE makes width and height ignored.
    BOOL SetWindowPos(HWND insertAfter, int x, int y, int width, int height, UINT flags)
    {
        return ::SetWindowPos(m_hWnd, insertAfter, x, y, width, height, flags);
    }
    BOOL SetWindowPos(HWND insertAfter, LPCRECT rect, UINT flags)
    {
        return ::SetWindowPos(m_hWnd, insertAfter, rect->left, rect->top, rect->right - rect->left,
                              rect->bottom - rect->top, flags);
    }
    BOOL GetWindowRect(LPRECT rect) const { return ::GetWindowRect(m_hWnd, rect); }
    BOOL GetClientRect(LPRECT rect) const { return ::GetClientRect(m_hWnd, rect); }
    BOOL ScreenToClient(LPPOINT point) const { return ::ScreenToClient(m_hWnd, point); }
    BOOL ScreenToClient(LPRECT rect) const
    {
        // A RECT is laid out as two POINTs, so both corners are mapped in one call.
        // MapWindowPoints returns the applied shift, which is 0 for a client area at the screen's
        // origin; IsWindow tells that valid case from a failure.
        return ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(rect), 2) != 0 || IsWindow();
    }
    BOOL ClientToScreen(LPPOINT point) const { return ::ClientToScreen(m_hWnd, point); }
    BOOL ClientToScreen(LPRECT rect) const
    {
        // The shift can be 0 here for the same reason as in ScreenToClient, hence the second test.
        return ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(rect), 2) != 0 || IsWindow();
    }
    int MapWindowPoints(HWND to, LPRECT rect) const
    {
        // Returns the raw shift, horizontal in the low word and vertical in the high word, so 0
        // may simply mean that both windows share an origin.
        return ::MapWindowPoints(m_hWnd, to, reinterpret_cast<POINT*>(rect), 2);
    }
    int MapWindowPoints(HWND to, LPPOINT points, UINT count) const
    {
        return ::MapWindowPoints(m_hWnd, to, points, count);
    }

    BOOL SetWindowText(LPCWSTR text) { return ::SetWindowTextW(m_hWnd, text); }
    int GetWindowText(LPWSTR text, int size) const { return ::GetWindowTextW(m_hWnd, text, size); }
    int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
    std::wstring GetWindowText() const
    {
        // One character more than the length makes room for the terminator that GetWindowTextW
        // writes. A title of 4 characters gets a buffer of 5, the call returns 4, and the text is
        // cut to 4.
        std::wstring text(static_cast<std::size_t>(GetWindowTextLength()) + 1, L'\0');
        // Sized by the count really copied, because the length asked for beforehand may be larger
        // than the text; an empty title or a failure gives an empty string.
        text.resize(static_cast<std::size_t>(::GetWindowTextW(m_hWnd, text.data(), static_cast<int>(text.size()))));
        return text;
    }
    // The window does not take ownership of the font: the caller keeps it alive while the window
    // uses it and deletes it afterwards.
    void SetFont(HFONT font, BOOL redraw = TRUE)
    {
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), MAKELPARAM(redraw, 0));
    }
    // Null means that the window uses the system font.
    HFONT GetFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }
    BOOL SetWindowContextHelpId(DWORD id) { return ::SetWindowContextHelpId(m_hWnd, id); }
    DWORD GetWindowContextHelpId() const { return ::GetWindowContextHelpId(m_hWnd); }

    BOOL Invalidate(BOOL erase = TRUE) { return ::InvalidateRect(m_hWnd, nullptr, erase); }
    BOOL InvalidateRect(LPCRECT rect, BOOL erase = TRUE) { return ::InvalidateRect(m_hWnd, rect, erase); }
    BOOL UpdateWindow() { return ::UpdateWindow(m_hWnd); }
    // With the default flags the window is erased and painted before the call returns, whereas
    // Invalidate leaves the painting to a later WM_PAINT.
    BOOL RedrawWindow(LPCRECT rect = nullptr, HRGN region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE)
    {
        return ::RedrawWindow(m_hWnd, rect, region, flags);
    }
    // Passing null to the system call is what unlocks, so FALSE releases the lock whichever window
    // holds it.
    BOOL LockWindowUpdate(BOOL lock = TRUE) { return ::LockWindowUpdate(lock ? m_hWnd : nullptr); }
    // Turning drawing on again does not repaint what changed in the meantime; the caller
    // invalidates the window for that.
    void SetRedraw(BOOL redraw = TRUE) { SendMessage(WM_SETREDRAW, static_cast<WPARAM>(redraw)); }
    // Each device context obtained here has to be given back through ReleaseDC.
    HDC GetDC() { return ::GetDC(m_hWnd); }
    int ReleaseDC(HDC dc) { return ::ReleaseDC(m_hWnd, dc); }
    // No callback is passed, so the timer reports through WM_TIMER messages with this id to the
    // window; setting the same id again replaces the running timer.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse) { return ::SetTimer(m_hWnd, id, elapse, nullptr); }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

    // Public and not owned; the derived window classes assign it when they bind to a window and
    // clear it when they let go.
    HWND m_hWnd;

private:
    // Shared by ModifyStyle and ModifyStyleEx, with index choosing the style word. FALSE means
    // that nothing had to change, so it is not an error sign.
    BOOL Modify(int index, DWORD remove, DWORD add, UINT flags)
    {
        const auto style = static_cast<DWORD>(::GetWindowLongW(m_hWnd, index));
        // Bits are removed before others are added, so a bit named in both ends up set. For
        // example 0x50000000 with remove 0x10000000 and add 0x00010000 becomes 0x40010000.
        const DWORD changed = (style & ~remove) | add;
        if (changed == style)
            return FALSE;
        ::SetWindowLongW(m_hWnd, index, static_cast<LONG>(changed));
        // The flags are SetWindowPos flags such as SWP_FRAMECHANGED, which makes the window
        // recompute its frame; the fixed flags keep its place, size, order and activation
        // untouched.
        if (flags)
            ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                           SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
        return TRUE;
    }
};

// An object that handles messages by map id (0 the default map, others the alternate maps).
class CMessageMap {
public:
    virtual ~CMessageMap() = default;
    // TRUE means that the message is finished and result is its answer; FALSE asks the caller to
    // apply the default handling. The parameter mapId has no default value here, so calls through
    // this base must name the map.
    virtual BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                      DWORD mapId) = 0;
};

// The styles of a window class of objects.
template <DWORD t_style = 0, DWORD t_exStyle = 0> class CWinTraits {
public:
    // Zero means "not given" and selects the template's value. A nonzero style replaces it
    // entirely and is not combined with it: asking CControlWinTraits for WS_CHILD alone yields a
    // window without WS_VISIBLE.
    static DWORD GetWndStyle(DWORD style) { return style == 0 ? t_style : style; }
    static DWORD GetWndExStyle(DWORD exStyle) { return exStyle == 0 ? t_exStyle : exStyle; }
};
using CControlWinTraits = CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0>;
using CNullTraits = CWinTraits<0, 0>;

// The module whose code includes this header (each library has its own copy): its window classes
// are registered for it and its windows made of them.
inline HINSTANCE AtlWindowModule()
{
    // Its address lies inside the module that this copy of the function was built into, which is
    // what the lookup below needs; the value itself is not used.
    static const char marker = 0;
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&marker), &module);
    // The reference count was left unchanged, so the handle must not be freed by the caller.
    return module;
}

// The window class of an object type: registered on first use for the module; a superclass copies
// the class origName and keeps its procedure as the one that messages go on to.
struct CWndClassInfo {
    // Holds the requested settings until Register runs; for a superclass it then holds the
    // original's settings with these laid over them.
    WNDCLASSEXW m_wc;
    LPCWSTR m_lpszOrigName;
    // DefWindowProcW from MakeWndClassInfo, until Register replaces it with the original's
    // procedure for a superclass.
    WNDPROC pWndProc;
    // Nonzero once the class can be used, which makes later calls of Register skip the
    // registration.
    ATOM m_atom;
    // Owns the text of a generated name that m_wc.lpszClassName points into, so this object must
    // stay in place after registration; the declaring macros keep it as a static and hand out a
    // reference.
    std::wstring m_name;

    // Returns nonzero when the class is usable and then also delivers the procedure that unhandled
    // messages go on to. That procedure is written on every successful call, because each new
    // window object needs it, not just the first.
    ATOM Register(WNDPROC* superProc)
    {
        if (!m_atom) {
            const HINSTANCE module = AtlWindowModule();
            if (m_lpszOrigName) {
                WNDCLASSEXW original;
                // With the original class unknown, m_atom stays 0, so a later call tries again,
                // for instance after the library providing that class has been loaded.
                if (!::GetClassInfoExW(module, m_lpszOrigName, &original))
                    return 0;
                pWndProc = original.lpfnWndProc;
                // The requested settings are saved before the original's overwrite m_wc, since the
                // name, cursor and brush are taken from them afterwards.
                const WNDCLASSEXW own = m_wc;
                m_wc = original;
                m_wc.lpszClassName = own.lpszClassName;
                // The original's cursor and background stay in force unless the type asked for its
                // own; its styles and extra bytes are taken over as they are.
                if (own.hCursor)
                    m_wc.hCursor = own.hCursor;
                if (own.hbrBackground)
                    m_wc.hbrBackground = own.hbrBackground;
            }
            if (!m_wc.lpszClassName) {
                // The address of this object makes the name distinct, because two live class
                // records cannot share an address.
                m_name = L"ZelkWindow:" + std::to_wstring(reinterpret_cast<std::uintptr_t>(this));
                m_wc.lpszClassName = m_name.c_str();
            }
            // The original's procedure was saved in pWndProc above, so replacing it here does not
            // lose it: messages still reach it through the window object.
            m_wc.lpfnWndProc = &platform::ui::atl::StartWindowProc;
            m_wc.hInstance = module;
            // Without this bit the class belongs to this module alone, even when it was copied
            // from a class that is global to the process.
            m_wc.style &= ~CS_GLOBALCLASS;
            m_atom = ::RegisterClassExW(&m_wc);
            if (!m_atom) {
                WNDCLASSEXW existing;
                // Registration fails when the name is already taken. The value 1 then only marks
                // the class as usable: windows are created by class name and not by this atom.
                if (::GetClassInfoExW(module, m_wc.lpszClassName, &existing))
                    m_atom = 1;
            }
        }
        *superProc = pWndProc;
        return m_atom;
    }
};

// Stores the two name pointers without copying the text, so both must outlive the record, as
// string literals do. Nothing is registered here; that waits for the first Create.
inline CWndClassInfo MakeWndClassInfo(LPCWSTR name, UINT style, HBRUSH background, LPCWSTR origName)
{
    CWndClassInfo info{};
    info.m_wc.style = style;
    info.m_wc.lpszClassName = name;
    info.m_wc.hbrBackground = background;
    info.m_lpszOrigName = origName;
    info.pWndProc = &::DefWindowProcW;
    info.m_atom = 0;
    return info;
}

} // namespace ATL

// The window class of a CWindowImpl type: a name (null: one is made), or a superclass of origName.
#define DECLARE_WND_CLASS(WndClassName)                                                                                \
    static ATL::CWndClassInfo& GetWndClassInfo()                                                                       \
    {                                                                                                                  \
        static ATL::CWndClassInfo wc =                                                                                 \
            ATL::MakeWndClassInfo(WndClassName, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS,                                  \
                                  reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_WINDOW + 1)), nullptr);    \
        return wc;                                                                                                     \
    }
// A background is given as a system colour index and stored plus one, as the window class
// structure expects, so that index 0 does not look like "no brush".
#define DECLARE_WND_CLASS_EX(WndClassName, style, bkgnd)                                                               \
    static ATL::CWndClassInfo& GetWndClassInfo()                                                                       \
    {                                                                                                                  \
        static ATL::CWndClassInfo wc = ATL::MakeWndClassInfo(                                                          \
            WndClassName, style, reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>((bkgnd) + 1)), nullptr);          \
        return wc;                                                                                                     \
    }
// Style 0 and a null brush are placeholders: Register takes both from the original class.
#define DECLARE_WND_SUPERCLASS(WndClassName, OrigWndClassName)                                                         \
    static ATL::CWndClassInfo& GetWndClassInfo()                                                                       \
    {                                                                                                                  \
        static ATL::CWndClassInfo wc = ATL::MakeWndClassInfo(WndClassName, 0, nullptr, OrigWndClassName);              \
        return wc;                                                                                                     \
    }

// Message maps. Handlers: LRESULT OnMessage(UINT, WPARAM, LPARAM, BOOL& handled), LRESULT
// OnCommand(WORD code, WORD id, HWND control, BOOL& handled), LRESULT OnNotify(int id, LPNMHDR, BOOL&
// handled). A handler that clears handled lets the message go on through the map.
#define BEGIN_MSG_MAP(theClass)                                                                                        \
public:                                                                                                                \
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,                    \
                              DWORD dwMsgMapID = 0)                                                                    \
    {                                                                                                                  \
        BOOL bHandled = TRUE;                                                                                          \
        (void)hWnd;                                                                                                    \
        (void)uMsg;                                                                                                    \
        (void)wParam;                                                                                                  \
        (void)lParam;                                                                                                  \
        (void)lResult;                                                                                                 \
        (void)bHandled;                                                                                                \
        switch (dwMsgMapID) {                                                                                          \
        case 0:
// The break closes the preceding map, so a message that its entries left unhandled does not fall
// into this one.
#define ALT_MSG_MAP(msgMapID)                                                                                          \
    break;                                                                                                             \
    case msgMapID:
// bHandled is set again before every handler because an earlier one may have cleared it. When a
// handler clears it, lResult is provisional: a later entry or the default handling overwrites it.
#define MESSAGE_HANDLER(msg, func)                                                                                     \
    if (uMsg == (msg)) {                                                                                               \
        bHandled = TRUE;                                                                                               \
        lResult = func(uMsg, wParam, lParam, bHandled);                                                                \
        if (bHandled)                                                                                                  \
            return TRUE;                                                                                               \
    }
// Both ends belong to the range; for example WM_MOUSEFIRST to WM_MOUSELAST covers both of these
// messages too.
#define MESSAGE_RANGE_HANDLER(msgFirst, msgLast, func)                                                                 \
    if (uMsg >= (msgFirst) && uMsg <= (msgLast)) {                                                                     \
        bHandled = TRUE;                                                                                               \
        lResult = func(uMsg, wParam, lParam, bHandled);                                                                \
        if (bHandled)                                                                                                  \
            return TRUE;                                                                                               \
    }
// The low word of wParam is the id and the high word the notification code: 0x03000064 is id 100
// with code 0x0300, EN_CHANGE. Menu commands carry code 0 and accelerators 1, both with a null
// control handle.
#define COMMAND_HANDLER(id, code, func)                                                                                \
    if (uMsg == WM_COMMAND && (id) == LOWORD(static_cast<DWORD>(wParam)) &&                                            \
        (code) == HIWORD(static_cast<DWORD>(wParam))) {                                                                \
        bHandled = TRUE;                                                                                               \
        lResult = func(HIWORD(static_cast<DWORD>(wParam)), LOWORD(static_cast<DWORD>(wParam)),                         \
                       reinterpret_cast<HWND>(lParam), bHandled);                                                      \
        if (bHandled)                                                                                                  \
            return TRUE;                                                                                               \
    }
// Matches whatever the code is, so a control's various notifications arrive here as well as a menu
// choice; the handler tells them apart by its first argument.
#define COMMAND_ID_HANDLER(id, func)                                                                                   \
    if (uMsg == WM_COMMAND && (id) == LOWORD(static_cast<DWORD>(wParam))) {                                            \
        bHandled = TRUE;                                                                                               \
        lResult = func(HIWORD(static_cast<DWORD>(wParam)), LOWORD(static_cast<DWORD>(wParam)),                         \
                       reinterpret_cast<HWND>(lParam), bHandled);                                                      \
        if (bHandled)                                                                                                  \
            return TRUE;                                                                                               \
    }
// Matches whatever the id is; place it after entries for particular ids, since the first entry
// that handles the message ends the search.
#define COMMAND_CODE_HANDLER(code, func)                                                                               \
    if (uMsg == WM_COMMAND && (code) == HIWORD(static_cast<DWORD>(wParam))) {                                          \
        bHandled = TRUE;                                                                                               \
        lResult = func(HIWORD(static_cast<DWORD>(wParam)), LOWORD(static_cast<DWORD>(wParam)),                         \
                       reinterpret_cast<HWND>(lParam), bHandled);                                                      \
        if (bHandled)                                                                                                  \
            return TRUE;                                                                                               \
    }
// Both ends are included, and the handler gets the actual id as its second argument.
#define COMMAND_RANGE_HANDLER(idFirst, idLast, func)                                                                   \
    if (uMsg == WM_COMMAND && LOWORD(static_cast<DWORD>(wParam)) >= (idFirst) &&                                       \
        LOWORD(static_cast<DWORD>(wParam)) <= (idLast)) {                                                              \
        bHandled = TRUE;                                                                                               \
        lResult = func(HIWORD(static_cast<DWORD>(wParam)), LOWORD(static_cast<DWORD>(wParam)),                         \
                       reinterpret_cast<HWND>(lParam), bHandled);                                                      \
        if (bHandled)                                                                                                  \
            return TRUE;                                                                                               \
    }
// The id and code are matched against the NMHDR that lParam points to, while the handler's first
// argument comes from wParam.
#define NOTIFY_HANDLER(id, cd, func)                                                                                   \
    if (uMsg == WM_NOTIFY && (id) == reinterpret_cast<LPNMHDR>(lParam)->idFrom &&                                      \
        (cd) == reinterpret_cast<LPNMHDR>(lParam)->code) {                                                             \
        bHandled = TRUE;                                                                                               \
        lResult = func(static_cast<int>(wParam), reinterpret_cast<LPNMHDR>(lParam), bHandled);                         \
        if (bHandled)                                                                                                  \
            return TRUE;                                                                                               \
    }
// Takes every code of one sender, so entries for particular codes have to stand before it.
#define NOTIFY_ID_HANDLER(id, func)                                                                                    \
    if (uMsg == WM_NOTIFY && (id) == reinterpret_cast<LPNMHDR>(lParam)->idFrom) {                                      \
        bHandled = TRUE;                                                                                               \
        lResult = func(static_cast<int>(wParam), reinterpret_cast<LPNMHDR>(lParam), bHandled);                         \
        if (bHandled)                                                                                                  \
            return TRUE;                                                                                               \
    }
// Takes the code from any sender, which suits controls whose id is not fixed, such as tooltips.
#define NOTIFY_CODE_HANDLER(cd, func)                                                                                  \
    if (uMsg == WM_NOTIFY && (cd) == reinterpret_cast<LPNMHDR>(lParam)->code) {                                        \
        bHandled = TRUE;                                                                                               \
        lResult = func(static_cast<int>(wParam), reinterpret_cast<LPNMHDR>(lParam), bHandled);                         \
        if (bHandled)                                                                                                  \
            return TRUE;                                                                                               \
    }
// The qualified call reaches the base class's own map without virtual dispatch, which would come
// back to the derived map. No map id is passed, so the base's map 0 is searched; when it returns
// FALSE the search goes on with the next entry.
#define CHAIN_MSG_MAP(theChainClass)                                                                                   \
    if (theChainClass::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult))                                      \
        return TRUE;
// Enters the base class at one of its alternate maps, so the same base can serve several maps of
// the derived class.
#define CHAIN_MSG_MAP_ALT(theChainClass, msgMapID)                                                                     \
    if (theChainClass::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, msgMapID))                            \
        return TRUE;
// The member's map is called with this window's handle and not the member's own. Its type must
// give the map id a default, as BEGIN_MSG_MAP does.
#define CHAIN_MSG_MAP_MEMBER(theChainMember)                                                                           \
    if ((theChainMember).ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult))                                    \
        return TRUE;
// Passes the id explicitly, so the member may also be a plain CMessageMap reference, whose
// function has no default id.
#define CHAIN_MSG_MAP_ALT_MEMBER(theChainMember, msgMapID)                                                             \
    if ((theChainMember).ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, msgMapID))                          \
        return TRUE;
// Sends the notifications of children (command, notify, owner-draw, scroll and colour messages) back
// to the child that sent them as OCM_BASE + message.
#define REFLECT_NOTIFICATIONS()                                                                                        \
    {                                                                                                                  \
        bHandled = TRUE;                                                                                               \
        lResult = ATL::ReflectNotifications(hWnd, uMsg, wParam, lParam, bHandled);                                     \
        if (bHandled)                                                                                                  \
            return TRUE;                                                                                               \
    }
// A reflected notification that the map did not handle gets the default handling of the original.
#define DEFAULT_REFLECTION_HANDLER()                                                                                   \
    if (ATL::DefaultReflectionHandler(hWnd, uMsg, wParam, lParam, lResult))                                            \
        return TRUE;
// An id that no map carries ends in the default branch and returns FALSE, the same as an unhandled
// message.
#define END_MSG_MAP()                                                                                                  \
    break;                                                                                                             \
    default:                                                                                                           \
        break;                                                                                                         \
        }                                                                                                              \
        return FALSE;                                                                                                  \
        }

namespace ATL {

// The child that a notification message is about; null when it names none.
inline HWND NotifyingChild(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The sender sits in a different place for each group of messages, and a message not listed is
    // no child notification.
    switch (message) {
    case WM_COMMAND:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        // Null for a menu or accelerator command and for the window's own scroll bars, none of
        // which has a child to reflect to.
        return reinterpret_cast<HWND>(lParam);
    case WM_NOTIFY:
        return lParam ? reinterpret_cast<LPNMHDR>(lParam)->hwndFrom : nullptr;
    case WM_DRAWITEM:
        // For a menu wParam is 0 and hwndItem holds a menu handle instead of a window, so that
        // case must yield null.
        return wParam && lParam ? reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    case WM_MEASUREITEM:
        // The measure structure has no window handle, so the child is looked up by its id.
        return wParam && lParam
                   ? ::GetDlgItem(window, static_cast<int>(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->CtlID))
                   : nullptr;
    case WM_COMPAREITEM:
        return wParam && lParam ? reinterpret_cast<COMPAREITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    case WM_DELETEITEM:
        return wParam && lParam ? reinterpret_cast<DELETEITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    case WM_PARENTNOTIFY:
        switch (LOWORD(static_cast<DWORD>(wParam))) {
        case WM_CREATE:
        case WM_DESTROY:
            // When a child is created or destroyed lParam is its handle; for the other events the
            // child is looked up by the id in the high word.
            return reinterpret_cast<HWND>(lParam);
        default:
            return ::GetDlgItem(window, HIWORD(static_cast<DWORD>(wParam)));
        }
    default:
        return nullptr;
    }
}

// Returns the child's answer as the parent's result. With a child found, handled is left as the
// caller set it, TRUE in the macro, so map entries after the reflection do not see the message
// even if the child ignored it.
inline LRESULT ReflectNotifications(HWND window, UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    HWND child = NotifyingChild(window, message, wParam, lParam);
    // The handle comes out of message parameters, so it is tested before use. Clearing handled
    // lets the map go on, and the 1 returned then is replaced by whatever handles the message
    // later.
    if (!child || !::IsWindow(child)) {
        handled = FALSE;
        return 1;
    }
    // Offsetting the number keeps a child from confusing its own messages with returned ones:
    // WM_COMMAND, 0x0111, arrives as OCM_COMMAND, 0x2111.
    return ::SendMessageW(child, OCM_BASE + message, wParam, lParam);
}

inline BOOL DefaultReflectionHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // These are the same messages that NotifyingChild recognises; one added there needs its OCM
    // form here to get default handling.
    switch (message) {
    case OCM_COMMAND:
    case OCM_NOTIFY:
    case OCM_PARENTNOTIFY:
    case OCM_DRAWITEM:
    case OCM_MEASUREITEM:
    case OCM_COMPAREITEM:
    case OCM_DELETEITEM:
    case OCM_VKEYTOITEM:
    case OCM_CHARTOITEM:
    case OCM_HSCROLL:
    case OCM_VSCROLL:
    case OCM_CTLCOLORBTN:
    case OCM_CTLCOLORDLG:
    case OCM_CTLCOLOREDIT:
    case OCM_CTLCOLORLISTBOX:
    case OCM_CTLCOLORMSGBOX:
    case OCM_CTLCOLORSCROLLBAR:
    case OCM_CTLCOLORSTATIC:
        // The offset is taken off again because DefWindowProcW knows the original numbers; for
        // colour messages its result is the brush that the control is painted with.
        result = ::DefWindowProcW(window, message - OCM_BASE, wParam, lParam);
        return TRUE;
    default:
        return FALSE;
    }
}

// What the window objects share: the binding to their window and the current message.
template <class TBase = CWindow>
class CWindowImplRoot : public TBase, public CMessageMap, public platform::ui::atl::Binding {
public:
    // Route and Forward hold their own copies of the shared flag, so they can still read it after
    // this object's memory is gone.
    ~CWindowImplRoot() override { *m_alive = false; }
    // After WM_NCDESTROY, once the outermost message of the window has returned.
    virtual void OnFinalMessage(HWND) {}
    // Null outside message handling. The structure lives on the stack of Route, so the pointer
    // must not be kept beyond the handler.
    const MSG* GetCurrentMessage() const { return m_pCurrentMsg; }

protected:
    // Nested messages each put their own structure here and restore the former one, so null also
    // tells that no handler of this object is running.
    const MSG* m_pCurrentMsg = nullptr;
    // Set at WM_NCDESTROY and consumed by the Route call that has no enclosing message, which may
    // be a different, outer call.
    bool m_destroyed = false;
    // Cleared by the destructor: a handler that deletes its own object (a view rebuilt by the event
    // a control fired) is noticed by the message routing, which then touches nothing of it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Adds to the root the two ways a message can travel: Route offers it to the object's map first,
// and Forward passes it to the procedure or object beneath. The template's traits supply default
// styles.
template <class TBase = CWindow, class TWinTraits = CControlWinTraits>
class CWindowImplBaseT : public CWindowImplRoot<TBase> {
public:
    using Root = CWindowImplRoot<TBase>;

    // Gives Forward a valid procedure from the start; SubclassWindow and the Create methods of
    // derived classes replace it.
    CWindowImplBaseT() { this->m_pfnSuperWindowProc = &::DefWindowProcW; }

    static DWORD GetWndStyle(DWORD style) { return TWinTraits::GetWndStyle(style); }
    static DWORD GetWndExStyle(DWORD exStyle) { return TWinTraits::GetWndExStyle(exStyle); }

    // The message's default handling: the previous procedure of the window.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
    {
        return Forward(this->m_hWnd, message, wParam, lParam);
    }
    // Repeats the current message with its original parameters, for handlers that want the default
    // result and then add to it; outside a message it returns 0.
    LRESULT DefWindowProc()
    {
        const MSG* msg = this->m_pCurrentMsg;
        return msg ? DefWindowProc(msg->message, msg->wParam, msg->lParam) : 0;
    }

    // Takes over an existing window: its messages come to this object first.
    BOOL SubclassWindow(HWND window)
    {
        // One object serves one window at a time, so it must be unsubclassed before it can take
        // another.
        if (this->m_hWnd || !::IsWindow(window))
            return FALSE;
        // The exchange returns the former procedure, which becomes the next stop for unhandled
        // messages. If another object already subclassed this window, that former procedure is
        // BoundWindowProc itself, a case that Forward recognises.
        this->m_pfnSuperWindowProc = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&platform::ui::atl::BoundWindowProc)));
        platform::ui::atl::Bind(window, this, false);
        this->m_hWnd = window;
        return TRUE;
    }
    // Gives the window back its previous procedure; only the object that subclassed last can.
    HWND UnsubclassWindow(BOOL force = FALSE)
    {
        HWND window = this->m_hWnd;
        if (!window)
            return nullptr;
        // An object on top still relies on this one being beneath it, so taking this one out of
        // the middle needs force.
        if (!platform::ui::atl::IsTop(window, this, false) && !force)
            return nullptr;
        // Asked before Unbind, while this object still has its place among the window's bindings.
        platform::ui::atl::Binding* below = platform::ui::atl::Below(window, this, false);
        const auto current = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(window, GWLP_WNDPROC));
        // The procedure is put back only when BoundWindowProc is still the installed one; if other
        // code has subclassed since, its procedure stays. It also stays when an object below was
        // reached through BoundWindowProc, as that object still needs it.
        if (current == &platform::ui::atl::BoundWindowProc &&
            (!below || this->m_pfnSuperWindowProc != &platform::ui::atl::BoundWindowProc))
            ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(this->m_pfnSuperWindowProc));
        platform::ui::atl::Unbind(window, this, false);
        // Returns the object to its initial state, so it can subclass or create another window.
        this->m_pfnSuperWindowProc = &::DefWindowProcW;
        this->m_hWnd = nullptr;
        return window;
    }

    // Sets the handle for windows made by the Create methods, which do not assign m_hWnd
    // themselves.
    void Attached(HWND window) override { this->m_hWnd = window; }

    // The path of every message that reaches this object: its map, then Forward if unhandled, then
    // the clean-up after the window's last message. After each step that can run foreign code, the
    // alive flag decides whether members may still be touched.
    LRESULT Route(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Time and cursor position are left zero, so handlers reading GetCurrentMessage can rely
        // on the window, message and parameters alone.
        MSG current{window, message, wParam, lParam, 0, POINT{}};
        const MSG* previous = this->m_pCurrentMsg;
        this->m_pCurrentMsg = &current;
        LRESULT result = 0;
        // A local copy of the pointer keeps the flag readable after the object is deleted.
        const std::shared_ptr<bool> alive = this->m_alive;
        const BOOL handled = this->ProcessWindowMessage(window, message, wParam, lParam, result, 0);
        if (!*alive) {
            // The handler deleted this object; a window it left behind gets the default handling.
            if (!handled && ::IsWindow(window))
                result = ::DefWindowProcW(window, message, wParam, lParam);
            return result;
        }
        // Restored before forwarding, so that during the default handling GetCurrentMessage again
        // names the enclosing message, or null.
        this->m_pCurrentMsg = previous;
        if (!handled) {
            result = Forward(window, message, wParam, lParam);
            // The window's own handling may have notified a handler that deleted this object.
            if (!*alive)
                return result;
        }
        // WM_NCDESTROY is the last message of a window, so the binding is removed by force,
        // wherever this object stands. This follows Forward, so the procedures beneath have seen
        // the message too; m_hWnd is null from here on.
        if (message == WM_NCDESTROY) {
            UnsubclassWindow(TRUE);
            this->m_destroyed = true;
        }
        // If a WM_COMMAND handler destroys the window, WM_NCDESTROY arrives nested with previous
        // set and merely leaves m_destroyed behind. The WM_COMMAND call, whose previous is null,
        // then finds it and runs OnFinalMessage.
        if (this->m_destroyed && !previous) {
            // Cleared before the call, because OnFinalMessage may delete the object; after it
            // nothing but the local result is used.
            this->m_destroyed = false;
            this->OnFinalMessage(window);
        }
        return result;
    }

private:
    // Hands a message to what lies beneath this object: another bound object directly, or else the
    // saved window procedure.
    LRESULT Forward(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // The saved procedure is the shared one when this object subclassed a window that already
        // had a bound object. The next object is then called directly, instead of entering the
        // shared procedure again for the same message.
        if (this->m_pfnSuperWindowProc == &platform::ui::atl::BoundWindowProc) {
            if (platform::ui::atl::Binding* below = platform::ui::atl::Below(window, this, false))
                return below->Route(window, message, wParam, lParam);
            return ::DefWindowProcW(window, message, wParam, lParam);
        }
        // Here a different procedure lies between this object and another one beneath. The counter
        // shows how many such calls are in progress, and it is a count because calls can nest.
        const bool objectBelow = platform::ui::atl::Below(window, this, false) != nullptr;
        if (objectBelow)
            ++this->m_delegating;
        const std::shared_ptr<bool> alive = this->m_alive;
        const LRESULT result = ::CallWindowProcW(this->m_pfnSuperWindowProc, window, message, wParam, lParam);
        // The called procedure may have led to this object's deletion, and then the counter no
        // longer exists.
        if (objectBelow && *alive)
            --this->m_delegating;
        return result;
    }
};

// T is the derived class itself; its window class record and style functions are called through T,
// so a declaration there replaces the one inherited here, without virtual functions.
template <class T, class TBase = CWindow, class TWinTraits = CControlWinTraits>
class CWindowImpl : public CWindowImplBaseT<TBase, TWinTraits> {
public:
    // The record is a static inside a template member, so each T gets one of its own and, with the
    // null name, a separately generated class.
    DECLARE_WND_CLASS(nullptr)

    HWND Create(HWND parent, _U_RECT rect = nullptr, LPCWSTR name = nullptr, DWORD style = 0, DWORD exStyle = 0,
                _U_MENUorID id = 0U, LPVOID param = nullptr)
    {
        // An object that already has a window refuses, so its binding to the first one is not
        // lost.
        if (this->m_hWnd)
            return nullptr;
        WNDPROC super = nullptr;
        if (!T::GetWndClassInfo().Register(&super))
            return nullptr;
        // Set before the window is created, because messages arrive during CreateWindowExW and
        // unhandled ones are forwarded at once.
        this->m_pfnSuperWindowProc = super;
        style = T::GetWndStyle(style);
        exStyle = T::GetWndExStyle(exStyle);
        RECT r{};
        if (rect.m_lpRect)
            r = *rect.m_lpRect;
        // Announces which object the next window belongs to, since the window's first messages
        // come before CreateWindowExW returns a handle.
        platform::ui::atl::SetCreating(this, false);
        HWND window =
            ::CreateWindowExW(exStyle, T::GetWndClassInfo().m_wc.lpszClassName, name, style, r.left, r.top,
                              r.right - r.left, r.bottom - r.top, parent, id.m_hMenu, AtlWindowModule(), param);
        // Withdrawn whether or not creation succeeded, so a window created later is not taken for
        // this object's.
        platform::ui::atl::SetCreating(nullptr, false);
        return window;
    }
};

// A window whose messages go to the alternate map mapId of another object; created with a class
// (or a superclass of className) or subclassing an existing window.
template <class TBase = CWindow, class TWinTraits = CControlWinTraits>
class CContainedWindowT : public CWindowImplBaseT<TBase, TWinTraits> {
public:
    // Without a class name Create refuses, so an object made this way is meant for SubclassWindow.
    CContainedWindowT(CMessageMap* object = nullptr, DWORD mapId = 0) : m_pObject(object), m_dwMsgMapID(mapId) {}
    // The name is kept as a pointer, so its text must still exist when Create is called.
    CContainedWindowT(LPCWSTR className, CMessageMap* object, DWORD mapId)
        : m_lpszClassName(className), m_pObject(object), m_dwMsgMapID(mapId)
    {
    }

    // Takes effect with the next message, as the map id is read anew for each one.
    void SwitchMessageMap(DWORD mapId) { m_dwMsgMapID = mapId; }

    HWND Create(HWND parent, _U_RECT rect = nullptr, LPCWSTR name = nullptr, DWORD style = 0, DWORD exStyle = 0,
                _U_MENUorID id = 0U, LPVOID param = nullptr)
    {
        if (this->m_hWnd || !m_lpszClassName)
            return nullptr;
        // A superclass of className, one per class name.
        const std::wstring own = std::wstring(L"ZelkContained:") + m_lpszClassName;
        const HINSTANCE module = AtlWindowModule();
        WNDCLASSEXW original;
        if (!::GetClassInfoExW(module, m_lpszClassName, &original))
            return nullptr;
        // Read at every Create and not just when the class is registered, because each object
        // needs the original procedure for its own forwarding.
        this->m_pfnSuperWindowProc = original.lpfnWndProc;
        WNDCLASSEXW existing;
        // The lookup can also find a class of the same name that belongs to another module, hence
        // the comparison of hInstance; the class is registered once per module and then reused.
        if (!::GetClassInfoExW(module, own.c_str(), &existing) || existing.hInstance != module) {
            // The copy keeps the original's styles, extra bytes, cursor and brush, so the original
            // procedure finds the window laid out as it expects.
            original.lpszClassName = own.c_str();
            original.lpfnWndProc = &platform::ui::atl::StartWindowProc;
            original.hInstance = module;
            original.style &= ~CS_GLOBALCLASS;
            if (!::RegisterClassExW(&original))
                return nullptr;
        }
        RECT r{};
        if (rect.m_lpRect)
            r = *rect.m_lpRect;
        platform::ui::atl::SetCreating(this, false);
        // The class is named explicitly by the derived name, whose string needs to live just for
        // this call.
        HWND window = ::CreateWindowExW(exStyle, own.c_str(), name, TWinTraits::GetWndStyle(style), r.left, r.top,
                                        r.right - r.left, r.bottom - r.top, parent, id.m_hMenu, module, param);
        platform::ui::atl::SetCreating(nullptr, false);
        return window;
    }

    // Replaces the map lookup by a call into the other object. The map id passed in is ignored in
    // favour of the stored one, and the handle is the contained window's. Without an object the
    // message counts as unhandled and gets default handling.
    BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD = 0) override
    {
        return m_pObject ? m_pObject->ProcessWindowMessage(window, message, wParam, lParam, result, m_dwMsgMapID)
                         : FALSE;
    }

    LPCWSTR m_lpszClassName = nullptr;
    // Not owned: the object with the map must outlive the messages of this window, which is
    // natural when this window is one of its members.
    CMessageMap* m_pObject;
    DWORD m_dwMsgMapID;
};
using CContainedWindow = CContainedWindowT<CWindow>;

} // namespace ATL
