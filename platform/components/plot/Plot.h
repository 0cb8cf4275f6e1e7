// The plot component of "iPlotLibrary" (its drawing and the roles of its properties:
// platform/components/PlotX.h): the plot and its axes, channels, data view, legend and label as
// COM objects of their own; a part outlives its plot, and then changes only itself.
#pragma once

#include "platform/com/ComModule.h"
#include "platform/components/PlotX.h"
#include "platform/components/base/HostedComponent.h"
#include "platform/components/plot/ChannelSamples.h"

#include <vector>

// Declares a plot as a COM object with a window of its own, and the smaller COM objects that hold
// its settings and samples. The plot owns its parts through counted pointers, while each part
// points back with a bare pointer that is cleared when the plot goes. Clients change a part
// through its interface, and the plot can read the part's public fields directly. In the other
// direction, parts reach the plot through PartChanged, XAxisOf and DataViewBounds. Where things
// lie is worked out from the client area as a Layout and is not kept in the parts.
class CPlot;

// What the parts of a plot share: the plot they belong to (null once it has gone).
class PlotPart {
public:
    // Only clears the pointer; there is no reference to release. It has to run before the plot's
    // memory goes, because a client may still hold the part and call it afterwards.
    void Detach() { m_plot = nullptr; }

protected:
    // Stores the plot without AddRef. A counted pointer here would form a cycle with the plot's
    // CComPtr members, and neither side would ever be freed.
    explicit PlotPart(CPlot* plot) : m_plot(plot) {}
    void Changed();
    // Can become null between any two calls from a client, so test it before each use.
    CPlot* m_plot;
    // Lives as long as the part, not the plot, so a part that outlives its plot still holds its
    // own lock.
    platform::ModuleLock m_lock;
};

// Serves for both x and y axes; which one it is depends on the plot's list that holds it. Writing
// a public field directly bypasses the put_ methods and whatever they do besides storing.
class CPlotAxis : public platform::ComObject<IiPlotAxisX>, public PlotPart {
public:
    CPlotAxis(CPlot* plot, std::wstring name);

    HRESULT get_Min(double* value) override;
    HRESULT put_Min(double value) override;
    HRESULT get_Span(double* value) override;
    HRESULT put_Span(double value) override;
    // No maximum is stored and there is no setter: the upper end follows from min and span. The
    // defaults 0 and 100 give 100, and moving min to 20 with the same span gives 120.
    HRESULT get_Max(double* value) override;
    // By COM convention the caller owns the returned string and frees it with SysFreeString, so it
    // has to be a fresh BSTR and not the field's own buffer.
    HRESULT get_Name(BSTR* value) override;
    // In COM a null BSTR means an empty string, but a std::wstring must not be built from a null
    // pointer, so that case needs its own handling.
    HRESULT put_Name(BSTR value) override;
    HRESULT get_Title(BSTR* value) override;
    HRESULT put_Title(BSTR value) override;
    // VARIANT_TRUE is -1, not 1, so the bool field has to be converted in both directions rather
    // than copied.
    HRESULT get_TitleVisible(VARIANT_BOOL* value) override;
    HRESULT put_TitleVisible(VARIANT_BOOL value) override;
    HRESULT get_LabelFormat(BSTR* value) override;
    HRESULT put_LabelFormat(BSTR value) override;
    HRESULT get_LabelDecimals(LONG* value) override;
    HRESULT put_LabelDecimals(LONG value) override;
    HRESULT get_Visible(VARIANT_BOOL* value) override;
    HRESULT put_Visible(VARIANT_BOOL value) override;
    HRESULT get_LineColor(OLE_COLOR* value) override;
    HRESULT put_LineColor(OLE_COLOR value) override;
    HRESULT get_LabelColor(OLE_COLOR* value) override;
    HRESULT put_LabelColor(OLE_COLOR value) override;
    HRESULT get_Tracking(VARIANT_BOOL* value) override;
    HRESULT put_Tracking(VARIANT_BOOL value) override;
    HRESULT get_Reverse(VARIANT_BOOL* value) override;
    HRESULT put_Reverse(VARIANT_BOOL value) override;
    HRESULT get_MajorCount(LONG* value) override;
    HRESULT put_MajorCount(LONG value) override;
    HRESULT get_MinorCount(LONG* value) override;
    HRESULT put_MinorCount(LONG value) override;
    HRESULT get_MinorTickLength(LONG* value) override;
    HRESULT put_MinorTickLength(LONG value) override;
    HRESULT get_InnerMargin(LONG* value) override;
    HRESULT put_InnerMargin(LONG value) override;

