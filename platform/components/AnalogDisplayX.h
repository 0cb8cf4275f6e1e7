// The analog display "isAnalogLibrary.iAnalogDisplayX": a digital readout that shows a value text in
// large characters in its text colour on a dark display, with a unit text after it.
//
// The settings the controls make and the role each has here:
//
// clang-format off
// | what the controls set                                          | property                                              |
// |----------------------------------------------------------------|-------------------------------------------------------|
// | the first boolean setting (true at creation)                   | AutoShrink: a text wider than the display is drawn smaller until it fits |
// | visibility                                                     | Visible                                               |
// | precision (decimals)                                           | Precision                                             |
// | the operation without arguments at creation, and the first one of a value's bracket | BeginUpdate: holds the painting |
// | the second operation of the bracket                            | EndUpdate: paints what changed                        |
// | the display-refresh flag (true)                                | Redraw: paints now, ending a hold                     |
// | the display text                                               | Text: shown exactly as given                          |
// | the second text setting, read back                             | FormattedText: Text with Precision decimals when it is a number |
// | the text operation                                             | ShowText: shows the given text                        |
// | the two font settings                                          | Font (the text) and UnitFont (the unit text)          |
// | the display colour, the state colour                           | TextColor                                             |
// | the fixed colour                                               | BorderColor: the frame of the display                 |
// clang-format on
//
// Out-of-range values (a precision outside 0 to 15, a colour that is no OLE colour, a null font)
// fail with E_INVALIDARG and change nothing.
#pragma once

#include "platform/ui/OleFont.h"

struct IiAnalogDisplayX : IDispatch {
    PLATFORM_INTERFACE_ID("C5412DA6-2E2F-11D3-85BF-00105AC8B715")
    virtual HRESULT get_Text(BSTR* text) = 0;
    virtual HRESULT put_Text(BSTR text) = 0;
    virtual HRESULT get_FormattedText(BSTR* text) = 0;
    virtual HRESULT ShowText(BSTR text) = 0;
    virtual HRESULT get_Precision(SHORT* decimals) = 0;
    virtual HRESULT put_Precision(SHORT decimals) = 0;
    virtual HRESULT get_AutoShrink(VARIANT_BOOL* on) = 0;
    virtual HRESULT put_AutoShrink(VARIANT_BOOL on) = 0;
    virtual HRESULT get_Visible(VARIANT_BOOL* visible) = 0;
    virtual HRESULT put_Visible(VARIANT_BOOL visible) = 0;
    virtual HRESULT get_Redraw(VARIANT_BOOL* redraw) = 0;
    virtual HRESULT put_Redraw(VARIANT_BOOL redraw) = 0;
    virtual HRESULT BeginUpdate() = 0;
    virtual HRESULT EndUpdate() = 0;
    virtual HRESULT get_TextColor(OLE_COLOR* color) = 0;
    virtual HRESULT put_TextColor(OLE_COLOR color) = 0;
    virtual HRESULT get_BorderColor(OLE_COLOR* color) = 0;
    virtual HRESULT put_BorderColor(OLE_COLOR color) = 0;
    // The font objects of the component; what is handed over is copied.
    virtual HRESULT get_Font(IFontDisp** font) = 0;
    virtual HRESULT putref_Font(IFontDisp* font) = 0;
    virtual HRESULT get_UnitFont(IFontDisp** font) = 0;
    virtual HRESULT putref_UnitFont(IFontDisp* font) = 0;
    virtual HRESULT get_UnitText(BSTR* text) = 0;
    virtual HRESULT put_UnitText(BSTR text) = 0;
};

inline constexpr IID IID_IiAnalogDisplayX = IiAnalogDisplayX::iid_;
inline constexpr CLSID CLSID_iAnalogDisplayX = ::platform::make_guid("C5412DB2-2E2F-11D3-85BF-00105AC8B715");
inline const wchar_t* const kAnalogDisplayProgId = L"isAnalogLibrary.iAnalogDisplayX";
