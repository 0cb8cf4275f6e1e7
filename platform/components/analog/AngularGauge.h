// The angular gauge component of "isAnalogLibrary" (its drawing and the roles of its properties:
// platform/components/AngularGaugeX.h).
#pragma once

#include "platform/com/ComModule.h"
#include "platform/components/AngularGaugeX.h"
#include "platform/components/base/HostedComponent.h"

#include <array>
#include <limits>

// Keeps the gauge's look and reading in plain fields and offers them as COM properties. The simple
// accessors forward to a few helpers, Get and GetFlag for reading and SetFlag, SetSize, SetChoice,
// SetColor and SetNumber for writing, and these hold the checks and report the change. The window
// side comes from HostedComponent, which is inherited privately, so callers reach it only through
// the interface methods that forward to it. In turn it is given Paint and WindowCreated, which
// read the same fields. Several changes can be put between BeginUpdate and EndUpdate.
class CAngularGauge : public platform::AggregatableComObject<IiAngularGaugeX, IHostedComponent, IPersistPropertyBag>,
                      private platform::components::HostedComponent {
public:
    // Sets the size of both range arrays and the upper limit of RangeCount. The initialisers of
    // the arrays list one value per range, so they have to grow with it.
    static constexpr int kMaxRanges = 4;
    // The scale has this many major intervals and one more major tick, so a scale of 0 to 100 is
    // labelled 0, 20, 40, 60, 80, 100.
    static constexpr int kMajorIntervals = 5;

    CAngularGauge();

    // IiAngularGaugeX
    HRESULT get_BorderWidth(LONG* value) override { return Get(m_borderWidth, value); }
    HRESULT put_BorderWidth(LONG value) override { return SetSize(m_borderWidth, value); }
    HRESULT get_BorderStyle(LONG* value) override { return Get(m_borderStyle, value); }
    // 0 draws no bezel and gives its width to the dial, 1 is raised, 2 is sunken.
    HRESULT put_BorderStyle(LONG value) override { return SetChoice(m_borderStyle, value, 2); }
    HRESULT get_PointerStyle(LONG* value) override { return Get(m_pointerStyle, value); }
    // 0 is a line of even width, 1 and 2 are triangles that taper to the tip, 2 with the wider
    // base.
    HRESULT put_PointerStyle(LONG value) override { return SetChoice(m_pointerStyle, value, 2); }
    HRESULT get_ScaleVisible(VARIANT_BOOL* value) override { return GetFlag(m_scaleVisible, value); }
    HRESULT put_ScaleVisible(VARIANT_BOOL value) override { return SetFlag(m_scaleVisible, value); }
    HRESULT get_HubVisible(VARIANT_BOOL* value) override { return GetFlag(m_hubVisible, value); }
    HRESULT put_HubVisible(VARIANT_BOOL value) override { return SetFlag(m_hubVisible, value); }
    HRESULT get_HubDiameter(LONG* value) override { return Get(m_hubDiameter, value); }
    HRESULT put_HubDiameter(LONG value) override { return SetSize(m_hubDiameter, value); }
    HRESULT get_PointerVisible(VARIANT_BOOL* value) override { return GetFlag(m_pointerVisible, value); }
    HRESULT put_PointerVisible(VARIANT_BOOL value) override { return SetFlag(m_pointerVisible, value); }
    HRESULT get_PointerColor(OLE_COLOR* value) override { return Get(m_pointerColor, value); }
    HRESULT put_PointerColor(OLE_COLOR value) override { return SetColor(m_pointerColor, value); }
    HRESULT get_HubColor(OLE_COLOR* value) override { return Get(m_hubColor, value); }
    HRESULT put_HubColor(OLE_COLOR value) override { return SetColor(m_hubColor, value); }
    HRESULT SetPointerLength(LONG tail, LONG tipMargin) override;
    HRESULT get_PointerTail(LONG* value) override { return Get(m_pointerTail, value); }
    HRESULT get_PointerTipMargin(LONG* value) override { return Get(m_pointerTipMargin, value); }
    HRESULT get_PointerWidth(LONG* value) override { return Get(m_pointerWidth, value); }
    HRESULT put_PointerWidth(LONG value) override;
    HRESULT get_BevelLightAngle(double* value) override { return Get(m_lightAngle, value); }
    // Any finite angle will do, since only its cosine against the sides of the bezel is used.
    HRESULT put_BevelLightAngle(double value) override { return SetNumber(m_lightAngle, value); }
    HRESULT get_ArcRangeDegrees(double* value) override { return Get(m_arcRange, value); }
    HRESULT put_ArcRangeDegrees(double value) override;
    HRESULT get_ArcStartDegrees(double* value) override { return Get(m_arcStart, value); }
    // Not limited to one turn: the start enters only through sines, cosines and differences, where
    // 585 acts like 225.
    HRESULT put_ArcStartDegrees(double value) override { return SetNumber(m_arcStart, value); }
    HRESULT get_ScaleMargin(LONG* value) override { return Get(m_scaleMargin, value); }
    HRESULT put_ScaleMargin(LONG value) override { return SetSize(m_scaleMargin, value); }
    HRESULT get_ScaleLabelsVisible(VARIANT_BOOL* value) override { return GetFlag(m_labelsVisible, value); }
    HRESULT put_ScaleLabelsVisible(VARIANT_BOOL value) override { return SetFlag(m_labelsVisible, value); }
    HRESULT get_ScaleColor(OLE_COLOR* value) override { return Get(m_scaleColor, value); }
    HRESULT put_ScaleColor(OLE_COLOR value) override { return SetColor(m_scaleColor, value); }
    HRESULT get_ScaleLineWidth(LONG* value) override { return Get(m_scaleLineWidth, value); }
    HRESULT put_ScaleLineWidth(LONG value) override;
    HRESULT get_MinorTicksVisible(VARIANT_BOOL* value) override { return GetFlag(m_minorVisible, value); }
    HRESULT put_MinorTicksVisible(VARIANT_BOOL value) override { return SetFlag(m_minorVisible, value); }
    HRESULT get_MinorTickCount(LONG* value) override { return Get(m_minorCount, value); }
    HRESULT put_MinorTickCount(LONG value) override;
    HRESULT get_MajorTickLength(LONG* value) override { return Get(m_majorLength, value); }
    // Also sets the width of the coloured ranges, while minor ticks are half as long. Zero is
    // allowed.
    HRESULT put_MajorTickLength(LONG value) override { return SetSize(m_majorLength, value); }
    HRESULT get_ScaleLabelFont(IFontDisp** font) override;
    HRESULT putref_ScaleLabelFont(IFontDisp* font) override;
    HRESULT get_ScaleLabelColor(OLE_COLOR* value) override { return Get(m_labelColor, value); }
    HRESULT put_ScaleLabelColor(OLE_COLOR value) override { return SetColor(m_labelColor, value); }
    HRESULT get_ScaleLabelMargin(LONG* value) override { return Get(m_labelMargin, value); }
    HRESULT put_ScaleLabelMargin(LONG value) override { return SetSize(m_labelMargin, value); }
    HRESULT get_ScaleLabelDecimals(LONG* value) override { return Get(m_labelDecimals, value); }
    HRESULT put_ScaleLabelDecimals(LONG value) override { return SetChoice(m_labelDecimals, value, 15); }
    HRESULT get_PositionMin(double* value) override { return Get(m_min, value); }
    // Not compared with the maximum, so the two can be set in either order; Paint sorts them.
    HRESULT put_PositionMin(double value) override { return SetNumber(m_min, value); }
    HRESULT get_PositionMax(double* value) override { return Get(m_max, value); }
    HRESULT put_PositionMax(double value) override { return SetNumber(m_max, value); }
    HRESULT get_Position(double* value) override { return Get(m_position, value); }
    // Stored even if it lies outside the scale. Only the drawn angle is held at the ends, so the
    // getter returns the number as set.
    HRESULT put_Position(double value) override { return SetNumber(m_position, value); }
    HRESULT get_PositionText(BSTR* value) override;
    HRESULT put_PositionText(BSTR value) override;
    HRESULT get_RangeCount(LONG* value) override { return Get(m_rangeCount, value); }
    // Ranges beyond the count keep their colours and ends and come back when it is raised.
    HRESULT put_RangeCount(LONG value) override { return SetChoice(m_rangeCount, value, kMaxRanges); }
    HRESULT get_RangesVisible(VARIANT_BOOL* value) override { return GetFlag(m_rangesVisible, value); }
    HRESULT put_RangesVisible(VARIANT_BOOL value) override { return SetFlag(m_rangesVisible, value); }
    // The index counts from 0 to kMaxRanges - 1, regardless of RangeCount, so a range can be
    // prepared before it is shown. Captions, by contrast, count from 1.
    HRESULT get_RangeColor(LONG index, OLE_COLOR* value) override;
    HRESULT put_RangeColor(LONG index, OLE_COLOR value) override;
    HRESULT get_RangeEnd(LONG index, double* value) override;
    HRESULT put_RangeEnd(LONG index, double value) override;
    HRESULT get_CaptionText(LONG caption, BSTR* value) override;
    HRESULT put_CaptionText(LONG caption, BSTR value) override;
    HRESULT get_CaptionFont(LONG caption, IFontDisp** font) override;
    HRESULT putref_CaptionFont(LONG caption, IFontDisp* font) override;
    HRESULT get_CaptionOffsetX(LONG caption, LONG* value) override;
    HRESULT put_CaptionOffsetX(LONG caption, LONG value) override;
    HRESULT get_CaptionOffsetY(LONG caption, LONG* value) override;
    HRESULT put_CaptionOffsetY(LONG caption, LONG value) override;
    HRESULT get_CaptionColor(LONG caption, OLE_COLOR* value) override;
    HRESULT put_CaptionColor(LONG caption, OLE_COLOR value) override;
    HRESULT get_CaptionPadding(LONG caption, LONG* value) override;
    HRESULT put_CaptionPadding(LONG caption, LONG value) override;
    HRESULT get_CaptionBorder(LONG caption, LONG* value) override;
    HRESULT put_CaptionBorder(LONG caption, LONG value) override;
    HRESULT get_CaptionVisible(LONG caption, VARIANT_BOOL* value) override;
    HRESULT put_CaptionVisible(LONG caption, VARIANT_BOOL value) override;
    HRESULT get_OfflineLook(VARIANT_BOOL* value) override { return GetFlag(m_offline, value); }
    // Swaps colours for greys and the system's button face at painting time; the colour properties
    // keep their values and return when it is switched off.
    HRESULT put_OfflineLook(VARIANT_BOOL value) override { return SetFlag(m_offline, value); }
    HRESULT get_Visible(VARIANT_BOOL* value) override { return GetFlag(m_visible, value); }
    HRESULT put_Visible(VARIANT_BOOL value) override;
    HRESULT get_Width(LONG* value) override;
    HRESULT put_Width(LONG value) override;
    HRESULT get_Height(LONG* value) override;
    HRESULT put_Height(LONG value) override;
    HRESULT BeginUpdate() override { return Begin(); }
    HRESULT EndUpdate() override { return End(); }

    // IHostedComponent
    HRESULT CreateComponentWindow(HWND host, HWND* window) override { return CreateWindowIn(host, window); }
    HRESULT GetComponentWindow(HWND* window) override { return WindowOf(window); }
    HRESULT CloseComponent() override { return Close(); }

    // IPersistPropertyBag
    HRESULT GetClassID(CLSID* clsid) override;
    // Nothing to do: the initialisers below and the constructor already give a complete state.
    HRESULT InitNew() override { return S_OK; }
    HRESULT Load(IPropertyBag* bag, IErrorLog* log) override;
    // Properties can be loaded from a bag but not written back to one.
    HRESULT Save(IPropertyBag*, BOOL, BOOL) override { return E_NOTIMPL; }

protected:
    void* FindBaseInterface(REFIID iid) override;

private:
    // One line of text placed relative to the dial's centre. With an empty text nothing is drawn,
    // not even the border.
    struct Caption {
        std::wstring text;
        CComPtr<IFont> font;
        // From the dial's centre to the middle of the text; positive is right and down.
        LONG offsetX = 0;
        LONG offsetY = 0;
        OLE_COLOR color = 0;
        // Free space between text and border on each side. It has no effect without the border, as
        // the text itself does not move.
        LONG padding = 0;
        // 0 for none, 1 for a single line in the caption's colour.
        LONG border = 0;
        bool visible = true;
    };

    // Field and target must have exactly the same type, as V is deduced from both. A bool field
    // therefore cannot be read with it and goes through GetFlag.
    template <class V> static HRESULT Get(const V& field, V* out)
    {
        if (!out)
            return E_POINTER;
        *out = field;
        return S_OK;
    }
    // VARIANT_BOOL has -1 for true, so a bool has to be converted and not just copied.
    static HRESULT GetFlag(bool field, VARIANT_BOOL* out)
    {
        if (!out)
            return E_POINTER;
        *out = platform::components::ToVariantBool(field);
        return S_OK;
    }
    HRESULT SetFlag(bool& field, VARIANT_BOOL value);
    HRESULT SetSize(LONG& field, LONG value);
    HRESULT SetChoice(LONG& field, LONG value, LONG last);
    HRESULT SetColor(OLE_COLOR& field, OLE_COLOR value);
    HRESULT SetNumber(double& field, double value);
    // Returns a pointer into m_captions, or null for a number other than 1 or 2; the caller does
    // not own it.
    Caption* CaptionAt(LONG caption);
    void Resize(LONG width, LONG height);

    void Paint(HDC dc, const RECT& client) override;
    void WindowCreated() override;

    LONG m_borderWidth = 4;
    LONG m_borderStyle = 1;
    LONG m_pointerStyle = 1;
    bool m_scaleVisible = true;
    bool m_hubVisible = true;
    LONG m_hubDiameter = 11;
    bool m_pointerVisible = true;
    OLE_COLOR m_pointerColor = 0;
    OLE_COLOR m_hubColor = 0;
    // Length behind the centre, on the side away from the tip; with 0 the pointer starts at the
    // centre.
    LONG m_pointerTail = 0;
    // Distance kept between the tip and the rim of the scale.
    LONG m_pointerTipMargin = 3;
    LONG m_pointerWidth = 4;
    // 45 is light from the upper right: top and right sides of a raised bezel are lit, the others
    // shaded.
    double m_lightAngle = 45;
    double m_arcRange = 270;
    // Lower left. With the range of 270 degrees the scale runs over the top to -45, lower right,
    // and leaves the opening at the bottom.
    double m_arcStart = 225;
    LONG m_scaleMargin = 16;
    bool m_labelsVisible = true;
    OLE_COLOR m_scaleColor = 0;
    // Width of the arc and the minor ticks; major ticks are drawn 1 wider.
    LONG m_scaleLineWidth = 1;
    bool m_minorVisible = true;
    // Ticks between two major ones: 4 of them make steps of a fifth of an interval.
    LONG m_minorCount = 4;
    LONG m_majorLength = 9;
    CComPtr<IFont> m_labelFont;
    OLE_COLOR m_labelColor = 0;
    LONG m_labelMargin = 6;
    LONG m_labelDecimals = 0;
    double m_min = 0;
    double m_max = 100;
    double m_position = 0;
    // Serves as the window's text; Paint does not draw it.
    std::wstring m_positionText;
    LONG m_rangeCount = 0;
    bool m_rangesVisible = false;
    // As COLORREF, with red in the lowest byte, these are green, yellow, red and blue.
    std::array<OLE_COLOR, kMaxRanges> m_rangeColors{0x00FF00, 0x00FFFF, 0x0000FF, 0xFF0000};
    // NaN: the range ends at PositionMax.
    std::array<double, kMaxRanges> m_rangeEnds{
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    // Reached from outside through CaptionAt; the constructor supplies their fonts, which have no
    // default here.
    std::array<Caption, 2> m_captions;
    bool m_offline = false;
    bool m_visible = true;
    // Resize also writes these while there is a window, but the getters then prefer the window's
    // own size.
    LONG m_width = 0; // before the window exists
    LONG m_height = 0;
};
