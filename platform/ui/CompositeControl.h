// Composite controls: a COM control whose window is a dialog from the template T::IDD of its
// module's resource file, made as the child with id 0 of the host window that a frame sites it in
// (the host's IHostedComponent calls), and whose natural extent is that template's size. The
// control is window-only: it never draws without a window of its own.
//
//     class CMyCtrl : public platform::AggregatableComObject<IHostedComponent, IOleObject, ...>,
//                     public ATL::CComCompositeControl<CMyCtrl> {
//         enum { IDD = 104 };
//         HRESULT CreateComponentWindow(HWND host, HWND* window) override { return CreateInHost(host, window); }
//         ...
//     };
#pragma once

#include "platform/com/OleControl.h"
#include "platform/ui/DialogImpl.h"
#include "platform/ui/Dialogs.h"

namespace platform::ui {

// Pixels at the layer's 96 DPI to HIMETRIC and back, rounded to the nearest unit.
constexpr LONG PixelsToHiMetric(LONG pixels)
{
    const long long scaled = static_cast<long long>(pixels) * 2540;
    return static_cast<LONG>(scaled >= 0 ? (scaled + 48) / 96 : -((-scaled + 48) / 96));
}
constexpr LONG HiMetricToPixels(LONG himetric)
{
    const long long scaled = static_cast<long long>(himetric) * 96;
    return static_cast<LONG>(scaled >= 0 ? (scaled + 1270) / 2540 : -((-scaled + 1270) / 2540));
}

} // namespace platform::ui

inline void AtlPixelToHiMetric(const SIZEL* pixels, SIZEL* himetric)
{
    himetric->cx = platform::ui::PixelsToHiMetric(pixels->cx);
    himetric->cy = platform::ui::PixelsToHiMetric(pixels->cy);
}
inline void AtlHiMetricToPixel(const SIZEL* himetric, SIZEL* pixels)
{
    pixels->cx = platform::ui::HiMetricToPixels(himetric->cx);
    pixels->cy = platform::ui::HiMetricToPixels(himetric->cy);
}

namespace ATL {

template <class T> class CComCompositeControl : public CAxDialogImpl<T> {
public:
    // The control always has a window of its own.
    const bool m_bWindowOnly = true;

    // Makes the control's window in host: the dialog as the host's visible child with id 0 over
    // the host's client area. E_INVALIDARG for no window, E_UNEXPECTED when the control has its
    // window already, E_FAIL when the dialog cannot be made.
    HRESULT CreateInHost(HWND host, HWND* window)
    {
        if (!window)
            return E_POINTER;
        *window = nullptr;
        if (!::IsWindow(host))
            return E_INVALIDARG;
        if (this->m_hWnd)
            return E_UNEXPECTED;
        HWND created = this->Create(host);
        if (!created)
            return E_FAIL;
        ::SetWindowLongPtrW(created, GWLP_ID, 0);
        RECT client{};
        ::GetClientRect(host, &client);
        ::SetWindowPos(created, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
        ::ShowWindow(created, SW_SHOW);
        *window = created;
        return S_OK;
    }
    HRESULT WindowInHost(HWND* window) const
    {
        if (!window)
            return E_POINTER;
        *window = this->m_hWnd;
        return S_OK;
    }
    // The host goes: the window goes with it when it is still there.
    HRESULT CloseInHost()
    {
        if (this->m_hWnd && ::IsWindow(this->m_hWnd))
            ::DestroyWindow(this->m_hWnd);
        return S_OK;
    }

    // The natural extent: the pixel size of the template T::IDD in HIMETRIC. E_FAIL when the
    // module's resource file holds no such template.
    HRESULT GetNaturalExtent(DWORD drawAspect, SIZEL* size) const
    {
        if (!size)
            return E_POINTER;
        if (drawAspect != DVASPECT_CONTENT)
            return DV_E_DVASPECT;
        const platform::ui::ResourceFile* file = platform::ui::ResourcesOf(T::GetResourceInstance());
        const platform::ui::DialogTemplate* dialog = file ? file->Dialog(static_cast<int>(T::IDD)) : nullptr;
        if (!dialog)
            return E_FAIL;
        const SIZE pixels = platform::ui::DialogPixelSize(*dialog);
        AtlPixelToHiMetric(&pixels, size);
        return S_OK;
    }
};

} // namespace ATL
