// The ActiveX host: the host window classes "AtlAxWin100" and "AtlAxWinLic100", whose windows create
// a component by ProgID or class id (the window text, or CreateControl) and hold it, with the
// component's own window as their child with id 0; the host window classes of CAxWindow; the
// creation of the hosted components of dialog templates with their initialisation data; and the
// connection of a dialog's sink map to its hosted components.
//
// A hosted component is a COM class of the platform that answers IHostedComponent: the host asks it
// for its window. Initialisation data reach it through IPersistPropertyBag, a stream through
// IPersistStreamInit.
#pragma once

#include "platform/com/DispEvents.h"
#include "platform/com/PropertyBag.h"
#include "platform/ui/AtlWindow.h"

#include <string>
#include <utility>
#include <vector>

// What a host needs of the component it holds.
struct IHostedComponent : IUnknown {
    PLATFORM_INTERFACE_ID("6C0D0B1E-39A4-4E47-9F36-7D2E56A1C910")
    // Creates the component's window: a visible child of host with id 0 over the host's client area.
    virtual HRESULT CreateComponentWindow(HWND host, HWND* window) = 0;
    // The component's window; null before it was created or after it was closed.
    virtual HRESULT GetComponentWindow(HWND* window) = 0;
    // The host goes: the component destroys its window when it is still there and forgets the host.
    virtual HRESULT CloseComponent() = 0;
};
inline constexpr IID IID_IHostedComponent = IHostedComponent::iid_;

// The host window classes.
inline const wchar_t* const CAXWIN_CLASS = L"AtlAxWin100";
inline const wchar_t* const CAXWINLIC_CLASS = L"AtlAxWinLic100";

// Registers both host window classes and, unless another one is set, the creation of template
// components; TRUE when the classes are registered (also when they were already).
BOOL AtlAxWinInit();
// Unregisters each class that no window uses any more (one with host windows stays registered);
// AtlAxWinInit registers them again.
BOOL AtlAxWinTerm();

// Creates the component name (a ProgID or a class id in braces) in the host window, with the
// persisted state of stream when one is given; the host keeps it. container, when given, receives
// null: no host object is handed out. Fails (and the host stays empty) when the class is unknown,
// is no hosted component, or its window cannot be made; E_INVALIDARG when the window is no host or
// already holds a component.
HRESULT AtlAxCreateControl(LPCOLESTR name, HWND host, IStream* stream, IUnknown** container);
// As AtlAxCreateControl; control receives the component's IUnknown, and a sink given with iidSink
// is connected to the component's events iidSink.
HRESULT AtlAxCreateControlEx(LPCOLESTR name, HWND host, IStream* stream, IUnknown** container, IUnknown** control,
                             REFIID iidSink = IID_NULL, IUnknown* sink = nullptr);
// Hosts an existing component.
HRESULT AtlAxAttachControl(IUnknown* control, HWND host, IUnknown** container);
// The component that the host window holds (a new reference); E_FAIL for an empty host or a window
// that is no host.
HRESULT AtlAxGetControl(HWND host, IUnknown** control);

namespace platform::ui {

// Creates a component in a host with initialisation data (template items): the properties go to
// the component's IPersistPropertyBag before its window is made.
HRESULT CreateHostedControl(HWND host, LPCOLESTR name, const std::vector<std::pair<std::wstring, std::wstring>>& data,
                            IUnknown** control);

} // namespace platform::ui

namespace ATL {

template <class TBase = CWindow> class CAxWindowT : public TBase {
public:
    CAxWindowT(HWND window = nullptr) : TBase(window) {}
    CAxWindowT& operator=(HWND window)
    {
        this->m_hWnd = window;
        return *this;
    }
    static LPCWSTR GetWndClassName() { return CAXWIN_CLASS; }

    HWND Create(HWND parent, _U_RECT rect = nullptr, LPCWSTR name = nullptr, DWORD style = 0, DWORD exStyle = 0,
                _U_MENUorID id = 0U, LPVOID param = nullptr)
    {
        AtlAxWinInit();
        return CWindow::Create(GetWndClassName(), parent, rect, name, style, exStyle, id, param);
    }
    HRESULT CreateControl(LPCOLESTR name, IStream* stream = nullptr, IUnknown** container = nullptr)
    {
        return AtlAxCreateControl(name, this->m_hWnd, stream, container);
    }
    HRESULT CreateControlEx(LPCOLESTR name, IStream* stream = nullptr, IUnknown** container = nullptr,
                            IUnknown** control = nullptr, REFIID iidSink = IID_NULL, IUnknown* sink = nullptr)
    {
        return AtlAxCreateControlEx(name, this->m_hWnd, stream, container, control, iidSink, sink);
    }
    HRESULT AttachControl(IUnknown* control, IUnknown** container = nullptr)
    {
        return AtlAxAttachControl(control, this->m_hWnd, container);
    }
    // The held component's interface iid; E_FAIL for an empty host.
    HRESULT QueryControl(REFIID iid, void** object)
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        CComPtr<IUnknown> control;
        const HRESULT hr = AtlAxGetControl(this->m_hWnd, &control);
        if (FAILED(hr))
            return hr;
        return control->QueryInterface(iid, object);
    }
    template <class Q> HRESULT QueryControl(Q** object)
    {
        return QueryControl(__uuidof(Q), reinterpret_cast<void**>(object));
    }
};
using CAxWindow = CAxWindowT<CWindow>;

// The same with the class "AtlAxWinLic100".
template <class TBase = CWindow> class CAxWindow2T : public CAxWindowT<TBase> {
public:
    CAxWindow2T(HWND window = nullptr) : CAxWindowT<TBase>(window) {}
    CAxWindow2T& operator=(HWND window)
    {
        this->m_hWnd = window;
        return *this;
    }
    static LPCWSTR GetWndClassName() { return CAXWINLIC_CLASS; }
    HWND Create(HWND parent, _U_RECT rect = nullptr, LPCWSTR name = nullptr, DWORD style = 0, DWORD exStyle = 0,
                _U_MENUorID id = 0U, LPVOID param = nullptr)
    {
        AtlAxWinInit();
        return CWindow::Create(GetWndClassName(), parent, rect, name, style, exStyle, id, param);
    }
};
using CAxWindow2 = CAxWindow2T<CWindow>;

} // namespace ATL

// Connects (advise true) or disconnects the sinks of object's sink map to the hosted components of
// its window (the dialog), each by the control id of its entries. The first failure is returned;
// sinks whose control is missing are left out (S_OK), as a template item that did not create.
template <class T> HRESULT AtlAdviseSinkMap(T* object, bool advise)
{
    HRESULT first = S_OK;
    for (const platform::SinkMapEntry<T>& entry : T::_GetSinkMap()) {
        platform::DispEventBase* sink = entry.locate(object);
        if (advise == sink->IsAdvised())
            continue;
        HWND host = ::GetDlgItem(object->m_hWnd, static_cast<int>(entry.controlId));
        CComPtr<IUnknown> control;
        if (!host || FAILED(AtlAxGetControl(host, &control)))
            continue;
        const HRESULT hr = advise ? sink->DispEventAdvise(control) : sink->DispEventUnadvise(control);
        if (FAILED(hr) && SUCCEEDED(first))
            first = hr;
    }
    return first;
}
