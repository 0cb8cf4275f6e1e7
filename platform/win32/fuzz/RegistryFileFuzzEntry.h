// Fuzz entry of the registry file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::win32::fuzz {

// The input is the content of the registry file. Properties: a value set under a key reads back as
// it was set, and setting it, deleting it and setting it again writes the same file as the first
// setting did (what a file holds survives being read and written again).
std::string RegistryFileFuzzEntry(const std::uint8_t* data, std::size_t size);

} // namespace platform::win32::fuzz
