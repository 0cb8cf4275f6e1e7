/*
 * Turns a Windows library name into a Linux file name and probes two folders for it, that of the
 * asking module and then that of the platform library. An empty string is the failure answer at
 * each step, so a refused name, an unknown module and a missing file all reach the caller of
 * FindSystemLibrary alike. GetSystemDirectoryW shares the folder lookup and differs in dropping
 * the final backslash. No state is kept between calls.
 */
#include "platform/win32/LibrarySearch.h"

#include "platform/win32/FilePaths.h"

#include <sys/stat.h>

#include <cwctype>

namespace platform {

namespace {

std::wstring FolderOf(HMODULE module)
{
    wchar_t path[4096] = {};
    const DWORD length = module ? GetModuleFileNameW(module, path, 4096) : 0;
    // A length that fills the buffer means the path may be cut, so it counts as not found.
    if (length == 0 || length >= 4096)
        return std::wstring();
    std::wstring text(path, length);
    const std::size_t slash = text.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : text.substr(0, slash + 1);
}

bool IsFile(const std::wstring& path)
{
    struct stat info {};
    return stat(ToSystemPath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool EndsWithNoCase(const std::wstring& text, const std::wstring& end)
{
    if (text.size() < end.size())
        return false;
    // Compares from the tail: for "Codec.DLL" and ".dll" the offset is 9 - 4 = 5, where the dot
    // stands.
    for (std::size_t i = 0; i < end.size(); ++i)
        if (std::towlower(text[text.size() - end.size() + i]) != std::towlower(end[i]))
            return false;
    return true;
}

// The library of the platform layer, whose folder is the system folder.
HMODULE PlatformModule()
{
    HMODULE platformModule = nullptr;
    // The address of a function in this library identifies the module; the reference count is left
    // alone, so nobody has to free the handle.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&FindSystemLibrary), &platformModule);
    return platformModule;
}

} // namespace

std::wstring LinuxLibraryFileName(const std::wstring& windowsName)
{
    if (windowsName.empty() || windowsName.find_first_of(L"\\/:") != std::wstring::npos)
        return std::wstring();
    if (EndsWithNoCase(windowsName, L".so"))
        return windowsName;
    std::wstring base = windowsName;
    if (EndsWithNoCase(base, L".dll"))
        base.resize(base.size() - 4);
    // Reached by names such as ".dll", "..dll" and "...dll", which leave nothing, "." and "..".
    if (base.empty() || base == L"." || base == L"..")
        return std::wstring();
    return L"lib" + base + L".so";
}

std::wstring FindSystemLibrary(HMODULE module, const std::wstring& fileName)
{
    const std::wstring file = LinuxLibraryFileName(fileName);
    if (file.empty())
        return std::wstring();
    for (HMODULE folderModule : {module, PlatformModule()}) {
        const std::wstring folder = FolderOf(folderModule);
        if (folder.empty())
            continue;
        const std::wstring path = PathInsideFolder(folder, file);
        if (!path.empty() && IsFile(path))
            return path;
    }
    return std::wstring();
}

} // namespace platform

UINT GetSystemDirectoryW(LPWSTR buffer, UINT size)
{
    std::wstring folder = platform::FolderOf(platform::PlatformModule());
    if (folder.empty())
        return 0;
    folder.pop_back();
    // For a folder of 7 characters a size of 8 is enough and 7 is returned; a size of 7 returns 8.
    if (!buffer || folder.size() + 1 > size)
        return static_cast<UINT>(folder.size() + 1);
    folder.copy(buffer, folder.size());
    buffer[folder.size()] = L'\0';
    return static_cast<UINT>(folder.size());
}
