// The plot as the trend chart and the table chart drive it: channels and y axes by index and
// name, late-bound "Channel", "AddYNow" and "AddXY", samples at the replaceable clock's time, the
// range rule of the trend chart on its axes, and the lines' pixels.
#include "platform/com/DispatchDriver.h"
#include "platform/components/PlotX.h"
#include "platform/components/tests/ComponentTestSupport.h"
#include "platform/win32/Clock.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using componenttest::Hex;
using componenttest::Near;

// Gives a test its own 600 by 400 host window with a plot in it. The helpers work through the
// plot's interfaces: LateChannel and AddYNow go by name as a script would, while View, PixelOf and
// LineAt turn sample values into places in a rendered picture, so that a test can ask whether a
// line runs through a given sample.
class PlotTest : public componenttest::ComponentTest {
protected:
    // The base set-up runs first, before Host is asked for a window. A failed assertion here is
    // fatal to the set-up, so googletest does not run the test body and plot is set in the tests
    // that do run.
    void SetUp() override
    {
        ComponentTest::SetUp();
        host = Host(kPlotProgId, 0, 0, 600, 400);
        plot = Control<IiPlotX>(host);
        ASSERT_TRUE(plot);
    }
    // The channel of that index, through the late-bound "Channel" as the charts take it.
    CComPtr<IiPlotChannelX> LateChannel(LONG index)
    {
        // EXPECT is used because the ASSERT macros return without a value and do not compile in a
        // function that returns one. On failure the caller gets a null pointer, which most tests
        // check with ASSERT_TRUE.
        CComDispatchDriver driver(plot);
        CComVariant argument(static_cast<int>(index));
        CComVariant result;
        EXPECT_EQ(driver.GetPropertyByName(L"Channel", &argument, 1, &result), S_OK);
        CComPtr<IiPlotChannelX> channel;
        // pdispVal is only valid while the variant's type is VT_DISPATCH. QueryInterface takes a
        // reference of its own, so the channel stays alive after result has been cleared at the
        // end of the function.
        if (result.vt == VT_DISPATCH && result.pdispVal)
            result.pdispVal->QueryInterface(&channel);
        return channel;
    }
    // The value travels as a double variant and the sample's x comes from the clock, not from the
    // caller. The HRESULT is handed back so that the test can assert on it.
    static HRESULT AddYNow(IiPlotChannelX* channel, double y)
    {
        CComVariant value(y);
        return CComDispatchDriver(channel).Invoke1(L"AddYNow", &value);
    }
    // The bounds of data view 0 in the plot's pixels. They are asked for anew at each call, so a
    // changed layout is followed.
    RECT View()
    {
        CComPtr<IiPlotDataViewX> view;
        plot->get_DataView(0, &view);
        RECT r{};
        view->GetBounds(&r.left, &r.top, &r.right, &r.bottom);
        return r;
    }
    // The pixel of a sample on the x axis and a y axis.
    POINT PixelOf(IiPlotAxisX* x, IiPlotAxisX* y, double xv, double yv)
    {
        // Each value becomes a fraction of its axis span and then a share of the view. Rows grow
        // downwards, so y is measured up from the bottom: 15 on an axis from 0 to 50 lies 30
        // percent of the height above it. The axes are read at the time of the call, so the result
        // fits a picture only if no sample or range change has moved an axis since it was taken.
        const RECT v = View();
        // The spans start at 1 so that a getter which fails and writes nothing does not lead to a
        // division by zero.
        double xmin = 0, xspan = 1, ymin = 0, yspan = 1;
        x->get_Min(&xmin);
        x->get_Span(&xspan);
        y->get_Min(&ymin);
        y->get_Span(&yspan);
        return POINT{static_cast<LONG>(std::lround(v.left + (xv - xmin) / xspan * (v.right - v.left))),
                     static_cast<LONG>(std::lround(v.bottom - (yv - ymin) / yspan * (v.bottom - v.top)))};
    }
    // Whether the colour is at the point or next to it.
    static bool LineAt(const platform::RenderedImage& picture, POINT p, COLORREF color)
    {
        // The nine pixels around the point absorb the rounding in PixelOf, and the tolerance of 40
        // absorbs the blending of a smoothed line with the ground.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Near(picture.Pixel(p.x + dx, p.y + dy), color, 40))
                    return true;
        return false;
    }
    // Made in SetUp. A test may destroy this window itself to see what outlives it.
    HWND host = nullptr;
    // The test's own reference to the component inside host; a test may release it before the
    // window goes.
    CComPtr<IiPlotX> plot;
};

