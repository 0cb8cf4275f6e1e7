// Windows: the class and window tables, the window tree, creation, destruction, sent messages,
// window longs and texts.
#include "platform/win32/Window.h"

#include "platform/win32/ErrorMessages.h"
#include "platform/win32/KernelInternals.h"
#include "platform/win32/Module.h"
#include "platform/win32/QueueInternals.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/Threads.h"
#include "platform/win32/WindowInternals.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

using namespace platform;
using namespace platform::kernel;
using platform::window::ClassRecord;
using platform::window::WindowRecord;

namespace {

// A class is keyed by the module that registered it and its name, as each library's classes are its
// own: two libraries may register the same name, each with its own procedure.
using ClassKey = std::pair<HINSTANCE, std::wstring>;

// The caller holds the kernel lock. The table is never freed, so it stays usable during static
// destruction.
std::map<ClassKey, std::shared_ptr<ClassRecord>>& Classes()
{
    static auto* classes = new std::map<ClassKey, std::shared_ptr<ClassRecord>>;
    return *classes;
}

// The next handle. Each window takes the next step of 0x10 (0x10010, 0x10020, ...) and handles are
// not given out again, which is what lets SortByHandle stand for the order of creation.
std::uintptr_t g_nextWindow = 0x10010;
ATOM g_nextAtom = 0xC000;
// The observer of window changes, or null for none. It is called after the kernel lock has been
// released, so it may call the window functions, which take that lock themselves.
window::WindowEvents* g_events = nullptr;

// Class names compare without case: "Button" and "BUTTON" both become "button". Null becomes the
// empty name, which RegisterClassExW refuses, so a lookup with it finds nothing.
std::wstring Key(LPCWSTR name)
{
    std::wstring key = name ? name : L"";
    for (auto& c : key)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return key;
}

// The null instance names the program, as GetModuleHandleW(nullptr) does.
HINSTANCE Owner(HINSTANCE instance)
{
    static const HINSTANCE program = GetModuleHandleW(nullptr);
    return instance == program ? nullptr : instance;
}

// The class a module finds by name: its own, else a global class (CS_GLOBALCLASS) of any module,
// else the program's, which also holds the platform's own classes and serves every module as the
// system's classes do. Kernel lock held.
std::map<ClassKey, std::shared_ptr<ClassRecord>>::iterator FindClassLocked(LPCWSTR name, HINSTANCE instance)
{
    auto& classes = Classes();
    const std::wstring key = Key(name);
    auto found = classes.find(ClassKey{Owner(instance), key});
    if (found != classes.end())
        return found;
    for (auto it = classes.begin(); it != classes.end(); ++it)
        if (it->first.second == key && (it->second->info.style & CS_GLOBALCLASS))
            return it;
    return classes.find(ClassKey{nullptr, key});
}

// Null for a null or unknown handle. The record may be erased as soon as the kernel lock is
// released, so callers look it up again after each unlock instead of keeping the pointer.
WindowRecord* Find(HWND window)
{
    return window::FindLocked(window);
}

void Erase(std::vector<HWND>& list, HWND window)
{
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
}

void Erase(window::WindowList& list, HWND window)
{
    auto it = std::find(list.begin(), list.end(), window);
    if (it != list.end())
        list.erase(it);
}

// Windows in the order of their handles, which is the order of their creation.
void SortByHandle(std::vector<HWND>& windows)
{
    std::sort(windows.begin(), windows.end(), std::less<HWND>());
}

// The windows that each window owns, so that neither the destruction of an owner nor the removal of
// a window searches the whole table.
std::unordered_map<HWND, std::vector<HWND>>& OwnedLocked()
{
    static auto* owned = new std::unordered_map<HWND, std::vector<HWND>>;
    return *owned;
}

// Gives the window another owner (null: none), in its record and in the owner's list.
void SetOwnerLocked(HWND window, WindowRecord& record, HWND owner)
{
    // Returning early keeps the window from being listed twice with the same owner.
    if (record.ownerWindow == owner)
        return;
    if (record.ownerWindow) {
        auto it = OwnedLocked().find(record.ownerWindow);
        if (it != OwnedLocked().end()) {
            Erase(it->second, window);
            // Only owners that still have windows keep an entry in the map.
            if (it->second.empty())
                OwnedLocked().erase(it);
        }
    }
    record.ownerWindow = owner;
    if (owner)
        OwnedLocked()[owner].push_back(window);
}

// Adds the due paints of a subtree to the counts of parent and its ancestors (added false: takes
// them away).
void CountPaintsLocked(HWND parent, std::size_t paints, bool added)
{
    // Walks up from parent to the root. A subtree with 2 due paints that moves away lowers
    // paintsBelow by 2 in each ancestor; with 0 paints there is nothing to do and the walk ends at
    // once.
    for (WindowRecord* r = Find(parent); r && paints; r = r->parent ? Find(r->parent) : nullptr)
        r->paintsBelow = added ? r->paintsBelow + paints : r->paintsBelow - paints;
}

// Takes the window out of its parent's children or the top-level list (kernel lock held).
void UnlinkLocked(HWND window, WindowRecord& record)
{
    if (record.parent) {
        // paintsBelow of a window includes its own due paint, so this one number stands for the
        // whole subtree. It has to be taken away while record.parent still names the old parent.
        CountPaintsLocked(record.parent, record.paintsBelow, false);
        if (WindowRecord* parent = Find(record.parent))
            Erase(parent->children, window);
    } else if (!record.messageOnly) {
        Erase(window::TopLevelWindowsLocked(), window);
    }
}

// Takes a window out of every table that refers to it, without sending messages. The steps run
// from the links to the record itself, because each of them still needs the record.
void RemoveLocked(HWND window)
{
    WindowRecord* record = Find(window);
    if (!record)
        return;
    // Comes first, while the parent links are whole, so that the total and the counts of all
    // ancestors drop with it.
    window::SetPaintPendingLocked(*record, false);
    UnlinkLocked(window, *record);
    // Children that are still there, such as those of another thread, lose the link to a handle
    // that will no longer exist.
    for (HWND child : record->children)
        if (WindowRecord* c = Find(child))
            c->parent = nullptr;
    if (auto owned = OwnedLocked().find(window); owned != OwnedLocked().end()) {
        // Clears the records directly instead of through SetOwnerLocked, which would change the
        // list during this loop.
        for (HWND other : owned->second)
            if (WindowRecord* r = Find(other))
                r->ownerWindow = nullptr;
        OwnedLocked().erase(owned);
    }
    SetOwnerLocked(window, *record, nullptr);
    queue::RemoveWindowMessagesLocked(record->owner, window);
    queue::RemoveWindowTimersLocked(window);
    // Last, since it ends the lifetime of the record used above.
    window::WindowsLocked().erase(window);
}

// Removes what a finished thread leaves behind. Its procedures are not called, so there is no
// WM_DESTROY; the observer alone hears of it.
void OnThreadExit(DWORD tid)
{
    std::vector<HWND> gone;
    {
        std::lock_guard<std::mutex> lock(Lock());
        // The handles are collected first because RemoveLocked erases from the map that this loop
        // walks.
        for (auto& [window, record] : window::WindowsLocked())
            if (record.owner == tid)
                gone.push_back(window);
        SortByHandle(gone);
        for (HWND window : gone)
            RemoveLocked(window);
    }
    if (g_events)
        for (HWND window : gone)
            g_events->Destroyed(window);
}

// The constructor of this global registers the handler during static initialization.
struct RegisterExit {
    RegisterExit() { AddThreadExitHandler(OnThreadExit); }
} g_registerExit;

// The end of every orderly destruction: the record goes under the lock, then the observer is told
// without it.
void Forget(HWND window)
{
    {
        std::lock_guard<std::mutex> lock(Lock());
        RemoveLocked(window);
    }
    if (g_events)
        g_events->Destroyed(window);
}

LRESULT Call(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(window, message, wParam, lParam) : 0;
}

// Callers copy the procedure under the lock and call it without: a procedure calls window
// functions, and the mutex cannot be taken twice by one thread.
WNDPROC CurrentProc(HWND window)
{
    std::lock_guard<std::mutex> lock(Lock());
    WindowRecord* record = Find(window);
    return record ? record->proc : nullptr;
}

// Sends to a window of the calling thread without the checks of SendMessageW.
LRESULT SendOwn(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Call(CurrentProc(window), window, message, wParam, lParam);
}

// Packs two 16-bit halves: low 300 and high 200 give 0x00C8012C. The mask keeps a negative low
// value out of the high half, so -1 becomes 0xFFFF.
LPARAM MakeLParam(LONG low, LONG high)
{
    return static_cast<LPARAM>(
        static_cast<DWORD>((static_cast<DWORD>(high) << 16) | (static_cast<DWORD>(low) & 0xFFFF)));
}

bool DestroyOne(HWND window, DWORD tid);

// Destroys either the windows that this one owns, in the order of creation, or its children, in
// list order. It works on a copy of the handles, because every destruction runs procedures and
// changes the lists.
void DestroyOwnedAndChildren(HWND window, DWORD tid, bool owned)
{
    std::vector<HWND> list;
    {
        std::lock_guard<std::mutex> lock(Lock());
        if (owned) {
            if (auto it = OwnedLocked().find(window); it != OwnedLocked().end())
                for (HWND other : it->second)
                    if (const WindowRecord* record = Find(other); record && !record->destroying)
                        list.push_back(other);
            SortByHandle(list);
        } else if (WindowRecord* record = Find(window)) {
            list.assign(record->children.begin(), record->children.end());
        }
    }
    // DestroyOne looks each handle up again, so one that an earlier procedure already destroyed is
    // passed over.
    for (HWND other : list)
        DestroyOne(other, tid);
}

// The order is: owned windows, the observer's Destroying, WM_DESTROY, the children, WM_NCDESTROY,
// removal. A window thus gets WM_DESTROY while its children still exist and WM_NCDESTROY after
// they have been destroyed. Windows of other threads are refused, and message-only windows skip
// the first two steps.
bool DestroyOne(HWND window, DWORD tid)
{
    WNDPROC proc;
    bool messageOnly;
    {
        std::lock_guard<std::mutex> lock(Lock());
        WindowRecord* record = Find(window);
        if (!record || record->destroying || record->owner != tid)
            return false;
        messageOnly = record->messageOnly;
    }
    if (!messageOnly) {
        DestroyOwnedAndChildren(window, tid, true);
        if (g_events)
            g_events->Destroying(window);
    }
    {
        // Checked again, as the procedures of owned windows and the observer ran without the lock
        // and may have destroyed this window meanwhile.
        std::lock_guard<std::mutex> lock(Lock());
        WindowRecord* record = Find(window);
        if (!record || record->destroying)
            return false;
        // From here IsWindow answers FALSE and DestroyWindow refuses the handle, so a procedure
        // that destroys its window again inside WM_DESTROY does not start a second round.
        record->destroying = true;
        proc = record->proc;
    }
    Call(proc, window, WM_DESTROY, 0, 0);
    DestroyOwnedAndChildren(window, tid, false);
    // The procedure is read afresh because the WM_DESTROY handler may have replaced it.
    Call(CurrentProc(window), window, WM_NCDESTROY, 0, 0);
    Forget(window);
    return true;
}

} // namespace

