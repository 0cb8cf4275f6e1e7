// The angular gauge "isAnalogLibrary.iAngularGaugeX": a round dial with an arc scale (major and minor
// ticks, labels), coloured ranges along the arc, a pointer with its hub, two captions and a 3-D
// bezel, drawn in its window; an offline look greys it out.
//
// The dial: the arc starts at ArcStartDegrees (counter-clockwise from east) where PositionMin lies and
// runs clockwise over ArcRangeDegrees to PositionMax; its radius is the largest that keeps the arc,
// ScaleMargin and the bezel inside the window. The scale has 5 major intervals with MinorTickCount
// minor ticks in each; a range runs from the end of the range before it (PositionMin for the first)
// to its RangeEnd, which follows PositionMax until it is set, as a band inside the arc as wide as
// the major ticks are long; ranges and the pointer stop at the ends of the scale. A caption is
// drawn centred at its offset from the dial's centre (positive: to the right, downwards).
//
// The two configurations the controls make, in their order, and the property each setting is here
// (s: the dashboard's layout scale; the dashboard's layout also sets PointerWidth to trunc(4 s) and
// Width and Height to the gauge's side):
//
// clang-format off
// |  # | gauge display control | dashboard              | property                         |
// |----|-----------------------|------------------------|----------------------------------|
// |  1 | 4                     | 4, trunc(4 s)          | BorderWidth (pixels)             |
// |  2 | 1                     | 1                      | BorderStyle (0 none, 1 raised, 2 sunken) |
// |  3 | 1                     | 1                      | PointerStyle (0 line, 1 needle, 2 wedge) |
// |  4 | true                  | true                   | ScaleVisible (arc and ticks)     |
// |  5 | true                  | true                   | HubVisible                       |
// |  6 | 11                    | 11, trunc(11 s)        | HubDiameter (pixels)             |
// |  7 | true                  | true                   | PointerVisible                   |
// |  8 | 0                     | 0                      | PointerColor                     |
// |  9 | 0                     | 0                      | HubColor                         |
// | 10 | (0, 3)                | (0, 3)                 | SetPointerLength (tail behind the hub, gap to the arc) |
// | 11 | 45                    | 45                     | BevelLightAngle (where the light falls on the bezel from) |
// | 12 | 270                   | 270                    | ArcRangeDegrees                  |
// | 13 | 225                   | 225                    | ArcStartDegrees                  |
// | 14 | 16                    | 16                     | ScaleMargin (pixels between bezel and scale) |
// | 15 | true                  | true                   | ScaleLabelsVisible               |
// | 16 | 0                     | 0                      | ScaleColor                       |
// | 17 | first font            | first font             | CaptionFont(1)                     |
// | 18 | 0                     | 0                      | gauge control: PositionMin; dashboard: CaptionOffsetX(1) |
// | 19 | 0                     | 0                      | gauge control: Position; dashboard: CaptionColor(1) |
// | 20 | 100                   | -30, trunc(-30 s)      | gauge control: PositionMax; dashboard: CaptionOffsetY(1) |
// | 21 | unit text ""          | 2                      | gauge control: CaptionText(1); dashboard: CaptionPadding(1) |
// | 22 | 1                     | 0                      | gauge control: ScaleLineWidth; dashboard: CaptionBorder(1) |
// | 23 | true                  | "<PV Unit>"            | gauge control: MinorTicksVisible; dashboard: CaptionText(1) |
// | 24 | second font           | true                   | gauge control: ScaleLabelFont; dashboard: CaptionVisible(1) |
// | 25 | 0                     | second font            | gauge control: ScaleLabelColor; dashboard: CaptionFont(2) |
// | 26 | 6                     | 0                      | gauge control: ScaleLabelMargin; dashboard: CaptionOffsetX(2) |
// | 27 | 9                     | 0                      | gauge control: MinorTickCount; dashboard: CaptionColor(2) |
// | 28 | 9                     | -200, trunc(-89 s)     | gauge control: MajorTickLength; dashboard: CaptionOffsetY(2) |
// | 29 | 1                     | 2                      | gauge control: ScaleLabelDecimals; dashboard: CaptionPadding(2) |
// | 30 | green                 | 0                      | gauge control: RangeColor(0); dashboard: CaptionBorder(2) |
// | 31 | yellow                | "?"                    | gauge control: RangeColor(1); dashboard: CaptionText(2) |
// | 32 | red                   | false                  | gauge control: RangeColor(2); dashboard: OfflineLook |
// | 33 | 3                     | third font             | gauge control: RangeCount; dashboard: ScaleLabelFont |
// | 34 | true                  | 0                      | gauge control: RangesVisible; dashboard: ScaleLabelColor |
// | 35 | true                  | 14, trunc(14 s)        | gauge control: Visible; dashboard: ScaleLabelMargin |
// | 36 |                       | 9                      | MinorTickCount |
// | 37 |                       | 9, trunc(9 s)          | MajorTickLength |
// | 38 |                       | 1 (PV_PRECISION)       | ScaleLabelDecimals |
// | 39 |                       | 1                      | ScaleLineWidth |
// | 40 |                       | true                   | MinorTicksVisible |
// | 41 |                       | 0x228B22               | RangeColor(0) |
// | 42 |                       | 1                      | RangeCount |
// | 43 |                       | true                   | RangesVisible |
// | 44 |                       | true                   | Visible |
// clang-format on
//
// Afterwards the gauge display control sets RangeEnd(0..2) from its maximum, PositionText and Position inside the
// update bracket BeginUpdate / EndUpdate, CaptionText(1) to the unit and Visible; the dashboard sets Position,
// PositionMin, PositionMax and CaptionText(1) inside the bracket, ScaleLabelDecimals and OfflineLook.
// PositionText is the gauge window's text (what the pointer shows, as a text). Inside the bracket
// the gauge paints nothing; EndUpdate paints once.
//
// Out-of-range values fail with E_INVALIDARG and change nothing: a negative size, an arc of 0 or
// more than 360 degrees, a style or a range index that does not exist, more than 4 ranges, more than
// 15 decimals, a value that is not a finite number, a colour that is no OLE colour, a null font.
// PositionMin may pass PositionMax for a while (the controls set them one after the other); the gauge
// draws its scale from the smaller to the larger.
#pragma once

