// The components' page of the gallery rendered headless: probes of each component in its states
// and one golden picture of the page.
#include "tools/gallery/ComponentsGallery.h"

#include "platform/components/AngularGaugeX.h"
#include "platform/components/FlexGrid.h"
#include "platform/components/PlotX.h"
#include "platform/ui/AxHost.h"
#include "platform/ui/Render.h"
#include "platform/ui/WindowManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Compares each channel on its own, so one channel beyond the tolerance is enough to fail. With
// 24, (20, 240, 0) is near pure green, but (30, 255, 0) is not.
bool Near(COLORREF a, COLORREF b, int tolerance = 24)
{
    auto close = [tolerance](int x, int y) { return std::abs(x - y) <= tolerance; };
    return close(GetRValue(a), GetRValue(b)) && close(GetGValue(a), GetGValue(b)) && close(GetBValue(a), GetBValue(b));
}

class ComponentsGalleryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        page = gallery::CreateComponentsGallery(ZELK_GALLERY_RESOURCES, false, 0, 0, &error);
        ASSERT_NE(page, nullptr) << error;
    }
    void TearDown() override
    {
        // TearDown also runs when the assertion in SetUp has failed; page is then null and
        // IsWindow rejects it.
        if (IsWindow(page))
            DestroyWindow(page);
        MSG msg;
        // Empties the thread's queue so that messages left over from this page are not dispatched
        // during the next test.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    platform::RenderedImage Render(int id) { return platform::RenderWindow(GetDlgItem(page, id)); }
    HWND page = nullptr;
};

TEST_F(ComponentsGalleryTest, EachGaugeShowsItsRangesAndItsPointerInOneOfThem)
{
    struct Gauge {
        int id;
        double value;
    };
    // Each gauge is paired with the value its pointer is expected to show; the ranges on the dial
    // are the same for all three.
    for (const Gauge& g :
         {Gauge{gallery::kGaugeGreen, 30}, Gauge{gallery::kGaugeYellow, 68}, Gauge{gallery::kGaugeRed, 83}}) {
        const platform::RenderedImage picture = Render(g.id);
        ASSERT_FALSE(picture.Empty());
        // The dial: the largest 270-degree arc inside the bezel (4) and the margin (16).
        const double w = picture.Width() - 40.0, h = picture.Height() - 40.0;
        // The open quarter is at the bottom, so the arc reaches r above its centre but only r
        // times the root of one half below it. Its height is thus about 1.707 r: a space of 200 by
        // 170.7 gives r = 100 from either side, and a lower one is limited by its height.
        const double r = std::min(w / 2, h / (1 + std::sqrt(0.5)));
        // The 20 is bezel plus margin. Height that the arc does not use is split evenly above and
        // below it.
        const double cx = 20 + w / 2, cy = 20 + (h - (1 + std::sqrt(0.5)) * r) / 2 + r;
        auto at = [&](double value, double radius, COLORREF colour) {
            // The scale runs clockwise from 225 degrees at 0 to -45 at 100, 2.7 degrees a unit; 50
            // gives 90 degrees, straight up.
            const double a = (225.0 - 2.7 * value) * M_PI / 180.0;
            const int x = static_cast<int>(std::lround(cx + radius * std::cos(a)));
            // Picture rows grow downwards, so the sine is subtracted.
            const int y = static_cast<int>(std::lround(cy - radius * std::sin(a)));
            // Looks at the eight neighbours too, since rounding and smoothing can move an edge by
            // a pixel.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (Near(picture.Pixel(x + dx, y + dy), colour))
                        return true;
            return false;
        };
        // The ranges are probed near the rim and the pointer at 0.4 of the radius, so neither
        // probe meets the other's colour by accident.
        EXPECT_TRUE(at(31, r - 6, RGB(0, 255, 0))) << g.id;
        EXPECT_TRUE(at(67, r - 6, RGB(255, 255, 0))) << g.id;
        EXPECT_TRUE(at(83, r - 6, RGB(255, 0, 0))) << g.id;
        EXPECT_TRUE(at(g.value, r * 0.4, RGB(0, 0, 0))) << "the pointer of " << g.id;
        // Ten units further, 27 degrees along the dial, there must be no black; otherwise a dark
        // face would pass for a pointer.
        EXPECT_FALSE(at(g.value + 10, r * 0.4, RGB(0, 0, 0))) << g.id;
    }
}

TEST_F(ComponentsGalleryTest, OneLedIsLitAndOneGrey)
{
    EXPECT_EQ(Render(gallery::kLedLit).Pixel(10, 10), RGB(0, 255, 0));
    EXPECT_EQ(Render(gallery::kLedGrey).Pixel(10, 10), RGB(192, 192, 192));
}