namespace platform::window {

// References to records stay good while other windows are added, as an unordered_map does not move
// its elements; only erasing a window ends them.
std::unordered_map<HWND, WindowRecord>& WindowsLocked()
{
    static auto* windows = new std::unordered_map<HWND, WindowRecord>;
    return *windows;
}

// Ordered from top to bottom: new windows go to the front, and GetTopWindow returns the front.
// Message-only windows are not listed.
WindowList& TopLevelWindowsLocked()
{
    static auto* windows = new WindowList;
    return *windows;
}

WindowRecord* FindLocked(HWND window)
{
    auto it = WindowsLocked().find(window);
    return it == WindowsLocked().end() ? nullptr : &it->second;
}

namespace {
// The number of windows with a due paint, kept so that AnyPaintPendingLocked need not search the
// table.
std::size_t g_paintsPending = 0;
}

// Keeps three things in step: the flag, the total, and paintsBelow of the window and all its
// ancestors. The early return matters, since counting the same state twice would upset the totals
// for good.
void SetPaintPendingLocked(WindowRecord& record, bool due)
{
    if (record.paintPending == due)
        return;
    record.paintPending = due;
    due ? ++g_paintsPending : --g_paintsPending;
    for (WindowRecord* r = &record; r; r = r->parent ? FindLocked(r->parent) : nullptr)
        due ? ++r->paintsBelow : --r->paintsBelow;
}

bool AnyPaintPendingLocked()
{
    return g_paintsPending != 0;
}

// The client area relative to the window's own corner. One base frame is chosen, thick before
// dialog before plain border, and the edge styles add to it. A window of 200 by 100 with only a
// plain border gets kBorder to 200 - kBorder across.
RECT ClientAreaLocked(const WindowRecord& record)
{
    const LONG width = record.rect.right - record.rect.left;
    const LONG height = record.rect.bottom - record.rect.top;
    RECT area{0, 0, width, height};
    int frame = 0;
    if (record.style & WS_THICKFRAME)
        frame = kThickFrame;
    else if ((record.style & WS_DLGFRAME) || (record.exStyle & WS_EX_DLGMODALFRAME))
        frame = kDialogFrame;
    else if (record.style & WS_BORDER)
        frame = kBorder;
    if (record.exStyle & WS_EX_CLIENTEDGE)
        frame += kClientEdge;
    if (record.exStyle & WS_EX_STATICEDGE)
        frame += kStaticEdge;
    area.left += frame;
    area.top += frame;
    area.right -= frame;
    area.bottom -= frame;
    // WS_CAPTION consists of two bits, one of them shared with WS_BORDER, so both must be set
    // before the caption's height counts.
    if ((record.style & WS_CAPTION) == WS_CAPTION)
        area.top += kCaption;
    if (record.style & WS_VSCROLL)
        area.right -= kScrollBar;
    if (record.style & WS_HSCROLL)
        area.bottom -= kScrollBar;
    // A window smaller than its frame gets an empty area instead of a negative size.
    area.right = std::max(area.right, area.left);
    area.bottom = std::max(area.bottom, area.top);
    return area;
}

// The corner on the screen. A child's rect is relative to its parent's client area, so this and
// ClientOriginLocked call each other up to the root: a child at (10, 20) in a parent at (100, 50)
// whose client area starts at (3, 3) lies at (113, 73).
POINT WindowOriginLocked(const WindowRecord& record)
{
    POINT origin{record.rect.left, record.rect.top};
    if (record.parent)
        if (const WindowRecord* parent = FindLocked(record.parent)) {
            const POINT p = ClientOriginLocked(*parent);
            origin.x += p.x;
            origin.y += p.y;
        }
    return origin;
}

POINT ClientOriginLocked(const WindowRecord& record)
{
    POINT origin = WindowOriginLocked(record);
    const RECT area = ClientAreaLocked(record);
    origin.x += area.left;
    origin.y += area.top;
    return origin;
}

// A window counts as visible only if it and all its ancestors have WS_VISIBLE. An unknown handle
// anywhere on the way up gives false.
bool VisibleLocked(HWND window)
{
    for (const WindowRecord* record = FindLocked(window); record; record = FindLocked(record->parent)) {
        if (!(record->style & WS_VISIBLE))
            return false;
        if (!record->parent)
            return true;
    }
    return false;
}

// Follows parents, not owners. A window without a parent is its own root, and null means that the
// handle is unknown.
HWND RootLocked(HWND window)
{
    const WindowRecord* record = FindLocked(window);
    while (record && record->parent) {
        window = record->parent;
        record = FindLocked(window);
    }
    return record ? window : nullptr;
}

// A window is not its own descendant. Owners do not count, only parents.
bool IsDescendantLocked(HWND ancestor, HWND window)
{
    const WindowRecord* record = FindLocked(window);
    while (record && record->parent) {
        if (record->parent == ancestor)
            return true;
        record = FindLocked(record->parent);
    }
    return false;
}

void SetWindowEvents(WindowEvents* events)
{
    g_events = events;
}

} // namespace platform::window

