// Registration and activation of classes in shared libraries, with the test DTM and client libraries.
#include "platform/com/Activation.h"
#include "platform/com/ComModule.h"
#include "platform/com/GlobalInterfaceTable.h"
#include "platform/fdt/FdtInterfaces.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Registry.h"
#include "tools/testdtm/TestLibrary.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

std::wstring Wide(const std::string& text)
{
    return platform::FromSystemPath(text);
}

// The default text of HKEY_CLASSES_ROOT\path, or "<none>".
std::wstring ClassesText(const std::wstring& path, const wchar_t* name = nullptr)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return L"<none>";
    wchar_t buffer[1024] = {};
    DWORD bytes = sizeof(buffer) - sizeof(wchar_t);
    DWORD type = 0;
    // A null name reads the key's default value, another one the named value, such as
    // ThreadingModel.
    const LONG error = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
    RegCloseKey(key);
    return error == ERROR_SUCCESS ? std::wstring(buffer) : L"<none>";
}

bool KeyExists(const std::wstring& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Whether the process still has the library mapped.
bool Mapped(const char* path)
{
    // RTLD_NOLOAD finds a library only if it is already loaded, but a hit adds a reference. The
    // dlclose gives it back; without it the check itself would keep the library mapped.
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// Loads the library just for one call, as a registration tool would. A library that cannot be
// loaded gives CO_E_DLLNOTFOUND, a missing entry point E_NOTIMPL.
HRESULT CallEntry(const char* library, const char* entry)
{
    HMODULE module = LoadLibraryW(Wide(library).c_str());
    if (!module)
        return CO_E_DLLNOTFOUND;
    auto function = reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(module, entry));
    const HRESULT hr = function ? function() : E_NOTIMPL;
    FreeLibrary(module);
    return hr;
}

// Gives each test a registry file of its own with both libraries registered, so tests may change
// or remove entries without affecting one another.
class ActivationTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time apart; a folder left by an
        // earlier process with the same id is removed first.
        m_folder = std::filesystem::temp_directory_path() / ("zelk-activation-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_folder);
        // Has to be set before the registrations below, which write to the registry this variable
        // points to.
        setenv(platform::kRegistryFileVariable, (m_folder / "registry").c_str(), 1);
        // S_OK and not S_FALSE: the thread must not be in an apartment already, or an earlier test
        // has left its CoInitialize unbalanced.
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        ASSERT_EQ(CallEntry(ZELK_TESTDTM_LIBRARY, "DllRegisterServer"), S_OK);
        ASSERT_EQ(CallEntry(ZELK_TESTCLIENT_LIBRARY, "DllRegisterServer"), S_OK);
    }
    void TearDown() override
    {
        // The tests hold their objects in local pointers, which are gone by now, so the libraries
        // can be unloaded before the apartment ends.
        CoFreeUnusedLibraries();
        CoUninitialize();
        unsetenv(platform::kRegistryFileVariable);
        std::filesystem::remove_all(m_folder);
    }

    // A failed creation is recorded but does not stop the test, so the caller has to check the
    // pointer.
    CComPtr<ITestLibrary> CreateClient()
    {
        CComPtr<ITestLibrary> client;
        EXPECT_EQ(CoCreateInstance(CLSID_TestClient, nullptr, CLSCTX_INPROC_SERVER, __uuidof(ITestLibrary),
                                   reinterpret_cast<void**>(&client)),
                  S_OK);
        return client;
    }

    std::filesystem::path m_folder;
};

