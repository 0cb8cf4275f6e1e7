// The analog display: the shown text centred on a black display in the text colour, the unit text
// after it, a frame in the border colour.
#include "platform/components/analog/AnalogDisplay.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <vector>

using namespace platform::components;

namespace {

// The number of a text that is one (white space around it allowed).
bool ReadNumber(const std::wstring& text, double& value)
{
    // An empty text is no number, so get_FormattedText gives it back as it is instead of
    // formatting a zero.
    if (text.empty())
        return false;
    wchar_t* end = nullptr;
    // wcstod skips leading white space itself and leaves end at the first character it could not
    // use.
    value = std::wcstod(text.c_str(), &end);
    if (end == text.c_str())
        return false;
    // Trailing white space has to be stepped over by hand: "12.5 " ends at the null and counts as
    // a number, "12.5 mm" stops at the "m" and does not.
    while (*end && std::iswspace(*end))
        ++end;
    // wcstod also reads "inf" and "nan", and gives infinity for an overflow such as "1e999"; the
    // finite check keeps these from being formatted as numbers.
    return *end == L'\0' && IsFinite(value);
}

} // namespace

CAnalogDisplay::CAnalogDisplay() : m_font(MakeFont(L"Tahoma", 12, true)), m_unitFont(MakeFont(L"Tahoma", 8, true)) {}

void* CAnalogDisplay::FindBaseInterface(REFIID iid)
{
    // IDispatch and IPersist are bases of the interfaces this class lists, so they are answered
    // here. The cast to the interface must come before the conversion to void*, or the caller
    // would get the address of another subobject.
    if (IsEqualIID(iid, IID_IDispatch))
        return static_cast<IiAnalogDisplayX*>(this);
    if (IsEqualIID(iid, IID_IPersist))
        return static_cast<IPersistPropertyBag*>(this);
    return nullptr;
}

HRESULT CAnalogDisplay::get_Text(BSTR* text)
{
    return GiveText(m_text, text);
}

HRESULT CAnalogDisplay::put_Text(BSTR text)
{
    m_text = TextOf(text);
    // A new text also replaces whatever ShowText put on the display.
    m_shown = m_text;
    Changed();
    return S_OK;
}

// Formats m_text, not the shown text, and leaves the display alone: "3.14159" with a precision of
// 2 gives "3.14", while "abc" comes back unchanged.
HRESULT CAnalogDisplay::get_FormattedText(BSTR* text)
{
    double value = 0;
    if (!ReadNumber(m_text, value))
        return GiveText(m_text, text);
    // Enough for the longest result: a sign, the 309 digits of the largest double, the point, 15
    // decimals and the null make 327 characters.
    std::vector<wchar_t> buffer(400);
    std::swprintf(buffer.data(), buffer.size(), L"%.*f", static_cast<int>(m_precision), value);
    return GiveText(buffer.data(), text);
}

HRESULT CAnalogDisplay::ShowText(BSTR text)
{
    // m_text stays, so get_Text and get_FormattedText still answer from the last put_Text.
    m_shown = TextOf(text);
    Changed();
    return S_OK;
}

HRESULT CAnalogDisplay::get_Precision(SHORT* decimals)
{
    if (!decimals)
        return E_POINTER;
    *decimals = m_precision;
    return S_OK;
}

HRESULT CAnalogDisplay::put_Precision(SHORT decimals)
{
    // The upper limit also bounds the length of the text that get_FormattedText writes into its
    // fixed buffer.
    if (decimals < 0 || decimals > 15)
        return E_INVALIDARG;
    // No Changed() here: Paint draws m_shown as it stands, and the precision counts at the next
    // get_FormattedText.
    m_precision = decimals;
    return S_OK;
}

HRESULT CAnalogDisplay::get_AutoShrink(VARIANT_BOOL* on)
{
    if (!on)
        return E_POINTER;
    *on = ToVariantBool(m_autoShrink);
    return S_OK;
}

