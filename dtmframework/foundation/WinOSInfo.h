// Names the operating system for the header records of the log.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/win32/SystemInfo.h"

#include <functional>
#include <string>

// The system calls through which a Windows system describes itself. An empty function stands for
// an export that kernel32 does not have.
struct WindowsSystemApi {
    std::function<BOOL(OSVERSIONINFOEXW*)> GetVersionExW;
    std::function<void(SYSTEM_INFO*)> GetNativeSystemInfo;
    std::function<void(SYSTEM_INFO*)> GetSystemInfo;
    std::function<BOOL(DWORD, DWORD, DWORD, DWORD, DWORD*)> GetProductInfo;
    std::function<int(int)> GetSystemMetrics;
};

// What a Linux system says of itself: the text of its os-release file, the machine and the kernel
// release of uname.
struct LinuxSystemRecord {
    std::string osRelease;
    std::string machine;
    std::string kernelRelease;
};

class CWinOSInfo {
public:
    // The system the library runs on.
    CWinOSInfo();
    // A Windows system described by its system calls.
    explicit CWinOSInfo(const WindowsSystemApi& api);
    // A Linux system described by its records.
    explicit CWinOSInfo(const LinuxSystemRecord& record);
    virtual ~CWinOSInfo();

    _bstr_t GetOSName();
    _bstr_t GetOSVersion();

    // The value of one key of an os-release text, unquoted; empty when absent.
    static std::string OsReleaseValue(const std::string& osRelease, const std::string& key);

private:
    bool ReadVersionInfo();
    _bstr_t GetWindowsName();
    void SetLinuxTexts(const LinuxSystemRecord& record);

    bool m_valid = false;
    OSVERSIONINFOEXW m_versionInfo{};
    SYSTEM_INFO m_systemInfo{};
    WindowsSystemApi m_api;
    bool m_windows = false;
    std::wstring m_linuxName;
    std::wstring m_linuxVersion;
};