#include "platform/ui/OleFont.h"

struct IiAngularGaugeX : IDispatch {
    PLATFORM_INTERFACE_ID("C5412DD1-2E2F-11D3-85BF-00105AC8B715")
    virtual HRESULT get_BorderWidth(LONG* value) = 0;
    virtual HRESULT put_BorderWidth(LONG value) = 0;
    virtual HRESULT get_BorderStyle(LONG* value) = 0;
    virtual HRESULT put_BorderStyle(LONG value) = 0;
    virtual HRESULT get_PointerStyle(LONG* value) = 0;
    virtual HRESULT put_PointerStyle(LONG value) = 0;
    virtual HRESULT get_ScaleVisible(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_ScaleVisible(VARIANT_BOOL value) = 0;
    virtual HRESULT get_HubVisible(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_HubVisible(VARIANT_BOOL value) = 0;
    virtual HRESULT get_HubDiameter(LONG* value) = 0;
    virtual HRESULT put_HubDiameter(LONG value) = 0;
    virtual HRESULT get_PointerVisible(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_PointerVisible(VARIANT_BOOL value) = 0;
    virtual HRESULT get_PointerColor(OLE_COLOR* value) = 0;
    virtual HRESULT put_PointerColor(OLE_COLOR value) = 0;
    virtual HRESULT get_HubColor(OLE_COLOR* value) = 0;
    virtual HRESULT put_HubColor(OLE_COLOR value) = 0;
    virtual HRESULT SetPointerLength(LONG tail, LONG tipMargin) = 0;
    virtual HRESULT get_PointerTail(LONG* value) = 0;
    virtual HRESULT get_PointerTipMargin(LONG* value) = 0;
    virtual HRESULT get_PointerWidth(LONG* value) = 0;
    virtual HRESULT put_PointerWidth(LONG value) = 0;
    virtual HRESULT get_BevelLightAngle(double* value) = 0;
    virtual HRESULT put_BevelLightAngle(double value) = 0;
    virtual HRESULT get_ArcRangeDegrees(double* value) = 0;
    virtual HRESULT put_ArcRangeDegrees(double value) = 0;
    virtual HRESULT get_ArcStartDegrees(double* value) = 0;
    virtual HRESULT put_ArcStartDegrees(double value) = 0;
    virtual HRESULT get_ScaleMargin(LONG* value) = 0;
    virtual HRESULT put_ScaleMargin(LONG value) = 0;
    virtual HRESULT get_ScaleLabelsVisible(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_ScaleLabelsVisible(VARIANT_BOOL value) = 0;
    virtual HRESULT get_ScaleColor(OLE_COLOR* value) = 0;
    virtual HRESULT put_ScaleColor(OLE_COLOR value) = 0;
    virtual HRESULT get_ScaleLineWidth(LONG* value) = 0;
    virtual HRESULT put_ScaleLineWidth(LONG value) = 0;
    virtual HRESULT get_MinorTicksVisible(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_MinorTicksVisible(VARIANT_BOOL value) = 0;
    virtual HRESULT get_MinorTickCount(LONG* value) = 0;
    virtual HRESULT put_MinorTickCount(LONG value) = 0;
    virtual HRESULT get_MajorTickLength(LONG* value) = 0;
    virtual HRESULT put_MajorTickLength(LONG value) = 0;
    virtual HRESULT get_ScaleLabelFont(IFontDisp** font) = 0;
    virtual HRESULT putref_ScaleLabelFont(IFontDisp* font) = 0;
    virtual HRESULT get_ScaleLabelColor(OLE_COLOR* value) = 0;
    virtual HRESULT put_ScaleLabelColor(OLE_COLOR value) = 0;
    virtual HRESULT get_ScaleLabelMargin(LONG* value) = 0;
    virtual HRESULT put_ScaleLabelMargin(LONG value) = 0;
    virtual HRESULT get_ScaleLabelDecimals(LONG* value) = 0;
    virtual HRESULT put_ScaleLabelDecimals(LONG value) = 0;
    virtual HRESULT get_PositionMin(double* value) = 0;
    virtual HRESULT put_PositionMin(double value) = 0;
    virtual HRESULT get_PositionMax(double* value) = 0;
    virtual HRESULT put_PositionMax(double value) = 0;
    virtual HRESULT get_Position(double* value) = 0;
    virtual HRESULT put_Position(double value) = 0;
    virtual HRESULT get_PositionText(BSTR* value) = 0;
    virtual HRESULT put_PositionText(BSTR value) = 0;
    // Ranges by index from 0.
    virtual HRESULT get_RangeCount(LONG* value) = 0;
    virtual HRESULT put_RangeCount(LONG value) = 0;
    virtual HRESULT get_RangesVisible(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_RangesVisible(VARIANT_BOOL value) = 0;
    virtual HRESULT get_RangeColor(LONG index, OLE_COLOR* value) = 0;
    virtual HRESULT put_RangeColor(LONG index, OLE_COLOR value) = 0;
    virtual HRESULT get_RangeEnd(LONG index, double* value) = 0;
    virtual HRESULT put_RangeEnd(LONG index, double value) = 0;
    // Captions by number, 1 or 2.
    virtual HRESULT get_CaptionText(LONG caption, BSTR* value) = 0;
    virtual HRESULT put_CaptionText(LONG caption, BSTR value) = 0;
    virtual HRESULT get_CaptionFont(LONG caption, IFontDisp** font) = 0;
    virtual HRESULT putref_CaptionFont(LONG caption, IFontDisp* font) = 0;
    virtual HRESULT get_CaptionOffsetX(LONG caption, LONG* value) = 0;
    virtual HRESULT put_CaptionOffsetX(LONG caption, LONG value) = 0;
    virtual HRESULT get_CaptionOffsetY(LONG caption, LONG* value) = 0;
    virtual HRESULT put_CaptionOffsetY(LONG caption, LONG value) = 0;
    virtual HRESULT get_CaptionColor(LONG caption, OLE_COLOR* value) = 0;
    virtual HRESULT put_CaptionColor(LONG caption, OLE_COLOR value) = 0;
    // Pixels of ground around the text, and a frame around it (0 none, 1 a line).
    virtual HRESULT get_CaptionPadding(LONG caption, LONG* value) = 0;
    virtual HRESULT put_CaptionPadding(LONG caption, LONG value) = 0;
    virtual HRESULT get_CaptionBorder(LONG caption, LONG* value) = 0;
    virtual HRESULT put_CaptionBorder(LONG caption, LONG value) = 0;
    virtual HRESULT get_CaptionVisible(LONG caption, VARIANT_BOOL* value) = 0;
    virtual HRESULT put_CaptionVisible(LONG caption, VARIANT_BOOL value) = 0;
    virtual HRESULT get_OfflineLook(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_OfflineLook(VARIANT_BOOL value) = 0;
    virtual HRESULT get_Visible(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_Visible(VARIANT_BOOL value) = 0;
    // The size of the component's window in pixels.
    virtual HRESULT get_Width(LONG* value) = 0;
    virtual HRESULT put_Width(LONG value) = 0;
    virtual HRESULT get_Height(LONG* value) = 0;
    virtual HRESULT put_Height(LONG value) = 0;
    virtual HRESULT BeginUpdate() = 0;
    virtual HRESULT EndUpdate() = 0;
};

inline constexpr IID IID_IiAngularGaugeX = IiAngularGaugeX::iid_;
inline constexpr CLSID CLSID_iAngularGaugeX = ::platform::make_guid("C5412DDA-2E2F-11D3-85BF-00105AC8B715");
inline const wchar_t* const kAngularGaugeProgId = L"isAnalogLibrary.iAngularGaugeX";