    // For the plot.
    double min = 0;
    double span = 100;
    std::wstring name;
    std::wstring title;
    bool titleVisible = true;
    std::wstring labelFormat;
    // The starting value is no possible number of digits, so it needs a case of its own before it
    // is used as a precision.
    LONG labelDecimals = -1;
    bool visible = true;
    // An OLE_COLOR is either a plain 0x00BBGGRR value, where 0 is black, or a system colour index
    // with the high bit set. The second kind must be translated before GDI can use it.
    OLE_COLOR lineColor = 0;
    OLE_COLOR labelColor = 0;
    bool tracking = false;
    bool reverse = false;
    LONG majorCount = 5;
    LONG minorCount = 1;
    LONG minorTickLength = 3;
    LONG innerMargin = 0;
    // The text of a value on this axis.
    std::wstring Label(double value) const;
    // A sample at x came: a tracking axis moves so that it is in view.
    void Follow(double x);

protected:
    // The void* carries no type, so the pointer must already be cast to the interface that iid
    // names; the caller cannot adjust it later.
    void* FindBaseInterface(REFIID iid) override;
};

class CPlotChannel : public platform::ComObject<IiPlotChannelX>, public PlotPart {
public:
    CPlotChannel(CPlot* plot, std::wstring name, OLE_COLOR color);

    HRESULT get_Color(OLE_COLOR* value) override;
    HRESULT put_Color(OLE_COLOR value) override;
    HRESULT get_Name(BSTR* value) override;
    HRESULT put_Name(BSTR value) override;
    HRESULT get_TitleText(BSTR* value) override;
    HRESULT put_TitleText(BSTR value) override;
    HRESULT get_Visible(VARIANT_BOOL* value) override;
    HRESULT put_Visible(VARIANT_BOOL value) override;
    HRESULT get_YAxisName(BSTR* value) override;
    HRESULT put_YAxisName(BSTR value) override;
    HRESULT get_MarkersVisible(VARIANT_BOOL* value) override;
    HRESULT put_MarkersVisible(VARIANT_BOOL value) override;
    HRESULT get_LineWidth(LONG* value) override;
    HRESULT put_LineWidth(LONG value) override;
    HRESULT get_LineVisible(VARIANT_BOOL* value) override;
    HRESULT put_LineVisible(VARIANT_BOOL value) override;
    HRESULT get_StepLines(VARIANT_BOOL* value) override;
    HRESULT put_StepLines(VARIANT_BOOL value) override;
    // Gets no x from the caller, unlike AddXY, so the channel has to supply one itself.
    HRESULT AddYNow(double y) override;
    HRESULT AddXY(double x, double y) override;
    HRESULT get_Count(LONG* value) override;
    HRESULT GetX(LONG index, double* value) override;
    HRESULT GetY(LONG index, double* value) override;
    HRESULT Clear() override;
    HRESULT get_Capacity(LONG* value) override;
    HRESULT put_Capacity(LONG value) override;
    // Late binding: "AddYNow" and "AddXY".
    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    // DISPPARAMS holds its arguments in reverse order: for AddXY(x, y), rgvarg[0] is y and
    // rgvarg[1] is x. The ids handled here must be the ones GetIDsOfNames gives out.
    HRESULT Invoke(DISPID dispid, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argumentError) override;

    // Has no default here, unlike the flags below, so the constructor must set it or its value is
    // indeterminate.
    OLE_COLOR color;
    std::wstring name;
    std::wstring title;
    bool visible = true;
    // Refers to the axis by name, not by pointer. It keeps no axis alive, and a new name on the
    // axis does not change this string by itself.
    std::wstring yAxisName;
    bool markersVisible = false;
    LONG lineWidth = 1;
    bool lineVisible = true;
    bool stepLines = false;
    // Held by value, so the samples last as long as the channel, even after the plot has gone.
    platform::components::ChannelSamples samples;
    // Setting this field alone leaves the samples as they are; code that changes it has to deal
    // with them too.
    LONG capacity = 0;

protected:
    void* FindBaseInterface(REFIID iid) override;
};

