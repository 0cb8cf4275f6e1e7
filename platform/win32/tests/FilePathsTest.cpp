/*
 * Tests the path, known folder, module and local time functions of the platform library against
 * the real file system, environment and clock. The path tests share a fixture that builds a small
 * tree under the temporary directory and removes it afterwards. Tests that depend on environment
 * variables change them through a scope guard, so the order in which guards are declared and leave
 * their blocks decides which setting a query sees. The module and time tests need no tree, but
 * they too give back the references and the time source they take.
 */
#include "platform/win32/FilePaths.h"
#include "platform/win32/LocalTime.h"
#include "platform/win32/Module.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Sets a variable, or unsets it when the value is null, for the length of a scope. Nested guards
// for one name unwind correctly because destructors run in reverse order.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied before the change, since setenv and unsetenv may invalidate what
        // getenv returned. m_had tells a variable that was absent from one that was empty.
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (old)
            m_old = old;
        // setenv copies the value, so callers may pass the c_str() of a temporary path.
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Not copied: the name has to outlive the guard, as literals and constants do.
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

class FilePathsTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_root = std::filesystem::temp_directory_path() / ("zelk-paths-" + std::to_string(getpid()));
        // Clears what an earlier process with the same id may have left behind, so that tests such
        // as the one for a missing file start from a known tree.
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "sub");
        std::ofstream(m_root / "sub" / "file.txt") << "x";
        std::ofstream(m_root / ".hidden") << "x";
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    // The backslash form of a system path, in which the functions under test take and return
    // paths.
    std::wstring Text(const std::filesystem::path& path) { return platform::FromSystemPath(path.string()); }

    std::filesystem::path m_root;
};

TEST_F(FilePathsTest, PathTextsMapBetweenBackslashesAndSlashes)
{
    EXPECT_EQ("/opt/zelk/XML/a.xml", platform::ToSystemPath(L"\\opt\\zelk\\XML\\a.xml"));
    EXPECT_EQ("./XML/a.xml", platform::ToSystemPath(L".\\XML\\a.xml"));
    EXPECT_EQ(L"\\opt\\zelk", platform::FromSystemPath("/opt/zelk"));
    EXPECT_EQ("", platform::ToSystemPath(static_cast<const wchar_t*>(nullptr)));
}

TEST_F(FilePathsTest, AttributesOfFilesAndFolders)
{
    EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesW(Text(m_root / "sub").c_str()));
    EXPECT_EQ(FILE_ATTRIBUTE_NORMAL, GetFileAttributesW(Text(m_root / "sub" / "file.txt").c_str()));
    // Masked, unlike the two checks above, so other attribute bits may be set beside the hidden
    // one.
    EXPECT_EQ(FILE_ATTRIBUTE_HIDDEN, GetFileAttributesW(Text(m_root / ".hidden").c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(Text(m_root / "missing").c_str()));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(L""));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(nullptr));
}

TEST_F(FilePathsTest, FullPathsResolveRelativeSteps)
{
    wchar_t buffer[260];
    wchar_t* filePart = nullptr;
    const std::wstring root = Text(m_root);
    // Step by step: "sub\." stays in sub, ".." returns to the root, and "sub\file.txt" goes down
    // again, which leaves root\sub\file.txt.
    const std::wstring input = root + L"\\sub\\.\\..\\sub\\file.txt";
    const DWORD length = GetFullPathNameW(input.c_str(), 260, buffer, &filePart);
    EXPECT_EQ(root + L"\\sub\\file.txt", std::wstring(buffer));
    // On success the length leaves out the terminator, whereas the size reported for a short
    // buffer below includes it.
    EXPECT_EQ(std::wcslen(buffer), length);
    ASSERT_NE(nullptr, filePart);
    EXPECT_EQ(L"file.txt", std::wstring(filePart));

    // The current directory belongs to the whole process, so it is put back right after the one
    // call that depends on it.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(m_root);
    GetFullPathNameW(L".\\sub\\file.txt", 260, buffer, nullptr);
    std::filesystem::current_path(previous);
    // The system reports the current directory with symbolic links resolved, so the expected root
    // has to be resolved too, in case the temporary directory is reached through a link.
    EXPECT_EQ(Text(std::filesystem::canonical(m_root)) + L"\\sub\\file.txt", std::wstring(buffer));

    // Too small a buffer gives the size needed, terminator included.
    EXPECT_EQ(root.size() + 1, GetFullPathNameW(root.c_str(), 3, buffer, nullptr));
    EXPECT_EQ(0u, GetFullPathNameW(L"", 260, buffer, nullptr));
}

