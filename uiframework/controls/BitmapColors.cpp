/*
 * Reads a picture's key colour from its top-left pixel and builds a 32-bit copy in which one
 * colour is swapped for another. The copy is a DIB section: GDI draws the source into it, then the
 * loop edits its memory directly. COLORREF and pixel memory hold red and blue in opposite places,
 * so both colours are converted once before the loop.
 */
#include "uiframework/controls/BitmapColors.h"

#include <cstdint>

namespace {

// A COLORREF (0x00BBGGRR) as a 32-bit pixel value (0x00RRGGBB).
std::uint32_t PixelOf(COLORREF colour)
{
    // RGB(0x12, 0x34, 0x56) is the COLORREF 0x00563412 and becomes the pixel 0x00123456.
    return (static_cast<std::uint32_t>(GetRValue(colour)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
}

} // namespace

COLORREF GetBitmapKeyColor(HBITMAP bitmap)
{
    if (!bitmap)
        return RGB(0xFF, 0xFF, 0xFF);
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    const COLORREF key = ::GetPixel(dc, 0, 0);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    // A failed GetPixel returns CLR_INVALID (0xFFFFFFFF); the mask turns that into white, the same
    // answer as for no bitmap.
    return key & 0x00FFFFFF;
}

HBITMAP ReplaceBitmapColor(HBITMAP bitmap, COLORREF key, COLORREF replacement)
{
    BITMAP info{};
    if (!bitmap || ::GetObjectW(bitmap, sizeof info, &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0)
        return nullptr;
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = info.bmWidth;
    // A positive height makes the rows run bottom-up, which does not matter to a loop that treats
    // every pixel alike.
    header.bmiHeader.biHeight = info.bmHeight;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP copy = ::CreateDIBSection(nullptr, &header, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!copy || !bits) {
        if (copy)
            ::DeleteObject(copy);
        return nullptr;
    }
    HDC source = ::CreateCompatibleDC(nullptr);
    HDC target = ::CreateCompatibleDC(nullptr);
    HGDIOBJ oldSource = ::SelectObject(source, bitmap);
    HGDIOBJ oldTarget = ::SelectObject(target, copy);
    ::BitBlt(target, 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
    ::SelectObject(source, oldSource);
    ::SelectObject(target, oldTarget);
    ::DeleteDC(source);
    ::DeleteDC(target);
    const std::uint32_t keyPixel = PixelOf(key);
    const std::uint32_t replacementPixel = PixelOf(replacement);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    // Rows of 32-bit pixels need no padding, so width times height covers the whole buffer.
    const size_t count = static_cast<size_t>(info.bmWidth) * static_cast<size_t>(info.bmHeight);
    for (size_t i = 0; i < count; ++i) {
        // The top byte is no colour: it is kept as it is.
        if ((pixels[i] & 0x00FFFFFFu) == keyPixel)
            pixels[i] = (pixels[i] & 0xFF000000u) | replacementPixel;
    }
    return copy;
}
