// The gallery rendered headless: pixel probes of its window kinds and one golden picture per kind,
// compared with a small tolerance (fonts and smoothing may differ a little between machines).
#include "tools/gallery/Gallery.h"

#include "platform/ui/Render.h"
#include "platform/ui/WindowManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Creates the whole gallery for each test and destroys it afterwards, so no test sees another's
// changes.
class GalleryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // The member of the same name does not get in the way: before "::" only namespaces and
        // types are looked up.
        gallery = gallery::CreateGallery(ZELK_GALLERY_RESOURCES, false, 0, 0, &error);
        ASSERT_NE(gallery, nullptr) << error;
    }
    void TearDown() override
    {
        if (IsWindow(gallery))
            DestroyWindow(gallery);
        // Destroying the window can leave messages queued for this thread; they are used up here,
        // before the next test creates its gallery.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    platform::RenderedImage Render(int id) { return platform::RenderWindow(GetDlgItem(gallery, id)); }
    HWND gallery = nullptr;
};

// All three channels must be below 110, so a strong colour such as pure blue does not count as
// dark text, nor does a grey of 110.
bool Dark(COLORREF c)
{
    return GetRValue(c) < 110 && GetGValue(c) < 110 && GetBValue(c) < 110;
}

TEST_F(GalleryTest, TheDialogHasTheSizeOfItsTemplateInTahomaEight)
{
    RECT client;
    GetClientRect(gallery, &client);
    EXPECT_EQ(client.right, 1296); // 864 dialog units at 6 pixels per 4
    EXPECT_EQ(client.bottom, 276); // 170 units at 13 pixels per 8: 276.25
    RECT label;
    GetWindowRect(GetDlgItem(gallery, gallery::kLabelCentred), &label);
    // GetWindowRect answers in screen coordinates, whereas the template's units count from the
    // dialog's client corner.
    POINT origin{label.left, label.top};
    ScreenToClient(gallery, &origin);
    EXPECT_EQ(origin.x, 9);  // 6 units: 9 pixels
    EXPECT_EQ(origin.y, 24); // 15 units: 24.375
}

