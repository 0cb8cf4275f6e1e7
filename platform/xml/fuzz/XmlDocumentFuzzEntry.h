// Fuzz entry of XML documents: load, select, serialise, clone and reload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::xml::fuzz {

// The input is the document text in UTF-8. Properties: a refused text leaves a parse error; an
// accepted one serialises to markup that loads again, into a new document and into the same one,
// and serialises the same; "//*" selects every element a walk of the tree finds; a deep clone of
// the document element serialises as the element does.
std::string XmlDocumentFuzzEntry(const std::uint8_t* data, std::size_t size);

} // namespace platform::xml::fuzz
