// Paths built from outside input stay inside their folder; libraries are found only in the
// asking library's folder or the platform's.
#include "platform/win32/FilePaths.h"
#include "platform/win32/LibrarySearch.h"
#include "platform/win32/Module.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Builds a small folder tree with one real file and two links, one leading out of the install
// folder and one staying inside it, so that containment is checked against where links lead and
// not only against how a name is spelled.
class PathContainmentTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at once apart. A tree left behind under the
        // same id is removed first, because create_symlink fails on a name that already exists.
        m_root = fs::temp_directory_path() / ("zelk-containment-" + std::to_string(getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "install" / "XML");
        fs::create_directories(m_root / "outside");
        std::ofstream(m_root / "install" / "XML" / "a.xml") << "<a/>";
        fs::create_symlink(m_root / "outside", m_root / "install" / "out");
        fs::create_symlink(m_root / "install" / "XML", m_root / "install" / "in");
        m_folder = platform::FromSystemPath((m_root / "install").string());
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path m_root;
    std::wstring m_folder;
};

TEST_F(PathContainmentTest, OnlyRelativeNamesThatStayInsideGiveAPath)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* inside; // null: refused
    } const cases[] = {
        {L"XML\\a.xml", L"\\XML\\a.xml"},
        {L"XML/a.xml", L"\\XML\\a.xml"},
        {L".\\XML\\new.xml", L"\\XML\\new.xml"}, // need not exist
        {L"in\\a.xml", L"\\in\\a.xml"},          // a link that stays inside
        {L"..\\outside\\x", nullptr},
        {L"XML\\..\\..\\outside", nullptr},
        {L"XML\\..\\XML\\a.xml", nullptr}, // ".." is refused wherever it stands
        {L"\\etc\\passwd", nullptr},
        {L"/etc/passwd", nullptr},
        {L"C:\\Windows", nullptr},
        {L"out\\secret", nullptr}, // a link that leads out
        {L"", nullptr},
        {L".", nullptr},
    };
    for (const Case& c : cases) {
        const std::wstring got = platform::PathInsideFolder(m_folder, c.name);
        if (c.inside)
            EXPECT_EQ(got, m_folder + c.inside) << fs::path(c.name).string();
        else
            EXPECT_EQ(got, L"") << fs::path(c.name).string();
    }
    // A folder that already ends in a backslash must not give a doubled one. An empty folder
    // refuses even a name that is otherwise good.
    EXPECT_EQ(platform::PathInsideFolder(m_folder + L"\\", L"XML"), m_folder + L"\\XML");
    EXPECT_EQ(platform::PathInsideFolder(L"", L"XML"), L"");
}

TEST(LibrarySearch, WindowsLibraryNamesMapToLinuxFileNames)
{
    // The .dll ending is matched without case and replaced, and lib is put in front. A name
    // already in the Linux form passes unchanged, without a second prefix.
    EXPECT_EQ(platform::LinuxLibraryFileName(L"CORVANTSatellite_01.dll"), L"libCORVANTSatellite_01.so");
    EXPECT_EQ(platform::LinuxLibraryFileName(L"Name.DLL"), L"libName.so");
    EXPECT_EQ(platform::LinuxLibraryFileName(L"libName.so"), L"libName.so");
    // A name with a folder part maps to nothing, so it cannot lead a search out of the folders it
    // covers. The same holds when nothing stands before the ending.
    EXPECT_EQ(platform::LinuxLibraryFileName(L"..\\Name.dll"), L"");
    EXPECT_EQ(platform::LinuxLibraryFileName(L"/tmp/libName.so"), L"");
    EXPECT_EQ(platform::LinuxLibraryFileName(L".dll"), L"");
}

