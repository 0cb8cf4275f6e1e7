// The outside component libraries of the build, registered once for the test process in a registry
// file of its own, so that the controls that host components create them by ProgID.
#pragma once

#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Module.h"
#include "platform/win32/Registry.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace controltest {

inline bool RegisterComponentLibraries()
{
    static const bool registered = [] {
        static const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("zelk-control-components-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        setenv(platform::kRegistryFileVariable, (folder / "registry").c_str(), 1);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        CoInitialize(nullptr);
        const std::string list = ZELK_COMPONENT_LIBRARIES;
        for (std::size_t start = 0; start < list.size();) {
            const std::size_t end = std::min(list.find('|', start), list.size());
            const std::string library = list.substr(start, end - start);
            start = end + 1;
            HMODULE module = LoadLibraryW(platform::FromSystemPath(library).c_str());
            auto entry =
                module ? reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(module, "DllRegisterServer")) : nullptr;
            const HRESULT hr = entry ? entry() : CO_E_DLLNOTFOUND;
            if (module)
                FreeLibrary(module);
            if (FAILED(hr))
                return false;
        }
        return true;
    }();
    return registered;
}

} // namespace controltest
