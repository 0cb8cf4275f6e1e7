/*
 * Produces display texts for the name and version of the operating system. The constructor picks
 * the source: the running Linux system, a supplied Linux record, or a table of Windows functions.
 * Linux texts are composed once, in SetLinuxTexts; for Windows the constructor stores the raw
 * structures and the getters compose the text on each call. Both getters look at m_valid first and
 * return the empty text when the reading failed, then at m_windows to choose the source.
 */
#include "dtmframework/foundation/WinOSInfo.h"

#include "platform/com/Text.h"
#include "platform/win32/NumberText.h"

#include <sys/utsname.h>

#include <cstring>
#include <cwchar>
#include <fstream>
#include <sstream>

namespace {

const wchar_t* const kOtherSystem = L"Microsoft OS other than Windows 2000, XP, 2003 Server, 2008 Server, Vista, 7";

// Indexed by the product type that GetProductInfo delivers, so the order must not change: 1 is
// "Ultimate Edition". Names that occur twice belong to different product types.
const wchar_t* const kEditions[] = {
    L"An unknown NAME_PRODUCT",
    L"Ultimate Edition",
    L"Home Basic Edition",
    L"Home Premium Edition",
    L"Enterprise Edition",
    L"Home Basic Edition",
    L"Business Edition",
    L"Server Standard Edition (full installation)",
    L"Server Datacenter Edition (full installation)",
    L"Small Business Server",
    L"Server Enterprise Edition (full installation)",
    L"Starter Edition",
    L"Server Datacenter Edition (core installation)",
    L"Server Standard Edition (core installation)",
    L"Server Enterprise Edition (core installation)",
    L"Server Enterprise Edition for Itanium-based Systems",
    L"Business Edition",
    L"Web Server Edition (full installation)",
    L"Cluster Server Edition",
    L"Home Server Edition",
    L"Storage Server Express Edition",
    L"Storage Server Standard Edition",
    L"Storage Server Workgroup Edition",
    L"Storage Server Enterprise Edition",
    L"Server for Small Business Edition",
    L"Small Business Server Premium Edition",
};

std::string ReadWholeFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives the same result as an empty one, which lets the caller
    // try another path.
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Unquotes an os-release value: single quotes literally, double quotes with backslash escapes,
// an unquoted value up to the first blank.
std::string Unquote(const std::string& raw)
{
    std::string value;
    std::size_t i = 0;
    // Quoted and plain pieces that touch are joined, as in a shell: A"b c"d gives Ab cd.
    while (i < raw.size()) {
        const char c = raw[i];
        if (c == '"') {
            for (++i; i < raw.size() && raw[i] != '"'; ++i) {
                // Steps over the backslash and takes the next character as it is, so an escaped
                // quote does not end the value.
                if (raw[i] == '\\' && i + 1 < raw.size())
                    ++i;
                value += raw[i];
            }
            // Passes the closing quote. If it is absent, i goes beyond the size and the outer loop
            // ends.
            ++i;
        } else if (c == '\'') {
            for (++i; i < raw.size() && raw[i] != '\''; ++i)
                value += raw[i];
            ++i;
        } else if (c == '\\' && i + 1 < raw.size()) {
            value += raw[i + 1];
            i += 2;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            break;
        } else {
            value += c;
            ++i;
        }
    }
    return value;
}

const wchar_t* Bitness(const std::string& machine)
{
    // Finds x86_64, aarch64 and ppc64le by their digits; s390x has no "64" in its name and is
    // therefore listed.
    if (machine.find("64") != std::string::npos || machine == "s390x")
        return L", 64-bit";
    // Matches i386 to i686, where the second character is free, and names that begin with "arm",
    // such as armv7l. This must follow the 64-bit test, which takes arm64 first.
    if ((machine.size() == 4 && machine[0] == 'i' && machine.compare(2, 2, "86") == 0) || machine.rfind("arm", 0) == 0)
        return L", 32-bit";
    return L"";
}

} // namespace

CWinOSInfo::CWinOSInfo()
{
    try {
        LinuxSystemRecord record;
        record.osRelease = ReadWholeFile("/etc/os-release");
        // The second path is tried when the first file is absent or empty.
        if (record.osRelease.empty())
            record.osRelease = ReadWholeFile("/usr/lib/os-release");
        struct utsname names {};
        if (uname(&names) != 0)
            return;
        record.machine = names.machine;
        record.kernelRelease = names.release;
        SetLinuxTexts(record);
    } catch (...) {
        // A failure while collecting the texts leaves an invalid object instead of leaving the
        // constructor as an exception.
        m_valid = false;
    }
}

CWinOSInfo::CWinOSInfo(const WindowsSystemApi& api) : m_api(api), m_windows(true)
{
    // The functions in m_api are needed beyond this call, because GetWindowsName asks for the
    // product type and the R2 metric later.
    m_valid = ReadVersionInfo();
}

CWinOSInfo::CWinOSInfo(const LinuxSystemRecord& record)
{
    try {
        SetLinuxTexts(record);
    } catch (...) {
        m_valid = false;
    }
}

CWinOSInfo::~CWinOSInfo() = default;

void CWinOSInfo::SetLinuxTexts(const LinuxSystemRecord& record)
{
    std::string name = OsReleaseValue(record.osRelease, "PRETTY_NAME");
    // Falls back in steps: NAME=Foo with VERSION=2 gives "Foo 2", NAME alone gives "Foo", and
    // without a name the result is "Linux", even if a version was found.
    if (name.empty()) {
        name = OsReleaseValue(record.osRelease, "NAME");
        const std::string version = OsReleaseValue(record.osRelease, "VERSION");
        if (!name.empty() && !version.empty())
            name += " " + version;
    }
    if (name.empty())
        name = "Linux";
    m_linuxName = platform::FromUtf8(name) + Bitness(record.machine);
    m_linuxVersion = platform::FromUtf8(record.kernelRelease);
    // Set last, so the object becomes valid only after both conversions have succeeded.
    m_valid = true;
}

