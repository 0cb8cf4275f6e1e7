// What the date and the time picker controls share: the label, the state icon and the picker
// window of a labelled row (label width x 32, the 16 x 16 icon, a gap of 10, the picker 150 x 24),
// placed and measured as one, the key-down handler that swallows keys while editing is not allowed,
// and the background in the window colour, or the face colour while editing is not allowed.
#pragma once

#include "platform/controls/DateTimePicker.h"
#include "platform/controls/StaticControl.h"
#include "platform/ui/AtlWindow.h"
#include "uiframework/controls/FdtControlBase.h"
#include "uiframework/shell/IconTable.h"

#include <vector>

namespace picker_parts {
// A static child in the default GUI font.
HWND CreateStatic(DWORD style, int x, int y, int width, int height, HWND parent);
void DestroyIfAny(HWND& window);
// The current date and time in UTC, from the platform's clock of local time (which tests replace).
SYSTEMTIME UtcNow();
} // namespace picker_parts

template <class T>
class CFdtPickerControlBase : public ATL::CWindowImpl<T, ATL::CWindow, ATL::CNullTraits>, public CFdtControlBase {
    using Window = ATL::CWindowImpl<T, ATL::CWindow, ATL::CNullTraits>;

public:
    CFdtPickerControlBase(long controlId, IApplicationView* view, IUIController* controller, bool enableIconTooltip,
                          bool showInstanceDatasetIcon, int labelWidth)
        : CFdtControlBase(controlId, view, controller, enableIconTooltip, showInstanceDatasetIcon)
    {
        m_labelWidth = labelWidth;
        m_labelHeight = 32;
        m_iconGap = 0;
        m_controlGap = 10;
        m_controlWidth = 150;
        m_controlHeight = 24;
    }
    // The derived control destroys the windows while it still handles their messages.
    ~CFdtPickerControlBase() override
    {
        if (m_readOnlyBrush)
            ::DeleteObject(m_readOnlyBrush);
        if (m_editableBrush)
            ::DeleteObject(m_editableBrush);
    }

    void Destroy() override
    {
        picker_parts::DestroyIfAny(m_labelWindow);
        picker_parts::DestroyIfAny(m_iconWindow);
        if (this->m_hWnd && ::IsWindow(this->m_hWnd))
            this->DestroyWindow();
    }
    void SetLabel(const _bstr_t& text) override
    {
        if (!m_labelWindow)
            return;
        m_label = text;
        SetWindowTextOf(m_labelWindow, text);
    }
    // False in read-only mode, else the base's rule.
    bool IsEditable() override { return !IsReadOnly() && CFdtControlBase::IsEditable(); }

    SIZE GetSize() override { return SizeOf(Windows()); }
    POINT GetPosition() override { return PositionOf(Windows()); }
    void SetPosition(int x, int y) override { MoveTo(Windows(), x, y); }

    HWND GetLabelWindow() const { return m_labelWindow; }
    HWND GetIconWindow() const { return m_iconWindow; }

protected:
    // Label, state icon (icon 34) and the picker with the style, shown, in the default GUI font,
    // and the two background brushes.
    void CreateWindows(DWORD pickerStyle)
    {
        HWND parent = ViewWindow();
        m_labelWindow = picker_parts::CreateStatic(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, m_labelWidth,
                                                   m_labelHeight, parent);
        const int iconX = m_labelWidth + m_iconGap;
        m_iconWindow =
            picker_parts::CreateStatic(WS_CHILD | WS_VISIBLE | SS_NOTIFY | SS_ICON, iconX, 0, 16, 16, parent);
        SetStateIcon(m_iconWindow, GetIconById(34));
        const int x = iconX + 16 + m_controlGap;
        RECT place{x, 0, x + m_controlWidth, m_controlHeight};
        Window::Create(parent, place, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP | pickerStyle,
                       WS_EX_CLIENTEDGE);
        if (this->m_hWnd) {
            ::SendMessageW(this->m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)),
                           FALSE);
            ::ShowWindow(this->m_hWnd, SW_SHOW);
        }
        if (!m_readOnlyBrush)
            m_readOnlyBrush = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
        if (!m_editableBrush)
            m_editableBrush = ::CreateSolidBrush(::GetSysColor(COLOR_WINDOW));
    }
    SYSTEMTIME GetPickerTime() const
    {
        SYSTEMTIME time{};
        if (this->m_hWnd)
            ::SendMessageW(this->m_hWnd, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
        return time;
    }
    void SetPickerTime(const SYSTEMTIME& time)
    {
        if (this->m_hWnd)
            ::SendMessageW(this->m_hWnd, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    }

    // Keys are swallowed while editing is not allowed. Only a Return pressed here lets its key-up
    // send; one that chooses a day in a dropped calendar belongs to the close-up.
    LRESULT OnKeyDown(UINT, WPARAM key, LPARAM, BOOL& handled)
    {
        if (!IsEditable())
            return 0;
        if (key == VK_RETURN && !::SendMessageW(this->m_hWnd, DTM_GETMONTHCAL, 0, 0))
            m_returnDown = true;
        handled = FALSE;
        return 0;
    }
    LRESULT OnEraseBackground(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        RECT client{};
        ::GetClientRect(this->m_hWnd, &client);
        ::FillRect(reinterpret_cast<HDC>(wParam), &client, IsEditable() ? m_editableBrush : m_readOnlyBrush);
        return 1;
    }
    // True once after a Return's key-down here.
    bool TakeReturnDown()
    {
        const bool down = m_returnDown;
        m_returnDown = false;
        return down;
    }
    void ForgetReturnDown() { m_returnDown = false; }

    HWND m_labelWindow = nullptr;
    HWND m_iconWindow = nullptr;

private:
    std::vector<HWND> Windows() const { return {m_labelWindow, m_iconWindow, this->m_hWnd}; }

    HBRUSH m_readOnlyBrush = nullptr;
    HBRUSH m_editableBrush = nullptr;
    bool m_returnDown = false;
};