// Each block removes the sources that the previous one used, so the next in rank has to answer.
TEST_F(FilePathsTest, KnownFoldersComeFromOverridesThenXdgThenHome)
{
    wchar_t path[260];
    {
        ScopedEnvironment appData(platform::kAppDataOverride, (m_root / "appdata").c_str());
        ScopedEnvironment documents(platform::kDocumentsOverride, (m_root / "docs").c_str());
        ASSERT_EQ(S_OK, SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path));
        EXPECT_EQ(Text(m_root / "appdata"), path);
        // Without CSIDL_FLAG_CREATE the application data folder is only named; the documents query
        // below passes the flag and the folder must then exist.
        EXPECT_FALSE(std::filesystem::exists(m_root / "appdata"));
        ASSERT_EQ(S_OK, SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, path));
        EXPECT_EQ(Text(m_root / "docs"), path);
        EXPECT_TRUE(std::filesystem::is_directory(m_root / "docs"));
    }
    {
        // A null value unsets the override, even if the machine running the test has it set.
        ScopedEnvironment appData(platform::kAppDataOverride, nullptr);
        ScopedEnvironment xdg("XDG_CONFIG_HOME", (m_root / "xdg").c_str());
        ASSERT_EQ(S_OK, SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, path));
        EXPECT_EQ(Text(m_root / "xdg"), path);
    }
    {
        ScopedEnvironment appData(platform::kAppDataOverride, nullptr);
        ScopedEnvironment xdg("XDG_CONFIG_HOME", nullptr);
        ScopedEnvironment documents(platform::kDocumentsOverride, nullptr);
        ScopedEnvironment xdgDocuments("XDG_DOCUMENTS_DIR", nullptr);
        // With the other variables gone, both folders are derived from HOME: .config for
        // application data and Documents for documents.
        ScopedEnvironment home("HOME", m_root.c_str());
        ASSERT_EQ(S_OK, SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, path));
        EXPECT_EQ(Text(m_root / ".config"), path);
        ASSERT_EQ(S_OK, SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, path));
        EXPECT_EQ(Text(m_root / "Documents"), path);
    }
    EXPECT_EQ(E_INVALIDARG, SHGetFolderPathW(nullptr, 0x7777, nullptr, 0, path));
}

