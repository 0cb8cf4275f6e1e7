// The analog display control: its geometry beside the label, the value and colour on the display
// component, the precision from the edit format, an enumeration's caption, and the factory's row.
#include "dtmframework/foundation/tests/CapturingLogger.h"
#include "platform/ui/Render.h"
#include "uiframework/controls/CustomControlFactory.h"
#include "uiframework/controls/FdtAnalogDisplayControl.h"
#include "uiframework/controls/tests/ComponentRegistration.h"
#include "uiframework/controls/tests/ControlTestSupport.h"
#include "uiframework/shell/DefaultLabelWidth.h"

namespace {

using namespace controltest;

// Gives each test a label width of 120 and helpers that look at the result from outside: the
// component's own properties and the rendered pixels, not just what the control says of itself.
class AnalogDisplayTest : public ControlFixture {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // the registered components.
        ASSERT_TRUE(RegisterComponentLibraries());
        ControlFixture::SetUp();
        // A shared setting, changed through the returned reference. The expected rectangles rest
        // on it: the icon starts at 120 and the display at 146.
        DefaultLabelWidth() = 120;
    }
    // The tests hold the result in a local variable, so the control is destroyed before the
    // fixture's view that it was built on.
    std::unique_ptr<CFdtAnalogDisplayControl> Make()
    {
        auto control = std::make_unique<CFdtAnalogDisplayControl>(3, view.get(), &controller, false, false);
        control->Create();
        return control;
    }
    _bstr_t DisplayText(CFdtAnalogDisplayControl& control)
    {
        _bstr_t text;
        control.GetDisplayHost()->GetComponent()->get_Text(text.GetAddress());
        return text;
    }
    SHORT DisplayPrecision(CFdtAnalogDisplayControl& control)
    {
        // Starts at a value no case expects, so a call that writes nothing cannot pass for a
        // precision of 0.
        SHORT decimals = -1;
        control.GetDisplayHost()->GetComponent()->get_Precision(&decimals);
        return decimals;
    }
    // How many pixels of the rectangle have the colour.
    static int Count(const platform::RenderedImage& picture, const RECT& r, COLORREF colour)
    {
        int n = 0;
        // The rectangle is clipped to the picture, so a part lying outside it counts as no match
        // instead of being read.
        for (int y = std::max<LONG>(r.top, 0); y < r.bottom && y < picture.Height(); ++y)
            for (int x = std::max<LONG>(r.left, 0); x < r.right && x < picture.Width(); ++x)
                n += picture.Pixel(x, y) == colour;
        return n;
    }
    static void Keep(const platform::RenderedImage& picture, const std::string& name)
    {
        // Pictures are written only when the variable names a folder; the checks do not depend on
        // them.
        if (const char* folder = std::getenv("ZELK_PICTURE_DIR"))
            picture.WritePng(std::string(folder) + "/" + name + ".png");
    }
    CDefaultLabelWidthScope labelWidth;
};

TEST_F(AnalogDisplayTest, GeometryBesideALabelOf120)
{
    auto control = Make();
    EXPECT_EQ(control->GetTypeName(), _bstr_t(L"FdtAnalogDisplay"));
    // From left to right: label 120, icon 16, gap 10, display 150, gap 10, unit 24, which makes
    // the width of 330. The label is the tallest part and gives the height of 32.
    EXPECT_EQ(PlacedIn(window.m_hWnd, control->GetLabelWindow()), (RECT{0, 0, 120, 32}));
    EXPECT_EQ(PlacedIn(window.m_hWnd, control->m_hWnd), (RECT{120, 0, 136, 16}));
    EXPECT_EQ(PlacedIn(window.m_hWnd, control->GetDisplayHost()->GetHostWindow()), (RECT{146, 0, 296, 24}));
    EXPECT_EQ(PlacedIn(window.m_hWnd, control->GetDisplayHost()->GetComponentWindow()), (RECT{146, 0, 296, 24}));
    EXPECT_EQ(PlacedIn(window.m_hWnd, control->GetUnitWindow()), (RECT{306, 4, 330, 24}));
    EXPECT_EQ(control->GetSize().cx, 330);
    EXPECT_EQ(control->GetSize().cy, 32);

    control->SetPosition(20, 50);
    EXPECT_EQ(control->GetPosition().x, 20);
    EXPECT_EQ(control->GetPosition().y, 50);
    // Every part shifts by the position: 146 + 20 = 166 and, for the unit, 4 + 50 = 54.
    EXPECT_EQ(PlacedIn(window.m_hWnd, control->GetDisplayHost()->GetHostWindow()), (RECT{166, 50, 316, 74}));
    EXPECT_EQ(PlacedIn(window.m_hWnd, control->GetUnitWindow()), (RECT{326, 54, 350, 74}));
}