TEST_F(ActivationTest, RegistrationWritesTheClassEntriesOnceAndUnregistrationKeepsTheCLSIDKey)
{
    const std::wstring clsid = L"CLSID\\" + platform::GuidToString(CLSID_TestDtm);
    // SetUp has registered the library once; the second run must succeed and leave the same
    // values.
    ASSERT_EQ(CallEntry(ZELK_TESTDTM_LIBRARY, "DllRegisterServer"), S_OK); // twice
    struct Expected {
        std::wstring key;
        const wchar_t* value;
        std::wstring text;
    } const expected[] = {
        {L"ZelkTest.TestDtm.1", nullptr, L"TestDtm Class"},
        {L"ZelkTest.TestDtm.1\\CLSID", nullptr, platform::GuidToString(CLSID_TestDtm)},
        {L"ZelkTest.TestDtm", nullptr, L"TestDtm Class"},
        {L"ZelkTest.TestDtm\\CLSID", nullptr, platform::GuidToString(CLSID_TestDtm)},
        {L"ZelkTest.TestDtm\\CurVer", nullptr, L"ZelkTest.TestDtm.1"},
        {clsid, nullptr, L"TestDtm Class"},
        {clsid + L"\\ProgID", nullptr, L"ZelkTest.TestDtm.1"},
        {clsid + L"\\VersionIndependentProgID", nullptr, L"ZelkTest.TestDtm"},
        {clsid + L"\\InprocServer32", nullptr, Wide(std::filesystem::canonical(ZELK_TESTDTM_LIBRARY).string())},
        {clsid + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
    };
    // Each entry is read back through a key opened anew. The narrow copy of the key only labels a
    // failure.
    for (const Expected& e : expected)
        EXPECT_EQ(ClassesText(e.key, e.value), e.text) << std::string(e.key.begin(), e.key.end());
    EXPECT_TRUE(KeyExists(clsid + L"\\Programmable"));

    // Removal takes the class's own keys with everything below them, but must leave the shared
    // CLSID parent and the client's entry there.
    ASSERT_EQ(CallEntry(ZELK_TESTDTM_LIBRARY, "DllUnregisterServer"), S_OK);
    EXPECT_FALSE(KeyExists(L"ZelkTest.TestDtm.1"));
    EXPECT_FALSE(KeyExists(L"ZelkTest.TestDtm"));
    EXPECT_FALSE(KeyExists(clsid));
    EXPECT_TRUE(KeyExists(L"CLSID"));
    EXPECT_TRUE(KeyExists(L"CLSID\\" + platform::GuidToString(CLSID_TestClient)));
    EXPECT_EQ(CallEntry(ZELK_TESTDTM_LIBRARY, "DllUnregisterServer"), S_OK); // nothing left to remove
}

TEST_F(ActivationTest, ProgIdsAreLookedUpInTheRegistryAndNeverTakenAsPaths)
{
    // The lookup ignores case. An unknown or empty ProgID, a file path and a path to a key below
    // CLSID all fail with the same error, though the library and that key exist under similar
    // names.
    struct Case {
        const wchar_t* progId;
        HRESULT result;
        CLSID clsid;
    } const cases[] = {
        {L"ZelkTest.TestDtm.1", S_OK, CLSID_TestDtm},
        {L"ZelkTest.TestDtm", S_OK, CLSID_TestDtm}, // through CurVer
        {L"zelktest.testdtm.1", S_OK, CLSID_TestDtm},
        {L"ZelkTest.Unknown.1", CO_E_CLASSSTRING, GUID_NULL},
        {L"", CO_E_CLASSSTRING, GUID_NULL},
        {L"../lib/libzelk_testdtm.so", CO_E_CLASSSTRING, GUID_NULL},
        {L"/tmp/libzelk_testdtm.so", CO_E_CLASSSTRING, GUID_NULL},
        {L"CLSID\\{6E0A2B71-5C3D-4F19-8B2E-3A4C5D6E7F01}", CO_E_CLASSSTRING, GUID_NULL},
    };
    for (const Case& c : cases) {
        // Preset to a different class, so the check below proves that a failed lookup overwrites
        // the result with GUID_NULL and does not merely leave it alone.
        CLSID clsid = CLSID_TestClient;
        EXPECT_EQ(CLSIDFromProgID(c.progId, &clsid), c.result) << std::wstring(c.progId).size();
        EXPECT_TRUE(IsEqualCLSID(clsid, c.clsid));
    }
    // The reverse lookup yields the versioned ProgID, and the caller frees the text with
    // CoTaskMemFree.
    LPOLESTR progId = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(CLSID_TestDtm, &progId), S_OK);
    EXPECT_STREQ(progId, L"ZelkTest.TestDtm.1");
    CoTaskMemFree(progId);
}

