// The analog display and the angular gauge: created by ProgID in a host, configured in the orders
// the controls use, read back, refused out-of-range values, and their pictures probed.
#include "platform/components/AnalogDisplayX.h"
#include "platform/components/AngularGaugeX.h"
#include "platform/components/tests/ComponentTestSupport.h"

#include <cmath>
#include <functional>

namespace {

using componenttest::Hex;
using componenttest::Near;

constexpr double kPi = 3.14159265358979323846;

// An empty subclass gives the tests here their own suite name. Host, Control, Picture and
// ExpectGolden, which the tests call unqualified, come from the base class.
class AnalogTest : public componenttest::ComponentTest {};

// Builds an OLE font object for the font setters of the gauge. A failure is recorded with EXPECT,
// because ASSERT cannot be used in a function that returns a value, and the caller then gets a
// null pointer.
CComPtr<IFontDisp> Font(const wchar_t* face, double points, bool bold)
{
    FONTDESC d;
    // lpstrName wants a writable string, so the face name is copied. The copy has to outlive the
    // OleCreateFontIndirect call, since the descriptor holds just a pointer into it.
    std::wstring name = face;
    d.lpstrName = name.data();
    // The size is a CURRENCY, a fixed-point number with four decimals, so half points such as the
    // 10.5 of the dashboard caption can be expressed exactly.
    d.cySize = platform::ui::PointsToCurrency(points);
    d.sWeight = static_cast<SHORT>(bold ? 700 : 400);
    CComPtr<IFontDisp> font;
    EXPECT_EQ(OleCreateFontIndirect(&d, IID_IFontDisp, reinterpret_cast<void**>(&font)), S_OK);
    return font;
}

// The component's font made not bold and handed to both font settings, as the display controls do.
void NotBold(IiAnalogDisplayX* display)
{
    CComPtr<IFontDisp> font;
    ASSERT_EQ(display->get_Font(&font), S_OK);
    // IFontDisp offers its properties through Invoke, so the font is asked for IFont, whose
    // put_Bold can be called directly. Both interfaces belong to the same object, and font
    // therefore carries the change when it is handed back below.
    CComQIPtr<IFont> ole(font);
    ASSERT_TRUE(ole);
    ASSERT_EQ(ole->put_Bold(FALSE), S_OK);
    ASSERT_EQ(display->putref_Font(font), S_OK);
    // The same object serves both settings. A failing ASSERT leaves just this helper: the test is
    // marked as failed, but the calling test runs on.
    ASSERT_EQ(display->putref_UnitFont(font), S_OK);
}

TEST_F(AnalogTest, TheDisplayIsMadeByProgIdInAHostAsItsChildWithIdZero)
{
    // The host takes the position and size of the control. The component's window is then found as
    // the child with identifier 0, which the other tests rely on when they call GetDlgItem(host,
    // 0).
    HWND host = Host(kAnalogDisplayProgId, 10, 10, 150, 24);
    ASSERT_NE(host, nullptr);
    HWND window = GetDlgItem(host, 0);
    ASSERT_NE(window, nullptr);
    RECT r;
    GetClientRect(window, &r);
    // A client rectangle starts at 0, 0, so right and bottom are the width and height. That they
    // equal the 150 x 24 of the host shows that the component fills it and has no window border of
    // its own outside the client area.
    EXPECT_EQ(r.right, 150);
    EXPECT_EQ(r.bottom, 24);
    CComPtr<IiAnalogDisplayX> display = Control<IiAnalogDisplayX>(host);
    ASSERT_TRUE(display);
    CComPtr<IHostedComponent> hosted;
    // IHostedComponent is reached from the display's own interface, and the window it names must
    // be the one found through the host. This ties the COM object and the child window together.
    ASSERT_EQ(display.QueryInterface(&hosted), S_OK);
    HWND own = nullptr;
    hosted->GetComponentWindow(&own);
    EXPECT_EQ(own, window);
    // A host whose class cannot be made stays empty, and asking it for the component fails.
    HWND empty = Host(L"isAnalogLibrary.NoSuchThing", 10, 40, 50, 24);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GetDlgItem(empty, 0), nullptr);
    EXPECT_FALSE(Control<IiAnalogDisplayX>(empty));
}