HRESULT CAnalogDisplay::put_AutoShrink(VARIANT_BOOL on)
{
    m_autoShrink = on != VARIANT_FALSE;
    Changed();
    return S_OK;
}

HRESULT CAnalogDisplay::get_Visible(VARIANT_BOOL* visible)
{
    if (!visible)
        return E_POINTER;
    *visible = ToVariantBool(m_visible);
    return S_OK;
}

HRESULT CAnalogDisplay::put_Visible(VARIANT_BOOL visible)
{
    m_visible = visible != VARIANT_FALSE;
    // Before the window exists the flag is just kept, and WindowCreated applies it. SW_SHOWNA
    // shows the window without activating it.
    if (Window())
        ShowWindow(Window(), m_visible ? SW_SHOWNA : SW_HIDE);
    return S_OK;
}

HRESULT CAnalogDisplay::get_Redraw(VARIANT_BOOL* redraw)
{
    if (!redraw)
        return E_POINTER;
    *redraw = ToVariantBool(!Holding());
    return S_OK;
}

HRESULT CAnalogDisplay::put_Redraw(VARIANT_BOOL redraw)
{
    // False changes nothing here; get_Redraw answers from Holding(), not from a value stored by
    // this setter.
    if (redraw != VARIANT_FALSE)
        RedrawNow();
    return S_OK;
}

HRESULT CAnalogDisplay::BeginUpdate()
{
    return Begin();
}

HRESULT CAnalogDisplay::EndUpdate()
{
    return End();
}

HRESULT CAnalogDisplay::get_TextColor(OLE_COLOR* color)
{
    if (!color)
        return E_POINTER;
    *color = m_textColor;
    return S_OK;
}

HRESULT CAnalogDisplay::put_TextColor(OLE_COLOR color)
{
    COLORREF c;
    // The conversion serves as a check and its result is dropped: the colour is stored as given,
    // so the getter returns the same value and Paint converts it again.
    if (!ToColor(color, c))
        return E_INVALIDARG;
    m_textColor = color;
    Changed();
    return S_OK;
}

HRESULT CAnalogDisplay::get_BorderColor(OLE_COLOR* color)
{
    if (!color)
        return E_POINTER;
    *color = m_borderColor;
    return S_OK;
}

HRESULT CAnalogDisplay::put_BorderColor(OLE_COLOR color)
{
    COLORREF c;
    if (!ToColor(color, c))
        return E_INVALIDARG;
    m_borderColor = color;
    Changed();
    return S_OK;
}

HRESULT CAnalogDisplay::get_Font(IFontDisp** font)
{
    return GiveFont(m_font, font);
}

HRESULT CAnalogDisplay::putref_Font(IFontDisp* font)
{
    const HRESULT hr = CopyFont(font, m_font);
    if (SUCCEEDED(hr))
        Changed();
    return hr;
}

HRESULT CAnalogDisplay::get_UnitFont(IFontDisp** font)
{
    return GiveFont(m_unitFont, font);
}

HRESULT CAnalogDisplay::putref_UnitFont(IFontDisp* font)
{
    const HRESULT hr = CopyFont(font, m_unitFont);
    if (SUCCEEDED(hr))
        Changed();
    return hr;
}

HRESULT CAnalogDisplay::get_UnitText(BSTR* text)
{
    return GiveText(m_unit, text);
}

HRESULT CAnalogDisplay::put_UnitText(BSTR text)
{
    m_unit = TextOf(text);
    Changed();
    return S_OK;
}

HRESULT CAnalogDisplay::GetClassID(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = CLSID_iAnalogDisplayX;
    return S_OK;
}

