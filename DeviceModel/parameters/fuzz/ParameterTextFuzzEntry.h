// Fuzz entry of the text input of parameters, one parameter of each value type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace model::fuzz {

// The first byte chooses the parameter, the rest is the typed text in UTF-8. Properties: a refused
// text gives a message and leaves the value's bytes and text as they were; an accepted text shows
// a value that is accepted when typed, and after one such round the shown text stays as it is.
std::string ParameterTextFuzzEntry(const std::uint8_t* data, std::size_t size);

} // namespace model::fuzz
