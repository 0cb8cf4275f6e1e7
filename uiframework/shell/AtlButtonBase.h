// The push button of the action area and of button controls: a superclass of "BUTTON" that is the
// default button while it has the focus and clicks on Return, sending its parent WM_COMMAND with
// its id and its window. Only a Return pressed on the button clicks it: the key-up of a Return
// that went down elsewhere (one that closed a dialog and gave the focus back) does nothing.
#pragma once

#include "platform/controls/ButtonControl.h"
#include "platform/ui/AtlWindow.h"
#include "platform/ui/Dialogs.h"

class CAtlButtonBase : public ATL::CWindowImpl<CAtlButtonBase, ATL::CWindow, ATL::CWinTraits<0x56000000, 0>> {
public:
    DECLARE_WND_SUPERCLASS(L"ZelkAtlButtonBase", L"BUTTON")

    BEGIN_MSG_MAP(CAtlButtonBase)
    MESSAGE_HANDLER(WM_SETFOCUS, OnSetFocus)
    MESSAGE_HANDLER(WM_KILLFOCUS, OnKillFocus)
    MESSAGE_HANDLER(WM_GETDLGCODE, OnGetDlgCode)
    MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
    MESSAGE_HANDLER(WM_KEYUP, OnKeyUp)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

private:
    LRESULT OnSetFocus(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        SendMessage(BM_SETSTYLE, (GetStyle() & 0xFFFF) | BS_DEFPUSHBUTTON, TRUE);
        handled = FALSE;
        return 0;
    }
    LRESULT OnKillFocus(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        m_returnDown = false;
        SendMessage(BM_SETSTYLE, (GetStyle() & 0xFFFF) & ~BS_DEFPUSHBUTTON, TRUE);
        handled = FALSE;
        return 0;
    }
    LRESULT OnGetDlgCode(UINT, WPARAM, LPARAM, BOOL&) { return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON; }
    LRESULT OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& handled)
    {
        if (wParam == VK_RETURN)
            m_returnDown = true;
        handled = FALSE;
        return 0;
    }
    LRESULT OnKeyUp(UINT, WPARAM wParam, LPARAM, BOOL& handled)
    {
        if (wParam != VK_RETURN) {
            handled = FALSE;
            return 0;
        }
        if (!m_returnDown)
            return 0;
        m_returnDown = false;
        const int id = GetDlgCtrlID();
        ::SendMessageW(GetParent(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(m_hWnd));
        return 0;
    }

    bool m_returnDown = false;
};
