// The round LED "isDigitalLibrary.iLedRoundX": a disc in its lit colour while it is on, in its
// unlit colour while it is off, with a bevel ring and a reflection spot when they are switched on.
//
// | what the controls set                          | property                                  |
// |------------------------------------------------|-------------------------------------------|
// | the lit state                                  | Active                                    |
// | the lit colour (the status colour)             | ActiveColor (green at first)              |
// | the second boolean (true whenever it is lit or put out) | ShowReflection: a light spot up left on the disc |
// | the third boolean (false or true at creation)  | Bevel: a 3-D ring around the disc         |
// | the colour property light grey (silver)        | InactiveColor (0x808080 at first)         |
// | the two calls without arguments around a change | BeginUpdate, EndUpdate: one repaint      |
//
// A colour that is no OLE colour fails with E_INVALIDARG.
#pragma once

#include "platform/ui/OleFont.h"

struct IiLedRoundX : IDispatch {
    PLATFORM_INTERFACE_ID("0A36234F-2E5E-11D3-85BF-00105AC8B715")
    virtual HRESULT get_Active(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_Active(VARIANT_BOOL value) = 0;
    virtual HRESULT get_ActiveColor(OLE_COLOR* value) = 0;
    virtual HRESULT put_ActiveColor(OLE_COLOR value) = 0;
    virtual HRESULT get_InactiveColor(OLE_COLOR* value) = 0;
    virtual HRESULT put_InactiveColor(OLE_COLOR value) = 0;
    virtual HRESULT get_ShowReflection(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_ShowReflection(VARIANT_BOOL value) = 0;
    virtual HRESULT get_Bevel(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_Bevel(VARIANT_BOOL value) = 0;
    virtual HRESULT BeginUpdate() = 0;
    virtual HRESULT EndUpdate() = 0;
};

inline constexpr IID IID_IiLedRoundX = IiLedRoundX::iid_;
inline constexpr CLSID CLSID_iLedRoundX = ::platform::make_guid("5B6C1D52-7E1A-4B8E-9C3D-21F4A8E6B0C7");
inline const wchar_t* const kLedRoundProgId = L"isDigitalLibrary.iLedRoundX";