// The trend chart's channel set-up for one parameter, with the channel counter.
void AddTrendChannel(IiPlotX* plot, CComPtr<IiPlotChannelX> channel, const wchar_t* id, OLE_COLOR color, double min,
                     double span)
{
    // The channel made here is not the one set up below. The plot starts with channel 0, so the
    // caller passes an existing channel and AddChannel provides the next one: after the first
    // parameter channel 1 exists and can be fetched for the second. An ASSERT that fails here ends
    // only this helper, not the calling test.
    LONG newChannel = -1, axisIndex = -1;
    ASSERT_EQ(plot->AddChannel(&newChannel), S_OK);
    ASSERT_EQ(plot->AddYAxis(&axisIndex), S_OK);
    CComPtr<IiPlotAxisX> axis;
    ASSERT_EQ(plot->get_YAxis(axisIndex, &axis), S_OK);
    // The axis is named with the parameter's id because the channel finds it by that name:
    // put_YAxisName below ties the two together, not the index.
    ASSERT_EQ(axis->put_Name(_bstr_t(id)), S_OK);
    ASSERT_EQ(channel->put_Color(color), S_OK);
    ASSERT_EQ(axis->put_Min(min), S_OK);
    // The range is a start and a length, not two ends: minimum 4 and span 20 give a maximum of 24.
    ASSERT_EQ(axis->put_Span(span), S_OK);
    ASSERT_EQ(axis->put_LineColor(color), S_OK);
    ASSERT_EQ(axis->put_LabelColor(color), S_OK);
    ASSERT_EQ(axis->put_TitleVisible(VARIANT_FALSE), S_OK);
    ASSERT_EQ(channel->put_Name(_bstr_t(id)), S_OK);
    ASSERT_EQ(channel->put_TitleText(_bstr_t(id)), S_OK);
    ASSERT_EQ(channel->put_MarkersVisible(VARIANT_FALSE), S_OK);
    ASSERT_EQ(channel->put_LineWidth(2), S_OK);
    ASSERT_EQ(channel->put_LineVisible(VARIANT_TRUE), S_OK);
    ASSERT_EQ(channel->put_StepLines(VARIANT_FALSE), S_OK);
    ASSERT_EQ(channel->put_YAxisName(_bstr_t(id)), S_OK);
}

// The trend chart's plot set-up, in its order.
void TrendSetUp(IiPlotX* plot)
{
    ASSERT_EQ(plot->put_FrameVisible(VARIANT_FALSE), S_OK);
    ASSERT_EQ(plot->put_BackColor(0xFFFFFF), S_OK);
    CComPtr<IiPlotAxisX> x;
    ASSERT_EQ(plot->get_XAxis(0, &x), S_OK);
    ASSERT_EQ(x->put_MajorCount(3), S_OK);
    ASSERT_EQ(x->put_LabelFormat(_bstr_t(L"hh:nn:ss")), S_OK);
    // Puts the axis back to the start of the date scale, so a plot set up a second time does not
    // keep the place its earlier samples gave it.
    ASSERT_EQ(x->put_Min(0.0), S_OK);
    // With tracking on, new samples move the x axis along; the tests rely on this to bring dates
    // around 45000 into view although the minimum was just set to 0.
    ASSERT_EQ(x->put_Tracking(VARIANT_TRUE), S_OK);
    ASSERT_EQ(x->put_MinorCount(3), S_OK);
    ASSERT_EQ(x->put_LineColor(0), S_OK);
    ASSERT_EQ(x->put_LabelColor(0), S_OK);
    CComPtr<IiPlotDataViewX> view;
    ASSERT_EQ(plot->get_DataView(0, &view), S_OK);
    ASSERT_EQ(view->put_GridColor(0x808080), S_OK);
    ASSERT_EQ(view->put_GridLineStyle(2), S_OK);
    ASSERT_EQ(view->put_BorderWidth(2), S_OK);
    ASSERT_EQ(view->put_GridVisible(VARIANT_TRUE), S_OK);
    ASSERT_EQ(view->put_BorderVisible(VARIANT_TRUE), S_OK);
    ASSERT_EQ(x->put_TitleVisible(VARIANT_FALSE), S_OK);
    ASSERT_EQ(view->put_MinorGridVisible(VARIANT_FALSE), S_OK);
    ASSERT_EQ(view->put_GridYVisible(VARIANT_TRUE), S_OK);
    ASSERT_EQ(view->put_GradientVisible(VARIANT_FALSE), S_OK);
    ASSERT_EQ(view->put_ShadowVisible(VARIANT_FALSE), S_OK);
    CComPtr<IiPlotLegendX> legend;
    CComPtr<IiPlotLabelX> label;
    ASSERT_EQ(plot->get_Legend(0, &legend), S_OK);
    ASSERT_EQ(plot->get_Label(0, &label), S_OK);
    ASSERT_EQ(legend->put_Visible(VARIANT_FALSE), S_OK);
    ASSERT_EQ(label->put_Visible(VARIANT_FALSE), S_OK);
    // Samples from an earlier set-up go here, while the axes keep their settings.
    ASSERT_EQ(plot->ClearAllData(), S_OK);
    ASSERT_EQ(plot->Repaint(), S_OK);
    // One minute on the x axis, in days.
    ASSERT_EQ(x->put_Span(1.0 / 1440), S_OK);
}

