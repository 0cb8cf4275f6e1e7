// The gauge display control: caption, gauge and readout geometry, the needle and readout from the
// value, the ranges from the maximum, and the factory's row.
#include "dtmframework/foundation/tests/CapturingLogger.h"
#include "platform/ui/Render.h"
#include "uiframework/controls/CustomControlFactory.h"
#include "uiframework/controls/FdtGaugeDisplayControl.h"
#include "uiframework/controls/tests/ComponentRegistration.h"
#include "uiframework/controls/tests/ControlTestSupport.h"

#include <cmath>

namespace {

using namespace controltest;

// Checks the gauge control at three levels: the placement of its windows, the properties its two
// hosted components report after an Update, and the pixels they paint. Small static helpers read a
// component property or sample a rendered picture, and the tests compare the results with
// worked-out numbers. The component libraries have to be registered before a control is created.
// The last test builds the control through the factory.
class GaugeDisplayTest : public ControlFixture {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so no test
        // goes on to use components that could not be registered.
        ASSERT_TRUE(RegisterComponentLibraries());
        ControlFixture::SetUp();
    }
    std::unique_ptr<CFdtGaugeDisplayControl> Make()
    {
        auto control = std::make_unique<CFdtGaugeDisplayControl>(4, view.get(), &controller, false, false);
        control->Create();
        return control;
    }
    static double RangeEnd(CFdtGaugeDisplayControl& control, LONG index)
    {
        // The start value -1 is none of the expected ends, so a getter that fails without writing
        // shows up as a wrong number.
        double end = -1;
        control.GetGaugeHost()->GetComponent()->get_RangeEnd(index, &end);
        return end;
    }
    static double Position(CFdtGaugeDisplayControl& control)
    {
        double position = -1;
        control.GetGaugeHost()->GetComponent()->get_Position(&position);
        return position;
    }
    static _bstr_t ReadoutText(CFdtGaugeDisplayControl& control)
    {
        _bstr_t text;
        // GetAddress hands out the string's own slot, so the _bstr_t owns what the component
        // returns and frees it.
        control.GetReadoutHost()->GetComponent()->get_Text(text.GetAddress());
        return text;
    }
    // Pixels of the colour along the ray from the gauge's centre at the scale angle of value (0 to
    // 100: 225 degrees down to -45, counter-clockwise from east), between two radii.
    // The range colours, smoothed edges included.
    static bool Green(COLORREF c) { return GetGValue(c) > 200 && GetRValue(c) < 100 && GetBValue(c) < 100; }
    // Yellow and green differ in the red channel: above 200 here, below 100 for green. No pixel
    // can count as both, and a blend between the two ranges counts as neither.
    static bool Yellow(COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) < 100; }
    // Dark grey to black: the needle's smoothed edges included.
    static bool Dark(COLORREF c) { return GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96; }
    // Steps outwards one radius at a time, both ends included, and counts the pixels that satisfy
    // the given test. The result is at most to - from + 1.
    template <class Is>
    static int AlongRayWhere(const platform::RenderedImage& picture, const RECT& gauge, double value, int from, int to,
                             Is is)
    {
        const double pi = std::acos(-1.0);
        // The scale covers 270 degrees, so one unit is 2.7 degrees. Value 0 lies at 225 degrees
        // (lower left), 50 at 225 - 135 = 90 (straight up) and 100 at -45 (lower right).
        const double angle = (225.0 - 270.0 * value / 100.0) * pi / 180.0;
        // Where the component puts the dial's centre in its 280 x 175 window: the 270-degree arc is
        // open at the bottom, so the centre lies below the window's middle.
        const double cx = gauge.left + 140;
        // 98 of 175 is about 10 pixels below the middle. The rays start here, so a wrong centre
        // would shift the sampled places off the needle and the colour band.
        const double cy = gauge.top + 98;
        int n = 0;
        for (int r = from; r <= to; ++r) {
            const int x = static_cast<int>(std::lround(cx + r * std::cos(angle)));
            // Minus, because picture rows count downwards while the angle counts upwards.
            const int y = static_cast<int>(std::lround(cy - r * std::sin(angle)));
            // A ray may leave the picture; such points are left out and simply do not count.
            if (x >= 0 && y >= 0 && x < picture.Width() && y < picture.Height())
                n += is(picture.Pixel(x, y)) ? 1 : 0;
        }
        return n;
    }
    // Counts exact matches only, so blended edge pixels are left out. The rectangle is cut to the
    // picture first, and its right and bottom edges are exclusive, as usual for a RECT.
    static int Count(const platform::RenderedImage& picture, const RECT& r, COLORREF colour)
    {
        int n = 0;
        for (int y = std::max<LONG>(r.top, 0); y < r.bottom && y < picture.Height(); ++y)
            for (int x = std::max<LONG>(r.left, 0); x < r.right && x < picture.Width(); ++x)
                n += picture.Pixel(x, y) == colour;
        return n;
    }
    static void Keep(const platform::RenderedImage& picture, const std::string& name)
    {
        // The picture is written only when the variable names a folder; the test's result does not
        // depend on it.
        if (const char* folder = std::getenv("ZELK_PICTURE_DIR"))
            picture.WritePng(std::string(folder) + "/" + name + ".png");
    }
};

