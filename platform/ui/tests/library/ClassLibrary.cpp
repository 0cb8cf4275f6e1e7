// A library of the window-class tests, built twice under two names: each copy registers a class of
// one fixed name for its own module, whose procedure answers WM_USER with an address inside that
// copy, so that a test tells the windows of one copy's class from the other's.
#include "platform/win32/Messages.h"
#include "platform/win32/Module.h"
#include "platform/win32/Window.h"

#define CLASS_LIBRARY_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const char g_marker = 0;

LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER)
        return reinterpret_cast<LRESULT>(&g_marker);
    return DefWindowProcW(window, message, wParam, lParam);
}

HINSTANCE Module()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&g_marker), &module);
    return module;
}

} // namespace

CLASS_LIBRARY_EXPORT const wchar_t* ZelkClassLibraryClassName()
{
    return L"ZelkSameNamedClass";
}

// The class registered for this library's module: its atom, 0 when the registry refuses it.
CLASS_LIBRARY_EXPORT ATOM ZelkClassLibraryRegister()
{
    WNDCLASSEXW cls;
    cls.lpfnWndProc = &Procedure;
    cls.hInstance = Module();
    cls.lpszClassName = ZelkClassLibraryClassName();
    return RegisterClassExW(&cls);
}

// A message-only window of the class, made as this library makes its windows.
CLASS_LIBRARY_EXPORT HWND ZelkClassLibraryCreateWindow()
{
    return CreateWindowExW(0, ZelkClassLibraryClassName(), nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, Module(),
                           nullptr);
}

// What this library's procedure answers to WM_USER.
CLASS_LIBRARY_EXPORT LRESULT ZelkClassLibraryMarker()
{
    return reinterpret_cast<LRESULT>(&g_marker);
}