TEST_F(AnalogTest, TheDisplayTakesTheSettingsOfItsControlsAndShowsTheTextInItsColour)
{
    HWND host = Host(kAnalogDisplayProgId, 10, 10, 150, 24);
    // Every setter below goes through this one interface, fetched back from the host window; the
    // test holds a reference for its whole length.
    CComPtr<IiAnalogDisplayX> display = Control<IiAnalogDisplayX>(host);
    ASSERT_TRUE(display);
    // Creation: a first boolean, visibility, precision 0, one operation; then the style and a text.
    EXPECT_EQ(display->put_AutoShrink(VARIANT_TRUE), S_OK);
    EXPECT_EQ(display->put_Visible(VARIANT_TRUE), S_OK);
    EXPECT_EQ(display->put_Precision(0), S_OK);
    // The settings that follow are made with the bracket open. This test makes no EndUpdate call;
    // put_Redraw(VARIANT_TRUE) stands at the end of the group instead.
    EXPECT_EQ(display->BeginUpdate(), S_OK);
    NotBold(display);
    // An OLE colour has its bytes in the order blue, green, red: 0x00FFFF is blue 0, green 255 and
    // red 255, the yellow that the picture is searched for below.
    EXPECT_EQ(display->put_TextColor(0x00FFFF), S_OK);
    EXPECT_EQ(display->put_Text(_bstr_t(L"7.456")), S_OK);
    EXPECT_EQ(display->put_Redraw(VARIANT_TRUE), S_OK);
    // The precision is raised after the text was given. That 7.456 still reads back as 7.46 shows
    // that the formatting starts from the full text and not from one already rounded to the
    // earlier precision of 0.
    EXPECT_EQ(display->put_Precision(2), S_OK);
    _bstr_t formatted;
    ASSERT_EQ(display->get_FormattedText(formatted.GetAddress()), S_OK);
    EXPECT_EQ(formatted, _bstr_t(L"7.46"));
    // ShowText gets the formatted string, and the Text property is read afterwards: it must still
    // be 7.456, so showing a string does not replace the setting.
    EXPECT_EQ(display->ShowText(formatted), S_OK);
    _bstr_t text;
    display->get_Text(text.GetAddress());
    EXPECT_EQ(text, _bstr_t(L"7.456")) << "the text setting keeps what was given";

    // The font is fetched anew instead of reusing the one in NotBold, so the check covers what the
    // display holds after both putref calls.
    CComPtr<IFontDisp> font;
    ASSERT_EQ(display->get_Font(&font), S_OK);
    CComQIPtr<IFont> ole(font);
    // Starts as TRUE so that the check fails if get_Bold writes nothing.
    BOOL bold = TRUE;
    ole->get_Bold(&bold);
    EXPECT_FALSE(bold);

    // Yellow characters on the black display, inside the frame.
    const platform::RenderedImage picture = Picture(host);
    int yellow = 0, black = 0;
    // The loops cover 20 rows of 146 pixels, 2920 in all, and leave out two pixels at each edge
    // for the frame. More than 2000 must be plain black, so at least two thirds of the area is
    // untouched background.
    for (int y = 2; y < 22; ++y)
        for (int x = 2; x < 148; ++x) {
            const COLORREF c = picture.Pixel(x, y);
            // Smoothed character edges blend into the background, hence the tolerance of 40 for
            // the text. Black is compared exactly, as it is the flat background.
            yellow += Near(c, RGB(255, 255, 0), 40) ? 1 : 0;
            black += c == RGB(0, 0, 0) ? 1 : 0;
        }
    EXPECT_GT(yellow, 30);
    EXPECT_GT(black, 2000);
    EXPECT_EQ(picture.Pixel(0, 0), RGB(128, 128, 128)) << "the frame in its default grey";
    // Only near the middle: the text is centred.
    for (int y = 0; y < 24; ++y) {
        // Columns 20 and 130 are probed over the full height. Text drawn from the left or right
        // edge of the 150 pixel window would cross one of them, while the short 7.46 around the
        // middle at 75 reaches neither.
        EXPECT_FALSE(Near(picture.Pixel(20, y), RGB(255, 255, 0), 40));
        EXPECT_FALSE(Near(picture.Pixel(130, y), RGB(255, 255, 0), 40));
    }
    ExpectGolden(picture, "analog-display");
}

TEST_F(AnalogTest, PaintingWaitsForTheEndOfTheUpdateBracket)
{
    HWND host = Host(kAnalogDisplayProgId, 10, 10, 150, 24);
    CComPtr<IiAnalogDisplayX> display = Control<IiAnalogDisplayX>(host);
    ASSERT_TRUE(display);
    // The picture itself is not used. Drawing the window once deals with the paint that is due
    // from its creation, which would otherwise be mistaken for one caused by put_Text.
    Picture(host);
    display->BeginUpdate();
    display->put_Text(_bstr_t(L"12"));
    componenttest::Pump();
    RECT update;
    EXPECT_FALSE(GetUpdateRect(GetDlgItem(host, 0), &update, FALSE)) << "nothing is due while the bracket is open";
    // No Pump may come between EndUpdate and the next check: handling WM_PAINT validates the
    // window, and the update region that the check looks for would be gone.
    display->EndUpdate();
    EXPECT_TRUE(GetUpdateRect(GetDlgItem(host, 0), &update, FALSE));
}

TEST_F(AnalogTest, AnOfflineDisplayShowsItsTextInSilverAndAHiddenOneNothing)
{
    HWND host = Host(kAnalogDisplayProgId, 10, 10, 100, 24);
    CComPtr<IiAnalogDisplayX> display = Control<IiAnalogDisplayX>(host);
    ASSERT_TRUE(display);
    display->put_Text(_bstr_t(L"88.8"));
    // The silver is an ordinary text colour set by the caller; no separate offline setting of the
    // display is involved. With its three bytes equal, the value reads the same in either byte
    // order.
    display->put_TextColor(0xC0C0C0);
    display->put_BorderColor(0x00FF00);
    platform::RenderedImage picture = Picture(host);
    int silver = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 100; ++x)
            silver += Near(picture.Pixel(x, y), RGB(192, 192, 192), 30) ? 1 : 0;
    // The count includes smoothed pixels within 30 of silver. The frame cannot add to it, as its
    // colour was changed to green above.
    EXPECT_GT(silver, 20);
    EXPECT_EQ(picture.Pixel(50, 0), RGB(0, 255, 0)) << "the frame in the fixed colour";
    display->put_Visible(VARIANT_FALSE);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(host, 0)));
    // Starts as VARIANT_TRUE, so get_Visible has to write the value for the check to hold. The
    // window state and the property are checked separately.
    VARIANT_BOOL visible = VARIANT_TRUE;
    display->get_Visible(&visible);
    EXPECT_EQ(visible, VARIANT_FALSE);
}

