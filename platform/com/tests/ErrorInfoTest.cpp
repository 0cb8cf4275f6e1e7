/*
 * Tests the COM error object kept per thread, the _com_error exceptions that carry such objects,
 * and the lookup of a class's ProgID in the registry. MakeErrorInfo builds the error objects,
 * which go either into the thread's slot or straight into a _com_error. Reading the slot empties
 * it, and an object left there could reach a later test on the same thread. The ProgID test works
 * on a registry file of its own, selected through an environment variable.
 */
#include "platform/com/ErrorInfo.h"
#include "platform/com/ComError.h"
#include "platform/com/ProgId.h"
#include "platform/com/Text.h"
#include "platform/win32/Registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace {
// Fills the object through ICreateErrorInfo and then asks the same object for IErrorInfo, the
// interface that readers use.
CComPtr<IErrorInfo> MakeErrorInfo(const wchar_t* description, const wchar_t* source)
{
    CComPtr<ICreateErrorInfo> create;
    EXPECT_EQ(CreateErrorInfo(&create), S_OK);
    create->SetDescription(const_cast<LPOLESTR>(description));
    create->SetSource(const_cast<LPOLESTR>(source));
    create->SetGUID(IID_IErrorInfo);
    CComQIPtr<IErrorInfo> info(create.p);
    EXPECT_TRUE(info != nullptr);
    return info;
}
} // namespace

TEST(ErrorInfo, ThreadErrorInfoIsHandedOverOnce)
{
    CComPtr<IErrorInfo> info = MakeErrorInfo(L"broken", L"Zelk.Source");
    ASSERT_EQ(SetErrorInfo(0, info), S_OK);
    CComPtr<IErrorInfo> got;
    ASSERT_EQ(GetErrorInfo(0, &got), S_OK);
    // The very object that was set comes back, not a copy.
    EXPECT_EQ(got.p, info.p);
    CComBSTR description;
    got->GetDescription(&description);
    EXPECT_EQ(description, L"broken");
    GUID guid{};
    got->GetGUID(&guid);
    EXPECT_EQ(guid, IID_IErrorInfo);
    CComPtr<IErrorInfo> again;
    // The first read emptied the slot, so this one reports S_FALSE and gives no object.
    EXPECT_EQ(GetErrorInfo(0, &again), S_FALSE);
    EXPECT_TRUE(again == nullptr);
}

TEST(ErrorInfo, IsPerThread)
{
    ASSERT_EQ(SetErrorInfo(0, MakeErrorInfo(L"here", L"")), S_OK);
    // Starts as S_OK so that S_FALSE can only come from the other thread's call; the join makes
    // the result safe to read.
    HRESULT other = S_OK;
    std::thread([&other] {
        CComPtr<IErrorInfo> got;
        other = GetErrorInfo(0, &got);
    }).join();
    EXPECT_EQ(other, S_FALSE);
    CComPtr<IErrorInfo> got;
    EXPECT_EQ(GetErrorInfo(0, &got), S_OK);
    EXPECT_EQ(SetErrorInfo(0, nullptr), S_OK);
}

TEST(ComError, CarriesDescriptionSourceAndMessage)
{
    // Detach gives up the reference, which the error object takes over and releases.
    const _com_error error(E_INVALIDARG, MakeErrorInfo(L"bad value", L"Zelk.Source").Detach());
    EXPECT_EQ(error.Error(), E_INVALIDARG);
    EXPECT_EQ(error.Description(), _bstr_t(L"bad value"));
    EXPECT_EQ(error.Source(), _bstr_t(L"Zelk.Source"));
    EXPECT_STREQ(error.ErrorMessage(), L"The parameter is incorrect.");
    const _com_error copy(error);
    CComPtr<IErrorInfo> info;
    // ErrorInfo() returns a reference that belongs to the caller, so Attach takes it without
    // adding another.
    info.Attach(copy.ErrorInfo());
    EXPECT_TRUE(info != nullptr);
}

