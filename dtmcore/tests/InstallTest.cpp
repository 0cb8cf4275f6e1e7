// The installation of the DTM with the build's install rule: one folder with the library, its
// files and the outside classes, registered so that the DTM is created from there by ProgID.
#include "dtmcore/DTMCoreIdentifiers.h"
#include "dtmcore/tests/CoreTestSupport.h"
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/fdt/DtmInterfaces.h"
#include "platform/win32/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

// Sets the variables for the lifetime of the object and restores them.
class ScopedEnvironment {
public:
    void Set(const char* name, const std::string& value)
    {
        const char* old = std::getenv(name);
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                setenv(it->first, it->second->c_str(), 1);
            else
                unsetenv(it->first);
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

std::wstring InprocServer()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID\\{FD3A93BA-FF89-4855-AA28-C2997152E643}\\InprocServer32", 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
        return L"<none>";
    wchar_t buffer[1024] = {};
    DWORD bytes = sizeof(buffer) - sizeof(wchar_t);
    DWORD type = 0;
    const LONG error = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
    RegCloseKey(key);
    return error == ERROR_SUCCESS ? std::wstring(buffer) : L"<none>";
}

} // namespace

TEST(Install, TheInstallRulePutsEverythingIntoOneFolderAndRegistersIt)
{
    coretest::TemporaryFolder prefix;
    ScopedEnvironment environment;
    environment.Set(platform::kRegistryFileVariable, (prefix.Path() / "registry").string());
    environment.Set(platform::kAppDataOverride, (prefix.Path() / "appdata").string());
    environment.Set("DESTDIR", "");
    const std::string command = std::string("\"") + ZELK_CMAKE_COMMAND + "\" --install \"" + ZELK_BUILD_DIR +
                                "\" --prefix \"" + prefix.Path().string() + "\" > \"" +
                                (prefix.Path() / "install.log").string() + "\" 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const fs::path folder = prefix.Path() / "ZELK_HART_PELTO";
    for (const char* file : {"libZELK_HART_PELTO.so", "libplatform.so", "libzelk_commeventsproxy.so",
                             "libCORVANTSatellite_01.so", "XML/DTMSettings.xml"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(fs::is_regular_file(folder / file));
    }
    // Every file of the DTM's source folder lies beside the library.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(ZELK_DTM_FILES)) {
        if (entry.is_regular_file()) {
            EXPECT_TRUE(fs::is_regular_file(folder / fs::relative(entry.path(), ZELK_DTM_FILES)))
                << entry.path().string();
        }
    }

    const std::wstring library = platform::FromSystemPath((folder / "libZELK_HART_PELTO.so").string());
    EXPECT_EQ(InprocServer(), library);

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(kDTMCoreIndependentProgId, &clsid), S_OK);
        EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_DTMCore));
        CComPtr<IDtm> dtm;
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDtm, reinterpret_cast<void**>(&dtm)),
                  S_OK);
        EXPECT_TRUE(platform::IsLibraryLoaded(library));
    }
    CoFreeUnusedLibraries();
    EXPECT_FALSE(platform::IsLibraryLoaded(library));
    CoUninitialize();
}