std::string CWinOSInfo::OsReleaseValue(const std::string& osRelease, const std::string& key)
{
    std::istringstream lines(osRelease);
    std::string line;
    std::string found;
    while (std::getline(lines, line)) {
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        // Requires "=" directly after the key, so that VERSION does not match a VERSION_ID line;
        // the length test comes before that character is read. A later assignment replaces an
        // earlier one.
        if (line.compare(start, key.size(), key) == 0 && start + key.size() < line.size() &&
            line[start + key.size()] == '=')
            found = Unquote(line.substr(start + key.size() + 1));
    }
    return found;
}

bool CWinOSInfo::ReadVersionInfo()
{
    try {
        std::memset(&m_versionInfo, 0, sizeof(m_versionInfo));
        std::memset(&m_systemInfo, 0, sizeof(m_systemInfo));
        // GetVersionExW recognises the structure by its size, so this must come after the clearing
        // and before the call.
        m_versionInfo.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
        if (!m_api.GetVersionExW || !m_api.GetVersionExW(&m_versionInfo))
            return false;
        // Preferred because, in a 32-bit process on 64-bit Windows, GetSystemInfo describes the
        // emulated processor rather than the real one. If neither function is present the
        // structure stays zeroed, and zero is PROCESSOR_ARCHITECTURE_INTEL.
        if (m_api.GetNativeSystemInfo)
            m_api.GetNativeSystemInfo(&m_systemInfo);
        else if (m_api.GetSystemInfo)
            m_api.GetSystemInfo(&m_systemInfo);
        return true;
    } catch (...) {
        return false;
    }
}

_bstr_t CWinOSInfo::GetOSName()
{
    if (!m_valid)
        return _bstr_t(L"");
    if (!m_windows)
        return _bstr_t(m_linuxName);
    return GetWindowsName();
}

_bstr_t CWinOSInfo::GetWindowsName()
{
    const OSVERSIONINFOEXW& v = m_versionInfo;
    if (v.dwPlatformId != VER_PLATFORM_WIN32_NT || v.dwMajorVersion <= 4)
        return _bstr_t(kOtherSystem);

    const bool client = v.wProductType == VER_NT_WORKSTATION;
    const wchar_t* bitness = L"";
    if (m_systemInfo.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64)
        bitness = L", 64-bit";
    else if (m_systemInfo.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_INTEL)
        bitness = L", 32-bit";

    std::wstring name = L"Microsoft ";
    if (v.dwMajorVersion == 6) {
        if (v.dwMinorVersion == 0)
            name += client ? L"Windows Vista" : L"Windows Server 2008";
        else if (v.dwMinorVersion == 1)
            name += L"Windows 7";
        else
            name = kOtherSystem;
        if (m_api.GetProductInfo) {
            DWORD productType = 0;
            try {
                m_api.GetProductInfo(6, 0, 0, 0, &productType);
            } catch (...) {
                // Lies beyond the table, so a failed query adds no edition.
                productType = 0xFFFFFFFFu;
            }
            // Keeps product types the table does not cover from reading past its end.
            if (productType < sizeof(kEditions) / sizeof(kEditions[0])) {
                name += L" ";
                name += kEditions[productType];
            }
        }
        name += bitness;
    } else if (v.dwMajorVersion == 5 && v.dwMinorVersion == 2) {
        // Version 5.2 is shared by a client and the 2003 servers, so the product type decides
        // first, then the R2 metric.
        if (client)
            name += L"Windows XP Professional";
        else if (m_api.GetSystemMetrics && m_api.GetSystemMetrics(SM_SERVERR2) != 0)
            name += L"Windows Server 2003 R2";
        else
            name += L"Windows Server 2003";
        name += bitness;
    } else if (v.dwMajorVersion == 5 && v.dwMinorVersion == 1) {
        // Both XP editions report 5.1; only the suite flag tells them apart.
        name += (v.wSuiteMask & VER_SUITE_PERSONAL) ? L"Windows XP Home Edition" : L"Windows XP Professional";
        name += bitness;
    } else if (v.dwMajorVersion == 5 && v.dwMinorVersion == 0) {
        name += client ? L"Windows 2000 Professional" : L"Windows 2000 Server";
    }

    // The length is bounded by the size of the field, so a text without terminator is not read
    // past its end. "Service Pack 3" is appended as ",Service Pack 3".
    const std::size_t servicePackLength = wcsnlen(v.szCSDVersion, 128);
    if (servicePackLength > 0) {
        name += L",";
        name.append(v.szCSDVersion, servicePackLength);
    }
    return _bstr_t(name);
}

_bstr_t CWinOSInfo::GetOSVersion()
{
    if (!m_valid)
        return _bstr_t(L"");
    if (!m_windows)
        return _bstr_t(m_linuxVersion);
    wchar_t text[260];
    // The build number appears twice: 6, 1 and 7601 give "6.1.7601 build 7601".
    platform::SwPrintF(text, 260, L"%d.%d.%d build %d", static_cast<int>(m_versionInfo.dwMajorVersion),
                       static_cast<int>(m_versionInfo.dwMinorVersion), static_cast<int>(m_versionInfo.dwBuildNumber),
                       static_cast<int>(m_versionInfo.dwBuildNumber));
    return _bstr_t(text);
}
