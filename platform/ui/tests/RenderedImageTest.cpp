// Pictures written to PNG and read back: the same pixels whatever the unused top byte holds, a
// fast compression, and a failed write that says why and leaves no picture behind.
#include "platform/ui/RenderedImage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using platform::RenderedImage;

namespace {

// Each test works in a folder of its own under the system's temporary directory. The process id
// and the test name in the folder's name keep test programs running at the same time, and tests
// within one program, out of each other's files.
class RenderedImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder =
            std::filesystem::temp_directory_path() / ("zelk-rendered-image-" + std::to_string(getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    std::string Path(const std::string& name) const { return (m_folder / name).string(); }

    std::filesystem::path m_folder;
};

// A picture of many colours, with something in the top byte of every pixel.
RenderedImage Colourful(int width, int height)
{
    RenderedImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto i = static_cast<std::uint32_t>(y * width + x);
            // Both constants are the same number, one in hex and one in decimal, and the product
            // wraps at 32 bits. Its top byte stays in place while its upper 24 bits move down into
            // the colour: for i = 1 the product 0x9E3779B1 gives the pixel 0x9E9E3779.
            image.Pixels()[i] = ((i * 0x9E3779B1u) & 0xFF000000u) | ((i * 2654435761u) >> 8);
        }
    return image;
}

// A file that cannot be opened gives an empty vector, so callers check the size before indexing.
std::vector<unsigned char> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The caller makes sure that four bytes are there from at. Widening before the shift keeps a high
// first byte out of the sign bit of an int; 00 00 00 0D gives 13.
std::uint32_t BigEndian(const std::vector<unsigned char>& bytes, std::size_t at)
{
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

} // namespace

TEST_F(RenderedImageTest, APictureReadBackHasEveryPixelItWasWrittenWith)
{
    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{37, 5}, std::pair{300, 200}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const RenderedImage image = Colourful(width, height);
        std::string error;
        ASSERT_TRUE(image.WritePng(Path("picture.png"), &error)) << error;
        RenderedImage read;
        ASSERT_TRUE(RenderedImage::ReadPng(Path("picture.png"), read, &error)) << error;
        ASSERT_EQ(read.Width(), width);
        ASSERT_EQ(read.Height(), height);
        // The picture written has top bytes set and the one read back has them zero, so a count of
        // 0 also shows that the comparison ignores that byte.
        EXPECT_EQ(read.CountDifferences(image, 0), 0u);
        for (std::size_t i = 0; i < image.Pixels().size(); ++i)
            ASSERT_EQ(read.Pixels()[i], image.Pixels()[i] & 0x00FFFFFFu) << i;
    }
}

// The zlib stream of the picture's data says which level compressed it: the fastest one.
TEST_F(RenderedImageTest, APictureIsCompressedAtTheFastestLevel)
{
    ASSERT_TRUE(Colourful(64, 64).WritePng(Path("fast.png")));
    const std::vector<unsigned char> bytes = Bytes(Path("fast.png"));
    ASSERT_GT(bytes.size(), 8u);
    std::size_t at = 8; // past the signature
    // A PNG chunk is a four-byte length, a four-byte type, the data and a four-byte checksum, so
    // the next one starts 12 bytes plus the length further on. The 13-byte header chunk at 8 leads
    // to 33.
    while (at + 12 <= bytes.size() && std::string(bytes.begin() + at + 4, bytes.begin() + at + 8) != "IDAT")
        at += 12 + BigEndian(bytes, at);
    // The search also ends when the chunks run out; this makes sure that both bytes of the zlib
    // header can be read.
    ASSERT_LE(at + 10, bytes.size()) << "no image data";
    const unsigned char method = bytes[at + 8];
    const unsigned char flags = bytes[at + 9];
    EXPECT_EQ(method & 0x0F, 8) << "deflate";
    // Zlib picks the low bits of the second byte so that the pair is a multiple of 31: 78 01 is
    // 30721, or 31 * 991. The top two bits hold the level.
    EXPECT_EQ((method * 256 + flags) % 31, 0);
    EXPECT_EQ(flags >> 6, 0) << "compression level";
}

TEST_F(RenderedImageTest, AFailedWriteSaysWhyAndLeavesNoPicture)
{
    const RenderedImage image = Colourful(40, 30);
    std::string error;
    const std::string missing = Path("no-folder/picture.png");
    EXPECT_FALSE(image.WritePng(missing, &error));
    EXPECT_EQ(error, "cannot write " + missing + ": No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(missing));

    // A device that takes no byte: the write fails, and the device is not removed.
    if (std::filesystem::exists("/dev/full")) {
        // Emptied so that the message of the previous failure cannot pass for this one.
        error.clear();
        EXPECT_FALSE(image.WritePng("/dev/full", &error));
        EXPECT_EQ(error, "cannot write /dev/full: No space left on device");
        EXPECT_TRUE(std::filesystem::exists("/dev/full"));
    }

    error.clear();
    EXPECT_FALSE(RenderedImage().WritePng(Path("empty.png"), &error));
    EXPECT_EQ(error, "an empty picture cannot be written");
    EXPECT_FALSE(std::filesystem::exists(Path("empty.png")));
}