TEST_F(ActivationTest, ALibraryCreatesAClassOfAnotherByProgIdAndEachKeepsItsOwnProcessWideObjects)
{
    CComPtr<ITestLibrary> client = CreateClient();
    ASSERT_TRUE(client);
    CComPtr<IUnknown> created;
    _bstr_t progId(L"ZelkTest.TestDtm");
    // The client library calls CoCreateInstance here, so a class of one library is created by code
    // in another.
    ASSERT_EQ(client->CreateByProgId(progId, &created), S_OK);
    CComQIPtr<IDtm> dtm(created.p);
    CComQIPtr<ITestLibrary> dtmLibrary(created.p);
    ASSERT_TRUE(dtm && dtmLibrary);
    // The client and the DTM library; asking for further interfaces of the same object loads
    // nothing more.
    EXPECT_EQ(platform::LoadedLibraryCount(), 2u);

    CComPtr<IDispatch> dispatch;
    ASSERT_EQ(created->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    // IDispatch is answered by the object's IDtm branch, so both pointers are equal.
    EXPECT_EQ(static_cast<void*>(dispatch.p), static_cast<void*>(dtm.p));
    CComPtr<IUnknown> other;
    EXPECT_EQ(created->QueryInterface(IID_IFdtContainer, reinterpret_cast<void**>(&other)), E_NOINTERFACE);

    // Both libraries link the framework's id generator: each counts on its own.
    DWORD id = 0;
    // Five draws here against one from the client. If both generators start at the same value n,
    // the fifth id is n + 4 and the client's first is n, which gives id == clientId + 4. With one
    // shared generator the client would get the sixth id, and the check would fail.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(dtmLibrary->NextId(&id), S_OK);
    DWORD clientId = 0;
    ASSERT_EQ(client->NextId(&clientId), S_OK);
    EXPECT_EQ(id, clientId + 4);

    LONG locks = 0;
    ASSERT_EQ(dtmLibrary->ModuleLocks(&locks), S_OK);
    // The lock counts objects and not interface pointers: several pointers are held here, but
    // there is one DTM.
    EXPECT_EQ(locks, 1);
}

TEST_F(ActivationTest, AggregationWhereTheClassAllowsIt)
{
    // Refuses every interface and just counts references, so calls that reach the outer object are
    // easy to tell from those the inner one answers itself.
    struct Outer : IUnknown {
        HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG AddRef() override { return ++refs; }
        ULONG Release() override { return --refs; }
        ULONG refs = 1;
    } outer;
    CComPtr<IUnknown> inner;
    // An aggregated object must first be asked for IUnknown, because the outer object needs the
    // inner one's own, non-delegating IUnknown. Asking for IDtm directly is refused.
    EXPECT_EQ(CoCreateInstance(CLSID_TestDtm, &outer, CLSCTX_INPROC_SERVER, IID_IDtm, reinterpret_cast<void**>(&inner)),
              E_INVALIDARG);
    ASSERT_EQ(
        CoCreateInstance(CLSID_TestDtm, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&inner)),
        S_OK);
    IDtm* dtm = nullptr;
    ASSERT_EQ(inner->QueryInterface(IID_IDtm, reinterpret_cast<void**>(&dtm)), S_OK);
    // The query on the inner object raised the outer count from 1 to 2, and the Release below
    // takes it back to 1.
    EXPECT_EQ(outer.refs, 2u); // the interface counts on the outer object
    CComPtr<IUnknown> delegated;
    // The request is passed on to Outer, which answers E_NOINTERFACE even for IUnknown; an answer
    // from the inner object would have succeeded.
    EXPECT_EQ(dtm->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&delegated)), E_NOINTERFACE);
    dtm->Release();
    EXPECT_EQ(outer.refs, 1u);

    CComPtr<IUnknown> client;
    EXPECT_EQ(CoCreateInstance(CLSID_TestClient, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&client)),
              CLASS_E_NOAGGREGATION);
}

