/*
 * Answers the browser's host callbacks for the about view, which creates a handler in
 * OnDocumentComplete and installs it with SetUIHandler. Only the context menu and the accelerator
 * keys are decided here; the other callbacks return E_NOTIMPL.
 */
#include "controls/about/DocHostUIHandlerImpl.h"

#include <new>

HRESULT CDocHostUIHandlerImpl::CreateInstance(CDocHostUIHandlerImpl** out)
{
    if (!out)
        return E_POINTER;
    *out = new (std::nothrow) CDocHostUIHandlerImpl();
    // On failure *out is null. The caller must take the first reference, as the view does by
    // assigning the pointer to its CComPtr.
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CDocHostUIHandlerImpl::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*)
{
    // S_OK tells the browser that the host has dealt with the menu, so it does not show its own.
    return S_OK;
}

HRESULT CDocHostUIHandlerImpl::GetHostInfo(DOCHOSTUIINFO*)
{
    return E_NOTIMPL;
}

HRESULT CDocHostUIHandlerImpl::ShowUI(DWORD, IUnknown*, IUnknown*, IUnknown*, IUnknown*)
{
    return E_NOTIMPL;
}

HRESULT CDocHostUIHandlerImpl::HideUI()
{
    return E_NOTIMPL;
}

HRESULT CDocHostUIHandlerImpl::UpdateUI()
{
    return E_NOTIMPL;
}

HRESULT CDocHostUIHandlerImpl::EnableModeless(BOOL)
{
    return E_NOTIMPL;
}

HRESULT CDocHostUIHandlerImpl::OnDocWindowActivate(BOOL)
{
    return E_NOTIMPL;
}

HRESULT CDocHostUIHandlerImpl::OnFrameWindowActivate(BOOL)
{
    return E_NOTIMPL;
}

HRESULT CDocHostUIHandlerImpl::ResizeBorder(LPCRECT, IUnknown*, BOOL)
{
    return E_NOTIMPL;
}

HRESULT CDocHostUIHandlerImpl::TranslateAccelerator(LPMSG message, const GUID*, DWORD)
{
    // The key-up of Tab and a null message do not match and get S_OK like the other keys.
    if (message && message->message == WM_KEYDOWN && message->wParam == static_cast<WPARAM>(VK_TAB))
        return S_FALSE;
    return S_OK;
}

HRESULT CDocHostUIHandlerImpl::GetOptionKeyPath(LPOLESTR*, DWORD)
{
    return E_NOTIMPL;
}

HRESULT CDocHostUIHandlerImpl::GetDropTarget(IUnknown*, IUnknown**)
{
    return E_NOTIMPL;
}

HRESULT CDocHostUIHandlerImpl::GetExternal(IDispatch**)
{
    return E_NOTIMPL;
}

HRESULT CDocHostUIHandlerImpl::TranslateUrl(DWORD, LPWSTR, LPWSTR*)
{
    return E_NOTIMPL;
}

HRESULT CDocHostUIHandlerImpl::FilterDataObject(IUnknown*, IUnknown**)
{
    return E_NOTIMPL;
}