TEST_F(AnalogTest, TheDisplayRefusesValuesOutsideItsRange)
{
    HWND host = Host(kAnalogDisplayProgId, 10, 10, 100, 24);
    CComPtr<IiAnalogDisplayX> display = Control<IiAnalogDisplayX>(host);
    ASSERT_TRUE(display);
    // 16 and -1 lie on either side of the accepted range. The read further down expects 0, so a
    // refused value must leave the earlier precision in place.
    EXPECT_EQ(display->put_Precision(16), E_INVALIDARG);
    EXPECT_EQ(display->put_Precision(-1), E_INVALIDARG);
    // The high byte tells the kind of an OLE colour: 0x80 marks a system colour index, and 0x81 is
    // none of the defined kinds. The last check of the test sets a value with 0x80, which is
    // accepted.
    EXPECT_EQ(display->put_TextColor(0x81000000), E_INVALIDARG);
    EXPECT_EQ(display->putref_Font(nullptr), E_INVALIDARG);
    SHORT precision = -1;
    display->get_Precision(&precision);
    EXPECT_EQ(precision, 0);
    // A system colour is an OLE colour.
    EXPECT_EQ(display->put_TextColor(0x80000000 | COLOR_WINDOWTEXT), S_OK);
}

TEST_F(AnalogTest, AShrinkingDisplayKeepsALongTextInside)
{
    HWND host = Host(kAnalogDisplayProgId, 10, 10, 60, 24);
    CComPtr<IiAnalogDisplayX> display = Control<IiAnalogDisplayX>(host);
    ASSERT_TRUE(display);
    // No text colour is set in this test, so the green probed for below is the default of the
    // display.
    display->put_AutoShrink(VARIANT_TRUE);
    display->put_Text(_bstr_t(L"123456.789"));
    const platform::RenderedImage picture = Picture(host);
    // The green text reaches neither side.
    for (int y = 0; y < 24; ++y) {
        // Columns 1 and 58 are the second from each edge of the 60 pixel window. Ten characters at
        // the normal size would run into them, so the text must have been made smaller.
        EXPECT_FALSE(Near(picture.Pixel(1, y), RGB(0, 255, 0), 60));
        EXPECT_FALSE(Near(picture.Pixel(58, y), RGB(0, 255, 0), 60));
    }
    // Without this count an empty display would pass too, since the loop above asks just for the
    // absence of green.
    int green = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 60; ++x)
            green += Near(picture.Pixel(x, y), RGB(0, 255, 0), 60) ? 1 : 0;
    EXPECT_GT(green, 15);
}

// The dial of a gauge window with the default margins: the largest arc that fits.
struct Dial {
    // The centre and radius in window pixels, kept as fractions. Rounding is left to At, so errors
    // do not add up over the steps.
    double cx, cy, r;
};

// Works out where the gauge must put its arc, independently of the component. For 280 x 175 with
// border 4 and margin 16 the room is 240 x 135, the radius min(120, 79.08) = 79.08 and the centre
// (140, 99.08). For 300 x 300 the room is 260 x 260, the radius 130 and the centre (150, 169.04).
// It holds just for an arc of 270 degrees from 225.
Dial DialOf(int width, int height, int border, int margin)
{
    // 225 degrees over 270: the arc reaches x from -1 to 1 and y from -sin 45 to 1.
    const double w = width - 2.0 * (border + margin);
    const double h = height - 2.0 * (border + margin);
    // The arc needs 2 radii in width and about 1.707 in height, and the tighter side decides: the
    // height for the 280 x 175 gauge, the width for the square one.
    const double r = std::min(w / 2.0, h / (1.0 + std::sqrt(0.5)));
    // Height left over is split evenly above and below. In the square gauge the arc takes 221.92
    // of 260 pixels, so it starts 19.04 below the margin and the centre lies one radius further
    // down.
    return Dial{border + margin + w / 2.0, border + margin + (h - (1 + std::sqrt(0.5)) * r) / 2.0 + r, r};
}

// Angles are counted anticlockwise from the right, as in mathematics, while window rows grow
// downwards; hence the sine is subtracted. 90 degrees gives the point straight above the centre.
// The result is rounded to the nearest pixel.
POINT At(const Dial& dial, double degrees, double radius)
{
    const double a = degrees * kPi / 180.0;
    return POINT{static_cast<LONG>(std::lround(dial.cx + radius * std::cos(a))),
                 static_cast<LONG>(std::lround(dial.cy - radius * std::sin(a)))};
}

// The lowest value lies at 225 degrees, bottom left, and the angle falls by 270 over the scale, so
// values run clockwise: on 0 to 100, 50 is at 90 degrees, straight up, and 100 at -45, bottom
// right. Values are not clamped, and lo and hi must differ.
double AngleOf(double value, double lo, double hi)
{
    return 225.0 - 270.0 * (value - lo) / (hi - lo);
}

// The darkest pixel around a point.
int Darkness(const platform::RenderedImage& image, POINT p)
{
    // The result is the smallest mean of the three channels in a 3 x 3 block, which absorbs the
    // rounding of At. A low result says that something dark is near the point; a result above 200
    // says that all nine pixels are light.
    int darkest = 255;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const COLORREF c = image.Pixel(p.x + dx, p.y + dy);
            darkest = std::min<int>(darkest, (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3);
        }
    return darkest;
}

