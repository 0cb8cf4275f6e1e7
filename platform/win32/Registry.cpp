/*
 * Keeps registry keys and typed values in one text file shared between processes, with a copy in
 * memory behind the Reg functions. A call that reads or changes keys turns its handle into a path,
 * locks the registry's mutex and calls Refresh, which reloads the copy if the file has changed. A
 * call that changes something also holds a ChangeLock from before Refresh until after Save, which
 * writes the whole copy back. An opened handle holds just a path, so a key that was deleted
 * meanwhile is noticed at the next lookup.
 */
#include "platform/win32/Registry.h"

#include "platform/com/Text.h"
#include "platform/win32/FilePaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

namespace {

// The name keeps the spelling of the last write, and the empty name is the key's default value.
// The data is stored as raw bytes and is not checked against the type.
struct Value {
    std::wstring name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// Keys form a flat map without links between parent and child; the hierarchy exists only in the
// paths.
struct Key {
    std::wstring path;
    std::map<std::wstring, Value> values; // by upper-case name
};

// An opened key: its full path with the root's short name ("HKCR\CLSID\...").
struct OpenKey {
    std::wstring path;
};

// Gives the form under which keys and values are stored and looked up, which makes names
// independent of case. Every index into the maps must go through it.
std::wstring Upper(const std::wstring& text)
{
    std::wstring result = text;
    for (wchar_t& c : result)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return result;
}

// Keeps tabs and line ends out of the fields, as these separate fields and records in the file.
// The percent sign is escaped too, so that the text can be read back unchanged: a tab becomes
// "%09" and "50%" becomes "50%25".
std::string Escape(const std::string& text)
{
    std::string result;
    for (unsigned char c : text) {
        if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
            char code[4];
            std::snprintf(code, sizeof(code), "%%%02X", c);
            result += code;
        } else {
            result += static_cast<char>(c);
        }
    }
    return result;
}

std::string Unescape(const std::string& text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two more characters: "%09" has index 2 within its size of 3 and is
        // decoded, while a trailing "%0" is kept as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            result += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            result += text[i];
        }
    }
    return result;
}

// The members do not lock the mutex themselves: the caller holds it around Refresh, Save and its
// own use of keys, and Save calls Refresh under that same lock.
class Registry {
public:
    std::mutex mutex;
    std::map<std::wstring, Key> keys; // by upper-case path

    void Refresh()
    {
        const std::string file = platform::RegistryFilePath();
        // The file is examined before it is read. If another process replaces it in between, the
        // remembered marks are those of the old file, and the next call loads it again.
        struct stat info {};
        const bool exists = stat(file.c_str(), &info) == 0;
        const long long stamp =
            exists ? static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec : 0;
        const long long size = exists ? static_cast<long long>(info.st_size) : -1;
        // Every save replaces the file, so a new inode tells a change that the coarse time
        // stamp and the size may not.
        const unsigned long long inode = exists ? static_cast<unsigned long long>(info.st_ino) : 0;
        const unsigned long long device = exists ? static_cast<unsigned long long>(info.st_dev) : 0;
        if (file == m_file && stamp == m_stamp && size == m_size && inode == m_inode && device == m_device)
            return;
        m_file = file;
        m_stamp = stamp;
        m_size = size;
        m_inode = inode;
        m_device = device;
        // A missing file leaves the registry empty; changes that were not saved are lost here as
        // well.
        keys.clear();
        if (exists)
            Load(file);
    }

    // Writes the keys to a temporary file beside the registry, flushed to the disk, and renames
    // it over the registry, so that a crash leaves either the old or the new file. The caller
    // holds the change lock.
    bool Save()
    {
        const std::string file = platform::RegistryFilePath();
        const std::string folder = FolderOf(file);
        platform::MakeFolders(folder);
        RemoveStaleTemporaries(file);
        // The process id keeps writers of different processes apart, and the same folder keeps the
        // rename within one file system, where it replaces the file in one step.
        const std::string temporary = TemporaryPrefix(file) + std::to_string(getpid());
        std::string text;
        // Each key line is followed by its value lines, and Load relies on this order. With | for
        // the tab, a value Size of type 4 with the bytes 10 00 00 00 is written as K|HKCU\Software
        // and then V|Size|4|10000000.
        for (const auto& [upper, key] : keys) {
            text += "K\t" + Escape(platform::ToUtf8(key.path)) + "\n";
            for (const auto& [valueUpper, value] : key.values) {
                text += "V\t" + Escape(platform::ToUtf8(value.name)) + "\t" + std::to_string(value.type) + "\t";
                for (BYTE b : value.data) {
                    char hex[3];
                    std::snprintf(hex, sizeof(hex), "%02x", b);
                    text += hex;
                }
                text += "\n";
            }
        }
        // The rename happens only after the text is complete and flushed, so a failed write leaves
        // the registry file untouched.
        if (!WriteDurably(temporary, text) || std::rename(temporary.c_str(), file.c_str()) != 0) {
            std::remove(temporary.c_str());
            m_file.clear(); // drop the change: the next access reads the file again
            return false;
        }
        SyncFolder(folder);
        m_file.clear(); // read back the stamp at the next access
        Refresh();
        return true;
    }

