// A picture of windows: 32-bit pixels 0xXXRRGGBB, rows top-down; read from and written to PNG. The
// top byte is no part of the colour (what drew a pixel may have left anything there): the colour
// readers, the comparison and the PNG writer ignore it.
#pragma once

#include "platform/ui/Gdi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class RenderedImage {
public:
    RenderedImage() = default;
    // Black, or every pixel of the colour.
    RenderedImage(int width, int height, COLORREF fill = RGB(0, 0, 0));

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool Empty() const { return m_width == 0 || m_height == 0; }
    // The colour at the point (COLORREF); CLR_INVALID outside the picture.
    COLORREF Pixel(int x, int y) const;
    void SetPixel(int x, int y, COLORREF color);
    std::vector<std::uint32_t>& Pixels() { return m_pixels; }
    const std::vector<std::uint32_t>& Pixels() const { return m_pixels; }

    // false with a message when the file cannot be written or read. The file is written for speed
    // (a fast compression level), for pictures and tests rather than for keeping.
    bool WritePng(const std::string& path, std::string* error = nullptr) const;
    static bool ReadPng(const std::string& path, RenderedImage& image, std::string* error = nullptr);

    // How many pixels differ from other's by more than tolerance in some colour channel; every
    // pixel counts when the sizes differ.
    std::size_t CountDifferences(const RenderedImage& other, int tolerance) const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint32_t> m_pixels;
};

} // namespace platform
