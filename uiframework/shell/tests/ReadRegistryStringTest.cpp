// Reading a text value of the registry into the controls' fixed buffer.
#include "uiframework/shell/UIHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Gives each test a key of its own in a registry file under a temporary folder named after the
// process id, so that test processes running side by side don't share a file.
class ReadRegistryStringTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() / ("zelk-shell-registry-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_folder);
        // The old value is copied before setenv replaces it, since the pointer from getenv may not
        // survive that. m_had tells an unset variable from one set to an empty text, so that
        // TearDown can restore either.
        if (const char* old = std::getenv(platform::kRegistryFileVariable)) {
            m_had = true;
            m_old = old;
        }
        setenv(platform::kRegistryFileVariable, (m_folder / "registry").c_str(), 1);
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override
    {
        // The key is closed and its tree deleted while the variable still names the test's file;
        // the old value comes back only after that.
        RegCloseKey(m_key);
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ZelkShellTest");
        if (m_had)
            setenv(platform::kRegistryFileVariable, m_old.c_str(), 1);
        else
            unsetenv(platform::kRegistryFileVariable);
        std::filesystem::remove_all(m_folder);
    }
    // Stores exactly the bytes given and adds no terminator, which lets a test write malformed
    // values. A failed ASSERT here leaves this helper, not the calling test.
    void SetRaw(const wchar_t* name, DWORD type, const void* data, DWORD bytes)
    {
        ASSERT_EQ(RegSetValueExW(m_key, name, 0, type, static_cast<const BYTE*>(data), bytes), ERROR_SUCCESS);
    }
    void SetText(const wchar_t* name, const std::wstring& text)
    {
        // The size is in bytes and includes the terminator: "abc" is stored as 4 * sizeof(wchar_t)
        // bytes.
        SetRaw(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }

    static constexpr const wchar_t* kKey = L"SOFTWARE\\ZelkShellTest\\Internet Explorer";
    HKEY m_key = nullptr;

private:
    std::filesystem::path m_folder;
    bool m_had = false;
    std::string m_old;
};

TEST_F(ReadRegistryStringTest, TextsThatFitAreReadOthersGiveNothing)
{
    SetText(L"Version", L"6.0.2900.2180");
    // These two values sit on either side of the limit: 254 characters and a terminator take 255
    // places and are read, while 255 characters and a terminator take 256 and give an empty text,
    // not a shortened one.
    SetText(L"Longest", std::wstring(254, L'x'));
    SetText(L"TooLong", std::wstring(255, L'y'));
    const DWORD number = 5;
    SetRaw(L"Number", REG_DWORD, &number, sizeof(number));

    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kKey, L"Version"), _bstr_t(L"6.0.2900.2180"));
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kKey, L"Longest").length(), 254u);
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kKey, L"TooLong"), _bstr_t(L""));
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kKey, L"Number"), _bstr_t(L"")) << "not a text";
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kKey, L"Missing"), _bstr_t(L""));
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ZelkShellTest\\None", L"Version"), _bstr_t(L""));
}

TEST_F(ReadRegistryStringTest, AValueWithoutTerminatorIsReadNoFurtherThanItsBytes)
{
    // Three characters stored without their terminator: nothing behind them is read.
    const wchar_t text[3] = {L'5', L'.', L'5'};
    SetRaw(L"Unterminated", REG_SZ, text, sizeof(text));
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kKey, L"Unterminated"), _bstr_t(L"5.5"));
}

} // namespace