TEST_F(PlotTest, TwoChannelsOverAMinuteOfSamplesAtTheClocksTime)
{
    // Samples added by AddYNow take their time from this clock, which moves only when the test
    // advances it, so their spacing is exact. The replacement lasts as long as useIt is in scope.
    auto clock = std::make_shared<platform::ManualClock>(1000);
    platform::ScopedClockForTesting useIt(clock);
    TrendSetUp(plot);
    // Loop current (black, 4 to 24) and pressure (orange, 0 to 50), each with a y axis of its own.
    CComPtr<IiPlotChannelX> current = LateChannel(0);
    ASSERT_TRUE(current);
    AddTrendChannel(plot, current, L"531", 0x000000, 4.0, 20.0);
    CComPtr<IiPlotChannelX> pressure = LateChannel(1);
    ASSERT_TRUE(pressure);
    // An OLE colour holds blue in its high byte and red in its low one, so 0xFF9E00 is red 00,
    // green 9E, blue FF, the RGB value looked for in the picture below.
    AddTrendChannel(plot, pressure, L"119", 0xFF9E00, 0.0, 50.0);
    CComPtr<IiPlotDataViewX> view;
    plot->get_DataView(0, &view);
    view->put_GridReferenceName(_bstr_t(L"531"));
    // Both signals stay inside their axes: the current between 8 and 16 on 4 to 24, the pressure
    // from 10 to 39.5 on 0 to 50. The clock advances after both calls, so samples of the same
    // index share one time.
    for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(AddYNow(current, 12.0 + 4.0 * std::sin(i / 10.0)), S_OK);
        ASSERT_EQ(AddYNow(pressure, 10.0 + i * 0.5), S_OK);
        clock->Advance(1000);
    }
    LONG count = 0;
    pressure->get_Count(&count);
    EXPECT_EQ(count, 60);
    double first = 0, last = 0;
    pressure->GetX(0, &first);
    pressure->GetX(59, &last);
    EXPECT_NEAR((last - first) * 86400.0, 59.0, 1e-3) << "one second between samples";
    // Milliseconds since 1970 become days, and 25569 is the number of days from the OLE date
    // origin, 30 December 1899, to 1 January 1970. The tolerance of a whole day leaves room for a
    // time zone's offset.
    const double today = static_cast<double>(platform::GetUtcMilliseconds()) / 86400000.0 + 25569.0;
    EXPECT_NEAR(first, today, 1.0) << "an OLE date of now";
    // The x axis follows the newest sample.
    CComPtr<IiPlotAxisX> x, yCurrent, yPressure;
    plot->get_XAxis(0, &x);
    plot->get_YAxisByName(_bstr_t(L"531"), &yCurrent);
    plot->get_YAxisByName(_bstr_t(L"119"), &yPressure);
    double max = 0;
    x->get_Max(&max);
    EXPECT_NEAR(max, last, 1e-9);

    const platform::RenderedImage picture = Picture(host);
    double y = 0;
    // The two lines are well apart at these samples, so neither hides the other. At sample 10 the
    // current (15.4) lies at 57 percent of the height and the pressure (15) at 30; at sample 45
    // the current (8.1) lies at 20 percent and the pressure (32.5) at 65.
    for (int i : {10, 45}) {
        double xv = 0;
        // The pressure's x serves for the current as well, since both samples were added at the
        // same clock time.
        pressure->GetX(i, &xv);
        pressure->GetY(i, &y);
        const POINT p = PixelOf(x, yPressure, xv, y);
        EXPECT_TRUE(LineAt(picture, p, RGB(0x00, 0x9E, 0xFF))) << i << " at " << p.x << "," << p.y;
        current->GetY(i, &y);
        const POINT c = PixelOf(x, yCurrent, xv, y);
        EXPECT_TRUE(LineAt(picture, c, RGB(0, 0, 0))) << i << " at " << c.x << "," << c.y;
    }
    // Above the pressure line at sample 45 lies the white ground.
    pressure->GetY(45, &y);
    double x45 = 0;
    pressure->GetX(45, &x45);
    // 32.5 plus 10 is 42.5, still inside the axis range of 0 to 50, so the point lies within the
    // view and not on its border.
    const POINT above = PixelOf(x, yPressure, x45, y + 10);
    EXPECT_FALSE(LineAt(picture, above, RGB(0x00, 0x9E, 0xFF)));
    ExpectGolden(picture, "plot");

    // Hiding a channel and its axis: the samples go on, the line goes.
    current->put_Visible(VARIANT_FALSE);
    yCurrent->put_Visible(VARIANT_FALSE);
    VARIANT_BOOL visible = VARIANT_TRUE;
    current->get_Visible(&visible);
    EXPECT_EQ(visible, VARIANT_FALSE);
    // The clock already stands one second past sample 59, so this one shifts the axis by a second.
    // Sample 10 is still in view afterwards, which the check on the hidden line needs.
    ASSERT_EQ(AddYNow(current, 12.0), S_OK);
    current->get_Count(&count);
    EXPECT_EQ(count, 61);
    const platform::RenderedImage hidden = Picture(host);
    // x45 and y are reused here for sample 10 of the current, where its black line was found
    // before it was hidden.
    current->GetX(10, &x45);
    current->GetY(10, &y);
    EXPECT_FALSE(LineAt(hidden, PixelOf(x, yCurrent, x45, y), RGB(0, 0, 0)));
    // Clearing keeps the axes.
    double min = 0;
    yPressure->get_Min(&min);
    ASSERT_EQ(plot->ClearAllData(), S_OK);
    pressure->get_Count(&count);
    EXPECT_EQ(count, 0);
    double after = 0;
    yPressure->get_Min(&after);
    // Compared exactly, as clearing must not touch the axis at all.
    EXPECT_EQ(after, min);
}

