// zelk-regsvr: registers COM libraries in the registry file of the platform (or removes them), as
// an installation does.
#include "platform/com/Activation.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Module.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

const char* const kUsage = "Usage: zelk-regsvr [-u] LIBRARY...\n"
                           "\n"
                           "Calls DllRegisterServer of each library (DllUnregisterServer with -u), in order, and\n"
                           "stops at the first failure. The registry is the file named by $PLATFORM_REGISTRY\n"
                           "(default: below the application-data folder).\n";

} // namespace

// Returns 0 when all libraries were handled or help was asked for, 1 at the first failure and 2
// when no library is named. Libraries handled before a failure keep their new state; nothing is
// rolled back.
int main(int argc, char** argv)
{
    bool unregister = false;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "-u") == 0) {
        unregister = true;
        first = 2;
    }
    // The count is tested first because argv[argc] is null and must not reach strcmp. With "-u"
    // alone, first and argc are both 2, so the usage text goes to stderr.
    if (first >= argc || std::strcmp(argv[first], "--help") == 0) {
        std::fputs(kUsage, first >= argc ? stderr : stdout);
        return first >= argc ? 2 : 0;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    for (int i = first; i < argc; ++i) {
        const std::string path = std::filesystem::absolute(argv[i]).string();
        HMODULE module = LoadLibraryW(platform::FromSystemPath(path).c_str());
        if (!module) {
            std::fprintf(stderr, "zelk-regsvr: cannot load %s\n", path.c_str());
            return 1;
        }
        auto function = reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(module, entry));
        // A library without the entry point is treated like a failed call. The module is released
        // before the result is tested, so both outcomes free it.
        const HRESULT hr = function ? function() : CO_E_ERRORINDLL;
        FreeLibrary(module);
        if (FAILED(hr)) {
            std::fprintf(stderr, "zelk-regsvr: %s of %s failed with 0x%08X\n", entry, path.c_str(),
                         static_cast<unsigned>(hr));
            return 1;
        }
        std::printf("%s: %s\n", unregister ? "unregistered" : "registered", path.c_str());
    }
    return 0;
}
