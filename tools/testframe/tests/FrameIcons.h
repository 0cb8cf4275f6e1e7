// The icons of the frame's resource library as the tests expect to see them: read from the library
// beside the platform layer (where the controls' icon table finds it), drawn, and looked for in
// pictures of the controls.
#pragma once

#include "platform/ui/Images.h"
#include "platform/ui/RenderedImage.h"
#include "platform/ui/ResourceFile.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/LibrarySearch.h"
#include "uiframework/shell/tests/IconFiles.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace frameicons {

// The library's icon resource at the size (16, or 32 for the help icon); null when it has none.
inline HICON LoadFrameIcon(int resource, int size = 16)
{
    static const std::unique_ptr<platform::ui::ResourceFile> library = [] {
        wchar_t system[1024] = {};
        auto file = std::make_unique<platform::ui::ResourceFile>();
        const UINT length = GetSystemDirectoryW(system, 1024);
        if (length == 0 || length >= 1024 ||
            !platform::ui::ResourceFile::Load(
                platform::ToSystemPath(std::wstring(system) + L"\\libCorvantResources_1.2.1.rc"), *file, nullptr))
            file.reset();
        return file;
    }();
    if (!library || library->IconPath(resource).empty())
        return nullptr;
    return static_cast<HICON>(
        LoadImageW(nullptr, library->IconPath(resource).c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE));
}

using shelltest::IconPixels;

// Two icons that draw alike.
inline bool SameIcon(HICON a, HICON b, int size = 16)
{
    return a && b && IconPixels(a, size, size, RGB(255, 255, 255)) == IconPixels(b, size, size, RGB(255, 255, 255)) &&
           IconPixels(a, size, size, RGB(0, 0, 0)) == IconPixels(b, size, size, RGB(0, 0, 0));
}

// The library's id of the icon (1 to 44); 0 when it is none of them.
inline int FrameIconId(HICON icon)
{
    // The library's icons, read once.
    static const std::vector<HICON> library = [] {
        std::vector<HICON> icons(45, nullptr);
        for (int id = 1; id <= 44; ++id)
            icons[static_cast<std::size_t>(id)] = LoadFrameIcon(id);
        return icons;
    }();
    for (int id = 1; icon && id <= 44; ++id)
        if (SameIcon(icon, library[static_cast<std::size_t>(id)]))
            return id;
    return 0;
}

// Whether the picture shows the icon's opaque pixels, drawn at width x height, somewhere inside the
// rectangle (each colour channel within 8 of the icon's).
inline bool PictureShowsIcon(const platform::RenderedImage& picture, const RECT& where, HICON icon, int width = 16,
                             int height = 16)
{
    const std::vector<COLORREF> onWhite = IconPixels(icon, width, height, RGB(255, 255, 255));
    const std::vector<COLORREF> onBlack = IconPixels(icon, width, height, RGB(0, 0, 0));
    std::vector<std::size_t> opaque;
    for (std::size_t i = 0; i < onWhite.size(); ++i)
        if (onWhite[i] == onBlack[i])
            opaque.push_back(i);
    if (opaque.empty())
        return false;
    const auto near = [](COLORREF a, COLORREF b) {
        return std::abs(GetRValue(a) - GetRValue(b)) <= 8 && std::abs(GetGValue(a) - GetGValue(b)) <= 8 &&
               std::abs(GetBValue(a) - GetBValue(b)) <= 8;
    };
    const int right = std::min<int>(where.right, picture.Width());
    const int bottom = std::min<int>(where.bottom, picture.Height());
    for (int top = std::max<int>(where.top, 0); top + height <= bottom; ++top)
        for (int left = std::max<int>(where.left, 0); left + width <= right; ++left) {
            bool all = true;
            for (std::size_t n = 0; all && n < opaque.size(); ++n) {
                const int i = static_cast<int>(opaque[n]);
                all = near(picture.Pixel(left + i % width, top + i / width), onWhite[opaque[n]]);
            }
            if (all)
                return true;
        }
    return false;
}

} // namespace frameicons
