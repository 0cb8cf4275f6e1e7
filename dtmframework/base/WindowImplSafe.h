// A hidden window bound to a C++ object: the window procedure routes every message to the
// object's message map, and the object's final message runs only after the outermost message of
// the window has returned, so a window destroyed from inside one of its own messages is never
// used after it has gone. The object holds its library's module lock, so that the library that
// holds the window procedure stays loaded while the window may still receive messages.
#pragma once

#include "platform/com/ComModule.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Window.h"

#include <cstdint>
#include <string>

template <class T> class CWindowImplSafe {
public:
    // Handles the message or leaves handled false; result is the message's answer.
    virtual BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;
    virtual ~CWindowImplSafe() = default;
    virtual WNDPROC GetWindowProc() { return &CWindowImplSafe::WindowProc; }
    // Runs once the window is gone; the object may delete itself here.
    virtual void OnFinalMessage(HWND /*window*/) {}

    HWND m_hWnd = nullptr;

protected:
    // The class of these windows, registered on first use for the library that holds this code.
    static LPCWSTR ClassName()
    {
        static const ATOM atom = [] {
            WNDCLASSEXW windowClass;
            windowClass.style = 0x0001 | 0x0002 | 0x0008; // CS_VREDRAW, CS_HREDRAW, CS_DBLCLKS
            windowClass.lpfnWndProc = &CWindowImplSafe::StartWindowProc;
            windowClass.hInstance = platform::ThisModule();
            windowClass.lpszClassName = Name();
            return RegisterClassExW(&windowClass);
        }();
        (void)atom;
        return Name();
    }

    // Creates the hidden window on the calling thread.
    HWND CreateHidden()
    {
        return CreateWindowExW(0, ClassName(), nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, platform::ThisModule(),
                               static_cast<CWindowImplSafe*>(this));
    }

private:
    static LPCWSTR Name()
    {
        // A generated name per window type: the address of the type's procedure.
        static const std::wstring name =
            L"ZelkWindowImplSafe:" + std::to_wstring(reinterpret_cast<std::uintptr_t>(&CWindowImplSafe::WindowProc));
        return name.c_str();
    }

    static LRESULT StartWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            auto* self = static_cast<CWindowImplSafe*>(create->lpCreateParams);
            self->m_hWnd = window;
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        return WindowProc(window, message, wParam, lParam);
    }

    static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<CWindowImplSafe*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (!self)
            return DefWindowProcW(window, message, wParam, lParam);
        MSG current{window, message, wParam, lParam, 0, {0, 0}};
        const MSG* previous = self->m_pCurrentMessage;
        self->m_pCurrentMessage = &current;
        LRESULT result = 0;
        const BOOL handled = self->ProcessWindowMessage(window, message, wParam, lParam, result);
        self->m_pCurrentMessage = previous;
        if (!handled) {
            result = self->m_pfnSuperWindowProc(window, message, wParam, lParam);
            if (message == WM_NCDESTROY) {
                SetWindowLongPtrW(window, GWLP_USERDATA, 0);
                self->m_bDestroyed = true;
                self->m_hWndDestroyed = self->m_hWnd;
                self->m_hWnd = nullptr;
            }
        }
        if (self->m_bDestroyed && previous == nullptr) {
            self->m_bDestroyed = false;
            const HWND destroyed = self->m_hWndDestroyed;
            self->m_hWndDestroyed = nullptr;
            self->OnFinalMessage(destroyed);
        }
        return result;
    }

    const MSG* m_pCurrentMessage = nullptr;
    bool m_bDestroyed = false;
    WNDPROC m_pfnSuperWindowProc = &DefWindowProcW;
    HWND m_hWndDestroyed = nullptr;
    platform::ModuleLock m_moduleLock;
};