// The trend chart's plot with one channel (black, width 2, a y axis of its own from -2 to 2) and
// an x axis of span days that follows the newest sample.
CComPtr<IiPlotChannelX> TrendWithOneChannel(IiPlotX* plot, CComPtr<IiPlotChannelX> channel, double span)
{
    // Each call adds one more channel and one more y axis named 531. A test that calls this twice
    // on one plot has two axes of that name, both from -2 to 2, so a lookup by name gives the same
    // range whichever it finds.
    TrendSetUp(plot);
    AddTrendChannel(plot, channel, L"531", 0x000000, -2.0, 4.0);
    CComPtr<IiPlotAxisX> x;
    plot->get_XAxis(0, &x);
    // Replaces the one-minute span that TrendSetUp has set.
    x->put_Span(span);
    return channel;
}

// A signal with much up and down from one second to the next.
double Signal(int i)
{
    // The noise comes from a linear congruential generator whose state lives between calls, and
    // index 0 seeds it anew. Calls must therefore run from 0 upwards without gaps; two such runs
    // give identical samples. The unsigned arithmetic wraps by definition. Values lie between -1.5
    // and 1.5, inside the axis from -2 to 2.
    static std::uint32_t state = 0;
    if (i == 0)
        state = 12345;
    state = state * 1103515245u + 12345u;
    return std::sin(i / 300.0) + static_cast<double>(state >> 16) / 65536.0 - 0.5;
}

// One second on an x axis that counts in days.
constexpr double kSecond = 1.0 / 86400.0;

// Draws the whole line of the channel's samples over the picture, as a paint without any
// reduction draws it: every sample, clipped to the data view.
void DrawWholeLine(platform::RenderedImage& picture, IiPlotX* plot, IiPlotChannelX* channel, const RECT& view)
{
    CComPtr<IiPlotAxisX> x, y;
    plot->get_XAxis(0, &x);
    plot->get_YAxisByName(_bstr_t(L"531"), &y);
    double xmin = 0, xspan = 1, ymin = 0, yspan = 1;
    x->get_Min(&xmin);
    x->get_Span(&xspan);
    y->get_Min(&ymin);
    y->get_Span(&yspan);
    // Cairo draws straight into the picture's own pixels, without a copy. RGB24 takes four bytes
    // per pixel, hence the row length of four times the width. The picture must outlive the
    // surface.
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(picture.Pixels().data()),
                                            CAIRO_FORMAT_RGB24, picture.Width(), picture.Height(), picture.Width() * 4);
    cairo_t* cr = cairo_create(surface);
    const double vw = view.right - view.left;
    const double vh = view.bottom - view.top;
    // Samples older than the axis minimum give a negative fx and land left of the view; the clip
    // cuts them off while the segment that enters the view is still drawn.
    cairo_rectangle(cr, view.left, view.top, vw, vh);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    // Width 2 in black matches what AddTrendChannel sets. Round joins keep the sharp turns of the
    // signal from growing spikes beyond the sample's row, as mitred ones would.
    cairo_set_line_width(cr, 2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    LONG count = 0;
    channel->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
        double xv = 0, yv = 0;
        channel->GetX(i, &xv);
        channel->GetY(i, &yv);
        const double fx = (xv - xmin) / xspan;
        const double fy = (yv - ymin) / yspan;
        if (i == 0)
            cairo_move_to(cr, view.left + fx * vw, view.bottom - fy * vh);
        else
            cairo_line_to(cr, view.left + fx * vw, view.bottom - fy * vh);
    }
    cairo_stroke(cr);
    cairo_destroy(cr);
    // The flush makes sure all drawing has reached the picture's memory before the caller reads
    // it.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}

