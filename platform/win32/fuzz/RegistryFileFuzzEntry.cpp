/*
 * Puts the input in place as the registry file, then drives the registry functions over it. An
 * RAII guard creates a private folder and points the registry's environment variable at a file
 * there, so the guard has to exist before the first registry call. The entry then sets, checks,
 * deletes and sets again one probe value, comparing the file's bytes after the two settings. The
 * outcome travels as text: an empty string means that the properties held.
 */
#include "platform/win32/fuzz/RegistryFileFuzzEntry.h"

#include "platform/win32/Registry.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace platform::win32::fuzz {

namespace {

// Points the registry at a file of its own for one input, and back when done.
class RegistryFileForInput {
public:
    RegistryFileForInput()
    {
        // Copied at once, because the setenv below may invalidate the pointer from getenv. The
        // optional keeps an unset variable apart from one set to an empty text, so the destructor
        // can restore either.
        if (const char* old = std::getenv(kRegistryFileVariable))
            m_old = old;
        // The process id keeps fuzzers running side by side out of each other's folder.
        m_folder = std::filesystem::temp_directory_path() / ("zelk-registry-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
        m_file = (m_folder / "registry").string();
        setenv(kRegistryFileVariable, m_file.c_str(), 1);
    }
    ~RegistryFileForInput()
    {
        if (m_old)
            setenv(kRegistryFileVariable, m_old->c_str(), 1);
        else
            unsetenv(kRegistryFileVariable);
        // The overload with an error code does not throw on a file system error, which in a
        // destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    RegistryFileForInput(const RegistryFileForInput&) = delete;
    RegistryFileForInput& operator=(const RegistryFileForInput&) = delete;

    // Replaces the file (a new file, so that the registry reads it at the next access).
    bool Write(const std::uint8_t* data, std::size_t size) const
    {
        const std::string temporary = m_file + ".new";
        {
            // The inner block closes the stream, so buffered bytes are written out before the
            // rename.
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
            if (!out)
                return false;
        }
        return std::rename(temporary.c_str(), m_file.c_str()) == 0;
    }
    std::string Read() const
    {
        // A file that cannot be opened reads as an empty text.
        std::ifstream in(m_file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::optional<std::string> m_old;
    std::filesystem::path m_folder;
    std::string m_file;
};

const wchar_t* const kProbeKey = L"ZelkFuzzProbe\\Values";
const wchar_t* const kProbeValue = L"probe";
// Includes a zero, a byte above 0x7F, a percent sign, a tab and a line feed, which plain text
// lines could not carry unescaped.
const BYTE kProbeData[] = {1, 0, 0xFF, '%', '\t', '\n'};

std::string SetAndCheck(HKEY key)
{
    if (RegSetValueExW(key, kProbeValue, 0, REG_BINARY, kProbeData, sizeof(kProbeData)) != ERROR_SUCCESS)
        return "setting the probe value failed";
    // Four bytes of slack let a value that grew to, say, 8 bytes be read and reported as different
    // from the 6 expected, rather than as unreadable.
    BYTE read[sizeof(kProbeData) + 4] = {};
    DWORD bytes = sizeof(read);
    DWORD type = REG_NONE;
    if (RegQueryValueExW(key, kProbeValue, nullptr, &type, read, &bytes) != ERROR_SUCCESS)
        return "the probe value cannot be read";
    if (type != REG_BINARY || bytes != sizeof(kProbeData) ||
        !std::equal(kProbeData, kProbeData + sizeof(kProbeData), read))
        return "the probe value reads back differently";
    return {};
}

} // namespace

std::string RegistryFileFuzzEntry(const std::uint8_t* data, std::size_t size)
{
    RegistryFileForInput file;
    if (!file.Write(data, size))
        return "the registry file cannot be written";
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kProbeKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return "the probe key cannot be created";
    // From here on problems are collected instead of returned, so that the key is closed on every
    // path. Each later step runs only while no problem is known, which keeps the first one as the
    // answer.
    std::string problem = SetAndCheck(key);
    const std::string first = file.Read();
    if (problem.empty() && RegDeleteValueW(key, kProbeValue) != ERROR_SUCCESS)
        problem = "the probe value cannot be deleted";
    if (problem.empty())
        problem = SetAndCheck(key);
    if (problem.empty() && file.Read() != first)
        problem = "the file changed when written again:\n" + first + "\n--- became ---\n" + file.Read();
    RegCloseKey(key);
    return problem;
}

} // namespace platform::win32::fuzz