TEST_F(GalleryTest, ProbesFindTheEtchedLinesTheFaceTheGradientAndTheKeyedBlit)
{
    const platform::RenderedImage separator = Render(gallery::kSeparator);
    // The etched line is two pixels thick and centred: at a height of 20 the shadow is row 9, the
    // highlight row 10, and row 11 is face again.
    const int y = (separator.Height() - 1) / 2;
    EXPECT_EQ(separator.Pixel(10, y), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(separator.Pixel(10, y + 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(separator.Pixel(10, y + 2), GetSysColor(COLOR_BTNFACE));
    const platform::RenderedImage line = Render(gallery::kSeparatorLine);
    // The upright line has the same pair side by side, in columns 6 and 7.
    EXPECT_EQ(line.Pixel(6, 20), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(line.Pixel(7, 20), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(line.Pixel(9, 20), GetSysColor(COLOR_BTNFACE));

    const platform::RenderedImage band = Render(gallery::kGradient);
    EXPECT_EQ(band.Pixel(0, 1), RGB(32, 151, 64)); // the start colour at the left edge
    // Taken a little inside the right edge. Red starts at 32 on the left, so a value above 120
    // shows that the colour does change across the band.
    const COLORREF right = band.Pixel(band.Width() - 2, 1);
    EXPECT_GT(GetRValue(right), 120);

    const platform::RenderedImage pictures = Render(gallery::kPictures);
    // The keyed blit at (84, 12): its magenta ground is left out, the face shows; its disc is there.
    EXPECT_EQ(pictures.Pixel(85, 13), GetSysColor(COLOR_BTNFACE));
    // Picture coordinates are added to the blit's origin: (24, 16) in the bitmap is (108, 28)
    // here, inside the disc.
    EXPECT_EQ(pictures.Pixel(84 + 24, 12 + 16), RGB(255, 220, 0));
    // The stretched copy keeps the magenta.
    EXPECT_EQ(pictures.Pixel(6, 6), RGB(255, 0, 255));
}

TEST_F(GalleryTest, LabelTextIsDarkOnlyInsideTheLabel)
{
    const platform::RenderedImage whole = platform::RenderWindow(gallery);
    RECT label;
    GetWindowRect(GetDlgItem(gallery, gallery::kLabelCentred), &label);
    RECT frame;
    GetWindowRect(gallery, &frame);
    // Moves the label from screen to picture coordinates. The picture begins at the window's outer
    // corner, not at its client area: a frame at 100 and a label at 112 give x = 12.
    OffsetRect(&label, -frame.left, -frame.top);
    int inside = 0;
    for (int y = label.top; y < label.bottom; ++y)
        for (int x = label.left; x < label.right; ++x)
            inside += Dark(whole.Pixel(x, y)) ? 1 : 0;
    // A bare label would have no dark pixels; the low bound leaves room for differences between
    // fonts.
    EXPECT_GT(inside, 30);
    // The centred text keeps away from both ends of its label.
    for (int y = label.top; y < label.bottom; ++y) {
        // Text aligned to the left or right would reach into one of these 40-pixel strips.
        for (int x = label.left; x < label.left + 40; ++x)
            EXPECT_FALSE(Dark(whole.Pixel(x, y))) << x << "," << y;
        for (int x = label.right - 40; x < label.right; ++x)
            EXPECT_FALSE(Dark(whole.Pixel(x, y))) << x << "," << y;
    }
}

// One case of the golden test; the name serves as the picture's file name and, altered, as the
// test's name.
struct Golden {
    const char* name;
    int id; // 0: the whole dialog
};

// Takes its window from GalleryTest and its case from the parameter, so each case runs SetUp and
// gets a fresh gallery.
class GoldenTest : public GalleryTest, public ::testing::WithParamInterface<Golden> {};

TEST_P(GoldenTest, EachWindowKindLooksAsItsGoldenPicture)
{
    const Golden golden = GetParam();
    // Id 0 cannot go through Render, which looks up a child control.
    const platform::RenderedImage image = golden.id ? Render(golden.id) : platform::RenderWindow(gallery);
    ASSERT_FALSE(image.Empty());
    const std::string path = std::string(std::getenv("ZELK_TEST_DATA")) + "/golden/" + golden.name + ".png";
    if (std::getenv("ZELK_UPDATE_GOLDEN")) {
        ASSERT_TRUE(image.WritePng(path));
        GTEST_SKIP() << "written " << path;
    }
    platform::RenderedImage expected;
    std::string error;
    ASSERT_TRUE(platform::RenderedImage::ReadPng(path, expected, &error)) << error;
    ASSERT_EQ(image.Width(), expected.Width());
    ASSERT_EQ(image.Height(), expected.Height());
    const std::size_t differing = image.CountDifferences(expected, 48);
    // Up to one fiftieth of the pixels may differ, so a small picture allows few: 200 of 10000.
    EXPECT_LE(differing, image.Pixels().size() / 50) << golden.name << ": " << differing << " pixels differ";
}

INSTANTIATE_TEST_SUITE_P(Kinds, GoldenTest,
                         ::testing::Values(Golden{"dialog", 0}, Golden{"label", gallery::kLabelWrapped},
                                           Golden{"separator", gallery::kSeparator},
                                           Golden{"separator-line", gallery::kSeparatorLine},
                                           Golden{"gradient", gallery::kGradient},
                                           Golden{"pictures", gallery::kPictures}, Golden{"rotated", gallery::kRotated},
                                           Golden{"scroll-view", gallery::kScrollView},
                                           Golden{"input", gallery::kInput}, Golden{"child-dialog", gallery::kHost}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "separator-line" becomes "separator_line"; the golden
                             // file keeps its hyphen. The results must stay distinct, as duplicate
                             // test names are refused.
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

} // namespace