// Per pixel column of the view, the first and last row with ink (darker than the white ground by
// more than 15), and the ink of the whole view.
struct Ink {
    // One entry per column from the view's left edge on, both rows inclusive; -1 and -1 for a
    // column without ink.
    std::vector<std::pair<int, int>> rows;
    double total = 0;
};

Ink InkOf(const platform::RenderedImage& picture, const RECT& view)
{
    Ink ink;
    for (int px = view.left; px < view.right; ++px) {
        std::pair<int, int> rows{-1, -1};
        for (int py = view.top; py < view.bottom; ++py) {
            // Green alone is enough for a black line and grey grid on white. A green of 239 is a
            // darkness of 16 and counts as ink for the rows, 240 does not; the total takes in even
            // the fainter pixels. Grid lines count too, but they are in both pictures being
            // compared.
            const int darkness = 255 - GetGValue(picture.Pixel(px, py));
            ink.total += darkness;
            if (darkness > 15) {
                if (rows.first < 0)
                    rows.first = py;
                rows.second = py;
            }
        }
        ink.rows.push_back(rows);
    }
    return ink;
}

TEST_F(PlotTest, ALongRunPaintsWhatItsVisiblePartPaints)
{
    // A day of samples, one a second, of which the last minute is in view; and only the samples
    // of that minute and a few before it: the same pixels.
    CComPtr<IiPlotChannelX> channel = TrendWithOneChannel(plot, LateChannel(0), 1.0 / 1440);
    // The limit is set before the samples come: of the 86900 added below, the oldest 500 fall out,
    // so the picture is also painted from a channel that has already dropped samples.
    ASSERT_EQ(channel->put_Capacity(86400), S_OK);
    const double start = 45000.0;
    for (int i = 0; i < 86400 + 500; ++i)
        ASSERT_EQ(channel->AddXY(start + i * kSecond, Signal(i)), S_OK);
    LONG count = 0;
    channel->get_Count(&count);
    ASSERT_EQ(count, 86400);
    const platform::RenderedImage day = Picture(host);
    std::vector<std::pair<double, double>> recent;
    // Seventy samples are ten seconds more than the view shows. The line must enter from beyond
    // the left edge, which takes at least one sample before it. They are copied out here because
    // Clear empties the channel.
    for (LONG i = count - 70; i < count; ++i) {
        double xv = 0, yv = 0;
        channel->GetX(i, &xv);
        channel->GetY(i, &yv);
        recent.emplace_back(xv, yv);
    }
    ASSERT_EQ(channel->Clear(), S_OK);
    for (const auto& [xv, yv] : recent)
        ASSERT_EQ(channel->AddXY(xv, yv), S_OK);
    const platform::RenderedImage minute = Picture(host);
    // No difference is allowed anywhere. The values were read back from the channel, so the newest
    // x, and with it the axis and its labels, is the same in both pictures.
    EXPECT_EQ(day.CountDifferences(minute, 0), 0u);
}

