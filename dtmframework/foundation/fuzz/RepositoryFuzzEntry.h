// Fuzz entry of the repository stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace foundation::fuzz {

// The input is a repository stream. Properties: a stream that reads clears the dirty flag; the
// items read write a stream that reads into a fresh repository with as many items and writes the
// same bytes; a stream that is refused part-way keeps the dirty flag set.
std::string RepositoryFuzzEntry(const std::uint8_t* data, std::size_t size);

} // namespace foundation::fuzz