TEST_F(AnalogDisplayTest, AWideUnitWidensTheUnitWindowAndAsksForALayout)
{
    auto control = Make();
    // Update answers whether the layout has to be done again; a short unit fits the 24 pixels, so
    // it does not.
    EXPECT_FALSE(control->Update(Parse(L"<ControlData value='1' unit='%'/>").node));
    EXPECT_EQ(PlacedIn(window.m_hWnd, control->GetUnitWindow()), (RECT{306, 4, 330, 24}));
    const _bstr_t wide = L"mbar absolute";
    // Makes sure that the text really is too wide for the window on this machine's font, as
    // otherwise the next check would prove nothing.
    ASSERT_GT(control->MeasureTextWidth(wide, static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))), 24);
    EXPECT_TRUE(control->Update(Parse(L"<ControlData unit='mbar absolute'/>").node));
    const int width = control->MeasureTextWidth(wide, static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    // The window gets the measured width plus 10: a text of 80 pixels would reach from 306 to 396.
    EXPECT_EQ(PlacedIn(window.m_hWnd, control->GetUnitWindow()), (RECT{306, 4, 306 + width + 10, 24}));
    EXPECT_EQ(control->GetSize().cx, 306 + width + 10);
    EXPECT_FALSE(control->Update(Parse(L"<ControlData unit='mbar absolute'/>").node)) << "fits now";
}