TEST_F(PlotTest, ManySamplesInAPixelColumnDrawWhatTheirWholeLineDraws)
{
    // The plot's picture against the same plot without samples, the whole line of the samples
    // drawn over it. An hour in view at a sample a second: seven and more samples in each pixel
    // column, reduced to two. A minute at a sample every ten seconds: all samples drawn, as the
    // whole line is, up to the smoothing's rounding in another drawing of cairo's.
    struct Shown {
        double span; // days
        int step;    // seconds between samples
    };
    for (const Shown& shown : {Shown{1.0 / 24, 1}, Shown{1.0 / 1440, 10}}) {
        const double span = shown.span;
        const int step = shown.step;
        CComPtr<IiPlotChannelX> channel = TrendWithOneChannel(plot, LateChannel(0), span);
        ASSERT_EQ(channel->Clear(), S_OK);
        // Thirty samples more than fill the span: 3630 for the hour at one a second, 36 for the
        // minute at one every ten seconds. The line therefore starts left of the view in both
        // cases.
        const int samples = static_cast<int>(std::lround(span * 86400 / step)) + 30;
        auto add = [&] {
            for (int i = 0; i < samples; ++i)
                ASSERT_EQ(channel->AddXY(45000.0 + i * step * kSecond, Signal(i)), S_OK);
        };
        add();
        const platform::RenderedImage painted = Picture(host);
        ASSERT_EQ(channel->Clear(), S_OK);
        // Painted without samples, for grid, axes and ground alone. The comparison relies on Clear
        // leaving the x axis where the samples had moved it.
        platform::RenderedImage whole = Picture(host);
        // The same samples go in again, as Signal starts over at index 0, because DrawWholeLine
        // reads them from the channel.
        add();
        const RECT view = View();
        DrawWholeLine(whole, plot, channel, view);
        Keep(painted, "plot-columns-" + std::to_string(step));
        // With few samples the pictures are compared pixel by pixel, and the column comparison
        // below is left to the dense case.
        if (step == 10) {
            EXPECT_EQ(painted.CountDifferences(whole, 16), 0u);
            continue;
        }
        const Ink a = InkOf(painted, view);
        const Ink b = InkOf(whole, view);
        ASSERT_EQ(a.rows.size(), b.rows.size());
        // A reduced line may differ in the shading of single pixels, but in each column it must
        // reach as high and as low as the whole line, give or take one row; the total ink must
        // agree within one percent.
        for (std::size_t c = 0; c < a.rows.size(); ++c) {
            EXPECT_LE(std::abs(a.rows[c].first - b.rows[c].first), 1) << "column " << view.left + c;
            EXPECT_LE(std::abs(a.rows[c].second - b.rows[c].second), 1) << "column " << view.left + c;
        }
        EXPECT_NEAR(a.total, b.total, b.total / 100);
        // Without this, two pictures with no ink at all would pass the checks above.
        EXPECT_GT(b.total, 0);
    }
}

TEST_F(PlotTest, TheTrendChartsRangeRuleWorksOnTheAxesItReadsAndWrites)
{
    // The first loop-current sample 12.0 on the start range 4, 20.
    CComPtr<IiPlotAxisX> axis;
    ASSERT_EQ(plot->get_YAxis(0, &axis), S_OK);
    axis->put_Min(4.0);
    axis->put_Span(20.0);
    double A = 0, B = 0, S = 0;
    axis->get_Min(&A);
    axis->get_Max(&B);
    axis->get_Span(&S);
    EXPECT_EQ(B, 24.0);
    const double v = 12.0;
    // Zero always belongs to the range, whatever the sample: for 12.0 lo is 0 and hi is 12.
    const double lo = std::min(v, 0.0), hi = std::max(v, 0.0);
    // The minimum 4 is not below 0, so n = 20 + 4 = 24, the new minimum is -2.4 and the new span
    // 26.4, which puts the maximum back at 24. B, read before these writes, is 24 and above hi, so
    // the second step is skipped.
    if (A >= lo) {
        const double n = S + (A - lo);
        axis->put_Min(lo - 0.1 * n);
        axis->put_Span(1.1 * n);
    }
    if (B <= hi)
        axis->put_Span(1.1 * (S + hi - B));
    axis->get_Min(&A);
    axis->get_Max(&B);
    EXPECT_NEAR(A, -2.4, 1e-12);
    EXPECT_NEAR(B, 24.0, 1e-12);
}

