/*
 * Creates a control from its ProgID and hosts it in two nested windows, a top-level frame and the
 * ActiveX host inside it. Creation goes from the control outwards, since the control may have to
 * supply the size of the windows, and attaching it to the host comes last. Destroying the frame
 * takes the host along, so a failure after the frame exists and the normal end share one way of
 * cleaning up.
 */
#include "tools/testframe/ControlSite.h"

#include "platform/com/Activation.h"
#include "platform/com/OleControl.h"
#include "platform/ui/AxHost.h"
#include "platform/ui/CompositeControl.h"

#include <cstdint>
#include <mutex>

namespace testframe {

namespace {

constexpr const wchar_t* kFrameClass = L"ZelkTestFrame.ControlFrame";

LRESULT FrameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A modal dialog over the frame (disabled meanwhile) is answered first: the frame stays.
    if (message == WM_CLOSE && !IsWindowEnabled(window))
        return 0;
    if (message == WM_SIZE) {
        // The host fills the frame's client area.
        if (HWND host = GetWindow(window, GW_CHILD))
            MoveWindow(host, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterFrameClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXW frameClass{};
        frameClass.lpfnWndProc = &FrameProcedure;
        frameClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_BTNFACE + 1));
        frameClass.lpszClassName = kFrameClass;
        RegisterClassExW(&frameClass);
    });
}

// The control's natural extent in pixels; 0 x 0 when it gives none.
SIZE NaturalSize(IUnknown* control)
{
    CComQIPtr<IOleObject> ole(control);
    SIZEL extent{};
    if (!ole || FAILED(ole->GetExtent(DVASPECT_CONTENT, &extent)))
        return SIZE{0, 0};
    SIZE pixels{};
    AtlHiMetricToPixel(&extent, &pixels);
    return pixels;
}

} // namespace

CControlSite::~CControlSite()
{
    Destroy();
}

HRESULT CControlSite::Create(const std::wstring& progId, const Placement& placement)
{
    // A site whose frame the user closed still holds the old handle, so Destroy has to be called
    // before Create works again.
    if (m_frame)
        return E_UNEXPECTED;
    CLSID clsid{};
    HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
    if (FAILED(hr))
        return hr;
    CComPtr<IUnknown> control;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&control));
    if (FAILED(hr))
        return hr;
    SIZE size = placement.size;
    // One missing side replaces both: 300 x 0 takes width and height from the control.
    if (size.cx <= 0 || size.cy <= 0)
        size = NaturalSize(control);
    if (size.cx <= 0 || size.cy <= 0)
        return E_FAIL;
    // Registers the window class that the host below is created from.
    if (!AtlAxWinInit())
        return E_FAIL;
    RegisterFrameClass();
    m_frame = CreateWindowExW(0, kFrameClass, progId.c_str(), placement.style | WS_VISIBLE | WS_CLIPCHILDREN,
                              placement.x, placement.y, size.cx, size.cy, nullptr, nullptr, nullptr, nullptr);
    if (m_frame)
        m_host = CreateWindowExW(0, CAXWIN_CLASS, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, size.cx,
                                 size.cy, m_frame, nullptr, nullptr, nullptr);
    hr = m_host ? AtlAxAttachControl(control, m_host, nullptr) : E_FAIL;
    if (FAILED(hr)) {
        Destroy();
        return hr;
    }
    m_control = control;
    return S_OK;
}

void CControlSite::Destroy()
{
    // The window may be gone already, closed by the user; the handles and the control reference
    // are dropped in either case.
    if (m_frame && IsWindow(m_frame))
        DestroyWindow(m_frame);
    m_frame = nullptr;
    m_host = nullptr;
    m_control = nullptr;
}

HWND CControlSite::ControlWindow() const
{
    return m_host ? GetDlgItem(m_host, 0) : nullptr;
}

} // namespace testframe
