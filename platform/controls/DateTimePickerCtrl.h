// The WTL wrapper of the date-time picker: a window handle with the picker's messages as member
// functions, and the class name that windows of C++ objects superclass
// (DECLARE_WND_SUPERCLASS(nullptr, CDateTimePickerCtrl::GetWndClassName())).
#pragma once

#include "platform/controls/DateTimePicker.h"
#include "platform/ui/AtlWindow.h"

namespace WTL {

template <class TBase> class CDateTimePickerCtrlT : public TBase {
public:
    CDateTimePickerCtrlT(HWND window = nullptr) : TBase(window) {}
    CDateTimePickerCtrlT& operator=(HWND window)
    {
        this->m_hWnd = window;
        return *this;
    }

    static LPCWSTR GetWndClassName() { return DATETIMEPICK_CLASSW; }

    HWND Create(HWND parent, ATL::_U_RECT rect = nullptr, LPCWSTR name = nullptr, DWORD style = 0, DWORD exStyle = 0,
                ATL::_U_MENUorID id = 0U, LPVOID param = nullptr)
    {
        return TBase::Create(GetWndClassName(), parent, rect.m_lpRect, name, style, exStyle, id.m_hMenu, param);
    }

    // GDT_VALID with the time, GDT_ERROR for no window.
    DWORD GetSystemTime(LPSYSTEMTIME time) const
    {
        return static_cast<DWORD>(this->SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(time)));
    }
    BOOL SetSystemTime(DWORD flags, const SYSTEMTIME* time)
    {
        return static_cast<BOOL>(this->SendMessage(DTM_SETSYSTEMTIME, flags, reinterpret_cast<LPARAM>(time)));
    }
    BOOL SetFormat(LPCWSTR format)
    {
        return static_cast<BOOL>(this->SendMessage(DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(format)));
    }
    HWND GetMonthCal() const { return reinterpret_cast<HWND>(this->SendMessage(DTM_GETMONTHCAL)); }
};

using CDateTimePickerCtrl = CDateTimePickerCtrlT<ATL::CWindow>;

} // namespace WTL
