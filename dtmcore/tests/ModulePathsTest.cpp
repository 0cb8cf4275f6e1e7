// The path functions of the DTM and the characters a tag may hold.
#include "dtmcore/ModulePaths.h"
#include "dtmcore/tests/CoreTestSupport.h"

#include <gtest/gtest.h>

using coretest::TemporaryFolder;

// Checks how paths are tied to the folder of the library, how folders are made and which
// characters a tag takes. The expected paths are built from GetModuleDirectory, so the tests hold
// wherever the build lies. One function completes relative paths, the other also refuses those
// that leave the folder.
TEST(ModulePaths, TheModuleDirectoryIsTheFolderOfTheCodeWithATrailingBackslash)
{
    const std::wstring folder = GetModuleDirectory().wstr();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), L'\\');
    wchar_t file[4096] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, file, 4096), 0u);
    // rfind from position 0 tests for a prefix: the running program must lie in or below the
    // folder.
    EXPECT_EQ(std::wstring(file).rfind(folder, 0), 0u) << platform::ToSystemPath(folder);
}

TEST(ModulePaths, DrivePathsAndAbsolutePathsStayAndEveryOtherPathGoesBelowTheLibrary)
{
    const std::wstring folder = GetModuleDirectory().wstr();
    struct Case {
        const wchar_t* path;
        bool kept;
    };
    // A drive path needs the backslash after its colon to be kept, so C:relative.xml goes below
    // the library, as does a path with two leading backslashes. The empty path gives the folder
    // itself.
    const Case cases[] = {
        {L"C:\\Logs\\Pelto.log", true},   {L"D:\\", true},
        {L"\\var\\lib\\pelto.xml", true}, {L"/var/lib/pelto.xml", true},
        {L".\\XML\\DTMInfo.xml", false},  {L"XML\\DTMInfo.xml", false},
        {L"XML/DTMInfo.xml", false},      {L"\\\\server\\share\\file.xml", false},
        {L"C:relative.xml", false},       {L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::ToSystemPath(c.path));
        const std::wstring result = MakeModuleRelativePathAbsolute(c.path).wstr();
        EXPECT_EQ(result, c.kept ? std::wstring(c.path) : folder + c.path);
    }
}

TEST(ModulePaths, APathThatMustStayBesideTheLibraryIsEmptyWhenItLeavesTheFolder)
{
    const std::wstring folder = GetModuleDirectory().wstr();
    struct Case {
        std::wstring path;
        std::wstring result;
    };
    // Steps upward are counted against the folders before them: Images\..\..\pressure.bmp goes one
    // down and two up, ends above the library and gives an empty result. Accepted paths come back
    // with backslashes and without the leading dot.
    const Case cases[] = {
        {L"Images\\pressure.bmp", folder + L"Images\\pressure.bmp"},
        {L".\\Images/pressure.bmp", folder + L"Images\\pressure.bmp"},
        {folder + L"Images\\pressure.bmp", folder + L"Images\\pressure.bmp"},
        {folder + L"..\\pressure.bmp", L""},
        {L"..\\pressure.bmp", L""},
        {L"Images\\..\\..\\pressure.bmp", L""},
        {L"/etc/passwd", L""},
        {L"C:\\pictures\\pressure.bmp", L""},
        {L"\\\\server\\share\\pressure.bmp", L""},
        {L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::ToSystemPath(c.path));
        EXPECT_EQ(MakeModuleRelativePathInsideModule(_bstr_t(c.path.c_str())).wstr(), c.result);
    }
}

TEST(ModulePaths, CreateDirectoryTreeMakesEveryMissingFolderAndTellsWhetherItMadeOne)
{
    TemporaryFolder root;
    const std::wstring nested = root.Text() + L"a\\b\\c";
    EXPECT_TRUE(CreateDirectoryTree(nested));
    EXPECT_TRUE(std::filesystem::is_directory(root.Path() / "a" / "b" / "c"));
    EXPECT_FALSE(CreateDirectoryTree(nested)); // already there
    root.Write("file", "x");
    // A plain file stands where a folder would be needed, so nothing can be made below it.
    EXPECT_FALSE(CreateDirectoryTree(root.Text() + L"file\\below"));
    EXPECT_FALSE(CreateDirectoryTree(L""));
}

TEST(ModulePaths, TheApplicationDataFolderHasNoTrailingBackslash)
{
    TemporaryFolder root;
    // The slash at the end is added on purpose, since its removal is what the test checks.
    const std::string folder = root.Path().string() + "/";
    std::wstring appData;
    {
        coretest::ScopedEnvironment environment(platform::kAppDataOverride, folder);
        appData = GetAppDataFolder().wstr();
    }
    EXPECT_EQ(appData, platform::FromSystemPath(root.Path().string()));
}

TEST(PackedAsciiTable, ATagMayHoldThePackedAsciiSetAndLowerCaseLettersOnly)
{
    coretest::SettingsProbe core;
    for (int code = 0; code < 300; ++code) {
        // 96, the backquote, lies between the two ranges and is refused. The codes above 255 would
        // reveal a cut to one byte: 288 would become 32, the blank.
        const bool allowed = (code >= 32 && code <= 95) || (code >= 97 && code <= 122);
        EXPECT_EQ(core.IsTagCharacterAllowed(static_cast<wchar_t>(code)), allowed) << code;
    }
    EXPECT_FALSE(core.IsTagCharacterAllowed(L'\x20AC'));
}