// The gauge display control's configuration, in its order.
void Configure(IiAngularGaugeX* g)
{
    // The border of 4 and the scale margin of 16 set further down are the numbers the tests pass
    // to DialOf, and the arc of 270 degrees from 225 is built into AngleOf. Changing one of them
    // here means changing the matching geometry too. A failing ASSERT ends just this function, not
    // the test.
    ASSERT_EQ(g->put_BorderWidth(4), S_OK);
    ASSERT_EQ(g->put_BorderStyle(1), S_OK);
    ASSERT_EQ(g->put_PointerStyle(1), S_OK);
    ASSERT_EQ(g->put_ScaleVisible(VARIANT_TRUE), S_OK);
    ASSERT_EQ(g->put_HubVisible(VARIANT_TRUE), S_OK);
    ASSERT_EQ(g->put_HubDiameter(11), S_OK);
    ASSERT_EQ(g->put_PointerVisible(VARIANT_TRUE), S_OK);
    ASSERT_EQ(g->put_PointerColor(0), S_OK);
    ASSERT_EQ(g->put_HubColor(0), S_OK);
    // The first argument is the tail behind the hub and the second the gap at the tip, as the
    // read-back of PointerTail and PointerTipMargin in the last gauge test shows.
    ASSERT_EQ(g->SetPointerLength(0, 3), S_OK);
    ASSERT_EQ(g->put_BevelLightAngle(45), S_OK);
    ASSERT_EQ(g->put_ArcRangeDegrees(270), S_OK);
    ASSERT_EQ(g->put_ArcStartDegrees(225), S_OK);
    ASSERT_EQ(g->put_ScaleMargin(16), S_OK);
    ASSERT_EQ(g->put_ScaleLabelsVisible(VARIANT_TRUE), S_OK);
    ASSERT_EQ(g->put_ScaleColor(0), S_OK);
    // The CComPtr returned by Font is a temporary that gives up its reference at the end of the
    // statement, so the gauge has to hold one of its own to keep the font.
    ASSERT_EQ(g->putref_CaptionFont(1, Font(L"Tahoma", 7, true)), S_OK);
    ASSERT_EQ(g->put_PositionMin(0), S_OK);
    ASSERT_EQ(g->put_Position(0), S_OK);
    // The scale runs from 0 to 100. The ends of the ranges are not set here but by SetValue, which
    // therefore has to follow before the colours stand at known places.
    ASSERT_EQ(g->put_PositionMax(100), S_OK);
    ASSERT_EQ(g->put_CaptionText(1, _bstr_t(L"")), S_OK);
    ASSERT_EQ(g->put_ScaleLineWidth(1), S_OK);
    ASSERT_EQ(g->put_MinorTicksVisible(VARIANT_TRUE), S_OK);
    ASSERT_EQ(g->putref_ScaleLabelFont(Font(L"Tahoma", 7, true)), S_OK);
    ASSERT_EQ(g->put_ScaleLabelColor(0), S_OK);
    ASSERT_EQ(g->put_ScaleLabelMargin(6), S_OK);
    ASSERT_EQ(g->put_MinorTickCount(9), S_OK);
    ASSERT_EQ(g->put_MajorTickLength(9), S_OK);
    ASSERT_EQ(g->put_ScaleLabelDecimals(1), S_OK);
    // With blue in the high byte these are green, yellow and red, for the ranges 0, 1 and 2 from
    // the low end of the scale upwards.
    ASSERT_EQ(g->put_RangeColor(0, 0x00FF00), S_OK);
    ASSERT_EQ(g->put_RangeColor(1, 0x00FFFF), S_OK);
    ASSERT_EQ(g->put_RangeColor(2, 0x0000FF), S_OK);
    ASSERT_EQ(g->put_RangeCount(3), S_OK);
    ASSERT_EQ(g->put_RangesVisible(VARIANT_TRUE), S_OK);
    ASSERT_EQ(g->put_Visible(VARIANT_TRUE), S_OK);
}

// A maximum of 75 sets the ends 60, 75 and 90; the value goes in inside the bracket.
void SetValue(IiAngularGaugeX* g, double value, double max = 75)
{
    // The results of the calls in this helper are not checked; a refused value shows in the
    // picture or the text that the tests examine afterwards. With max at 1000 the ends are 800,
    // 1000 and 1200, the last one beyond the scale.
    g->put_RangeEnd(0, 0.8 * max);
    g->put_RangeEnd(1, max);
    g->put_RangeEnd(2, 1.2 * max);
    g->BeginUpdate();
    wchar_t text[32];
    // %g drops trailing zeros, so 50 becomes "50" and 2.5 stays "2.5". Its six significant digits
    // with sign and exponent fit easily in 32 characters.
    std::swprintf(text, 32, L"%g", value);
    g->put_PositionText(_bstr_t(text));
    g->put_Position(value);
    g->EndUpdate();
}

