/*
 * Shows a value as a needle on an ActiveX gauge in an ATL host window. The constructor does the
 * whole setup, from the window through the component to its configuration, so an object that
 * exists has a configured gauge. Value, range ends and unit are then set separately, in an order
 * the code does not prescribe. Empty text or a missing component makes SetValue do nothing,
 * whereas SetRangeEnds and SetUnit raise E_POINTER without a component.
 */
#include "uiframework/controls/AngularGaugeHost.h"

#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/DomCalls.h"
#include "platform/com/ComError.h"
#include "platform/ui/AxHost.h"
#include "platform/ui/WindowManager.h"

namespace {

using dom_calls::Check;

// The font object, 7 points Tahoma bold.
void MakeScaleFont(IFontDisp* fontDisp)
{
    CComPtr<IFont> font;
    // A missing font object is turned into E_POINTER here, so that it goes through the same check
    // as a failed query, before font is used.
    Check(fontDisp ? fontDisp->QueryInterface(IID_IFont, reinterpret_cast<void**>(&font)) : E_POINTER);
    CY size{};
    // CY is a fixed-point number with four decimals, so 7 points are stored as 70000.
    size.int64 = 7 * 10000;
    Check(font->put_Size(size));
    _bstr_t face = L"Tahoma";
    Check(font->put_Name(face.GetBSTR()));
    Check(font->put_Bold(TRUE));
}

} // namespace

CAngularGaugeHost::CAngularGaugeHost(HWND parent)
{
    AtlAxWinInit();
    // Clipped by its siblings above it: the readout over the needle stays visible.
    m_hostWindow = ::CreateWindowExW(0, CAXWINLIC_CLASS, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                     0, 0, kWidth, kHeight, parent, nullptr, nullptr, nullptr);
    if (m_hostWindow) {
        CComPtr<IUnknown> control;
        // A failure is not handled here. It leaves m_component empty, and Configure then raises
        // E_POINTER inside the try block.
        if (SUCCEEDED(AtlAxCreateControlEx(kAngularGaugeProgId, m_hostWindow, nullptr, nullptr, &control)) && control)
            control->QueryInterface(IID_IiAngularGaugeX, reinterpret_cast<void**>(&m_component));
    }
    // The destructor does not run for an object whose constructor throws, so the window has to be
    // destroyed here by hand. The error is then passed on unchanged.
    try {
        Configure();
    } catch (...) {
        // No half-made gauge: its window goes with the error.
        if (m_hostWindow && ::IsWindow(m_hostWindow))
            ::DestroyWindow(m_hostWindow);
        m_hostWindow = nullptr;
        m_component.Release();
        throw;
    }
    HWND component = GetComponentWindow();
    if (component)
        ::ShowWindow(component, SW_SHOW);
    ::MoveWindow(m_hostWindow, 0, 0, kWidth, kHeight, TRUE);
    // Hiding and showing the window again makes it repaint at its final size, with the
    // configuration applied.
    if (component) {
        ::ShowWindow(component, SW_HIDE);
        ::ShowWindow(component, SW_SHOW);
    }
}

CAngularGaugeHost::~CAngularGaugeHost()
{
    // The parent may have taken this child window with it already, so the handle is tested first.
    if (m_hostWindow && ::IsWindow(m_hostWindow))
        ::DestroyWindow(m_hostWindow);
    m_hostWindow = nullptr;
    m_component.Release();
}

