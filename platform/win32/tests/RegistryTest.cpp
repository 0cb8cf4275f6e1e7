/*
 * Exercises the registry functions against a registry file that belongs to the running test. The
 * fixture points the environment variable naming that file into a temporary folder before a test
 * and restores it afterwards, so no stored keys pass from one test to the next. Its text helpers
 * wrap the raw value calls, and the tests use them to check storage, rereading after an outside
 * change, refused input, two processes writing at once and the removal of files left by dead
 * writers.
 */
#include "platform/win32/Registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

class RegistryTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() / ("zelk-registry-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_folder);
        // The text is copied because the setenv below may invalidate the pointer. m_had keeps a
        // variable that was unset apart from one that was set to an empty string.
        const char* old = std::getenv(platform::kRegistryFileVariable);
        m_had = old != nullptr;
        if (old)
            m_old = old;
        // The folder sub does not exist yet, so the first write has to create it.
        setenv(platform::kRegistryFileVariable, (m_folder / "sub" / "registry").c_str(), 1);
    }
    void TearDown() override
    {
        if (m_had)
            setenv(platform::kRegistryFileVariable, m_old.c_str(), 1);
        else
            unsetenv(platform::kRegistryFileVariable);
        std::filesystem::remove_all(m_folder);
    }

    // The byte count includes the terminator, as REG_SZ data should: a text of one character is
    // stored as two wchar_t.
    static LONG SetText(HKEY key, const wchar_t* name, const std::wstring& text)
    {
        return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    static std::wstring GetText(HKEY key, const wchar_t* name)
    {
        wchar_t buffer[260] = {};
        DWORD bytes = sizeof(buffer);
        DWORD type = 0;
        if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) != ERROR_SUCCESS)
            return L"<none>";
        return buffer;
    }

    std::filesystem::path m_folder;
    std::string m_old;
    bool m_had = false;
};

TEST_F(RegistryTest, KeysAndValuesAreStoredInTheFile)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    // One call creates each missing key along the path; the end of the test opens CLSID alone to
    // show that the parents exist too.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CLASSES_ROOT, L"CLSID\\{AB}\\InprocServer32", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, &disposition));
    EXPECT_EQ(REG_CREATED_NEW_KEY, disposition);
    ASSERT_EQ(ERROR_SUCCESS, SetText(key, nullptr, L"\\opt\\zelk\\libdtm.so"));
    // Tabs separate fields and line breaks separate records in the file, so this text survives
    // only if they are escaped on writing. The literal %41 must come back as typed and not as a
    // decoded character.
    ASSERT_EQ(ERROR_SUCCESS, SetText(key, L"ThreadingModel", L"Apartment\twith\ttabs\nand lines %41"));
    DWORD number = 42;
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, L"Count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4));
    RegCloseKey(key);
    EXPECT_TRUE(std::filesystem::exists(m_folder / "sub" / "registry"));

    // Names compare without case; the default value has no name.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CLASSES_ROOT, L"clsid\\{ab}\\inprocserver32", 0, KEY_READ, &key));
    EXPECT_EQ(L"\\opt\\zelk\\libdtm.so", GetText(key, nullptr));
    EXPECT_EQ(L"\\opt\\zelk\\libdtm.so", GetText(key, L""));
    EXPECT_EQ(L"Apartment\twith\ttabs\nand lines %41", GetText(key, L"threadingmodel"));
    DWORD type = 0;
    DWORD bytes = 0;
    // Without a data buffer the call reports only the type and the size, and succeeds although
    // bytes is 0 on entry.
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"Count", nullptr, &type, nullptr, &bytes));
    EXPECT_EQ(REG_DWORD, type);
    EXPECT_EQ(4u, bytes);
    BYTE small[2];
    bytes = 2;
    // A buffer that is too small fails, yet bytes changes from 2 to the 4 that are needed.
    EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExW(key, L"Count", nullptr, &type, small, &bytes));
    EXPECT_EQ(4u, bytes);
    EXPECT_EQ(L"<none>", GetText(key, L"Missing"));
    RegCloseKey(key);

    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID\\{CD}", 0, KEY_READ, &key));
    // Each root has its own keys: the path created under HKEY_CLASSES_ROOT is not found under
    // another root.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"CLSID\\{AB}", 0, KEY_READ, &key));
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID", 0, KEY_READ, &key));
    RegCloseKey(key);
}

TEST_F(RegistryTest, ChangesOfAnotherWriterAreReadAndTreesAreDeleted)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Zelk\\A", 0, nullptr, 0, KEY_WRITE, nullptr,
                                             &key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, SetText(key, L"v", L"1"));
    RegCloseKey(key);

    // Another process rewrites the file: its content is what counts.
    const std::filesystem::path file = m_folder / "sub" / "registry";
    std::ofstream(file, std::ios::trunc)
        << "K\tHKCU\\Software\nK\tHKCU\\Software\\Other\nV\tname\t1\t7800000000000000\n";
    // The rewrite may fall within the time resolution of the file system and leave the old
    // modification time in place. Moving it two seconds ahead makes the change visible to a reader
    // that compares times.
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(2));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Zelk\\A", 0, KEY_READ, &key));
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Other", 0, KEY_READ, &key));
    EXPECT_EQ(L"x", GetText(key, L"NAME"));
    RegCloseKey(key);

    EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeW(HKEY_CURRENT_USER, L"Software"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Other", 0, KEY_READ, &key));
    // The first call removed Software itself and not only the keys below it, so a second one finds
    // nothing.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteTreeW(HKEY_CURRENT_USER, L"Software"));
    // Without a subkey the call would mean everything under the root, which is refused.
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteTreeW(HKEY_CURRENT_USER, nullptr));
}