class CPlotDataView : public platform::ComObject<IiPlotDataViewX>, public PlotPart {
public:
    explicit CPlotDataView(CPlot* plot) : PlotPart(plot) {}

    HRESULT get_GridColor(OLE_COLOR* value) override;
    HRESULT put_GridColor(OLE_COLOR value) override;
    HRESULT get_GridLineStyle(LONG* value) override;
    HRESULT put_GridLineStyle(LONG value) override;
    HRESULT get_BorderWidth(LONG* value) override;
    HRESULT put_BorderWidth(LONG value) override;
    HRESULT get_GridVisible(VARIANT_BOOL* value) override;
    HRESULT put_GridVisible(VARIANT_BOOL value) override;
    HRESULT get_BorderVisible(VARIANT_BOOL* value) override;
    HRESULT put_BorderVisible(VARIANT_BOOL value) override;
    HRESULT get_GridXVisible(VARIANT_BOOL* value) override;
    HRESULT put_GridXVisible(VARIANT_BOOL value) override;
    HRESULT get_GridYVisible(VARIANT_BOOL* value) override;
    HRESULT put_GridYVisible(VARIANT_BOOL value) override;
    HRESULT get_MinorGridVisible(VARIANT_BOOL* value) override;
    HRESULT put_MinorGridVisible(VARIANT_BOOL value) override;
    HRESULT get_GradientVisible(VARIANT_BOOL* value) override;
    HRESULT put_GradientVisible(VARIANT_BOOL value) override;
    HRESULT get_ShadowVisible(VARIANT_BOOL* value) override;
    HRESULT put_ShadowVisible(VARIANT_BOOL value) override;
    HRESULT get_GridReferenceName(BSTR* value) override;
    HRESULT put_GridReferenceName(BSTR value) override;
    // The view stores no rectangle. Its place depends on the plot's window, so without a plot
    // there are no bounds to give.
    HRESULT GetBounds(LONG* left, LONG* top, LONG* right, LONG* bottom) override;

    // Light grey; all three bytes are equal, so the red and blue order makes no difference.
    OLE_COLOR gridColor = 0xC0C0C0;
    LONG gridLineStyle = 0;
    LONG borderWidth = 1;
    bool gridVisible = true;
    bool borderVisible = true;
    bool gridXVisible = true;
    bool gridYVisible = true;
    bool minorGridVisible = false;
    bool gradientVisible = false;
    bool shadowVisible = false;
    std::wstring gridReferenceName;

protected:
    void* FindBaseInterface(REFIID iid) override;
};

// Holds only whether the legend shows; its rectangle is in the plot's Layout.
class CPlotLegend : public platform::ComObject<IiPlotLegendX>, public PlotPart {
public:
    explicit CPlotLegend(CPlot* plot) : PlotPart(plot) {}
    HRESULT get_Visible(VARIANT_BOOL* value) override;
    HRESULT put_Visible(VARIANT_BOOL value) override;
    bool visible = true;

protected:
    void* FindBaseInterface(REFIID iid) override;
};

class CPlotLabel : public platform::ComObject<IiPlotLabelX>, public PlotPart {
public:
    explicit CPlotLabel(CPlot* plot) : PlotPart(plot) {}
    HRESULT get_Visible(VARIANT_BOOL* value) override;
    HRESULT put_Visible(VARIANT_BOOL value) override;
    HRESULT get_Text(BSTR* value) override;
    HRESULT put_Text(BSTR value) override;
    bool visible = true;
    std::wstring text;

protected:
    void* FindBaseInterface(REFIID iid) override;
};

