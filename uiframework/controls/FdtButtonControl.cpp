/*
 * Runs a push button in one of two modes. Normally Create makes the window and Destroy removes it;
 * after AttachToDialogItem both do nothing, and an existing dialog item is merely subclassed and
 * later released. A click comes in as a reflected command and leaves through OnClicked as an
 * action event.
 */
#include "uiframework/controls/FdtButtonControl.h"

#include "platform/ui/WindowManager.h"
#include "uiframework/controls/ControlWindows.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIEvents.h"
#include "uiframework/shell/UIHelpers.h"

#include <algorithm>

CFdtButtonControl::CFdtButtonControl(long controlId, IApplicationView* view, IUIController* controller)
    : CFdtControlBase(controlId, view, controller, false, false)
{
    m_controlWidth = 120;
    m_controlHeight = 24;
}

CFdtButtonControl::~CFdtButtonControl()
{
    // An attached window belongs to its dialog, so it gets its old window procedure back and is
    // not destroyed.
    if (IsAttached()) {
        if (m_hWnd)
            UnsubclassWindow(TRUE);
    } else {
        CFdtButtonControl::Destroy();
    }
}

void CFdtButtonControl::Create()
{
    if (IsAttached() || m_hWnd)
        return;
    RECT place{0, 0, m_controlWidth, m_controlHeight};
    CAtlButtonBase::Create(ViewWindow(), place, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP);
    if (m_hWnd)
        ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(controls::GuiFont()), FALSE);
}

void CFdtButtonControl::Destroy()
{
    if (IsAttached())
        return;
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

void CFdtButtonControl::SetLabel(const _bstr_t& text)
{
    SetWindowTextOf(m_hWnd, text);
}

bool CFdtButtonControl::Update(IXMLDOMNode* controlData)
{
    ReadTooltip(controlData, m_hWnd);
    m_enabled = ReadFlag(controlData, L"./@enabled");
    bool extentChanged = false;
    _bstr_t label;
    if (GetOptionalNodeValue(controlData, L"./@label", label)) {
        SetLabel(label);
        // The caption has to be set first, since AdjustWidth measures the text it reads back from
        // the window.
        extentChanged = AdjustWidth();
    }
    UpdateEnableState();
    return extentChanged;
}

void CFdtButtonControl::UpdateEnableState()
{
    if (m_hWnd)
        ::EnableWindow(m_hWnd, IsEditable());
}

SIZE CFdtButtonControl::GetSize()
{
    SIZE size = SizeOf({m_hWnd});
    // A button 24 high is reported as 32, which reserves room in the layout without changing the
    // window.
    if (m_hWnd)
        size.cy = std::max<LONG>(size.cy, 32);
    return size;
}

void CFdtButtonControl::SetPosition(int x, int y)
{
    MoveTo({m_hWnd}, x, y);
    if (m_hWnd && m_columnLabelWidth > 0 && m_resizingAllowed) {
        // Read after the move, so that the resize keeps the new corner and changes only the width.
        const RECT place = controls::PlaceInParent(m_hWnd);
        ::MoveWindow(m_hWnd, place.left, place.top, m_columnLabelWidth, place.bottom - place.top, TRUE);
        m_controlWidth = m_columnLabelWidth;
    }
}

void CFdtButtonControl::AttachToDialogItem(HWND window)
{
    // Set even when the window proves invalid; from then on Create makes no button of its own.
    SetAttached(true);
    if (window && ::IsWindow(window))
        SubclassWindow(window);
}

void CFdtButtonControl::OnClicked()
{
    CActionEventImpl event(m_actionId);
    if (!m_controller)
        return;
    event.SetText(m_tag);
    FireEvent(event, false);
}

bool CFdtButtonControl::AdjustWidth()
{
    if (!m_hWnd)
        return false;
    const int captionWidth = GetTextWidth(m_hWnd, GetWindowTextOf(m_hWnd), controls::GuiFont());
    const RECT place = controls::PlaceInParent(m_hWnd);
    // A caption of 130 in a button of 120 widens it to 140. One of 115 fits and changes nothing,
    // even though less than 10 remains beside it.
    if (place.right - place.left >= captionWidth)
        return false;
    ::MoveWindow(m_hWnd, place.left, place.top, captionWidth + 10, place.bottom - place.top, TRUE);
    ::UpdateWindow(m_hWnd);
    return true;
}

LRESULT CFdtButtonControl::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // Left unhandled so that the message travels on. Unsubclassing also clears m_hWnd, so the
    // destructor then finds nothing to undo.
    handled = FALSE;
    if (IsAttached())
        UnsubclassWindow(TRUE);
    return 0;
}

// Arrives only if the parent window reflects WM_COMMAND to its children. Notifications other than
// a click are passed on.
LRESULT CFdtButtonControl::OnReflectedCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        OnClicked();
        return 0;
    }
    handled = FALSE;
    return 0;
}
