// Fuzz entry of page addresses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::components::fuzz {

// The input is a page's address, a line end and a link on it (UTF-8). Properties: the file path of
// an address is empty or absolute without "." and ".." steps or empty steps; every address is the
// same address as itself; a link with a scheme, and a resolved address with one, stay as they are.
std::string WebAddressFuzzEntry(const std::uint8_t* data, std::size_t size);

} // namespace platform::components::fuzz
