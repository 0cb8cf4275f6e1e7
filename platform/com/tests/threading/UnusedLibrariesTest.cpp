// Freeing the unused libraries of activation while a library's own threads still run: a library
// that answers DllCanUnloadNow with S_OK stays loaded as long as a thread started from its code
// runs, and goes with the first attempt after its last thread has ended.
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/Threads.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr CLSID kThreadLibraryClass = platform::make_guid("5B0F2E41-7C3A-4D8E-9F16-2A4B6C8D0E13");

// Whether the process still has the library mapped.
bool Mapped(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

class UnusedLibrariesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() / ("zelk-unused-libraries-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        setenv(platform::kRegistryFileVariable, (m_folder / "registry").c_str(), 1);
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        // The class names the library by its full path, as registration writes it.
        m_path = std::filesystem::canonical(ZELK_COM_THREAD_LIBRARY).string();
        const std::wstring key = L"CLSID\\" + platform::GuidToString(kThreadLibraryClass) + L"\\InprocServer32";
        HKEY created = nullptr;
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr),
            ERROR_SUCCESS);
        const std::wstring path = platform::FromSystemPath(m_path);
        ASSERT_EQ(RegSetValueExW(created, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                 static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        RegCloseKey(created);
    }
    void TearDown() override
    {
        CoFreeUnusedLibraries();
        CoUninitialize();
        unsetenv(platform::kRegistryFileVariable);
        std::filesystem::remove_all(m_folder);
    }

    // Activation loads the library; it serves no class.
    void LoadThroughActivation()
    {
        void* factory = nullptr;
        EXPECT_EQ(CoGetClassObject(kThreadLibraryClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &factory),
                  CLASS_E_CLASSNOTAVAILABLE);
        EXPECT_TRUE(Loaded());
    }
    // A thread of the library's code, running until its event is set.
    HANDLE StartLibraryThread(HANDLE end)
    {
        void* handle = dlopen(m_path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(handle, nullptr);
        if (!handle)
            return nullptr;
        auto start = reinterpret_cast<HANDLE (*)(HANDLE)>(dlsym(handle, "StartLibraryThread"));
        HANDLE thread = start ? start(end) : nullptr;
        dlclose(handle); // the thread holds no reference of its own
        return thread;
    }
    bool Loaded() const { return platform::IsLibraryLoaded(platform::FromSystemPath(m_path)); }

    std::filesystem::path m_folder;
    std::string m_path;
};

TEST_F(UnusedLibrariesTest, ALibraryStaysWhileAThreadOfItsCodeRunsAndGoesAfterTheLast)
{
    LoadThroughActivation();
    void* module = nullptr;
    {
        void* handle = dlopen(m_path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(handle, nullptr);
        Dl_info info{};
        ASSERT_NE(dladdr(dlsym(handle, "StartLibraryThread"), &info), 0);
        module = info.dli_fbase;
        dlclose(handle);
    }
    std::vector<HANDLE> ends;
    std::vector<HANDLE> threads;
    for (int i = 0; i < 2; ++i) {
        ends.push_back(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        threads.push_back(StartLibraryThread(ends.back()));
        ASSERT_NE(threads.back(), nullptr);
    }
    EXPECT_EQ(platform::ThreadsRunningIn(module), 2u);

    // The library says it can go, but its threads run its code.
    CoFreeUnusedLibraries();
    EXPECT_TRUE(Loaded());
    EXPECT_TRUE(Mapped(m_path));

    SetEvent(ends[0]);
    EXPECT_EQ(WaitForSingleObject(threads[0], 10000), WAIT_OBJECT_0);
    CoFreeUnusedLibraries();
    EXPECT_TRUE(Loaded()) << "one thread still runs";
    EXPECT_TRUE(Mapped(m_path));

    SetEvent(ends[1]);
    EXPECT_EQ(WaitForSingleObject(threads[1], 10000), WAIT_OBJECT_0);
    EXPECT_EQ(platform::ThreadsRunningIn(module), 0u);
    CoFreeUnusedLibraries();
    EXPECT_FALSE(Loaded());
    EXPECT_FALSE(Mapped(m_path));
    for (HANDLE handle : threads)
        CloseHandle(handle);
    for (HANDLE handle : ends)
        CloseHandle(handle);
}

TEST_F(UnusedLibrariesTest, ThreadsOfOtherCodeDoNotHoldTheLibrary)
{
    LoadThroughActivation();
    HANDLE end = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A thread of the test's own code.
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(
        nullptr, 0, [](void* event) -> unsigned { return WaitForSingleObject(static_cast<HANDLE>(event), INFINITE); },
        end, 0, nullptr));
    ASSERT_NE(thread, nullptr);
    CoFreeUnusedLibraries();
    EXPECT_FALSE(Loaded());
    EXPECT_FALSE(Mapped(m_path));
    SetEvent(end);
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    CloseHandle(thread);
    CloseHandle(end);
}

} // namespace