TEST_F(ComponentsGalleryTest, ThePlotDrawsItsTwoChannelsAtTheirSamples)
{
    CComPtr<IiPlotX> plot;
    // The dialog's child window only hosts the component; its interface has to be asked for
    // through the host.
    ATL::CAxWindow(GetDlgItem(page, gallery::kPlot)).QueryControl(&plot);
    ASSERT_TRUE(plot);
    const platform::RenderedImage picture = Render(gallery::kPlot);
    CComPtr<IiPlotDataViewX> view;
    plot->get_DataView(0, &view);
    LONG left = 0, top = 0, right = 0, bottom = 0;
    view->GetBounds(&left, &top, &right, &bottom);
    CComPtr<IiPlotAxisX> x;
    plot->get_XAxis(0, &x);
    // A span of 1 keeps the division below defined should the getter leave the value as it is.
    double xmin = 0, xspan = 1;
    x->get_Min(&xmin);
    x->get_Span(&xspan);
    // A channel and its Y axis share one name, so each channel is measured against its own scale.
    for (const wchar_t* name : {L"531", L"119"}) {
        CComPtr<IiPlotChannelX> channel;
        ASSERT_EQ(plot->get_ChannelByName(_bstr_t(name), &channel), S_OK);
        CComPtr<IiPlotAxisX> y;
        ASSERT_EQ(plot->get_YAxisByName(_bstr_t(name), &y), S_OK);
        double ymin = 0, yspan = 1;
        y->get_Min(&ymin);
        y->get_Span(&yspan);
        OLE_COLOR color = 0;
        channel->get_Color(&color);
        for (LONG i : {15L, 40L}) {
            double xv = 0, yv = 0;
            channel->GetX(i, &xv);
            channel->GetY(i, &yv);
            // Maps the sample linearly from the axis to the view's pixels. With xmin 0, span 100,
            // left 50 and right 250, a value of 25 lands at 100.
            const int px = static_cast<int>(std::lround(left + (xv - xmin) / xspan * (right - left)));
            // Measured from the bottom, because values grow upwards while rows grow downwards.
            const int py = static_cast<int>(std::lround(bottom - (yv - ymin) / yspan * (bottom - top)));
            bool found = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    found = found || Near(picture.Pixel(px + dx, py + dy), color, 40);
            // Narrows the wide name for the message; the range assumes names of at least three
            // characters.
            EXPECT_TRUE(found) << std::string(name, name + 3) << " sample " << i;
        }
    }
}

TEST_F(ComponentsGalleryTest, TheGridShowsItsSelectedCell)
{
    CComPtr<IMSFlexGrid> grid;
    ATL::CAxWindow(GetDlgItem(page, gallery::kGrid)).QueryControl(&grid);
    ASSERT_TRUE(grid);
    LONG left = 0, top = 0;
    grid->get_CellLeft(&left);
    grid->get_CellTop(&top);
    const platform::RenderedImage picture = Render(gallery::kGrid);
    // Inside the current cell (row 3, column 2), left of its right-aligned text.
    EXPECT_EQ(picture.Pixel(left / 15 + 6, top / 15 + 8), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(picture.Pixel(left / 15 + 6, top / 15 + 28), GetSysColor(COLOR_WINDOW)) << "the cell below";
}

TEST_F(ComponentsGalleryTest, TheBrowserShowsTheHeadingThePictureAndTheLink)
{
    const platform::RenderedImage picture = Render(gallery::kBrowser);
    int heading = 0, green = 0, yellow = 0, link = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const COLORREF c = picture.Pixel(x, y);
            // Smoothed text has few pixels of its exact colour, so heading and link are matched
            // with a tolerance, while the picture's two colours must match exactly.
            heading += Near(c, RGB(0x20, 0x40, 0x80), 20) ? 1 : 0;
            green += c == RGB(0x20, 0x97, 0x40) ? 1 : 0;
            yellow += c == RGB(0xFF, 0xDC, 0x00) ? 1 : 0;
            link += Near(c, RGB(0, 0, 0xEE), 6) ? 1 : 0;
        }
    EXPECT_GT(heading, 40);
    // An exact count of 768 shows that this half is neither scaled, clipped nor covered.
    EXPECT_EQ(green, 24 * 32) << "the picture's halves, whole";
    EXPECT_EQ(yellow, 24 * 32);
    EXPECT_GT(link, 20);
}

TEST_F(ComponentsGalleryTest, ThePageLooksAsItsGoldenPicture)
{
    const platform::RenderedImage image = platform::RenderWindow(page);
    ASSERT_FALSE(image.Empty());
    const std::string path = std::string(std::getenv("ZELK_TEST_DATA")) + "/golden/components.png";
    // With this variable set, the test writes the picture as the new golden one and skips,
    // comparing nothing.
    if (std::getenv("ZELK_UPDATE_GOLDEN")) {
        ASSERT_TRUE(image.WritePng(path));
        GTEST_SKIP() << "written " << path;
    }
    platform::RenderedImage expected;
    std::string error;
    ASSERT_TRUE(platform::RenderedImage::ReadPng(path, expected, &error)) << error;
    // A different size ends the test here, before pixels are compared.
    ASSERT_EQ(image.Width(), expected.Width());
    ASSERT_EQ(image.Height(), expected.Height());
    const std::size_t differing = image.CountDifferences(expected, 48);
    // One fiftieth may differ: 9600 of 480000.
    EXPECT_LE(differing, image.Pixels().size() / 50) << differing << " pixels differ";
}

} // namespace
