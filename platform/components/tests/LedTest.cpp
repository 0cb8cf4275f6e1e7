// The round LED as the LED rows drive it: unlit in grey, lit in its status colour, the update
// bracket, and its values read back.
#include "platform/components/LedRoundX.h"
#include "platform/components/tests/ComponentTestSupport.h"

namespace {

using componenttest::Hex;

class LedTest : public componenttest::ComponentTest {};

TEST_F(LedTest, TheLedShowsItsGreyUnlitAndItsColourLit)
{
    HWND host = Host(kLedRoundProgId, 10, 10, 20, 20);
    CComPtr<IiLedRoundX> led = Control<IiLedRoundX>(host);
    ASSERT_TRUE(led);
    // An LED row's creation: unlit, green, the third switch off, light grey.
    ASSERT_EQ(led->put_Active(VARIANT_FALSE), S_OK);
    ASSERT_EQ(led->put_ActiveColor(0x00FF00), S_OK);
    ASSERT_EQ(led->put_Bevel(VARIANT_FALSE), S_OK);
    ASSERT_EQ(led->put_InactiveColor(0xC0C0C0), S_OK);
    platform::RenderedImage picture = Picture(host);
    EXPECT_EQ(picture.Pixel(10, 10), RGB(192, 192, 192)) << Hex(picture.Pixel(10, 10));
    EXPECT_EQ(picture.Pixel(0, 0), GetSysColor(COLOR_BTNFACE)) << "the corners show the ground";
    ExpectGolden(picture, "led-grey");

    // Lighting it, as a row does: inside the bracket, with the second switch on; an error colour.
    ASSERT_EQ(led->put_ActiveColor(0x0000FF), S_OK);
    ASSERT_EQ(led->BeginUpdate(), S_OK);
    ASSERT_EQ(led->put_Active(VARIANT_TRUE), S_OK);
    ASSERT_EQ(led->put_ShowReflection(VARIANT_TRUE), S_OK);
    ASSERT_EQ(led->EndUpdate(), S_OK);
    picture = Picture(host);
    EXPECT_EQ(picture.Pixel(10, 10), RGB(255, 0, 0)) << Hex(picture.Pixel(10, 10));
    // The reflection lightens the disc up left.
    const COLORREF spot = picture.Pixel(7, 7);
    EXPECT_GT(GetGValue(spot), 60) << Hex(spot);
    ExpectGolden(picture, "led-lit");

    VARIANT_BOOL active = VARIANT_FALSE;
    OLE_COLOR color = 0, grey = 0;
    led->get_Active(&active);
    led->get_ActiveColor(&color);
    led->get_InactiveColor(&grey);
    EXPECT_EQ(active, VARIANT_TRUE);
    EXPECT_EQ(color, 0x0000FFu);
    EXPECT_EQ(grey, 0xC0C0C0u);
}

TEST_F(LedTest, TheBitDisplaysLedWithABevelDrawsItsRing)
{
    HWND host = Host(kLedRoundProgId, 10, 10, 20, 20);
    CComPtr<IiLedRoundX> led = Control<IiLedRoundX>(host);
    ASSERT_TRUE(led);
    led->put_Bevel(VARIANT_TRUE);
    led->put_Active(VARIANT_TRUE);
    led->put_ActiveColor(0x0080FF);
    const platform::RenderedImage picture = Picture(host);
    EXPECT_EQ(picture.Pixel(10, 10), RGB(255, 128, 0));
    // The ring: lighter up left than down right.
    const COLORREF upLeft = picture.Pixel(4, 4);
    const COLORREF downRight = picture.Pixel(15, 15);
    EXPECT_GT(GetRValue(upLeft) + GetGValue(upLeft), GetRValue(downRight) + GetGValue(downRight))
        << Hex(upLeft) << " " << Hex(downRight);
}

// LEDs of one look show the same picture wherever they are; another colour, size or switch shows
// its own, also after the look was shown before.
TEST_F(LedTest, EachLookOfTheLedShowsItsOwnPictureWhereverItIs)
{
    HWND first = Host(kLedRoundProgId, 10, 10, 20, 20, 1);
    HWND second = Host(kLedRoundProgId, 47, 33, 20, 20, 2);
    HWND large = Host(kLedRoundProgId, 90, 5, 30, 30, 3);
    CComPtr<IiLedRoundX> leds[] = {Control<IiLedRoundX>(first), Control<IiLedRoundX>(second),
                                   Control<IiLedRoundX>(large)};
    for (auto& led : leds) {
        ASSERT_TRUE(led);
        led->put_Bevel(VARIANT_TRUE);
        led->put_ShowReflection(VARIANT_TRUE);
        led->put_ActiveColor(0x0000FF);
        led->put_Active(VARIANT_TRUE);
    }
    const auto lit = Picture(first);
    EXPECT_EQ(lit.Pixel(10, 10), RGB(255, 0, 0));
    const auto same = Picture(second);
    EXPECT_EQ(same.Width(), lit.Width());
    EXPECT_EQ(same.CountDifferences(lit, 0), 0u);
    // A larger one: its own picture, the disc at its centre and the ring further out.
    const auto bigger = Picture(large);
    EXPECT_EQ(bigger.Pixel(15, 15), RGB(255, 0, 0));
    EXPECT_EQ(lit.Pixel(0, 0), GetSysColor(COLOR_BTNFACE));
    EXPECT_NE(bigger.Pixel(4, 15), GetSysColor(COLOR_BTNFACE));

    // Another colour, then the first again; without the reflection.
    leds[1]->put_ActiveColor(0x00FF00);
    EXPECT_EQ(Picture(second).Pixel(10, 10), RGB(0, 255, 0));
    leds[1]->put_ActiveColor(0x0000FF);
    EXPECT_EQ(Picture(second).CountDifferences(lit, 0), 0u);
    leds[1]->put_ShowReflection(VARIANT_FALSE);
    const auto plain = Picture(second);
    EXPECT_EQ(plain.Pixel(7, 7), RGB(255, 0, 0)) << Hex(plain.Pixel(7, 7));
    EXPECT_NE(lit.Pixel(7, 7), RGB(255, 0, 0)) << "the reflection lightens the lit one there";
    leds[1]->put_Bevel(VARIANT_FALSE);
    EXPECT_GT(Picture(second).CountDifferences(plain, 0), 0u) << "without the ring the disc is larger";
}

TEST_F(LedTest, ColoursThatAreNoOleColoursAreRefused)
{
    HWND host = Host(kLedRoundProgId, 10, 10, 20, 20);
    CComPtr<IiLedRoundX> led = Control<IiLedRoundX>(host);
    ASSERT_TRUE(led);
    EXPECT_EQ(led->put_ActiveColor(0x01000000), E_INVALIDARG);
    EXPECT_EQ(led->put_InactiveColor(0x800000FF), E_INVALIDARG);
    OLE_COLOR color = 0;
    led->get_ActiveColor(&color);
    EXPECT_EQ(color, 0x00FF00u);
}

} // namespace