namespace platform::queue {

// Zero is free to mean "no such window", as thread ids are never zero.
DWORD WindowOwnerLocked(HWND window)
{
    WindowRecord* record = Find(window);
    return record ? record->owner : 0;
}

WNDPROC WindowProcLocked(HWND window)
{
    WindowRecord* record = Find(window);
    return record ? record->proc : nullptr;
}

} // namespace platform::queue

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass)
{
    // A negative cbWndExtra would turn into a huge size when CreateWindowExW converts it to
    // allocate the extra bytes.
    if (!windowClass || !windowClass->lpszClassName || !*windowClass->lpszClassName || !windowClass->lpfnWndProc ||
        windowClass->cbWndExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(Lock());
    const ClassKey key{Owner(windowClass->hInstance), Key(windowClass->lpszClassName)};
    // The module's own key must be free. A module may still register a name that is global
    // elsewhere, as long as its own class is not global, and FindClassLocked then prefers its own.
    bool taken = Classes().count(key) != 0;
    // A global class's name is one for all modules.
    if (windowClass->style & CS_GLOBALCLASS)
        for (const auto& [other, record] : Classes())
            taken = taken || (other.second == key.second && (record->info.style & CS_GLOBALCLASS));
    if (taken) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    // Shared with the windows of the class, so the record lives on in a window that is still being
    // destroyed when the class is unregistered.
    auto record = std::make_shared<ClassRecord>();
    record->name = windowClass->lpszClassName;
    record->info = *windowClass;
    // The caller's string need not outlive this call, so the stored info points to the record's
    // own copy of the name.
    record->info.lpszClassName = record->name.c_str();
    record->info.lpszMenuName = nullptr;
    record->atom = g_nextAtom++;
    Classes()[key] = record;
    return record->atom;
}

namespace {

// Whether a window of the class lives (kernel lock held).
bool HasWindowsLocked(const std::shared_ptr<ClassRecord>& cls)
{
    // Windows already being destroyed do not count, so a class can be unregistered while its last
    // window handles WM_DESTROY.
    for (const auto& [window, record] : window::WindowsLocked())
        if (record.cls == cls && !record.destroying)
            return true;
    return false;
}

} // namespace

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance)
{
    std::lock_guard<std::mutex> lock(Lock());
    // Looks under the exact key rather than with FindClassLocked, whose fallbacks would let one
    // module remove a class of the program or a global class of another module.
    auto it = Classes().find(ClassKey{Owner(instance), Key(className)});
    if (it == Classes().end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // A class stays while windows of it live, so that other owners of such windows keep making them.
    if (HasWindowsLocked(it->second)) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    Classes().erase(it);
    return TRUE;
}

namespace platform::window {

// Removes the classes of a module and returns how many had to stay because windows of them live.
// For the null instance or the program itself it does nothing and returns 0.
std::size_t UnregisterModuleClasses(HINSTANCE module)
{
    if (!Owner(module))
        return 0;
    std::lock_guard<std::mutex> lock(Lock());
    std::size_t kept = 0;
    for (auto it = Classes().begin(); it != Classes().end();) {
        if (it->first.first != module) {
            ++it;
        } else if (HasWindowsLocked(it->second)) {
            ++kept;
            ++it;
        } else {
            it = Classes().erase(it);
        }
    }
    return kept;
}

} // namespace platform::window

BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* windowClass)
{
    if (!windowClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(Lock());
    // Searches with the same fallbacks as window creation, so it describes the class that
    // CreateWindowExW would use. The name pointer in the copy refers to the class record's own
    // text.
    auto it = FindClassLocked(className, instance);
    if (it == Classes().end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *windowClass = it->second->info;
    return TRUE;
}

int GetClassNameW(HWND window, LPWSTR name, int size)
{
    std::lock_guard<std::mutex> lock(Lock());
    WindowRecord* record = Find(window);
    if (!record || !record->cls || !name || size <= 0) {
        SetLastError(record ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const std::wstring& text = record->cls->name;
    // One place is kept for the terminator: "Button" with size 4 is cut to "But" and returns 3.
    const int n = std::min(static_cast<int>(text.size()), size - 1);
    std::wmemcpy(name, text.c_str(), static_cast<std::size_t>(n));
    name[n] = L'\0';
    return n;
}

ULONG_PTR GetClassLongPtrW(HWND window, int index)
{
    std::lock_guard<std::mutex> lock(Lock());
    WindowRecord* record = Find(window);
    if (!record || !record->cls) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const WNDCLASSEXW& info = record->cls->info;
    switch (index) {
    case GCLP_HCURSOR:
        return reinterpret_cast<ULONG_PTR>(info.hCursor);
    case GCLP_HBRBACKGROUND:
        return reinterpret_cast<ULONG_PTR>(info.hbrBackground);
    case GCL_STYLE:
        return info.style;
    case GCL_CBWNDEXTRA:
        return static_cast<ULONG_PTR>(info.cbWndExtra);
    case GCLP_WNDPROC:
        return reinterpret_cast<ULONG_PTR>(info.lpfnWndProc);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

// Changes the record that all windows of the class share, not just this window. The procedure and
// the number of extra bytes can be read with GetClassLongPtrW but not set here.
ULONG_PTR SetClassLongPtrW(HWND window, int index, LONG_PTR value)
{
    std::lock_guard<std::mutex> lock(Lock());
    WindowRecord* record = Find(window);
    if (!record || !record->cls) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    WNDCLASSEXW& info = record->cls->info;
    ULONG_PTR previous = 0;
    switch (index) {
    case GCLP_HCURSOR:
        previous = reinterpret_cast<ULONG_PTR>(info.hCursor);
        info.hCursor = reinterpret_cast<HCURSOR>(value);
        return previous;
    case GCLP_HBRBACKGROUND:
        previous = reinterpret_cast<ULONG_PTR>(info.hbrBackground);
        info.hbrBackground = reinterpret_cast<HBRUSH>(value);
        return previous;
    case GCL_STYLE:
        previous = info.style;
        info.style = static_cast<UINT>(value);
        return previous;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

// Enters the window in the tables under one lock, then sends its first messages without the lock:
// WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE. Any of these handlers may destroy the window, so it is
// looked up again before later steps, and null is returned when it is gone.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter)
{
    DWORD tid = GetCurrentThreadId();
    HWND window;
    WNDPROC proc;
    const bool messageOnly = parent == HWND_MESSAGE;
    const bool visible = (style & WS_VISIBLE) != 0;
    {
        std::lock_guard<std::mutex> lock(Lock());
        auto cls = FindClassLocked(className, instance);
        if (cls == Classes().end()) {
            SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
            return nullptr;
        }
        WindowRecord record;
        record.owner = tid;
        record.proc = cls->second->info.lpfnWndProc;
        record.cls = cls->second;
        record.instance = instance;
        record.messageOnly = messageOnly;
        if (!messageOnly) {
            if (parent && !Find(parent)) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            if ((style & WS_CHILD) && !parent) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            if (style & WS_CHILD) {
                // For a child the menu argument carries the control id that GetDlgItem searches
                // for.
                record.parent = parent;
                record.id = reinterpret_cast<LONG_PTR>(menu);
            }
            if (!(style & WS_CHILD)) {
                // The default in x covers y too, whatever y holds, and the default width covers
                // the height. This applies to windows without WS_CHILD.
                if (x == CW_USEDEFAULT) {
                    x = 0;
                    y = 0;
                }
                if (width == CW_USEDEFAULT) {
                    width = 0;
                    height = 0;
                }
            }
            // The window starts hidden even if the caller asked for WS_VISIBLE. The wish is kept
            // in visible and passed to the observer's Created at the end, while CREATESTRUCTW
            // shows the style as given.
            record.style = style & ~WS_VISIBLE;
            record.exStyle = exStyle;
            // A negative size counts as 0, so x 10 with width -5 gives a right edge of 10 and the
            // rect is never inverted.
            record.rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
            record.extra.assign(static_cast<std::size_t>(cls->second->info.cbWndExtra), 0);
        }
        proc = record.proc;
        window = reinterpret_cast<HWND>(g_nextWindow);
        g_nextWindow += 0x10;
        if (!messageOnly) {
            // A new child goes behind its siblings, a new top-level window in front of the others.
            if (record.parent)
                Find(record.parent)->children.push_back(window);
            else
                window::TopLevelWindowsLocked().push_front(window);
        }
        WindowRecord& kept = window::WindowsLocked()[window] = std::move(record);
        // The owner is the root of the given parent, so a dialog opened from a control belongs to
        // the window around that control.
        if (!messageOnly && !(style & WS_CHILD) && parent)
            SetOwnerLocked(window, kept, window::RootLocked(parent));
        queue::EnsureQueueLocked(tid);
    }
    // Filled after the defaults were resolved, so handlers see 0 where the caller passed
    // CW_USEDEFAULT.
    CREATESTRUCTW create;
    create.lpCreateParams = parameter;
    create.hInstance = instance;
    create.hMenu = menu;
    create.hwndParent = parent;
    create.cy = height;
    create.cx = width;
    create.y = y;
    create.x = x;
    create.style = static_cast<LONG>(style);
    create.lpszName = windowName;
    create.lpszClass = className;
    create.dwExStyle = exStyle;
    // A refusal here ends with WM_NCDESTROY alone, as WM_CREATE was never sent and there is
    // nothing for WM_DESTROY to undo.
    if (!proc(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        SendOwn(window, WM_NCDESTROY, 0, 0);
        Forget(window);
        return nullptr;
    }
    // SendOwn reads the procedure again, since a WM_NCCREATE handler may have replaced it. A
    // result of -1 takes the full way of destruction, with WM_DESTROY.
    if (SendOwn(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    if (messageOnly)
        return window;
    RECT area;
    POINT position;
    {
        // The size is read from the record and not from the arguments, because the WM_CREATE
        // handler may have changed the window.
        std::lock_guard<std::mutex> lock(Lock());
        WindowRecord* record = Find(window);
        if (!record || record->destroying)
            return nullptr;
        area = window::ClientAreaLocked(*record);
        position = POINT{record->rect.left + area.left, record->rect.top + area.top};
    }
    SendOwn(window, WM_SIZE, SIZE_RESTORED, MakeLParam(area.right - area.left, area.bottom - area.top));
    SendOwn(window, WM_MOVE, 0, MakeLParam(position.x, position.y));
    if (g_events && IsWindow(window))
        g_events->Created(window, visible);
    return IsWindow(window) ? window : nullptr;
}

// Checks the handle and the thread and sets the errors; the work is done by DestroyOne, which
// repeats the checks because the lock is released in between.
BOOL DestroyWindow(HWND window)
{
    DWORD tid = GetCurrentThreadId();
    {
        std::lock_guard<std::mutex> lock(Lock());
        WindowRecord* record = Find(window);
        if (!record || record->destroying) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (record->owner != tid) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    DestroyOne(window, tid);
    return TRUE;
}

// FALSE as soon as the destruction has begun, although the record still exists and WM_NCDESTROY is
// still to come.
BOOL IsWindow(HWND window)
{
    std::lock_guard<std::mutex> lock(Lock());
    WindowRecord* record = Find(window);
    return record && !record->destroying;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // The title is stored here, so a procedure that handles WM_NCCREATE without passing it on
    // leaves the window's text empty.
    case WM_NCCREATE: {
        auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        if (create && create->lpszName) {
            std::lock_guard<std::mutex> lock(Lock());
            if (WindowRecord* record = Find(window))
                record->text = create->lpszName;
        }
        return TRUE;
    }
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_GETTEXTLENGTH: {
        std::lock_guard<std::mutex> lock(Lock());
        WindowRecord* record = Find(window);
        return record ? static_cast<LRESULT>(record->text.size()) : 0;
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<wchar_t*>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        std::lock_guard<std::mutex> lock(Lock());
        WindowRecord* record = Find(window);
        if (!record) {
            buffer[0] = L'\0';
            return 0;
        }
        // wParam counts the terminator, so a buffer of 5 takes at most 4 characters. Zero was
        // turned away above, where the subtraction would wrap.
        const std::size_t n = std::min(record->text.size(), static_cast<std::size_t>(wParam) - 1);
        std::wmemcpy(buffer, record->text.c_str(), n);
        buffer[n] = L'\0';
        return static_cast<LRESULT>(n);
    }
    case WM_SETTEXT: {
        {
            // The inner block releases the lock before the observer is called. Its answer is
            // dropped, as the text has been stored either way.
            std::lock_guard<std::mutex> lock(Lock());
            WindowRecord* record = Find(window);
            if (!record)
                return FALSE;
            const auto* text = reinterpret_cast<const wchar_t*>(lParam);
            record->text = text ? text : L"";
        }
        LRESULT ignored = 0;
        if (g_events)
            g_events->DefaultProcessing(window, message, wParam, lParam, ignored);
        return TRUE;
    }
    case WM_WINDOWPOSCHANGED: {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!pos)
            return 0;
        RECT area;
        POINT position;
        {
            std::lock_guard<std::mutex> lock(Lock());
            WindowRecord* record = Find(window);
            if (!record)
                return 0;
            area = window::ClientAreaLocked(*record);
            position = POINT{record->rect.left + area.left, record->rect.top + area.top};
        }
        // A changed frame can move or resize the client area while the window's rect stays the
        // same, so SWP_FRAMECHANGED sends both messages whatever the other flags say.
        if (!(pos->flags & SWP_NOSIZE) || (pos->flags & SWP_FRAMECHANGED))
            SendOwn(window, WM_SIZE, SIZE_RESTORED, MakeLParam(area.right - area.left, area.bottom - area.top));
        if (!(pos->flags & SWP_NOMOVE) || (pos->flags & SWP_FRAMECHANGED))
            SendOwn(window, WM_MOVE, 0, MakeLParam(position.x, position.y));
        return 0;
    }
    default:
        break;
    }
    LRESULT result = 0;
    // Messages not handled above go to the observer, whose result counts only if it returns true.
    if (g_events && g_events->DefaultProcessing(window, message, wParam, lParam, result))
        return result;
    return 0;
}

// Calls the procedure directly when the window belongs to the calling thread. Otherwise it posts a
// call to the owner's thread and waits for it, handling messages sent to this thread meanwhile.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD tid = GetCurrentThreadId();
    DWORD owner;
    WNDPROC proc;
    {
        std::lock_guard<std::mutex> lock(Lock());
        WindowRecord* record = Find(window);
        if (!record) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        owner = record->owner;
        proc = record->proc;
        queue::EnsureQueueLocked(tid);
    }
    if (owner == tid)
        return Call(proc, window, message, wParam, lParam);

    // Shared by the waiting thread and the posted functions, so the event and the result last
    // until the final one of them lets go. The event is reset by hand and therefore stays
    // signalled once set.
    struct SentCall {
        LRESULT result = 0;
        HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ~SentCall() { CloseHandle(done); }
    };
    auto call = std::make_shared<SentCall>();
    bool posted = queue::PostCall(
        owner,
        [call, window, message, wParam, lParam] {
            // Looked up on the owner's thread at the time of the call, since the window may have
            // gone or changed its procedure while the call waited. Without a procedure the result
            // stays 0, and the event is still set so that the sender wakes.
            WNDPROC current;
            {
                std::lock_guard<std::mutex> lock(Lock());
                current = queue::WindowProcLocked(window);
            }
            if (current)
                call->result = current(window, message, wParam, lParam);
            SetEvent(call->done);
        },
        [call] { SetEvent(call->done); });
    if (!posted)
        return 0;
    // The index after the one handle means that messages sent to this thread wait. They must be
    // handled here: if two threads send to each other, both would otherwise wait forever. Any
    // other result ends the loop, be it the finished call or a failed wait.
    for (;;) {
        DWORD r = MsgWaitForMultipleObjects(1, &call->done, FALSE, INFINITE, QS_SENDMESSAGE);
        if (r != WAIT_OBJECT_0 + 1)
            break;
        MSG msg;
        // The flag limits this to sent messages, so posted ones keep their place in the queue for
        // the thread's own loop.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_SENDMESSAGE))
            DispatchMessageW(&msg);
    }
    return call->result;
}

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Call(procedure, window, message, wParam, lParam);
}

// Negative indexes name fixed fields; from 0 on they are byte offsets into the extra bytes that
// the class asked for.
LONG_PTR GetWindowLongPtrW(HWND window, int index)
{
    std::lock_guard<std::mutex> lock(Lock());
    WindowRecord* record = Find(window);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWLP_USERDATA:
        return record->userData;
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(record->proc);
    case GWLP_ID:
        return record->id;
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(record->instance);
    // A child answers with its parent, another window with its owner.
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(record->parent ? record->parent : record->ownerWindow);
    case GWL_STYLE:
        return static_cast<LONG_PTR>(static_cast<LONG>(record->style));
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(static_cast<LONG>(record->exStyle));
    default:
        break;
    }
    // The whole value must fit: with 16 extra bytes and a LONG_PTR of 8 bytes, index 8 is the last
    // one accepted.
    if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= record->extra.size()) {
        LONG_PTR value;
        // Copied bytewise because an offset need not be aligned for LONG_PTR.
        std::memcpy(&value, record->extra.data() + index, sizeof value);
        return value;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

namespace {

// Changes one of the two style words in three steps: WM_STYLECHANGING, the store, WM_STYLECHANGED,
// followed by the observer. The lock is held for the store but not for the messages. Message-only
// windows are changed silently.
LONG_PTR SetStyle(HWND window, int index, LONG_PTR value)
{
    STYLESTRUCT change;
    {
        std::lock_guard<std::mutex> lock(Lock());
        WindowRecord* record = Find(window);
        if (!record) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        change.styleOld = index == GWL_STYLE ? record->style : record->exStyle;
        if (record->messageOnly) {
            if (index == GWL_STYLE)
                record->style = static_cast<DWORD>(value);
            else
                record->exStyle = static_cast<DWORD>(value);
            return static_cast<LONG>(change.styleOld);
        }
    }
    change.styleNew = static_cast<DWORD>(value);
    // The handler gets a pointer to change and may alter styleNew; what it leaves there is what
    // gets stored and reported.
    SendOwn(window, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
    {
        std::lock_guard<std::mutex> lock(Lock());
        // The handler may have destroyed the window, so the earlier pointer must not be used.
        WindowRecord* record = Find(window);
        if (!record)
            return 0;
        if (index == GWL_STYLE)
            record->style = change.styleNew;
        else
            record->exStyle = change.styleNew;
    }
    SendOwn(window, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
    if (g_events)
        g_events->StyleChanged(window, index, change.styleOld, change.styleNew);
    // The cast to LONG extends the sign in the same way as GetWindowLongPtrW does, so both report
    // equal values for one style.
    return static_cast<LONG>(change.styleOld);
}

} // namespace

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value)
{
    // Handled before the lock is taken, as SetStyle sends messages and takes the lock itself.
    if (index == GWL_STYLE || index == GWL_EXSTYLE)
        return SetStyle(window, index, value);
    std::lock_guard<std::mutex> lock(Lock());
    WindowRecord* record = Find(window);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR previous;
    switch (index) {
    case GWLP_USERDATA:
        previous = record->userData;
        record->userData = value;
        return previous;
    case GWLP_WNDPROC:
        previous = reinterpret_cast<LONG_PTR>(record->proc);
        record->proc = reinterpret_cast<WNDPROC>(value);
        return previous;
    case GWLP_ID:
        previous = record->id;
        record->id = value;
        return previous;
    case GWLP_HINSTANCE:
        previous = reinterpret_cast<LONG_PTR>(record->instance);
        record->instance = reinterpret_cast<HINSTANCE>(value);
        return previous;
    case GWLP_HWNDPARENT:
        previous = reinterpret_cast<LONG_PTR>(record->ownerWindow);
        // Sets the owner, not the parent. For a child window nothing changes; moving it in the
        // tree is the task of SetParent.
        if (!record->parent)
            SetOwnerLocked(window, *record, reinterpret_cast<HWND>(value));
        return previous;
    default:
        break;
    }
    if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= record->extra.size()) {
        std::memcpy(&previous, record->extra.data() + index, sizeof previous);
        std::memcpy(record->extra.data() + index, &value, sizeof value);
        return previous;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

// Extra bytes are read here as a LONG, not through GetWindowLongPtrW, which asks for the room of a
// LONG_PTR and would refuse the last LONG in the extra bytes. Negative indexes go through it and
// are cut to a LONG.
LONG GetWindowLongW(HWND window, int index)
{
    if (index >= 0) {
        std::lock_guard<std::mutex> lock(Lock());
        WindowRecord* record = Find(window);
        if (!record || static_cast<std::size_t>(index) + sizeof(LONG) > record->extra.size()) {
            SetLastError(record ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        LONG value;
        std::memcpy(&value, record->extra.data() + index, sizeof value);
        return value;
    }
    return static_cast<LONG>(GetWindowLongPtrW(window, index));
}

LONG SetWindowLongW(HWND window, int index, LONG value)
{
    if (index >= 0) {
        std::lock_guard<std::mutex> lock(Lock());
        WindowRecord* record = Find(window);
        if (!record || static_cast<std::size_t>(index) + sizeof(LONG) > record->extra.size()) {
            SetLastError(record ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        LONG previous;
        std::memcpy(&previous, record->extra.data() + index, sizeof previous);
        std::memcpy(record->extra.data() + index, &value, sizeof value);
        return previous;
    }
    // Goes through DWORD so that a style with the top bit set, such as WS_POPUP (0x80000000), is
    // widened with zeros and not with its sign.
    if (index == GWL_STYLE || index == GWL_EXSTYLE)
        return static_cast<LONG>(SetWindowLongPtrW(window, index, static_cast<LONG_PTR>(static_cast<DWORD>(value))));
    return static_cast<LONG>(SetWindowLongPtrW(window, index, value));
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId)
{
    std::lock_guard<std::mutex> lock(Lock());
    // Written even when the window is unknown; the return value alone tells whether it was found.
    if (processId)
        *processId = 1;
    WindowRecord* record = Find(window);
    return record ? record->owner : 0;
}

HWND GetParent(HWND window)
{
    std::lock_guard<std::mutex> lock(Lock());
    WindowRecord* record = Find(window);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return record->parent ? record->parent : record->ownerWindow;
}

// Moves a window with its whole subtree under another parent, or to the top level for null, and
// returns the former parent. Null is therefore also the answer for a window that had no parent,
// not just for an error.
HWND SetParent(HWND window, HWND newParent)
{
    HWND previous;
    {
        std::lock_guard<std::mutex> lock(Lock());
        WindowRecord* record = Find(window);
        if (!record || record->messageOnly || (newParent && !Find(newParent))) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // Putting a window under itself or one of its descendants would close a circle, and the
        // walks up the parents, such as RootLocked, would never end.
        if (newParent == window || (newParent && window::IsDescendantLocked(window, newParent))) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        previous = record->parent;
        // Unlinking needs the old parent in the record, so it comes before the assignment. The
        // subtree's due paints leave the old ancestors here and join the new ones below.
        UnlinkLocked(window, *record);
        record->parent = newParent;
        CountPaintsLocked(newParent, record->paintsBelow, true);
        if (newParent) {
            // A window has a parent or an owner, not both, so the owner is dropped when it becomes
            // a child.
            SetOwnerLocked(window, *record, nullptr);
            // Goes in front of its new siblings, unlike a newly created child, which goes behind
            // them.
            Find(newParent)->children.push_front(window);
        } else {
            window::TopLevelWindowsLocked().push_front(window);
        }
    }
    if (g_events)
        g_events->ParentChanged(window, previous);
    return previous;
}

HWND GetAncestor(HWND window, UINT flags)
{
    std::lock_guard<std::mutex> lock(Lock());
    WindowRecord* record = Find(window);
    if (!record)
        return nullptr;
    switch (flags) {
    case GA_PARENT:
        return record->parent;
    case GA_ROOT:
        return window::RootLocked(window);
    case GA_ROOTOWNER: {
        HWND root = window::RootLocked(window);
        // Alternates between the two relations: from the root to its owner, then to that owner's
        // root, until a root has no owner. A dialog owned by the main window thus leads to the
        // main window.
        for (WindowRecord* r = Find(root); r && r->ownerWindow; r = Find(root))
            root = window::RootLocked(r->ownerWindow);
        return root;
    }
    default:
        return nullptr;
    }
}

// The lists run from top to bottom, so GW_HWNDNEXT is the window just below and GW_HWNDPREV the
// one just above. Null without a new error means that there is no such neighbour.
HWND GetWindow(HWND window, UINT relation)
{
    std::lock_guard<std::mutex> lock(Lock());
    WindowRecord* record = Find(window);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (relation == GW_CHILD)
        return record->children.empty() ? nullptr : record->children.front();
    if (relation == GW_OWNER)
        return record->ownerWindow;
    // A message-only window is in no list, so it has no siblings to look for.
    if (record->messageOnly)
        return nullptr;
    window::WindowList* siblings = &window::TopLevelWindowsLocked();
    if (record->parent)
        siblings = &Find(record->parent)->children;
    auto it = std::find(siblings->begin(), siblings->end(), window);
    if (it == siblings->end())
        return nullptr;
    switch (relation) {
    case GW_HWNDFIRST:
        return siblings->front();
    case GW_HWNDLAST:
        return siblings->back();
    case GW_HWNDNEXT:
        return it + 1 == siblings->end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return it == siblings->begin() ? nullptr : *(it - 1);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

HWND GetTopWindow(HWND window)
{
    // For null the top of the top-level list is returned; otherwise the call answers with the
    // first child.
    if (!window) {
        std::lock_guard<std::mutex> lock(Lock());
        auto& top = window::TopLevelWindowsLocked();
        return top.empty() ? nullptr : top.front();
    }
    return GetWindow(window, GW_CHILD);
}

HWND GetDlgItem(HWND dialog, int id)
{
    std::lock_guard<std::mutex> lock(Lock());
    WindowRecord* record = Find(dialog);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Only direct children are searched. If several have the same id, the first in list order
    // wins.
    for (HWND child : record->children)
        if (WindowRecord* c = Find(child); c && static_cast<int>(c->id) == id)
            return child;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int GetDlgCtrlID(HWND window)
{
    std::lock_guard<std::mutex> lock(Lock());
    WindowRecord* record = Find(window);
    return record ? static_cast<int>(record->id) : 0;
}

namespace {

// Visits each child before its own children and returns false only when the procedure asked to
// stop, which ends all levels. An unknown parent counts as having no children.
bool Enumerate(HWND parent, WNDENUMPROC procedure, LPARAM lParam)
{
    std::vector<HWND> children;
    {
        std::lock_guard<std::mutex> lock(Lock());
        WindowRecord* record = Find(parent);
        if (!record)
            return true;
        // The procedure runs without the lock and may change the children, so the walk uses a copy
        // and skips handles that have ended since.
        children.assign(record->children.begin(), record->children.end());
    }
    for (HWND child : children) {
        if (!IsWindow(child))
            continue;
        if (!procedure(child, lParam))
            return false;
        if (!Enumerate(child, procedure, lParam))
            return false;
    }
    return true;
}

} // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC procedure, LPARAM lParam)
{
    if (!procedure)
        return FALSE;
    return Enumerate(parent, procedure, lParam) ? TRUE : FALSE;
}

BOOL IsChild(HWND parent, HWND window)
{
    std::lock_guard<std::mutex> lock(Lock());
    return window::IsDescendantLocked(parent, window) ? TRUE : FALSE;
}

BOOL SetWindowTextW(HWND window, LPCWSTR text)
{
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Goes through the window's procedure, so a window can treat its text in its own way;
    // DefWindowProcW stores it. For a window of another thread this waits until that thread
    // handles the message.
    return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")) ? TRUE : FALSE;
}

int GetWindowTextW(HWND window, LPWSTR text, int size)
{
    if (!text || size <= 0)
        return 0;
    // Emptied before anything can fail, so the caller finds a terminated text even for an unknown
    // window.
    text[0] = L'\0';
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(
        SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthW(HWND window)
{
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The answer comes from the procedure's handling of WM_GETTEXTLENGTH and does not count the
    // terminator.
    return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetWindowContextHelpId(HWND window, DWORD id)
{
    std::lock_guard<std::mutex> lock(Lock());
    WindowRecord* record = Find(window);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    record->helpId = id;
    return TRUE;
}

DWORD GetWindowContextHelpId(HWND window)
{
    std::lock_guard<std::mutex> lock(Lock());
    WindowRecord* record = Find(window);
    return record ? record->helpId : 0;
}

// Takes the ancestors into account: a window with WS_VISIBLE inside a hidden parent is not
// visible.
BOOL IsWindowVisible(HWND window)
{
    std::lock_guard<std::mutex> lock(Lock());
    return window::VisibleLocked(window) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window)
{
    std::lock_guard<std::mutex> lock(Lock());
    WindowRecord* record = Find(window);
    // Looks at the window's own style only, so a child of a disabled window can still count as
    // enabled. An unknown handle gives FALSE.
    return record && !(record->style & WS_DISABLED) ? TRUE : FALSE;
}
