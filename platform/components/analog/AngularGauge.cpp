// The angular gauge: a rectangular 3-D bezel around a white face, the arc scale with ranges, ticks
// and labels, two captions, and the pointer with its hub on top.
#include "platform/components/analog/AngularGauge.h"

#include "platform/components/base/KeptPictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <string>
#include <type_traits>
#include <vector>

using namespace platform::components;

namespace {

// Keeps the gauge's property values, checks them as they are set, and turns them into a drawing.
// Setters of values that Paint uses end in Changed(). Paint then works out the colours, the dial
// and the angles afresh from the fields, so no derived value has to be kept in step. The unmoving
// part, the face, goes through a picture store shared by the gauges and found by a key of all its
// inputs; captions, pointer and hub are drawn over it. Text, size and visibility may be set before
// there is a window: the fields hold them until WindowCreated applies them.
constexpr double kPi = 3.14159265358979323846;
constexpr COLORREF kOfflineGrey = 0x808080;
constexpr COLORREF kOfflineRange = 0xA8A8A8;

// Angles in this code are degrees, counter-clockwise from the right with y upwards. The y of a
// point is therefore subtracted from the centre when it goes to the screen, where y runs
// downwards.
double Radians(double degrees)
{
    return degrees * kPi / 180.0;
}

// Whether the angle lies on the arc that runs clockwise from start over range degrees.
bool OnArc(double angle, double start, double range)
{
    // The clockwise distance from the start, brought into 0 to 360 because fmod keeps the sign of
    // its argument. With start 225 and range 270, angle 0 gives 225 and lies on the arc; angle 270
    // gives -45, so 315, and does not.
    double d = std::fmod(start - angle, 360.0);
    if (d < 0)
        d += 360.0;
    // The small tolerance keeps an axis that falls exactly on the end of the arc from being lost
    // to rounding.
    return d <= range + 1e-9;
}

// Centre and radius in the coordinates of the area passed to FitDial; y runs downwards here.
struct Dial {
    double cx = 0;
    double cy = 0;
    double radius = 0;
};

// The largest dial whose arc (and centre) fits into the area.
Dial FitDial(const RECT& area, double start, double range)
{
    // The bounding box of the arc for a radius of 1. Starting from zeros is what keeps the centre
    // in the box, even for a short arc that lies wholly to one side of it.
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0; // y upwards; the centre is always inside
    auto take = [&](double angle) {
        const double x = std::cos(Radians(angle));
        const double y = std::sin(Radians(angle));
        xmin = std::min(xmin, x);
        xmax = std::max(xmax, x);
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
    };
    // An arc reaches its extremes either at its two ends or where it crosses an axis, so these
    // points are enough. For start 225 and range 270 the ends give y = -0.707, and the axes 0, 90
    // and 180 give x = 1, y = 1 and x = -1; 270 lies in the opening.
    take(start);
    take(start - range);
    for (double axis = 0; axis < 360; axis += 90)
        if (OnArc(axis, start, range))
            take(axis);
    // The margins can leave an area of no or negative size; the lower bounds here and below keep
    // the divisions defined and the radius at 1 or more.
    const double w = std::max(1.0, static_cast<double>(area.right - area.left));
    const double h = std::max(1.0, static_cast<double>(area.bottom - area.top));
    const double bw = std::max(1e-6, xmax - xmin);
    const double bh = std::max(1e-6, ymax - ymin);
    Dial dial;
    // The tighter direction decides. The box above is 2 wide and 1.707 high, so an area of 80 by
    // 80 gives min(40, 46.9) = 40.
    dial.radius = std::max(1.0, std::min(w / bw, h / bh));
    // Centres the box in the area, then steps from its left edge to the dial's centre. In the same
    // example with the area at (20, 20), cx is 20 + 0 + 40 = 60 and cy is 20 + 5.9 + 40 = 65.9,
    // below the middle because the opening at the bottom needs less room.
    dial.cx = area.left + (w - bw * dial.radius) / 2 - xmin * dial.radius;
    dial.cy = area.top + (h - bh * dial.radius) / 2 + ymax * dial.radius;
    return dial;
}

// Formats a scale label with a fixed number of decimals. A small negative value can round to zero
// and keep its sign: -0.3 with 0 decimals prints as "-0", which is read back as zero and returned
// without its first character.
std::wstring Number(double value, LONG decimals)
{
    wchar_t buffer[64];
    std::swprintf(buffer, 64, L"%.*f", static_cast<int>(decimals), value);
    // No "-0".
    if (buffer[0] == L'-' && std::wcstod(buffer, nullptr) == 0.0)
        return buffer + 1;
    return buffer;
}

// Resolves a stored colour at the time of painting. The fields keep the OLE_COLOR as it was given,
// so one that names a system colour follows a change of the system colours.
COLORREF Color(OLE_COLOR color)
{
    COLORREF c = 0;
    ToColor(color, c);
    return c;
}

// The bytes of every value the face is drawn from, for finding its kept picture.
class FaceKey {
public:
    // Values are appended without separators, so keys can be compared only if they are built from
    // the same types in the same order. Pass no struct with padding: its padding bytes are not
    // determined and could make equal looks differ.
    template <class V> FaceKey& operator<<(const V& value)
    {
        static_assert(std::is_trivially_copyable_v<V>);
        m_bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
        return *this;
    }
    // Moves the bytes out, so it can be called once for a key that has been built.
    std::string Take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
};

// One store for all gauges, created on first use. Gauges of the same size and look build the same
// key.
KeptPictures<std::string>& KeptFaces()
{
    static KeptPictures<std::string> faces;
    return faces;
}

} // namespace

