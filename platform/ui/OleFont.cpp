// The OLE font object and OLE colours.
#include "platform/ui/OleFont.h"

#include "platform/com/ComObject.h"

#include <algorithm>
#include <cwchar>
#include <new>
#include <string>

namespace {

constexpr LONGLONG kMaxSize = 1638LL * 10000; // the largest point size a font takes

// The description lives in the members; the GDI font is made from it on the first get_hFont and
// kept. A setter that changes the description must call Forget, or get_hFont would go on returning
// a font of the old one.
class CFontObject : public platform::ComObject<IFont, IFontDisp> {
public:
    CFontObject(std::wstring name, CY size, SHORT weight, bool italic, bool underline)
        : m_name(std::move(name)), m_size(size), m_weight(weight), m_italic(italic), m_underline(underline)
    {
    }
    ~CFontObject() override { Forget(); }

    HRESULT get_Name(BSTR* name) override
    {
        // The string is a new BSTR that the caller frees.
        if (!name)
            return E_POINTER;
        *name = SysAllocStringLen(m_name.c_str(), static_cast<UINT>(m_name.size()));
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT put_Name(BSTR name) override
    {
        if (!name || SysStringLen(name) == 0)
            return E_INVALIDARG;
        // The length is taken from the BSTR, so a name is not cut at an embedded null.
        m_name.assign(name, SysStringLen(name));
        Forget();
        return S_OK;
    }
    HRESULT get_Size(CY* size) override
    {
        if (!size)
            return E_POINTER;
        *size = m_size;
        return S_OK;
    }
    HRESULT put_Size(CY size) override
    {
        if (size.int64 <= 0 || size.int64 > kMaxSize)
            return E_INVALIDARG;
        m_size = size;
        Forget();
        return S_OK;
    }
    HRESULT get_Bold(BOOL* bold) override
    {
        if (!bold)
            return E_POINTER;
        *bold = m_weight >= FW_BOLD ? TRUE : FALSE;
        return S_OK;
    }
    // The flag is stored as a weight, so the exact weight is lost: put_Bold(TRUE) on a font of
    // weight 900 leaves 700.
    HRESULT put_Bold(BOOL bold) override { return put_Weight(static_cast<SHORT>(bold ? FW_BOLD : FW_NORMAL)); }
    HRESULT get_Italic(BOOL* italic) override
    {
        if (!italic)
            return E_POINTER;
        *italic = m_italic ? TRUE : FALSE;
        return S_OK;
    }
    HRESULT put_Italic(BOOL italic) override
    {
        m_italic = italic != FALSE;
        Forget();
        return S_OK;
    }
    HRESULT get_Underline(BOOL* underline) override
    {
        if (!underline)
            return E_POINTER;
        *underline = m_underline ? TRUE : FALSE;
        return S_OK;
    }
    HRESULT put_Underline(BOOL underline) override
    {
        m_underline = underline != FALSE;
        Forget();
        return S_OK;
    }
    HRESULT get_Weight(SHORT* weight) override
    {
        if (!weight)
            return E_POINTER;
        *weight = m_weight;
        return S_OK;
    }
    HRESULT put_Weight(SHORT weight) override
    {
        if (weight < 1 || weight > 1000)
            return E_INVALIDARG;
        m_weight = weight;
        Forget();
        return S_OK;
    }
    HRESULT get_hFont(HFONT* font) override
    {
        if (!font)
            return E_POINTER;
        if (!m_font) {
            // Half the divisor is added to round. For 8 points int64 is 80000: (7680000 + 360000)
            // / 720000 = 11, so lfHeight is -11; the minus sign asks for character height, not
            // cell height.
            LOGFONTW lf;
            // Points at 96 dots per inch: the character height in pixels, rounded.
            lf.lfHeight = -static_cast<LONG>((m_size.int64 * 96 + 72 * 5000) / (72 * 10000));
            // Sizes below 0.375 points round to 0, which GDI would take as its default height, so
            // they become one pixel.
            if (lf.lfHeight == 0)
                lf.lfHeight = -1;
            lf.lfWeight = m_weight;
            lf.lfItalic = m_italic ? 1 : 0;
            lf.lfUnderline = m_underline ? 1 : 0;
            lf.lfCharSet = DEFAULT_CHARSET;
            // At most LF_FACESIZE - 1 characters are copied, which leaves the last place for the
            // terminator; a longer name is cut.
            const std::size_t n = std::min<std::size_t>(m_name.size(), LF_FACESIZE - 1);
            std::wmemcpy(lf.lfFaceName, m_name.c_str(), n);
            m_font = CreateFontIndirectW(&lf);
        }
        *font = m_font;
        // After a failed creation m_font is still null, so the next call tries again.
        return m_font ? S_OK : E_FAIL;
    }
    HRESULT Clone(IFont** font) override
    {
        // The copy gets the description but not the GDI font; it makes its own when asked.
        return platform::CreateComObject<CFontObject>(font, m_name, m_size, m_weight, m_italic, m_underline);
    }
    HRESULT IsEqual(IFont* other) override
    {
        if (!other)
            return E_POINTER;
        CComBSTR name;
        CY size{};
        SHORT weight = 0;
        BOOL italic = FALSE, underline = FALSE;
        // The other font is read through its interface, so it need not be a CFontObject. A getter
        // that fails counts as a difference, not as an error.
        if (FAILED(other->get_Name(&name)) || FAILED(other->get_Size(&size)) || FAILED(other->get_Weight(&weight)) ||
            FAILED(other->get_Italic(&italic)) || FAILED(other->get_Underline(&underline)))
            return S_FALSE;
        const bool same = std::wstring(name.m_str ? name.m_str : L"", name.Length()) == m_name &&
                          size.int64 == m_size.int64 && weight == m_weight && (italic != FALSE) == m_italic &&
                          (underline != FALSE) == m_underline;
        return same ? S_OK : S_FALSE;
    }

protected:
    void* FindBaseInterface(REFIID iid) override
    {
        // IDispatch is the base of IFontDisp and not in the class's own interface list, so it is
        // answered here.
        return IsEqualIID(iid, IID_IDispatch) ? static_cast<IFontDisp*>(this) : nullptr;
    }

private:
    // Deletes the cached font, so a handle from an earlier get_hFont is no longer valid after a
    // setter succeeds.
    void Forget()
    {
        if (m_font)
            DeleteObject(m_font);
        m_font = nullptr;
    }

    std::wstring m_name;
    CY m_size;
    SHORT m_weight;
    bool m_italic;
    bool m_underline;
    HFONT m_font = nullptr;
};

} // namespace

HRESULT OleCreateFontIndirect(const FONTDESC* description, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    std::wstring name = L"MS Sans Serif";
    CY size{80000};
    SHORT weight = FW_NORMAL;
    bool italic = false, underline = false;
    if (description) {
        if (description->lpstrName && *description->lpstrName)
            name = description->lpstrName;
        size = description->cySize;
        weight = description->sWeight;
        italic = description->fItalic != FALSE;
        underline = description->fUnderline != FALSE;
        // Weight 0 passes here, unlike in put_Weight, and becomes FW_NORMAL below.
        if (size.int64 <= 0 || size.int64 > kMaxSize || weight < 0 || weight > 1000)
            return E_INVALIDARG;
        if (weight == 0)
            weight = FW_NORMAL;
    }
    auto* font = new (std::nothrow) CFontObject(name, size, weight, italic, underline);
    if (!font)
        return E_OUTOFMEMORY;
    // This reference keeps the object alive during QueryInterface. The Release below leaves the
    // caller's reference on success, and destroys the object when the interface is not supported.
    font->AddRef();
    const HRESULT hr = font->QueryInterface(iid, object);
    font->Release();
    return hr;
}

HRESULT OleTranslateColor(OLE_COLOR color, HPALETTE, COLORREF* out)
{
    if ((color & 0xFF000000u) == 0) {
        // A null out is allowed: the call then just tells whether the colour is valid.
        if (out)
            *out = color;
        return S_OK;
    }
    if ((color & 0xFFFFFF00u) == 0x80000000u) {
        const int index = static_cast<int>(color & 0xFFu);
        // The brush serves as the test of the index, since a colour value of 0 is also plain
        // black. 0x8000000F, for example, asks for index 15.
        if (!GetSysColorBrush(index))
            return E_INVALIDARG;
        if (out)
            *out = GetSysColor(index);
        return S_OK;
    }
    return E_INVALIDARG;
}
