// The plot "iPlotLibrary.iPlotX": a line chart of channels over an x axis (numbers or a time of day)
// with a y axis of their own, a data view with grid lines, a legend and a title label.
//
// Axes: an axis shows Min to Min + Span (Max) with MajorCount intervals and MinorCount minor ticks
// in each; its labels are numbers (LabelDecimals places, -1: as many as the interval needs) or, with
// a LabelFormat such as "hh:nn:ss", the time of day of a value in days (an OLE date: hh hours, nn
// minutes, ss seconds). With Tracking on, an x axis follows its newest sample: when a sample lies
// beyond Max (or before Min), Min moves so that it is the right end. The y axes stand side by side
// left of the data view, each in its own colours; a hidden axis takes no room. A channel draws its
// samples as a line against the y axis named by its YAxisName (the first one when none has that
// name); AddYNow puts a sample at the current time of the platform's clock, as an OLE date. A
// paint draws the samples that can reach the data view, and where more than two samples follow
// one another in one pixel column, the line (and the markers) go through the lowest and the
// highest of them: the same extent at that scale, at a cost that the number of samples kept does
// not change.
//
// What the charts set on the plot, and the property each setting is here (the trend chart first,
// then the table chart where it differs):
//
// clang-format off
// | setting                                              | property                           |
// |------------------------------------------------------|------------------------------------|
// | plot: one switch off                                 | FrameVisible (a sunken frame)      |
// | plot: the colour                                     | BackColor                          |
// | table chart, plot: one more switch on                | AntiAliasing (smooth lines)        |
// | x axis: a setting 3                                  | MajorCount                         |
// | x axis: the label format "hh:nn:ss"                  | LabelFormat                        |
// | x axis: minimum 0.0                                  | Min                                |
// | x axis: one switch on (and again on restore)         | Tracking                           |
// | x axis: a second setting 3                           | MinorCount                         |
// | x axis: its two colours                              | LineColor, LabelColor              |
// | x axis: one more switch off; y axis: one switch off  | TitleVisible                       |
// | restore: one setting 0                               | Min (Tracking then takes it to the newest sample) |
// | table chart axes: six settings 0                     | Tracking, Reverse, MinorCount, LabelDecimals, MinorTickLength, InnerMargin |
// | table chart axes: one switch on, the text "%"        | TitleVisible, Title                |
// | third collection, first object: the grey colour      | DataView(0).GridColor              |
// | its two settings 2                                   | DataView(0).GridLineStyle (2: dotted), DataView(0).BorderWidth |
// | its two switches on                                  | DataView(0).GridVisible, DataView(0).BorderVisible |
// | its switches off, on, off, off (trend chart)         | DataView(0).MinorGridVisible, GridYVisible, GradientVisible, ShadowVisible |
// | its switch on and two off (table chart)              | DataView(0).GridVisible, GradientVisible, ShadowVisible |
// | its text "531"                                       | DataView(0).GridReferenceName: the y axis the horizontal grid follows |
// | two more collections, first objects: one switch off  | Legend(0).Visible, Label(0).Visible |
// | two plot operations                                  | ClearAllData, Repaint              |
// | channel: switch off, value 2, switch on, switch off  | MarkersVisible, LineWidth, LineVisible, StepLines |
// clang-format on
//
// Out-of-range values fail with E_INVALIDARG and change nothing: an index that does not exist, a
// span of 0 or less, a count outside 1 to 100 (MinorCount 0 to 100), a line width outside 1 to 10,
// a value that is not a finite number, a colour that is no OLE colour, an unknown label format.
//
// Late binding: the plot answers "Channel" (property, one index argument, the channel as IDispatch);
// a channel answers "AddYNow" (one number) and "AddXY" (two numbers).
#pragma once

#include "platform/ui/OleFont.h"

