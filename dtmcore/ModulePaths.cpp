/*
 * Finds the library's own folder and the user's application-data folder, and creates missing
 * folder trees.
 */
#include "dtmcore/ModulePaths.h"

#include "dtmframework/foundation/FrameworkUtilities.h"
#include "platform/win32/FilePaths.h"

#include <string>

_bstr_t GetModuleDirectory()
{
    return GetModuleFolderPath(GetFrameworkModule());
}

bool CreateDirectoryTree(const _bstr_t& path)
{
    const std::wstring text = path.wstr();
    // False has several causes: empty text, a path that exists already as folder or file, or a
    // creation that failed.
    if (text.empty() || GetFileAttributesW(text.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    if (!platform::MakeFolders(platform::ToSystemPath(text)))
        return false;
    const DWORD attributes = GetFileAttributesW(text.c_str());
    // Reading the attributes again makes true depend on a directory being there.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

_bstr_t GetAppDataFolder()
{
    wchar_t folder[260] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return _bstr_t(L"");
    std::wstring text(folder);
    // The size test leaves a lone backslash standing.
    while (text.size() > 1 && text.back() == L'\\')
        text.pop_back();
    return _bstr_t(text);
}
