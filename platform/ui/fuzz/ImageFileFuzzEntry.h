// Fuzz entry of the picture file readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::ui::fuzz {

// The input is a picture file (BMP, PNG or icon). Properties: reading it never reads outside the
// bytes given; a picture that is read has its size's count of pixels and a size within the limits;
// a refused one says why.
std::string ImageFileFuzzEntry(const std::uint8_t* data, std::size_t size);

} // namespace platform::ui::fuzz