TEST_F(FilePathsTest, TheDocumentsFolderIsTheUsersOwnAndIsMadeWhenMissing)
{
    // These four guards hide the settings of the machine, so the answers depend only on what the
    // test writes below m_root.
    ScopedEnvironment documents(platform::kDocumentsOverride, nullptr);
    ScopedEnvironment xdgDocuments("XDG_DOCUMENTS_DIR", nullptr);
    ScopedEnvironment xdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnvironment home("HOME", m_root.c_str());
    // The buffer starts zeroed, so a failed query yields an empty text that matches no expected
    // folder instead of uninitialised characters.
    const auto documentsFolder = [] {
        wchar_t path[260] = {};
        EXPECT_EQ(S_OK, SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path));
        return std::wstring(path);
    };
    // Without a folder list: ~/Documents, made at the first question for it.
    EXPECT_EQ(documentsFolder(), Text(m_root / "Documents"));
    EXPECT_TRUE(std::filesystem::is_directory(m_root / "Documents"));

    // The user's folder list names it, relative to home or absolute; the last line of the name holds.
    std::filesystem::create_directories(m_root / ".config");
    const std::string absolute = (m_root / "absolute").string();
    // In the second case Alt loses to the later line. The last three cases fall back to Documents
    // under home: a value without quotes, a quoted path that is neither absolute nor under $HOME,
    // and a list that does not name the documents folder.
    const struct {
        std::string list;
        std::filesystem::path folder;
    } cases[] = {
        {"# written by the desktop\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         m_root / "Dokumente"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Alt\"\nXDG_DOCUMENTS_DIR=\"" + absolute + "\"\n", absolute},
        {"XDG_DOCUMENTS_DIR=Dokumente\n", m_root / "Documents"},
        {"XDG_DOCUMENTS_DIR=\"relative/Dokumente\"\n", m_root / "Documents"},
        {"XDG_MUSIC_DIR=\"$HOME/Musik\"\n", m_root / "Documents"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        // Opening truncates the file, so each case replaces the previous list, and the temporary
        // stream is closed at the end of the statement, before the query reads it.
        std::ofstream(m_root / ".config" / "user-dirs.dirs") << c.list;
        EXPECT_EQ(documentsFolder(), Text(c.folder));
        EXPECT_TRUE(std::filesystem::is_directory(c.folder));
    }

    // The folder list is that of $XDG_CONFIG_HOME; the variable XDG_DOCUMENTS_DIR comes first.
    {
        ScopedEnvironment config("XDG_CONFIG_HOME", (m_root / "config").c_str());
        std::filesystem::create_directories(m_root / "config");
        std::ofstream(m_root / "config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n";
        EXPECT_EQ(documentsFolder(), Text(m_root / "Papiere"));
        // The list naming Papiere is still in force here, so the changed answer shows that the
        // variable outranks it.
        ScopedEnvironment variable("XDG_DOCUMENTS_DIR", (m_root / "Variable").c_str());
        EXPECT_EQ(documentsFolder(), Text(m_root / "Variable"));
    }

    // A file where the folder would be: no documents folder.
    std::ofstream(m_root / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/AFile\"\n";
    // The block above has ended, so the list under .config counts again. The query has to fail
    // rather than fall back to Documents, although that folder exists by now.
    std::ofstream(m_root / "AFile") << "x";
    wchar_t path[260] = {};
    EXPECT_EQ(E_FAIL, SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path));
}

TEST(FilePaths, APathShownToAPersonIsWrittenAsLinuxWritesIt)
{
    // Only the separators change: spaces, underscores and hyphens stay as they are, with no
    // quoting or escaping added.
    EXPECT_EQ(platform::DisplayPath(L"\\home\\u\\Documents\\ZELK PELTO DTM\\LinTab_Data_01-02-2024_10-00-00.csv"),
              L"/home/u/Documents/ZELK PELTO DTM/LinTab_Data_01-02-2024_10-00-00.csv");
    EXPECT_EQ(platform::DisplayPath(L"/already/linux"), L"/already/linux");
    EXPECT_EQ(platform::DisplayPath(L""), L"");
}

TEST(Module, ModuleOfAnAddressNamesItsFile)
{
    // Looks a module up by the address of one of its functions, by name, and as the running
    // program, and follows the count of references taken on the way.
    HMODULE module = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                   reinterpret_cast<LPCWSTR>(&GetFileAttributesW), &module));
    wchar_t path[260];
    const DWORD length = GetModuleFileNameW(module, path, 260);
    // An assertion that stops the test, because path holds no defined text when the call fails.
    ASSERT_GT(length, 0u);
    const std::string file = platform::ToSystemPath(path);
    EXPECT_EQ("libplatform.so", std::filesystem::path(file).filename().string());
    EXPECT_TRUE(std::filesystem::path(file).is_absolute());

    // The same library by name, with a reference that FreeLibrary gives back.
    HMODULE byName = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(0, L"libplatform", &byName));
    EXPECT_EQ(module, byName);
    EXPECT_TRUE(FreeLibrary(byName));
    EXPECT_TRUE(FreeLibrary(module)); // the look-up by address took one as well
    // Two look-ups took two references and both are given back, so a third release has nothing
    // left to return and must fail.
    EXPECT_FALSE(FreeLibrary(byName));
    // Asking for a handle by name does not load a library, so one that is not loaded gives null.
    EXPECT_EQ(nullptr, GetModuleHandleW(L"libnot-loaded-here"));

    // The program itself.
    ASSERT_GT(GetModuleFileNameW(nullptr, path, 260), 0u);
    // /proc/self/exe is a link to the running program; canonical follows it to the real path. A
    // null module and the handle obtained for null must both name that file.
    EXPECT_EQ(std::filesystem::canonical("/proc/self/exe").string(), platform::ToSystemPath(path));
    ASSERT_GT(GetModuleFileNameW(GetModuleHandleW(nullptr), path, 260), 0u);
    EXPECT_EQ(std::filesystem::canonical("/proc/self/exe").string(), platform::ToSystemPath(path));

    // A cut name is terminated and reported.
    EXPECT_EQ(4u, GetModuleFileNameW(nullptr, path, 4));
    // Three characters and the terminator fill the four places, while the returned 4 is the buffer
    // size and not the length of the text.
    EXPECT_EQ(3u, std::wcslen(path));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    // A value that is no module handle gives length 0.
    EXPECT_EQ(0u, GetModuleFileNameW(reinterpret_cast<HMODULE>(0x10), path, 260));
}

