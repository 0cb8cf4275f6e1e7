// The plot as the trend chart and the table chart drive it: channels and y axes by index and
// name, late-bound "Channel", "AddYNow" and "AddXY", samples at the replaceable clock's time, the
// range rule of the trend chart on its axes, and the lines' pixels.
#include "platform/com/DispatchDriver.h"
#include "platform/components/PlotX.h"
#include "platform/components/tests/ComponentTestSupport.h"
#include "platform/win32/Clock.h"

#include <cmath>
#include <memory>

namespace {

using componenttest::Hex;
using componenttest::Near;

class PlotTest : public componenttest::ComponentTest {
protected:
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
        CComDispatchDriver driver(plot);
        CComVariant argument(static_cast<int>(index));
        CComVariant result;
        EXPECT_EQ(driver.GetPropertyByName(L"Channel", &argument, 1, &result), S_OK);
        CComPtr<IiPlotChannelX> channel;
        if (result.vt == VT_DISPATCH && result.pdispVal)
            result.pdispVal->QueryInterface(&channel);
        return channel;
    }
    static HRESULT AddYNow(IiPlotChannelX* channel, double y)
    {
        CComVariant value(y);
        return CComDispatchDriver(channel).Invoke1(L"AddYNow", &value);
    }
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
        const RECT v = View();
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
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Near(picture.Pixel(p.x + dx, p.y + dy), color, 40))
                    return true;
        return false;
    }
    HWND host = nullptr;
    CComPtr<IiPlotX> plot;
};

// The trend chart's channel set-up for one parameter, with the channel counter.
void AddTrendChannel(IiPlotX* plot, CComPtr<IiPlotChannelX> channel, const wchar_t* id, OLE_COLOR color, double min,
                     double span)
{
    LONG newChannel = -1, axisIndex = -1;
    ASSERT_EQ(plot->AddChannel(&newChannel), S_OK);
    ASSERT_EQ(plot->AddYAxis(&axisIndex), S_OK);
    CComPtr<IiPlotAxisX> axis;
    ASSERT_EQ(plot->get_YAxis(axisIndex, &axis), S_OK);
    ASSERT_EQ(axis->put_Name(_bstr_t(id)), S_OK);
    ASSERT_EQ(channel->put_Color(color), S_OK);
    ASSERT_EQ(axis->put_Min(min), S_OK);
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
    ASSERT_EQ(x->put_Min(0.0), S_OK);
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
    ASSERT_EQ(plot->ClearAllData(), S_OK);
    ASSERT_EQ(plot->Repaint(), S_OK);
    // One minute on the x axis, in days.
    ASSERT_EQ(x->put_Span(1.0 / 1440), S_OK);
}

TEST_F(PlotTest, TwoChannelsOverAMinuteOfSamplesAtTheClocksTime)
{
    auto clock = std::make_shared<platform::ManualClock>(1000);
    platform::ScopedClockForTesting useIt(clock);
    TrendSetUp(plot);
    // Loop current (black, 4 to 24) and pressure (orange, 0 to 50), each with a y axis of its own.
    CComPtr<IiPlotChannelX> current = LateChannel(0);
    ASSERT_TRUE(current);
    AddTrendChannel(plot, current, L"531", 0x000000, 4.0, 20.0);
    CComPtr<IiPlotChannelX> pressure = LateChannel(1);
    ASSERT_TRUE(pressure);
    AddTrendChannel(plot, pressure, L"119", 0xFF9E00, 0.0, 50.0);
    CComPtr<IiPlotDataViewX> view;
    plot->get_DataView(0, &view);
    view->put_GridReferenceName(_bstr_t(L"531"));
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
    for (int i : {10, 45}) {
        double xv = 0;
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
    const POINT above = PixelOf(x, yPressure, x45, y + 10);
    EXPECT_FALSE(LineAt(picture, above, RGB(0x00, 0x9E, 0xFF)));
    ExpectGolden(picture, "plot");

    // Hiding a channel and its axis: the samples go on, the line goes.
    current->put_Visible(VARIANT_FALSE);
    yCurrent->put_Visible(VARIANT_FALSE);
    VARIANT_BOOL visible = VARIANT_TRUE;
    current->get_Visible(&visible);
    EXPECT_EQ(visible, VARIANT_FALSE);
    ASSERT_EQ(AddYNow(current, 12.0), S_OK);
    current->get_Count(&count);
    EXPECT_EQ(count, 61);
    const platform::RenderedImage hidden = Picture(host);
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
    EXPECT_EQ(after, min);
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
    const double lo = std::min(v, 0.0), hi = std::max(v, 0.0);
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
    ASSERT_EQ(channel->put_Color(255), S_OK);
    ASSERT_EQ(channel->put_LineWidth(2), S_OK);
    CComDispatchDriver driver(channel);
    const double points[][2] = {{0, 0}, {50, 20}, {100, 100}};
    for (const auto& pt : points) {
        CComVariant x(pt[0]), y(pt[1]);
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
    plot->IndexOfChannelName(_bstr_t(L"999"), &index);
    EXPECT_EQ(index, -1);
    CComPtr<IiPlotChannelX> byName;
    EXPECT_EQ(plot->get_ChannelByName(_bstr_t(L"140"), &byName), S_OK);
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
    EXPECT_EQ(axis->put_LabelFormat(_bstr_t(L"yyyy")), E_INVALIDARG);
    EXPECT_EQ(axis->put_Min(std::nan("")), E_INVALIDARG);
    EXPECT_EQ(channel->put_LineWidth(11), E_INVALIDARG);
    EXPECT_EQ(channel->AddXY(std::nan(""), 1), E_INVALIDARG);
    double span = 0;
    axis->get_Span(&span);
    EXPECT_EQ(span, 100);
    // A part outlives its plot.
    plot.Release();
    DestroyWindow(host);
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
    EXPECT_EQ(channel->put_Capacity(-1), E_INVALIDARG);
    channel->get_Capacity(&capacity);
    EXPECT_EQ(capacity, 3);
}

} // namespace
