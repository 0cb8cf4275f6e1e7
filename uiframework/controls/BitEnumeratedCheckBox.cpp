/*
 * Shows one bit of a value as a check box and reports clicks on it with the bit's mask. A second,
 * static window carries the same label. While the bit is not editable, the check box shrinks to
 * its 16-pixel square, and the static text beside it shows the label without the grey of a
 * disabled button.
 */
#include "uiframework/controls/BitEnumeratedCheckBox.h"

#include "platform/controls/StaticControl.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/controls/ControlWindows.h"
#include "uiframework/controls/FdtControlBase.h"

CBitEnumeratedCheckBox::CBitEnumeratedCheckBox(ULONG mask, ICallbackToParentControl* callback, const _bstr_t& label)
    : m_mask(mask), m_callback(callback), m_label(label)
{
}

CBitEnumeratedCheckBox::~CBitEnumeratedCheckBox()
{
    // The companion is a child of the parent and not of the check box, so it needs destroying
    // separately.
    if (m_companion && ::IsWindow(m_companion))
        ::DestroyWindow(m_companion);
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

bool CBitEnumeratedCheckBox::CreateWindows(HWND parent, int x, int y, int fullWidth)
{
    m_fullWidth = fullWidth;
    RECT place{x, y, x + fullWidth, y + 16};
    Create(parent, place, m_label.c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP | BS_AUTOCHECKBOX);
    // Created without WS_VISIBLE, as the control starts out editable. With x = 10 and fullWidth =
    // 120 it lies at 26, is 104 wide and ends at 130, like the check box.
    m_companion = ::CreateWindowExW(0, L"Static", m_label.c_str(), WS_CHILD | WS_CLIPCHILDREN | SS_NOTIFY, x + 16,
                                    y + 1, fullWidth - 16, 14, parent, nullptr, nullptr, nullptr);
    HGDIOBJ font = ::GetStockObject(DEFAULT_GUI_FONT);
    for (HWND window : {m_hWnd, m_companion})
        if (window)
            ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return m_hWnd != nullptr;
}

bool CBitEnumeratedCheckBox::LooksEditable() const
{
    // The state is read from the windows themselves, so there is no flag that could disagree with
    // them.
    return m_hWnd && ::IsWindowEnabled(m_hWnd) && !(m_companion && ::IsWindowVisible(m_companion));
}

void CBitEnumeratedCheckBox::SetEditable(bool editable)
{
    if (!m_hWnd || LooksEditable() == editable)
        return;
    const RECT place = controls::PlaceInParent(m_hWnd);
    const POINT corner{place.left, place.top};
    if (editable) {
        ::MoveWindow(m_hWnd, corner.x, corner.y, m_fullWidth, 16, TRUE);
        ::EnableWindow(m_hWnd, TRUE);
        if (m_companion)
            ::ShowWindow(m_companion, SW_HIDE);
        return;
    }
    ::MoveWindow(m_hWnd, corner.x, corner.y, 16, 16, TRUE);
    // The focus moves first, since a window disabled while it has the focus would keep it and
    // swallow the keyboard input.
    if (::GetFocus() == m_hWnd)
        ::SetFocus(::GetParent(m_hWnd));
    ::EnableWindow(m_hWnd, FALSE);
    if (m_companion)
        ::ShowWindow(m_companion, SW_SHOW);
}

LRESULT CBitEnumeratedCheckBox::OnReflectedCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    handled = FALSE;
    if (HIWORD(wParam) != BN_CLICKED || !m_callback)
        return 0;
    // An automatic check box has already switched when BN_CLICKED arrives, so this reads the new
    // state. Ticking the box with mask 4 reports (4, true).
    const bool checked = ::SendMessageW(m_hWnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
    m_callback->OnBitChanged(m_mask, checked);
    return 0;
}
