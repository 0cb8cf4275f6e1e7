// Fuzz entry of the frame's HART communication answers as the DTM reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hart::fuzz {

// Input: byte 0 the command number of the request, the rest the frame's answer (UTF-8). The
// answer goes through the DTM's data exchange, and through the communication provider's reading
// of connect answers (reference, communication error, parent version). Properties: the request
// that the frame receives reads back with its command number, reference and bytes; a refused
// answer raises a framework error and leaves the exchange status as it was; an accepted one,
// written again by the frame from what was read, is read the same.
std::string HartResponseFuzzEntry(const std::uint8_t* data, std::size_t size);

} // namespace hart::fuzz