TEST_F(AnalogDisplayTest, TheDisplayIsGreenYellowWhileSimulatedAndGreenAgain)
{
    auto control = Make();
    control->SetPosition(10, 10);
    // Taken after the move and in the parent's coordinates, as the pictures below are of the
    // parent window.
    const RECT display = PlacedIn(window.m_hWnd, control->GetDisplayHost()->GetHostWindow());
    const COLORREF green = RGB(0, 255, 0);
    const COLORREF yellow = RGB(255, 255, 0);
    // The steps run in order on one control. The last one does not mention simulated, so it shows
    // that the flag falls back to off when an update leaves it out.
    const struct {
        const wchar_t* xml;
        bool yellowText;
        int state;
        const char* name;
    } steps[] = {
        {L"<ControlData value='12.5' editFormat='%6.1f' label='Pressure' unit='bar'/>", false, 0,
         "controls-analog-green"},
        {L"<ControlData value='13.5' simulated='1'/>", true, 2, "controls-analog-simulated"},
        {L"<ControlData value='14.5'/>", false, 0, "controls-analog-green-again"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        control->Update(Parse(step.xml).node);
        // The component's colour has red in the low byte, so 0x00FFFF is the yellow that RGB(255,
        // 255, 0) gives.
        EXPECT_EQ(control->GetDisplayHost()->GetColor(), step.yellowText ? 0x00FFFFu : 0x00FF00u);
        EXPECT_EQ(control->GetState(), step.state);
        const platform::RenderedImage picture = platform::RenderWindow(window.m_hWnd);
        Keep(picture, step.name);
        // A loose lower bound, since the exact count depends on the shapes of the digits; the
        // other colour must not occur at all.
        EXPECT_GT(Count(picture, display, step.yellowText ? yellow : green), 10);
        EXPECT_EQ(Count(picture, display, step.yellowText ? green : yellow), 0);
    }
}

TEST_F(AnalogDisplayTest, TheEditFormatSetsThePrecision)
{
    // Only a format that starts with a percent sign and ends in f yields decimals: "%8.3f" gives
    // 3, while "%8.3g" and "8.3f" give 0.
    const struct {
        const wchar_t* format;
        int precision;
    } cases[] = {
        {L"%8.3f", 3}, {L"%.2f", 2}, {L"%f", 0}, {L"%d", 0}, {L"%4x", 0}, {L"%X", 0}, {L"%8.3g", 0}, {L"8.3f", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(_bstr_t(c.format).utf8());
        // A new control for each case, because a precision can carry over from one format to the
        // next, as the end of this test shows.
        auto control = Make();
        control->Update(Parse(std::wstring(L"<ControlData value='2.5' editFormat='") + c.format + L"'/>").node);
        EXPECT_EQ(control->GetPrecision(), c.precision);
        EXPECT_EQ(DisplayPrecision(*control), c.precision);
    }
    // "%d" and "%x" keep what a float format set.
    auto control = Make();
    control->Update(Parse(L"<ControlData editFormat='%8.3f'/>").node);
    control->Update(Parse(L"<ControlData editFormat='%d'/>").node);
    EXPECT_EQ(control->GetPrecision(), 3);
}

TEST_F(AnalogDisplayTest, TheFirstValueIsShownWithTheDecimalsOfItsEditFormat)
{
    auto control = Make();
    const std::wstring data = L"<ControlData value='23.50' editFormat='%5.2f'/>";
    control->Update(Parse(data).node);
    HWND host = control->GetDisplayHost()->GetHostWindow();
    // Taken after a single update. Repeating the same data must not change a pixel, which would
    // fail if the first value had been drawn with the decimals in force before its format arrived.
    const platform::RenderedImage first = platform::RenderWindow(host);
    Keep(first, "analog-display-first-value");
    control->Update(Parse(data).node);
    EXPECT_EQ(first.CountDifferences(platform::RenderWindow(host), 0), 0u)
        << "the same value looks the same from the first update on";
    // Not rounded: a value that differs only in its second decimal looks different.
    control->Update(Parse(L"<ControlData value='23.51'/>").node);
    // With fewer than two decimals 23.50 and 23.51 could look alike, so a difference shows that
    // both decimals are drawn.
    EXPECT_GT(first.CountDifferences(platform::RenderWindow(host), 0), 0u);
    control->Update(Parse(L"<ControlData value='24'/>").node);
    EXPECT_GT(first.CountDifferences(platform::RenderWindow(host), 0), 0u) << "23.50 is not shown as 24";
}

TEST_F(AnalogDisplayTest, AnOutOfRangeFormatEndsTheUpdateAfterTheValueAndIsLogged)
{
    auto control = Make();
    Testing::ScopedCapturingLogger capture;
    // The value is applied before the format. The precision of 300 then ends the update, so the
    // unit and the label that follow are not reached, and Update returns false although the unit
    // is a wide one.
    EXPECT_FALSE(control->Update(
        Parse(L"<ControlData value='7' editFormat='%8.300f' unit='mbar absolute' label='Pressure'/>").node));
    EXPECT_EQ(DisplayText(*control), _bstr_t(L"7")) << "the value is shown";
    EXPECT_EQ(control->GetUnitText(), _bstr_t(L"")) << "the unit is not applied";
    EXPECT_EQ(control->GetLabelText(), _bstr_t(L""));
    ASSERT_EQ(capture.Records().size(), 1u);
    // Message and details are searched together, so the test does not fix which of them carries
    // the text.
    EXPECT_NE((capture.Records()[0].message + capture.Records()[0].details).find(L"Value is out of range"),
              std::wstring::npos)
        << _bstr_t(capture.Records()[0].message.c_str()).utf8() << " / "
        << _bstr_t(capture.Records()[0].details.c_str()).utf8();
    EXPECT_NE(capture.Records()[0].location.find(L"CFdtAnalogDisplayControl::Update"), std::wstring::npos);
    // A malformed flag and an unknown value type end their updates too.
    control->Update(Parse(L"<ControlData visible='maybe'/>").node);
    // The 8 never reaches the display, so the type is checked before the value is applied. With
    // the malformed flag before it, the log grows from one record to three.
    control->Update(Parse(L"<ControlData valueType='EWhatever' value='8'/>").node);
    EXPECT_EQ(DisplayText(*control), _bstr_t(L"7"));
    EXPECT_EQ(capture.Records().size(), 3u);
}

TEST_F(AnalogDisplayTest, AnEnumerationShowsItsCaptionAndTheValidatorChecksTheDtmsValue)
{
    auto control = Make();
    // The value 1 is matched with the choice of tag 1 for the display, while the range 0 to 1 is
    // checked against the number and not the caption.
    control->Update(Parse(L"<ControlData valueType='EEnum8' value='1'><ChoiceCollection>"
                          L"<Choice caption='Open' tag='0'/><Choice caption='Closed' tag='1'/></ChoiceCollection>"
                          L"<Validator type='NumericRangeUnsigned' min='0' max='1'/></ControlData>")
                        .node);
    EXPECT_EQ(control->GetValueType(), EEnum8);
    EXPECT_EQ(DisplayText(*control), _bstr_t(L"Closed"));
    EXPECT_EQ(control->GetValueText(), _bstr_t(L"1"));
    EXPECT_TRUE(control->Validate());
    EXPECT_EQ(control->GetState(), 0);
    // The type is kept: a later value of the same enumeration shows its caption too.
    control->Update(Parse(L"<ControlData value='0'><ChoiceCollection><Choice caption='Open' tag='0'/>"
                          L"</ChoiceCollection></ControlData>")
                        .node);
    EXPECT_EQ(DisplayText(*control), _bstr_t(L"Open"));
}

TEST_F(AnalogDisplayTest, InvisibleHidesEveryPartAndStatesFollowTheFlags)
{
    auto control = Make();
    control->Update(Parse(L"<ControlData value='1' visible='0'/>").node);
    for (HWND part : {control->GetLabelWindow(), control->m_hWnd, control->GetUnitWindow()})
        EXPECT_FALSE(IsWindowVisible(part));
    // The display is asked through its component's own property, as the loop above covers only the
    // other windows. Starting from VARIANT_TRUE, a call that writes nothing fails the test.
    VARIANT_BOOL visible = VARIANT_TRUE;
    control->GetDisplayHost()->GetComponent()->get_Visible(&visible);
    EXPECT_EQ(visible, VARIANT_FALSE);
    // An update without the attribute makes the control visible again.
    control->Update(Parse(L"<ControlData value='1'/>").node);
    EXPECT_TRUE(IsWindowVisible(control->m_hWnd));
    control->Update(Parse(L"<ControlData available='0'/>").node);
    EXPECT_EQ(control->GetState(), 6);
    // The state becomes 1 and not 6, so the missing available flag of the step before is not
    // carried over.
    control->Update(Parse(L"<ControlData refreshing='1'/>").node);
    EXPECT_EQ(control->GetState(), 1);
}

TEST_F(AnalogDisplayTest, TheFactoryBuildsItWithTagPlacementAndTheDescriptionsControlData)
{
    CCustomControlFactory factory;
    // Kept in a named variable because the node is used in a later statement; a temporary would be
    // gone by then.
    Snippet snippet = Parse(L"<FdtAnalogDisplayControl tag='PV' controlId='12' value='3.25' editFormat='%5.2f'>"
                            L"<Location newRow='0' column='1' x='5' y='7'/></FdtAnalogDisplayControl>");
    std::unique_ptr<IFdtControl> control(factory.CreateControl(snippet.node, view.get(), &controller));
    ASSERT_TRUE(control);
    // Points into the object that control owns, so it must not be used after the reset below.
    auto* display = dynamic_cast<CFdtAnalogDisplayControl*>(control.get());
    ASSERT_TRUE(display);
    EXPECT_EQ(control->GetTag(), _bstr_t(L"PV"));
    EXPECT_EQ(control->GetControlId(), 12);
    EXPECT_FALSE(display->GetNewRow());
    EXPECT_EQ(display->GetColumn(), 1);
    EXPECT_EQ(display->GetPosition().x, 5);
    EXPECT_EQ(display->GetPosition().y, 7);
    // No Update is called here: the precision and the text show that the factory has already
    // applied the element's attributes as control data.
    EXPECT_EQ(display->GetPrecision(), 2);
    EXPECT_EQ(DisplayText(*display), _bstr_t(L"3.25"));
    // Deleting it takes every window with it.
    control.reset();
    // The view's window must have no child left, which covers the label, icon, display and unit
    // together.
    EXPECT_EQ(GetWindow(window.m_hWnd, GW_CHILD), nullptr);
}

} // namespace