TEST(LibrarySearch, FindsLibrariesInThePlatformFolderButNotInTheCurrentFolder)
{
    // libplatform.so is found in its own folder.
    const std::wstring found = platform::FindSystemLibrary(nullptr, L"platform.dll");
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(fs::path(platform::ToSystemPath(found)).filename(), "libplatform.so");

    const fs::path folder = fs::temp_directory_path() / ("zelk-libsearch-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "libOnlyHere.so") << "not a library";
    const fs::path previous = fs::current_path();
    // The file exists in what is now the current folder, so an empty result means that the folder
    // was not searched. The previous folder is restored before this one is deleted, or later tests
    // would run in a folder that is gone.
    fs::current_path(folder);
    EXPECT_EQ(platform::FindSystemLibrary(nullptr, L"OnlyHere.dll"), L"");
    fs::current_path(previous);
    fs::remove_all(folder);
}

TEST(LibrarySearch, TheSystemFolderIsThePlatformsLibraryFolder)
{
    wchar_t buffer[4096] = {};
    // On success the length leaves out the terminator, so buffer[length - 1] is the last character
    // of the path.
    const UINT length = GetSystemDirectoryW(buffer, 4096);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(std::wcslen(buffer), length);
    EXPECT_NE(buffer[length - 1], L'\\') << "no final backslash";
    const std::wstring platformLibrary = platform::FindSystemLibrary(nullptr, L"platform.dll");
    EXPECT_EQ(fs::path(platform::ToSystemPath(buffer)),
              fs::path(platform::ToSystemPath(platformLibrary)).parent_path());
    // A buffer that is too small gets nothing and learns the size it needs.
    wchar_t small[2] = {L'x', L'x'};
    // The size reported for a buffer that is too small does count the terminator, hence one more
    // than the length above.
    EXPECT_EQ(GetSystemDirectoryW(small, 2), length + 1);
    EXPECT_EQ(small[0], L'x');
}

TEST(LibrarySearch, FindsLibrariesInTheAskingLibrarysFolderFirst)
{
    // The asking library: a copy of a test library in a folder of its own.
    const fs::path folder =
        fs::canonical(fs::temp_directory_path()) / ("zelk-libsearch-own-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The search starts from the folder of the module's own file, so the module needs a copy here,
    // where the test decides which files lie beside it.
    fs::copy_file(ZELK_TEST_MODULE, folder / "libAsking.so");
    HMODULE module = LoadLibraryW(platform::FromSystemPath((folder / "libAsking.so").string()).c_str());
    ASSERT_NE(module, nullptr);
    // Plain text files are enough, because the search goes by file name and does not load what it
    // finds.
    std::ofstream(folder / "libSatellite.so") << "beside the asking library";
    std::ofstream(folder / "libplatform.so") << "a copy beside the asking library";

    struct Case {
        const wchar_t* name;
        fs::path expected; // empty: not found
    } const cases[] = {
        {L"Satellite.dll", folder / "libSatellite.so"},
        {L"libSatellite.so", folder / "libSatellite.so"},
        {L"platform.dll", folder / "libplatform.so"}, // before the platform's own folder
        {L"Missing.dll", fs::path()},
    };
    for (const Case& c : cases) {
        const std::wstring found = platform::FindSystemLibrary(module, c.name);
        // An empty result becomes an empty path, which is how the table marks a library that must
        // not be found.
        EXPECT_EQ(found.empty() ? fs::path() : fs::path(platform::ToSystemPath(found)), c.expected)
            << fs::path(c.name).string();
    }
    // Without the copy beside it, the platform's folder serves.
    fs::remove(folder / "libplatform.so");
    // The same module and name gave the copy in the loop above, so a search that remembered its
    // earlier answer would fail here.
    const std::wstring platformLibrary = platform::FindSystemLibrary(module, L"platform.dll");
    EXPECT_NE(fs::path(platform::ToSystemPath(platformLibrary)).parent_path(), folder);
    EXPECT_EQ(fs::path(platform::ToSystemPath(platformLibrary)).filename(), "libplatform.so");

    FreeLibrary(module);
    fs::remove_all(folder);
}

} // namespace
