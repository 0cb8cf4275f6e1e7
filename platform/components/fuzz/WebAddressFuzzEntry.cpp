/*
 * Splits a fuzz input into a page address and a link and checks what the address functions make of
 * them. The first property that fails comes back as a text; an empty string means that all of them
 * held.
 */
#include "platform/components/fuzz/WebAddressFuzzEntry.h"

#include "platform/com/Text.h"
#include "platform/components/WebAddress.h"

namespace platform::components::fuzz {

namespace {

std::string CheckPath(const std::string& path)
{
    if (path.empty())
        return {};
    if (path[0] != '/')
        return "a relative file path: " + path;
    if (path.find('\0') != std::string::npos)
        return "a file path with a null";
    // Walks the steps between slashes. "/a//b" is reported, as its empty step ends at 3, before
    // the size 5; "/a/" passes, as its empty step ends at the size.
    for (std::size_t start = 1; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string step = path.substr(start, end - start);
        if (step == "." || step == ".." || (step.empty() && end < path.size()))
            return "a file path with the step \"" + step + "\": " + path;
        start = end + 1;
    }
    return {};
}

} // namespace

std::string WebAddressFuzzEntry(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t line = text.find('\n');
    const std::wstring base = FromUtf8(text.substr(0, line));
    // Without a line end the link is empty. The test is needed because npos + 1 wraps to 0 and
    // would take the whole input as the link.
    const std::wstring link = line == std::string::npos ? std::wstring() : FromUtf8(text.substr(line + 1));
    for (const std::wstring& address : {base, link, ResolveAddress(base, link)}) {
        if (const std::string problem = CheckPath(LocalFilePath(address)); !problem.empty())
            return problem;
        if (!SameAddress(address, address))
            return "an address that is not itself";
    }
    const std::wstring resolved = ResolveAddress(base, link);
    if (!AddressScheme(link).empty() && resolved != link)
        return "a link with a scheme was changed";
    if (!AddressScheme(resolved).empty() && ResolveAddress(base, resolved) != resolved)
        return "an address with a scheme resolves to another";
    return {};
}

} // namespace platform::components::fuzz
