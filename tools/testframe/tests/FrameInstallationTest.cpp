// The frame's installation: a fresh folder with its own registry, the DTM's files and the
// registration of the libraries; nothing stays behind.
#include "tools/testframe/FrameInstallation.h"
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/ui/ResourceFile.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Registry.h"
#include "tools/testframe/RegistryText.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace testframe;
namespace fs = std::filesystem;

namespace {

// Runs real installations and looks at their effects from outside: files on disk, environment
// variables and registered classes. The successful cases build the installation in an inner scope,
// check it while it lives, and then check what its destructor left. The failing cases expect the
// constructor to throw. The fixture supplies COM and an outer registry setting, which an
// installation replaces for its lifetime and has to put back.
std::string Read(const fs::path& path)
{
    // Binary mode keeps the bytes unchanged, which the ELF reader needs. A file that cannot be
    // opened gives an empty text, so comparisons with real content fail.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The DT_RUNPATH of a 64-bit ELF library; "<none>" without one.
std::string RunPath(const fs::path& library)
{
    const std::string bytes = Read(library);
    // Copies a structure out of the bytes, or returns false when it would reach past the end. The
    // offset is compared first so that the subtraction cannot wrap around; memcpy avoids any
    // demand on alignment.
    const auto at = [&](std::size_t offset, auto& value) {
        if (offset > bytes.size() || bytes.size() - offset < sizeof(value))
            return false;
        std::memcpy(&value, bytes.data() + offset, sizeof(value));
        return true;
    };
    Elf64_Ehdr header{};
    if (!at(0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return "<not ELF>";
    // Goes through the section headers for the dynamic section. Its sh_link is the index of the
    // section holding its strings, and both headers must be readable before any entry is looked
    // at.
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section{};
        Elf64_Shdr strings{};
        if (!at(header.e_shoff + i * header.e_shentsize, section) || section.sh_type != SHT_DYNAMIC ||
            !at(header.e_shoff + section.sh_link * header.e_shentsize, strings))
            continue;
        for (std::size_t entry = 0; entry + sizeof(Elf64_Dyn) <= section.sh_size; entry += sizeof(Elf64_Dyn)) {
            Elf64_Dyn dynamic{};
            // The entry's value is an offset into the string section: with strings at 0x400 and a
            // value of 0x1A the text starts at 0x41A and runs to its terminating zero.
            if (at(section.sh_offset + entry, dynamic) && dynamic.d_tag == DT_RUNPATH &&
                strings.sh_offset + dynamic.d_un.d_val < bytes.size())
                return bytes.c_str() + strings.sh_offset + dynamic.d_un.d_val;
        }
    }
    return "<none>";
}

// Gives the library path that COM would load for the class, read through the registry in force at
// the time of the call. It therefore has to be called while the installation exists.
std::wstring InprocServer(const std::wstring& clsidText)
{
    return ClassesText(L"CLSID\\" + clsidText + L"\\InprocServer32");
}

class FrameInstallationTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        // A recognisable path to no real file: the tests compare against it afterwards to see that
        // the old value was restored and not just cleared.
        setenv(platform::kRegistryFileVariable, "/nonexistent/outer-registry", 1);
    }
    void TearDown() override
    {
        // Unused class libraries are unloaded while COM is still initialised on this thread.
        CoFreeUnusedLibraries();
        CoUninitialize();
        unsetenv(platform::kRegistryFileVariable);
    }
};

} // namespace

TEST_F(FrameInstallationTest, InstallsTheDtmWithItsFilesAndRegistersItFromItsFolder)
{
    // Declared outside the scope because the path is needed after the installation object is gone.
    fs::path folder;
    {
        InstallOptions options;
        options.dtmLibrary = ZELK_TESTDTM_LIBRARY;
        // The three names cover both kinds of separator and a file the installation would
        // otherwise supply itself: the given DTMSettings.xml has to win over the default, while
        // DTMInfo.xml and Language.xml still come from the defaults.
        options.files[L"XML\\DTMSettings.xml"] = "<configuration><add key=\"Own\"/></configuration>";
        options.files[L"NLS/Extra.xml"] = "<texts/>";
        options.schemas[L"DTMOwnSchema.xml"] = "<Schema/>";
        CFrameInstallation installation(options);
        folder = installation.Folder();

        EXPECT_EQ(std::getenv(platform::kRegistryFileVariable), installation.RegistryFile().string());
        EXPECT_EQ(std::getenv(platform::kAppDataOverride), (folder / "appdata").string());
        EXPECT_EQ(Read(installation.DtmFolder() / "XML" / "DTMSettings.xml"),
                  "<configuration><add key=\"Own\"/></configuration>");
        EXPECT_EQ(Read(installation.DtmFolder() / "NLS" / "Extra.xml"), "<texts/>");
        EXPECT_NE(Read(installation.DtmFolder() / "XML" / "DTMInfo.xml").find("<DTMBrandingData>"), std::string::npos);
        EXPECT_NE(Read(installation.DtmFolder() / "NLS" / "Language.xml").find("lcid=\"1033\""), std::string::npos);
        EXPECT_TRUE(fs::exists(installation.SchemaFolder() / "FDTHARTCommunicationSchema.xml"));
        EXPECT_EQ(Read(installation.SchemaFolder() / "DTMOwnSchema.xml"), "<Schema/>");
        EXPECT_EQ(installation.SchemaPathText().back(), L'\\');

        CLSID clsid{};
        // The lookup by name works only if the library's registration reached the installation's
        // own registry. The path found there is in Windows form, hence the conversion of the
        // expected one.
        ASSERT_EQ(CLSIDFromProgID(L"ZelkTest.TestDtm.1", &clsid), S_OK);
        EXPECT_EQ(InprocServer(platform::GuidToString(clsid)),
                  platform::FromSystemPath(installation.InstalledDtm().string()));
        EXPECT_EQ(installation.InstalledDtm().parent_path(), installation.DtmFolder());
    }
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_STREQ(std::getenv(platform::kRegistryFileVariable), "/nonexistent/outer-registry");
}

