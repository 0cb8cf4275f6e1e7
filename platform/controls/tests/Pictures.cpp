// Pictures made in memory for the control tests.
#include "platform/controls/tests/Pictures.h"

namespace picturetest {

// Builds one-colour bitmaps and icons in memory; an icon is taken from a temporary image list, and
// the caller owns the returned handle.
HBITMAP SolidBitmap(int width, int height, COLORREF color)
{
    BITMAPINFO info{};
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits)
        return bitmap;
    auto* pixels = static_cast<std::uint32_t*>(bits);
    // COLORREF keeps red in the lowest byte, the bitmap in the third: RGB(255, 158, 0) becomes
    // 0x00FF9E00.
    const std::uint32_t pixel = (static_cast<std::uint32_t>(GetRValue(color)) << 16) |
                                (static_cast<std::uint32_t>(GetGValue(color)) << 8) | GetBValue(color);
    for (int i = 0; i < width * height; ++i)
        pixels[i] = pixel;
    return bitmap;
}

HICON SquareIcon(int size, COLORREF color)
{
    HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 1, 1);
    HBITMAP bitmap = SolidBitmap(size, size, color);
    // The mask colour must differ from the picture's, or the whole icon would be transparent.
    ImageList_AddMasked(list, bitmap, color == RGB(255, 0, 255) ? RGB(0, 255, 0) : RGB(255, 0, 255));
    HICON icon = ImageList_GetIcon(list, 0, ILD_NORMAL);
    DeleteObject(bitmap);
    ImageList_Destroy(list);
    return icon;
}

} // namespace picturetest