TEST_F(GaugeDisplayTest, CaptionAboveTheGaugeAndTheReadoutUnderTheNeedle)
{
    auto control = Make();
    EXPECT_EQ(control->GetTypeName(), _bstr_t(L"FdtGaugeDisplay"));
    EXPECT_EQ(PlacedIn(window.m_hWnd, control->GetLabelWindow()), (RECT{0, 0, 280, 24}));
    EXPECT_EQ(PlacedIn(window.m_hWnd, control->GetGaugeHost()->GetComponentWindow()), (RECT{0, 24, 280, 199}));
    // The readout is 50 wide and centred in the 280 of the gauge: (280 - 50) / 2 = 115. It lies
    // inside the gauge's rectangle, which is why the stacking order matters further down.
    EXPECT_EQ(PlacedIn(window.m_hWnd, control->GetReadoutHost()->GetHostWindow()), (RECT{115, 151, 165, 175}));
    EXPECT_EQ(control->GetSize().cx, 280);
    EXPECT_EQ(control->GetSize().cy, 199);
    // Caption, gauge and readout move together by the offset: the gauge's top goes from 24 to 64
    // and the readout's left edge from 115 to 145.
    control->SetPosition(30, 40);
    EXPECT_EQ(control->GetPosition().x, 30);
    EXPECT_EQ(control->GetPosition().y, 40);
    EXPECT_EQ(PlacedIn(window.m_hWnd, control->GetGaugeHost()->GetComponentWindow()), (RECT{30, 64, 310, 239}));
    EXPECT_EQ(PlacedIn(window.m_hWnd, control->GetReadoutHost()->GetHostWindow()), (RECT{145, 191, 195, 215}));
    // The readout lies above the gauge: it comes first among the view's children from the top.
    HWND readout = control->GetReadoutHost()->GetHostWindow();
    HWND gauge = control->GetGaugeHost()->GetHostWindow();
    // GW_CHILD returns the topmost child and GW_HWNDNEXT the one beneath it, so the first of the
    // two windows met is the upper one.
    for (HWND child = GetWindow(window.m_hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (child == readout || child == gauge) {
            EXPECT_EQ(child, readout);
            break;
        }
    }
}

// The three ranges end at 80, 100 and 120 per cent of the maximum: for 10 that is 8, 10 and 12.
// The text may also use an exponent, as in '1e3'.
TEST_F(GaugeDisplayTest, TheRangesFollowTheMaximum)
{
    const struct {
        const wchar_t* max;
        double ends[3];
    } cases[] = {{L"10", {8, 10, 12}}, {L"1e3", {800, 1000, 1200}}, {L"100", {80, 100, 120}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(_bstr_t(c.max).utf8());
        auto control = Make();
        EXPECT_FALSE(control->Update(Parse(std::wstring(L"<ControlData max='") + c.max + L"'/>").node));
        for (LONG i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(RangeEnd(*control, i), c.ends[i]);
    }
    // A maximum that is no number keeps the ranges and ends the update before the unit and label.
    auto control = Make();
    control->Update(Parse(L"<ControlData max='10'/>").node);
    // Capturing starts after the valid update, so the one record counted below belongs to the bad
    // maximum.
    Testing::ScopedCapturingLogger capture;
    control->Update(Parse(L"<ControlData max='ten' unit='bar' label='Pressure'/>").node);
    // Index 1 is the range that ends at the maximum itself, so 10 shows that the earlier maximum
    // is still in force.
    EXPECT_DOUBLE_EQ(RangeEnd(*control, 1), 10);
    EXPECT_EQ(control->GetUnitText(), _bstr_t(L""));
    EXPECT_EQ(control->GetLabelText(), _bstr_t(L""));
    // The bad maximum is reported in the log and not by an exception.
    EXPECT_EQ(capture.Records().size(), 1u);
}

TEST_F(GaugeDisplayTest, TheValueMovesTheNeedleAndShowsInTheReadout)
{
    auto control = Make();
    // The edit format also sets the readout's decimals: '%5.1f' gives a precision of 1.
    control->Update(Parse(L"<ControlData value='7.5' editFormat='%5.1f' unit='bar' simulated='1'/>").node);
    EXPECT_DOUBLE_EQ(Position(*control), 7.5);
    EXPECT_EQ(ReadoutText(*control), _bstr_t(L"7.5"));
    SHORT decimals = -1;
    control->GetReadoutHost()->GetComponent()->get_Precision(&decimals);
    EXPECT_EQ(decimals, 1);
    _bstr_t unit;
    control->GetGaugeHost()->GetComponent()->get_CaptionText(1, unit.GetAddress());
    EXPECT_EQ(unit, _bstr_t(L"bar"));
    EXPECT_EQ(control->GetReadoutHost()->GetColor(), CAnalogDisplayHost::kGreen) << "simulated changes nothing";
    EXPECT_EQ(control->GetState(), 0);
    // A text that is no number goes to the readout; the needle stays. No unit clears the unit.
    control->Update(Parse(L"<ControlData value='n/a'/>").node);
    EXPECT_DOUBLE_EQ(Position(*control), 7.5);
    EXPECT_EQ(ReadoutText(*control), _bstr_t(L"n/a"));
    // GetAddress frees the "bar" held so far before the component writes, so the variable can be
    // used again.
    control->GetGaugeHost()->GetComponent()->get_CaptionText(1, unit.GetAddress());
    EXPECT_EQ(unit, _bstr_t(L""));
    control->Update(Parse(L"<ControlData available='0'/>").node);
    EXPECT_EQ(control->GetState(), 0) << "the gauge shows no state";
}

TEST_F(GaugeDisplayTest, TheReadoutShowsTheFirstValueWithTheDecimalsOfItsEditFormat)
{
    auto control = Make();
    const std::wstring data = L"<ControlData value='23.50' editFormat='%5.2f'/>";
    control->Update(Parse(data).node);
    HWND readout = control->GetReadoutHost()->GetHostWindow();
    // Taken before the second update on purpose. If the first value were painted before its
    // decimals were set, the second update would repair the look and the two pictures would
    // differ.
    const platform::RenderedImage first = platform::RenderWindow(readout);
    control->Update(Parse(data).node);
    EXPECT_EQ(first.CountDifferences(platform::RenderWindow(readout), 0), 0u)
        << "the same value looks the same from the first update on";
    // Proves that the comparison can see a change; two empty pictures would also have passed the
    // check above.
    control->Update(Parse(L"<ControlData value='24'/>").node);
    EXPECT_GT(first.CountDifferences(platform::RenderWindow(readout), 0), 0u) << "23.50 is not shown as 24";
}

TEST_F(GaugeDisplayTest, PicturesOfTheRangesThePointerAndTheReadout)
{
    auto control = Make();
    control->SetPosition(10, 10);
    control->Update(Parse(L"<ControlData max='100' label='Primary variable'/>").node);
    const RECT gauge = PlacedIn(window.m_hWnd, control->GetGaugeHost()->GetComponentWindow());
    const COLORREF green = RGB(0, 255, 0);
    for (const double value : {50.0, 90.0, 110.0}) {
        SCOPED_TRACE(value);
        // The node carries only the value, as in "50.000000". The maximum of 100 sent before the
        // loop stays, and with it the ranges.
        control->Update(Parse(L"<ControlData value='" + std::to_wstring(value) + L"'/>").node);
        const platform::RenderedImage picture = platform::RenderWindow(window.m_hWnd);
        Keep(picture, "controls-gauge-" + std::to_string(static_cast<int>(value)));
        // Green up to 80, yellow from 80 to 100 (the red range lies beyond the scale).
        EXPECT_GT(AlongRayWhere(picture, gauge, 31, 40, 87, Green), 2);
        // The zero counts matter as much as the others: they show that one ray meets only one of
        // the two range colours. The radii 40 to 87 take in the band, the radii 12 to 35 the
        // needle.
        EXPECT_EQ(AlongRayWhere(picture, gauge, 31, 40, 87, Yellow), 0);
        EXPECT_GT(AlongRayWhere(picture, gauge, 89, 40, 87, Yellow), 2);
        EXPECT_EQ(AlongRayWhere(picture, gauge, 89, 40, 87, Green), 0);
        // The needle points at the value, stopping at the end of the scale.
        const double shown = std::min(value, 100.0);
        // The ray has 24 sample points between these radii, and more than 10 must be dark. For 110
        // it is taken at 100, where the needle stops.
        EXPECT_GT(AlongRayWhere(picture, gauge, shown, 12, 35, Dark), 10);
        for (const double other : {10.0, 50.0, 90.0}) {
            // The needle's own place is left out. With 110 the needle stands at 100, so 90 is
            // checked as well: 10 units away is 27 degrees.
            if (std::abs(other - shown) > 5) {
                EXPECT_EQ(AlongRayWhere(picture, gauge, other, 12, 35, Dark), 0) << "no needle at " << other;
            }
        }
        // The readout's green digits over the gauge.
        const RECT readout = PlacedIn(window.m_hWnd, control->GetReadoutHost()->GetHostWindow());
        EXPECT_GT(Count(picture, readout, green), 5);
    }
}

TEST_F(GaugeDisplayTest, TheFactoryBuildsItWithTagAndPlacement)
{
    CCustomControlFactory factory;
    Snippet snippet = Parse(L"<FdtGaugeDisplayControl tag='PV' label='Pressure'><Location x='3' y='4'/>"
                            L"</FdtGaugeDisplayControl>");
    std::unique_ptr<IFdtControl> control(factory.CreateControl(snippet.node, view.get(), &controller));
    ASSERT_TRUE(control);
    // Only a borrowed view of the concrete type; the unique_ptr stays the owner, so the pointer
    // must not be used after the reset below.
    auto* gauge = dynamic_cast<CFdtGaugeDisplayControl*>(control.get());
    ASSERT_TRUE(gauge);
    EXPECT_EQ(control->GetTag(), _bstr_t(L"PV"));
    EXPECT_EQ(gauge->GetPosition().x, 3);
    EXPECT_EQ(gauge->GetPosition().y, 4);
    EXPECT_EQ(gauge->GetLabelText(), _bstr_t(L"Pressure"));
    control.reset();
    // Destroying the control has to take its caption, gauge and readout windows with it.
    EXPECT_EQ(GetWindow(window.m_hWnd, GW_CHILD), nullptr);
}

} // namespace
