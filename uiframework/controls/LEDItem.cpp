/*
 * Makes, lights and places LEDs, each a round component in a host window with a static label
 * beside it. Both classes get their windows from MakeLed and give them back through DestroyLed, so
 * an item owns its two windows for its whole life. The component is required, and its failing
 * calls surface as COM errors through Check; the label is optional, so code that uses it tests the
 * handle first. The label width given to SetLabel is kept, as the placing and the total width
 * depend on it.
 */
#include "uiframework/controls/LEDItem.h"

#include "platform/com/ComError.h"
#include "platform/controls/StaticControl.h"
#include "platform/ui/AxHost.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/controls/ControlWindows.h"

#include <utility>

namespace {

void Check(HRESULT hr, IiLedRoundX* led)
{
    if (FAILED(hr))
        _com_issue_errorex(hr, led, IID_IiLedRoundX);
}

// The host window with the LED component in it and the label window beside it; on a failure
// both windows are destroyed and the COM error raised.
struct MadeLed {
    // Plain handles with no destructor: whoever receives the struct has to destroy both windows.
    HWND host = nullptr;
    HWND label = nullptr;
    CComPtr<IiLedRoundX> led;
};

MadeLed MakeLed(HWND parent, bool bevel, bool greyUnlit)
{
    MadeLed made;
    // Registers the window class that CAXWIN_CLASS names, so it has to run before the host is
    // created.
    AtlAxWinInit();
    made.host = ::CreateWindowExW(0, CAXWIN_CLASS, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | 0x100, 0, 0, 20, 20,
                                  parent, nullptr, nullptr, nullptr);
    // The destructor of an item does not run when its constructor throws, so the host has to be
    // destroyed here.
    try {
        if (!made.host)
            _com_issue_errorex(E_FAIL, nullptr, IID_IiLedRoundX);
        CComPtr<IUnknown> control;
        if (SUCCEEDED(AtlAxCreateControlEx(kLedRoundProgId, made.host, nullptr, nullptr, &control)) && control)
            control->QueryInterface(IID_IiLedRoundX, reinterpret_cast<void**>(&made.led));
        IiLedRoundX* led = made.led;
        // A component that could not be created or lacks the interface leaves the pointer null,
        // and is reported here as E_POINTER before the first call through it.
        Check(led ? S_OK : E_POINTER, led);
        Check(led->put_Active(VARIANT_FALSE), led);
        Check(led->put_ActiveColor(0x00FF00), led);
        Check(led->put_Bevel(bevel ? VARIANT_TRUE : VARIANT_FALSE), led);
        if (greyUnlit)
            Check(led->put_InactiveColor(0xC0C0C0), led);
    } catch (...) {
        if (made.host && ::IsWindow(made.host))
            ::DestroyWindow(made.host);
        throw;
    }
    // Created after the last step that can raise an error, so the handler above has only the host
    // to destroy. SS_NOTIFY lets the static receive mouse input, which otherwise passes to the
    // window beneath.
    made.label =
        ::CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | SS_NOTIFY | SS_CENTERIMAGE, 0, 0,
                          60, 20, parent, nullptr, nullptr, nullptr);
    if (made.label)
        ::SendMessageW(made.label, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    ::MoveWindow(made.host, 0, 0, 20, 20, TRUE);
    if (made.label)
        ::MoveWindow(made.label, 25, 0, 60, 20, TRUE);
    return made;
}

void DestroyLed(HWND& label, HWND& host)
{
    // The parent's destruction takes its child windows along, so a handle may already be dead when
    // the item goes.
    if (label && ::IsWindow(label))
        ::DestroyWindow(label);
    if (host && ::IsWindow(host))
        ::DestroyWindow(host);
    label = host = nullptr;
}

void PlaceLabel(HWND label, const _bstr_t& text, int width)
{
    if (!label)
        return;
    // Keeps the label's position and height and changes its width alone, so a label can be set
    // without arranging the column again.
    const RECT place = controls::PlaceInParent(label);
    ::MoveWindow(label, place.left, place.top, width, place.bottom - place.top, TRUE);
    ::SetWindowTextW(label, text.c_str());
}

HWND ComponentWindow(HWND host)
{
    return host ? ::GetDlgItem(host, 0) : nullptr;
}

} // namespace

