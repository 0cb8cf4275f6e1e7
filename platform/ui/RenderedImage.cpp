// Pictures of windows and their PNG files.
#include "platform/ui/RenderedImage.h"

#include "platform/ui/GdiInternals.h"

#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// One PNG file being written. Plain data only: libpng ends a failed write with a longjmp out of its
// calls.
struct PngWrite {
    // Opened and closed by WritePng; the row writer only writes to it.
    std::FILE* file;
    const std::uint32_t* pixels;
    int width;
    int height;
    unsigned char* row; // 3 bytes a pixel
    // Filled before the row writer returns false, and cut to 159 characters; WritePng builds its
    // error text from it.
    char message[160];
};

// libpng calls this on a fatal error and does not expect it to return. The message is copied
// first, then the jump lands in the setjmp branch of WritePngRows.
[[noreturn]] void PngError(png_structp png, png_const_charp message)
{
    auto* write = static_cast<PngWrite*>(png_get_error_ptr(png));
    std::snprintf(write->message, sizeof write->message, "%s", message ? message : "libpng failed");
    png_longjmp(png, 1);
}

// An empty handler keeps libpng from printing its warnings to stderr; a warning does not stop the
// write.
void PngWarning(png_structp, png_const_charp) {}

// 8-bit RGB rows, each filtered against the row above and compressed at zlib's fastest level: the
// large plain areas of a window's picture compress well enough that way, in about a quarter of the
// time of the default level with every filter tried.
bool WritePngRows(PngWrite& write)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &write, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        // Reached with png null or with only the info missing, so there is no info to release.
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(write.message, sizeof write.message, "out of memory");
        return false;
    }
    // Returns 0 when set and non-zero after a jump from PngError. png and info do not change after
    // this point, so they still hold here. Keep objects with destructors out of this function, as
    // the jump would skip them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, write.file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(write.width), static_cast<png_uint_32>(write.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_write_info(png, info);
    const std::size_t width = static_cast<std::size_t>(write.width);
    for (std::size_t y = 0; y < static_cast<std::size_t>(write.height); ++y) {
        const std::uint32_t* in = write.pixels + y * width;
        unsigned char* out = write.row;
        for (std::size_t x = 0; x < width; ++x, out += 3) {
            // Takes the channels out of 0xXXRRGGBB: 0xFF112233 gives the bytes 11, 22, 33 (hex),
            // and the top byte is dropped.
            out[0] = static_cast<unsigned char>(in[x] >> 16);
            out[1] = static_cast<unsigned char>(in[x] >> 8);
            out[2] = static_cast<unsigned char>(in[x]);
        }
        png_write_row(png, write.row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

namespace platform {

// A negative side counts as 0, so -5 by 10 gives an empty picture. The pixel count uses the
// members already clamped, which works because they are declared before m_pixels. Widening to
// size_t comes before the multiplication, which could overflow an int.
RenderedImage::RenderedImage(int width, int height, COLORREF fill)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)),
      m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), gdi::ToPixel(fill))
{
}

// Rows follow each other without padding: in a picture 10 wide, the point (3, 2) is element 23.
COLORREF RenderedImage::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return CLR_INVALID;
    return gdi::FromPixel(
        m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)]);
}

// A point outside the picture is ignored without notice.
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
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        if (error)
            *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // Owned here rather than in WritePngRows, so that a jump out of libpng cannot skip its
    // release.
    std::vector<unsigned char> row(static_cast<std::size_t>(m_width) * 3);
    PngWrite write{file, m_pixels.data(), m_width, m_height, row.data(), {}};
    const bool written = WritePngRows(write);
    // Buffered bytes may fail only when they reach the disk, so rows written without complaint are
    // not yet proof of a good file.
    const bool flushed = written && std::fflush(file) == 0 && !std::ferror(file);
    // Kept now because fclose may change errno.
    const int flushError = errno;
    // Runs on failure too, so the file is closed on every path from here.
    const bool closed = std::fclose(file) == 0;
    if (written && flushed && closed)
        return true;
    // No half-written picture stays behind (a device or pipe written to is no picture).
    std::error_code ignored;
    if (std::filesystem::is_regular_file(path, ignored))
        std::remove(path.c_str());
    if (error)
        *error =
            "cannot write " + path + ": " + (written ? std::strerror(flushed ? errno : flushError) : write.message);
    return false;
}

// Draws the decoded file over white into a new picture and replaces image only at the end, so a
// failed read leaves the caller's picture as it was.
bool RenderedImage::ReadPng(const std::string& path, RenderedImage& image, std::string* error)
{
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    // cairo reports a failed read through the status of the surface it returns, not through null,
    // and that surface must still be destroyed.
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
    // The context refers to both surfaces, so it goes first. Once target is gone too, cairo no
    // longer uses the vector and the loop below may change it.
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    cairo_surface_destroy(surface);
    // cairo leaves the top byte of RGB24 undefined; clearing it makes equal colours equal words.
    for (auto& p : result.m_pixels)
        p &= 0x00FFFFFFu;
    image = std::move(result);
    return true;
}

std::size_t RenderedImage::CountDifferences(const RenderedImage& other, int tolerance) const
{
    // Without a common size no pixels are compared, and the larger pixel count is the answer.
    if (other.m_width != m_width || other.m_height != m_height)
        return std::max(m_pixels.size(), other.m_pixels.size());
    std::size_t count = 0;
    for (std::size_t i = 0; i < m_pixels.size(); ++i) {
        const std::uint32_t a = m_pixels[i];
        const std::uint32_t b = other.m_pixels[i];
        for (int shift = 0; shift < 24; shift += 8) {
            const int ca = static_cast<int>((a >> shift) & 0xFF);
            const int cb = static_cast<int>((b >> shift) & 0xFF);
            // A difference equal to the tolerance still passes. With tolerance 2, 0x102030 and
            // 0x122034 differ by 4 in blue, so the pixel counts, and the break keeps it from
            // counting again for another channel.
            if (std::abs(ca - cb) > tolerance) {
                ++count;
                break;
            }
        }
    }
    return count;
}

} // namespace platform
