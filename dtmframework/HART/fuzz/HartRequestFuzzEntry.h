// Fuzz entry of the DTM's HART data-exchange requests as the frame's channel reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hart::fuzz {

// Input: a data-exchange request (UTF-8). Properties: the channel reads it or says why not,
// without failing otherwise; what it read, built again by the DTM's request builder, reads the
// same command number, reference and bytes.
std::string HartRequestFuzzEntry(const std::uint8_t* data, std::size_t size);

} // namespace hart::fuzz