HRESULT CAnalogDisplay::Load(IPropertyBag* bag, IErrorLog*)
{
    // Values pass through the setters and their checks, so a Precision of 16 gives E_INVALIDARG
    // here too. The VARTYPE of an entry and the VARIANT member its lambda reads must be changed
    // together.
    const BagProperty properties[] = {
        {L"Text", VT_BSTR, [this](const VARIANT& v) { return put_Text(v.bstrVal); }},
        {L"Precision", VT_I2, [this](const VARIANT& v) { return put_Precision(v.iVal); }},
        {L"AutoShrink", VT_BOOL, [this](const VARIANT& v) { return put_AutoShrink(v.boolVal); }},
        {L"Visible", VT_BOOL, [this](const VARIANT& v) { return put_Visible(v.boolVal); }},
        {L"TextColor", VT_UI4, [this](const VARIANT& v) { return put_TextColor(v.ulVal); }},
        {L"BorderColor", VT_UI4, [this](const VARIANT& v) { return put_BorderColor(v.ulVal); }},
        {L"UnitText", VT_BSTR, [this](const VARIANT& v) { return put_UnitText(v.bstrVal); }},
    };
    return LoadBag(bag, properties);
}

void CAnalogDisplay::WindowCreated()
{
    if (!m_visible)
        ShowWindow(Window(), SW_HIDE);
}

void CAnalogDisplay::Paint(HDC dc, const RECT& client)
{
    COLORREF text = 0, border = 0;
    ToColor(m_textColor, text);
    ToColor(m_borderColor, border);
    HFONT font = FontHandle(m_font);
    HFONT unitFont = FontHandle(m_unitFont);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    const SIZE unit = m_unit.empty() ? SIZE{} : platform::ui::FontTextExtent(unitFont, m_unit);
    // With a width of 100 and a unit 20 wide, the text gets 100 - 6 - 20 - 3 = 71 pixels.
    const int gap = m_unit.empty() ? 0 : 3;
    // Room for the text: the display less its frame, a margin and the unit.
    const int room = std::max(0, width - 6 - unit.cx - gap);
    SIZE extent = platform::ui::FontTextExtent(font, m_shown);
    HFONT shrunk = nullptr;
    if (m_autoShrink && extent.cx > room && !m_shown.empty()) {
        LOGFONTW lf;
        // Starting from the font's own description keeps its face and weight; the loop changes
        // nothing but the height.
        GetObjectW(font, sizeof lf, &lf);
        // The largest size at which the text fits, down to 6 pixels.
        while (lf.lfHeight < -6 && extent.cx > room) {
            // A negative lfHeight is a character height in pixels, so adding one makes the font a
            // pixel smaller: -16 becomes -15. At -6 the loop ends even if the text is still too
            // wide.
            ++lf.lfHeight;
            // Just the trial fonts are deleted; the handle from FontHandle is not this method's to
            // delete.
            if (shrunk)
                DeleteObject(shrunk);
            shrunk = CreateFontIndirectW(&lf);
            extent = platform::ui::FontTextExtent(shrunk, m_shown);
        }
        if (shrunk)
            font = shrunk;
    }
    platform::ui::DrawWithCairo(dc, [&](cairo_t* cr) {
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_rectangle(cr, client.left, client.top, width, height);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_fill(cr);
        // The half pixel puts the one-pixel line on pixel centres: at a width of 100 it runs from
        // 0.5 to 99.5 and fills the outermost columns.
        cairo_rectangle(cr, client.left + 0.5, client.top + 0.5, width - 1, height - 1);
        SetSource(cr, border);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        const int total = extent.cx + gap + unit.cx;
        // Text and unit are centred as one block: 40 + 3 + 20 in a width of 100 starts at 18, with
        // the unit at 61.
        const double x = client.left + (width - total) / 2;
        SetSource(cr, text);
        platform::ui::DrawFontText(cr, font, x, client.top + (height - extent.cy) / 2, m_shown);
        if (!m_unit.empty())
            platform::ui::DrawFontText(cr, unitFont, x + extent.cx + gap, client.top + (height - unit.cy) / 2, m_unit);
    });
    // This has to wait until the drawing is done, as font may be this same handle.
    if (shrunk)
        DeleteObject(shrunk);
}
