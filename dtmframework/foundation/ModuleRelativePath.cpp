#include "dtmframework/foundation/ModuleRelativePath.h"

#include "dtmframework/foundation/FrameworkUtilities.h"
#include "platform/win32/FilePaths.h"

#include <filesystem>
#include <string>

namespace {

// An absolute path of this system: one leading separator, not the "\\server" form of a share.
bool IsSystemAbsolute(const std::wstring& path)
{
    auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    return !path.empty() && separator(path[0]) && !(path.size() > 1 && separator(path[1]));
}

// Whether the absolute path lies below the folder, links followed as far as the path exists.
bool LiesInside(const std::wstring& folder, const std::wstring& path)
{
    std::error_code error;
    const std::filesystem::path base = std::filesystem::weakly_canonical(platform::ToSystemPath(folder), error);
    if (error)
        return false;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(platform::ToSystemPath(path), error);
    if (error)
        return false;
    const std::string inside = base.string() == "/" ? "/" : base.string() + "/";
    return resolved.string().size() > inside.size() && resolved.string().compare(0, inside.size(), inside) == 0;
}

} // namespace

_bstr_t MakeModuleRelativePathAbsolute(const _bstr_t& path)
{
    const std::wstring text = path.wstr();
    if (text.find(L":\\") != std::wstring::npos || IsSystemAbsolute(text))
        return path;
    return CombinePath(GetModuleFolderPath(GetFrameworkModule()), path);
}

_bstr_t MakeModuleRelativePathInsideModule(const _bstr_t& path)
{
    const std::wstring text = path.wstr();
    const std::wstring folder = GetModuleFolderPath(GetFrameworkModule()).wstr();
    if (text.empty() || folder.empty() || text.find(L'\0') != std::wstring::npos)
        return _bstr_t(L"");
    if (IsSystemAbsolute(text))
        return LiesInside(folder, text) ? path : _bstr_t(L"");
    // Drives and shares do not exist here; PathInsideFolder refuses them and every step out.
    return _bstr_t(platform::PathInsideFolder(folder, text).c_str());
}
