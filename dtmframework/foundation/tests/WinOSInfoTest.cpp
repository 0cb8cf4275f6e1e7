/*
 * Checks how CWinOSInfo turns system records into a name and a version text. The object is fed in
 * three ways: by a WindowsSystemApi with replaceable functions, by a LinuxSystemRecord, or by the
 * running system when constructed without arguments. A table of Windows records runs through one
 * parameterized test that plays each row back through fake functions. The tests for special
 * situations start from Windows7Api and replace single functions, and the Linux tests pass
 * os-release text and a machine name directly.
 */
#include "dtmframework/foundation/WinOSInfo.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cwchar>
#include <string>

namespace {

// One row: the fields from major to serverR2 are what the fake functions report, name and version
// are the expected texts, and title labels a failure. Rows are initialized by position, so a new
// field or a changed order affects all of them.
struct WindowsCase {
    const char* title;
    DWORD major;
    DWORD minor;
    DWORD build;
    // Systems are told apart only for value 2. The row with 6.1 and value 1 gets the "OS other
    // than" text in spite of its known version.
    DWORD platformId;
    const wchar_t* servicePack;
    // Matters for XP in these rows: with bit 0x200 set the name is Home Edition, with 0x100 alone
    // it stays Professional.
    WORD suiteMask;
    // Value 1 stands for a client, while 2 and 3 lead to server names for versions 5.0, 5.2 and
    // 6.0. For 6.1 it changes nothing: the row with 3 is still named Windows 7.
    BYTE productType;
    // 9 gives "64-bit", 0 gives "32-bit", and another value such as 6 leaves the bitness out.
    WORD architecture;
    // When false, GetProductInfo stays unset and the name carries no edition, whatever the edition
    // field holds.
    bool hasProductInfo;
    // Shows up in the names of major version 6 only; the 5.x rows hold 1 without becoming
    // Ultimate. Value 25 still has a text, while 26 and 48 have none and are left out silently.
    DWORD edition;
    // Answer of GetSystemMetrics; a nonzero value adds "R2" to the Server 2003 name.
    int serverR2;
    const wchar_t* name;
    const wchar_t* version;
};

// A name is built from "Microsoft ", the system, the edition, ", " with the bitness, and "," with
// the service pack, which has no space before it. Windows 2000 gets no bitness. Version 6.2 falls
// back to the "OS other than" text but still gains edition and bitness, whereas NT 4 gains
// neither. Versions 5.3 and 7.0 leave the system part blank.
const WindowsCase kWindowsCases[] = {
    {"Windows 7 Ultimate 64-bit SP1", 6, 1, 7601, 2, L"Service Pack 1", 0, 1, 9, true, 1, 0,
     L"Microsoft Windows 7 Ultimate Edition, 64-bit,Service Pack 1", L"6.1.7601 build 7601"},
    {"Windows 7 Professional, edition outside the table", 6, 1, 7601, 2, L"Service Pack 1", 0, 1, 9, true, 48, 0,
     L"Microsoft Windows 7, 64-bit,Service Pack 1", L"6.1.7601 build 7601"},
    {"Server 2008 R2 reports as Windows 7", 6, 1, 7600, 2, L"", 0, 3, 9, true, 7, 0,
     L"Microsoft Windows 7 Server Standard Edition (full installation), 64-bit", L"6.1.7600 build 7600"},
    {"Vista client 32-bit", 6, 0, 6002, 2, L"Service Pack 2", 0, 1, 0, true, 3, 0,
     L"Microsoft Windows Vista Home Premium Edition, 32-bit,Service Pack 2", L"6.0.6002 build 6002"},
    {"Server 2008", 6, 0, 6001, 2, L"", 0, 2, 9, true, 8, 0,
     L"Microsoft Windows Server 2008 Server Datacenter Edition (full installation), 64-bit", L"6.0.6001 build 6001"},
    {"Windows 8 as reported to the library", 6, 2, 9200, 2, L"", 0, 1, 9, true, 4, 0,
     L"Microsoft OS other than Windows 2000, XP, 2003 Server, 2008 Server, Vista, 7 Enterprise Edition, 64-bit",
     L"6.2.9200 build 9200"},
    {"unknown edition 0 has its own text", 6, 1, 7601, 2, L"", 0, 1, 9, true, 0, 0,
     L"Microsoft Windows 7 An unknown NAME_PRODUCT, 64-bit", L"6.1.7601 build 7601"},
    {"last edition of the table", 6, 1, 7601, 2, L"", 0, 1, 9, true, 25, 0,
     L"Microsoft Windows 7 Small Business Server Premium Edition, 64-bit", L"6.1.7601 build 7601"},
    {"first edition beyond the table", 6, 1, 7601, 2, L"", 0, 1, 9, true, 26, 0, L"Microsoft Windows 7, 64-bit",
     L"6.1.7601 build 7601"},
    {"no GetProductInfo export", 6, 1, 7601, 2, L"", 0, 1, 9, false, 1, 0, L"Microsoft Windows 7, 64-bit",
     L"6.1.7601 build 7601"},
    {"unknown architecture has no bitness", 6, 1, 7601, 2, L"", 0, 1, 6, true, 1, 0,
     L"Microsoft Windows 7 Ultimate Edition", L"6.1.7601 build 7601"},
    {"XP Home 32-bit SP3", 5, 1, 2600, 2, L"Service Pack 3", 0x200, 1, 0, true, 1, 0,
     L"Microsoft Windows XP Home Edition, 32-bit,Service Pack 3", L"5.1.2600 build 2600"},
    {"XP Professional", 5, 1, 2600, 2, L"", 0x100, 1, 0, true, 1, 0, L"Microsoft Windows XP Professional, 32-bit",
     L"5.1.2600 build 2600"},
    {"XP Professional x64 client", 5, 2, 3790, 2, L"", 0, 1, 9, true, 1, 0,
     L"Microsoft Windows XP Professional, 64-bit", L"5.2.3790 build 3790"},
    {"Server 2003", 5, 2, 3790, 2, L"Service Pack 2", 0, 3, 0, true, 1, 0,
     L"Microsoft Windows Server 2003, 32-bit,Service Pack 2", L"5.2.3790 build 3790"},
    {"Server 2003 R2", 5, 2, 3790, 2, L"", 0, 3, 9, true, 1, 1, L"Microsoft Windows Server 2003 R2, 64-bit",
     L"5.2.3790 build 3790"},
    {"2000 Server without service pack", 5, 0, 2195, 2, L"", 0, 3, 0, true, 1, 0, L"Microsoft Windows 2000 Server",
     L"5.0.2195 build 2195"},
    {"2000 Professional, no bitness", 5, 0, 2195, 2, L"Service Pack 4", 0, 1, 0, true, 1, 0,
     L"Microsoft Windows 2000 Professional,Service Pack 4", L"5.0.2195 build 2195"},
    {"version 5.3", 5, 3, 1, 2, L"", 0, 1, 9, true, 1, 0, L"Microsoft ", L"5.3.1 build 1"},
    {"major version 7 with a service pack", 7, 0, 1, 2, L"SP", 0, 1, 9, true, 1, 0, L"Microsoft ,SP", L"7.0.1 build 1"},
    {"NT 4", 4, 0, 1381, 2, L"Service Pack 6", 0, 1, 0, true, 1, 0,
     L"Microsoft OS other than Windows 2000, XP, 2003 Server, 2008 Server, Vista, 7", L"4.0.1381 build 1381"},
    {"not the NT platform", 6, 1, 7601, 1, L"", 0, 1, 9, true, 1, 0,
     L"Microsoft OS other than Windows 2000, XP, 2003 Server, 2008 Server, Vista, 7", L"6.1.7601 build 7601"},
};

class WindowsVersionMapping : public testing::TestWithParam<WindowsCase> {};

TEST_P(WindowsVersionMapping, NameAndVersionFollowTheRecords)
{
    const WindowsCase& c = GetParam();
    // Starts with values no check expects, so a call that never happens fails the comparisons
    // below.
    DWORD productInfoArguments[4] = {99, 99, 99, 99};
    int metricAsked = -1;
    // The functions set below refer to the row and the locals above, so the api object must not be
    // used beyond this test body.
    WindowsSystemApi api;
    api.GetVersionExW = [&](OSVERSIONINFOEXW* info) {
        // The Windows call requires the caller to fill in the structure size beforehand, so the
        // fake insists on it as well.
        EXPECT_EQ(sizeof(OSVERSIONINFOEXW), info->dwOSVersionInfoSize);
        info->dwMajorVersion = c.major;
        info->dwMinorVersion = c.minor;
        info->dwBuildNumber = c.build;
        info->dwPlatformId = c.platformId;
        // Fills at most 127 of the 128 elements and leaves the last one as the caller prepared it.
        std::wcsncpy(info->szCSDVersion, c.servicePack, 127);
        info->wSuiteMask = c.suiteMask;
        info->wProductType = c.productType;
        return TRUE;
    };
    api.GetNativeSystemInfo = [&](SYSTEM_INFO* info) { info->wProcessorArchitecture = c.architecture; };
    // A decoy: the native function is set, so it must be the one asked. An answer taken from here
    // would break the expected bitness.
    api.GetSystemInfo = [](SYSTEM_INFO* info) { info->wProcessorArchitecture = 0xEE; };
    if (c.hasProductInfo)
        api.GetProductInfo = [&](DWORD major, DWORD minor, DWORD spMajor, DWORD spMinor, DWORD* type) {
            productInfoArguments[0] = major;
            productInfoArguments[1] = minor;
            productInfoArguments[2] = spMajor;
            productInfoArguments[3] = spMinor;
            *type = c.edition;
            return TRUE;
        };
    api.GetSystemMetrics = [&](int metric) {
        metricAsked = metric;
        return c.serverR2;
    };

    CWinOSInfo info(api);
    EXPECT_EQ(std::wstring(c.name), info.GetOSName().wstr()) << c.title;
    EXPECT_EQ(std::wstring(c.version), info.GetOSVersion().wstr()) << c.title;
    if (c.major == 6 && c.platformId == 2 && c.hasProductInfo) {
        // The edition is always asked for version 6.0 with service pack 0.0.
        EXPECT_EQ(6u, productInfoArguments[0]);
        EXPECT_EQ(0u, productInfoArguments[1]);
        EXPECT_EQ(0u, productInfoArguments[2]);
        EXPECT_EQ(0u, productInfoArguments[3]);
    }
    // Limited to the 5.2 rows that are not clients, because their names depend on the R2 answer.
    if (c.major == 5 && c.minor == 2 && c.productType != 1) {
        EXPECT_EQ(89, metricAsked);
    }
}

INSTANTIATE_TEST_SUITE_P(Records, WindowsVersionMapping, testing::ValuesIn(kWindowsCases));

// Sets the version call alone. Edition and architecture functions stay unset, and each test adds
// or replaces what it needs.
WindowsSystemApi Windows7Api()
{
    WindowsSystemApi api;
    api.GetVersionExW = [](OSVERSIONINFOEXW* info) {
        info->dwMajorVersion = 6;
        info->dwMinorVersion = 1;
        info->dwBuildNumber = 7601;
        info->dwPlatformId = 2;
        info->wProductType = 1;
        return TRUE;
    };
    return api;
}

TEST(WinOSInfo, FallsBackToGetSystemInfoWithoutTheNativeExport)
{
    WindowsSystemApi api = Windows7Api();
    // The native function is unset, so the architecture must come from this one. No edition
    // appears because GetProductInfo is unset too.
    api.GetSystemInfo = [](SYSTEM_INFO* info) { info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL; };
    CWinOSInfo info(api);
    EXPECT_EQ(L"Microsoft Windows 7, 32-bit", info.GetOSName().wstr());
}

TEST(WinOSInfo, UnreadableVersionGivesEmptyTexts)
{
    WindowsSystemApi failing = Windows7Api();
    failing.GetVersionExW = [](OSVERSIONINFOEXW*) { return FALSE; };
    WindowsSystemApi throwing = Windows7Api();
    throwing.GetNativeSystemInfo = [](SYSTEM_INFO*) { throw std::runtime_error("no access"); };
    // Covers a refused version call, an exception from a later call, and no functions at all. In
    // the second case the version was readable, yet both texts must be empty and the exception
    // must not escape.
    for (const WindowsSystemApi& api : {failing, throwing, WindowsSystemApi{}}) {
        CWinOSInfo info(api);
        EXPECT_EQ(0u, info.GetOSName().length());
        EXPECT_EQ(0u, info.GetOSVersion().length());
    }
}

TEST(WinOSInfo, ServicePackTextIsCutAtItsBuffer)
{
    WindowsSystemApi api = Windows7Api();
    api.GetVersionExW = [](OSVERSIONINFOEXW* info) {
        info->dwMajorVersion = 5;
        info->dwMinorVersion = 0;
        info->dwPlatformId = 2;
        info->wProductType = 1;
        // Fills all 128 elements, so reading up to a terminator would run past the array. Version
        // 5.0 is used because its name has no bitness between the system and the service pack.
        for (wchar_t& c : info->szCSDVersion)
            c = L'x'; // no terminator
        return TRUE;
    };
    CWinOSInfo info(api);
    EXPECT_EQ(L"Microsoft Windows 2000 Professional," + std::wstring(128, L'x'), info.GetOSName().wstr());
}

struct OsReleaseCase {
    const char* osRelease;
    const char* machine;
    const wchar_t* name;
};

TEST(WinOSInfo, LinuxNameComesFromOsRelease)
{
    // PRETTY_NAME is preferred; without it NAME and, if present, VERSION are joined. Double quotes
    // survive inside single quotes, and backslash escapes are resolved inside double ones. Keys
    // must match in full, so PRETTY_NAME_EXTRA is passed over. An empty text gives plain "Linux",
    // and the machine "mips" adds no bitness.
    const OsReleaseCase cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n", "x86_64",
         L"Debian GNU/Linux 12 (bookworm), 64-bit"},
        {"NAME='Some Linux'\nVERSION='1.0 \"LTS\"'\n", "aarch64", L"Some Linux 1.0 \"LTS\", 64-bit"},
        {"# comment\nPRETTY_NAME=\"A \\\"quoted\\\" name\"\n", "i686", L"A \"quoted\" name, 32-bit"},
        {"PRETTY_NAME=Plain\n", "armv7l", L"Plain, 32-bit"},
        {"NAME=Only\n", "riscv64", L"Only, 64-bit"},
        {"", "mips", L"Linux"},
        {"PRETTY_NAME_EXTRA=\"not it\"\nPRETTY_NAME=\"Ünïcode\"\n", "x86_64", L"Ünïcode, 64-bit"},
    };
    for (const OsReleaseCase& c : cases) {
        CWinOSInfo info(LinuxSystemRecord{c.osRelease, c.machine, "6.1.0-13-amd64"});
        EXPECT_EQ(std::wstring(c.name), info.GetOSName().wstr()) << c.osRelease;
        EXPECT_EQ(L"6.1.0-13-amd64", info.GetOSVersion().wstr());
    }
}

TEST(WinOSInfo, RunningSystemIsNamedByItsKernelRelease)
{
    struct utsname names {};
    ASSERT_EQ(0, uname(&names));
    CWinOSInfo info;
    EXPECT_GT(info.GetOSName().length(), 0u);
    EXPECT_EQ(std::string(names.release), info.GetOSVersion().utf8());
    // The default constructor must take the Linux path here and not the one through Windows
    // functions.
    EXPECT_EQ(std::wstring::npos, info.GetOSName().wstr().find(L"Microsoft"));
}

} // namespace
