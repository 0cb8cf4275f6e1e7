// OLE fonts and colours, as the properties of hosted components carry them: a font object (IFont,
// and IFontDisp, the same object as a dispatch interface) with its face name, its size in points
// as currency (points x 10000), its weight and style, and the GDI font it stands for; OLE colours
// are COLORREF values, or a system colour index with the top bit set.
#pragma once

#include "platform/com/Dispatch.h"
#include "platform/ui/GdiText.h"

struct IFont : IUnknown {
    PLATFORM_INTERFACE_ID("BEF6E002-A874-101A-8BBA-00AA00300CAB")
    virtual HRESULT get_Name(BSTR* name) = 0;
    // E_INVALIDARG for an empty name.
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT get_Size(CY* size) = 0;
    // E_INVALIDARG for a size of 0 or less, or above 1638 points.
    virtual HRESULT put_Size(CY size) = 0;
    virtual HRESULT get_Bold(BOOL* bold) = 0;
    // Weight 700 (bold) or 400.
    virtual HRESULT put_Bold(BOOL bold) = 0;
    virtual HRESULT get_Italic(BOOL* italic) = 0;
    virtual HRESULT put_Italic(BOOL italic) = 0;
    virtual HRESULT get_Underline(BOOL* underline) = 0;
    virtual HRESULT put_Underline(BOOL underline) = 0;
    virtual HRESULT get_Weight(SHORT* weight) = 0;
    // E_INVALIDARG outside 1 to 1000.
    virtual HRESULT put_Weight(SHORT weight) = 0;
    // The GDI font of the description at 96 dots per inch; it belongs to the font object.
    virtual HRESULT get_hFont(HFONT* font) = 0;
    // A new font object with the same description.
    virtual HRESULT Clone(IFont** font) = 0;
    // S_OK when the other font has the same description, S_FALSE otherwise.
    virtual HRESULT IsEqual(IFont* other) = 0;
};

struct IFontDisp : IDispatch {
    PLATFORM_INTERFACE_ID("BEF6E003-A874-101A-8BBA-00AA00300CAB")
};

inline constexpr IID IID_IFont = IFont::iid_;
inline constexpr IID IID_IFontDisp = IFontDisp::iid_;

struct FONTDESC {
    UINT cbSizeofstruct = sizeof(FONTDESC);
    LPOLESTR lpstrName = nullptr;
    CY cySize{};
    SHORT sWeight = 400;
    SHORT sCharset = 0;
    BOOL fItalic = FALSE;
    BOOL fUnderline = FALSE;
    BOOL fStrikethrough = FALSE;
};

// A new font object of the description (a null description: "MS Sans Serif" 8 points), asked for
// IFont or IFontDisp.
HRESULT OleCreateFontIndirect(const FONTDESC* description, REFIID iid, void** object);

using OLE_COLOR = DWORD;
using HPALETTE = struct HPALETTE__*;
// The COLORREF of an OLE colour: 0x00BBGGRR as it is, 0x800000nn the system colour nn.
// E_INVALIDARG for other values (a palette index, an unknown system colour).
HRESULT OleTranslateColor(OLE_COLOR color, HPALETTE palette, COLORREF* out);

namespace platform::ui {
// Points x 10000 as currency.
inline CY PointsToCurrency(double points)
{
    return CY{static_cast<LONGLONG>(points * 10000.0)};
}
} // namespace platform::ui
