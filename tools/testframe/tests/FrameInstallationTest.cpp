// The frame's installation: a fresh folder with its own registry, the DTM's files and the
// registration of the libraries; nothing stays behind.
#include "tools/testframe/FrameInstallation.h"
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Registry.h"
#include "tools/testframe/RegistryText.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace testframe;
namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::wstring InprocServer(const std::wstring& clsidText)
{
    return ClassesText(L"CLSID\\" + clsidText + L"\\InprocServer32");
}

class FrameInstallationTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        setenv(platform::kRegistryFileVariable, "/nonexistent/outer-registry", 1);
    }
    void TearDown() override
    {
        CoFreeUnusedLibraries();
        CoUninitialize();
        unsetenv(platform::kRegistryFileVariable);
    }
};

} // namespace

TEST_F(FrameInstallationTest, InstallsTheDtmWithItsFilesAndRegistersItFromItsFolder)
{
    fs::path folder;
    {
        InstallOptions options;
        options.dtmLibrary = ZELK_TESTDTM_LIBRARY;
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
        ASSERT_EQ(CLSIDFromProgID(L"ZelkTest.TestDtm.1", &clsid), S_OK);
        EXPECT_EQ(InprocServer(platform::GuidToString(clsid)),
                  platform::FromSystemPath(installation.InstalledDtm().string()));
        EXPECT_EQ(installation.InstalledDtm().parent_path(), installation.DtmFolder());
    }
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_STREQ(std::getenv(platform::kRegistryFileVariable), "/nonexistent/outer-registry");
}

TEST_F(FrameInstallationTest, FileOutsideTheDtmFolderIsRefusedAndNothingStays)
{
    for (const wchar_t* name : {L"..\\registry", L"/etc/zelk", L"XML\\..\\..\\outside.xml", L""}) {
        InstallOptions options;
        options.folder = fs::temp_directory_path() / ("zelk-install-refused-" + std::to_string(getpid()));
        options.files[name] = "x";
        EXPECT_THROW(CFrameInstallation installation(options), std::runtime_error) << name;
        EXPECT_FALSE(fs::exists(options.folder)) << name;
        EXPECT_FALSE(fs::exists(options.folder.parent_path() / "outside.xml"));
        EXPECT_STREQ(std::getenv(platform::kRegistryFileVariable), "/nonexistent/outer-registry");
    }
    InstallOptions schemaOutside;
    schemaOutside.schemas[L"..\\dtm\\XML\\DTMSettings.xml"] = "x";
    EXPECT_THROW(CFrameInstallation installation(schemaOutside), std::runtime_error);
}

TEST_F(FrameInstallationTest, FailingRegistrationEndsTheInstallationWithTheReason)
{
    InstallOptions options;
    options.outsideClasses = false;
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
    fs::remove_all(folder);
    {
        InstallOptions options;
        options.folder = folder;
        options.keep = true;
        CFrameInstallation installation(options);
    }
    EXPECT_TRUE(fs::exists(folder / "dtm" / "XML" / "DTMSettings.xml"));
    InstallOptions again;
    again.folder = folder;
    EXPECT_THROW(CFrameInstallation installation(again), std::runtime_error);
    EXPECT_TRUE(fs::exists(folder / "dtm")); // a refused folder is not touched
    fs::remove_all(folder);
}