TEST_F(ActivationTest, CoFreeUnusedLibrariesUnloadsALibraryOnlyOnceItsObjectsAreReleased)
{
    CComPtr<IDtm> dtm;
    ASSERT_EQ(CoCreateInstance(CLSID_TestDtm, nullptr, CLSCTX_ALL, IID_IDtm, reinterpret_cast<void**>(&dtm)), S_OK);
    // A second, independent hold on the library: the object and the factory are released one after
    // the other to show that either is enough to keep it loaded.
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(CLSID_TestDtm, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    CoFreeUnusedLibraries();
    EXPECT_TRUE(Mapped(ZELK_TESTDTM_LIBRARY));
    dtm = nullptr;
    CoFreeUnusedLibraries();
    EXPECT_TRUE(Mapped(ZELK_TESTDTM_LIBRARY)); // the class factory holds it
    factory = nullptr;
    CoFreeUnusedLibraries();
    // Checked twice: the platform's own list must have dropped the library, and the loader must
    // have unmapped it.
    EXPECT_FALSE(platform::IsLibraryLoaded(Wide(std::filesystem::canonical(ZELK_TESTDTM_LIBRARY).string())));
    EXPECT_FALSE(Mapped(ZELK_TESTDTM_LIBRARY));

    // Loaded again on demand.
    ASSERT_EQ(CoCreateInstance(CLSID_TestDtm, nullptr, CLSCTX_ALL, IID_IDtm, reinterpret_cast<void**>(&dtm)), S_OK);
    EXPECT_TRUE(Mapped(ZELK_TESTDTM_LIBRARY));
}

// Classes whose registration names no usable library.
TEST_F(ActivationTest, ActivationFailsClearlyForBadRegistrations)
{
    const CLSID broken = platform::make_guid("6E0A2B71-5C3D-4F19-8B2E-3A4C5D6E7F99");
    const std::wstring key = L"CLSID\\" + platform::GuidToString(broken) + L"\\InprocServer32";
    // Writes the default value of the same key each time, so every call replaces the path of the
    // one before.
    auto registerPath = [&](const std::wstring& path) {
        HKEY created = nullptr;
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr),
            ERROR_SUCCESS);
        // The size is in bytes and includes the terminator: the 18 characters of
        // "libzelk_testdtm.so" are stored as 19.
        RegSetValueExW(created, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(created);
    };
    CComPtr<IUnknown> object;
    // Nothing is registered under this id yet, so the class itself is unknown; the cases below
    // have an entry and fail later, at the library.
    EXPECT_EQ(CoCreateInstance(broken, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
    registerPath(L"libzelk_testdtm.so"); // relative: never searched for
    EXPECT_EQ(CoCreateInstance(broken, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)),
              CO_E_DLLNOTFOUND);
    registerPath((m_folder / "missing.so").wstring());
    EXPECT_EQ(CoCreateInstance(broken, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)),
              CO_E_DLLNOTFOUND);
    Dl_info info{};
    // dladdr names the file that holds CoFreeUnusedLibraries: a real library that loads, so the
    // failure comes from the missing entry point and not from the path.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&CoFreeUnusedLibraries), &info), 0);
    registerPath(Wide(info.dli_fname)); // a library without DllGetClassObject
    EXPECT_EQ(CoCreateInstance(broken, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)),
              CO_E_ERRORINDLL);
    // A registered library asked for a class it does not serve.
    registerPath(Wide(std::filesystem::canonical(ZELK_TESTDTM_LIBRARY).string()));
    EXPECT_EQ(CoCreateInstance(broken, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)),
              CLASS_E_CLASSNOTAVAILABLE);
    // The class is registered for in-process use only, so a request for a local server finds no
    // registration.
    EXPECT_EQ(
        CoCreateInstance(CLSID_TestDtm, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
        REGDB_E_CLASSNOTREG);
    // None of the failed calls may have left a pointer behind.
    EXPECT_FALSE(object);
}

TEST_F(ActivationTest, TheGlobalInterfaceTableIsOneProcessWideClass)
{
    CComPtr<IGlobalInterfaceTable> a, b;
    ASSERT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, IID_IGlobalInterfaceTable,
                               reinterpret_cast<void**>(&a)),
              S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, IID_IGlobalInterfaceTable,
                               reinterpret_cast<void**>(&b)),
              S_OK);
    // One object for the whole process is what makes cookies portable: the test DTM creates the
    // table anew for each use and still finds entries made through an earlier pointer.
    EXPECT_EQ(a.p, b.p);
}

} // namespace
