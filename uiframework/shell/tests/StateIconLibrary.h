// A resource library of the tests for the icon table: icons 1 to 44, each a plain colour of its
// own, written into a temporary folder that stands for the control library's.
#pragma once

#include "platform/win32/FilePaths.h"
#include "uiframework/shell/IconTable.h"
#include "uiframework/shell/tests/IconFiles.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace shelltest {

// The colour (0xRRGGBB) of the library's icon n.
inline std::uint32_t StateIconColour(int n)
{
    return static_cast<std::uint32_t>(0x100000 * (n % 16) + 0x000400 * n + 0x20);
}

inline COLORREF StateIconColorRef(int n)
{
    const std::uint32_t rgb = StateIconColour(n);
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Writes the library on construction and holds one reference on the icon table while it lives.
class StateIconLibrary {
public:
    explicit StateIconLibrary(const std::string& name)
    {
        namespace fs = std::filesystem;
        m_folder = fs::temp_directory_path() / (name + "-" + std::to_string(getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "icons");
        {
            std::ofstream rc(m_folder / platform::ToSystemPath(kIconResourceFile));
            for (int n = 1; n <= 44; ++n) {
                const std::string file = "icon" + std::to_string(n) + ".ico";
                m_written =
                    WriteIcon((m_folder / "icons" / file).string(), n == 43 ? 32 : 16, StateIconColour(n)) && m_written;
                rc << "ICON " << n << " \"icons\\\\" << file << "\"\n";
            }
        }
        uiframework::testing::SetIconTableFolder(platform::FromSystemPath(m_folder.string()));
        AcquireIconTable();
    }
    ~StateIconLibrary()
    {
        ReleaseIconTable();
        uiframework::testing::SetIconTableFolder(L"");
        std::filesystem::remove_all(m_folder);
    }
    StateIconLibrary(const StateIconLibrary&) = delete;
    StateIconLibrary& operator=(const StateIconLibrary&) = delete;
    bool Loaded() const { return m_written && uiframework::testing::IconLibraryLoaded(); }

private:
    std::filesystem::path m_folder;
    bool m_written = true;
};

} // namespace shelltest