// The other defaults stand at the fields in the header; only the fonts and the caption offsets are
// set here. The offsets count from the dial's centre, so the first caption starts 30 above it and
// the second 30 below.
CAngularGauge::CAngularGauge() : m_labelFont(MakeFont(L"Tahoma", 7, true))
{
    m_captions[0].font = MakeFont(L"Tahoma", 7, true);
    m_captions[0].offsetY = -30;
    m_captions[1].font = MakeFont(L"Tahoma", 7, true);
    m_captions[1].offsetY = 30;
}

// Answers for the interfaces that are only bases of the implemented ones. Each cast names the
// derived interface whose base part is meant, so a given iid yields the same pointer every time.
void* CAngularGauge::FindBaseInterface(REFIID iid)
{
    if (IsEqualIID(iid, IID_IDispatch))
        return static_cast<IiAngularGaugeX*>(this);
    if (IsEqualIID(iid, IID_IPersist))
        return static_cast<IPersistPropertyBag*>(this);
    return nullptr;
}

// Takes every value other than VARIANT_FALSE as true; GetFlag hands it back in the usual
// VARIANT_BOOL form.
HRESULT CAngularGauge::SetFlag(bool& field, VARIANT_BOOL value)
{
    field = value != VARIANT_FALSE;
    Changed();
    return S_OK;
}

HRESULT CAngularGauge::SetSize(LONG& field, LONG value)
{
    // As in the other setters, a refused value leaves the field untouched and does not call
    // Changed(). Zero is allowed here; properties that need at least 1 have checks of their own.
    if (value < 0 || value > 10000)
        return E_INVALIDARG;
    field = value;
    Changed();
    return S_OK;
}

// For choices and counts numbered from 0; last is itself allowed.
HRESULT CAngularGauge::SetChoice(LONG& field, LONG value, LONG last)
{
    if (value < 0 || value > last)
        return E_INVALIDARG;
    field = value;
    Changed();
    return S_OK;
}

HRESULT CAngularGauge::SetColor(OLE_COLOR& field, OLE_COLOR value)
{
    // The conversion serves only as a check. What is stored is the value as given, so the getter
    // returns the same OLE_COLOR and Paint converts it again.
    COLORREF c;
    if (!ToColor(value, c))
        return E_INVALIDARG;
    field = value;
    Changed();
    return S_OK;
}

HRESULT CAngularGauge::SetNumber(double& field, double value)
{
    // An infinity or NaN would spread through the angles into every coordinate. For range ends NaN
    // also has a meaning of its own, "ends at PositionMax", which therefore cannot be set from
    // outside.
    if (!IsFinite(value))
        return E_INVALIDARG;
    field = value;
    Changed();
    return S_OK;
}

HRESULT CAngularGauge::SetPointerLength(LONG tail, LONG tipMargin)
{
    // Both lengths are checked before either is stored, so a bad tip margin cannot leave a new
    // tail behind, and the pair causes a single Changed().
    if (tail < 0 || tail > 10000 || tipMargin < 0 || tipMargin > 10000)
        return E_INVALIDARG;
    m_pointerTail = tail;
    m_pointerTipMargin = tipMargin;
    Changed();
    return S_OK;
}

HRESULT CAngularGauge::put_PointerWidth(LONG value)
{
    if (value < 1 || value > 10000)
        return E_INVALIDARG;
    m_pointerWidth = value;
    Changed();
    return S_OK;
}

