// The fuzz entry of the offline data set file: any bytes as a file to read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace methods::fuzz {

// The first byte is the buffer length the data set expects, the rest the file. The reading never
// throws; a loaded file has exactly the expected length; a refused one leaves the bytes as they
// were and says why.
std::string OfflineDataSetFileFuzzEntry(const std::uint8_t* data, std::size_t size);

} // namespace methods::fuzz
