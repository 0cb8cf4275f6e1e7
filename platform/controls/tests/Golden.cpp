// Golden pictures of the controls.
#include "platform/controls/tests/Golden.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace goldentest {

// Failed ASSERTs return from this function only, so the calling test goes on after them.
void ExpectGolden(const platform::RenderedImage& image, const std::string& name)
{
    ASSERT_FALSE(image.Empty()) << name;
    const char* data = std::getenv("ZELK_TEST_DATA");
    ASSERT_NE(data, nullptr) << "ZELK_TEST_DATA is not set";
    const std::string path = std::string(data) + "/golden/" + name + ".png";
    // In update mode the new picture replaces the stored one and nothing is compared.
    if (std::getenv("ZELK_UPDATE_GOLDEN")) {
        ASSERT_TRUE(image.WritePng(path)) << path;
        return;
    }
    platform::RenderedImage expected;
    std::string error;
    ASSERT_TRUE(platform::RenderedImage::ReadPng(path, expected, &error)) << error;
    ASSERT_EQ(image.Width(), expected.Width()) << name;
    ASSERT_EQ(image.Height(), expected.Height()) << name;
    const std::size_t differing = image.CountDifferences(expected, 48);
    // Allows one pixel in fifty to differ: a picture of 100 by 50 has 5000 pixels, so 100 may.
    EXPECT_LE(differing, image.Pixels().size() / 50) << name << ": " << differing << " pixels differ";
}

} // namespace goldentest
