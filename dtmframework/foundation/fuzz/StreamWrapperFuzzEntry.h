// Fuzz entry of stream texts and values read through the stream wrapper.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace foundation::fuzz {

// The first two bytes are a plan of eight reads, two bits each (0 a DWORD, 1 and 3 a stream string,
// 2 a VARIANT); the rest is the stream. The reads run until one is refused with a stream error.
// Properties: what was read, written through a second wrapper, reads back with the same plan and
// writes the same bytes again.
std::string StreamWrapperFuzzEntry(const std::uint8_t* data, std::size_t size);

} // namespace foundation::fuzz
