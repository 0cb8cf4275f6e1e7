/*
 * Translates between wide backslash paths and the system's UTF-8 slash paths, and answers Win32
 * path queries on top of POSIX calls. The query functions convert their input, ask the system and
 * report failure through the thread's error code or an HRESULT. Standard folders come from
 * environment variables, the user's folder list and defaults under the home folder, tried in that
 * order. Full paths are resolved as text alone, while the check that a name stays inside a folder
 * also follows links on disk.
 */
#include "platform/win32/FilePaths.h"

#include "platform/com/Text.h"
#include "platform/win32/ErrorMessages.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <vector>

namespace platform {

// Separators can be replaced after the conversion because the bytes of a multi-byte UTF-8
// character are all 0x80 or above and cannot equal a backslash. Null gives an empty path.
std::string ToSystemPath(const wchar_t* path)
{
    if (!path)
        return {};
    std::string text = ToUtf8(path, std::wcslen(path));
    for (char& c : text)
        if (c == '\\')
            c = '/';
    return text;
}

// Passes through a C string, so the path ends at the first embedded null character.
std::string ToSystemPath(const std::wstring& path)
{
    return ToSystemPath(path.c_str());
}

// Checks or creates each prefix in turn: "/a/b" handles "/a", then "/a/b". Starting at 1 keeps a
// leading slash from producing an empty prefix. An empty path succeeds without doing anything.
bool MakeFolders(const std::string& path)
{
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            const std::string part = path.substr(0, i);
            struct stat info {};
            // An existing prefix must be a folder, or a link to one. EEXIST from mkdir is accepted
            // because another process may create the folder between the two calls.
            if (stat(part.c_str(), &info) == 0) {
                if (!S_ISDIR(info.st_mode))
                    return false;
            } else if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    return true;
}

std::wstring FromSystemPath(const std::string& path)
{
    std::wstring text = FromUtf8(path);
    for (wchar_t& c : text)
        if (c == L'/')
            c = L'\\';
    return text;
}

std::wstring DisplayPath(const std::wstring& path)
{
    std::wstring text = path;
    for (wchar_t& c : text)
        if (c == L'\\')
            c = L'/';
    return text;
}

} // namespace platform