TEST_F(FrameInstallationTest, TheInstallRulePutsTheDtmTheOutsideClassesAndThePlatformIntoOneFolder)
{
    fs::path folder;
    {
        CFrameInstallation installation(CFrameInstallation::InstallRule());
        folder = installation.Folder();
        const fs::path installed = folder / "ZELK_HART_PELTO";
        EXPECT_EQ(installation.DtmFolder(), installed);
        EXPECT_EQ(installation.InstalledDtm(), installed / "libZELK_HART_PELTO.so");
        EXPECT_TRUE(fs::is_regular_file(installed / "XML" / "DTMSettings.xml"));
        EXPECT_TRUE(fs::is_directory(installation.SchemaFolder()));
        // Each library finds the others beside it, as installed, not in the build tree.
        for (const char* library :
             {"libZELK_HART_PELTO.so", "libplatform.so", "libzelk_commeventsproxy.so", "libCORVANTSatellite_01.so"}) {
            SCOPED_TRACE(library);
            EXPECT_EQ(RunPath(installed / library), "$ORIGIN");
        }
        // Builds the expected registry text for a library in the installed folder, so a class
        // registered from any other place fails.
        const auto registered = [&](const char* library) {
            return platform::FromSystemPath((installed / library).string());
        };
        EXPECT_EQ(InprocServer(L"{F40E95DA-D29C-4C89-9E07-89F616011585}"), registered("libzelk_commeventsproxy.so"));
        EXPECT_EQ(InprocServer(L"{1F876E6A-6836-4A46-A725-71C7CC9E8772}"), registered("libCORVANTSatellite_01.so"));
        EXPECT_EQ(InprocServer(L"{FD3A93BA-FF89-4855-AA28-C2997152E643}"), registered("libZELK_HART_PELTO.so"));
        // The frame's resource library beside the platform layer, with every icon it names.
        platform::ui::ResourceFile resources;
        std::string error;
        ASSERT_TRUE(
            platform::ui::ResourceFile::Load((installed / "libCorvantResources_1.2.1.rc").string(), resources, &error))
            << error;
        // An id the resource file lacks gives an empty path, which is tested before the file is
        // looked for.
        for (int id = 1; id <= 44; ++id) {
            const std::wstring icon = resources.IconPath(id);
            EXPECT_TRUE(!icon.empty() && fs::is_regular_file(platform::ToSystemPath(icon))) << "icon " << id;
        }
    }
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(FrameInstallationTest, FileOutsideTheDtmFolderIsRefusedAndNothingStays)
{
    // Covers one step up, an absolute path, a path that enters a subfolder and then climbs out
    // (XML\..\..\outside.xml comes down to ..\outside.xml), and an empty name, which denotes no
    // file.
    for (const wchar_t* name : {L"..\\registry", L"/etc/zelk", L"XML\\..\\..\\outside.xml", L""}) {
        InstallOptions options;
        options.folder = fs::temp_directory_path() / ("zelk-install-refused-" + std::to_string(getpid()));
        options.files[name] = "x";
        EXPECT_THROW(CFrameInstallation installation(options), std::runtime_error) << name;
        // C++ runs no destructor for an object whose constructor threw, so the constructor itself
        // has to see that the folder is removed and the variable restored.
        EXPECT_FALSE(fs::exists(options.folder)) << name;
        EXPECT_FALSE(fs::exists(options.folder.parent_path() / "outside.xml"));
        EXPECT_STREQ(std::getenv(platform::kRegistryFileVariable), "/nonexistent/outer-registry");
    }
    InstallOptions schemaOutside;
    // This target would still lie within the installation, in the DTM's folder, but it leaves the
    // schema folder and is refused all the same.
    schemaOutside.schemas[L"..\\dtm\\XML\\DTMSettings.xml"] = "x";
    EXPECT_THROW(CFrameInstallation installation(schemaOutside), std::runtime_error);
}

TEST_F(FrameInstallationTest, FailingRegistrationEndsTheInstallationWithTheReason)
{
    InstallOptions options;
    options.outsideClasses = false;
    // The list holds a single library that does not exist, so its name in the message shows that
    // the reason was passed on.
    options.libraries = {fs::temp_directory_path() / "zelk-no-such-library.so"};
    try {
        CFrameInstallation installation(options);
        FAIL() << "a missing library installed";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("zelk-no-such-library.so"), std::string::npos) << error.what();
    }
}

TEST_F(FrameInstallationTest, KeptFolderStaysAndAGivenFolderMustBeEmpty)
{
    const fs::path folder = fs::temp_directory_path() / ("zelk-install-kept-" + std::to_string(getpid()));
    // Needed because a folder with leftovers would be refused by the first installation already.
    fs::remove_all(folder);
    {
        InstallOptions options;
        options.folder = folder;
        options.keep = true;
        CFrameInstallation installation(options);
    }
    EXPECT_TRUE(fs::exists(folder / "dtm" / "XML" / "DTMSettings.xml"));
    // Leaves keep unset on purpose: a refusal must not delete the folder, even though this
    // installation would remove its own at the end.
    InstallOptions again;
    again.folder = folder;
    EXPECT_THROW(CFrameInstallation installation(again), std::runtime_error);
    EXPECT_TRUE(fs::exists(folder / "dtm")); // a refused folder is not touched
    fs::remove_all(folder);
}
