// The installation of the DTM with the build's install rule: one folder with the library, its
// files and the outside classes, registered so that the DTM is created from there by ProgID.
#include "dtmcore/DTMCoreIdentifiers.h"
#include "dtmcore/tests/CoreTestSupport.h"
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/fdt/DtmInterfaces.h"
#include "platform/win32/Registry.h"
#include "tools/testframe/RegistryText.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;

// Installs the build into a temporary prefix, checks the files that arrive there, then creates the
// DTM through COM and lets its library go again. The registry file and the application data are
// redirected into the prefix first, so the activation reads the registration that the install has
// just made. The steps build on each other: environment, install, files, activation, unloading.
TEST(Install, TheInstallRulePutsEverythingIntoOneFolderAndRegistersIt)
{
    coretest::TemporaryFolder prefix;
    coretest::ScopedEnvironment environment;
    environment.Set(platform::kRegistryFileVariable, (prefix.Path() / "registry").string());
    environment.Set(platform::kAppDataOverride, (prefix.Path() / "appdata").string());
    // CMake puts DESTDIR in front of the install paths; a value inherited from a packaging run
    // would move the files out of the prefix.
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
        // Folders are passed over, so an empty source folder need not exist in the installation.
        if (entry.is_regular_file()) {
            EXPECT_TRUE(fs::is_regular_file(folder / fs::relative(entry.path(), ZELK_DTM_FILES)))
                << entry.path().string();
        }
    }

    const std::wstring library = platform::FromSystemPath((folder / "libZELK_HART_PELTO.so").string());
    EXPECT_EQ(testframe::ClassesText(L"CLSID\\{FD3A93BA-FF89-4855-AA28-C2997152E643}\\InprocServer32"), library);

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(kDTMCoreIndependentProgId, &clsid), S_OK);
        EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_DTMCore));
        // The inner block ends the life of this pointer before the unused libraries are freed.
        // While the object lives its library has to stay loaded, and the last check would fail.
        CComPtr<IDtm> dtm;
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDtm, reinterpret_cast<void**>(&dtm)),
                  S_OK);
        EXPECT_TRUE(platform::IsLibraryLoaded(library));
    }
    CoFreeUnusedLibraries();
    EXPECT_FALSE(platform::IsLibraryLoaded(library));
    CoUninitialize();
}
