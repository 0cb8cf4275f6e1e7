// Hidden windows: the class and window tables, creation, destruction and sent messages.
#include "platform/win32/Window.h"

#include "platform/win32/ErrorMessages.h"
#include "platform/win32/KernelInternals.h"
#include "platform/win32/QueueInternals.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/Threads.h"

#include <cwctype>
#include <map>
#include <memory>
#include <string>

using namespace platform;
using namespace platform::kernel;

namespace {

struct ClassRecord {
    WNDPROC proc = nullptr;
    std::wstring name;
};

struct WindowRecord {
    DWORD owner = 0;
    WNDPROC proc = nullptr;
    LONG_PTR userData = 0;
    bool destroying = false;
};

std::map<std::wstring, ClassRecord>& Classes()
{
    static auto* classes = new std::map<std::wstring, ClassRecord>;
    return *classes;
}

std::map<HWND, WindowRecord>& Windows()
{
    static auto* windows = new std::map<HWND, WindowRecord>;
    return *windows;
}

std::uintptr_t g_nextWindow = 0x10010;
ATOM g_nextAtom = 0xC000;

std::wstring Key(LPCWSTR name)
{
    std::wstring key = name ? name : L"";
    for (auto& c : key)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return key;
}

void OnThreadExit(DWORD tid)
{
    std::lock_guard<std::mutex> lock(Lock());
    for (auto it = Windows().begin(); it != Windows().end();) {
        if (it->second.owner != tid) {
            ++it;
            continue;
        }
        queue::RemoveWindowTimersLocked(it->first);
        it = Windows().erase(it);
    }
}

struct RegisterExit {
    RegisterExit() { AddThreadExitHandler(OnThreadExit); }
} g_registerExit;

WindowRecord* Find(HWND window)
{
    auto it = Windows().find(window);
    return it == Windows().end() ? nullptr : &it->second;
}

void Forget(HWND window)
{
    std::lock_guard<std::mutex> lock(Lock());
    if (WindowRecord* record = Find(window)) {
        queue::RemoveWindowMessagesLocked(record->owner, window);
        queue::RemoveWindowTimersLocked(window);
        Windows().erase(window);
    }
}

} // namespace

namespace platform::queue {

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
    if (!windowClass || !windowClass->lpszClassName || !*windowClass->lpszClassName || !windowClass->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(Lock());
    std::wstring key = Key(windowClass->lpszClassName);
    if (Classes().count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    Classes()[key] = ClassRecord{windowClass->lpfnWndProc, windowClass->lpszClassName};
    return g_nextAtom++;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE)
{
    std::lock_guard<std::mutex> lock(Lock());
    if (Classes().erase(Key(className)) == 0) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    return TRUE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter)
{
    DWORD tid = GetCurrentThreadId();
    HWND window;
    WNDPROC proc;
    {
        std::lock_guard<std::mutex> lock(Lock());
        auto cls = Classes().find(Key(className));
        if (cls == Classes().end()) {
            SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
            return nullptr;
        }
        proc = cls->second.proc;
        window = reinterpret_cast<HWND>(g_nextWindow);
        g_nextWindow += 0x10;
        Windows()[window] = WindowRecord{tid, proc, 0, false};
        queue::EnsureQueueLocked(tid);
    }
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
    if (!proc(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        proc(window, WM_NCDESTROY, 0, 0);
        Forget(window);
        return nullptr;
    }
    if (proc(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    return window;
}

BOOL DestroyWindow(HWND window)
{
    DWORD tid = GetCurrentThreadId();
    WNDPROC proc;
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
        record->destroying = true;
        proc = record->proc;
    }
    proc(window, WM_DESTROY, 0, 0);
    proc(window, WM_NCDESTROY, 0, 0);
    Forget(window);
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    std::lock_guard<std::mutex> lock(Lock());
    WindowRecord* record = Find(window);
    return record && !record->destroying;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM, LPARAM)
{
    if (message == WM_NCCREATE)
        return TRUE;
    if (message == WM_CLOSE)
        DestroyWindow(window);
    return 0;
}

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
        return proc(window, message, wParam, lParam);

    struct Call {
        LRESULT result = 0;
        HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ~Call() { CloseHandle(done); }
    };
    auto call = std::make_shared<Call>();
    bool posted = queue::PostCall(
        owner,
        [call, window, message, wParam, lParam] {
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
    for (;;) {
        DWORD r = MsgWaitForMultipleObjects(1, &call->done, FALSE, INFINITE, QS_SENDMESSAGE);
        if (r != WAIT_OBJECT_0 + 1)
            break;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_SENDMESSAGE))
            DispatchMessageW(&msg);
    }
    return call->result;
}

LONG_PTR GetWindowLongPtrW(HWND window, int index)
{
    std::lock_guard<std::mutex> lock(Lock());
    WindowRecord* record = Find(window);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (index == GWLP_USERDATA)
        return record->userData;
    if (index == GWLP_WNDPROC)
        return reinterpret_cast<LONG_PTR>(record->proc);
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value)
{
    std::lock_guard<std::mutex> lock(Lock());
    WindowRecord* record = Find(window);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR previous;
    if (index == GWLP_USERDATA) {
        previous = record->userData;
        record->userData = value;
    } else if (index == GWLP_WNDPROC) {
        previous = reinterpret_cast<LONG_PTR>(record->proc);
        record->proc = reinterpret_cast<WNDPROC>(value);
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return previous;
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId)
{
    std::lock_guard<std::mutex> lock(Lock());
    if (processId)
        *processId = 1;
    WindowRecord* record = Find(window);
    return record ? record->owner : 0;
}
