// The host handler the about view installs on every page it shows: the page gets no context menu and
// the browser no keyboard accelerator but Tab. It keeps the control library loaded while it exists.
#pragma once

#include "platform/com/ComModule.h"
#include "platform/components/WebBrowser.h"

class CDocHostUIHandlerImpl : public platform::ComObject<IDocHostUIHandler> {
public:
    // A new handler with no reference yet; E_POINTER without out, E_OUTOFMEMORY when it cannot be made.
    static HRESULT CreateInstance(CDocHostUIHandlerImpl** out);

    HRESULT ShowContextMenu(DWORD id, POINT* point, IUnknown* commandTarget, IDispatch* object) override;
    HRESULT GetHostInfo(DOCHOSTUIINFO* info) override;
    HRESULT ShowUI(DWORD id, IUnknown* activeObject, IUnknown* commandTarget, IUnknown* frame,
                   IUnknown* document) override;
    HRESULT HideUI() override;
    HRESULT UpdateUI() override;
    HRESULT EnableModeless(BOOL enable) override;
    HRESULT OnDocWindowActivate(BOOL activate) override;
    HRESULT OnFrameWindowActivate(BOOL activate) override;
    HRESULT ResizeBorder(LPCRECT border, IUnknown* window, BOOL frameWindow) override;
    // S_FALSE (the browser handles it) only for the key-down of Tab; S_OK (taken) for everything else.
    HRESULT TranslateAccelerator(LPMSG message, const GUID* group, DWORD command) override;
    HRESULT GetOptionKeyPath(LPOLESTR* key, DWORD reserved) override;
    HRESULT GetDropTarget(IUnknown* target, IUnknown** replacement) override;
    HRESULT GetExternal(IDispatch** external) override;
    HRESULT TranslateUrl(DWORD translate, LPWSTR url, LPWSTR* translated) override;
    HRESULT FilterDataObject(IUnknown* object, IUnknown** replacement) override;

private:
    platform::ModuleLock m_moduleLock;
};