    // Serialises the changes of every process: held from reading the file to writing it back,
    // so that no change of another process is lost. Without a lock file (a folder that cannot be
    // written) the change goes on unlocked, and its save fails on its own.
    class ChangeLock {
    public:
        ChangeLock()
        {
            const std::string file = platform::RegistryFilePath();
            platform::MakeFolders(FolderOf(file));
            // The lock is on a file of its own because each save puts a new file in the registry's
            // place; a lock on the registry itself would stay with the replaced one.
            m_descriptor = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            if (m_descriptor >= 0)
                while (flock(m_descriptor, LOCK_EX) != 0 && errno == EINTR) {
                }
        }
        ~ChangeLock()
        {
            // Closing the descriptor releases the lock. The lock file stays in the folder, since
            // removing it could let two processes lock different files of the same name.
            if (m_descriptor >= 0)
                ::close(m_descriptor);
        }
        ChangeLock(const ChangeLock&) = delete;
        ChangeLock& operator=(const ChangeLock&) = delete;

    private:
        int m_descriptor = -1;
    };

private:
    // The folder of the registry file ("." for a bare name).
    static std::string FolderOf(const std::string& file)
    {
        const std::size_t slash = file.find_last_of('/');
        if (slash == std::string::npos)
            return ".";
        // "/registry" gives "/" rather than an empty text, and "/a/b/registry" gives "/a/b".
        return slash == 0 ? std::string("/") : file.substr(0, slash);
    }

    // A writer's temporary file is the registry's name, ".tmp." and the writer's process id.
    static std::string TemporaryPrefix(const std::string& file) { return file + ".tmp."; }

    // Removes the temporary files of writers that died before their rename.
    static void RemoveStaleTemporaries(const std::string& file)
    {
        const std::string folder = FolderOf(file);
        // For a bare name find_last_of gives npos, and npos + 1 is 0, so the whole name is used.
        const std::string prefix = TemporaryPrefix(file.substr(file.find_last_of('/') + 1));
        DIR* dir = opendir(folder.c_str());
        if (!dir)
            return;
        // The paths are collected first and removed after closedir, so that the folder does not
        // change while it is being read.
        std::vector<std::string> stale;
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
                continue;
            const std::string digits = name.substr(prefix.size());
            // Nine digits at most keep the number within the range of a 32-bit process id:
            // 999999999 is below 2147483647.
            if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const long pid = std::strtol(digits.c_str(), nullptr, 10);
            // Signal 0 sends nothing and only tests whether the process exists. Only ESRCH means
            // that it is gone; a process of another user fails with EPERM, and its file is kept.
            if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                stale.push_back(folder + "/" + name);
        }
        closedir(dir);
        for (const std::string& path : stale)
            std::remove(path.c_str());
    }

    // Writes the whole text and flushes it to the disk.
    static bool WriteDurably(const std::string& path, const std::string& text)
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        std::size_t done = 0;
        while (done < text.size()) {
            // write may take only part of the text, so the loop goes on from the bytes done so
            // far. An interrupted call is repeated, and a result of 0 counts as a failure so that
            // the loop cannot spin.
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ::close(fd);
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        // The flush must precede the caller's rename, or a crash could leave the new name on
        // incomplete contents. The descriptor is closed even if the flush failed.
        const bool synced = ::fsync(fd) == 0;
        return ::close(fd) == 0 && synced;
    }

    // Makes a rename in the folder durable.
    static void SyncFolder(const std::string& folder)
    {
        // A failure here is not reported, as the new file is already in place under its name.
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;
        ::fsync(fd);
        ::close(fd);
    }

    void Load(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::string line;
        // The key that the following value lines belong to. Inserting into a std::map does not
        // move its elements, so the pointer stays valid while keys are added.
        Key* current = nullptr;
        while (std::getline(in, line)) {
            std::vector<std::string> fields;
            std::istringstream parts(line);
            std::string field;
            while (std::getline(parts, field, '\t'))
                fields.push_back(field);
            // Lines of another shape are skipped, as are values before the first key. getline
            // yields no field after a final tab, so a value without data has three fields instead
            // of four.
            if (fields.size() == 2 && fields[0] == "K") {
                const std::wstring path = platform::FromUtf8(Unescape(fields[1]));
                // A key that appears twice is merged into one entry, in which a later value
                // replaces an earlier one of the same name.
                current = &keys[Upper(path)];
                current->path = path;
            } else if (fields.size() >= 3 && fields[0] == "V" && current) {
                Value value;
                value.name = platform::FromUtf8(Unescape(fields[1]));
                value.type = static_cast<DWORD>(std::strtoul(fields[2].c_str(), nullptr, 10));
                const std::string hex = fields.size() > 3 ? fields[3] : std::string();
                // Two digits make one byte, so "10ff" gives 16 and 255; a single digit left at the
                // end is ignored.
                for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
                    value.data.push_back(static_cast<BYTE>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
                current->values[Upper(value.name)] = std::move(value);
            }
        }
    }

    std::string m_file;
    long long m_stamp = -1;
    // Neither a real size nor the -1 of a missing file, so the first Refresh does not take the
    // copy for current.
    long long m_size = -2;
    unsigned long long m_inode = 0;
    unsigned long long m_device = 0;
};

