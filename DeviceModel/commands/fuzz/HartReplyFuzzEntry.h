// Fuzz entry of HART replies, taken through the HART communication service of the test bench.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace model::fuzz {

// Input: byte 0 chooses the command of the bench's table, byte 1 is the response code (or the
// communication status), byte 2 the device status, byte 3 flags (bit 0: a communication status
// instead of a response code; bit 1: the rest is the reply text itself, otherwise the rest is bytes
// sent as hexadecimal text; bit 2: the correct extended command number in front; bit 3: the answer
// times out; bit 4: a busy answer first). Property: a refused reply (an error raised, or a status
// that is no success) changes no stored value other than the device status.
std::string HartReplyFuzzEntry(const std::uint8_t* data, std::size_t size);

} // namespace model::fuzz
