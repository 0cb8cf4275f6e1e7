#include "dtmframework/foundation/ModuleRelativePath.h"

#include "dtmframework/foundation/FrameworkUtilities.h"

#include <string>

namespace {

// An absolute path of this system: one leading separator, not the "\\server" form of a share.
bool IsSystemAbsolute(const std::wstring& path)
{
    auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    return !path.empty() && separator(path[0]) && !(path.size() > 1 && separator(path[1]));
}

} // namespace

_bstr_t MakeModuleRelativePathAbsolute(const _bstr_t& path)
{
    const std::wstring text = path.wstr();
    if (text.find(L":\\") != std::wstring::npos || IsSystemAbsolute(text))
        return path;
    return CombinePath(GetModuleFolderPath(GetFrameworkModule()), path);
}
