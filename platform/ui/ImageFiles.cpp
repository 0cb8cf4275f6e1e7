// Readers of BMP, ICO and PNG files, with every size and offset checked against the bytes given.
#include "platform/ui/ImageFiles.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace platform::ui::images {

namespace {

// Decodes BMP, PNG, icon and cursor bytes into a Picture of 32-bit pixels, top row first, with
// alpha in the high byte followed by red, green and blue. ReadPicture chooses the reader by the
// leading bytes. ReadBmp and ReadIco share ReadDib for bitmaps, and ReadIco hands entries that
// hold a PNG to ReadPng. Each of these readers decodes into a local Picture and moves it to the
// caller only on success, so a failed read leaves the caller's picture as it was. Failures return
// false through Fail, which also stores a message if the caller gave a place for it.
bool Fail(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
    return false;
}

// Assembles a little-endian value byte by byte, so neither alignment nor the host's byte order
// matters. The caller must have checked that four bytes are there.
std::uint32_t U32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t U16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

bool SizeOk(long long width, long long height, std::string* error)
{
    // Takes wide integers, so values straight from a header arrive unclipped. The sides are
    // bounded before they are multiplied.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) > kMaxPixels)
        return Fail(error, "the picture's size is not supported");
    return true;
}

// Position of the lowest set bit: 0x03E0 gives 5. A zero mask gives 0 instead of looping for ever.
int MaskShift(std::uint32_t mask)
{
    int shift = 0;
    while (mask && !(mask & 1u)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Length of the run of ones that starts at the lowest set bit: 0x03E0 gives 5.
int MaskBits(std::uint32_t mask)
{
    mask >>= MaskShift(mask);
    int bits = 0;
    while (mask & 1u) {
        mask >>= 1;
        ++bits;
    }
    return bits;
}

// Extracts one colour channel and scales it to 0..255. A missing mask yields 0.
std::uint32_t Channel(std::uint32_t value, std::uint32_t mask)
{
    if (!mask)
        return 0;
    const int bits = MaskBits(mask);
    const std::uint32_t v = (value & mask) >> MaskShift(mask);
    // Wider channels lose their low bits: a 10-bit 1023 becomes 255.
    if (bits >= 8)
        return v >> (bits - 8);
    // Narrower channels are stretched so that their maximum maps to 255: of 5 bits, 31 gives 255
    // and 16 gives 16 * 255 / 31 = 131.
    return bits ? (v * 255u) / ((1u << bits) - 1u) : 0;
}

// A device-independent bitmap (header, palette, pixels) as BMP files and icon entries hold it.
// heightDivisor 2 for icon entries, whose height covers the colour and the mask rows.
bool ReadDib(const std::uint8_t* data, std::size_t size, std::size_t pixelsOffset, bool hasPixelsOffset,
             int heightDivisor, Picture& picture, bool& hasAlpha, std::string* error)
{
    // 12 bytes is the smallest header accepted below, and enough for the fields of that form.
    if (size < 12)
        return Fail(error, "the bitmap header is cut short");
    const std::uint32_t headerSize = U32(data);
    long long width;
    long long height;
    int bits;
    std::uint32_t compression = 0;
    std::uint32_t colours = 0;
    std::uint32_t masks[4] = {0, 0, 0, 0};
    std::size_t paletteEntry = 4;
    // The short header has 16-bit sizes and palette entries of three bytes instead of four.
    if (headerSize == 12) {
        width = U16(data + 4);
        height = static_cast<std::int16_t>(U16(data + 6));
        bits = U16(data + 10);
        paletteEntry = 3;
    } else if (headerSize >= 40 && headerSize <= size) {
        // The fixed fields end at byte 36, inside the 40 bytes the branch has just required.
        width = static_cast<std::int32_t>(U32(data + 4));
        height = static_cast<std::int32_t>(U32(data + 8));
        bits = U16(data + 14);
        compression = U32(data + 16);
        colours = U32(data + 32);
        // Headers this long contain all four masks, the last one for alpha, at bytes 40 to 55.
        if (headerSize >= 56) {
            for (int i = 0; i < 4; ++i)
                masks[i] = U32(data + 40 + 4 * i);
        }
    } else {
        return Fail(error, "the bitmap header is not one that is known");
    }
    // A negative height means that the rows are stored from the top down. It is negated as a long
    // long, where even the lowest 32-bit value has a positive counterpart.
    const bool topDown = height < 0;
    if (topDown)
        height = -height;
    // An icon entry of 32 rows states 64. Halving comes before the size check and before any row
    // is counted.
    if (heightDivisor == 2)
        height /= 2;
    if (!SizeOk(width, height, error))
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Fail(error, "bitmaps of " + std::to_string(bits) + " bits per pixel are not supported");
    // From here offset moves past each part in turn: header, separate masks, palette, then pixels.
    std::size_t offset = headerSize;
    if (compression == 3 /* BI_BITFIELDS */) {
        if (bits != 16 && bits != 32)
            return Fail(error, "colour masks need 16 or 32 bits per pixel");
        // With the 40-byte header, three masks follow it as 12 extra bytes, so the data continues
        // at 52. There is no alpha mask in this form.
        if (headerSize == 40) {
            if (size < 52)
                return Fail(error, "the colour masks are cut short");
            for (int i = 0; i < 3; ++i)
                masks[i] = U32(data + 40 + 4 * i);
            offset = 52;
        }
    } else if (compression != 0) {
        return Fail(error, "compressed bitmaps are not supported");
    } else if (bits == 16) {
        // Uncompressed 16-bit pixels hold five bits per channel, with the top bit unused.
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
        masks[3] = 0;
    } else if (bits == 32) {
        masks[0] = 0x00FF0000;
        masks[1] = 0x0000FF00;
        masks[2] = 0x000000FF;
        // The top byte counts as alpha only in icon entries; in a plain BMP without masks it is
        // ignored and the pixels are opaque.
        masks[3] = heightDivisor == 2 ? 0xFF000000u : 0;
    }
    std::vector<std::uint32_t> palette;
    if (bits <= 8) {
        // Zero colours stands for the full palette of the depth, such as 16 entries for 4 bits.
        std::size_t count = colours ? colours : (1u << bits);
        if (count > 256)
            return Fail(error, "the palette is too large");
        // Checked once for the whole palette, so the loop can read entries without further tests.
        // count is at most 256 here, which keeps the product small.
        if (offset + count * paletteEntry > size)
            return Fail(error, "the palette is cut short");
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* p = data + offset + i * paletteEntry;
            // Entries are stored blue, green, red. The fourth byte, where there is one, is skipped
            // and the colour made opaque.
            palette.push_back(0xFF000000u | (static_cast<std::uint32_t>(p[2]) << 16) |
                              (static_cast<std::uint32_t>(p[1]) << 8) | p[0]);
        }
        offset += count * paletteEntry;
    }
    // A BMP file states where its pixels begin, which may leave a gap after the palette. Icon
    // entries have no such field and use the running offset.
    if (hasPixelsOffset)
        offset = pixelsOffset;
    // Rows are padded to whole groups of 32 bits: 5 pixels of 24 bits are 120 bits, which take 16
    // bytes.
    const std::size_t stride = ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32) * 4;
    const std::size_t rows = static_cast<std::size_t>(height);
    // offset is compared first, so size - offset cannot wrap. This one test covers every row read
    // below.
    if (offset > size || stride * rows > size - offset)
        return Fail(error, "the bitmap's pixels are cut short");
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.pixels.assign(static_cast<std::size_t>(width) * rows, 0xFF000000u);
    hasAlpha = false;
    for (std::size_t row = 0; row < rows; ++row) {
        const std::uint8_t* in = data + offset + row * stride;
        // Files normally store the bottom row first, so stored row 0 lands in the last row of the
        // picture.
        const std::size_t y = topDown ? row : rows - 1 - row;
        std::uint32_t* out = picture.pixels.data() + y * static_cast<std::size_t>(width);
        for (long long x = 0; x < width; ++x) {
            std::uint32_t p = 0xFF000000u;
            switch (bits) {
            case 1:
            case 4:
            case 8: {
                const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits);
                // The leftmost pixel sits in the highest bits. For 4 bits and x = 3, bit is 12, so
                // byte 1 is shifted by 8 - 4 - 4 = 0 and its low half is the index.
                const unsigned index = (in[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1u);
                // The palette may be shorter than the depth allows; an index past its end becomes
                // opaque black.
                p = index < palette.size() ? palette[index] : 0xFF000000u;
                break;
            }
            case 16: {
                const std::uint32_t v = U16(in + x * 2);
                p = 0xFF000000u | (Channel(v, masks[0]) << 16) | (Channel(v, masks[1]) << 8) | Channel(v, masks[2]);
                break;
            }
            case 24:
                p = 0xFF000000u | (static_cast<std::uint32_t>(in[x * 3 + 2]) << 16) |
                    (static_cast<std::uint32_t>(in[x * 3 + 1]) << 8) | in[x * 3];
                break;
            default: {
                const std::uint32_t v = U32(in + x * 4);
                const std::uint32_t a = masks[3] ? Channel(v, masks[3]) : 255u;
                // One pixel with a nonzero alpha is enough. If all are zero, the channel is taken
                // as unused and an icon falls back to its mask.
                if (masks[3] && a != 0)
                    hasAlpha = true;
                p = (a << 24) | (Channel(v, masks[0]) << 16) | (Channel(v, masks[1]) << 8) | Channel(v, masks[2]);
                break;
            }
            }
            out[x] = p;
        }
    }
    // The AND mask of an icon entry follows the colour rows.
    if (heightDivisor == 2) {
        // The mask has one bit per pixel with its own padding: a width of 48 takes 8 bytes per
        // row.
        const std::size_t maskStride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
        const std::size_t maskOffset = offset + stride * rows;
        // A missing or shortened mask is not an error; the icon is then opaque throughout.
        const bool maskThere = maskOffset <= size && maskStride * rows <= size - maskOffset;
        // Real alpha values take precedence, and the mask is then ignored.
        if (!hasAlpha) {
            for (std::size_t row = 0; row < rows; ++row) {
                const std::size_t y = topDown ? row : rows - 1 - row;
                for (long long x = 0; x < width; ++x) {
                    std::uint32_t& p =
                        picture.pixels[y * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
                    bool transparent = false;
                    if (maskThere) {
                        const std::uint8_t* m = data + maskOffset + row * maskStride;
                        transparent = (m[x / 8] >> (7 - x % 8)) & 1u;
                    }
                    // A set bit clears the whole pixel. Otherwise alpha is forced to 255, which
                    // 32-bit entries need because theirs is zero at this point.
                    p = transparent ? 0u : (p | 0xFF000000u);
                }
            }
        }
    }
    return true;
}

// The position within a byte buffer while cairo pulls data from it. at must not exceed size, since
// the remaining length is found by subtraction.
struct PngReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
};

cairo_status_t ReadPngBytes(void* closure, unsigned char* out, unsigned int length)
{
    auto* r = static_cast<PngReader*>(closure);
    // Delivers the full length or nothing; a short read would leave part of cairo's buffer unset.
    if (length > r->size - r->at)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->data + r->at, length);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

bool ReadBmp(const std::uint8_t* data, std::size_t size, Picture& picture, std::string* error)
{
    // 14 bytes of file header plus the smallest bitmap header.
    if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M')
        return Fail(error, "not a BMP file");
    const std::uint32_t pixels = U32(data + 10);
    bool alpha;
    // The stated offset counts from the start of the file, while ReadDib is given the data after
    // the 14-byte file header. Offset 54 therefore becomes 40, and this check keeps the
    // subtraction from wrapping.
    if (pixels < 14 || pixels >= size)
        return Fail(error, "the bitmap's pixel offset lies outside the file");
    Picture result;
    if (!ReadDib(data + 14, size - 14, pixels - 14, true, 1, result, alpha, error))
        return false;
    picture = std::move(result);
    return true;
}

bool ReadPng(const std::uint8_t* data, std::size_t size, Picture& picture, std::string* error)
{
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || std::memcmp(data, signature, 8) != 0)
        return Fail(error, "not a PNG file");
    // The header's size, checked before the picture is unpacked.
    if (size >= 24) {
        // PNG stores numbers with the highest byte first, so U32 does not serve here. Width and
        // height stand at bytes 16 and 20; files too short to hold them are left for cairo to
        // judge.
        const auto be = [&](std::size_t at) {
            return (static_cast<std::uint32_t>(data[at]) << 24) | (static_cast<std::uint32_t>(data[at + 1]) << 16) |
                   (static_cast<std::uint32_t>(data[at + 2]) << 8) | data[at + 3];
        };
        if (!SizeOk(be(16), be(20), error))
            return false;
    }
    PngReader reader{data, size, 0};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(&ReadPngBytes, &reader);
    // cairo returns a surface object even on failure, so the status has to be asked for and the
    // surface destroyed on this path too.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return Fail(error, "the PNG file cannot be read");
    }
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    // Checked again on the decoded surface, because these are the sizes that the allocation and
    // the loops below rely on.
    if (!SizeOk(width, height, error)) {
        cairo_surface_destroy(surface);
        return false;
    }
    Picture result;
    result.width = width;
    result.height = height;
    result.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const bool alpha = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
    for (int y = 0; y < height; ++y) {
        // Rows are found through the stride in bytes, which cairo may make larger than four times
        // the width.
        const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                                                 y * cairo_image_surface_get_stride(surface));
        for (int x = 0; x < width; ++x) {
            std::uint32_t p = row[x];
            if (!alpha) {
                // Without an alpha channel the top byte carries no meaning and is set to opaque.
                p |= 0xFF000000u;
            } else {
                // cairo keeps premultiplied colour.
                const std::uint32_t a = p >> 24;
                // Handled apart because the division below is by alpha; fully opaque pixels need
                // no change.
                if (a == 0) {
                    p = 0;
                } else if (a < 255) {
                    const auto un = [a](std::uint32_t c) {
                        // Undoes the multiplication with rounding: alpha 128 and stored 64 give
                        // (64 * 255 + 64) / 128 = 128. The limit of 255 keeps a channel larger
                        // than its alpha from spilling into its neighbour.
                        return std::min<std::uint32_t>(255u, (c * 255u + a / 2) / a);
                    };
                    p = (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
                }
            }
            result.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                p;
        }
    }
    cairo_surface_destroy(surface);
    picture = std::move(result);
    return true;
}

