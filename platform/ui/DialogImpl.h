// Dialogs of C++ objects: CDialogImpl (a modeless dialog from the template T::IDD of the module's
// resource file, its messages going to the object's message map) and CAxDialogImpl, which also
// creates the hosted components that the template names (and gives no window when that fails) and
// connects the sinks of its sink map to them from the start until WM_DESTROY.
#pragma once

#include "platform/ui/AtlWindow.h"
#include "platform/ui/AxHost.h"
#include "platform/ui/ResourceFile.h"
#include "platform/win32/Module.h"

namespace ATL {

template <class TBase = CWindow> class CDialogImplBaseT : public CWindowImplRoot<TBase> {
public:
    void Attached(HWND window) override { this->m_hWnd = window; }
    LRESULT Route(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    // The dialog procedure's answer for the message.
    INT_PTR RouteDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_INITDIALOG && !BeforeInitDialog(window)) {
            ::DestroyWindow(window);
            return FALSE;
        }
        MSG current{window, message, wParam, lParam, 0, POINT{}};
        const MSG* previous = this->m_pCurrentMsg;
        this->m_pCurrentMsg = &current;
        LRESULT result = 0;
        const BOOL handled = this->ProcessWindowMessage(window, message, wParam, lParam, result, 0);
        this->m_pCurrentMsg = previous;
        INT_PTR answer = FALSE;
        if (handled) {
            switch (message) {
            case WM_INITDIALOG:
            case WM_CTLCOLORMSGBOX:
            case WM_CTLCOLOREDIT:
            case WM_CTLCOLORLISTBOX:
            case WM_CTLCOLORBTN:
            case WM_CTLCOLORDLG:
            case WM_CTLCOLORSCROLLBAR:
            case WM_CTLCOLORSTATIC:
            case WM_COMPAREITEM:
            case WM_VKEYTOITEM:
            case WM_CHARTOITEM:
                answer = static_cast<INT_PTR>(result);
                break;
            default:
                if (::IsWindow(window))
                    ::SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
                answer = TRUE;
                break;
            }
        }
        if (message == WM_NCDESTROY) {
            platform::ui::atl::Unbind(window, this, true);
            this->m_hWnd = nullptr;
            this->m_destroyed = true;
        }
        if (this->m_destroyed && !previous) {
            this->m_destroyed = false;
            this->OnFinalMessage(window);
        }
        return answer;
    }

    BOOL DestroyWindow() { return ::DestroyWindow(this->m_hWnd); }

protected:
    // Runs before the map sees WM_INITDIALOG; false ends the creation with no window.
    virtual bool BeforeInitDialog(HWND) { return true; }
};

template <class T, class TBase = CWindow> class CDialogImpl : public CDialogImplBaseT<TBase> {
public:
    // The module whose resource file holds the template: the one that holds the dialog class's code.
    static HINSTANCE GetResourceInstance()
    {
        HMODULE module = nullptr;
        ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             reinterpret_cast<LPCWSTR>(&CDialogImpl::GetResourceInstance), &module);
        return module;
    }

    HWND Create(HWND parent, LPARAM initParam = 0)
    {
        if (this->m_hWnd)
            return nullptr;
        platform::ui::atl::SetCreating(this, true);
        HWND window = ::CreateDialogParamW(T::GetResourceInstance(), MAKEINTRESOURCEW(T::IDD), parent,
                                           &platform::ui::atl::StartDialogProc, initParam);
        platform::ui::atl::SetCreating(nullptr, true);
        return window;
    }
    HWND Create(HWND parent, RECT& rect, LPARAM initParam = 0)
    {
        HWND window = Create(parent, initParam);
        if (window)
            ::SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
        return window;
    }
};

template <class T, class TBase = CWindow> class CAxDialogImpl : public CDialogImpl<T, TBase> {
public:
    // Creates the hosted components that the template T::IDD names, with their initialisation data.
    HRESULT CreateActiveXControls(UINT id)
    {
        AtlAxWinInit();
        const platform::ui::ResourceFile* file = platform::ui::ResourcesOf(T::GetResourceInstance());
        const platform::ui::DialogTemplate* dialog = file ? file->Dialog(static_cast<int>(id)) : nullptr;
        if (!dialog)
            return E_FAIL;
        return platform::ui::CreateTemplateComponents(this->m_hWnd, *dialog);
    }
    // Connects or disconnects the sinks of T's sink map (when it has one) to the hosted components.
    HRESULT AdviseSinkMap(bool advise)
    {
        if constexpr (requires { T::_GetSinkMap(); })
            return AtlAdviseSinkMap(static_cast<T*>(this), advise);
        else
            return S_OK;
    }

    // The sinks are disconnected before the map sees WM_DESTROY, while the components still exist.
    INT_PTR RouteDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_DESTROY)
            AdviseSinkMap(false);
        return CDialogImpl<T, TBase>::RouteDialog(window, message, wParam, lParam);
    }

protected:
    // The components of the template and the connection of the sink map come before WM_INITDIALOG.
    bool BeforeInitDialog(HWND) override
    {
        if (FAILED(static_cast<T*>(this)->CreateActiveXControls(T::IDD)))
            return false;
        AdviseSinkMap(true);
        return true;
    }
};

} // namespace ATL
