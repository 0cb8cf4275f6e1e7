// The round LED: a disc in the lit or unlit colour on the window's ground, a darker outline, the
// bevel ring (lit above left, shaded below right) and the reflection spot up left.
#include "platform/components/digital/LedRound.h"

#include "platform/components/base/KeptPictures.h"

#include <algorithm>
#include <cmath>
#include <tuple>

using namespace platform::components;

namespace {

// A paint fills the LED's whole rectangle first, so what it draws depends on its size and colours
// only.
using Look = std::tuple<LONG, LONG, COLORREF, bool, bool>;

// One store serves every LED of the module and is made at the first call. Two LEDs of equal size
// and look share a picture, so a new property that changes the drawing has to become part of Look
// too.
KeptPictures<Look>& KeptLooks()
{
    static KeptPictures<Look> looks;
    return looks;
}

} // namespace

// Answers for IDispatch and IPersist, which are bases of listed interfaces and not in the class's
// own interface list. The casts matter because the result is a bare void pointer: each must lead
// to the subobject whose function table begins with the wanted interface. No reference is added
// here.
void* CLedRound::FindBaseInterface(REFIID iid)
{
    if (IsEqualIID(iid, IID_IDispatch))
        return static_cast<IiLedRoundX*>(this);
    if (IsEqualIID(iid, IID_IPersist))
        return static_cast<IPersistPropertyBag*>(this);
    return nullptr;
}

// A colour that ToColor refuses leaves the field as it was. The field keeps the OLE_COLOR itself
// and not the converted c, so the getter returns exactly what was set and Paint converts it anew.
HRESULT CLedRound::SetColor(OLE_COLOR& field, OLE_COLOR value)
{
    COLORREF c;
    if (!ToColor(value, c))
        return E_INVALIDARG;
    field = value;
    Changed();
    return S_OK;
}

// Any value but VARIANT_FALSE counts as true, so a caller that passes 1 in place of VARIANT_TRUE
// (-1) also switches the flag on.
HRESULT CLedRound::SetFlag(bool& field, VARIANT_BOOL value)
{
    field = value != VARIANT_FALSE;
    Changed();
    return S_OK;
}

HRESULT CLedRound::get_Active(VARIANT_BOOL* value)
{
    if (!value)
        return E_POINTER;
    *value = ToVariantBool(m_active);
    return S_OK;
}

HRESULT CLedRound::put_Active(VARIANT_BOOL value)
{
    return SetFlag(m_active, value);
}

HRESULT CLedRound::get_ActiveColor(OLE_COLOR* value)
{
    if (!value)
        return E_POINTER;
    *value = m_activeColor;
    return S_OK;
}

HRESULT CLedRound::put_ActiveColor(OLE_COLOR value)
{
    return SetColor(m_activeColor, value);
}

HRESULT CLedRound::get_InactiveColor(OLE_COLOR* value)
{
    if (!value)
        return E_POINTER;
    *value = m_inactiveColor;
    return S_OK;
}

HRESULT CLedRound::put_InactiveColor(OLE_COLOR value)
{
    return SetColor(m_inactiveColor, value);
}

HRESULT CLedRound::get_ShowReflection(VARIANT_BOOL* value)
{
    if (!value)
        return E_POINTER;
    *value = ToVariantBool(m_reflection);
    return S_OK;
}

HRESULT CLedRound::put_ShowReflection(VARIANT_BOOL value)
{
    return SetFlag(m_reflection, value);
}

HRESULT CLedRound::get_Bevel(VARIANT_BOOL* value)
{
    if (!value)
        return E_POINTER;
    *value = ToVariantBool(m_bevel);
    return S_OK;
}

HRESULT CLedRound::put_Bevel(VARIANT_BOOL value)
{
    return SetFlag(m_bevel, value);
}

HRESULT CLedRound::GetClassID(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = CLSID_iLedRoundX;
    return S_OK;
}

// The values go through the setters, so a bag meets the same checks as a caller. Each lambda reads
// the VARIANT member that belongs to the type beside it (VT_UI4 with ulVal, VT_BOOL with boolVal);
// change both together.
HRESULT CLedRound::Load(IPropertyBag* bag, IErrorLog*)
{
    const BagProperty properties[] = {
        {L"Active", VT_BOOL, [this](const VARIANT& v) { return put_Active(v.boolVal); }},
        {L"ActiveColor", VT_UI4, [this](const VARIANT& v) { return put_ActiveColor(v.ulVal); }},
        {L"InactiveColor", VT_UI4, [this](const VARIANT& v) { return put_InactiveColor(v.ulVal); }},
        {L"ShowReflection", VT_BOOL, [this](const VARIANT& v) { return put_ShowReflection(v.boolVal); }},
        {L"Bevel", VT_BOOL, [this](const VARIANT& v) { return put_Bevel(v.boolVal); }},
    };
    return LoadBag(bag, properties);
}