HRESULT CAngularGauge::put_ArcRangeDegrees(double value)
{
    // An empty arc would put all values on one angle, and more than a full turn would lay the
    // scale over itself, so the range is above 0 and at most 360.
    if (!IsFinite(value) || value <= 0 || value > 360)
        return E_INVALIDARG;
    m_arcRange = value;
    Changed();
    return S_OK;
}

HRESULT CAngularGauge::put_ScaleLineWidth(LONG value)
{
    if (value < 1 || value > 100)
        return E_INVALIDARG;
    m_scaleLineWidth = value;
    Changed();
    return S_OK;
}

HRESULT CAngularGauge::put_MinorTickCount(LONG value)
{
    return SetChoice(m_minorCount, value, 100);
}

HRESULT CAngularGauge::get_ScaleLabelFont(IFontDisp** font)
{
    return GiveFont(m_labelFont, font);
}

HRESULT CAngularGauge::putref_ScaleLabelFont(IFontDisp* font)
{
    // Changed() is called only once the font has been taken over; a failure goes back to the
    // caller as it is.
    const HRESULT hr = CopyFont(font, m_labelFont);
    if (SUCCEEDED(hr))
        Changed();
    return hr;
}

HRESULT CAngularGauge::get_PositionText(BSTR* value)
{
    return GiveText(m_positionText, value);
}

HRESULT CAngularGauge::put_PositionText(BSTR value)
{
    // The text becomes the window's text and is not part of the drawing, so there is no Changed().
    // Without a window it waits in the field for WindowCreated.
    m_positionText = TextOf(value);
    if (Window())
        SetWindowTextW(Window(), m_positionText.c_str());
    return S_OK;
}

HRESULT CAngularGauge::get_RangeColor(LONG index, OLE_COLOR* value)
{
    if (index < 0 || index >= kMaxRanges)
        return E_INVALIDARG;
    return Get(m_rangeColors[static_cast<std::size_t>(index)], value);
}

HRESULT CAngularGauge::put_RangeColor(LONG index, OLE_COLOR value)
{
    if (index < 0 || index >= kMaxRanges)
        return E_INVALIDARG;
    return SetColor(m_rangeColors[static_cast<std::size_t>(index)], value);
}

HRESULT CAngularGauge::get_RangeEnd(LONG index, double* value)
{
    if (index < 0 || index >= kMaxRanges)
        return E_INVALIDARG;
    if (!value)
        return E_POINTER;
    // An end that was never set is reported as the present PositionMax, so the answer moves with
    // that property until put_RangeEnd stores a number.
    const double end = m_rangeEnds[static_cast<std::size_t>(index)];
    *value = std::isnan(end) ? m_max : end;
    return S_OK;
}

HRESULT CAngularGauge::put_RangeEnd(LONG index, double value)
{
    if (index < 0 || index >= kMaxRanges)
        return E_INVALIDARG;
    return SetNumber(m_rangeEnds[static_cast<std::size_t>(index)], value);
}

// Captions are numbered from 1 outside and from 0 in the array: caption 2 is m_captions[1]. Any
// other number gives null, which the callers turn into E_INVALIDARG.
CAngularGauge::Caption* CAngularGauge::CaptionAt(LONG caption)
{
    return caption == 1 || caption == 2 ? &m_captions[static_cast<std::size_t>(caption - 1)] : nullptr;
}

HRESULT CAngularGauge::get_CaptionText(LONG caption, BSTR* value)
{
    Caption* c = CaptionAt(caption);
    return c ? GiveText(c->text, value) : E_INVALIDARG;
}

HRESULT CAngularGauge::put_CaptionText(LONG caption, BSTR value)
{
    Caption* c = CaptionAt(caption);
    if (!c)
        return E_INVALIDARG;
    c->text = TextOf(value);
    Changed();
    return S_OK;
}

HRESULT CAngularGauge::get_CaptionFont(LONG caption, IFontDisp** font)
{
    Caption* c = CaptionAt(caption);
    return c ? GiveFont(c->font, font) : E_INVALIDARG;
}

HRESULT CAngularGauge::putref_CaptionFont(LONG caption, IFontDisp* font)
{
    Caption* c = CaptionAt(caption);
    if (!c)
        return E_INVALIDARG;
    const HRESULT hr = CopyFont(font, c->font);
    if (SUCCEEDED(hr))
        Changed();
    return hr;
}

