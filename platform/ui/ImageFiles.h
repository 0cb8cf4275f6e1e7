// Internal to the platform library: the readers of picture files (BMP, ICO, PNG). A malformed or
// truncated file is refused with a message; nothing is read outside the bytes given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::ui::images {

// Pixels 0xAARRGGBB with straight (not premultiplied) colour, rows top-down.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    int hotX = 0; // cursor files
    int hotY = 0;
};

// The largest picture a file may give.
constexpr int kMaxSide = 16384;
constexpr std::size_t kMaxPixels = 64u * 1024u * 1024u;

bool ReadBmp(const std::uint8_t* data, std::size_t size, Picture& picture, std::string* error);
bool ReadPng(const std::uint8_t* data, std::size_t size, Picture& picture, std::string* error);
// The entry of an icon or cursor file that fits size best (the exact size, else the next larger,
// else the largest; the deepest colours among equals); size 0 takes the first entry.
bool ReadIco(const std::uint8_t* data, std::size_t size, int wanted, Picture& picture, std::string* error);
// By the file's first bytes: "BM", the PNG signature or an icon directory.
bool ReadPicture(const std::uint8_t* data, std::size_t size, int wanted, Picture& picture, std::string* error);

} // namespace platform::ui::images