namespace {

DWORD ErrorFromErrno(int error)
{
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    // Other errors share one general code, so the exact errno is lost to the caller.
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

std::wstring CurrentFolder()
{
    std::vector<char> buffer(4096);
    // Doubles the buffer while getcwd reports it too small; the last size tried is 2 MiB. Any
    // other error gives an empty result, which callers must treat as failure.
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return platform::FromSystemPath(buffer.data());
}

// Resolves "." and ".." steps of an absolute backslash path and folds repeated separators.
std::wstring Normalise(const std::wstring& path)
{
    // The steps kept so far, used as a stack: for \a\b\..\c, ".." removes b and the result is
    // \a\c. At the root ".." has nothing to remove and is dropped.
    std::vector<std::wstring> steps;
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t end = path.find(L'\\', i);
        if (end == std::wstring::npos)
            end = path.size();
        const std::wstring step = path.substr(i, end - i);
        if (step == L"..") {
            if (!steps.empty())
                steps.pop_back();
        } else if (!step.empty() && step != L".") {
            steps.push_back(step);
        }
        i = end + 1;
    }
    std::wstring result;
    for (const std::wstring& step : steps)
        result += L"\\" + step;
    if (result.empty() || (!path.empty() && path.back() == L'\\'))
        result += L"\\";
    return result;
}

// An unset variable and an empty one look alike, so callers test only for empty before trying the
// next source.
std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// A folder of the user's folder list ($XDG_CONFIG_HOME/user-dirs.dirs, else ~/.config/user-dirs.dirs):
// its line NAME="$HOME/..." or NAME="/...". Empty when the list or the line is missing or the path is
// of another form.
std::string ListedUserFolder(const std::string& name, const std::string& home)
{
    std::string config = Environment("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty())
        config = home + "/.config";
    if (config.empty())
        return {};
    std::FILE* file = std::fopen((config + "/user-dirs.dirs").c_str(), "r");
    if (!file)
        return {};
    std::string found;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, file)) {
        std::string line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        const std::string start = name + "=\"";
        // The length test makes the closing quote a different character from the opening one: a
        // line that stops right after NAME=" is skipped.
        if (line.compare(0, start.size(), start) != 0 || line.size() < start.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(start.size(), line.size() - start.size() - 1);
        // With home /home/u, the value $HOME/Docs keeps "/Docs" from position 5 and gives
        // /home/u/Docs. The last matching line wins, and one in another form clears an earlier
        // result.
        if (value.compare(0, 6, "$HOME/") == 0 && !home.empty())
            found = home + value.substr(5);
        else if (!value.empty() && value[0] == '/')
            found = value;
        else
            found.clear();
    }
    std::fclose(file);
    return found;
}

// Each source is tried only while the path is still empty. The result is empty for an unknown
// folder number or when no source gives a path; nothing is created here.
std::string KnownFolder(int folder)
{
    const std::string home = Environment("HOME");
    switch (folder) {
    // The three application data folders are one and the same here.
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
    case CSIDL_COMMON_APPDATA: {
        std::string path = Environment(platform::kAppDataOverride);
        if (path.empty())
            path = Environment("XDG_CONFIG_HOME");
        if (path.empty() && !home.empty())
            path = home + "/.config";
        return path;
    }
    case CSIDL_PERSONAL: {
        std::string path = Environment(platform::kDocumentsOverride);
        if (path.empty())
            path = Environment("XDG_DOCUMENTS_DIR");
        if (path.empty())
            path = ListedUserFolder("XDG_DOCUMENTS_DIR", home);
        if (path.empty() && !home.empty())
            path = home + "/Documents";
        return path;
    }
    default:
        return {};
    }
}

} // namespace

