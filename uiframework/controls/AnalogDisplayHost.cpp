/*
 * Shows a formatted value in an ActiveX display component that sits in an ATL host window.
 * Construction only prepares the hosting; Create makes the window and the component, so a size or
 * colour set between the two is already used there. Later changes go straight to the component.
 * Before Create, SetText and SetPrecision raise E_POINTER, while SetVisible and Move do nothing.
 */
#include "uiframework/controls/AnalogDisplayHost.h"

#include "dtmframework/foundation/DomCalls.h"
#include "platform/com/ComError.h"
#include "platform/ui/AxHost.h"
#include "platform/ui/Painting.h"
#include "platform/ui/WindowManager.h"

using dom_calls::Check;

CAnalogDisplayHost::CAnalogDisplayHost(HWND parent) : m_parent(parent)
{
    AtlAxWinInit();
    ApplyStyle();
}

CAnalogDisplayHost::~CAnalogDisplayHost()
{
    // Destroying a parent window destroys its children too, so the handle may already be dead when
    // this object goes.
    if (m_hostWindow && ::IsWindow(m_hostWindow))
        ::DestroyWindow(m_hostWindow);
    m_hostWindow = nullptr;
    m_component.Release();
}

void CAnalogDisplayHost::Create()
{
    m_hostWindow = ::CreateWindowExW(0, CAXWINLIC_CLASS, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, m_width,
                                     m_height, m_parent, nullptr, nullptr, nullptr);
    if (m_hostWindow) {
        CComPtr<IUnknown> control;
        // A failure here is not reported at once: it leaves m_component empty, which raises
        // E_POINTER below. The host window then stays in m_hostWindow until the destructor removes
        // it.
        if (SUCCEEDED(AtlAxCreateControlEx(kAnalogDisplayProgId, m_hostWindow, nullptr, nullptr, &control)) && control)
            control->QueryInterface(IID_IiAnalogDisplayX, reinterpret_cast<void**>(&m_component));
    }
    ApplyStyle();
    // Without a component the first setting fails.
    if (!m_component)
        _com_issue_error(E_POINTER);
    Check(m_component->put_AutoShrink(VARIANT_TRUE));
    Check(m_component->put_Visible(VARIANT_TRUE));
    Check(m_component->put_Precision(0));
    Check(m_component->BeginUpdate());
    ShowComponentWindow();
    ::MoveWindow(m_hostWindow, 0, 0, m_width, m_height, TRUE);
    ShowComponentWindow();
}

void CAnalogDisplayHost::ApplyStyle()
{
    if (!m_component)
        return;
    CComPtr<IFontDisp> fontDisp;
    if (SUCCEEDED(m_component->get_Font(&fontDisp)) && fontDisp) {
        CComPtr<IFont> font;
        // IFont and IFontDisp are two views of one font object, so the change made here is
        // contained in fontDisp when it is set below.
        if (SUCCEEDED(fontDisp->QueryInterface(IID_IFont, reinterpret_cast<void**>(&font))) && font)
            font->put_Bold(FALSE);
        Check(m_component->putref_Font(fontDisp));
        Check(m_component->putref_UnitFont(fontDisp));
    }
    // SetColor only stores the colour; it reaches the component here, at the next ApplyStyle.
    Check(m_component->put_TextColor(m_color));
}

void CAnalogDisplayHost::SetText(const _bstr_t& text)
{
    if (!m_component)
        _com_issue_error(E_POINTER);
    Check(m_component->put_Text(text.GetBSTR()));
    Check(m_component->put_Redraw(VARIANT_TRUE));
    _bstr_t formatted;
    // Read back after the text is set, so that what is shown is the component's formatted version
    // and not the raw input.
    Check(m_component->get_FormattedText(formatted.GetAddress()));
    Check(m_component->ShowText(formatted.GetBSTR()));
    if (HWND window = GetComponentWindow()) {
        ::ShowWindow(window, SW_HIDE);
        ::ShowWindow(window, SW_SHOW);
    }
}

void CAnalogDisplayHost::SetPrecision(unsigned char decimals)
{
    if (!m_component)
        _com_issue_error(E_POINTER);
    Check(m_component->put_Precision(decimals));
}

void CAnalogDisplayHost::SetVisible(bool visible)
{
    if (m_component)
        Check(m_component->put_Visible(visible ? VARIANT_TRUE : VARIANT_FALSE));
}

void CAnalogDisplayHost::Move(int x, int y)
{
    if (!m_hostWindow)
        return;
    ::MoveWindow(m_hostWindow, x, y, m_width, m_height, TRUE);
    ShowComponentWindow();
}

HWND CAnalogDisplayHost::GetComponentWindow() const
{
    // The component's window is looked up as the host's child with control id 0. The result is
    // null when there is none, so callers test it.
    return m_hostWindow ? ::GetDlgItem(m_hostWindow, 0) : nullptr;
}

void CAnalogDisplayHost::ShowComponentWindow()
{
    if (HWND window = GetComponentWindow())
        ::ShowWindow(window, SW_SHOW);
}
