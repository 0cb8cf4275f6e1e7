// Fuzz entry of the VARIANT stream form and the text forms of VARIANT values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::com::fuzz {

// The input is a stream of VARIANT stream forms, read one after the other until one is refused.
// Properties: every value read writes again, and what it writes reads back to a value that writes
// the same bytes; a value with a text form converts back from that text to its type, and the value
// so made has the same text.
std::string VariantStreamFuzzEntry(const std::uint8_t* data, std::size_t size);

} // namespace platform::com::fuzz
