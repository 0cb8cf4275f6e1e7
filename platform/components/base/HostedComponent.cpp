// The shared part of hosted components.
#include "platform/components/base/HostedComponent.h"

namespace platform::components {

// Painting goes to the owner's Paint and the rest to its Message. Returning FALSE leaves a message
// to the default window procedure, so an override of Message that returns true must have set the
// result.
BOOL HostedComponent::ComponentWindow::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                                            LRESULT& result, DWORD)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint also validates the update region; without it Windows would keep sending
        // WM_PAINT.
        HDC dc = BeginPaint(window, &ps);
        RECT client;
        ::GetClientRect(window, &client);
        m_owner.Paint(dc, client);
        EndPaint(window, &ps);
        result = 0;
        return TRUE;
    }
    case WM_PRINTCLIENT: {
        RECT client;
        ::GetClientRect(window, &client);
        // The caller supplies the device context in wParam and keeps it, so there is no BeginPaint
        // or EndPaint here.
        m_owner.Paint(reinterpret_cast<HDC>(wParam), client);
        result = 0;
        return TRUE;
    }
    case WM_ERASEBKGND:
        result = 1; // Paint covers the whole client area
        return TRUE;
    default:
        return m_owner.Message(message, wParam, lParam, result) ? TRUE : FALSE;
    }
}

HostedComponent::HostedComponent() : m_window(*this) {}

HostedComponent::~HostedComponent()
{
    // The derived part is already gone here, so messages sent during destruction reach the base
    // Message. A component that must handle them needs Close before its destructor ends.
    if (m_window.m_hWnd && ::IsWindow(m_window.m_hWnd))
        m_window.DestroyWindow();
}

HRESULT HostedComponent::CreateWindowIn(HWND host, HWND* window, DWORD style, DWORD exStyle)
{
    if (!window)
        return E_POINTER;
    *window = nullptr;
    if (!::IsWindow(host))
        return E_INVALIDARG;
    // One window at a time: Close clears the handle and so allows another.
    if (m_window.m_hWnd)
        return E_UNEXPECTED;
    RECT client;
    ::GetClientRect(host, &client);
    if (!m_window.Create(host, client, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, exStyle, 0U))
        return E_FAIL;
    WindowCreated();
    *window = m_window.m_hWnd;
    return S_OK;
}

HRESULT HostedComponent::WindowOf(HWND* window) const
{
    if (!window)
        return E_POINTER;
    *window = m_window.m_hWnd;
    return S_OK;
}

HRESULT HostedComponent::Close()
{
    if (m_window.m_hWnd && ::IsWindow(m_window.m_hWnd))
        m_window.DestroyWindow();
    // Cleared even when the window had already gone with its host, so that CreateWindowIn works
    // again.
    m_window.m_hWnd = nullptr;
    return S_OK;
}

HRESULT HostedComponent::Begin()
{
    ++m_holds;
    return S_OK;
}

HRESULT HostedComponent::End()
{
    // The first test makes an unmatched End harmless. With Begin, Begin, Changed, End, End the
    // count goes 2, 1, 0 and only the last End repaints, once.
    if (m_holds > 0 && --m_holds == 0 && m_pending) {
        m_pending = false;
        Changed();
    }
    return S_OK;
}

void HostedComponent::Changed()
{
    if (m_holds > 0) {
        m_pending = true;
        return;
    }
    // The test matters: InvalidateRect with a null handle would invalidate every window on the
    // desktop.
    if (m_window.m_hWnd)
        ::InvalidateRect(m_window.m_hWnd, nullptr, FALSE);
}

void HostedComponent::RedrawNow()
{
    // End calls still due from the dropped holds then find zero and do nothing.
    m_holds = 0;
    m_pending = false;
    if (m_window.m_hWnd)
        ::RedrawWindow(m_window.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

HRESULT HostedComponent::LoadBag(IPropertyBag* bag, std::span<const BagProperty> properties)
{
    if (!bag)
        return E_POINTER;
    for (const BagProperty& property : properties) {
        CComVariant value;
        // The type set beforehand tells the bag what to convert the value to.
        value.vt = property.type;
        const HRESULT read = bag->Read(property.name, &value, nullptr);
        if (read == E_INVALIDARG)
            continue; // not in the bag
        if (FAILED(read))
            return read;
        // A failure stops the load, but properties put earlier keep their new values.
        const HRESULT hr = property.put(value);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

bool ToColor(OLE_COLOR color, COLORREF& out)
{
    return SUCCEEDED(OleTranslateColor(color, nullptr, &out));
}

HRESULT CopyFont(IFontDisp* font, CComPtr<IFont>& copy)
{
    if (!font)
        return E_INVALIDARG;
    CComPtr<IFont> given;
    HRESULT hr = font->QueryInterface(IID_IFont, reinterpret_cast<void**>(&given));
    if (FAILED(hr))
        return E_INVALIDARG;
    CComPtr<IFont> fresh;
    hr = given->Clone(&fresh);
    if (FAILED(hr))
        return hr;
    // Assigned only on success, so a failed copy leaves the caller's font as it was. The clone
    // keeps later changes to the given font out of the component.
    copy = fresh;
    return S_OK;
}

HRESULT GiveFont(IFont* font, IFontDisp** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!font)
        return E_FAIL;
    // QueryInterface adds a reference that the caller must release.
    return font->QueryInterface(IID_IFontDisp, reinterpret_cast<void**>(out));
}

CComPtr<IFont> MakeFont(const wchar_t* face, double points, bool bold)
{
    FONTDESC description;
    std::wstring name = face;
    description.lpstrName = name.data();
    description.cySize = platform::ui::PointsToCurrency(points);
    description.sWeight = static_cast<SHORT>(bold ? FW_BOLD : FW_NORMAL);
    CComPtr<IFont> font;
    OleCreateFontIndirect(&description, IID_IFont, reinterpret_cast<void**>(&font));
    return font;
}

HFONT FontHandle(IFont* font)
{
    HFONT handle = nullptr;
    // The handle belongs to the font object: do not delete it, and use it only while that object
    // lives.
    if (font && SUCCEEDED(font->get_hFont(&handle)) && handle)
        return handle;
    return reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

HRESULT GiveText(const std::wstring& text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

std::wstring TextOf(BSTR text)
{
    // A null BSTR counts as empty text.
    return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

void SetSource(cairo_t* cr, COLORREF color, double alpha)
{
    // Cairo takes channels from 0 to 1, so 0x0080FF, red 255, green 128, blue 0, becomes about
    // 1.0, 0.5, 0.0.
    cairo_set_source_rgba(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0, alpha);
}

} // namespace platform::components
