// Addresses of pages: the file: scheme and plain paths (backslashes and slashes both separate
// steps), relative links resolved against a page's address, and their comparison.
#pragma once

#include <string>

namespace platform::components {

// Whether two addresses name the same page: the scheme and the host are compared without regard
// to case, the path and what follows it exactly as written (file names on this system differ by
// case); a backslash and a slash are the same separator.
bool SameAddress(const std::wstring& a, const std::wstring& b);

// The address of a link on the page at base: an address with a scheme ("http:", "file:", "mailto:"
// ...) or an absolute path stays as it is; "#part" is base's address with that part; a relative
// path is taken from base's folder, in base's form (its scheme and separator), "." and ".." steps
// resolved (never above the root of base's path).
std::wstring ResolveAddress(const std::wstring& base, const std::wstring& link);

// The file-system path of a local address (a path or a "file:" address, "file://localhost/..."
// included, with %XX escapes decoded), without a "#part" or "?query"; empty for any other address
// (another scheme or host) and for a relative path.
std::string LocalFilePath(const std::wstring& address);

// The scheme of an address in lower case ("file", "http", ...); empty for a plain path. A drive
// letter ("C:") is no scheme.
std::wstring AddressScheme(const std::wstring& address);

} // namespace platform::components
