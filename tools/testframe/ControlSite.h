// A window of the frame that a control of a control library is sited in: a top-level frame window
// whose client area an ActiveX host fills, holding the control created by ProgID. It lives on the
// thread that made it (the frame thread) and is used there only.
#pragma once

#include "platform/fdt/FdtInterfaces.h"
#include "platform/win32/Window.h"

#include <string>

namespace testframe {

class CControlSite {
public:
    // The frame window at (x, y) with a client area of size; a size of 0 x 0 takes the control's
    // natural extent. style: the frame window's style without a caption or frame (WS_POPUP: placed
    // by the window system alone; WS_OVERLAPPED: live, a window that the X window manager frames and
    // the user closes).
    struct Placement {
        int x = 0;
        int y = 0;
        SIZE size{0, 0};
        DWORD style = WS_POPUP;
    };

    CControlSite() = default;
    // Destroys the windows (which ends the control's window) and lets go of the control.
    ~CControlSite();
    CControlSite(const CControlSite&) = delete;
    CControlSite& operator=(const CControlSite&) = delete;

    // Creates the class of the ProgID and sites it; the first failure is returned and nothing is kept.
    HRESULT Create(const std::wstring& progId, const Placement& placement);
    // The control's window leaves with the site's; the control object stays with its holders.
    void Destroy();

    IUnknown* Control() const { return m_control; }
    // The frame window, the host and the control's own window (the host's child 0).
    HWND FrameWindow() const { return m_frame; }
    HWND HostWindow() const { return m_host; }
    HWND ControlWindow() const;

private:
    CComPtr<IUnknown> m_control;
    HWND m_frame = nullptr;
    HWND m_host = nullptr;
};

} // namespace testframe
