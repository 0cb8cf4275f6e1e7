// Internal to the window classes of platform/ui (AtlWindow.h and the headers built on it): the
// objects bound to windows. Every window of such an object has the one window procedure
// BoundWindowProc (dialogs: BoundDialogProc), which finds the object that handles the message: the
// object that subclassed the window last, or the one below it when that object passes a message on
// to its previous procedure and that procedure is another object's.
#pragma once

#include "platform/ui/WindowMessages.h"

namespace platform::ui::atl {

class Binding {
public:
    virtual ~Binding() = default;
    // Handles one message of the window (its map first, then its previous procedure).
    virtual LRESULT Route(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // A dialog object's answer to its dialog procedure: handled (TRUE) with result, or FALSE.
    virtual INT_PTR RouteDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
    // The window the object was bound to as it was created.
    virtual void Attached(HWND window) = 0;
    WNDPROC m_pfnSuperWindowProc = nullptr;
    int m_delegating = 0; // passing a message to a previous procedure that is not an object's
};

LRESULT BoundWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR BoundDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The first procedure of a window class of objects and of dialogs of objects: binds the object that
// is being created on this thread (SetCreating) to the new window.
LRESULT StartWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR StartDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The object that the next window created on this thread belongs to.
void SetCreating(Binding* object, bool dialog);
void Bind(HWND window, Binding* object, bool dialog);
void Unbind(HWND window, Binding* object, bool dialog);
// The object below object on the window (the one that bound it before); null when none.
Binding* Below(HWND window, Binding* object, bool dialog);
bool IsTop(HWND window, Binding* object, bool dialog);

} // namespace platform::ui::atl