TEST_F(PlotTest, TheTableChartsPointsGoToChannelZeroThroughAddXY)
{
    ASSERT_EQ(plot->put_FrameVisible(VARIANT_FALSE), S_OK);
    ASSERT_EQ(plot->put_BackColor(RGB(253, 252, 203)), S_OK);
    // Both axes get the same settings. No span is set, so the starting one applies, and PixelOf
    // reads it from the axis.
    for (bool xAxis : {true, false}) {
        CComPtr<IiPlotAxisX> axis;
        ASSERT_EQ(xAxis ? plot->get_XAxis(0, &axis) : plot->get_YAxis(0, &axis), S_OK);
        ASSERT_EQ(axis->put_Min(0.0), S_OK);
        ASSERT_EQ(axis->put_Tracking(VARIANT_FALSE), S_OK);
        ASSERT_EQ(axis->put_Reverse(VARIANT_FALSE), S_OK);
        ASSERT_EQ(axis->put_MinorCount(0), S_OK);
        ASSERT_EQ(axis->put_LabelDecimals(0), S_OK);
        ASSERT_EQ(axis->put_MinorTickLength(0), S_OK);
        ASSERT_EQ(axis->put_InnerMargin(0), S_OK);
        ASSERT_EQ(axis->put_TitleVisible(VARIANT_TRUE), S_OK);
        ASSERT_EQ(axis->put_Title(_bstr_t(L"%")), S_OK);
    }
    CComPtr<IiPlotDataViewX> view;
    plot->get_DataView(0, &view);
    ASSERT_EQ(view->put_GridColor(RGB(128, 128, 128)), S_OK);
    ASSERT_EQ(view->put_GridLineStyle(2), S_OK);
    ASSERT_EQ(view->put_BorderWidth(2), S_OK);
    ASSERT_EQ(view->put_GridVisible(VARIANT_TRUE), S_OK);
    ASSERT_EQ(view->put_GradientVisible(VARIANT_FALSE), S_OK);
    ASSERT_EQ(view->put_ShadowVisible(VARIANT_FALSE), S_OK);
    ASSERT_EQ(plot->put_AntiAliasing(VARIANT_TRUE), S_OK);
    CComPtr<IiPlotChannelX> channel = LateChannel(0);
    ASSERT_TRUE(channel);
    // 255 is 0x0000FF, pure red in an OLE colour.
    ASSERT_EQ(channel->put_Color(255), S_OK);
    ASSERT_EQ(channel->put_LineWidth(2), S_OK);
    CComDispatchDriver driver(channel);
    const double points[][2] = {{0, 0}, {50, 20}, {100, 100}};
    for (const auto& pt : points) {
        CComVariant x(pt[0]), y(pt[1]);
        // The order of the arguments matters: with x and y exchanged the middle point would be at
        // 20, 50 and the line would miss the places checked below.
        ASSERT_EQ(driver.Invoke2(L"AddXY", &x, &y), S_OK);
    }
    const platform::RenderedImage picture = Picture(host);
    CComPtr<IiPlotAxisX> x, y;
    plot->get_XAxis(0, &x);
    plot->get_YAxis(0, &y);
    // On the line halfway between the points and at the middle one; not at the point's mirror.
    EXPECT_TRUE(LineAt(picture, PixelOf(x, y, 25, 10), RGB(255, 0, 0)));
    EXPECT_TRUE(LineAt(picture, PixelOf(x, y, 50, 20), RGB(255, 0, 0)));
    EXPECT_TRUE(LineAt(picture, PixelOf(x, y, 75, 60), RGB(255, 0, 0)));
    // 80 is 100 less 20: a plot that drew its y axis upside down would have the line here.
    EXPECT_FALSE(LineAt(picture, PixelOf(x, y, 50, 80), RGB(255, 0, 0)));
    EXPECT_EQ(picture.Pixel(5, 5), RGB(253, 252, 203));
    ExpectGolden(picture, "plot-table");
}

TEST_F(PlotTest, LateBindingKnowsItsThreeNamesAndRefusesWrongCalls)
{
    CComDispatchDriver driver(plot);
    DISPID dispid = 0;
    EXPECT_EQ(driver.GetIDOfName(L"channel", &dispid), S_OK) << "names are compared without case";
    EXPECT_EQ(dispid, DISPID_PLOT_CHANNEL);
    EXPECT_EQ(driver.GetIDOfName(L"XAxis", &dispid), DISP_E_UNKNOWNNAME);
    // Index 7 has the right type but no channel behind it. The calls after it leave the argument
    // out and then pass a text that is no number, and each mistake has an error code of its own.
    CComVariant index(7), result;
    EXPECT_EQ(driver.GetPropertyByName(L"Channel", &index, 1, &result), DISP_E_BADINDEX);
    EXPECT_EQ(driver.GetPropertyByName(L"Channel", &result), DISP_E_BADPARAMCOUNT);
    CComVariant text(L"zero");
    EXPECT_EQ(driver.GetPropertyByName(L"Channel", &text, 1, &result), DISP_E_TYPEMISMATCH);
    CComPtr<IiPlotChannelX> channel = LateChannel(0);
    CComDispatchDriver late(channel);
    CComVariant word(L"high");
    EXPECT_EQ(late.Invoke1(L"AddYNow", &word), DISP_E_TYPEMISMATCH);
    CComVariant one(1.0);
    EXPECT_EQ(late.Invoke1(L"AddXY", &one), DISP_E_BADPARAMCOUNT);
    // Clear exists on the channel's interface, where other tests call it directly, but it cannot
    // be reached by name.
    EXPECT_EQ(late.Invoke0(L"Clear"), DISP_E_UNKNOWNNAME) << "only the late-bound names";
    // A number given as text converts.
    CComVariant a(L"1.5"), b(2.0);
    EXPECT_EQ(late.Invoke2(L"AddXY", &a, &b), S_OK);
    double x = 0;
    channel->GetX(0, &x);
    EXPECT_EQ(x, 1.5);
}

