/*
 * Writes the fuzz input to a temporary file and has COfflineDataSetFile::Read take it into a
 * buffer preset to two known bytes. The text it returns is the verdict: empty when the rules hold,
 * otherwise the rule that broke.
 */
#include "dtmcore/DtmSpecific/methods/fuzz/OfflineDataSetFileFuzzEntry.h"

#include "DeviceModel/parameters/BinaryBuffer.h"
#include "dtmcore/DtmSpecific/methods/OfflineDataSetFile.h"
#include "platform/com/Text.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace methods::fuzz {

std::string OfflineDataSetFileFuzzEntry(const std::uint8_t* data, std::size_t size)
{
    // Without a length byte there is nothing to run, so empty input counts as a pass.
    if (size < 1)
        return {};
    const DWORD expected = data[0];
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("zelk_fuzz_dataset_" + std::to_string(::getpid()) + ".xml");
    // The unnamed stream closes at the end of this statement, so the file is complete before Read
    // opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));

    COfflineDataSetFile file;
    CBinaryBuffer bytes;
    bytes.FromHexString(L"55AA", false);
    CBaseException failure;
    COfflineDataSetFile::ReadOutcome outcome;
    try {
        outcome = file.Read(_bstr_t(platform::FromUtf8(path.string()).c_str()), expected, bytes, failure);
    } catch (...) {
        std::filesystem::remove(path);
        return "the reading threw";
    }
    std::filesystem::remove(path);
    if (outcome == COfflineDataSetFile::ReadOutcome::Loaded)
        return bytes.GetSize() == expected ? std::string() : "a loaded file has another length";
    if (bytes.ToHexString() != _bstr_t(L"55AA"))
        return "a refused file changed the bytes";
    return {};
}

} // namespace methods::fuzz