TEST(ComError, StandardMessages)
{
    struct Case {
        HRESULT hr;
        const wchar_t* message;
    };
    // Codes above 0x80040200 are numbered by their distance from it: 0x80040249 is 0x49 higher,
    // which is 73, and 0x8004FFFF gives 65535 - 512 = 65023. The base itself has no number and
    // falls to the unknown form, with all eight hex digits.
    const Case cases[] = {
        {E_FAIL, L"Unspecified error"},
        {hresult(0x80040201u), L"IDispatch error #1"},
        {hresult(0x80040249u), L"IDispatch error #73"},
        {hresult(0x8004FFFFu), L"IDispatch error #65023"},
        {hresult(0x80040200u), L"Unknown error 0x80040200"},
        {hresult(0x8123ABCDu), L"Unknown error 0x8123ABCD"},
    };
    for (const Case& c : cases) {
        const _com_error error(c.hr);
        EXPECT_STREQ(error.ErrorMessage(), c.message);
        // Without an error object the texts are empty, not an error.
        EXPECT_EQ(error.Description(), _bstr_t());
        EXPECT_EQ(error.Source().length(), 0u);
    }
}

TEST(ComError, IssueErrorThrowsWithThreadErrorInfo)
{
    try {
        _com_issue_error(E_POINTER);
        // Reached only if nothing was thrown.
        FAIL();
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_POINTER);
    }
    SetErrorInfo(0, MakeErrorInfo(L"from thread", L""));
    try {
        // No object is passed, yet the description must come from the thread's slot.
        _com_issue_errorex(E_FAIL, nullptr, IID_IUnknown);
        FAIL();
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Description(), _bstr_t(L"from thread"));
    }
}

namespace {
// Points the registry at an empty file of its own for the test's lifetime.
class TemporaryRegistry {
public:
    TemporaryRegistry()
    {
        // The process id keeps test processes that run at the same time apart.
        folder_ = std::filesystem::temp_directory_path() / ("zelk-progid-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder_);
        // Copied before setenv, which may invalidate the pointer from getenv.
        if (const char* old = std::getenv(platform::kRegistryFileVariable))
            old_ = old;
        setenv(platform::kRegistryFileVariable, (folder_ / "registry").c_str(), 1);
    }
    ~TemporaryRegistry()
    {
        // A variable that was not set before is removed again, not left as an empty text.
        if (old_)
            setenv(platform::kRegistryFileVariable, old_->c_str(), 1);
        else
            unsetenv(platform::kRegistryFileVariable);
        std::filesystem::remove_all(folder_);
    }
    // A copy would restore the variable and delete the folder a second time.
    TemporaryRegistry(const TemporaryRegistry&) = delete;
    TemporaryRegistry& operator=(const TemporaryRegistry&) = delete;

private:
    std::filesystem::path folder_;
    std::optional<std::string> old_;
};

// Writes a key's unnamed value, creating the key if needed. The byte count includes the
// terminator: "Zelk.Test.1" has 11 characters and is stored as 12.
void SetDefaultText(const std::wstring& path, const std::wstring& text)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
}
} // namespace

TEST(ProgId, ComesFromTheClassRegistration)
{
    // Must come before the first write, which would otherwise go to the registry file in use
    // outside the test.
    TemporaryRegistry registry;
    const CLSID registered = platform::make_guid("1A2B3C4D-0000-4000-8000-00AA00BB00CC");
    const CLSID withoutProgId = platform::make_guid("1A2B3C4D-0000-4000-8000-00AA00BB00CD");
    const CLSID unknown = platform::make_guid("1A2B3C4D-0000-4000-8000-00AA00BB00CE");
    SetDefaultText(L"CLSID\\{1A2B3C4D-0000-4000-8000-00AA00BB00CC}\\ProgID", L"Zelk.Test.1");
    // This class is registered but has no ProgID key, which must give the same error as an unknown
    // class.
    SetDefaultText(L"CLSID\\{1A2B3C4D-0000-4000-8000-00AA00BB00CD}\\InprocServer32", L"libtest.so");

    LPOLESTR progId = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(registered, &progId), S_OK);
    ASSERT_NE(progId, nullptr);
    EXPECT_STREQ(progId, L"Zelk.Test.1");
    // The text was allocated for the caller, who frees it.
    CoTaskMemFree(progId);

    for (const CLSID& clsid : {withoutProgId, unknown, GUID_NULL}) {
        // A pointer that is not null shows that a failed call resets it.
        progId = reinterpret_cast<LPOLESTR>(1);
        EXPECT_EQ(ProgIDFromCLSID(clsid, &progId), REGDB_E_CLASSNOTREG)
            << platform::ToUtf8(platform::GuidToString(clsid));
        EXPECT_EQ(progId, nullptr);
    }
    EXPECT_EQ(ProgIDFromCLSID(registered, nullptr), E_INVALIDARG);
}