HRESULT CAngularGauge::get_CaptionOffsetX(LONG caption, LONG* value)
{
    Caption* c = CaptionAt(caption);
    return c ? Get(c->offsetX, value) : E_INVALIDARG;
}

HRESULT CAngularGauge::put_CaptionOffsetX(LONG caption, LONG value)
{
    Caption* c = CaptionAt(caption);
    // Offsets may be negative, to the left of the dial's centre or above it, so SetSize with its
    // lower bound of 0 cannot be used.
    if (!c || value < -10000 || value > 10000)
        return E_INVALIDARG;
    c->offsetX = value;
    Changed();
    return S_OK;
}

HRESULT CAngularGauge::get_CaptionOffsetY(LONG caption, LONG* value)
{
    Caption* c = CaptionAt(caption);
    return c ? Get(c->offsetY, value) : E_INVALIDARG;
}

HRESULT CAngularGauge::put_CaptionOffsetY(LONG caption, LONG value)
{
    Caption* c = CaptionAt(caption);
    if (!c || value < -10000 || value > 10000)
        return E_INVALIDARG;
    c->offsetY = value;
    Changed();
    return S_OK;
}

HRESULT CAngularGauge::get_CaptionColor(LONG caption, OLE_COLOR* value)
{
    Caption* c = CaptionAt(caption);
    return c ? Get(c->color, value) : E_INVALIDARG;
}

HRESULT CAngularGauge::put_CaptionColor(LONG caption, OLE_COLOR value)
{
    Caption* c = CaptionAt(caption);
    return c ? SetColor(c->color, value) : E_INVALIDARG;
}

HRESULT CAngularGauge::get_CaptionPadding(LONG caption, LONG* value)
{
    Caption* c = CaptionAt(caption);
    return c ? Get(c->padding, value) : E_INVALIDARG;
}

HRESULT CAngularGauge::put_CaptionPadding(LONG caption, LONG value)
{
    Caption* c = CaptionAt(caption);
    return c ? SetSize(c->padding, value) : E_INVALIDARG;
}

HRESULT CAngularGauge::get_CaptionBorder(LONG caption, LONG* value)
{
    Caption* c = CaptionAt(caption);
    return c ? Get(c->border, value) : E_INVALIDARG;
}

HRESULT CAngularGauge::put_CaptionBorder(LONG caption, LONG value)
{
    Caption* c = CaptionAt(caption);
    return c ? SetChoice(c->border, value, 1) : E_INVALIDARG;
}

HRESULT CAngularGauge::get_CaptionVisible(LONG caption, VARIANT_BOOL* value)
{
    Caption* c = CaptionAt(caption);
    return c ? GetFlag(c->visible, value) : E_INVALIDARG;
}

HRESULT CAngularGauge::put_CaptionVisible(LONG caption, VARIANT_BOOL value)
{
    Caption* c = CaptionAt(caption);
    return c ? SetFlag(c->visible, value) : E_INVALIDARG;
}

HRESULT CAngularGauge::put_Visible(VARIANT_BOOL value)
{
    // The wish is kept even without a window, and WindowCreated acts on it. SW_SHOWNA shows the
    // window without activating it, so the focus stays where it is.
    m_visible = value != VARIANT_FALSE;
    if (Window())
        ShowWindow(Window(), m_visible ? SW_SHOWNA : SW_HIDE);
    return S_OK;
}

HRESULT CAngularGauge::get_Width(LONG* value)
{
    if (!value)
        return E_POINTER;
    // The window's real size wins, since its host may have resized it; the stored one answers
    // before there is a window. A client rectangle starts at 0, so right is the width. It is read
    // only if the call succeeded.
    RECT client;
    *value = Window() && GetClientRect(Window(), &client) ? client.right : m_width;
    return S_OK;
}

HRESULT CAngularGauge::get_Height(LONG* value)
{
    if (!value)
        return E_POINTER;
    RECT client;
    *value = Window() && GetClientRect(Window(), &client) ? client.bottom : m_height;
    return S_OK;
}

HRESULT CAngularGauge::put_Width(LONG value)
{
    if (value < 0 || value > 10000)
        return E_INVALIDARG;
    // Resize takes both measures, so the present height is fetched first. Taking m_height instead
    // could undo a resize made by the host.
    LONG height = 0;
    get_Height(&height);
    Resize(value, height);
    return S_OK;
}

HRESULT CAngularGauge::put_Height(LONG value)
{
    if (value < 0 || value > 10000)
        return E_INVALIDARG;
    LONG width = 0;
    get_Width(&width);
    Resize(width, value);
    return S_OK;
}