// HostedComponent is a private base, so its window functions are reached from outside only through
// the IHostedComponent methods that forward to them.
class CPlot : public platform::AggregatableComObject<IiPlotX, IHostedComponent, IPersistPropertyBag>,
              private platform::components::HostedComponent {
public:
    CPlot();
    // The CComPtr members release the parts after the destructor's body has run, so the body is
    // the last place where parts that clients still hold can be detached.
    ~CPlot() override;

    // IiPlotX
    HRESULT AddChannel(LONG* index) override;
    HRESULT AddYAxis(LONG* index) override;
    HRESULT get_ChannelCount(LONG* value) override;
    HRESULT get_YAxisCount(LONG* value) override;
    // COM rules give the caller a counted reference of its own, which is how a channel can outlive
    // the plot.
    HRESULT get_Channel(LONG index, IiPlotChannelX** channel) override;
    HRESULT get_XAxis(LONG index, IiPlotAxisX** axis) override;
    HRESULT get_YAxis(LONG index, IiPlotAxisX** axis) override;
    // Takes an index although the plot holds a single view; the same goes for the legend and the
    // label.
    HRESULT get_DataView(LONG index, IiPlotDataViewX** view) override;
    HRESULT get_Legend(LONG index, IiPlotLegendX** legend) override;
    HRESULT get_Label(LONG index, IiPlotLabelX** label) override;
    HRESULT IndexOfChannelName(BSTR name, LONG* index) override;
    HRESULT get_ChannelByName(BSTR name, IiPlotChannelX** channel) override;
    HRESULT get_YAxisByName(BSTR name, IiPlotAxisX** axis) override;
    HRESULT ClearAllData() override;
    HRESULT Repaint() override;
    HRESULT get_BackColor(OLE_COLOR* value) override;
    HRESULT put_BackColor(OLE_COLOR value) override;
    HRESULT get_FrameVisible(VARIANT_BOOL* value) override;
    HRESULT put_FrameVisible(VARIANT_BOOL value) override;
    HRESULT get_AntiAliasing(VARIANT_BOOL* value) override;
    HRESULT put_AntiAliasing(VARIANT_BOOL value) override;
    // Late binding: "Channel".
    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    // Channel takes an argument, so its index arrives in params and the object leaves through
    // result. The flags are a bit mask: automation callers may set method and property-get
    // together.
    HRESULT Invoke(DISPID dispid, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argumentError) override;

    // IHostedComponent
    HRESULT CreateComponentWindow(HWND host, HWND* window) override { return CreateWindowIn(host, window); }
    HRESULT GetComponentWindow(HWND* window) override { return WindowOf(window); }
    HRESULT CloseComponent() override { return Close(); }

    // IPersistPropertyBag
    HRESULT GetClassID(CLSID* clsid) override;
    // Nothing is left to do, as the defaults come from the field initialisers and the constructor.
    // A container calls either this or Load.
    HRESULT InitNew() override { return S_OK; }
    HRESULT Load(IPropertyBag* bag, IErrorLog* log) override;
    // Properties can be loaded but not written back, so changes made at run time are not persisted
    // through this interface.
    HRESULT Save(IPropertyBag*, BOOL, BOOL) override { return E_NOTIMPL; }

    // For the parts.
    void PartChanged() { Changed(); }
    // Needs at least one x axis, since front() on an empty vector is undefined. The interface has
    // no call to add one. The pointer is borrowed, without AddRef.
    CPlotAxis* XAxisOf() { return m_xAxes.front(); }
    // The data view in the window's client area.
    RECT DataViewBounds() const;

protected:
    // IPersist is reached only by way of IPersistPropertyBag. With several interface bases their
    // addresses differ, so the cast has to go through the right one.
    void* FindBaseInterface(REFIID iid) override;

private:
    // Returned by value and kept in no member, so a changed size or property cannot leave an
    // outdated rectangle behind.
    struct Layout {
        RECT title{};
        RECT legend{};
        RECT view{};
        // Hidden axes keep their slot so that indexes match m_yAxes: visible, hidden, visible
        // gives an x, -1, an x.
        std::vector<int> axisRight; // per y axis: the x of its line (visible ones), else -1
        int xAxisTop = 0;
    };
    Layout Arrange(const RECT& client) const;
    CPlotAxis* YAxisNamed(const std::wstring& name) const;
    void Paint(HDC dc, const RECT& client) override;

    // Growing these vectors moves the smart pointers, not the objects, so plain pointers to parts
    // stay valid when another is added.
    std::vector<CComPtr<CPlotAxis>> m_xAxes;
    std::vector<CComPtr<CPlotAxis>> m_yAxes;
    std::vector<CComPtr<CPlotChannel>> m_channels;
    CComPtr<CPlotDataView> m_view;
    CComPtr<CPlotLegend> m_legend;
    CComPtr<CPlotLabel> m_label;
    OLE_COLOR m_backColor = 0xFFFFFF;
    bool m_frameVisible = true;
    bool m_antiAliasing = true;
};
