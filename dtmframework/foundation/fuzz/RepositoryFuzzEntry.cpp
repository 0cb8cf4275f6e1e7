/*
 * Checks that repository streams survive a round trip. Arbitrary bytes are read into a repository,
 * written out, read into a second repository and written again, and the two outputs are compared.
 * An empty result means that the properties held; any other text names the one that failed.
 */
#include "dtmframework/foundation/fuzz/RepositoryFuzzEntry.h"

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Repository.h"

namespace foundation::fuzz {

namespace {

CComPtr<IStream> StreamOn(const void* bytes, std::size_t size)
{
    CComPtr<IStream> stream;
    platform::CreateMemoryStreamOnBytes(bytes, size, &stream);
    return stream;
}

// Reads the repository; false when the stream is refused.
bool ReadInto(CRepository& repository, IStream* stream)
{
    CStreamWrapper wrapper(stream);
    try {
        repository.ReadFromStream(wrapper);
        return true;
    } catch (const CBaseException&) {
        return false;
    }
}

std::string Written(CRepository& repository)
{
    CComPtr<IStream> stream = CStreamWrapper::CreateMemoryStream();
    CStreamWrapper wrapper(stream);
    repository.WriteToStream(wrapper);
    return platform::GetMemoryStreamBytes(stream);
}

} // namespace

std::string RepositoryFuzzEntry(const std::uint8_t* data, std::size_t size)
{
    CComPtr<IStream> input = StreamOn(data, size);
    if (!input)
        return "no stream";
    CRepository repository;
    if (!ReadInto(repository, input)) {
        // A refusal is a normal outcome for arbitrary bytes, so only the dirty flag is checked.
        if (!repository.IsDirty())
            return "a refused stream cleared the dirty flag";
        return {};
    }
    if (repository.IsDirty())
        return "reading left the dirty flag set";

    const std::string written = Written(repository);
    CComPtr<IStream> copy = StreamOn(written.data(), written.size());
    CRepository reread;
    if (!ReadInto(reread, copy))
        return "a written repository does not read back";
    if (reread.GetCount() != repository.GetCount())
        return "read back " + std::to_string(reread.GetCount()) + " items of " + std::to_string(repository.GetCount());
    // The comparison is with the first output, not with the input, so input bytes that differ from
    // the writer's own form are not reported.
    if (Written(reread) != written)
        return "a written repository changes when read and written again";
    return {};
}

} // namespace foundation::fuzz