TEST_F(AnalogTest, TheGaugeShowsItsRangeColoursAtTheirAngles)
{
    HWND host = Host(kAngularGaugeProgId, 0, 0, 280, 175);
    CComPtr<IiAngularGaugeX> gauge = Control<IiAngularGaugeX>(host);
    ASSERT_TRUE(gauge);
    Configure(gauge);
    // With the value 0 the needle points to 225 degrees, the start of the scale, and stays clear
    // of the four probed places.
    SetValue(gauge, 0);
    const platform::RenderedImage picture = Picture(host);
    const Dial dial = DialOf(280, 175, 4, 16);
    // Inside the band (from the arc 9 pixels inwards), between the minor ticks.
    struct Probe {
        double value;
        COLORREF color;
    };
    // The range ends are 60, 75 and 90, so 31 must be green, 67 yellow and 83 red, while 95 lies
    // past the last range and shows the white face.
    for (const Probe& p : {Probe{31, RGB(0, 255, 0)}, Probe{67, RGB(255, 255, 0)}, Probe{83, RGB(255, 0, 0)},
                           Probe{95, RGB(255, 255, 255)}}) {
        // For 31 the angle is 225 - 83.7 = 141.3 degrees and the radius 79.08 - 6 = 73.08, which
        // gives the pixel (83, 53).
        const POINT at = At(dial, AngleOf(p.value, 0, 100), dial.r - 6);
        EXPECT_TRUE(Near(picture.Pixel(at.x, at.y), p.color)) << p.value << ": " << Hex(picture.Pixel(at.x, at.y));
    }
    // The bezel: lit above and on the right, shaded below and on the left (light from 45 degrees).
    EXPECT_EQ(picture.Pixel(140, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    // Each of the four probes sits one pixel in from an outer edge of the 280 x 175 window, well
    // within the border of 4.
    EXPECT_EQ(picture.Pixel(278, 80), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(picture.Pixel(140, 173), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(picture.Pixel(1, 80), GetSysColor(COLOR_BTNSHADOW));
}

TEST_F(AnalogTest, TheScaleLabelsAtTheEndsKeepTheirMarginFromTheValueBoxUnderTheNeedle)
{
    // The gauge display control shows its 50 x 24 readout at (115, 127) of the 280 x 175 gauge, in the
    // opening of the arc; with the labels' margin of 6 pixels around it no label may be drawn.
    const RECT zone{115 - 6, 127, 165 + 6, 151};
    struct Case {
        double max;
        LONG decimals; // the end label: "0.0" and "100.0", "1000.0", "10"
    };
    for (const Case& c : {Case{100, 1}, Case{1000, 1}, Case{10, 0}}) {
        SCOPED_TRACE(c.max);
        // A fresh gauge for each case keeps settings of the case before out of the picture.
        HWND host = Host(kAngularGaugeProgId, 0, 0, 280, 175);
        CComPtr<IiAngularGaugeX> gauge = Control<IiAngularGaugeX>(host);
        ASSERT_TRUE(gauge);
        Configure(gauge);
        ASSERT_EQ(gauge->put_ScaleLabelDecimals(c.decimals), S_OK);
        // Configure has set a maximum of 100, so the maximum and the decimals of the case must
        // come after it.
        ASSERT_EQ(gauge->put_PositionMax(c.max), S_OK);
        SetValue(gauge, c.max / 2, c.max); // the needle points upwards, away from the zone
        const platform::RenderedImage picture = Picture(host);
        int ink = 0;
        // Darkness looks one pixel around each point, so the strip just outside the zone has to be
        // free of dark ink as well.
        for (int y = zone.top; y < zone.bottom; ++y)
            for (int x = zone.left; x < zone.right; ++x)
                ink += Darkness(picture, POINT{x, y}) < 160 ? 1 : 0;
        EXPECT_EQ(ink, 0);
        // The end labels are drawn: ink left and right of the zone, above the end ticks.
        int left = 0;
        // The scan covers y from 112 to 138 and x from 60 to 219, split at the centre column 140.
        // Requiring both red and green below 60 counts the black labels and ticks but not the
        // green, yellow or red bands.
        int right = 0;
        for (int y = zone.top - 15; y < zone.top + 12; ++y)
            for (int x = 60; x < 280 - 60; ++x)
                if (GetRValue(picture.Pixel(x, y)) < 60 && GetGValue(picture.Pixel(x, y)) < 60)
                    (x < 140 ? left : right) += 1;
        EXPECT_GT(left, 10);
        EXPECT_GT(right, 10);
        DestroyWindow(host);
    }
}

TEST_F(AnalogTest, ThePointerPointsAtTheValue)
{
    HWND host = Host(kAngularGaugeProgId, 0, 0, 280, 175);
    CComPtr<IiAngularGaugeX> gauge = Control<IiAngularGaugeX>(host);
    ASSERT_TRUE(gauge);
    Configure(gauge);
    const Dial dial = DialOf(280, 175, 4, 16);
    // The three values put the needle at 198, 90 and -4.5 degrees, that is to the left, straight
    // up and to the right.
    for (double value : {10.0, 50.0, 85.0}) {
        SetValue(gauge, value);
        const platform::RenderedImage picture = Picture(host);
        const double angle = AngleOf(value, 0, 100);
        // At 0.4 of the radius, about 32 pixels from the centre, the probe is outside the hub of
        // diameter 11 and well inside the band and ticks. Turning by 25 degrees moves it nearly 14
        // pixels, enough to leave the needle.
        EXPECT_LT(Darkness(picture, At(dial, angle, dial.r * 0.4)), 90) << value;
        EXPECT_GT(Darkness(picture, At(dial, angle + 25, dial.r * 0.4)), 200) << value;
        EXPECT_GT(Darkness(picture, At(dial, angle - 25, dial.r * 0.4)), 200) << value;
        _bstr_t text;
        gauge->get_PositionText(text.GetAddress());
        wchar_t window[32] = {};
        GetWindowTextW(GetDlgItem(host, 0), window, 32);
        EXPECT_EQ(_bstr_t(window), text) << "the value text is the gauge window's text";
        if (value == 50.0)
            ExpectGolden(picture, "angular-gauge");
    }
    // A value beyond the scale holds the pointer at its end.
    SetValue(gauge, 1000);
    const platform::RenderedImage pinned = Picture(host);
    EXPECT_LT(Darkness(pinned, At(dial, AngleOf(100, 0, 100), dial.r * 0.4)), 90);
}

// Gauges of one look show the same face wherever they are, each pointer drawn over it; a change of
// anything the face is drawn from shows the changed face, on the gauge changed and on another
// gauge given the same change, also when the look was shown before.
TEST_F(AnalogTest, EachFaceOfTheGaugeShowsItsOwnPictureWhereverItIs)
{
    // A name for the failure message and one setter call, wrapped so that the same change can be
    // applied to two gauges.
    struct Change {
        const char* name;
        std::function<HRESULT(IiAngularGaugeX*)> apply;
    };
    // Each entry has to alter the picture drawn at value 50, and must be undone by the reset at
    // the end of the loop below: Configure, put_OfflineLook(VARIANT_FALSE) and SetValue. A new
    // entry for a setting that none of them restores would make the comparisons after it fail.
    const Change changes[] = {
        {"scale colour", [](IiAngularGaugeX* g) { return g->put_ScaleColor(0x0000C0); }},
        {"scale hidden", [](IiAngularGaugeX* g) { return g->put_ScaleVisible(VARIANT_FALSE); }},
        {"scale line", [](IiAngularGaugeX* g) { return g->put_ScaleLineWidth(3); }},
        {"scale margin", [](IiAngularGaugeX* g) { return g->put_ScaleMargin(20); }},
        {"arc start", [](IiAngularGaugeX* g) { return g->put_ArcStartDegrees(200); }},
        {"arc range", [](IiAngularGaugeX* g) { return g->put_ArcRangeDegrees(180); }},
        {"minor ticks", [](IiAngularGaugeX* g) { return g->put_MinorTickCount(4); }},
        {"minor hidden", [](IiAngularGaugeX* g) { return g->put_MinorTicksVisible(VARIANT_FALSE); }},
        {"tick length", [](IiAngularGaugeX* g) { return g->put_MajorTickLength(12); }},
        {"label colour", [](IiAngularGaugeX* g) { return g->put_ScaleLabelColor(0xC00000); }},
        {"label margin", [](IiAngularGaugeX* g) { return g->put_ScaleLabelMargin(2); }},
        {"label decimals", [](IiAngularGaugeX* g) { return g->put_ScaleLabelDecimals(2); }},
        {"label font", [](IiAngularGaugeX* g) { return g->putref_ScaleLabelFont(Font(L"Tahoma", 9, false)); }},
        {"labels hidden", [](IiAngularGaugeX* g) { return g->put_ScaleLabelsVisible(VARIANT_FALSE); }},
        {"maximum", [](IiAngularGaugeX* g) { return g->put_PositionMax(150); }},
        {"minimum", [](IiAngularGaugeX* g) { return g->put_PositionMin(-20); }},
        {"range colour", [](IiAngularGaugeX* g) { return g->put_RangeColor(1, 0xFF00FF); }},
        {"range end", [](IiAngularGaugeX* g) { return g->put_RangeEnd(0, 40); }},
        {"range count", [](IiAngularGaugeX* g) { return g->put_RangeCount(1); }},
        {"ranges hidden", [](IiAngularGaugeX* g) { return g->put_RangesVisible(VARIANT_FALSE); }},
        {"bevel sunken", [](IiAngularGaugeX* g) { return g->put_BorderStyle(2); }},
        {"no bevel", [](IiAngularGaugeX* g) { return g->put_BorderStyle(0); }},
        {"bevel width", [](IiAngularGaugeX* g) { return g->put_BorderWidth(2); }},
        {"light angle", [](IiAngularGaugeX* g) { return g->put_BevelLightAngle(225); }},
        {"offline", [](IiAngularGaugeX* g) { return g->put_OfflineLook(VARIANT_TRUE); }},
    };
    // Three gauges of one look; the third is smaller.
    HWND hosts[] = {Host(kAngularGaugeProgId, 0, 0, 280, 175, 1), Host(kAngularGaugeProgId, 13, 290, 280, 175, 2),
                    Host(kAngularGaugeProgId, 300, 7, 240, 150, 3)};
    CComPtr<IiAngularGaugeX> gauges[3];
    for (int i = 0; i < 3; ++i) {
        gauges[i] = Control<IiAngularGaugeX>(hosts[i]);
        ASSERT_TRUE(gauges[i]);
        Configure(gauges[i]);
        SetValue(gauges[i], 50);
    }
    const platform::RenderedImage look = Picture(hosts[0]);
    // The second gauge has another position but the same settings and size, so the pictures must
    // agree in every pixel; the tolerance is 0.
    EXPECT_EQ(Picture(hosts[1]).CountDifferences(look, 0), 0u);
    const platform::RenderedImage smaller = Picture(hosts[2]);
    EXPECT_EQ(smaller.Width(), 240);
    EXPECT_EQ(smaller.Pixel(120, 1), GetSysColor(COLOR_BTNHIGHLIGHT)) << "its own bezel at its own size";
    EXPECT_EQ(smaller.Pixel(120, 148), GetSysColor(COLOR_BTNSHADOW));

    // Another value moves only the pointer over the same face; back at the value, the same picture.
    const Dial dial = DialOf(280, 175, 4, 16);
    SetValue(gauges[1], 10);
    const platform::RenderedImage moved = Picture(hosts[1]);
    EXPECT_LT(Darkness(moved, At(dial, AngleOf(10, 0, 100), dial.r * 0.4)), 90);
    // The old place of the needle at 90 degrees must be light again, so the face was restored
    // there and the new needle was not drawn over the old one.
    EXPECT_GT(Darkness(moved, At(dial, AngleOf(50, 0, 100), dial.r * 0.4)), 200);
    SetValue(gauges[1], 50);
    EXPECT_EQ(Picture(hosts[1]).CountDifferences(look, 0), 0u);

    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // The first gauge is changed while the second still has the old look. Its picture must
        // differ at once, so a face kept from before the change may not be used for it.
        ASSERT_EQ(change.apply(gauges[0]), S_OK);
        const platform::RenderedImage changed = Picture(hosts[0]);
        EXPECT_GT(changed.CountDifferences(look, 0), 0u) << "the changed face is drawn";
        ASSERT_EQ(change.apply(gauges[1]), S_OK);
        EXPECT_EQ(Picture(hosts[1]).CountDifferences(changed, 0), 0u) << "the same face on the other gauge";
        // Back to the first look.
        for (IiAngularGaugeX* g : {gauges[0].p, gauges[1].p}) {
            // Configure restores the changed settings except two: the offline look, which it does
            // not touch, and the end of range 0, which SetValue puts back to 60.
            Configure(g);
            ASSERT_EQ(g->put_OfflineLook(VARIANT_FALSE), S_OK);
            SetValue(g, 50);
        }
        // The first look has been drawn before, and it must come back exactly after each change,
        // so a face shown earlier may be used again only for the settings it was drawn with.
        EXPECT_EQ(Picture(hosts[0]).CountDifferences(look, 0), 0u);
    }
}

TEST_F(AnalogTest, TheDashboardsConfigurationDrawsOneSectionAndItsOfflineLookGreysIt)
{
    HWND host = Host(kAngularGaugeProgId, 0, 0, 300, 300);
    CComPtr<IiAngularGaugeX> g = Control<IiAngularGaugeX>(host);
    ASSERT_TRUE(g);
    // The dashboard's 44 settings, in its order (scale 1).
    ASSERT_EQ(g->put_BorderWidth(4), S_OK);
    ASSERT_EQ(g->put_BorderStyle(1), S_OK);
    ASSERT_EQ(g->put_PointerStyle(1), S_OK);
    ASSERT_EQ(g->put_ScaleVisible(VARIANT_TRUE), S_OK);
    ASSERT_EQ(g->put_HubVisible(VARIANT_TRUE), S_OK);
    ASSERT_EQ(g->put_HubDiameter(11), S_OK);
    ASSERT_EQ(g->put_PointerVisible(VARIANT_TRUE), S_OK);
    ASSERT_EQ(g->put_PointerColor(0), S_OK);
    ASSERT_EQ(g->put_HubColor(0), S_OK);
    // These calls repeat the values of Configure up to the scale colour. From the captions on they
    // differ: two captions with offsets, a label margin of 14 and a single range.
    ASSERT_EQ(g->SetPointerLength(0, 3), S_OK);
    ASSERT_EQ(g->put_BevelLightAngle(45), S_OK);
    ASSERT_EQ(g->put_ArcRangeDegrees(270), S_OK);
    ASSERT_EQ(g->put_ArcStartDegrees(225), S_OK);
    ASSERT_EQ(g->put_ScaleMargin(16), S_OK);
    ASSERT_EQ(g->put_ScaleLabelsVisible(VARIANT_TRUE), S_OK);
    ASSERT_EQ(g->put_ScaleColor(0), S_OK);
    ASSERT_EQ(g->putref_CaptionFont(1, Font(L"Tahoma", 10.5, true)), S_OK);
    ASSERT_EQ(g->put_CaptionOffsetX(1, 0), S_OK);
    ASSERT_EQ(g->put_CaptionColor(1, 0), S_OK);
    ASSERT_EQ(g->put_CaptionOffsetY(1, -30), S_OK);
    ASSERT_EQ(g->put_CaptionPadding(1, 2), S_OK);
    ASSERT_EQ(g->put_CaptionBorder(1, 0), S_OK);
    ASSERT_EQ(g->put_CaptionText(1, _bstr_t(L"bar")), S_OK);
    ASSERT_EQ(g->put_CaptionVisible(1, VARIANT_TRUE), S_OK);
    ASSERT_EQ(g->putref_CaptionFont(2, Font(L"Tahoma", 21, true)), S_OK);
    ASSERT_EQ(g->put_CaptionOffsetX(2, 0), S_OK);
    ASSERT_EQ(g->put_CaptionColor(2, 0), S_OK);
    ASSERT_EQ(g->put_CaptionOffsetY(2, -89), S_OK);
    ASSERT_EQ(g->put_CaptionPadding(2, 2), S_OK);
    ASSERT_EQ(g->put_CaptionBorder(2, 0), S_OK);
    ASSERT_EQ(g->put_CaptionText(2, _bstr_t(L"?")), S_OK);
    ASSERT_EQ(g->put_OfflineLook(VARIANT_FALSE), S_OK);
    ASSERT_EQ(g->putref_ScaleLabelFont(Font(L"Tahoma", 7, true)), S_OK);
    ASSERT_EQ(g->put_ScaleLabelColor(0), S_OK);
    ASSERT_EQ(g->put_ScaleLabelMargin(14), S_OK);
    ASSERT_EQ(g->put_MinorTickCount(9), S_OK);
    ASSERT_EQ(g->put_MajorTickLength(9), S_OK);
    ASSERT_EQ(g->put_ScaleLabelDecimals(1), S_OK);
    ASSERT_EQ(g->put_ScaleLineWidth(1), S_OK);
    ASSERT_EQ(g->put_MinorTicksVisible(VARIANT_TRUE), S_OK);
    // The red and blue bytes are both 0x22, so this green is the same in either byte order.
    ASSERT_EQ(g->put_RangeColor(0, 0x228B22), S_OK);
    // No end is set for the one range. An end that is not set follows the maximum, so the band
    // covers the whole scale once the maximum becomes 10 below.
    ASSERT_EQ(g->put_RangeCount(1), S_OK);
    ASSERT_EQ(g->put_RangesVisible(VARIANT_TRUE), S_OK);
    ASSERT_EQ(g->put_Visible(VARIANT_TRUE), S_OK);
    // The layout and a value refresh.
    ASSERT_EQ(g->put_PointerWidth(4), S_OK);
    ASSERT_EQ(g->put_Width(300), S_OK);
    ASSERT_EQ(g->put_Height(300), S_OK);
    // The value goes in before the new limits, and the bracket holds the four changes together.
    // 2.5 lies within both the earlier scale and the one from 0 to 10.
    g->BeginUpdate();
    g->put_Position(2.5);
    g->put_CaptionText(1, _bstr_t(L"bar"));
    g->put_PositionMin(0);
    g->put_PositionMax(10);
    g->EndUpdate();
    const Dial dial = DialOf(300, 300, 4, 16);
    platform::RenderedImage picture = Picture(host);
    // 7.1 of 10 is at 225 - 191.7 = 33.3 degrees; with the radius 130 - 6 = 124 around (150,
    // 169.04) that is the pixel (254, 101). The needle at 2.5, or 157.5 degrees, is far from it.
    const POINT band = At(dial, AngleOf(7.1, 0, 10), dial.r - 6);
    EXPECT_TRUE(Near(picture.Pixel(band.x, band.y), RGB(0x22, 0x8B, 0x22))) << Hex(picture.Pixel(band.x, band.y));
    EXPECT_LT(Darkness(picture, At(dial, AngleOf(2.5, 0, 10), dial.r * 0.4)), 90);
    ExpectGolden(picture, "angular-gauge-dashboard");

    ASSERT_EQ(g->put_OfflineLook(VARIANT_TRUE), S_OK);
    picture = Picture(host);
    // The same pixel that was green a moment ago must now have three equal channels, whatever
    // shade of grey the gauge chooses.
    const COLORREF grey = picture.Pixel(band.x, band.y);
    EXPECT_TRUE(GetRValue(grey) == GetGValue(grey) && GetGValue(grey) == GetBValue(grey)) << Hex(grey);
    // The arc's top is at y = 39, so (150, 30) lies between the border and the arc, where nothing
    // but the face is drawn.
    EXPECT_EQ(picture.Pixel(150, 30), GetSysColor(COLOR_BTNFACE)) << "the face greys";
}

TEST_F(AnalogTest, TheGaugeRefusesValuesOutsideItsRangeAndReadsBackTheRest)
{
    HWND host = Host(kAngularGaugeProgId, 0, 0, 280, 175);
    CComPtr<IiAngularGaugeX> g = Control<IiAngularGaugeX>(host);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->put_ArcRangeDegrees(0), E_INVALIDARG);
    EXPECT_EQ(g->put_ArcRangeDegrees(361), E_INVALIDARG);
    // Ranges are numbered from 0. A count of 5 and the index 4 are both refused, which matches
    // room for four ranges.
    EXPECT_EQ(g->put_RangeCount(5), E_INVALIDARG);
    EXPECT_EQ(g->put_RangeColor(4, 0), E_INVALIDARG);
    EXPECT_EQ(g->put_RangeEnd(-1, 1), E_INVALIDARG);
    EXPECT_EQ(g->put_BorderStyle(3), E_INVALIDARG);
    EXPECT_EQ(g->put_BorderWidth(-1), E_INVALIDARG);
    EXPECT_EQ(g->put_ScaleLabelDecimals(16), E_INVALIDARG);
    // NaN compares false with everything, so a check written as "below the minimum or above the
    // maximum" would let it through; it needs a test of its own.
    EXPECT_EQ(g->put_Position(std::nan("")), E_INVALIDARG);
    EXPECT_EQ(g->put_CaptionText(3, _bstr_t(L"x")), E_INVALIDARG);
    EXPECT_EQ(g->SetPointerLength(-1, 3), E_INVALIDARG);
    double range = 0;
    g->get_ArcRangeDegrees(&range);
    // The refused 0 and 361 have left the arc at 270 degrees, the value the gauge starts with, as
    // no other was set here.
    EXPECT_EQ(range, 270);
    ASSERT_EQ(g->SetPointerLength(2, 5), S_OK);
    LONG tail = 0, margin = 0;
    g->get_PointerTail(&tail);
    g->get_PointerTipMargin(&margin);
    EXPECT_EQ(tail, 2);
    EXPECT_EQ(margin, 5);
    double end = 0;
    g->put_PositionMax(40);
    // No call in this test has given range 2 an end, so it reads as the maximum of 40 set just
    // before.
    g->get_RangeEnd(2, &end);
    EXPECT_EQ(end, 40) << "an end not set follows the maximum";
    ASSERT_EQ(g->put_Width(200), S_OK);
    RECT client;
    GetClientRect(GetDlgItem(host, 0), &client);
    // put_Width has to resize the real window, not just store the number.
    EXPECT_EQ(client.right, 200);
}

} // namespace
