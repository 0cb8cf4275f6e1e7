// The plot: the title label, the y axes side by side on the left, the x axis below, the data view
// with its grid, the channels' lines clipped to it, and the legend on the right.
#include "platform/components/plot/Plot.h"

#include "platform/win32/Clock.h"
#include "platform/win32/LocalTime.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>

using namespace platform::components;

namespace {

// OLE colours are laid out 0x00BBGGRR, so the first entry is red and the second blue. AddChannel
// cycles through the six by index: channel 6 gets entry 0, red, again.
const OLE_COLOR kChannelColors[] = {0x0000FF, 0xFF0000, 0x008000, 0x800080, 0x008080, 0x000080};

// Compares without regard to case, as IDispatch names are matched. The loop stops at the end of
// the shorter text, so the final test must find both ended: AddXY against AddXYZ stops at 5 with Z
// left over and fails.
bool SameName(const std::wstring& a, const wchar_t* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return i == a.size() && !b[i];
}

// A label format: empty (numbers) or the time tokens hh, nn, ss with separators between them.
bool ValidFormat(const std::wstring& format)
{
    // Tokens are consumed two characters at a time and are case-sensitive. hh:nn passes as token,
    // separator, token; h:nn fails at its first character, because a lone h is neither. Label
    // relies on this check, since it copies whatever isn't a token straight into the text.
    for (std::size_t i = 0; i < format.size();) {
        if (format.compare(i, 2, L"hh") == 0 || format.compare(i, 2, L"nn") == 0 || format.compare(i, 2, L"ss") == 0) {
            i += 2;
        } else if (format[i] == L':' || format[i] == L'.' || format[i] == L' ' || format[i] == L'-' ||
                   format[i] == L'/') {
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

COLORREF Color(OLE_COLOR color)
{
    COLORREF c = 0;
    ToColor(color, c);
    return c;
}

template <class T> HRESULT GetValue(const T& field, T* out)
{
    if (!out)
        return E_POINTER;
    *out = field;
    return S_OK;
}

// Flags are kept as bool and need their own getter, because COM's true is -1 (VARIANT_TRUE) and
// not 1.
HRESULT GetFlag(bool field, VARIANT_BOOL* out)
{
    if (!out)
        return E_POINTER;
    *out = ToVariantBool(field);
    return S_OK;
}

// A numeric argument of a late-bound call.
HRESULT NumberArgument(const VARIANT& arg, double& value)
{
    // The conversion goes into a separate variant, so the caller's argument stays as it was. A
    // script may pass an integer or numeric text; a VT_R8 holds no resource, so nothing has to be
    // cleared afterwards.
    VARIANT converted;
    VariantInit(&converted);
    const HRESULT hr = VariantChangeType(&converted, &arg, 0, VT_R8);
    if (FAILED(hr))
        return DISP_E_TYPEMISMATCH;
    value = converted.dblVal;
    return S_OK;
}

} // namespace

// The parts' setters end here after storing their value. A part whose m_plot is null still keeps
// the new value but has no plot to tell.
void PlotPart::Changed()
{
    if (m_plot)
        m_plot->PartChanged();
}

// ---- axis

CPlotAxis::CPlotAxis(CPlot* plot, std::wstring axisName) : PlotPart(plot), name(std::move(axisName)) {}

void* CPlotAxis::FindBaseInterface(REFIID iid)
{
    return IsEqualIID(iid, IID_IDispatch) ? static_cast<IiPlotAxisX*>(this) : nullptr;
}

HRESULT CPlotAxis::get_Min(double* value)
{
    return GetValue(min, value);
}

// Moves the whole visible range, since the upper end is derived: with span 50, setting min from 0
// to 10 turns 0..50 into 10..60.
HRESULT CPlotAxis::put_Min(double value)
{
    if (!IsFinite(value))
        return E_INVALIDARG;
    min = value;
    Changed();
    return S_OK;
}

HRESULT CPlotAxis::get_Span(double* value)
{
    return GetValue(span, value);
}

// The span must stay above zero: Label takes the logarithm of span over majorCount, and the range
// is spread over the view's pixels.
HRESULT CPlotAxis::put_Span(double value)
{
    if (!IsFinite(value) || value <= 0)
        return E_INVALIDARG;
    span = value;
    Changed();
    return S_OK;
}

HRESULT CPlotAxis::get_Max(double* value)
{
    if (!value)
        return E_POINTER;
    *value = min + span;
    return S_OK;
}

HRESULT CPlotAxis::get_Name(BSTR* value)
{
    return GiveText(name, value);
}

HRESULT CPlotAxis::put_Name(BSTR value)
{
    name = TextOf(value);
    Changed();
    return S_OK;
}

HRESULT CPlotAxis::get_Title(BSTR* value)
{
    return GiveText(title, value);
}

HRESULT CPlotAxis::put_Title(BSTR value)
{
    title = TextOf(value);
    Changed();
    return S_OK;
}

HRESULT CPlotAxis::get_TitleVisible(VARIANT_BOOL* value)
{
    return GetFlag(titleVisible, value);
}

HRESULT CPlotAxis::put_TitleVisible(VARIANT_BOOL value)
{
    titleVisible = value != VARIANT_FALSE;
    Changed();
    return S_OK;
}

HRESULT CPlotAxis::get_LabelFormat(BSTR* value)
{
    return GiveText(labelFormat, value);
}

HRESULT CPlotAxis::put_LabelFormat(BSTR value)
{
    const std::wstring format = TextOf(value);
    if (!ValidFormat(format))
        return E_INVALIDARG;
    labelFormat = format;
    Changed();
    return S_OK;
}

HRESULT CPlotAxis::get_LabelDecimals(LONG* value)
{
    return GetValue(labelDecimals, value);
}

// -1 asks Label to choose the number of decimals from the tick distance; 0 to 15 fixes it.
HRESULT CPlotAxis::put_LabelDecimals(LONG value)
{
    if (value < -1 || value > 15)
        return E_INVALIDARG;
    labelDecimals = value;
    Changed();
    return S_OK;
}

HRESULT CPlotAxis::get_Visible(VARIANT_BOOL* value)
{
    return GetFlag(visible, value);
}

HRESULT CPlotAxis::put_Visible(VARIANT_BOOL value)
{
    visible = value != VARIANT_FALSE;
    Changed();
    return S_OK;
}

HRESULT CPlotAxis::get_LineColor(OLE_COLOR* value)
{
    return GetValue(lineColor, value);
}

HRESULT CPlotAxis::put_LineColor(OLE_COLOR value)
{
    COLORREF c;
    if (!ToColor(value, c))
        return E_INVALIDARG;
    lineColor = value;
    Changed();
    return S_OK;
}

HRESULT CPlotAxis::get_LabelColor(OLE_COLOR* value)
{
    return GetValue(labelColor, value);
}

HRESULT CPlotAxis::put_LabelColor(OLE_COLOR value)
{
    COLORREF c;
    if (!ToColor(value, c))
        return E_INVALIDARG;
    labelColor = value;
    Changed();
    return S_OK;
}

HRESULT CPlotAxis::get_Tracking(VARIANT_BOOL* value)
{
    return GetFlag(tracking, value);
}

HRESULT CPlotAxis::put_Tracking(VARIANT_BOOL value)
{
    tracking = value != VARIANT_FALSE;
    Changed();
    return S_OK;
}

HRESULT CPlotAxis::get_Reverse(VARIANT_BOOL* value)
{
    return GetFlag(reverse, value);
}

HRESULT CPlotAxis::put_Reverse(VARIANT_BOOL value)
{
    reverse = value != VARIANT_FALSE;
    Changed();
    return S_OK;
}

HRESULT CPlotAxis::get_MajorCount(LONG* value)
{
    return GetValue(majorCount, value);
}

// Counts the divisions, not the ticks: 5 gives six labelled values. It must be at least 1 because
// Label, Majors and Paint divide by it.
HRESULT CPlotAxis::put_MajorCount(LONG value)
{
    if (value < 1 || value > 100)
        return E_INVALIDARG;
    majorCount = value;
    Changed();
    return S_OK;
}

HRESULT CPlotAxis::get_MinorCount(LONG* value)
{
    return GetValue(minorCount, value);
}

// Counts the ticks or grid lines between two majors, so 4 splits a division into 5 parts.
HRESULT CPlotAxis::put_MinorCount(LONG value)
{
    if (value < 0 || value > 100)
        return E_INVALIDARG;
    minorCount = value;
    Changed();
    return S_OK;
}

HRESULT CPlotAxis::get_MinorTickLength(LONG* value)
{
    return GetValue(minorTickLength, value);
}

// Zero does more than shorten the ticks: Paint then leaves the minor ticks out of its loop. The
// minor grid lines depend on minorCount and stay.
HRESULT CPlotAxis::put_MinorTickLength(LONG value)
{
    if (value < 0 || value > 100)
        return E_INVALIDARG;
    minorTickLength = value;
    Changed();
    return S_OK;
}

HRESULT CPlotAxis::get_InnerMargin(LONG* value)
{
    return GetValue(innerMargin, value);
}

HRESULT CPlotAxis::put_InnerMargin(LONG value)
{
    if (value < 0 || value > 100)
        return E_INVALIDARG;
    innerMargin = value;
    Changed();
    return S_OK;
}

// Arrange measures this text and Paint draws it, so both must go through here or the labels won't
// fit the room kept for them.
std::wstring CPlotAxis::Label(double value) const
{
    wchar_t buffer[64];
    if (!labelFormat.empty()) {
        // The time of day of an OLE date, to the second.
        double day = value - std::floor(value);
        // floor leaves the fraction of the day, also for negative values. Rounding can reach
        // 86400, a full day, and the remainder folds it to midnight: 0.75 gives 64800 seconds,
        // 18:00:00, while 23:59:59.6 gives 86400 and shows 00:00:00.
        long seconds = std::lround(day * 86400.0) % 86400;
        if (seconds < 0)
            seconds += 86400;
        std::wstring text;
        for (std::size_t i = 0; i < labelFormat.size();) {
            const std::wstring token = labelFormat.substr(i, 2);
            int part = -1;
            if (token == L"hh")
                part = static_cast<int>(seconds / 3600);
            else if (token == L"nn")
                part = static_cast<int>(seconds / 60 % 60);
            else if (token == L"ss")
                part = static_cast<int>(seconds % 60);
            if (part >= 0) {
                std::swprintf(buffer, 64, L"%02d", part);
                text += buffer;
                i += 2;
            } else {
                text += labelFormat[i++];
            }
        }
        return text;
    }
    // Automatic decimals follow the distance between majors: span 0.1 over 5 divisions is a step
    // of 0.02, -log10 is about 1.7, rounded up to 2 decimals. A step of 1 or more gives whole
    // numbers, and 15 is the ceiling that put_LabelDecimals also sets.
    LONG decimals = labelDecimals;
    if (decimals < 0) {
        const double step = span / static_cast<double>(majorCount);
        decimals = step >= 1 ? 0 : std::min<LONG>(15, static_cast<LONG>(std::ceil(-std::log10(step))));
    }
    std::swprintf(buffer, 64, L"%.*f", static_cast<int>(decimals), value);
    // Rounding a small negative value can print a zero with a minus sign. Such text reads back as
    // 0, so the sign is skipped: -0.004 with 2 decimals becomes 0.00 instead of -0.00.
    if (buffer[0] == L'-' && std::wcstod(buffer, nullptr) == 0.0)
        return buffer + 1;
    return buffer;
}

// AddXY passes each accepted x here. A value inside the range, ends included, changes nothing;
// otherwise the range moves, keeping its span, so that x becomes the upper end. With 0..100, x =
// 120 gives 20..120, and x = -5 gives -105..-5.
void CPlotAxis::Follow(double x)
{
    if (!tracking || (x >= min && x <= min + span))
        return;
    min = x - span;
    Changed();
}

// ---- channel

CPlotChannel::CPlotChannel(CPlot* plot, std::wstring channelName, OLE_COLOR channelColor)
    : PlotPart(plot), color(channelColor), name(std::move(channelName))
{
}

void* CPlotChannel::FindBaseInterface(REFIID iid)
{
    return IsEqualIID(iid, IID_IDispatch) ? static_cast<IiPlotChannelX*>(this) : nullptr;
}

HRESULT CPlotChannel::get_Color(OLE_COLOR* value)
{
    return GetValue(color, value);
}

HRESULT CPlotChannel::put_Color(OLE_COLOR value)
{
    COLORREF c;
    if (!ToColor(value, c))
        return E_INVALIDARG;
    color = value;
    Changed();
    return S_OK;
}

HRESULT CPlotChannel::get_Name(BSTR* value)
{
    return GiveText(name, value);
}

HRESULT CPlotChannel::put_Name(BSTR value)
{
    name = TextOf(value);
    Changed();
    return S_OK;
}

HRESULT CPlotChannel::get_TitleText(BSTR* value)
{
    return GiveText(title, value);
}

HRESULT CPlotChannel::put_TitleText(BSTR value)
{
    title = TextOf(value);
    Changed();
    return S_OK;
}

HRESULT CPlotChannel::get_Visible(VARIANT_BOOL* value)
{
    return GetFlag(visible, value);
}

HRESULT CPlotChannel::put_Visible(VARIANT_BOOL value)
{
    visible = value != VARIANT_FALSE;
    Changed();
    return S_OK;
}

HRESULT CPlotChannel::get_YAxisName(BSTR* value)
{
    return GiveText(yAxisName, value);
}

// The name isn't checked against the axes. Paint looks it up each time and falls back to the first
// y axis, so a channel may name an axis before it exists, and renaming an axis can move its
// channels to the first one.
HRESULT CPlotChannel::put_YAxisName(BSTR value)
{
    yAxisName = TextOf(value);
    Changed();
    return S_OK;
}

HRESULT CPlotChannel::get_MarkersVisible(VARIANT_BOOL* value)
{
    return GetFlag(markersVisible, value);
}

HRESULT CPlotChannel::put_MarkersVisible(VARIANT_BOOL value)
{
    markersVisible = value != VARIANT_FALSE;
    Changed();
    return S_OK;
}

HRESULT CPlotChannel::get_LineWidth(LONG* value)
{
    return GetValue(lineWidth, value);
}

HRESULT CPlotChannel::put_LineWidth(LONG value)
{
    if (value < 1 || value > 10)
        return E_INVALIDARG;
    lineWidth = value;
    Changed();
    return S_OK;
}

HRESULT CPlotChannel::get_LineVisible(VARIANT_BOOL* value)
{
    return GetFlag(lineVisible, value);
}

HRESULT CPlotChannel::put_LineVisible(VARIANT_BOOL value)
{
    lineVisible = value != VARIANT_FALSE;
    Changed();
    return S_OK;
}

HRESULT CPlotChannel::get_StepLines(VARIANT_BOOL* value)
{
    return GetFlag(stepLines, value);
}

HRESULT CPlotChannel::put_StepLines(VARIANT_BOOL value)
{
    stepLines = value != VARIANT_FALSE;
    Changed();
    return S_OK;
}

HRESULT CPlotChannel::AddYNow(double y)
{
    // The current time of the platform's clock as a local OLE date (days since 1899-12-30).
    const double local = static_cast<double>(platform::GetUtcMilliseconds()) +
                         static_cast<double>(platform::GetLocalTimeWithOffset().utcOffsetMinutes) * 60000.0;
    // Dividing by 86400000 turns milliseconds into days, and 25569 is the OLE date of 1970-01-01.
    // An offset of 60 minutes adds 3600000 ms, or 1/24 of a day.
    return AddXY(local / 86400000.0 + 25569.0, y);
}

HRESULT CPlotChannel::AddXY(double x, double y)
{
    if (!IsFinite(x) || !IsFinite(y))
        return E_INVALIDARG;
    samples.Add(x, y);
    // Follow comes before Changed so that the closing notice covers both the new sample and the
    // moved range. A channel without a plot still stores its samples.
    if (m_plot)
        m_plot->XAxisOf()->Follow(x);
    Changed();
    return S_OK;
}

HRESULT CPlotChannel::get_Count(LONG* value)
{
    if (!value)
        return E_POINTER;
    *value = static_cast<LONG>(samples.Size());
    return S_OK;
}

HRESULT CPlotChannel::GetX(LONG index, double* value)
{
    // The sign is tested first, since a negative index would turn into a huge one when cast to
    // size_t. Valid indices run from 0 to Count - 1.
    if (index < 0 || static_cast<std::size_t>(index) >= samples.Size())
        return E_INVALIDARG;
    return GetValue(samples.X(static_cast<std::size_t>(index)), value);
}

HRESULT CPlotChannel::GetY(LONG index, double* value)
{
    if (index < 0 || static_cast<std::size_t>(index) >= samples.Size())
        return E_INVALIDARG;
    return GetValue(samples.Y(static_cast<std::size_t>(index)), value);
}

HRESULT CPlotChannel::get_Capacity(LONG* value)
{
    if (!value)
        return E_POINTER;
    *value = capacity;
    return S_OK;
}

HRESULT CPlotChannel::put_Capacity(LONG value)
{
    if (value < 0)
        return E_INVALIDARG;
    capacity = value;
    samples.SetCapacity(static_cast<std::size_t>(value));
    Changed();
    return S_OK;
}

HRESULT CPlotChannel::Clear()
{
    samples.Clear();
    Changed();
    return S_OK;
}

// Late binding: a script's plot.Channel(0).AddXY(1, 2) gets the channel from CPlot's Invoke, asks
// this method for the id of AddXY and passes that id to Invoke below. Two methods are reachable by
// name; the other members need the typed interface.
HRESULT CPlotChannel::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    if (!names || !ids || count == 0)
        return E_POINTER;
    for (UINT i = 0; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    if (!names[0])
        return DISP_E_UNKNOWNNAME;
    if (SameName(L"AddYNow", names[0]))
        ids[0] = DISPID_CHANNEL_ADDYNOW;
    else if (SameName(L"AddXY", names[0]))
        ids[0] = DISPID_CHANNEL_ADDXY;
    // Further names would be those of named arguments, which Invoke refuses, so a request with
    // count above 1 fails even if the method itself was found.
    return ids[0] == DISPID_UNKNOWN || count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT CPlotChannel::Invoke(DISPID dispid, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                             UINT* argumentError)
{
    if (dispid != DISPID_CHANNEL_ADDYNOW && dispid != DISPID_CHANNEL_ADDXY)
        return DISP_E_MEMBERNOTFOUND;
    if (!(flags & DISPATCH_METHOD))
        return DISP_E_MEMBERNOTFOUND;
    if (!params)
        return E_POINTER;
    if (params->cNamedArgs)
        return DISP_E_NONAMEDARGS;
    // The count must match exactly, which also keeps the indices into rgvarg and values in range.
    const UINT wanted = dispid == DISPID_CHANNEL_ADDYNOW ? 1 : 2;
    if (params->cArgs != wanted || !params->rgvarg)
        return DISP_E_BADPARAMCOUNT;
    double values[2] = {0, 0};
    for (UINT i = 0; i < wanted; ++i) {
        // Declaration order: the first argument is the last of rgvarg.
        const HRESULT hr = NumberArgument(params->rgvarg[wanted - 1 - i], values[i]);
        if (FAILED(hr)) {
            // The error position is an index into rgvarg and so counts backwards as well: a bad x
            // in AddXY(x, y) is reported as 1, a bad y as 0.
            if (argumentError)
                *argumentError = wanted - 1 - i;
            return hr;
        }
    }
    if (result)
        VariantInit(result);
    return dispid == DISPID_CHANNEL_ADDYNOW ? AddYNow(values[0]) : AddXY(values[0], values[1]);
}

// ---- data view, legend, label

void* CPlotDataView::FindBaseInterface(REFIID iid)
{
    return IsEqualIID(iid, IID_IDispatch) ? static_cast<IiPlotDataViewX*>(this) : nullptr;
}

// Writes the getter and setter of one flag. Any non-zero VARIANT_BOOL counts as true, so a caller
// may pass 1 as well as VARIANT_TRUE. Class must offer both the field and Changed.
#define PLOT_FLAG(Class, Property, field)                                                                              \
    HRESULT Class::get_##Property(VARIANT_BOOL* value)                                                                 \
    {                                                                                                                  \
        return GetFlag(field, value);                                                                                  \
    }                                                                                                                  \
    HRESULT Class::put_##Property(VARIANT_BOOL value)                                                                  \
    {                                                                                                                  \
        field = value != VARIANT_FALSE;                                                                                \
        Changed();                                                                                                     \
        return S_OK;                                                                                                   \
    }

PLOT_FLAG(CPlotDataView, GridVisible, gridVisible)
PLOT_FLAG(CPlotDataView, BorderVisible, borderVisible)
PLOT_FLAG(CPlotDataView, GridXVisible, gridXVisible)
PLOT_FLAG(CPlotDataView, GridYVisible, gridYVisible)
PLOT_FLAG(CPlotDataView, MinorGridVisible, minorGridVisible)
PLOT_FLAG(CPlotDataView, GradientVisible, gradientVisible)
PLOT_FLAG(CPlotDataView, ShadowVisible, shadowVisible)
PLOT_FLAG(CPlotLegend, Visible, visible)
PLOT_FLAG(CPlotLabel, Visible, visible)

HRESULT CPlotDataView::get_GridColor(OLE_COLOR* value)
{
    return GetValue(gridColor, value);
}

HRESULT CPlotDataView::put_GridColor(OLE_COLOR value)
{
    COLORREF c;
    if (!ToColor(value, c))
        return E_INVALIDARG;
    gridColor = value;
    Changed();
    return S_OK;
}

HRESULT CPlotDataView::get_GridLineStyle(LONG* value)
{
    return GetValue(gridLineStyle, value);
}

// Paint reads 0 as a solid line, 1 as dashes of 4 with gaps of 2, and 2 as dots of 1 with gaps of
// 2. A further style needs a branch there too.
HRESULT CPlotDataView::put_GridLineStyle(LONG value)
{
    if (value < 0 || value > 2)
        return E_INVALIDARG;
    gridLineStyle = value;
    Changed();
    return S_OK;
}

HRESULT CPlotDataView::get_BorderWidth(LONG* value)
{
    return GetValue(borderWidth, value);
}

HRESULT CPlotDataView::put_BorderWidth(LONG value)
{
    if (value < 0 || value > 20)
        return E_INVALIDARG;
    borderWidth = value;
    Changed();
    return S_OK;
}

HRESULT CPlotDataView::get_GridReferenceName(BSTR* value)
{
    return GiveText(gridReferenceName, value);
}

// Names the y axis whose divisions carry the horizontal grid lines. An unknown name isn't refused;
// Paint then uses the first visible y axis.
HRESULT CPlotDataView::put_GridReferenceName(BSTR value)
{
    gridReferenceName = TextOf(value);
    Changed();
    return S_OK;
}

void* CPlotLegend::FindBaseInterface(REFIID iid)
{
    return IsEqualIID(iid, IID_IDispatch) ? static_cast<IiPlotLegendX*>(this) : nullptr;
}

void* CPlotLabel::FindBaseInterface(REFIID iid)
{
    return IsEqualIID(iid, IID_IDispatch) ? static_cast<IiPlotLabelX*>(this) : nullptr;
}

HRESULT CPlotLabel::get_Text(BSTR* value)
{
    return GiveText(text, value);
}

HRESULT CPlotLabel::put_Text(BSTR value)
{
    text = TextOf(value);
    Changed();
    return S_OK;
}

HRESULT CPlotDataView::GetBounds(LONG* left, LONG* top, LONG* right, LONG* bottom)
{
    if (!left || !top || !right || !bottom)
        return E_POINTER;
    if (!m_plot)
        return E_UNEXPECTED;
    const RECT r = m_plot->DataViewBounds();
    *left = r.left;
    *top = r.top;
    *right = r.right;
    *bottom = r.bottom;
    return S_OK;
}

// ---- plot

CPlot::CPlot()
{
    // Arrange and Paint take the front of both axis lists without a test, so one axis of each kind
    // must exist from the start and must not be removed while the plot lives.
    m_xAxes.emplace_back(new CPlotAxis(this, L"X-Axis 0"));
    m_yAxes.emplace_back(new CPlotAxis(this, L"Y-Axis 0"));
    m_channels.emplace_back(new CPlotChannel(this, L"Channel 0", kChannelColors[0]));
    m_view = new CPlotDataView(this);
    m_legend = new CPlotLegend(this);
    m_label = new CPlotLabel(this);
}

CPlot::~CPlot()
{
    // A caller may still hold a part after the plot is gone, because the getters hand out counted
    // references. Each part is therefore told to let go of the plot; Changed, AddXY and GetBounds
    // are written to cope with a null m_plot.
    for (auto& a : m_xAxes)
        a->Detach();
    for (auto& a : m_yAxes)
        a->Detach();
    for (auto& c : m_channels)
        c->Detach();
    m_view->Detach();
    m_legend->Detach();
    m_label->Detach();
}

void* CPlot::FindBaseInterface(REFIID iid)
{
    // Each base interface is reached through one fixed route: IDispatch through IiPlotX, and
    // IPersist through IPersistPropertyBag, which derives from it.
    if (IsEqualIID(iid, IID_IDispatch))
        return static_cast<IiPlotX*>(this);
    if (IsEqualIID(iid, IID_IPersist))
        return static_cast<IPersistPropertyBag*>(this);
    return nullptr;
}

HRESULT CPlot::AddChannel(LONG* index)
{
    if (!index)
        return E_POINTER;
    // The size before adding serves as the new channel's index, as the number in its name and as
    // its choice of colour. The name isn't checked against names that callers have given.
    const std::size_t n = m_channels.size();
    m_channels.emplace_back(
        new CPlotChannel(this, L"Channel " + std::to_wstring(n), kChannelColors[n % std::size(kChannelColors)]));
    *index = static_cast<LONG>(n);
    Changed();
    return S_OK;
}

HRESULT CPlot::AddYAxis(LONG* index)
{
    if (!index)
        return E_POINTER;
    const std::size_t n = m_yAxes.size();
    m_yAxes.emplace_back(new CPlotAxis(this, L"Y-Axis " + std::to_wstring(n)));
    *index = static_cast<LONG>(n);
    Changed();
    return S_OK;
}

HRESULT CPlot::get_ChannelCount(LONG* value)
{
    if (!value)
        return E_POINTER;
    *value = static_cast<LONG>(m_channels.size());
    return S_OK;
}

HRESULT CPlot::get_YAxisCount(LONG* value)
{
    if (!value)
        return E_POINTER;
    *value = static_cast<LONG>(m_yAxes.size());
    return S_OK;
}

namespace {

// The out pointer is nulled before the index is tested, so a caller doesn't read a stale pointer
// after E_INVALIDARG. On success the reference added here belongs to the caller, who must release
// it.
template <class P, class I> HRESULT GiveAt(const std::vector<CComPtr<P>>& parts, LONG index, I** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (index < 0 || static_cast<std::size_t>(index) >= parts.size())
        return E_INVALIDARG;
    *out = parts[static_cast<std::size_t>(index)];
    (*out)->AddRef();
    return S_OK;
}

// The plot has one view, one legend and one label, yet their getters take an index; 0 is the one
// accepted.
template <class P, class I> HRESULT GiveOnly(const CComPtr<P>& part, LONG index, I** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (index != 0)
        return E_INVALIDARG;
    *out = part;
    (*out)->AddRef();
    return S_OK;
}

} // namespace

HRESULT CPlot::get_Channel(LONG index, IiPlotChannelX** channel)
{
    return GiveAt(m_channels, index, channel);
}

HRESULT CPlot::get_XAxis(LONG index, IiPlotAxisX** axis)
{
    return GiveAt(m_xAxes, index, axis);
}

HRESULT CPlot::get_YAxis(LONG index, IiPlotAxisX** axis)
{
    return GiveAt(m_yAxes, index, axis);
}

HRESULT CPlot::get_DataView(LONG index, IiPlotDataViewX** view)
{
    return GiveOnly(m_view, index, view);
}

HRESULT CPlot::get_Legend(LONG index, IiPlotLegendX** legend)
{
    return GiveOnly(m_legend, index, legend);
}

HRESULT CPlot::get_Label(LONG index, IiPlotLabelX** label)
{
    return GiveOnly(m_label, index, label);
}

// A missing name is not an error here: the result is S_OK with -1. The comparison is exact, so
// case counts, and with duplicate names the lowest index wins.
HRESULT CPlot::IndexOfChannelName(BSTR name, LONG* index)
{
    if (!index)
        return E_POINTER;
    *index = -1;
    const std::wstring wanted = TextOf(name);
    for (std::size_t i = 0; i < m_channels.size(); ++i)
        if (m_channels[i]->name == wanted) {
            *index = static_cast<LONG>(i);
            break;
        }
    return S_OK;
}

HRESULT CPlot::get_ChannelByName(BSTR name, IiPlotChannelX** channel)
{
    LONG index = -1;
    IndexOfChannelName(name, &index);
    if (!channel)
        return E_POINTER;
    *channel = nullptr;
    return index < 0 ? E_INVALIDARG : get_Channel(index, channel);
}

HRESULT CPlot::get_YAxisByName(BSTR name, IiPlotAxisX** axis)
{
    if (!axis)
        return E_POINTER;
    *axis = nullptr;
    const std::wstring wanted = TextOf(name);
    for (auto& a : m_yAxes)
        if (a->name == wanted) {
            *axis = a;
            (*axis)->AddRef();
            return S_OK;
        }
    return E_INVALIDARG;
}

// Returns a borrowed pointer without adding a reference, valid as long as m_yAxes holds the axis.
// On null, Paint chooses a fallback suited to each use.
CPlotAxis* CPlot::YAxisNamed(const std::wstring& name) const
{
    for (const auto& a : m_yAxes)
        if (a->name == name)
            return a;
    return nullptr;
}

// Empties the sample stores directly and not through CPlotChannel::Clear, so the plot gets one
// change notice however many channels there are.
HRESULT CPlot::ClearAllData()
{
    for (auto& c : m_channels)
        c->samples.Clear();
    Changed();
    return S_OK;
}

HRESULT CPlot::Repaint()
{
    RedrawNow();
    return S_OK;
}

HRESULT CPlot::get_BackColor(OLE_COLOR* value)
{
    return GetValue(m_backColor, value);
}

HRESULT CPlot::put_BackColor(OLE_COLOR value)
{
    COLORREF c;
    if (!ToColor(value, c))
        return E_INVALIDARG;
    m_backColor = value;
    Changed();
    return S_OK;
}

HRESULT CPlot::get_FrameVisible(VARIANT_BOOL* value)
{
    return GetFlag(m_frameVisible, value);
}

HRESULT CPlot::put_FrameVisible(VARIANT_BOOL value)
{
    m_frameVisible = value != VARIANT_FALSE;
    Changed();
    return S_OK;
}

HRESULT CPlot::get_AntiAliasing(VARIANT_BOOL* value)
{
    return GetFlag(m_antiAliasing, value);
}

HRESULT CPlot::put_AntiAliasing(VARIANT_BOOL value)
{
    m_antiAliasing = value != VARIANT_FALSE;
    Changed();
    return S_OK;
}

HRESULT CPlot::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    if (!names || !ids || count == 0)
        return E_POINTER;
    for (UINT i = 0; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    if (names[0] && SameName(L"Channel", names[0]) && count == 1) {
        ids[0] = DISPID_PLOT_CHANNEL;
        return S_OK;
    }
    return DISP_E_UNKNOWNNAME;
}

HRESULT CPlot::Invoke(DISPID dispid, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                      UINT* argumentError)
{
    // Scripts ask for an indexed property either as a get or as a method call, so both flags are
    // accepted.
    if (dispid != DISPID_PLOT_CHANNEL || !(flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)))
        return DISP_E_MEMBERNOTFOUND;
    if (!params)
        return E_POINTER;
    if (params->cNamedArgs)
        return DISP_E_NONAMEDARGS;
    if (params->cArgs != 1 || !params->rgvarg)
        return DISP_E_BADPARAMCOUNT;
    VARIANT index;
    VariantInit(&index);
    if (FAILED(VariantChangeType(&index, &params->rgvarg[0], 0, VT_I4))) {
        if (argumentError)
            *argumentError = 0;
        return DISP_E_TYPEMISMATCH;
    }
    if (index.lVal < 0 || static_cast<std::size_t>(index.lVal) >= m_channels.size())
        return DISP_E_BADINDEX;
    if (!result)
        return S_OK;
    VariantInit(result);
    result->vt = VT_DISPATCH;
    // The variant carries a counted reference, which the caller drops with VariantClear. The cast
    // picks the channel's IDispatch through its IiPlotChannelX interface.
    result->pdispVal = static_cast<IiPlotChannelX*>(m_channels[static_cast<std::size_t>(index.lVal)]);
    result->pdispVal->AddRef();
    return S_OK;
}

HRESULT CPlot::GetClassID(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = CLSID_iPlotX;
    return S_OK;
}

HRESULT CPlot::Load(IPropertyBag* bag, IErrorLog*)
{
    // Each entry pairs a property's name and variant type with a setter, so loaded values pass the
    // same checks as those set by a caller. The title goes to the label part, which the
    // constructor has made.
    const BagProperty properties[] = {
        {L"BackColor", VT_UI4, [this](const VARIANT& v) { return put_BackColor(v.ulVal); }},
        {L"FrameVisible", VT_BOOL, [this](const VARIANT& v) { return put_FrameVisible(v.boolVal); }},
        {L"AntiAliasing", VT_BOOL, [this](const VARIANT& v) { return put_AntiAliasing(v.boolVal); }},
        {L"Title", VT_BSTR, [this](const VARIANT& v) { return m_label->put_Text(v.bstrVal); }},
    };
    return LoadBag(bag, properties);
}

namespace {

constexpr int kTick = 4;
constexpr int kMargin = 4;

HFONT PlotFont()
{
    return reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// The major values of an axis.
std::vector<double> Majors(const CPlotAxis& axis)
{
    // Gives majorCount + 1 values, both ends included: min 10, span 50 and 5 divisions yield 10,
    // 20, 30, 40, 50, 60. Working from k and not adding up steps keeps rounding errors from piling
    // up.
    std::vector<double> values;
    for (LONG k = 0; k <= axis.majorCount; ++k)
        values.push_back(axis.min + axis.span * static_cast<double>(k) / static_cast<double>(axis.majorCount));
    return values;
}

int WidestLabel(const CPlotAxis& axis)
{
    int widest = 0;
    for (double v : Majors(axis))
        widest = std::max<int>(widest, platform::ui::FontTextExtent(PlotFont(), axis.Label(v)).cx);
    return widest;
}

} // namespace

// Divides the client area from the outside in: frame, margin, title, legend, room above the view,
// x axis, y axes, and what remains is the view. Each step trims the space that the next one starts
// from, so the order matters. Paint and DataViewBounds both use it, which keeps GetBounds in line
// with what is drawn.
CPlot::Layout CPlot::Arrange(const RECT& client) const
{
    Layout layout;
    RECT area = client;
    if (m_frameVisible)
        area = RECT{area.left + 2, area.top + 2, area.right - 2, area.bottom - 2};
    area = RECT{area.left + kMargin, area.top + kMargin, area.right - kMargin, area.bottom - kMargin};
    const int fh = platform::ui::FontTextExtent(PlotFont(), L"X").cy;
    if (m_label->visible && !m_label->text.empty()) {
        layout.title = RECT{area.left, area.top, area.right, area.top + fh + 2};
        area.top = layout.title.bottom + 2;
    }
    if (m_legend->visible) {
        int widest = 0;
        for (const auto& c : m_channels)
            if (c->visible && !c->title.empty())
                widest = std::max<int>(widest, platform::ui::FontTextExtent(PlotFont(), c->title).cx);
        if (widest > 0) {
            // 24 pixels go with the text: Paint draws a 16 pixel line, starts the title at 20, and
            // 4 remain at the right. With area.right at 394 and a widest title of 50, the legend
            // starts at 320 and the rest ends at 316.
            layout.legend = RECT{area.right - widest - 24, area.top, area.right, area.bottom};
            area.right = layout.legend.left - kMargin;
        }
    }
    // Room for the y axes' titles above the view and for half a label at its top.
    bool yTitles = false;
    for (const auto& a : m_yAxes)
        yTitles = yTitles || (a->visible && a->titleVisible && !a->title.empty());
    area.top += yTitles ? fh + 2 : fh / 2;
    const CPlotAxis& x = *m_xAxes.front();
    int xHeight = 0;
    if (x.visible)
        xHeight = kTick + 2 + fh + (x.titleVisible && !x.title.empty() ? fh + 2 : 0) + static_cast<int>(x.innerMargin);
    layout.xAxisTop = area.bottom - xHeight;
    int left = area.left;
    for (const auto& a : m_yAxes) {
        if (!a->visible) {
            // The entry keeps axisRight parallel to m_yAxes; without it Paint would read the
            // position of another axis. -1 tells Paint to skip this one.
            layout.axisRight.push_back(-1);
            continue;
        }
        // Room for the labels, the tick, a gap of 2 and the line itself. From left 6 with labels
        // 20 wide the line stands at 33, and with an inner margin of 5 the next axis starts at 40.
        left += WidestLabel(*a) + kTick + 3;
        layout.axisRight.push_back(left);
        left += static_cast<int>(a->innerMargin) + 2;
    }
    // The x axis's last label may reach half its width beyond the view.
    const int overhang = x.visible ? platform::ui::FontTextExtent(PlotFont(), x.Label(x.min + x.span)).cx / 2 : 0;
    // The lower bounds keep the view at least one pixel wide and high when the window is too small
    // for its labels, so vw and vh in Paint stay above zero.
    layout.view = RECT{left, area.top, std::max<LONG>(left + 1, area.right - overhang),
                       std::max<LONG>(area.top + 1, layout.xAxisTop - static_cast<LONG>(x.innerMargin))};
    return layout;
}

RECT CPlot::DataViewBounds() const
{
    RECT client{};
    if (Window())
        GetClientRect(Window(), &client);
    return Arrange(client).view;
}

void CPlot::Paint(HDC dc, const RECT& client)
{
    const Layout layout = Arrange(client);
    const RECT& v = layout.view;
    const double vw = v.right - v.left;
    const double vh = v.bottom - v.top;
    HFONT font = PlotFont();
    const int fh = platform::ui::FontTextExtent(font, L"X").cy;
    const CPlotAxis& xAxis = *m_xAxes.front();
    // The fields are the range's start and span, the pixel where it starts, the length in pixels,
    // and whether pixels fall as values rise. A reversed x axis starts at the right edge and runs
    // left.
    const AxisMap xMap{xAxis.min, xAxis.span, static_cast<double>(xAxis.reverse ? v.right : v.left), vw, xAxis.reverse};
    auto yMap = [&](const CPlotAxis& axis) {
        // Pixel rows grow downwards, so a normal y axis starts at the bottom and counts up. With
        // the view from 40 to 240 and a range of 0..100, 25 lies at 190, or at 90 when reversed.
        return AxisMap{axis.min, axis.span, static_cast<double>(axis.reverse ? v.top : v.bottom), vh, !axis.reverse};
    };
    auto xPixel = [&](double value) { return xMap.Pixel(value); };
    auto yPixel = [&](const CPlotAxis& axis, double value) { return yMap(axis).Pixel(value); };
    const CPlotDataView& view = *m_view;
    // A named axis carries the grid even if it is hidden; the fallback considers visible axes
    // alone. If none is visible, reference stays null and the horizontal lines are left out.
    CPlotAxis* reference = YAxisNamed(view.gridReferenceName);
    if (!reference)
        for (const auto& a : m_yAxes)
            if (a->visible) {
                reference = a;
                break;
            }

    platform::ui::DrawWithCairo(dc, [&](cairo_t* cr) {
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        const COLORREF back = Color(m_backColor);
        SetSource(cr, back);
        cairo_rectangle(cr, client.left, client.top, client.right - client.left, client.bottom - client.top);
        cairo_fill(cr);
        if (m_frameVisible) {
            const double w = client.right - client.left;
            const double h = client.bottom - client.top;
            SetSource(cr, GetSysColor(COLOR_BTNSHADOW));
            cairo_rectangle(cr, 0, 0, w, 2);
            cairo_rectangle(cr, 0, 0, 2, h);
            cairo_fill(cr);
            SetSource(cr, GetSysColor(COLOR_BTNHIGHLIGHT));
            cairo_rectangle(cr, 0, h - 2, w, 2);
            cairo_rectangle(cr, w - 2, 0, 2, h);
            cairo_fill(cr);
        }
        if (layout.title.right > layout.title.left) {
            const SIZE extent = platform::ui::FontTextExtent(font, m_label->text);
            SetSource(cr, GetSysColor(COLOR_WINDOWTEXT));
            platform::ui::DrawFontText(cr, font, (layout.title.left + layout.title.right - extent.cx) / 2,
                                       layout.title.top, m_label->text);
        }
        // The data view: shadow, ground, grid, border.
        if (view.shadowVisible) {
            // The shadow is a full rectangle shifted by 4 pixels; the ground painted next covers
            // all but the strips at the right and bottom.
            SetSource(cr, RGB(128, 128, 128));
            cairo_rectangle(cr, v.left + 4, v.top + 4, vw, vh);
            cairo_fill(cr);
        }
        if (view.gradientVisible) {
            // Runs from the back colour to white. The context keeps its own reference to the
            // pattern, so ours has to be dropped after use.
            cairo_pattern_t* ground = cairo_pattern_create_linear(0, v.top, 0, v.bottom);
            cairo_pattern_add_color_stop_rgb(ground, 0, GetRValue(back) / 255.0, GetGValue(back) / 255.0,
                                             GetBValue(back) / 255.0);
            cairo_pattern_add_color_stop_rgb(ground, 1, 1, 1, 1);
            cairo_set_source(cr, ground);
            cairo_rectangle(cr, v.left, v.top, vw, vh);
            cairo_fill(cr);
            cairo_pattern_destroy(ground);
        } else {
            SetSource(cr, back);
            cairo_rectangle(cr, v.left, v.top, vw, vh);
            cairo_fill(cr);
        }
        if (view.gridVisible) {
            SetSource(cr, Color(view.gridColor));
            cairo_set_line_width(cr, 1);
            if (view.gridLineStyle == 1) {
                const double dash[] = {4.0, 2.0};
                cairo_set_dash(cr, dash, 2, 0);
            } else if (view.gridLineStyle == 2) {
                const double dash[] = {1.0, 2.0};
                cairo_set_dash(cr, dash, 2, 0);
            }
            auto lines = [&](const CPlotAxis& axis, bool vertical) {
                // minorCount lines between majors make minorCount + 1 parts: 5 divisions with 3
                // minors give 20 steps. The loop runs from 1 to 19, leaving out the two ends,
                // which lie on the view's edges.
                const LONG steps = axis.majorCount * (view.minorGridVisible ? axis.minorCount + 1 : 1);
                for (LONG k = 1; k < steps; ++k) {
                    const double value = axis.min + axis.span * static_cast<double>(k) / static_cast<double>(steps);
                    if (vertical) {
                        const double px = std::floor(xPixel(value)) + 0.5;
                        cairo_move_to(cr, px, v.top);
                        cairo_line_to(cr, px, v.bottom);
                    } else {
                        const double py = std::floor(yPixel(axis, value)) + 0.5;
                        cairo_move_to(cr, v.left, py);
                        cairo_line_to(cr, v.right, py);
                    }
                }
                cairo_stroke(cr);
            };
            if (view.gridXVisible)
                lines(xAxis, true);
            if (view.gridYVisible && reference)
                lines(*reference, false);
            // The dash pattern is part of the context and would carry over to the border and the
            // channels' lines.
            cairo_set_dash(cr, nullptr, 0, 0);
        }
        if (view.borderVisible && view.borderWidth > 0) {
            const double b = static_cast<double>(view.borderWidth);
            SetSource(cr, Color(view.gridColor));
            cairo_set_line_width(cr, b);
            // A stroke lies half on each side of its path, so the path moves in by half the width:
            // a border of 4 runs 2 pixels in and covers 0 to 4.
            cairo_rectangle(cr, v.left + b / 2, v.top + b / 2, vw - b, vh - b);
            cairo_stroke(cr);
        }
        // The channels, inside the data view.
        cairo_save(cr);
        // The clip and the smoothing set next last until cairo_restore; without that call the axes
        // and the legend, which lie outside the view, would not show.
        cairo_rectangle(cr, v.left, v.top, vw, vh);
        cairo_clip(cr);
        cairo_set_antialias(cr, m_antiAliasing ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
        std::vector<LinePoint> points;
        for (const auto& channel : m_channels) {
            if (!channel->visible || channel->samples.Empty())
                continue;
            const CPlotAxis* axis = YAxisNamed(channel->yAxisName);
            if (!axis)
                axis = m_yAxes.front();
            SetSource(cr, Color(channel->color));
            // What can reach the view: the line's width, a marker's half and a pixel of smoothing.
            const double reach = static_cast<double>(channel->lineWidth) + 4;
            channel->samples.LinePoints(xMap, yMap(*axis), reach, points);
            if (channel->lineVisible) {
                cairo_set_line_width(cr, static_cast<double>(channel->lineWidth));
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                for (std::size_t i = 0; i < points.size(); ++i) {
                    if (i == 0) {
                        cairo_move_to(cr, points[i].x, points[i].y);
                    } else {
                        // A step holds the old height until the new x and then goes straight up or
                        // down: from (10, 50) to (30, 20) the path passes (30, 50). The first
                        // point took the other branch, so points[i - 1] exists.
                        if (channel->stepLines)
                            cairo_line_to(cr, points[i].x, points[i - 1].y);
                        cairo_line_to(cr, points[i].x, points[i].y);
                    }
                }
                if (channel->samples.Size() == 1) {
                    // A single sample as a dot.
                    cairo_arc(cr, points[0].x, points[0].y, static_cast<double>(channel->lineWidth), 0, 2 * M_PI);
                    cairo_fill(cr);
                } else {
                    cairo_stroke(cr);
                }
            }
            if (channel->markersVisible)
                for (const LinePoint& p : points) {
                    cairo_rectangle(cr, p.x - 2, p.y - 2, 5, 5);
                    cairo_fill(cr);
                }
        }
        cairo_restore(cr);
        // The x axis.
        if (xAxis.visible) {
            SetSource(cr, Color(xAxis.lineColor));
            cairo_rectangle(cr, v.left, layout.xAxisTop, vw, 1);
            cairo_fill(cr);
            // With no minor ticks, minors + 1 is 1 and each k counts as a major. With 5 divisions
            // and 1 minor, k runs from 0 to 10 and the even ones are major.
            const LONG minors = xAxis.minorTickLength > 0 ? xAxis.minorCount : 0;
            for (LONG k = 0; k <= xAxis.majorCount * (minors + 1); ++k) {
                const bool major = k % (minors + 1) == 0;
                const double value = xAxis.min + xAxis.span * static_cast<double>(k) /
                                                     static_cast<double>(xAxis.majorCount * (minors + 1));
                const double px = std::floor(xPixel(value));
                const double length = major ? kTick : static_cast<double>(xAxis.minorTickLength);
                // A value at the right end maps to v.right, one pixel past the view's last column,
                // so that tick is pulled back to stay under the view.
                cairo_rectangle(cr, std::min(px, v.right - 1.0), layout.xAxisTop, 1, length);
            }
            cairo_fill(cr);
            SetSource(cr, Color(xAxis.labelColor));
            for (double value : Majors(xAxis)) {
                const std::wstring text = xAxis.Label(value);
                const SIZE extent = platform::ui::FontTextExtent(font, text);
                platform::ui::DrawFontText(cr, font, std::floor(xPixel(value)) - extent.cx / 2,
                                           layout.xAxisTop + kTick + 2, text);
            }
            if (xAxis.titleVisible && !xAxis.title.empty()) {
                const SIZE extent = platform::ui::FontTextExtent(font, xAxis.title);
                platform::ui::DrawFontText(cr, font, v.left + (vw - extent.cx) / 2, layout.xAxisTop + kTick + 2 + fh,
                                           xAxis.title);
            }
        }
        // The y axes, each in its colours.
        for (std::size_t i = 0; i < m_yAxes.size(); ++i) {
            const CPlotAxis& axis = *m_yAxes[i];
            const int line = layout.axisRight[i];
            if (line < 0)
                continue;
            SetSource(cr, Color(axis.lineColor));
            cairo_rectangle(cr, line, v.top, 1, vh);
            const LONG minors = axis.minorTickLength > 0 ? axis.minorCount : 0;
            for (LONG k = 0; k <= axis.majorCount * (minors + 1); ++k) {
                const bool major = k % (minors + 1) == 0;
                const double value =
                    axis.min + axis.span * static_cast<double>(k) / static_cast<double>(axis.majorCount * (minors + 1));
                const double length = major ? kTick : static_cast<double>(axis.minorTickLength);
                cairo_rectangle(cr, line - length, std::min(std::floor(yPixel(axis, value)), v.bottom - 1.0), length,
                                1);
            }
            cairo_fill(cr);
            SetSource(cr, Color(axis.labelColor));
            for (double value : Majors(axis)) {
                const std::wstring text = axis.Label(value);
                const SIZE extent = platform::ui::FontTextExtent(font, text);
                platform::ui::DrawFontText(cr, font, line - kTick - 2 - extent.cx,
                                           std::floor(yPixel(axis, value)) - extent.cy / 2, text);
            }
            if (axis.titleVisible && !axis.title.empty()) {
                const SIZE extent = platform::ui::FontTextExtent(font, axis.title);
                // Centred on the axis line, in the strip Arrange leaves above the view when a y
                // axis has a visible title.
                platform::ui::DrawFontText(cr, font, line - extent.cx / 2.0, v.top - fh - 2, axis.title);
            }
        }
        // The legend: a line in each channel's colour and its title.
        if (layout.legend.right > layout.legend.left) {
            int y = layout.legend.top;
            for (const auto& channel : m_channels) {
                // The same test as in Arrange when it measures the legend; if the two differ, a
                // title may not fit the width kept for it. Skipped channels leave no gap in the
                // rows.
                if (!channel->visible || channel->title.empty())
                    continue;
                SetSource(cr, Color(channel->color));
                cairo_rectangle(cr, layout.legend.left, y + fh / 2 - 1, 16, 3);
                cairo_fill(cr);
                SetSource(cr, GetSysColor(COLOR_WINDOWTEXT));
                platform::ui::DrawFontText(cr, font, layout.legend.left + 20, y, channel->title);
                y += fh + 2;
            }
        }
    });
}
