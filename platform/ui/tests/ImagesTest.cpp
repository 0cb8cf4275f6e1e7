// Pictures from files and resources, icons, image lists and malformed files.
#include "platform/ui/Images.h"
#include "platform/ui/ImageFiles.h"
#include "platform/ui/ResourceFile.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/win32/ErrorMessages.h"
#include "platform/win32/FilePaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <unistd.h>

namespace {

// Full path of a test picture in the wide form that LoadImageW takes. ZELK_TEST_DATA must be set,
// as a std::string cannot be built from getenv's null.
std::wstring Data(const char* name)
{
    return platform::FromSystemPath(std::string(std::getenv("ZELK_TEST_DATA")) + "/" + name);
}

// Reads the whole file unformatted. A file that cannot be opened gives an empty vector, not an
// error, so a caller that indexes into the bytes should check the size first.
std::vector<std::uint8_t> Bytes(const char* name)
{
    std::ifstream in(std::string(std::getenv("ZELK_TEST_DATA")) + "/" + name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bitmap must not be selected into another device context during the call. Putting the old
// object back before DeleteDC frees the bitmap, so the caller can read it again or delete it.
COLORREF PixelOf(HBITMAP bitmap, int x, int y)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

TEST(ImagesTest, ABmpFileLoadsAsABitmapOfItsSizeOrScaled)
{
    // A width and height of 0 ask for the file's own size. LR_CREATEDIBSECTION makes the pixels
    // reachable through bmBits, which the check of the top byte below needs.
    auto bitmap = static_cast<HBITMAP>(
        LoadImageW(nullptr, Data("picture.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    ASSERT_NE(bitmap, nullptr);
    DIBSECTION dib;
    // GetObjectW fills a whole DIBSECTION only for a DIB section; for another bitmap it would
    // return the smaller size of a BITMAP.
    ASSERT_EQ(GetObjectW(bitmap, sizeof dib, &dib), static_cast<int>(sizeof dib));
    EXPECT_EQ(dib.dsBm.bmWidth, 48);
    EXPECT_EQ(dib.dsBm.bmHeight, 32);
    // The file stores three bytes a pixel; the loaded bitmap has four.
    EXPECT_EQ(dib.dsBm.bmBitsPixel, 32);
    EXPECT_EQ(PixelOf(bitmap, 0, 0), RGB(255, 0, 255));   // the ground
    EXPECT_EQ(PixelOf(bitmap, 24, 16), RGB(255, 220, 0)); // the disc
    EXPECT_EQ(PixelOf(bitmap, 4, 10), RGB(0, 60, 200));   // the frame
    // The top byte of a 32-bit pixel is 0, as a DIB section has it.
    EXPECT_EQ(static_cast<std::uint32_t*>(dib.dsBm.bmBits)[0], 0x00FF00FFu);
    // Without flags CopyImage leaves the source alive, so both bitmaps have to be deleted.
    auto half = static_cast<HBITMAP>(CopyImage(bitmap, IMAGE_BITMAP, 24, 16, 0));
    BITMAP small;
    GetObjectW(half, sizeof small, &small);
    EXPECT_EQ(small.bmWidth, 24);
    EXPECT_EQ(small.bmHeight, 16);
    DeleteObject(half);
    DeleteObject(bitmap);
}

TEST(ImagesTest, AnIconKeepsItsTransparencyAndGivesItsBitmaps)
{
    auto icon = static_cast<HICON>(LoadImageW(nullptr, Data("state.ico").c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
    ASSERT_NE(icon, nullptr);
    ICONINFO info;
    // The two bitmaps are copies that belong to the caller. In the mask white stands for
    // transparent and black for opaque.
    ASSERT_TRUE(GetIconInfo(icon, &info));
    EXPECT_EQ(PixelOf(info.hbmMask, 0, 0), RGB(255, 255, 255)); // transparent corner
    EXPECT_EQ(PixelOf(info.hbmMask, 8, 8), RGB(0, 0, 0));
    EXPECT_EQ(PixelOf(info.hbmColor, 8, 8), RGB(40, 180, 40));
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    // Drawn over a red ground, the corner stays red.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, 16, 16);
    SelectObject(dc, target);
    RECT all{0, 0, 16, 16};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, red);
    DrawIconEx(dc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 8, 8), RGB(40, 180, 40));
    // The target is still selected here, so the device context goes first; a bitmap cannot be
    // deleted while it is selected.
    DeleteDC(dc);
    DeleteObject(target);
    DeleteObject(red);
    ReleaseDC(nullptr, screen);
    EXPECT_TRUE(DestroyIcon(icon));
    // The handle died with the call before, and destroying it again must be reported as a failure.
    EXPECT_FALSE(DestroyIcon(icon));
}

// The pixels of a 32 by 32 memory bitmap on a red ground after draw.
std::vector<COLORREF> DrawnOnRed(const std::function<void(HDC)>& draw)
{
    // Gives each drawing its own fresh bitmap, so two results can differ only through what draw
    // did.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateCompatibleBitmap(dc, 32, 32);
    HGDIOBJ old = SelectObject(dc, target);
    RECT all{0, 0, 32, 32};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, red);
    draw(dc);
    std::vector<COLORREF> pixels;
    // Row by row, so the pixel at (x, y) is found at y * 32 + x. The tests use that formula, for
    // example 4 * 32 + 4 = 132 for (4, 4).
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(target);
    DeleteObject(red);
    return pixels;
}

TEST(ImagesTest, AnIconDrawnAgainAndACopyOfItOfAnotherSizeDrawTheirOwnPictures)
{
    auto icon = static_cast<HICON>(LoadImageW(nullptr, Data("state.ico").c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
    ASSERT_NE(icon, nullptr);
    // A width and height of 0 without DI_DEFAULTSIZE mean the icon's own size. Drawn at (4, 4),
    // the 16 by 16 icon covers 4 to 19 both ways, so (20, 20) is the first diagonal pixel beyond
    // it and must stay red.
    const auto once = DrawnOnRed([&](HDC dc) { DrawIconEx(dc, 4, 4, icon, 0, 0, 0, nullptr, DI_NORMAL); });
    // DI_MASK draws the mask alone: white at the transparent corner, black in the opaque middle.
    // It stands between the two normal drawings so that a picture kept from one kind of drawing
    // would show up in the other.
    const auto mask = DrawnOnRed([&](HDC dc) { DrawIconEx(dc, 4, 4, icon, 0, 0, 0, nullptr, DI_MASK); });
    const auto again = DrawnOnRed([&](HDC dc) { DrawIconEx(dc, 4, 4, icon, 0, 0, 0, nullptr, DI_NORMAL); });
    EXPECT_EQ(again, once);
    EXPECT_EQ(mask[4 * 32 + 4], RGB(255, 255, 255));
    EXPECT_EQ(mask[(4 + 8) * 32 + 4 + 8], RGB(0, 0, 0));
    EXPECT_EQ(once[(4 + 8) * 32 + 4 + 8], RGB(40, 180, 40));
    EXPECT_EQ(once[4 * 32 + 4], RGB(255, 0, 0)); // the transparent corner
    EXPECT_EQ(once[(4 + 16) * 32 + 4 + 16], RGB(255, 0, 0));

    // A copy of twice the size, drawn after the icon was: its own picture, not the icon's.
    auto large = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, 32, 32, 0));
    ASSERT_NE(large, nullptr);
    // Size 0 again, so the copy must draw at its own 32 by 32 and not at the 16 by 16 of its
    // source.
    const auto copied = DrawnOnRed([&](HDC dc) { DrawIconEx(dc, 0, 0, large, 0, 0, 0, nullptr, DI_NORMAL); });
    const auto stretched = DrawnOnRed([&](HDC dc) { DrawIconEx(dc, 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL); });
    EXPECT_EQ(copied[16 * 32 + 16], RGB(40, 180, 40));
    // The point (20, 20) was ground when the small icon was drawn; green here shows that the copy
    // is really larger.
    EXPECT_EQ(copied[(4 + 16) * 32 + 4 + 16], RGB(40, 180, 40));
    EXPECT_EQ(copied[0], RGB(255, 0, 0));
    EXPECT_NE(copied, once);
    EXPECT_EQ(stretched[16 * 32 + 16], RGB(40, 180, 40));

    // Its size is that of GetIconInfo's colour bitmap.
    for (HICON each : {icon, large}) {
        ICONINFO info;
        ASSERT_TRUE(GetIconInfo(each, &info));
        BITMAP colour;
        ASSERT_TRUE(GetObjectW(info.hbmColor, sizeof colour, &colour));
        const SIZE size = platform::ui::IconSize(each);
        EXPECT_EQ(size.cx, colour.bmWidth);
        EXPECT_EQ(size.cy, std::abs(colour.bmHeight));
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
    }
    EXPECT_EQ(platform::ui::IconSize(large).cx, 32);
    EXPECT_TRUE(DestroyIcon(large));
    EXPECT_TRUE(DestroyIcon(icon));
    // A destroyed handle is answered with 0 by 0, not with the size it once had.
    const SIZE none = platform::ui::IconSize(icon);
    EXPECT_EQ(none.cx, 0);
    EXPECT_EQ(none.cy, 0);
}

TEST(ImagesTest, ImageListsTakeIconsAndMaskedBitmaps)
{
    // Five is the room reserved at first and two the step of growth; neither adds pictures, so the
    // first icon gets index 0.
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 5, 2);
    ASSERT_NE(list, nullptr);
    auto icon = static_cast<HICON>(LoadImageW(nullptr, Data("state.ico").c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
    // Index -1 appends and returns the new index. An existing index replaces that picture and
    // returns it. Index 5 is within the reserved room but past the two pictures present, so it
    // gives -1.
    EXPECT_EQ(ImageList_ReplaceIcon(list, -1, icon), 0);
    EXPECT_EQ(ImageList_ReplaceIcon(list, -1, icon), 1);
    EXPECT_EQ(ImageList_ReplaceIcon(list, 0, icon), 0);
    EXPECT_EQ(ImageList_ReplaceIcon(list, 5, icon), -1);
    // A 32 x 16 bitmap gives two pictures; black is the mask colour.
    HBITMAP strip = CreateCompatibleBitmap(nullptr, 32, 16);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, strip);
    // Lies wholly in the right half, which becomes the second picture. There x 20 to 27 turns into
    // 4 to 11.
    RECT square{20, 4, 28, 12};
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &square, blue);
    // Returns the index of the first picture added, 2 after the two icons; the strip's halves
    // become 2 and 3, which makes four in all.
    EXPECT_EQ(ImageList_AddMasked(list, strip, RGB(0, 0, 0)), 2);
    EXPECT_EQ(ImageList_GetImageCount(list), 4);
    HBITMAP target = CreateCompatibleBitmap(nullptr, 16, 16);
    SelectObject(dc, target);
    RECT all{0, 0, 16, 16};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ImageList_Draw(list, 3, dc, 0, 0, ILD_TRANSPARENT);
    // (1, 1) of picture 3 is (17, 1) of the strip, outside the square, so the white ground shows
    // through. (6, 6) is (22, 6), inside it.
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255)) << "the mask colour is transparent";
    EXPECT_EQ(GetPixel(dc, 6, 6), RGB(0, 0, 255));
    // Index -1 removes all pictures but leaves the list itself, which still has to be destroyed.
    EXPECT_TRUE(ImageList_Remove(list, -1));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    DeleteDC(dc);
    DeleteObject(strip);
    DeleteObject(target);
    DeleteObject(blue);
    // The list took copies, so the icon is still the test's to destroy.
    DestroyIcon(icon);
    EXPECT_TRUE(ImageList_Destroy(list));
}

TEST(ImagesTest, APngFileLoadsAsBitmapAndIcon)
{
    auto bitmap =
        static_cast<HBITMAP>(LoadImageW(nullptr, Data("square.png").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(bitmap, nullptr);
    // A bitmap has no place for transparency here, so it is blended away on loading; the icon made
    // from the same file keeps it in its mask.
    EXPECT_EQ(PixelOf(bitmap, 0, 0), RGB(255, 255, 255)) << "transparent parts on white";
    EXPECT_EQ(PixelOf(bitmap, 10, 10), RGB(220, 40, 40));
    DeleteObject(bitmap);
    auto icon = static_cast<HICON>(LoadImageW(nullptr, Data("square.png").c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(icon, nullptr);
    ICONINFO info;
    GetIconInfo(icon, &info);
    EXPECT_EQ(PixelOf(info.hbmMask, 0, 0), RGB(255, 255, 255));
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    DestroyIcon(icon);
}

// Each damaged case starts from a good file and spoils one thing, so the reason given can be
// traced to that one change. The numbers are byte offsets in the file, and multi-byte values are
// little-endian.
TEST(ImagesTest, MalformedPictureFilesAreRefusedWithAReason)
{
    std::vector<std::uint8_t> bmp = Bytes("picture.bmp");
    ASSERT_GT(bmp.size(), 100u);
    struct Case {
        std::string what;
        std::vector<std::uint8_t> bytes;
        std::string reason;
    };
    std::vector<Case> cases;
    // The headers take 54 bytes, so 80 leave them whole and cut into the pixels.
    cases.push_back({"cut short", std::vector<std::uint8_t>(bmp.begin(), bmp.begin() + 80), "cut short"});
    auto huge = bmp;
    // Offset 18 holds the width, 14 bytes of file header plus 4 into the info header. FF FF FF 7F
    // reads as 0x7FFFFFFF.
    huge[18] = 0xFF;
    huge[19] = 0xFF;
    huge[20] = 0xFF;
    huge[21] = 0x7F; // width 2^31 - 1
    cases.push_back({"huge", huge, "size is not supported"});
    auto offset = bmp;
    // Offset 10 says where the pixels start. With its low bytes F0 FF it points to 65520, far
    // beyond the end of this small file.
    offset[10] = 0xF0;
    offset[11] = 0xFF;
    cases.push_back({"pixels outside", offset, "outside the file"});
    auto rle = bmp;
    // Offset 30 is the compression field.
    rle[30] = 1; // BI_RLE8
    cases.push_back({"compressed", rle, "compressed bitmaps are not supported"});
    std::vector<std::uint8_t> ico = Bytes("state.ico");
    auto entry = ico;
    // The directory header takes 6 bytes and the image offset stands 12 bytes into the first
    // entry, hence 18.
    entry[18] = 0xFF; // the entry's offset far outside
    entry[19] = 0xFF;
    cases.push_back({"icon entry outside", entry, "outside the file"});
    cases.push_back({"nothing known", {'G', 'I', 'F', '8'}, "not a BMP, PNG or icon file"});
    std::vector<std::uint8_t> png = Bytes("square.png");
    // The signature at the start is intact, so the file is recognised as a PNG and fails only when
    // it is decoded.
    cases.push_back({"png cut short", std::vector<std::uint8_t>(png.begin(), png.begin() + 40), "cannot be read"});
    for (const Case& c : cases) {
        platform::ui::images::Picture picture;
        std::string error;
        EXPECT_FALSE(platform::ui::images::ReadPicture(c.bytes.data(), c.bytes.size(), 0, picture, &error)) << c.what;
        // Looks for part of the message only, so its wording may grow around the reason.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    // Through LoadImage: no handle, and the error says the data is invalid.
    const std::string path = "/tmp/zelk-images-" + std::to_string(getpid()) + ".bmp";
    // The width of 2^31 - 1 now goes through the public call, which must turn the reader's refusal
    // into a null handle and an error code.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(huge.data()), static_cast<std::streamsize>(huge.size()));
    EXPECT_EQ(LoadImageW(nullptr, platform::FromSystemPath(path).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE),
              nullptr);
    EXPECT_EQ(GetLastError(), 13u);
    std::remove(path.c_str());
    EXPECT_EQ(LoadImageW(nullptr, L"\\nonexistent\\x.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// Replaces the file's contents. The unnamed stream closes at the end of the statement, so a load
// that follows sees all the bytes.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The count runs on for the whole process, so tests compare its value before and after a load and
// never its absolute value.
std::uint64_t Decoded()
{
    return platform::ui::PictureLoads().decoded;
}

TEST(ImagesTest, AFileLoadedAgainIsDecodedOnlyWhenItsBytesOrTheWantedSizeChanged)
{
    const std::string path = "/tmp/zelk-images-kept-" + std::to_string(getpid()) + ".bmp";
    const std::wstring name = platform::FromSystemPath(path);
    std::vector<std::uint8_t> bytes = Bytes("picture.bmp");
    WriteBytes(path, bytes);
    // The last field is how many decodings this load may add to the count: 1 for a new request, 0
    // when a kept picture serves.
    struct Load {
        UINT type;
        int cx;
        int cy;
        UINT flags;
        std::uint64_t decodes;
    };
    // The order matters, as each row relies on what the earlier ones left behind. A new size or
    // LR_LOADTRANSPARENT costs one decoding, its repetition none. The last row shows that the
    // plain picture is still kept after the scaled and the transparent one.
    const Load loads[] = {
        {IMAGE_BITMAP, 0, 0, 0, 1},
        {IMAGE_BITMAP, 0, 0, 0, 0},
        {IMAGE_ICON, 0, 0, 0, 0}, // the same picture as an icon
        {IMAGE_BITMAP, 24, 16, 0, 1},
        {IMAGE_BITMAP, 24, 16, 0, 0},
        {IMAGE_BITMAP, 0, 0, LR_LOADTRANSPARENT, 1},
        {IMAGE_BITMAP, 0, 0, LR_LOADTRANSPARENT, 0},
        {IMAGE_BITMAP, 0, 0, 0, 0},
    };
    for (const Load& load : loads) {
        const std::uint64_t before = Decoded();
        HANDLE image = LoadImageW(nullptr, name.c_str(), load.type, load.cx, load.cy, load.flags | LR_LOADFROMFILE);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(Decoded() - before, load.decodes) << load.cx << " " << load.flags;
        if (load.type == IMAGE_ICON) {
            EXPECT_EQ(platform::ui::IconSize(static_cast<HICON>(image)).cx, 48);
            DestroyIcon(static_cast<HICON>(image));
            continue;
        }
        BITMAP info;
        GetObjectW(image, sizeof info, &info);
        // 0 asked for the picture's own width, which is 48.
        EXPECT_EQ(info.bmWidth, load.cx ? load.cx : 48);
        // The sample points are positions in the unscaled picture, so a scaled load is checked by
        // its width only.
        if (!load.cx) {
            // LR_LOADTRANSPARENT replaces the colour of the first pixel, here the magenta ground,
            // with the window colour. The disc has another colour and stays as it is.
            EXPECT_EQ(PixelOf(static_cast<HBITMAP>(image), 0, 0),
                      load.flags & LR_LOADTRANSPARENT ? GetSysColor(COLOR_WINDOW) : RGB(255, 0, 255));
            EXPECT_EQ(PixelOf(static_cast<HBITMAP>(image), 24, 16), RGB(255, 220, 0));
        }
        DeleteObject(image);
    }

    // Written again at once with one pixel changed (the last bytes: the top row's right end), the
    // file is decoded again and shows its new pixel, however close the two writes.
    ASSERT_EQ(bytes.size(), 54u + 48u * 32u * 3u);
    bytes[bytes.size() - 3] = 0;   // blue
    bytes[bytes.size() - 2] = 128; // green
    bytes[bytes.size() - 1] = 0;   // red
    // The new contents have the same length as the old, so the file's size alone cannot reveal the
    // change.
    WriteBytes(path, bytes);
    // The first load after the change decodes once; the second must be served from the new
    // picture, and both must show the new pixel.
    for (const std::uint64_t decodes : {1u, 0u}) {
        const std::uint64_t before = Decoded();
        auto bitmap = static_cast<HBITMAP>(LoadImageW(nullptr, name.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(Decoded() - before, decodes);
        EXPECT_EQ(PixelOf(bitmap, 47, 0), RGB(0, 128, 0));
        EXPECT_EQ(PixelOf(bitmap, 0, 0), RGB(255, 0, 255));
        DeleteObject(bitmap);
    }

    // Gone, or no picture any more: never served from what was kept.
    WriteBytes(path, std::vector<std::uint8_t>(bytes.size(), 0x41));
    // The file has its old length but no picture signature, so the load must fail even though a
    // picture was kept under this name.
    EXPECT_EQ(LoadImageW(nullptr, name.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(GetLastError(), 13u);
    std::remove(path.c_str());
    EXPECT_EQ(LoadImageW(nullptr, name.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// Loads 600 files of different names but equal bytes, more than twice the limit of 256, so
// pictures have to be dropped along the way.
TEST(ImagesTest, TheDecodedPicturesKeptAreBounded)
{
    const std::string folder = "/tmp/zelk-images-bound-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    const std::vector<std::uint8_t> bytes = Bytes("square.png");
    std::size_t most = 0;
    for (int i = 0; i < 600; ++i) {
        const std::string path = folder + "/" + std::to_string(i) + ".png";
        WriteBytes(path, bytes);
        auto icon = static_cast<HICON>(
            LoadImageW(nullptr, platform::FromSystemPath(path).c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
        ASSERT_NE(icon, nullptr) << i;
        DestroyIcon(icon);
        // Takes the highest count seen after any load; the count at the end alone would miss a
        // limit exceeded in between.
        most = std::max(most, platform::ui::PictureLoads().kept);
    }
    // Shows that pictures were kept at all, without which the upper limit would hold trivially.
    EXPECT_GT(most, 0u);
    EXPECT_LE(most, 256u);
    std::filesystem::remove_all(folder);
}

TEST(ImagesTest, StockCursorsAreTheSameHandleEachTime)
{
    EXPECT_EQ(LoadCursorW(nullptr, IDC_HAND), LoadCursorW(nullptr, IDC_HAND));
    EXPECT_NE(LoadCursorW(nullptr, IDC_HAND), LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_EQ(platform::ui::CursorShape(LoadCursorW(nullptr, IDC_ARROW)), 0);
    // The number 1 names no stock cursor, so the answer is null and not some default shape.
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
    // Destroying a stock cursor reports success but has no effect, as the next check finds its
    // shape still known.
    EXPECT_TRUE(DestroyCursor(LoadCursorW(nullptr, IDC_HAND)));
    EXPECT_NE(platform::ui::CursorShape(LoadCursorW(nullptr, IDC_HAND)), -1) << "a stock cursor stays";
}

} // namespace
