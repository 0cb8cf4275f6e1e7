// Internal to the platform library: what the common controls share. Each control keeps its state
// in an object whose pointer lies in the first extra bytes of its window (so that superclasses,
// which copy the class, keep it), made at WM_NCCREATE and deleted once WM_NCDESTROY and every
// message of the window that was running around it have returned. Notifications go to the
// parent (the owner of a popup) as WM_NOTIFY.
#pragma once

#include "platform/controls/CommonNotifications.h"
#include "platform/controls/PaintMessage.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/GdiText.h"
#include "platform/ui/WindowManager.h"

#include <string>

namespace platform::controls {

// The base of a control's state object.
class ControlState {
public:
    explicit ControlState(HWND window) : m_window(window) {}
    virtual ~ControlState() = default;
    ControlState(const ControlState&) = delete;
    ControlState& operator=(const ControlState&) = delete;

    HWND Window() const { return m_window; }
    DWORD Style() const { return static_cast<DWORD>(GetWindowLongW(m_window, GWL_STYLE)); }
    bool Enabled() const { return IsWindowEnabled(m_window) != FALSE; }
    // The font of WM_SETFONT, DEFAULT_GUI_FONT without one.
    HFONT Font() const;
    void SetFont(HFONT font) { m_font = font; }
    HFONT AssignedFont() const { return m_font; }

    // WM_NOTIFY to the parent with the window and control id filled in; the parent's answer.
    LRESULT Notify(UINT code, NMHDR* header = nullptr) const;
    // WM_COMMAND to the parent with the control id and the code.
    void Command(WORD code) const;

    // The message handling of the control; DefWindowProcW for what it does not handle.
    virtual LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) = 0;

    int depth = 0;
    bool destroyed = false;

private:
    HWND m_window;
    HFONT m_font = nullptr;
};

// The state object of a window of a common-control class; null for another window.
ControlState* StateOf(HWND window);

// The window procedure of a control class whose state is State (constructed with the window).
template <class State> LRESULT StateProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT Dispatch(ControlState* (*make)(HWND), HWND window, UINT message, WPARAM wParam, LPARAM lParam);
template <class State> ControlState* MakeState(HWND window)
{
    return new State(window);
}
template <class State> LRESULT StateProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Dispatch(&MakeState<State>, window, message, wParam, lParam);
}

// Registers a control class (global, double clicks, arrow cursor, room for the state pointer).
bool RegisterControlClass(const wchar_t* name, WNDPROC procedure, HBRUSH background = nullptr, UINT style = 0);

// Width of the text in the font, and the font's cell height.
int TextWidth(HFONT font, const std::wstring& text);
int CellHeight(HFONT font);

} // namespace platform::controls
