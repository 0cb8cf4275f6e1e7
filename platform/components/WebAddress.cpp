// Page addresses.
#include "platform/components/WebAddress.h"

#include "platform/com/Text.h"

#include <cwctype>
#include <vector>

namespace platform::components {

namespace {

bool IsSeparator(wchar_t c)
{
    return c == L'/' || c == L'\\';
}

// The length of the scheme before its ":" (0 for none; one letter is a drive).
std::size_t SchemeLength(const std::wstring& address)
{
    std::size_t i = 0;
    while (i < address.size() &&
           (std::iswalnum(address[i]) || address[i] == L'+' || address[i] == L'-' || address[i] == L'.'))
        ++i;
    if (i < 2 || i >= address.size() || address[i] != L':' || !std::iswalpha(address[0]))
        return 0;
    return i;
}

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

struct Parts {
    std::wstring scheme;    // lower case, empty for a plain path
    std::wstring authority; // lower case, after "//"
    bool hasAuthority = false;
    std::wstring rest; // path, query and fragment as written, separators as slashes
};

Parts Split(const std::wstring& address)
{
    Parts parts;
    const std::size_t n = SchemeLength(address);
    std::wstring rest = n ? address.substr(n + 1) : address;
    parts.scheme = Lower(address.substr(0, n));
    for (wchar_t& c : rest)
        if (c == L'\\')
            c = L'/';
    if (n && rest.size() >= 2 && rest[0] == L'/' && rest[1] == L'/') {
        const std::size_t end = rest.find(L'/', 2);
        parts.hasAuthority = true;
        parts.authority = Lower(rest.substr(2, end == std::wstring::npos ? std::wstring::npos : end - 2));
        rest = end == std::wstring::npos ? std::wstring() : rest.substr(end);
    }
    parts.rest = rest;
    return parts;
}

// "." and ".." steps of a path resolved; the path keeps its leading separator.
std::wstring Normalise(const std::wstring& path, wchar_t separator)
{
    std::vector<std::wstring> steps;
    std::wstring step;
    const bool absolute = !path.empty() && IsSeparator(path[0]);
    auto flush = [&](bool last) {
        if (step == L"..") {
            if (!steps.empty())
                steps.pop_back();
        } else if (step != L"." && (!step.empty() || last)) {
            steps.push_back(step);
        }
        step.clear();
    };
    for (wchar_t c : path) {
        if (IsSeparator(c))
            flush(false);
        else
            step += c;
    }
    flush(true);
    std::wstring out = absolute ? std::wstring(1, separator) : std::wstring();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i)
            out += separator;
        out += steps[i];
    }
    return out;
}

int HexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

} // namespace

std::wstring AddressScheme(const std::wstring& address)
{
    return Lower(address.substr(0, SchemeLength(address)));
}

bool SameAddress(const std::wstring& a, const std::wstring& b)
{
    const Parts x = Split(a);
    const Parts y = Split(b);
    return x.scheme == y.scheme && x.hasAuthority == y.hasAuthority && x.authority == y.authority && x.rest == y.rest;
}

std::wstring ResolveAddress(const std::wstring& base, const std::wstring& link)
{
    if (link.empty())
        return base;
    if (SchemeLength(link) || IsSeparator(link[0]))
        return link;
    const std::size_t hash = base.find(L'#');
    const std::wstring page = hash == std::wstring::npos ? base : base.substr(0, hash);
    if (link[0] == L'#')
        return page + link;
    // The folder of base: up to its last separator, after the scheme and host.
    const std::size_t scheme = SchemeLength(page);
    std::size_t pathStart = scheme ? scheme + 1 : 0;
    if (scheme && page.compare(pathStart, 2, L"//") == 0) {
        const std::size_t slash = page.find(L'/', pathStart + 2);
        pathStart = slash == std::wstring::npos ? page.size() : slash;
    }
    std::wstring path = page.substr(pathStart);
    const std::size_t query = path.find(L'?');
    if (query != std::wstring::npos)
        path.erase(query);
    const std::size_t last = path.find_last_of(L"/\\");
    const wchar_t separator = last == std::wstring::npos ? L'/' : path[last];
    std::wstring folder = last == std::wstring::npos ? std::wstring() : path.substr(0, last + 1);
    // The link's own query and part stay as written.
    std::wstring linkPath = link, suffix;
    const std::size_t cut = link.find_first_of(L"?#");
    if (cut != std::wstring::npos) {
        linkPath = link.substr(0, cut);
        suffix = link.substr(cut);
    }
    for (wchar_t& c : linkPath)
        if (IsSeparator(c))
            c = separator;
    return page.substr(0, pathStart) + Normalise(folder + linkPath, separator) + suffix;
}

std::string LocalFilePath(const std::wstring& address)
{
    const Parts parts = Split(address);
    if (!parts.scheme.empty() && (parts.scheme != L"file" ||
                                  (parts.hasAuthority && !parts.authority.empty() && parts.authority != L"localhost")))
        return {};
    std::wstring path = parts.rest;
    const std::size_t cut = path.find_first_of(L"?#");
    if (cut != std::wstring::npos)
        path.erase(cut);
    if (path.empty() || path[0] != L'/')
        return {};
    // No name holds a null: a path with one would name another file at the file system.
    if (path.find(L'\0') != std::wstring::npos)
        return {};
    std::string bytes = platform::ToUtf8(Normalise(path, L'/'));
    if (parts.scheme.empty())
        return bytes;
    // "%XX" escapes of a file: address stand for the bytes of the name.
    std::string decoded;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = i + 2 < bytes.size() && bytes[i] == '%' ? HexValue(static_cast<wchar_t>(bytes[i + 1])) : -1;
        const int low = high >= 0 ? HexValue(static_cast<wchar_t>(bytes[i + 2])) : -1;
        if (high >= 0 && low >= 0) {
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            decoded += bytes[i];
        }
    }
    // Nor may an escape stand for one; decoded "." and ".." steps are resolved again.
    if (decoded.find('\0') != std::string::npos)
        return {};
    return platform::ToUtf8(Normalise(platform::FromUtf8(decoded), L'/'));
}

} // namespace platform::components