OLE_COLOR LEDStatusColor(const _bstr_t& status)
{
    // The bytes run blue, green, red from high to low: 0x00FFFF is yellow, 0xFF0000 blue and
    // 0x0080FF orange.
    static const std::pair<const wchar_t*, OLE_COLOR> colours[] = {
        {L"ok", 0x00FF00},
        {L"warning", 0x00FFFF},
        {L"error", 0x0000FF},
        {L"normal", 0x00FF00},
        {L"maintenance_required", 0xFF0000},
        {L"out_of_specification", 0x00FFFF},
        {L"no_effect", 0x00FF00},
        {L"function_check", 0x0080FF},
        {L"failure", 0x0000FF},
    };
    for (const auto& [name, colour] : colours)
        if (status == name)
            return colour;
    return 0x00FF00;
}

CLEDItem::CLEDItem(HWND parent, std::uint32_t value) : m_value(value)
{
    MadeLed made = MakeLed(parent, false, true);
    m_host = made.host;
    m_label = made.label;
    m_led = made.led;
}

CLEDItem::~CLEDItem()
{
    DestroyLed(m_label, m_host);
}

void CLEDItem::SetColor(OLE_COLOR color)
{
    m_color = color;
    Check(m_led->put_ActiveColor(color), m_led);
}

void CLEDItem::ShowLabelLit()
{
    if (!m_label)
        return;
    const LONG_PTR style = ::GetWindowLongPtrW(m_label, GWL_STYLE);
    // The style bit alone is flipped, without EnableWindow: a static with WS_DISABLED draws its
    // text greyed, which marks the unlit state.
    const LONG_PTR wanted = m_lit ? (style & ~static_cast<LONG_PTR>(WS_DISABLED)) : (style | WS_DISABLED);
    if (wanted != style)
        ::SetWindowLongPtrW(m_label, GWL_STYLE, wanted);
    ::InvalidateRect(m_label, nullptr, TRUE);
}

void CLEDItem::SetLit(bool lit)
{
    if (lit == m_lit)
        return;
    // Set before ShowLabelLit, which reads it.
    m_lit = lit;
    ShowLabelLit();
    Check(m_led->BeginUpdate(), m_led);
    Check(m_led->put_Active(lit ? VARIANT_TRUE : VARIANT_FALSE), m_led);
    Check(m_led->put_ShowReflection(VARIANT_TRUE), m_led);
    Check(m_led->EndUpdate(), m_led);
}

void CLEDItem::Enable(bool enable)
{
    if (m_host)
        ::EnableWindow(m_host, enable);
    ShowLabelLit();
}

void CLEDItem::SetLabel(const _bstr_t& text, int width)
{
    m_labelWidth = width;
    PlaceLabel(m_label, text, width);
}

void CLEDItem::MoveTo(int x, int y)
{
    ::MoveWindow(m_host, x, y, 20, 20, TRUE);
    // With x = 126 the LED covers 126 to 146 and the label starts at 151, which leaves a gap of 5.
    if (m_label)
        ::MoveWindow(m_label, x + 25, y, m_labelWidth, 20, TRUE);
}

_bstr_t CLEDItem::GetItemWindowTextBstr() const
{
    if (!m_label)
        return L"";
    // Text beyond 1023 characters is cut off, as the last place holds the terminator.
    wchar_t text[1024] = {};
    ::GetWindowTextW(m_label, text, 1024);
    return text;
}

HWND CLEDItem::GetControlWindow() const
{
    return ComponentWindow(m_host);
}

CLEDItem2::CLEDItem2(HWND parent, std::uint32_t value) : m_value(value)
{
    MadeLed made = MakeLed(parent, true, false);
    m_host = made.host;
    m_label = made.label;
    m_led = made.led;
}

CLEDItem2::~CLEDItem2()
{
    DestroyLed(m_label, m_host);
}

void CLEDItem2::SetLabel(const _bstr_t& text, int width)
{
    m_labelWidth = width;
    PlaceLabel(m_label, text, width);
}

void CLEDItem2::Show(OLE_COLOR color, bool lit)
{
    // No state is kept here, so both properties are written on each call, whereas CLEDItem::SetLit
    // skips an unchanged state.
    Check(m_led->put_ActiveColor(color), m_led);
    Check(m_led->put_Active(lit ? VARIANT_TRUE : VARIANT_FALSE), m_led);
}

void CLEDItem2::MoveTo(int x, int y)
{
    ::MoveWindow(m_host, x, y, 20, 20, TRUE);
    if (m_label)
        ::MoveWindow(m_label, x + 25, y, m_labelWidth, 20, TRUE);
}

HWND CLEDItem2::GetControlWindow() const
{
    return ComponentWindow(m_host);
}
