// The WTL wrapper of the IP address control: a window handle with the control's messages as member
// functions, and the class name that windows of C++ objects superclass
// (DECLARE_WND_SUPERCLASS(nullptr, CIPAddressCtrl::GetWndClassName())).
#pragma once

#include "platform/controls/IPAddress.h"
#include "platform/ui/AtlWindow.h"

namespace WTL {

template <class TBase> class CIPAddressCtrlT : public TBase {
public:
    CIPAddressCtrlT(HWND window = nullptr) : TBase(window) {}
    CIPAddressCtrlT& operator=(HWND window)
    {
        this->m_hWnd = window;
        return *this;
    }

    static LPCWSTR GetWndClassName() { return WC_IPADDRESSW; }

    HWND Create(HWND parent, ATL::_U_RECT rect = nullptr, LPCWSTR name = nullptr, DWORD style = 0, DWORD exStyle = 0,
                ATL::_U_MENUorID id = 0U, LPVOID param = nullptr)
    {
        return TBase::Create(GetWndClassName(), parent, rect.m_lpRect, name, style, exStyle, id.m_hMenu, param);
    }

    BOOL IsBlank() const { return static_cast<BOOL>(this->SendMessage(IPM_ISBLANK)); }
    void ClearAddress() { this->SendMessage(IPM_CLEARADDRESS); }
    // The number of fields that are not empty.
    int GetAddress(DWORD* address) const
    {
        return static_cast<int>(this->SendMessage(IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(address)));
    }
    void SetAddress(DWORD address) { this->SendMessage(IPM_SETADDRESS, 0, static_cast<LPARAM>(address)); }
    // The focus to one field (the window's own SetFocus stays).
    using TBase::SetFocus;
    void SetFocus(int field) { this->SendMessage(IPM_SETFOCUS, static_cast<WPARAM>(field)); }
};

using CIPAddressCtrl = CIPAddressCtrlT<ATL::CWindow>;

} // namespace WTL
