// Fuzz entry of the saved DTM instance: the data-set stream that the persistence manager loads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace documents::fuzz {

// Input: the frame's stream of a saved DTM (marker, format version, component count, device
// type, data-set state, modified flag, repository, component texts). The DTM registers the tag,
// the bus information and the device model's text as its components, as the DTM core does.
// Properties: loaded into a DTM that holds a data set, a refused stream raises a framework error
// and leaves every value, the repository, the dirty flag and the bytes of the next save as they
// were, and a loaded stream saves exactly the bytes that were read; loaded into a new DTM, a
// refused stream leaves no device model text, repository item, state or flag and nothing to
// save, and the saved bytes of a loaded stream load into another new DTM with the same values.
std::string PersistenceStreamFuzzEntry(const std::uint8_t* data, std::size_t size);

} // namespace documents::fuzz