void CLedRound::Paint(HDC dc, const RECT& client)
{
    COLORREF disc = 0;
    // The result needs no test: SetColor stores only colours that ToColor has accepted.
    ToColor(m_active ? m_activeColor : m_inactiveColor, disc);
    const LONG width = client.right - client.left;
    const LONG height = client.bottom - client.top;
    const double w = width;
    const double h = height;
    const double cx = w / 2.0;
    const double cy = h / 2.0;
    // Half a pixel less than half the shorter side, so that the outline, one pixel wide, ends at
    // the edge when there is no bevel. At 32 x 32 outer is 15.5, the ring round(3.1) = 3 and r
    // 12.5. The lower limits of 1 keep the radii positive in a tiny window.
    const double outer = std::max(1.0, std::min(w, h) / 2.0 - 0.5);
    const double ring = m_bevel ? std::max(1.0, std::round(outer / 5.0)) : 0.0;
    const double r = std::max(1.0, outer - ring);
    const bool bevel = m_bevel;
    const bool reflection = m_reflection;
    // The look drawn with the rectangle's top-left corner at the origin.
    auto draw = [&](cairo_t* cr) {
        SetSource(cr, GetSysColor(COLOR_BTNFACE));
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_fill(cr);
        if (bevel) {
            // The ring: highlight to shadow from up left to down right.
            cairo_pattern_t* light = cairo_pattern_create_linear(cx - outer, cy - outer, cx + outer, cy + outer);
            const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT);
            const COLORREF lo = GetSysColor(COLOR_BTNSHADOW);
            cairo_pattern_add_color_stop_rgb(light, 0, GetRValue(hi) / 255.0, GetGValue(hi) / 255.0,
                                             GetBValue(hi) / 255.0);
            cairo_pattern_add_color_stop_rgb(light, 1, GetRValue(lo) / 255.0, GetGValue(lo) / 255.0,
                                             GetBValue(lo) / 255.0);
            // This fills a whole disc with the gradient; the coloured disc drawn over it leaves
            // just the ring showing.
            cairo_arc(cr, cx, cy, outer, 0, 2 * M_PI);
            cairo_set_source(cr, light);
            cairo_fill(cr);
            // The context holds its own reference to the pattern, so this gives up only the local
            // one.
            cairo_pattern_destroy(light);
        }
        cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
        SetSource(cr, disc);
        // The path has to survive the fill, because the stroke below draws the outline along it.
        cairo_fill_preserve(cr);
        // The outline: the disc's colour at half its brightness.
        SetSource(cr, RGB(GetRValue(disc) / 2, GetGValue(disc) / 2, GetBValue(disc) / 2));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        if (reflection) {
            // At r = 12.5 the spot has a radius of about 4.2 and its centre lies as far left of
            // and above the disc's centre. The white fades to nothing at its rim, so no edge
            // shows.
            const double spot = r / 3.0;
            cairo_pattern_t* shine =
                cairo_pattern_create_radial(cx - r / 3.0, cy - r / 3.0, 0, cx - r / 3.0, cy - r / 3.0, spot);
            cairo_pattern_add_color_stop_rgba(shine, 0, 1, 1, 1, 0.9);
            cairo_pattern_add_color_stop_rgba(shine, 1, 1, 1, 1, 0);
            cairo_arc(cr, cx - r / 3.0, cy - r / 3.0, spot, 0, 2 * M_PI);
            cairo_set_source(cr, shine);
            cairo_fill(cr);
            cairo_pattern_destroy(shine);
        }
    };
    platform::ui::DrawWithCairo(dc, [&](cairo_t* cr) {
        // The kept picture where the rectangle lies on whole pixels of the target, unturned.
        if (!OnWholePixels(cr) || width <= 0 || height <= 0) {
            cairo_translate(cr, client.left, client.top);
            draw(cr);
            return;
        }
        // The key holds the converted disc colour in place of the active flag and both colours: an
        // LED that differs only in the colour not shown finds the same picture.
        cairo_surface_t* look = KeptLooks().Of(Look{width, height, disc, bevel, reflection}, width, height, draw);
        cairo_set_source_surface(cr, look, client.left, client.top);
        cairo_rectangle(cr, client.left, client.top, w, h);
        cairo_fill(cr);
        // Releases this paint's reference to the picture, after the fill that reads it.
        cairo_surface_destroy(look);
    });
}
