// Fuzz entry of the binary language file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace base::fuzz {

// Input: the binary language file, loaded with keep over a language loaded before. Properties:
// the file is refused exactly when one of its records does not lie within it, and a refused file
// changes nothing; a loaded file gives every key the text of its last record and, when it is
// longer than four bytes, the language id of its first four; it keeps the other texts, and
// written again record by record it loads into the same texts.
std::string LanguageBinaryFuzzEntry(const std::uint8_t* data, std::size_t size);

} // namespace base::fuzz