void CAngularGauge::Resize(LONG width, LONG height)
{
    // Stored in any case, so that a size set before the window exists is there for WindowCreated.
    // With these flags the position and the order passed to SetWindowPos are ignored.
    m_width = width;
    m_height = height;
    if (Window())
        SetWindowPos(Window(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HRESULT CAngularGauge::GetClassID(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = CLSID_iAngularGaugeX;
    return S_OK;
}

HRESULT CAngularGauge::Load(IPropertyBag* bag, IErrorLog*)
{
    // Each entry goes through the public setter, so loaded values meet the same limits as those
    // set by a caller. The VARIANT member that a lambda reads must match the type beside its name:
    // VT_R8 with dblVal, VT_I4 with lVal.
    const BagProperty properties[] = {
        {L"PositionMin", VT_R8, [this](const VARIANT& v) { return put_PositionMin(v.dblVal); }},
        {L"PositionMax", VT_R8, [this](const VARIANT& v) { return put_PositionMax(v.dblVal); }},
        {L"Position", VT_R8, [this](const VARIANT& v) { return put_Position(v.dblVal); }},
        {L"ArcStartDegrees", VT_R8, [this](const VARIANT& v) { return put_ArcStartDegrees(v.dblVal); }},
        {L"ArcRangeDegrees", VT_R8, [this](const VARIANT& v) { return put_ArcRangeDegrees(v.dblVal); }},
        {L"RangeCount", VT_I4, [this](const VARIANT& v) { return put_RangeCount(v.lVal); }},
        {L"RangesVisible", VT_BOOL, [this](const VARIANT& v) { return put_RangesVisible(v.boolVal); }},
        {L"ScaleLabelDecimals", VT_I4, [this](const VARIANT& v) { return put_ScaleLabelDecimals(v.lVal); }},
        {L"OfflineLook", VT_BOOL, [this](const VARIANT& v) { return put_OfflineLook(v.boolVal); }},
        {L"Caption1", VT_BSTR, [this](const VARIANT& v) { return put_CaptionText(1, v.bstrVal); }},
        {L"Caption2", VT_BSTR, [this](const VARIANT& v) { return put_CaptionText(2, v.bstrVal); }},
    };
    return LoadBag(bag, properties);
}

// Applies what was set while there was no window. The size is used only if both measures are
// positive: a width of 200 set alone leaves the height at 0, and the window keeps the size it was
// created with.
void CAngularGauge::WindowCreated()
{
    if (!m_positionText.empty())
        SetWindowTextW(Window(), m_positionText.c_str());
    if (m_width > 0 && m_height > 0)
        Resize(m_width, m_height);
    if (!m_visible)
        ShowWindow(Window(), SW_HIDE);
}

void CAngularGauge::Paint(HDC dc, const RECT& client)
{
    // PositionMin may be above PositionMax. The scale then still rises clockwise, from the smaller
    // to the larger value.
    const double lo = std::min(m_min, m_max);
    const double hi = std::max(m_min, m_max);
    const double span = hi - lo;
    // The angle of a value: clockwise from the start over the range, held at the ends.
    auto angleOf = [&](double value) {
        // With 0 to 100, start 225 and range 270, the value 50 gives f = 0.5 and the angle 225 -
        // 135 = 90, straight up. An empty span puts every value at the start, and clamping holds a
        // position beyond the scale at its end.
        double f = span > 0 ? (value - lo) / span : 0.0;
        f = std::clamp(f, 0.0, 1.0);
        return m_arcStart - m_arcRange * f;
    };
    const COLORREF face = m_offline ? GetSysColor(COLOR_BTNFACE) : RGB(255, 255, 255);
    const COLORREF scale = m_offline ? kOfflineGrey : Color(m_scaleColor);
    const COLORREF labels = m_offline ? kOfflineGrey : Color(m_labelColor);
    const COLORREF pointer = m_offline ? kOfflineGrey : Color(m_pointerColor);
    const COLORREF hub = m_offline ? kOfflineGrey : Color(m_hubColor);
    const int border = m_borderStyle == 0 ? 0 : static_cast<int>(m_borderWidth);
    // What is left for the dial inside bezel and margin: a client of 120 by 120 with border 4 and
    // margin 16 leaves 20 to 100 in both directions.
    RECT area = client;
    area.left += border + m_scaleMargin;
    area.top += border + m_scaleMargin;
    area.right -= border + m_scaleMargin;
    area.bottom -= border + m_scaleMargin;
    const Dial dial = FitDial(area, m_arcStart, m_arcRange);
    const double R = dial.radius;
    HFONT labelFont = FontHandle(m_labelFont);

    const LONG width = client.right - client.left;
    const LONG height = client.bottom - client.top;
    const double w = width;
    const double h = height;
    // The face: all but the captions, the pointer and the hub, which are drawn over it.
    auto drawFace = [&](cairo_t* cr) {
        // The face, then the bezel: the sides that face the light lit when raised, shaded when sunken.
        SetSource(cr, face);
        cairo_rectangle(cr, client.left, client.top, w, h);
        cairo_fill(cr);
        if (border > 0) {
            const double b = border;
            struct Side {
                double normal; // the direction the side faces
                double points[8];
            };
            // Four trapezoids that meet along the corner diagonals, outer edge first. With w = 100
            // and b = 4 the top one runs (0,0), (100,0), (96,4), (4,4).
            const Side sides[] = {
                {90, {0, 0, w, 0, w - b, b, b, b}},
                {0, {w, 0, w, h, w - b, h - b, w - b, b}},
                {270, {w, h, 0, h, b, h - b, w - b, h - b}},
                {180, {0, h, 0, 0, b, b, b, h - b}},
            };
            cairo_save(cr);
            // Smoothed edges would let the face shine through along the diagonals where two sides
            // meet. The restore below brings smoothing back for the arcs.
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
            for (const Side& side : sides) {
                // A side faces the light if it is turned less than 90 degrees away from it. With
                // the light at 45 these are the top and the right. At exactly 90 degrees the
                // cosine is only about zero, and the threshold counts both such sides as not
                // facing.
                const bool facing = std::cos(Radians(side.normal - m_lightAngle)) > 1e-9;
                const bool lit = m_borderStyle == 1 ? facing : !facing;
                SetSource(cr, GetSysColor(lit ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW));
                cairo_move_to(cr, client.left + side.points[0], client.top + side.points[1]);
                for (int i = 2; i < 8; i += 2)
                    cairo_line_to(cr, client.left + side.points[i], client.top + side.points[i + 1]);
                cairo_close_path(cr);
                cairo_fill(cr);
            }
            cairo_restore(cr);
        }

        // Cairo's angles grow clockwise on the screen because y points down, so they are the
        // negated gauge angles. A larger value thus has a larger phi, as cairo_arc needs to go the
        // short way from a to b.
        const double startPhi = Radians(-m_arcStart);
        auto phiOf = [&](double value) { return Radians(-angleOf(value)); };
        // At least 2 wide, so the ranges stay visible when the major ticks have no length.
        const double band = std::max<double>(2.0, static_cast<double>(m_majorLength));
        // The ranges, each from the end of the one before.
        if (m_rangesVisible && span > 0) {
            double from = lo;
            for (LONG i = 0; i < m_rangeCount; ++i) {
                const double end = std::isnan(m_rangeEnds[static_cast<std::size_t>(i)])
                                       ? hi
                                       : m_rangeEnds[static_cast<std::size_t>(i)];
                const double a = std::clamp(from, lo, hi);
                const double b = std::clamp(end, lo, hi);
                // Kept before the test below, so that a skipped range still sets where the next
                // one starts. Ends of 30, 70 and NaN on 0 to 100 paint 0 to 30, 30 to 70 and 70 to
                // 100; a range after one that ends at the top is empty and skipped.
                from = end;
                if (b <= a)
                    continue;
                SetSource(cr, m_offline ? kOfflineRange : Color(m_rangeColors[static_cast<std::size_t>(i)]));
                cairo_new_path(cr);
                cairo_arc(cr, dial.cx, dial.cy, R, phiOf(a), phiOf(b));
                // Out along the rim and back along the inner edge, closed into a ring segment. If
                // the band is wider than the radius, the inner edge shrinks to the centre and a
                // sector remains.
                cairo_arc_negative(cr, dial.cx, dial.cy, std::max(0.0, R - band), phiOf(b), phiOf(a));
                cairo_close_path(cr);
                cairo_fill(cr);
            }
        }
        if (m_scaleVisible) {
            SetSource(cr, scale);
            cairo_set_line_width(cr, m_scaleLineWidth);
            cairo_new_path(cr);
            cairo_arc(cr, dial.cx, dial.cy, R, startPhi, startPhi + Radians(m_arcRange));
            cairo_stroke(cr);
            // Draws from the rim inwards. The width parameter hides the gauge's width inside this
            // lambda.
            auto tick = [&](double angle, double length, double width) {
                const double c = std::cos(Radians(angle));
                const double s = std::sin(Radians(angle));
                cairo_set_line_width(cr, width);
                cairo_move_to(cr, dial.cx + R * c, dial.cy - R * s);
                cairo_line_to(cr, dial.cx + (R - length) * c, dial.cy - (R - length) * s);
                cairo_stroke(cr);
            };
            // n minor ticks divide a major interval into n + 1 steps; a count of 0 leaves the
            // inner loop with nothing to draw.
            const int minorSteps = static_cast<int>(m_minorCount) + 1;
            for (int major = 0; major <= kMajorIntervals; ++major) {
                // By default the major ticks lie 270 / 5 = 54 degrees apart: 225, 171, 117, 63, 9
                // and -45.
                const double angle = m_arcStart - m_arcRange * major / kMajorIntervals;
                tick(angle, static_cast<double>(m_majorLength), static_cast<double>(m_scaleLineWidth) + 1);
                if (!m_minorVisible || major == kMajorIntervals)
                    continue;
                for (int minor = 1; minor < minorSteps; ++minor) {
                    // Major 1 and minor 2 of 5 steps give (1 + 0.4) / 5 = 0.28 of the arc, at 225
                    // - 75.6 = 149.4 degrees.
                    const double f = (major + static_cast<double>(minor) / minorSteps) / kMajorIntervals;
                    tick(m_arcStart - m_arcRange * f, static_cast<double>(m_majorLength) / 2,
                         static_cast<double>(m_scaleLineWidth));
                }
            }
        }
        if (m_labelsVisible) {
            SetSource(cr, labels);
            for (int major = 0; major <= kMajorIntervals; ++major) {
                // A full circle would put the last label on the first.
                if (major == kMajorIntervals && m_arcRange >= 360)
                    continue;
                const double value = lo + span * major / kMajorIntervals;
                const std::wstring text = Number(value, m_labelDecimals);
                const SIZE extent = platform::ui::FontTextExtent(labelFont, text);
                const double angle = m_arcStart - m_arcRange * major / kMajorIntervals;
                const double c = std::cos(Radians(angle));
                const double s = std::sin(Radians(angle));
                // Half the text box as measured along the radius is added, so that the box, not
                // its centre, keeps the margin from the tick: half the width at 0 degrees, half
                // the height at 90, a mix in between.
                const double inset = static_cast<double>(m_majorLength) + static_cast<double>(m_labelMargin) +
                                     0.5 * (std::fabs(c) * extent.cx + std::fabs(s) * extent.cy);
                double x = dial.cx + (R - inset) * c - extent.cx / 2.0;
                double y = dial.cy - (R - inset) * s - extent.cy / 2.0;
                // The labels at the ends of an open arc are moved along the arc until they no longer
                // reach across their end tick into the opening, where the value is shown: a label
                // centred on the tick would half lie there.
                if (m_arcRange < 360 && (major == 0 || major == kMajorIntervals)) {
                    // The unit vector along the arc, clockwise from the first tick and
                    // counter-clockwise from the last. At 225 degrees it is (-0.707, 0.707): the
                    // first label moves left and up.
                    const double tx = major == 0 ? s : -s; // towards the scale, y upwards
                    const double ty = major == 0 ? -c : c;
                    const double reach = 0.5 * (std::fabs(tx) * extent.cx + std::fabs(ty) * extent.cy);
                    x += reach * tx;
                    y -= reach * ty;
                }
                platform::ui::DrawFontText(cr, labelFont, std::round(x), std::round(y), text);
            }
        }
    };
    // The font enters the key by its description, not by its handle: equal fonts then match, and a
    // handle value used again for another font cannot bring up the wrong picture. Zeroing makes
    // bytes that are not filled in compare equal.
    LOGFONTW labelLook{};
    GetObjectW(labelFont, sizeof labelLook, &labelLook);
    FaceKey key;
    // Whatever drawFace reads must be in here, directly or through what it is derived from;
    // otherwise a change of it would keep showing the old picture. Position, pointer, hub and
    // captions are left out on purpose, so moving the pointer does not need a new face. The NaN
    // range ends match because bytes are compared, not numbers.
    key << width << height << client.left << client.top << m_offline << face << scale << labels << border
        << m_borderStyle << m_lightAngle << GetSysColor(COLOR_BTNHIGHLIGHT) << GetSysColor(COLOR_BTNSHADOW)
        << m_scaleMargin << m_arcStart << m_arcRange << lo << hi << m_majorLength << m_rangesVisible << m_rangeCount
        << m_rangeEnds << m_scaleVisible << m_scaleLineWidth << m_minorVisible << m_minorCount << m_labelsVisible
        << m_labelDecimals << m_labelMargin << labelLook;
    // Resolved first, so that a changed system colour leads to a new picture.
    for (OLE_COLOR range : m_rangeColors)
        key << Color(range);

    platform::ui::DrawWithCairo(dc, [&](cairo_t* cr) {
        // The kept picture of the face where the gauge lies on whole pixels of the target, unturned;
        // it is drawn in the same user space as the gauge, so that its pixels are the same.
        if (!OnWholePixels(cr) || width <= 0 || height <= 0) {
            drawFace(cr);
        } else {
            cairo_surface_t* picture = KeptFaces().Of(key.Take(), width, height, [&](cairo_t* pictureCr) {
                // The picture starts at (0, 0) while drawFace works in client coordinates, hence
                // the shift; it is undone below by placing the picture at the client's corner.
                cairo_translate(pictureCr, -client.left, -client.top);
                drawFace(pictureCr);
            });
            cairo_set_source_surface(cr, picture, client.left, client.top);
            cairo_rectangle(cr, client.left, client.top, w, h);
            cairo_fill(cr);
            // Cairo holds its own reference for as long as the picture is the source, so this one
            // can be given up here.
            cairo_surface_destroy(picture);
        }
        for (const Caption& caption : m_captions) {
            if (!caption.visible || caption.text.empty())
                continue;
            HFONT font = FontHandle(caption.font);
            const SIZE extent = platform::ui::FontTextExtent(font, caption.text);
            // Placed from the dial's centre, not the window's, so the captions move with the dial.
            // Rounding puts the text on whole units.
            const double x = std::round(dial.cx + caption.offsetX - extent.cx / 2.0);
            const double y = std::round(dial.cy + caption.offsetY - extent.cy / 2.0);
            const COLORREF color = m_offline ? kOfflineGrey : Color(caption.color);
            SetSource(cr, color);
            if (caption.border) {
                const double p = static_cast<double>(caption.padding);
                cairo_set_line_width(cr, 1);
                cairo_rectangle(cr, x - p - 0.5, y - p - 0.5, extent.cx + 2 * p + 1, extent.cy + 2 * p + 1);
                cairo_stroke(cr);
            }
            platform::ui::DrawFontText(cr, font, x, y, caption.text);
        }
        if (m_pointerVisible) {
            const double angle = angleOf(m_position);
            const double c = std::cos(Radians(angle));
            const double s = std::sin(Radians(angle));
            // A tip margin larger than the radius ends the pointer at the centre instead of
            // turning it round.
            const double length = std::max(0.0, R - static_cast<double>(m_pointerTipMargin));
            const double tail = static_cast<double>(m_pointerTail);
            const double half = static_cast<double>(m_pointerWidth) / 2.0;
            // Across the pointer.
            const double nx = -s;
            const double ny = -c;
            SetSource(cr, pointer);
            cairo_new_path(cr);
            if (m_pointerStyle == 0) {
                cairo_set_line_width(cr, static_cast<double>(m_pointerWidth));
                cairo_move_to(cr, dial.cx - tail * c, dial.cy + tail * s);
                cairo_line_to(cr, dial.cx + length * c, dial.cy - length * s);
                cairo_stroke(cr);
            } else {
                // Style 1 is a triangle as wide at its base as the pointer width, any other style
                // but 0 twice as wide: width 4 gives 4 or 8. The base lies at the end of the tail.
                const double base = m_pointerStyle == 1 ? half : 2 * half;
                cairo_move_to(cr, dial.cx - tail * c + base * nx, dial.cy + tail * s + base * ny);
                cairo_line_to(cr, dial.cx + length * c, dial.cy - length * s);
                cairo_line_to(cr, dial.cx - tail * c - base * nx, dial.cy + tail * s - base * ny);
                cairo_close_path(cr);
                cairo_fill(cr);
            }
        }
        // Drawn last, so that it covers the pointer where it crosses the centre.
        if (m_hubVisible && m_hubDiameter > 0) {
            SetSource(cr, hub);
            cairo_new_path(cr);
            cairo_arc(cr, dial.cx, dial.cy, static_cast<double>(m_hubDiameter) / 2.0, 0, 2 * kPi);
            cairo_fill(cr);
        }
    });
}
