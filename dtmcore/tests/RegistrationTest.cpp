// The registry entries of the DTM library: its AppID, its class with both ProgIDs and its type
// library, written by its registration and removed by its unregistration.
#include "dtmcore/DTMCoreIdentifiers.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Registry.h"
#include "tools/testframe/FrameInstallation.h"
#include "tools/testframe/RegistryText.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <string>

using testframe::CFrameInstallation;
using testframe::ClassesKeyExists;
using testframe::ClassesText;

namespace {

// Changes only its own by-value copy, so callers keep their text. GUID texts pass through it
// before being compared, because hex digits may be written in either case: 2b69c392 and 2B69C392
// both become 2B69C392.
std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

const std::wstring kClassKey = L"CLSID\\{FD3A93BA-FF89-4855-AA28-C2997152E643}";
const std::wstring kTypeLibKey = L"TypeLib\\{2b69c392-22b6-448a-9810-9fc7d290e073}";

class Registration : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so every test body starts with the library
    // already installed and registered. Options() has to be static because it runs before
    // m_installation exists.
    Registration() : m_installation(Options()) {}
    static testframe::InstallOptions Options()
    {
        testframe::InstallOptions options = CFrameInstallation::RealDtm();
        options.outsideClasses = false;
        return options;
    }
    // Reads the AppID from the class entry, so it gives a usable answer only while the class is
    // registered.
    std::wstring AppIdText() const { return ClassesText(kClassKey, L"AppID"); }

    CFrameInstallation m_installation;
};

// Uses EXPECT rather than ASSERT, so one wrong entry does not hide the others. The library
// argument is the full path that both the in-process server and the type library must name.
void ExpectRegistered(const std::wstring& library)
{
    EXPECT_EQ(ClassesText(L"ZELK_HART_PELTO.DTMCore.1"), L"DTMCore Class");
    EXPECT_EQ(Upper(ClassesText(L"ZELK_HART_PELTO.DTMCore.1\\CLSID")), L"{FD3A93BA-FF89-4855-AA28-C2997152E643}");
    EXPECT_EQ(ClassesText(L"ZELK_HART_PELTO.DTMCore"), L"DTMCore Class");
    EXPECT_EQ(Upper(ClassesText(L"ZELK_HART_PELTO.DTMCore\\CLSID")), L"{FD3A93BA-FF89-4855-AA28-C2997152E643}");
    EXPECT_EQ(ClassesText(L"ZELK_HART_PELTO.DTMCore\\CurVer"), L"ZELK_HART_PELTO.DTMCore.1");

    EXPECT_EQ(ClassesText(kClassKey), L"DTMCore Class");
    EXPECT_EQ(ClassesText(kClassKey + L"\\ProgID"), L"ZELK_HART_PELTO.DTMCore.1");
    EXPECT_EQ(ClassesText(kClassKey + L"\\VersionIndependentProgID"), L"ZELK_HART_PELTO.DTMCore");
    // Only the presence of this key counts; its text is not compared.
    EXPECT_TRUE(ClassesKeyExists(kClassKey + L"\\Programmable"));
    EXPECT_EQ(ClassesText(kClassKey + L"\\InprocServer32"), library);
    EXPECT_EQ(ClassesText(kClassKey + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
    EXPECT_EQ(Upper(ClassesText(kClassKey + L"\\TypeLib")), L"{2B69C392-22B6-448A-9810-9FC7D290E073}");

    // The class and the library name the same AppID of the library.
    const std::wstring appId = ClassesText(kClassKey, L"AppID");
    // The GUID is compared without regard to case, but the two lines below use the text exactly as
    // read: it must name an existing AppID key and equal the DLL entry letter for letter.
    EXPECT_EQ(Upper(appId), Upper(platform::GuidToString(APPID_ZELK_HART_PELTO)));
    EXPECT_EQ(ClassesText(L"AppID\\" + appId), L"ZELK_HART_PELTO");
    EXPECT_EQ(ClassesText(L"AppID\\ZELK_HART_PELTO.DLL", L"AppID"), appId);

    EXPECT_EQ(ClassesText(kTypeLibKey + L"\\1.0"), L"ZELK_HART_PELTO 1.0 Type Library");
    EXPECT_EQ(ClassesText(kTypeLibKey + L"\\1.0\\409\\linux"), library);
}

} // namespace

TEST_F(Registration, TheInstallationRegistersTheAppIdTheClassAndTheTypeLibrary)
{
    ExpectRegistered(platform::FromSystemPath(m_installation.InstalledDtm().string()));
}

TEST_F(Registration, RegisteringTwiceLeavesOneSetAndUnregisteringKeepsOnlyTheSharedKeys)
{
    const std::wstring library = platform::FromSystemPath(m_installation.InstalledDtm().string());
    // The fixture has registered the library once already, so this is the second registration.
    ASSERT_EQ(CFrameInstallation::Register(m_installation.InstalledDtm()), S_OK);
    ExpectRegistered(library);
    // Must be read before unregistering: the class key that holds it is then gone, and the loop
    // below needs it to build the AppID key.
    const std::wstring appId = AppIdText();

    ASSERT_EQ(CFrameInstallation::Unregister(m_installation.InstalledDtm()), S_OK);
    for (const std::wstring& key :
         {std::wstring(L"ZELK_HART_PELTO.DTMCore.1"), std::wstring(L"ZELK_HART_PELTO.DTMCore"), kClassKey,
          L"AppID\\" + appId, std::wstring(L"AppID\\ZELK_HART_PELTO.DLL"), kTypeLibKey}) {
        // Every pass fails on the same source line, so the trace tells which key was left behind.
        SCOPED_TRACE(platform::ToSystemPath(key));
        EXPECT_FALSE(ClassesKeyExists(key));
    }
    // These parent keys also hold the entries of other classes and libraries, so removing them
    // would take those along.
    EXPECT_TRUE(ClassesKeyExists(L"AppID"));
    EXPECT_TRUE(ClassesKeyExists(L"CLSID"));
    EXPECT_TRUE(ClassesKeyExists(L"TypeLib"));
    // Unregistering what is gone succeeds; registering again restores the whole set.
    EXPECT_EQ(CFrameInstallation::Unregister(m_installation.InstalledDtm()), S_OK);
    ASSERT_EQ(CFrameInstallation::Register(m_installation.InstalledDtm()), S_OK);
    ExpectRegistered(library);
}
