// Icon files of one plain colour for the tests, and the colour an icon shows.
#pragma once

#include "platform/ui/Images.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace shelltest {

// An icon file with one 32-bit entry of size x size pixels of the colour (0xRRGGBB), opaque.
inline bool WriteIcon(const std::string& path, int size, std::uint32_t rgb)
{
    std::vector<std::uint8_t> bytes;
    // Icon files store numbers with the low byte first, whatever the machine's own order.
    auto put16 = [&](unsigned v) {
        bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    // The mask has one bit per pixel, and its rows are padded to 4 bytes: size 16 gives 4 bytes,
    // size 48 gives 8.
    const std::uint32_t maskRow = static_cast<std::uint32_t>(((size + 31) / 32) * 4);
    // The entry's data is the 40-byte header, the colour pixels and the mask. For size 16 that is
    // 40 + 1024 + 64 = 1128.
    const std::uint32_t imageBytes =
        40 + static_cast<std::uint32_t>(size * size * 4) + maskRow * static_cast<std::uint32_t>(size);
    put16(0);
    put16(1);
    put16(1);
    // Width and height have one byte each, so 256 is stored as 0, which the format reads as 256.
    // Larger sizes do not fit.
    bytes.push_back(static_cast<std::uint8_t>(size));
    bytes.push_back(static_cast<std::uint8_t>(size));
    bytes.push_back(0);
    bytes.push_back(0);
    put16(1);
    put16(32);
    put32(imageBytes);
    // The image data starts after the 6-byte file header and the single 16-byte directory entry.
    put32(22);
    put32(40);
    put32(static_cast<std::uint32_t>(size));
    // An icon's bitmap header counts the colour rows and the mask rows together, hence twice the
    // size.
    put32(static_cast<std::uint32_t>(size * 2));
    put16(1);
    put16(32);
    put32(0);
    put32(static_cast<std::uint32_t>(size * size * 4));
    put32(0);
    put32(0);
    put32(0);
    put32(0);
    // The colour must leave its top byte zero, since that byte holds the alpha. All pixels are
    // equal, so the row order does not matter.
    for (int i = 0; i < size * size; ++i)
        put32(0xFF000000u | rgb); // BGRA little-endian: blue, green, red, alpha
    // Zero mask bits mark the pixels as opaque.
    bytes.insert(bytes.end(), maskRow * static_cast<std::uint32_t>(size), 0);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The colour (0xRRGGBB) at the icon's middle and its width, drawn at its own size on white.
struct IconLook {
    std::uint32_t rgb = 0;
    int width = 0;
};
inline IconLook LookAt(HICON icon)
{
    IconLook look;
    ICONINFO info;
    // A null or unreadable icon gives the default look, with colour 0 and width 0.
    if (!icon || !GetIconInfo(icon, &info))
        return look;
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
    look.width = bitmap.bmWidth;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP canvas = CreateCompatibleBitmap(dc, 64, 64);
    HGDIOBJ old = SelectObject(dc, canvas);
    RECT all{0, 0, 64, 64};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Zero width and height without DI_DEFAULTSIZE draw the icon at its actual size.
    DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
    // For an icon 32 wide and high this is the pixel at 16, 16.
    const COLORREF c = GetPixel(dc, bitmap.bmWidth / 2, bitmap.bmHeight / 2);
    // A COLORREF keeps red in its lowest byte, so the parts are reordered to 0xRRGGBB.
    look.rgb = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
    // GetIconInfo creates both bitmaps for the caller, who must delete them.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return look;
}

// The icon drawn at width x height on the background, row by row.
inline std::vector<COLORREF> IconPixels(HICON icon, int width, int height, COLORREF background)
{
    std::vector<COLORREF> pixels;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP canvas = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ old = SelectObject(dc, canvas);
    RECT all{0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    // Without an icon the result is just the filled canvas.
    if (icon)
        DrawIconEx(dc, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
    // The pixel at x, y ends up at index y * width + x: for width 16, the pixel at 3, 2 is number
    // 35.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
    return pixels;
}

} // namespace shelltest

namespace shelltest {

// A 24-bit BMP file of width x height; the colour (0xRRGGBB) of each pixel from the function.
template <class Colour> bool WriteBitmap(const std::string& path, int width, int height, Colour colourAt)
{
    // BMP rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes and takes 16.
    const int row = (width * 3 + 3) / 4 * 4;
    const std::uint32_t imageBytes = static_cast<std::uint32_t>(row * height);
    std::vector<std::uint8_t> bytes;
    auto put16 = [&](unsigned v) {
        bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    bytes.push_back('B');
    bytes.push_back('M');
    // The two headers take 14 + 40 = 54 bytes, which is also the offset of the pixels written
    // below. A 5 x 2 image has 32 pixel bytes and a file size of 86.
    put32(54 + imageBytes);
    put32(0);
    put32(54);
    put32(40);
    put32(static_cast<std::uint32_t>(width));
    put32(static_cast<std::uint32_t>(height));
    put16(1);
    put16(24);
    put32(0);
    put32(imageBytes);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    // A positive height means the bottom row is stored first. The function still gets y counted
    // from the top, but is called for the last row first.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = colourAt(x, y);
            // The file wants blue, green, red, the reverse of how 0xRRGGBB reads.
            bytes.push_back(static_cast<std::uint8_t>(rgb & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>((rgb >> 8) & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>((rgb >> 16) & 0xFF));
        }
        // Fills the row up to the length already counted in the header; for width 5 that is one
        // byte.
        for (int pad = width * 3; pad < row; ++pad)
            bytes.push_back(0);
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // False if the file could not be opened, for example because its folder does not exist.
    return static_cast<bool>(out);
}

} // namespace shelltest