struct IiPlotAxisX : IDispatch {
    PLATFORM_INTERFACE_ID("6E2B61A1-0F57-4E73-9A54-1B7C0D6E2A01")
    virtual HRESULT get_Min(double* value) = 0;
    virtual HRESULT put_Min(double value) = 0;
    virtual HRESULT get_Span(double* value) = 0;
    virtual HRESULT put_Span(double value) = 0;
    // Min + Span.
    virtual HRESULT get_Max(double* value) = 0;
    virtual HRESULT get_Name(BSTR* value) = 0;
    virtual HRESULT put_Name(BSTR value) = 0;
    virtual HRESULT get_Title(BSTR* value) = 0;
    virtual HRESULT put_Title(BSTR value) = 0;
    virtual HRESULT get_TitleVisible(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_TitleVisible(VARIANT_BOOL value) = 0;
    virtual HRESULT get_LabelFormat(BSTR* value) = 0;
    virtual HRESULT put_LabelFormat(BSTR value) = 0;
    virtual HRESULT get_LabelDecimals(LONG* value) = 0;
    virtual HRESULT put_LabelDecimals(LONG value) = 0;
    virtual HRESULT get_Visible(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_Visible(VARIANT_BOOL value) = 0;
    virtual HRESULT get_LineColor(OLE_COLOR* value) = 0;
    virtual HRESULT put_LineColor(OLE_COLOR value) = 0;
    virtual HRESULT get_LabelColor(OLE_COLOR* value) = 0;
    virtual HRESULT put_LabelColor(OLE_COLOR value) = 0;
    virtual HRESULT get_Tracking(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_Tracking(VARIANT_BOOL value) = 0;
    virtual HRESULT get_Reverse(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_Reverse(VARIANT_BOOL value) = 0;
    virtual HRESULT get_MajorCount(LONG* value) = 0;
    virtual HRESULT put_MajorCount(LONG value) = 0;
    virtual HRESULT get_MinorCount(LONG* value) = 0;
    virtual HRESULT put_MinorCount(LONG value) = 0;
    // Pixels; a minor tick of 0 is not drawn.
    virtual HRESULT get_MinorTickLength(LONG* value) = 0;
    virtual HRESULT put_MinorTickLength(LONG value) = 0;
    // Pixels between the axis line and the data view.
    virtual HRESULT get_InnerMargin(LONG* value) = 0;
    virtual HRESULT put_InnerMargin(LONG value) = 0;
};

struct IiPlotChannelX : IDispatch {
    PLATFORM_INTERFACE_ID("6E2B61A1-0F57-4E73-9A54-1B7C0D6E2A02")
    virtual HRESULT get_Color(OLE_COLOR* value) = 0;
    virtual HRESULT put_Color(OLE_COLOR value) = 0;
    virtual HRESULT get_Name(BSTR* value) = 0;
    virtual HRESULT put_Name(BSTR value) = 0;
    // The text of the channel in the legend.
    virtual HRESULT get_TitleText(BSTR* value) = 0;
    virtual HRESULT put_TitleText(BSTR value) = 0;
    virtual HRESULT get_Visible(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_Visible(VARIANT_BOOL value) = 0;
    virtual HRESULT get_YAxisName(BSTR* value) = 0;
    virtual HRESULT put_YAxisName(BSTR value) = 0;
    virtual HRESULT get_MarkersVisible(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_MarkersVisible(VARIANT_BOOL value) = 0;
    virtual HRESULT get_LineWidth(LONG* value) = 0;
    virtual HRESULT put_LineWidth(LONG value) = 0;
    virtual HRESULT get_LineVisible(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_LineVisible(VARIANT_BOOL value) = 0;
    // Lines in steps (each sample's value held to the next) instead of straight.
    virtual HRESULT get_StepLines(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_StepLines(VARIANT_BOOL value) = 0;
    virtual HRESULT AddYNow(double y) = 0;
    virtual HRESULT AddXY(double x, double y) = 0;
    virtual HRESULT get_Count(LONG* value) = 0;
    virtual HRESULT GetX(LONG index, double* value) = 0;
    virtual HRESULT GetY(LONG index, double* value) = 0;
    virtual HRESULT Clear() = 0;
    // The most samples the channel keeps (0, the start: no limit); a sample beyond it drops the
    // oldest, and a smaller limit drops the oldest at once. A negative limit fails with E_INVALIDARG.
    virtual HRESULT get_Capacity(LONG* value) = 0;
    virtual HRESULT put_Capacity(LONG value) = 0;
};

struct IiPlotDataViewX : IDispatch {
    PLATFORM_INTERFACE_ID("6E2B61A1-0F57-4E73-9A54-1B7C0D6E2A03")
    virtual HRESULT get_GridColor(OLE_COLOR* value) = 0;
    virtual HRESULT put_GridColor(OLE_COLOR value) = 0;
    // 0 solid, 1 dashed, 2 dotted.
    virtual HRESULT get_GridLineStyle(LONG* value) = 0;
    virtual HRESULT put_GridLineStyle(LONG value) = 0;
    virtual HRESULT get_BorderWidth(LONG* value) = 0;
    virtual HRESULT put_BorderWidth(LONG value) = 0;
    virtual HRESULT get_GridVisible(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_GridVisible(VARIANT_BOOL value) = 0;
    virtual HRESULT get_BorderVisible(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_BorderVisible(VARIANT_BOOL value) = 0;
    // Vertical lines at the x axis's major ticks, horizontal ones at the reference y axis's.
    virtual HRESULT get_GridXVisible(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_GridXVisible(VARIANT_BOOL value) = 0;
    virtual HRESULT get_GridYVisible(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_GridYVisible(VARIANT_BOOL value) = 0;
    virtual HRESULT get_MinorGridVisible(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_MinorGridVisible(VARIANT_BOOL value) = 0;
    // A ground shading from BackColor at the top to white at the bottom.
    virtual HRESULT get_GradientVisible(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_GradientVisible(VARIANT_BOOL value) = 0;
    // A grey shadow right of and below the data view.
    virtual HRESULT get_ShadowVisible(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_ShadowVisible(VARIANT_BOOL value) = 0;
    virtual HRESULT get_GridReferenceName(BSTR* value) = 0;
    virtual HRESULT put_GridReferenceName(BSTR value) = 0;
    // Where the data view lies in the plot's window now, in pixels (right and bottom excluded).
    virtual HRESULT GetBounds(LONG* left, LONG* top, LONG* right, LONG* bottom) = 0;
};

struct IiPlotLegendX : IDispatch {
    PLATFORM_INTERFACE_ID("6E2B61A1-0F57-4E73-9A54-1B7C0D6E2A04")
    virtual HRESULT get_Visible(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_Visible(VARIANT_BOOL value) = 0;
};

struct IiPlotLabelX : IDispatch {
    PLATFORM_INTERFACE_ID("6E2B61A1-0F57-4E73-9A54-1B7C0D6E2A05")
    virtual HRESULT get_Visible(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_Visible(VARIANT_BOOL value) = 0;
    virtual HRESULT get_Text(BSTR* value) = 0;
    virtual HRESULT put_Text(BSTR value) = 0;
};

struct IiPlotX : IDispatch {
    PLATFORM_INTERFACE_ID("6E2B61A1-0F57-4E73-9A54-1B7C0D6E2A00")
    // A new channel or y axis; index receives its index.
    virtual HRESULT AddChannel(LONG* index) = 0;
    virtual HRESULT AddYAxis(LONG* index) = 0;
    virtual HRESULT get_ChannelCount(LONG* value) = 0;
    virtual HRESULT get_YAxisCount(LONG* value) = 0;
    virtual HRESULT get_Channel(LONG index, IiPlotChannelX** channel) = 0;
    virtual HRESULT get_XAxis(LONG index, IiPlotAxisX** axis) = 0;
    virtual HRESULT get_YAxis(LONG index, IiPlotAxisX** axis) = 0;
    virtual HRESULT get_DataView(LONG index, IiPlotDataViewX** view) = 0;
    virtual HRESULT get_Legend(LONG index, IiPlotLegendX** legend) = 0;
    virtual HRESULT get_Label(LONG index, IiPlotLabelX** label) = 0;
    // -1 when no channel has the name.
    virtual HRESULT IndexOfChannelName(BSTR name, LONG* index) = 0;
    // E_INVALIDARG when none has the name.
    virtual HRESULT get_ChannelByName(BSTR name, IiPlotChannelX** channel) = 0;
    virtual HRESULT get_YAxisByName(BSTR name, IiPlotAxisX** axis) = 0;
    // Every channel's samples.
    virtual HRESULT ClearAllData() = 0;
    virtual HRESULT Repaint() = 0;
    virtual HRESULT get_BackColor(OLE_COLOR* value) = 0;
    virtual HRESULT put_BackColor(OLE_COLOR value) = 0;
    virtual HRESULT get_FrameVisible(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_FrameVisible(VARIANT_BOOL value) = 0;
    virtual HRESULT get_AntiAliasing(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_AntiAliasing(VARIANT_BOOL value) = 0;
};

inline constexpr IID IID_IiPlotX = IiPlotX::iid_;
inline constexpr IID IID_IiPlotAxisX = IiPlotAxisX::iid_;
inline constexpr IID IID_IiPlotChannelX = IiPlotChannelX::iid_;
inline constexpr IID IID_IiPlotDataViewX = IiPlotDataViewX::iid_;
inline constexpr IID IID_IiPlotLegendX = IiPlotLegendX::iid_;
inline constexpr IID IID_IiPlotLabelX = IiPlotLabelX::iid_;
inline constexpr CLSID CLSID_iPlotX = ::platform::make_guid("6E2B61A1-0F57-4E73-9A54-1B7C0D6E2AFF");
inline const wchar_t* const kPlotProgId = L"iPlotLibrary.iPlotX";

// The dispatch ids of the late-bound members.
constexpr DISPID DISPID_PLOT_CHANNEL = 1;
constexpr DISPID DISPID_CHANNEL_ADDYNOW = 1;
constexpr DISPID DISPID_CHANNEL_ADDXY = 2;
