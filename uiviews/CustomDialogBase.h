// The base of the custom dialogs that the controller keeps and views show inside themselves: a
// dialog without frame from template t_nIDD of the control library, created hidden as a child of
// the control's main window, re-parented into the view that shows it.
#pragma once

#include "platform/ui/DialogImpl.h"
#include "platform/ui/WindowMessages.h"
#include "uiframework/editmodel/BuiltInViews.h"
#include "uiframework/shell/ApplicationView.h"
#include "uiframework/shell/UIController.h"

// TInterface: IBuiltInDialog or an interface derived from it that the dialog offers besides.
template <class T, int t_nIDD, class TInterface = IBuiltInDialog>
class CCustomDialogBase : public ATL::CAxDialogImpl<T>, public TInterface {
public:
    enum { IDD = t_nIDD };

    BEGIN_MSG_MAP(CCustomDialogBase)
    MESSAGE_HANDLER(WM_HELP, OnHelp)
    END_MSG_MAP()

    CCustomDialogBase() = default;
    CCustomDialogBase(const CCustomDialogBase&) = delete;
    CCustomDialogBase& operator=(const CCustomDialogBase&) = delete;
    ~CCustomDialogBase() override
    {
        if (this->m_hWnd && ::IsWindow(this->m_hWnd))
            ::DestroyWindow(this->m_hWnd);
    }

    // ICustomDialog
    HWND GetHwnd() override { return this->m_hWnd; }
    bool IsActive() override { return m_active; }
    void Activate() override { m_active = true; }
    void Deactivate() override { m_active = false; }
    void AttachToHost(IApplicationView* view) override
    {
        m_host = view;
        SetParentWindow(view ? view->GetHwnd() : nullptr);
    }
    void SetParentWindow(HWND parent) override
    {
        if (this->m_hWnd)
            ::SetParent(this->m_hWnd, parent);
    }
    bool PreventsTabChange() override { return false; }
    void UpdateUI(long, const _bstr_t&) override {}

    // IBuiltInDialog
    void SetController(IUIController* controller) override { m_controller = controller; }
    void SetTextResource(ITextResource* texts) override { m_texts = texts; }
    bool CreateDialogWindow(HWND parent) override
    {
        HWND window = this->Create(parent);
        if (!window)
            return false;
        ::ShowWindow(window, SW_HIDE);
        return true;
    }

protected:
    LRESULT OnHelp(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        if (m_controller && info)
            m_controller->ShowHelp(t_nIDD, static_cast<DWORD>(info->dwContextId));
        return 1;
    }

    IUIController* m_controller = nullptr;
    ITextResource* m_texts = nullptr;
    IApplicationView* m_host = nullptr;
    bool m_active = false;
};
