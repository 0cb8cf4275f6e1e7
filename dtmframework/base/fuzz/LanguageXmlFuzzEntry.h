// Fuzz entry of the XML language file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace base::fuzz {

// Input: byte 0 flags (bit 0: keep the texts held; bit 1: loaded from a file, otherwise from the
// text; bit 2: the language id 1031, otherwise 1033), the rest the XML language file. The load
// runs over a language loaded before. Properties: a refused file raises a framework error and
// leaves the previous texts, language id and current file; a loaded one sets the language id and
// the current file, and keeps or drops the previous texts as keep says.
std::string LanguageXmlFuzzEntry(const std::uint8_t* data, std::size_t size);

} // namespace base::fuzz
