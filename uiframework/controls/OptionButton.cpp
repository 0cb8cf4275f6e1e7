/*
 * Reports a radio button's click, which the parent reflects back as OCM_COMMAND, to the owning
 * group by the button's tag.
 */
#include "uiframework/controls/OptionButton.h"

#include "uiframework/controls/FdtOptionControl.h"

COptionButton::~COptionButton()
{
    if (m_captionWindow && ::IsWindow(m_captionWindow))
        ::DestroyWindow(m_captionWindow);
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

void COptionButton::OnClicked()
{
    // A click that leaves the button unchecked is not reported.
    if (m_owner && ::SendMessageW(m_hWnd, BM_GETCHECK, 0, 0) == BST_CHECKED)
        m_owner->OnOptionSelected(m_tag);
}

LRESULT COptionButton::OnReflectedCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        OnClicked();
        return 0;
    }
    // Lets the default reflection handler take other notifications.
    handled = FALSE;
    return 0;
}