TEST(LocalTime, TestSourceReplacesTheSystemTime)
{
    platform::LocalTime fixed{};
    fixed.time.wYear = 2011;
    fixed.time.wMonth = 3;
    fixed.time.wDay = 4;
    fixed.time.wMilliseconds = 89;
    fixed.utcOffsetMinutes = -330;
    // The lambda holds its own copy of fixed. The call returns the source it replaces, which is
    // put back below so that later tests see the system time again.
    auto previous = platform::SetLocalTimeSourceForTesting([fixed] { return fixed; });
    SYSTEMTIME time{};
    GetLocalTime(&time);
    EXPECT_EQ(2011, time.wYear);
    EXPECT_EQ(89, time.wMilliseconds);
    // The offset is carried through with its sign: -330 is a local time five and a half hours
    // behind UTC.
    EXPECT_EQ(-330, platform::GetLocalTimeWithOffset().utcOffsetMinutes);
    platform::SetLocalTimeSourceForTesting(previous);

    // The real clock cannot be compared with an exact value, so only plausible ranges are checked;
    // 14 hours, or 840 minutes, is the largest offset in use.
    const platform::LocalTime now = platform::GetLocalTimeWithOffset();
    EXPECT_GE(now.time.wYear, 2024);
    EXPECT_LT(now.time.wMilliseconds, 1000);
    EXPECT_LE(std::abs(now.utcOffsetMinutes), 14 * 60);
}

TEST(LocalTime, OffsetIsTheZoneOfTheSystem)
{
    struct Case {
        const char* zone;
        LONG offset;
    };
    // POSIX zone texts count hours west of Greenwich as positive, the reverse of the offset here:
    // "XYZ-5:30" lies east and gives 5 * 60 + 30 = 330, while "XYZ+3" gives -180.
    const Case cases[] = {{"XYZ-5:30", 330}, {"XYZ+3", -180}, {"UTC0", 0}};
    for (const Case& c : cases) {
        ScopedEnvironment zone("TZ", c.zone);
        // Makes the C library take up the changed TZ before the time is read.
        tzset();
        const platform::LocalTime local = platform::GetLocalTimeWithOffset();
        SYSTEMTIME utc{};
        GetSystemTime(&utc);
        EXPECT_EQ(c.offset, local.utcOffsetMinutes) << c.zone;
        // The local time is the UTC time moved by the offset (a minute may pass between the two).
        const int difference = ((local.time.wHour * 60 + local.time.wMinute) - (utc.wHour * 60 + utc.wMinute) -
                                static_cast<int>(c.offset) + 2 * 1440) %
                               1440;
        // Adding two days keeps the sum positive before the remainder. With offset 330, local
        // 01:30 and UTC 20:00, 90 - 1200 - 330 + 2880 = 1440, which leaves 0. Local time is read
        // first, so if UTC has moved on to 20:01 the result is 1439.
        EXPECT_TRUE(difference == 0 || difference == 1439) << c.zone << " " << difference;
    }
    // The last guard has restored TZ by now; this makes the C library follow it, so later tests
    // run in the original zone.
    tzset();
}

} // namespace