bool ReadIco(const std::uint8_t* data, std::size_t size, int wanted, Picture& picture, std::string* error)
{
    // The second field tells the kind: 1 for icons, 2 for cursors.
    if (size < 6 || U16(data) != 0 || (U16(data + 2) != 1 && U16(data + 2) != 2))
        return Fail(error, "not an icon file");
    const bool cursor = U16(data + 2) == 2;
    const std::size_t count = U16(data + 4);
    // The directory is 6 bytes followed by 16 for each entry; checking it whole lets the loop
    // below read any entry.
    if (count == 0 || 6 + count * 16 > size)
        return Fail(error, "the icon directory is empty or cut short");
    std::size_t best = 0;
    int bestSide = -1;
    int bestBits = -1;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = data + 6 + i * 16;
        // The width is a single byte, in which 0 stands for 256.
        const int side = e[0] ? e[0] : 256;
        // In a cursor entry these two bytes are the hot spot's row and not a colour depth, so they
        // must not affect the choice.
        const int bits = cursor ? 0 : U16(e + 6);
        // With no wanted size the first entry is taken.
        if (wanted == 0) {
            best = 0;
            break;
        }
        // An exact size ranks best, then the smallest larger one, then the largest smaller one;
        // equal sizes are decided by colour depth. For wanted 32 and entries 16, 48, 64 and 24,
        // the choice is 48.
        auto rank = [wanted](int s) { return s == wanted ? 0 : s > wanted ? 1 : 2; };
        const bool better = bestSide < 0 || rank(side) < rank(bestSide) ||
                            (rank(side) == rank(bestSide) &&
                             ((rank(side) == 1 && side < bestSide) || (rank(side) == 2 && side > bestSide) ||
                              (side == bestSide && bits > bestBits)));
        if (better) {
            best = i;
            bestSide = side;
            bestBits = bits;
        }
    }
    const std::uint8_t* e = data + 6 + best * 16;
    const std::uint32_t length = U32(e + 8);
    const std::uint32_t offset = U32(e + 12);
    // The length is compared with what remains after offset, since adding two 32-bit values from
    // the file could wrap.
    if (offset > size || length > size - offset || length < 12)
        return Fail(error, "an icon entry lies outside the file");
    Picture result;
    const std::uint8_t* image = data + offset;
    // Two bytes are enough to tell the forms apart here, because ReadPng checks the full
    // signature.
    if (length >= 8 && image[0] == 0x89 && image[1] == 'P') {
        if (!ReadPng(image, length, result, error))
            return false;
    } else {
        bool alpha;
        if (!ReadDib(image, length, 0, false, 2, result, alpha, error))
            return false;
    }
    if (cursor) {
        // Set after decoding, because ReadPng replaces the whole of result. The hot spot comes
        // from the directory entry, not from the image.
        result.hotX = U16(e + 4);
        result.hotY = U16(e + 6);
    }
    picture = std::move(result);
    return true;
}

bool ReadPicture(const std::uint8_t* data, std::size_t size, int wanted, Picture& picture, std::string* error)
{
    // Each test checks the size before it looks at the bytes. wanted matters only for icons and
    // cursors, since the other formats hold a single picture.
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        return ReadBmp(data, size, picture, error);
    if (size >= 8 && data[0] == 0x89 && data[1] == 'P')
        return ReadPng(data, size, picture, error);
    if (size >= 4 && data[0] == 0 && data[1] == 0 && (data[2] == 1 || data[2] == 2) && data[3] == 0)
        return ReadIco(data, size, wanted, picture, error);
    return Fail(error, "not a BMP, PNG or icon file");
}

} // namespace platform::ui::images