void CAngularGaugeHost::Configure()
{
    if (!m_component)
        _com_issue_error(E_POINTER);
    IiAngularGaugeX* g = m_component.p;
    Check(g->put_BorderWidth(4));
    Check(g->put_BorderStyle(1));
    Check(g->put_PointerStyle(1));
    Check(g->put_ScaleVisible(VARIANT_TRUE));
    Check(g->put_HubVisible(VARIANT_TRUE));
    Check(g->put_HubDiameter(11));
    Check(g->put_PointerVisible(VARIANT_TRUE));
    Check(g->put_PointerColor(0));
    Check(g->put_HubColor(0));
    Check(g->SetPointerLength(0, 3));
    Check(g->put_BevelLightAngle(45));
    Check(g->put_ArcRangeDegrees(270));
    Check(g->put_ArcStartDegrees(225));
    Check(g->put_ScaleMargin(16));
    Check(g->put_ScaleLabelsVisible(VARIANT_TRUE));
    Check(g->put_ScaleColor(0));
    // The font is fetched, altered and set again, so the component is told of the change. The
    // label font further down gets a pointer of its own, because & on a CComPtr expects it to be
    // empty.
    CComPtr<IFontDisp> first;
    Check(g->get_CaptionFont(1, &first));
    MakeScaleFont(first);
    Check(g->putref_CaptionFont(1, first));
    Check(g->put_PositionMin(0));
    Check(g->put_Position(0));
    Check(g->put_PositionMax(100));
    _bstr_t empty = L"";
    Check(g->put_CaptionText(1, empty.GetBSTR()));
    Check(g->put_ScaleLineWidth(1));
    Check(g->put_MinorTicksVisible(VARIANT_TRUE));
    CComPtr<IFontDisp> second;
    Check(g->get_ScaleLabelFont(&second));
    MakeScaleFont(second);
    Check(g->putref_ScaleLabelFont(second));
    Check(g->put_ScaleLabelColor(0));
    Check(g->put_ScaleLabelMargin(6));
    Check(g->put_MinorTickCount(9));
    Check(g->put_MajorTickLength(9));
    Check(g->put_ScaleLabelDecimals(1));
    // Colours are in COLORREF order, blue-green-red from the high byte down: 0x00FFFF is green
    // plus red, thus yellow, and 0x0000FF is red. Where the ranges end is not set here but in
    // SetRangeEnds.
    Check(g->put_RangeColor(0, 0x00FF00));
    Check(g->put_RangeColor(1, 0x00FFFF));
    Check(g->put_RangeColor(2, 0x0000FF));
    Check(g->put_RangeCount(3));
    Check(g->put_RangesVisible(VARIANT_TRUE));
    Check(g->put_Visible(VARIANT_TRUE));
}

void CAngularGaugeHost::SetValue(const _bstr_t& text)
{
    if (!text.length() || !m_component)
        return;
    m_component->BeginUpdate();
    try {
        // Set before the conversion, so the text is updated even when to_double throws and the
        // needle stays.
        m_component->put_PositionText(text.GetBSTR());
        m_component->put_Position(CConversions::to_double(text.c_str()));
    } catch (...) {
        // A text that is no number leaves the needle where it was.
    }
    // Reached after the catch as well, so each BeginUpdate gets its EndUpdate whether or not the
    // text was a number.
    m_component->EndUpdate();
}

void CAngularGaugeHost::SetRangeEnds(double maximum)
{
    if (!m_component)
        _com_issue_error(E_POINTER);
    // For a maximum of 50 the ranges end at 40, 50 and 60. The scale itself is not touched: it
    // keeps the 0 to 100 from Configure.
    Check(m_component->put_RangeEnd(0, 0.8 * maximum));
    Check(m_component->put_RangeEnd(1, maximum));
    Check(m_component->put_RangeEnd(2, 1.2 * maximum));
    Check(m_component->put_RangesVisible(VARIANT_TRUE));
    Check(m_component->put_Visible(VARIANT_TRUE));
}

void CAngularGaugeHost::SetUnit(const _bstr_t& text)
{
    if (!m_component)
        _com_issue_error(E_POINTER);
    Check(m_component->put_CaptionText(1, text.GetBSTR()));
}

void CAngularGaugeHost::SetVisible(bool visible)
{
    if (m_component)
        Check(m_component->put_Visible(visible ? VARIANT_TRUE : VARIANT_FALSE));
}

HWND CAngularGaugeHost::GetComponentWindow() const
{
    // Finds the host's child with control id 0; null without a host window or such a child.
    return m_hostWindow ? ::GetDlgItem(m_hostWindow, 0) : nullptr;
}
