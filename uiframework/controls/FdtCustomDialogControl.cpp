/*
 * Passes layout and view calls on to a dialog window that is looked up by id on each call.
 * Dialog() feeds DialogWindow(), which feeds the sizing, placing, showing and hiding. GetPosition
 * and Place convert coordinates in opposite directions, so a position read can be set again.
 * OnPositioned stores the point from which Reposition subtracts the scroll offset, so it has to
 * run before Reposition can restore a layout position.
 */
#include "uiframework/controls/FdtCustomDialogControl.h"

#include "platform/ui/Painting.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/shell/ApplicationView.h"
#include "uiframework/shell/CustomDialog.h"
#include "uiframework/shell/UIController.h"

CFdtCustomDialogControl::CFdtCustomDialogControl(unsigned long controlId, IApplicationView* view,
                                                 IUIController* controller, unsigned long dialogId)
    : m_controller(controller), m_view(view), m_controlId(controlId), m_dialogId(dialogId)
{
    if (ICustomDialog* dialog = Dialog())
        dialog->AttachToHost(m_view);
}

ICustomDialog* CFdtCustomDialogControl::Dialog() const
{
    return m_controller ? m_controller->GetCustomDialog(static_cast<long>(m_dialogId)) : nullptr;
}

HWND CFdtCustomDialogControl::DialogWindow() const
{
    ICustomDialog* dialog = Dialog();
    HWND window = dialog ? dialog->GetHwnd() : nullptr;
    // IsWindow turns the handle of a window already destroyed into null, so callers need only one
    // test.
    return window && ::IsWindow(window) ? window : nullptr;
}

HWND CFdtCustomDialogControl::ViewWindow() const
{
    return m_view ? m_view->GetHwnd() : nullptr;
}

SIZE CFdtCustomDialogControl::GetSize()
{
    HWND window = DialogWindow();
    if (!window)
        return SIZE{0, 0};
    RECT r{};
    ::GetWindowRect(window, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

POINT CFdtCustomDialogControl::GetPosition()
{
    HWND window = DialogWindow();
    if (!window)
        return POINT{0, 0};
    RECT r{};
    ::GetWindowRect(window, &r);
    POINT corner{r.left, r.top};
    // GetWindowRect gives screen coordinates. With the view's client area starting at (200, 150)
    // on screen, a dialog at (260, 180) is reported as (60, 30). Without a view window the screen
    // position is returned.
    if (HWND view = ViewWindow())
        ::ScreenToClient(view, &corner);
    return corner;
}

void CFdtCustomDialogControl::Place(int x, int y, SIZE size)
{
    HWND window = DialogWindow();
    if (!window)
        return;
    // (x, y) of the view's client area, in the coordinates of the dialog's parent of the moment.
    POINT corner{x, y};
    if (HWND view = ViewWindow())
        ::ClientToScreen(view, &corner);
    // MoveWindow takes a child's position relative to its parent's client area, so the screen
    // point is converted again. With the view starting at (200, 150) and the parent at (180, 100),
    // (10, 20) becomes (210, 170) and then (30, 70). Without a parent the screen point is what
    // MoveWindow needs.
    if (HWND parent = ::GetParent(window))
        ::ScreenToClient(parent, &corner);
    ::MoveWindow(window, corner.x, corner.y, size.cx, size.cy, TRUE);
    ::InvalidateRect(window, nullptr, TRUE);
}

void CFdtCustomDialogControl::SetPosition(int x, int y)
{
    Place(x, y, GetSize());
}

void CFdtCustomDialogControl::OnPositioned()
{
    m_remembered = GetPosition();
}

void CFdtCustomDialogControl::Reposition()
{
    POINT scroll{0, 0};
    // A failed call may have left something in scroll, so it is zeroed again.
    if (!m_view || !m_view->GetScrollOffset(scroll))
        scroll = POINT{0, 0};
    // A remembered (10, 200) with a scroll offset of (0, 50) places the dialog at (10, 150).
    // m_remembered is not changed, so repeated calls do not add up.
    Place(m_remembered.x - scroll.x, m_remembered.y - scroll.y, GetSize());
}

void CFdtCustomDialogControl::Create()
{
    if (HWND window = DialogWindow())
        ::ShowWindow(window, SW_SHOW);
}

void CFdtCustomDialogControl::Destroy()
{
    DeactivateDialog();
}

void CFdtCustomDialogControl::AttachToView(IApplicationView* view)
{
    ICustomDialog* dialog = Dialog();
    if (!dialog)
        return;
    dialog->AttachToHost(view);
    // The window is asked for after the dialog is attached, so the one shown is the one it has
    // under the new host.
    if (HWND window = DialogWindow())
        ::ShowWindow(window, SW_SHOW);
}

void CFdtCustomDialogControl::DetachFromView(HWND parent)
{
    ICustomDialog* dialog = Dialog();
    if (!dialog)
        return;
    dialog->SetParentWindow(parent);
    if (HWND window = DialogWindow())
        ::ShowWindow(window, SW_HIDE);
}

void CFdtCustomDialogControl::DeactivateDialog()
{
    if (ICustomDialog* dialog = Dialog())
        dialog->Deactivate();
}

void CFdtCustomDialogControl::ActivateDialog()
{
    if (ICustomDialog* dialog = Dialog())
        dialog->Activate();
}

bool CFdtCustomDialogControl::PreventsTabChange()
{
    ICustomDialog* dialog = Dialog();
    return dialog && dialog->PreventsTabChange();
}