DWORD GetFileAttributesW(LPCWSTR path)
{
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    const std::string systemPath = platform::ToSystemPath(path);
    struct stat info {};
    if (stat(systemPath.c_str(), &info) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = 0;
    if (S_ISDIR(info.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    else if (access(systemPath.c_str(), W_OK) != 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    // Trailing slashes are removed so that the last step is the name: "/a/.b/" gives ".b" and
    // counts as hidden. The root ends up with an empty name, which does not.
    std::string name = systemPath;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    name = name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
    if (!name.empty() && name[0] == '.' && name != "." && name != "..")
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    // FILE_ATTRIBUTE_NORMAL is valid only when no other attribute is set.
    if (attributes == 0)
        attributes = FILE_ATTRIBUTE_NORMAL;
    SetLastError(ERROR_SUCCESS);
    return attributes;
}

DWORD GetFullPathNameW(LPCWSTR path, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart)
{
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring text(path);
    for (wchar_t& c : text)
        if (c == L'/')
            c = L'\\';
    if (text[0] != L'\\') {
        const std::wstring current = CurrentFolder();
        if (current.empty()) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return 0;
        }
        text = current + L"\\" + text;
    }
    const std::wstring full = Normalise(text);
    // A missing or short buffer returns the size needed with the null, success the length without
    // it. For \a\b, a bufferLength of 4 returns 5 and writes nothing, while 5 copies the path and
    // returns 4.
    if (!buffer || bufferLength <= full.size())
        return static_cast<DWORD>(full.size() + 1);
    std::wmemcpy(buffer, full.c_str(), full.size() + 1);
    // Points into the caller's buffer, or is null when the path ends in a separator and so names
    // no file.
    if (filePart) {
        const std::size_t last = full.find_last_of(L'\\');
        *filePart = (last == std::wstring::npos || last + 1 == full.size()) ? nullptr : buffer + last + 1;
    }
    return static_cast<DWORD>(full.size());
}

HRESULT SHGetFolderPathW(void*, int folder, void*, DWORD, LPWSTR path)
{
    if (!path)
        return E_INVALIDARG;
    // Failures after this point leave the caller an empty string.
    path[0] = L'\0';
    // The documents folder is created even without the flag; the others need CSIDL_FLAG_CREATE.
    const bool create = (folder & CSIDL_FLAG_CREATE) != 0 || (folder & ~CSIDL_FLAG_CREATE) == CSIDL_PERSONAL;
    const std::string systemPath = KnownFolder(folder & ~CSIDL_FLAG_CREATE);
    // E_FAIL means a supported folder for which no path was found, E_INVALIDARG an unsupported
    // folder number.
    if (systemPath.empty())
        return (folder & ~CSIDL_FLAG_CREATE) == CSIDL_APPDATA || (folder & ~CSIDL_FLAG_CREATE) == CSIDL_PERSONAL ||
                       (folder & ~CSIDL_FLAG_CREATE) == CSIDL_LOCAL_APPDATA ||
                       (folder & ~CSIDL_FLAG_CREATE) == CSIDL_COMMON_APPDATA
                   ? E_FAIL
                   : E_INVALIDARG;
    if (create && !platform::MakeFolders(systemPath))
        return E_FAIL;
    // Paths from the environment may end in separators; they are removed so callers can append
    // their own, but the root keeps its one.
    std::wstring text = platform::FromSystemPath(systemPath);
    while (text.size() > 1 && text.back() == L'\\')
        text.pop_back();
    // The caller's buffer is taken to hold 260 characters, so 259 and the null fit.
    if (text.size() >= 260)
        return E_FAIL;
    std::wmemcpy(path, text.c_str(), text.size() + 1);
    return S_OK;
}

namespace platform {

// Works in two stages: the name is checked and rebuilt as text, then the joined path is resolved
// on disk and compared with the folder. An empty result means refusal.
std::wstring PathInsideFolder(const std::wstring& folder, const std::wstring& name)
{
    // An embedded null would cut the path short in ToSystemPath, so the path checked would differ
    // from the one returned.
    if (folder.empty() || name.empty() || name.find(L'\0') != std::wstring::npos)
        return std::wstring();
    if (name[0] == L'\\' || name[0] == L'/' || (name.size() >= 2 && name[1] == L':'))
        return std::wstring();
    std::wstring steps;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of(L"\\/", start);
        if (end == std::wstring::npos)
            end = name.size();
        const std::wstring step = name.substr(start, end - start);
        // Refused even where it would stay inside, as in a\..\b, because the step before it may be
        // a link.
        if (step == L"..")
            return std::wstring();
        if (!step.empty() && step != L".") {
            if (!steps.empty())
                steps += L'\\';
            // Rebuilt with single backslashes: "a/./b//c" becomes a\b\c.
            steps += step;
        }
        start = end + 1;
    }
    // A name such as "." leaves no steps and would mean the folder itself.
    if (steps.empty())
        return std::wstring();
    std::wstring joined = folder;
    if (joined.back() != L'\\' && joined.back() != L'/')
        joined += L'\\';
    joined += steps;
    // Links are followed as far as the path exists: the result must still lie inside the folder.
    std::error_code error;
    // The folder is resolved too, since it may itself be reached through a link; otherwise the two
    // paths could not be compared.
    const std::filesystem::path base = std::filesystem::weakly_canonical(ToSystemPath(folder), error);
    if (error)
        return std::wstring();
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(ToSystemPath(joined), error);
    if (error)
        return std::wstring();
    // The closing slash makes the comparison end at a whole step: for /data the prefix is /data/,
    // which /database/x does not match. The root already ends in one.
    const std::string inside = base.string() == "/" ? "/" : base.string() + "/";
    if (resolved.string().compare(0, inside.size(), inside) != 0 || resolved.string().size() <= inside.size())
        return std::wstring();
    // The caller gets the path in the folder's own spelling, not the resolved one.
    return joined;
}

} // namespace platform