TEST_F(PlotTest, ChannelsAndAxesByIndexAndNameAndValuesOutOfRange)
{
    LONG index = -1;
    plot->AddChannel(&index);
    EXPECT_EQ(index, 1) << "the plot starts with channel 0";
    CComPtr<IiPlotChannelX> channel;
    plot->get_Channel(1, &channel);
    channel->put_Name(_bstr_t(L"140"));
    plot->IndexOfChannelName(_bstr_t(L"140"), &index);
    EXPECT_EQ(index, 1);
    // An unknown name gives the index -1 here, whereas the getters by name answer it with
    // E_INVALIDARG.
    plot->IndexOfChannelName(_bstr_t(L"999"), &index);
    EXPECT_EQ(index, -1);
    CComPtr<IiPlotChannelX> byName;
    EXPECT_EQ(plot->get_ChannelByName(_bstr_t(L"140"), &byName), S_OK);
    // Compares the objects' identity through IUnknown, so both routes must lead to the same
    // channel and not to a copy.
    EXPECT_TRUE(byName.IsEqualObject(channel));
    CComPtr<IiPlotAxisX> axis;
    EXPECT_EQ(plot->get_YAxisByName(_bstr_t(L"nothing"), &axis), E_INVALIDARG);
    EXPECT_EQ(plot->get_Channel(2, &byName), E_INVALIDARG);
    EXPECT_EQ(plot->get_XAxis(1, &axis), E_INVALIDARG);
    CComPtr<IiPlotDataViewX> view;
    EXPECT_EQ(plot->get_DataView(1, &view), E_INVALIDARG);
    ASSERT_EQ(plot->get_XAxis(0, &axis), S_OK);
    EXPECT_EQ(axis->put_Span(0), E_INVALIDARG);
    EXPECT_EQ(axis->put_MajorCount(0), E_INVALIDARG);
    // A date pattern is refused, while the time pattern hh:nn:ss of the trend chart is accepted.
    EXPECT_EQ(axis->put_LabelFormat(_bstr_t(L"yyyy")), E_INVALIDARG);
    EXPECT_EQ(axis->put_Min(std::nan("")), E_INVALIDARG);
    EXPECT_EQ(channel->put_LineWidth(11), E_INVALIDARG);
    EXPECT_EQ(channel->AddXY(std::nan(""), 1), E_INVALIDARG);
    double span = 0;
    axis->get_Span(&span);
    // The refused span of 0 has left the starting value in place.
    EXPECT_EQ(span, 100);
    // A part outlives its plot.
    plot.Release();
    DestroyWindow(host);
    // The test's reference alone keeps the channel usable once the plot reference and the window
    // are gone.
    EXPECT_EQ(channel->AddXY(1, 2), S_OK);
}

TEST_F(PlotTest, AChannelKeepsAtMostItsCapacityDroppingTheOldest)
{
    CComPtr<IiPlotChannelX> channel = LateChannel(0);
    ASSERT_TRUE(channel);
    LONG capacity = -1;
    ASSERT_EQ(channel->get_Capacity(&capacity), S_OK);
    EXPECT_EQ(capacity, 0) << "no limit at the start";
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(channel->AddXY(i, 10.0 * i), S_OK);
    // The y values 0, 10, 20, 30, 40 shrink to 20, 30, 40. The next sample, 50, pushes out 20 and
    // leaves 30, 40, 50, so index 0 is always the oldest sample still kept.
    ASSERT_EQ(channel->put_Capacity(3), S_OK);
    LONG count = 0;
    channel->get_Count(&count);
    EXPECT_EQ(count, 3) << "a smaller limit drops the oldest at once";
    double y = 0;
    channel->GetY(0, &y);
    EXPECT_DOUBLE_EQ(y, 20.0);
    ASSERT_EQ(channel->AddXY(5, 50.0), S_OK);
    channel->get_Count(&count);
    EXPECT_EQ(count, 3);
    channel->GetY(0, &y);
    EXPECT_DOUBLE_EQ(y, 30.0);
    channel->GetY(2, &y);
    EXPECT_DOUBLE_EQ(y, 50.0);
    // A negative limit is refused and the earlier limit of 3 stays in force.
    EXPECT_EQ(channel->put_Capacity(-1), E_INVALIDARG);
    channel->get_Capacity(&capacity);
    EXPECT_EQ(capacity, 3);
}

} // namespace