Registry& TheRegistry()
{
    static Registry* registry = new Registry(); // lives to the end of the process
    return *registry;
}

// The predefined roots are compared first because they are constants, not pointers. Any other
// handle that is not null is read as an OpenKey, so it must come from MakeHandle and not have been
// closed yet.
bool RootName(HKEY key, std::wstring& path)
{
    if (key == HKEY_CLASSES_ROOT)
        path = L"HKCR";
    else if (key == HKEY_CURRENT_USER)
        path = L"HKCU";
    else if (key == HKEY_LOCAL_MACHINE)
        path = L"HKLM";
    else if (key)
        path = reinterpret_cast<OpenKey*>(key)->path;
    else
        return false;
    return true;
}

bool IsRoot(HKEY key)
{
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE;
}

// The full path of a sub key; false for an invalid handle or a name with an empty step.
bool FullPath(HKEY key, LPCWSTR subKey, std::wstring& path)
{
    if (!RootName(key, path))
        return false;
    // Without a sub key the path is that of the handle itself.
    if (!subKey || !*subKey)
        return true;
    std::wstring rest(subKey);
    // Trailing backslashes are dropped: "Software\Zelk\" under HKCU gives "HKCU\Software\Zelk". A
    // leading or doubled backslash is refused, and so is a sub key made of backslashes alone.
    while (!rest.empty() && rest.back() == L'\\')
        rest.pop_back();
    if (rest.empty() || rest.front() == L'\\' || rest.find(L"\\\\") != std::wstring::npos)
        return false;
    path += L"\\" + rest;
    return true;
}

// The handle owns its OpenKey until RegCloseKey deletes it.
HKEY MakeHandle(const std::wstring& path)
{
    return reinterpret_cast<HKEY>(new OpenKey{path});
}

} // namespace

namespace platform {
std::string RegistryFilePath()
{
    // The variable is read at each access, so changing it moves the registry to another file,
    // which Refresh notices by the name.
    const char* file = std::getenv(kRegistryFileVariable);
    if (file && *file)
        return file;
    wchar_t folder[260];
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, folder)))
        return ToSystemPath(folder) + "/zelk/registry";
    // Without either folder the file is a bare name, taken relative to the current folder.
    return "zelk-registry";
}
} // namespace platform

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::wstring path;
    if (!FullPath(key, subKey, path))
        return ERROR_INVALID_HANDLE;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.Refresh();
    // A root has no entry in the map and can be opened even when the registry is empty. For other
    // keys the handle takes the stored spelling instead of the caller's.
    if (path.find(L'\\') != std::wstring::npos) {
        const auto found = registry.keys.find(Upper(path));
        if (found == registry.keys.end())
            return ERROR_FILE_NOT_FOUND;
        path = found->second.path;
    }
    *result = MakeHandle(path);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, void*, PHKEY result, DWORD* disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::wstring path;
    if (!FullPath(key, subKey, path))
        return ERROR_INVALID_HANDLE;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // Taken before Refresh on purpose: if the file were read first, another process could save in
    // between, and this call's Save would overwrite that change.
    Registry::ChangeLock change;
    registry.Refresh();
    bool created = false;
    std::size_t at = 0;
    // Creates the missing keys from the top down. For "HKCU\A\B" the backslashes at 4 and 6 give
    // "HKCU", which is skipped as a root, and "HKCU\A"; then npos gives the whole path and ends
    // the loop.
    while (true) {
        at = path.find(L'\\', at + 1);
        const std::wstring part = path.substr(0, at);
        if (part.find(L'\\') != std::wstring::npos && registry.keys.find(Upper(part)) == registry.keys.end()) {
            registry.keys[Upper(part)].path = part;
            created = true;
        }
        if (at == std::wstring::npos)
            break;
    }
    // If every step existed already, the file is not written.
    if (created && !registry.Save())
        return ERROR_CANTWRITE;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    const auto found = registry.keys.find(Upper(path));
    *result = MakeHandle(found != registry.keys.end() ? found->second.path : path);
    return ERROR_SUCCESS;
}

LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD bytes)
{
    std::wstring path;
    // Roots have no entry to hold values, so they are refused here.
    if (!RootName(key, path) || IsRoot(key))
        return ERROR_INVALID_HANDLE;
    if (!data && bytes > 0)
        return ERROR_INVALID_PARAMETER;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    Registry::ChangeLock change;
    registry.Refresh();
    // The key may have been deleted, by this or another process, since the handle was opened.
    const auto found = registry.keys.find(Upper(path));
    if (found == registry.keys.end())
        return ERROR_FILE_NOT_FOUND;
    Value value;
    value.name = name ? name : L"";
    value.type = type;
    value.data.assign(data, data + bytes);
    // Replaces a value of the same name in any case, along with its type and spelling.
    found->second.values[Upper(value.name)] = std::move(value);
    return registry.Save() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* bytes)
{
    std::wstring path;
    if (!RootName(key, path))
        return ERROR_INVALID_HANDLE;
    if (data && !bytes)
        return ERROR_INVALID_PARAMETER;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.Refresh();
    const auto found = registry.keys.find(Upper(path));
    if (found == registry.keys.end())
        return ERROR_FILE_NOT_FOUND;
    const auto value = found->second.values.find(Upper(name ? name : L""));
    if (value == found->second.values.end())
        return ERROR_FILE_NOT_FOUND;
    // The type is given even when the data is only measured or does not fit.
    if (type)
        *type = value->second.type;
    const DWORD size = static_cast<DWORD>(value->second.data.size());
    if (!data) {
        if (bytes)
            *bytes = size;
        return ERROR_SUCCESS;
    }
    // For a value of 8 bytes and a buffer of 4, the count becomes 8 and the buffer is left
    // untouched, so the caller can come back with enough room. The bytes are given as stored, and
    // no terminator is added to a text.
    if (*bytes < size) {
        *bytes = size;
        return ERROR_MORE_DATA;
    }
    if (size > 0)
        std::memcpy(data, value->second.data.data(), size);
    *bytes = size;
    return ERROR_SUCCESS;
}

LONG RegDeleteValueW(HKEY key, LPCWSTR name)
{
    std::wstring path;
    if (!RootName(key, path) || IsRoot(key))
        return ERROR_INVALID_HANDLE;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    Registry::ChangeLock change;
    registry.Refresh();
    const auto found = registry.keys.find(Upper(path));
    // erase returns the number of values removed; with 0 nothing has changed and the save is
    // skipped.
    if (found == registry.keys.end() || found->second.values.erase(Upper(name ? name : L"")) == 0)
        return ERROR_FILE_NOT_FOUND;
    return registry.Save() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LONG RegDeleteTreeW(HKEY key, LPCWSTR subKey)
{
    std::wstring path;
    if (!FullPath(key, subKey, path))
        return ERROR_INVALID_HANDLE;
    // A path without a backslash is a whole root, which cannot be deleted. With an empty sub key,
    // the key of the handle itself goes together with everything below it.
    if (path.find(L'\\') == std::wstring::npos)
        return ERROR_ACCESS_DENIED;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    Registry::ChangeLock change;
    registry.Refresh();
    const std::wstring upper = Upper(path);
    bool removed = false;
    // The added backslash limits the match to real sub keys: "HKCU\A" takes "HKCU\A\B" but not
    // "HKCU\AB". The whole map is scanned because a subtree need not be contiguous: "HKCU\A B"
    // sorts between "HKCU\A" and "HKCU\A\B", as a space comes before a backslash.
    for (auto it = registry.keys.begin(); it != registry.keys.end();) {
        if (it->first == upper || it->first.compare(0, upper.size() + 1, upper + L"\\") == 0) {
            it = registry.keys.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (!removed)
        return ERROR_FILE_NOT_FOUND;
    return registry.Save() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LONG RegCloseKey(HKEY key)
{
    if (!key)
        return ERROR_INVALID_HANDLE;
    // Roots were not allocated, so closing one succeeds without doing anything. Any other handle
    // is deleted and must not be used or closed again.
    if (!IsRoot(key))
        delete reinterpret_cast<OpenKey*>(key);
    return ERROR_SUCCESS;
}
