// Fuzz entry of the frame's parameter document and the bus information read from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace documents::fuzz {

// Input: the frame's parameter text (UTF-8), loaded as the DTM loads the text of the frame's
// SetParameters. Properties: a refused text raises a framework error and leaves no document; of
// a loaded one, the tag and data-set state that are written read back, also after the document
// is written and loaded again, serialising is stable, and the modification flag written reads
// back; the HART and Profibus bus information read from it either fail and stay as they were,
// or, set into a new document, read back the same.
std::string ParameterDocumentFuzzEntry(const std::uint8_t* data, std::size_t size);

} // namespace documents::fuzz
