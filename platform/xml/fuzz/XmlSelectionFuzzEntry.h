// Fuzz entry of selection queries, run on a fixed document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::xml::fuzz {

// The first byte chooses the form: bit 0 the "XPath" selection language, bit 1 selection
// namespaces, bit 2 the document element as context instead of the document. The rest is the query
// in UTF-8. Properties: selectNodes and selectSingleNode agree on whether the query compiles and on
// the first node; walking the list with nextNode gives as many nodes as its length.
std::string XmlSelectionFuzzEntry(const std::uint8_t* data, std::size_t size);

} // namespace platform::xml::fuzz
