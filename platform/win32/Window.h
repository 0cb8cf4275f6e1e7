// Hidden windows: a window object with a class, an owning thread and a procedure. No drawing.
#pragma once

#include "platform/win32/Messages.h"

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using HINSTANCE = void*;
using HMENU = void*;
using ATOM = WORD;

struct WNDCLASSEXW {
    UINT cbSize = sizeof(WNDCLASSEXW);
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    void* hIcon = nullptr;
    void* hCursor = nullptr;
    void* hbrBackground = nullptr;
    LPCWSTR lpszMenuName = nullptr;
    LPCWSTR lpszClassName = nullptr;
    void* hIconSm = nullptr;
};

struct CREATESTRUCTW {
    LPVOID lpCreateParams = nullptr;
    HINSTANCE hInstance = nullptr;
    HMENU hMenu = nullptr;
    HWND hwndParent = nullptr;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    LONG style = 0;
    LPCWSTR lpszName = nullptr;
    LPCWSTR lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

// Parent of a message-only window.
inline HWND const HWND_MESSAGE = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-3));

constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_USERDATA = -21;

// Class names are compared without case. 0 with ERROR_CLASS_ALREADY_EXISTS for a taken name.
ATOM RegisterClassExW(const WNDCLASSEXW* windowClass);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);

// The window belongs to the calling thread; its procedure receives WM_NCCREATE and WM_CREATE
// (lParam: the CREATESTRUCTW) before this returns. FALSE from WM_NCCREATE or -1 from WM_CREATE
// destroys it again and gives null.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter);
// Only the owning thread may destroy a window; it receives WM_DESTROY and WM_NCDESTROY, and its
// queued messages are discarded.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// On the owning thread the procedure is called directly; from another thread the call is queued
// to the owner and the caller waits, running calls that arrive for its own thread meanwhile.
// 0 when the window is unknown or its thread ended.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LONG_PTR GetWindowLongPtrW(HWND window, int index);
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
// The owning thread's id; processId (when given) receives 1.
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);
