// Pictures of windows and their PNG files.
#include "platform/ui/RenderedImage.h"

#include "platform/ui/GdiInternals.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform {

RenderedImage::RenderedImage(int width, int height)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)),
      m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), 0)
{
}

COLORREF RenderedImage::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return CLR_INVALID;
    return gdi::FromPixel(
        m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)]);
}

void RenderedImage::SetPixel(int x, int y, COLORREF color)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)] =
        gdi::ToPixel(color);
}

bool RenderedImage::WritePng(const std::string& path, std::string* error) const
{
    if (Empty()) {
        if (error)
            *error = "an empty picture cannot be written";
        return false;
    }
    std::vector<std::uint32_t> copy = m_pixels;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(copy.data()),
                                                                   CAIRO_FORMAT_RGB24, m_width, m_height, m_width * 4);
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        if (error)
            *error = "cannot write " + path + ": " + cairo_status_to_string(status);
        return false;
    }
    return true;
}

bool RenderedImage::ReadPng(const std::string& path, RenderedImage& image, std::string* error)
{
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        if (error)
            *error = "cannot read " + path + ": " + cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        return false;
    }
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    // Onto an opaque white ground, so that transparent pixels read alike everywhere.
    RenderedImage result(width, height);
    cairo_surface_t* target = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(result.m_pixels.data()), CAIRO_FORMAT_RGB24, width, height, width * 4);
    cairo_t* cr = cairo_create(target);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    cairo_surface_destroy(surface);
    for (auto& p : result.m_pixels)
        p &= 0x00FFFFFFu;
    image = std::move(result);
    return true;
}

std::size_t RenderedImage::CountDifferences(const RenderedImage& other, int tolerance) const
{
    if (other.m_width != m_width || other.m_height != m_height)
        return std::max(m_pixels.size(), other.m_pixels.size());
    std::size_t count = 0;
    for (std::size_t i = 0; i < m_pixels.size(); ++i) {
        const std::uint32_t a = m_pixels[i];
        const std::uint32_t b = other.m_pixels[i];
        for (int shift = 0; shift < 24; shift += 8) {
            const int ca = static_cast<int>((a >> shift) & 0xFF);
            const int cb = static_cast<int>((b >> shift) & 0xFF);
            if (std::abs(ca - cb) > tolerance) {
                ++count;
                break;
            }
        }
    }
    return count;
}

} // namespace platform