TEST_F(RegistryTest, BadNamesAndHandlesAreRefused)
{
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegOpenKeyExW(nullptr, L"CLSID", 0, KEY_READ, &key));
    // The name has an empty part between its two backslashes, and that is reported with the same
    // code as a bad handle.
    EXPECT_EQ(ERROR_INVALID_HANDLE,
              RegCreateKeyExW(HKEY_CLASSES_ROOT, L"a\\\\b", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID", 0, KEY_READ, nullptr));
    // A value needs a key that was opened or created; a root itself does not take one.
    EXPECT_EQ(ERROR_INVALID_HANDLE, SetText(HKEY_CLASSES_ROOT, L"v", L"x"));
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(nullptr));
}

// Two processes register keys into one registry file at the same time: no change is lost.
TEST_F(RegistryTest, ChangesOfTwoProcessesAtOnceAreAllKept)
{
    // This style starts the test program anew for the child instead of going on from a bare fork.
    // That matters because parentWriter is already running: a fork copies only the calling thread,
    // along with any lock another thread holds at that moment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The second process runs this test again from its start and takes the parent's file.
    const char* const sharedVariable = "ZELK_TEST_SHARED_REGISTRY";
    // Only the parent sets this variable, so finding it marks the child. The child's SetUp has
    // already chosen a file under its own process id, which must be replaced before the first
    // registry call.
    const bool child = std::getenv(sharedVariable) != nullptr;
    if (child)
        setenv(platform::kRegistryFileVariable, std::getenv(sharedVariable), 1);
    else
        setenv(sharedVariable, std::getenv(platform::kRegistryFileVariable), 1);
    constexpr int kChildKeys = 40;

    // Each key takes two writes, the key and then its value, so a lost change can hit either one.
    // The value repeats the name, which lets the check below recognise it.
    auto createKey = [](const std::wstring& name) {
        HKEY key = nullptr;
        LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, (L"Software\\Zelk\\" + name).c_str(), 0, nullptr, 0,
                                      KEY_ALL_ACCESS, nullptr, &key, nullptr);
        if (result == ERROR_SUCCESS) {
            result = SetText(key, L"v", name);
            RegCloseKey(key);
        }
        return result;
    };
    std::atomic<bool> stop{false};
    std::atomic<int> parentKeys{0};
    std::thread parentWriter;
    if (!child)
        parentWriter = std::thread([&] {
            // Writes at most P0 to P149, and fewer if the child finishes sooner. The count also
            // grows when a creation fails, so such a key is looked for below and reported missing.
            while (!stop && parentKeys < 150) {
                EXPECT_EQ(ERROR_SUCCESS, createKey(L"P" + std::to_wstring(parentKeys.load())));
                ++parentKeys;
            }
        });
    // Only the child runs this block. It leaves through _Exit, with 3 at the first failure and 0
    // after all 40 keys, so neither TearDown nor exit handlers run there.
    EXPECT_EXIT(
        {
            for (int i = 0; i < kChildKeys; ++i)
                if (createKey(L"C" + std::to_wstring(i)) != ERROR_SUCCESS)
                    std::_Exit(3);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
    // The writer must be joined before the counting below, as parentKeys is final only then.
    stop = true;
    if (parentWriter.joinable())
        parentWriter.join();
    // If it stayed set, a repeated run in this process would take itself for the child.
    unsetenv(sharedVariable);

    auto present = [](const std::wstring& name) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, (L"Software\\Zelk\\" + name).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        const bool same = GetText(key, L"v") == name;
        RegCloseKey(key);
        return same;
    };
    int missing = 0;
    for (int i = 0; i < kChildKeys; ++i)
        missing += present(L"C" + std::to_wstring(i)) ? 0 : 1;
    for (int i = 0; i < parentKeys; ++i)
        missing += present(L"P" + std::to_wstring(i)) ? 0 : 1;
    EXPECT_EQ(0, missing) << parentKeys.load() << " keys of this process";
}

TEST_F(RegistryTest, TemporaryFilesOfDeadWritersAreRemovedByTheNextWriter)
{
    // A writer that died before its rename: its process id names no process any more.
    const pid_t dead = fork();
    ASSERT_GE(dead, 0);
    if (dead == 0)
        _exit(0);
    // Until it is waited for, an ended child keeps its process id, and the id would still seem to
    // be in use.
    ASSERT_EQ(dead, waitpid(dead, nullptr, 0));
    const std::filesystem::path folder = m_folder / "sub";
    std::filesystem::create_directories(folder);
    const std::filesystem::path deadFile = folder / ("registry.tmp." + std::to_string(dead));
    // The parent process is alive and is not the writer under test.
    const std::filesystem::path livingFile = folder / ("registry.tmp." + std::to_string(getppid()));
    const std::filesystem::path otherFile = folder / ("other.tmp." + std::to_string(dead));
    for (const auto& path : {deadFile, livingFile, otherFile})
        std::ofstream(path) << "K\tHKCU\\Half";

    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Zelk", 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, SetText(key, L"v", L"kept"));
    RegCloseKey(key);

    EXPECT_FALSE(std::filesystem::exists(deadFile));
    EXPECT_TRUE(std::filesystem::exists(livingFile)); // a living writer may still rename it
    EXPECT_TRUE(std::filesystem::exists(otherFile));  // not a temporary file of this registry
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Zelk", 0, KEY_READ, &key));
    EXPECT_EQ(L"kept", GetText(key, L"v"));
    RegCloseKey(key);
}

} // namespace
