// The registration of the five control libraries in the platform's registry, against texts written
// by hand; the AppID the four parameter controls share; creation by ProgID and the unload test.
#include "controls/module/ControlLibrary.h"
#include "controls/tests/ControlLibraryTestSupport.h"
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Module.h"
#include "tools/testframe/RegistryText.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

using namespace libtest;

namespace {

// Runs the register and unregister entries of the control libraries against a registry file
// private to each test, and compares what they write with golden texts. The fixture redirects the
// platform's registry to that file before a test body runs and puts the old setting back
// afterwards, so lookups by ProgID see just what the test registered. The later tests register
// first, then create objects by class and follow DllCanUnloadNow as references come and go. They
// end by asking the loader whether the library has really left the process.
constexpr const wchar_t* kLibraries[] = {L"About", L"Online", L"Observe", L"Simulation", L"Diagnosis"};
constexpr wchar_t kAppIdKey[] = L"AppID\\{E834E498-D23B-411F-9212-6D4837D4CA79}";

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The registry's text of a value: UTF-32 code units as hexadecimal bytes, with the terminator.
std::wstring DecodeValue(const std::string& hex)
{
    std::wstring text;
    // Eight digits make one character, and an incomplete group at the end is ignored.
    for (std::size_t at = 0; at + 8 <= hex.size(); at += 8) {
        unsigned bytes[4] = {};
        for (int i = 0; i < 4; ++i)
            bytes[i] = std::stoul(hex.substr(at + 2 * i, 2), nullptr, 16);
        // The lowest byte comes first: "41000000" gives the bytes 0x41, 0, 0, 0 and so the letter
        // A.
        const wchar_t c = static_cast<wchar_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24);
        // Zero units are dropped wherever they stand, which removes the terminator from the text.
        if (c)
            text += c;
    }
    return text;
}

// A registry file as lines "K path" and "V name = text", the library's path as %MODULE%.
std::string Readable(const std::filesystem::path& registry, const std::filesystem::path& library)
{
    // The path is turned to backslashes because the stored values are searched for it in that
    // form. Replacing it makes the result independent of where the library was built.
    std::wstring module = platform::FromSystemPath(library.string());
    for (wchar_t& c : module)
        if (c == L'/')
            c = L'\\';
    std::istringstream in(ReadText(registry));
    std::string out;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        // An empty field in the middle is kept, but one after the last tab is not: a V line that
        // ends in a tab after its third field yields three fields and is printed as a "?" line.
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        if (fields.size() >= 2 && fields[0] == "K") {
            out += "K " + fields[1] + "\n";
        } else if (fields.size() == 4 && fields[0] == "V") {
            // The third field is not printed, so a golden text does not show a change in it.
            std::wstring text = DecodeValue(fields[3]);
            for (std::size_t at = text.find(module); at != std::wstring::npos; at = text.find(module))
                text.replace(at, module.size(), L"%MODULE%");
            out += "V " + fields[1] + " = " + std::string(_bstr_t(text.c_str()).utf8()) + "\n";
        } else {
            // A line of another shape stays visible, so that it makes the golden comparison fail
            // instead of vanishing.
            out += "? " + line + "\n";
        }
    }
    return out;
}

// Loads the library just for the one call and gives its reference back before returning. Both
// entries take no arguments and return an HRESULT, so one function type serves them. A missing
// library and a missing entry give the same CO_E_DLLNOTFOUND.
HRESULT Call(const std::filesystem::path& library, const char* entry)
{
    HMODULE module = LoadLibraryW(platform::FromSystemPath(library.string()).c_str());
    auto function = module ? reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(module, entry)) : nullptr;
    const HRESULT hr = function ? function() : CO_E_DLLNOTFOUND;
    if (module)
        FreeLibrary(module);
    return hr;
}

// A registry file of the test's own while it runs.
class RegistrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep tests that run at the same time from sharing a
        // file.
        m_registry =
            std::filesystem::temp_directory_path() / ("zelk-controls-registry-" + std::to_string(getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove(m_registry);
        // The old value is copied before setenv, which may invalidate the pointer that getenv
        // returned.
        const char* previous = std::getenv(platform::kRegistryFileVariable);
        if (previous)
            m_previous = previous;
        m_hadPrevious = previous != nullptr;
        setenv(platform::kRegistryFileVariable, m_registry.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_hadPrevious)
            setenv(platform::kRegistryFileVariable, m_previous.c_str(), 1);
        else
            unsetenv(platform::kRegistryFileVariable);
        std::filesystem::remove(m_registry);
    }

    std::filesystem::path m_registry;
    std::string m_previous;
    // Tells a variable that was not set from one set to an empty text, so that TearDown restores
    // either state exactly.
    bool m_hadPrevious = false;
};

} // namespace

TEST_F(RegistrationTest, EachLibraryRegistersItsGoldenKeysAndUnregistersThemAll)
{
    for (const wchar_t* name : kLibraries) {
        SCOPED_TRACE(_bstr_t(name).utf8());
        // Each library starts from an empty registry, so its golden text holds its own keys and
        // none of the library before it.
        std::filesystem::remove(m_registry);
        const std::filesystem::path library = ControlLibraryFile(name);
        ASSERT_FALSE(library.empty());
        ASSERT_EQ(Call(library, "DllRegisterServer"), S_OK);
        const std::filesystem::path golden = std::filesystem::path(ZELK_CONTROLS_SOURCE) / "tests" / "data" /
                                             "registry" / (_bstr_t(name).utf8() + ".txt");
        EXPECT_EQ(Readable(m_registry, library), ReadText(golden));
        ASSERT_EQ(Call(library, "DllUnregisterServer"), S_OK);
        // Only the roots that no class owns stay.
        EXPECT_FALSE(testframe::ClassesKeyExists(std::wstring(L"ZELK_HART_PELTO_") + name + L".UICtrl"));
        EXPECT_FALSE(testframe::ClassesKeyExists(std::wstring(L"ZELK_HART_PELTO_") + name + L".UICtrl.1"));
        EXPECT_FALSE(testframe::ClassesKeyExists(kAppIdKey));
        const std::string left = Readable(m_registry, library);
        // A brace would betray a remaining GUID, as a key or in a value, including those that the
        // checks by name above do not cover.
        EXPECT_EQ(left.find("{"), std::string::npos) << left;
    }
}

TEST_F(RegistrationTest, TheSharedAppIdStaysUntilTheLastOfTheFourParameterControlsGoes)
{
    // Online and Observe name the shared AppID, About does not. Removing Online leaves one user,
    // removing About changes nothing, and removing Observe takes the last one away.
    for (const wchar_t* name : {L"Online", L"Observe", L"About"})
        ASSERT_EQ(Call(ControlLibraryFile(name), "DllRegisterServer"), S_OK);
    EXPECT_EQ(testframe::ClassesText(L"CLSID\\{311361AF-206B-4B6E-9FFA-B066B6506066}", L"AppID"),
              L"{E834E498-D23B-411F-9212-6D4837D4CA79}");
    EXPECT_EQ(testframe::ClassesText(L"CLSID\\{8118CAB3-D850-4C2F-B075-39D5BD3235AC}", L"AppID"), L"<none>");
    ASSERT_EQ(Call(ControlLibraryFile(L"Online"), "DllUnregisterServer"), S_OK);
    EXPECT_TRUE(testframe::ClassesKeyExists(kAppIdKey)) << "the observe control still names it";
    ASSERT_EQ(Call(ControlLibraryFile(L"About"), "DllUnregisterServer"), S_OK);
    EXPECT_TRUE(testframe::ClassesKeyExists(kAppIdKey));
    ASSERT_EQ(Call(ControlLibraryFile(L"Observe"), "DllUnregisterServer"), S_OK);
    EXPECT_FALSE(testframe::ClassesKeyExists(kAppIdKey)) << "none of the four names it any more";
}

TEST_F(RegistrationTest, EachControlIsMadeByBothProgIdsAndItsLibraryUnloadsOnlyWhenNoControlLives)
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    for (const wchar_t* name : kLibraries)
        ASSERT_EQ(Call(ControlLibraryFile(name), "DllRegisterServer"), S_OK);
    for (const wchar_t* name : kLibraries) {
        SCOPED_TRACE(_bstr_t(name).utf8());
        const std::wstring progId = std::wstring(L"ZELK_HART_PELTO_") + name + L".UICtrl";
        // The second round shows that the library works again after it was unloaded.
        for (int round = 0; round < 2; ++round) {
            CLSID independent{}, versioned{};
            ASSERT_EQ(CLSIDFromProgID(progId.c_str(), &independent), S_OK);
            ASSERT_EQ(CLSIDFromProgID((progId + L".1").c_str(), &versioned), S_OK);
            EXPECT_TRUE(IsEqualCLSID(independent, versioned));
            CComPtr<IUnknown> control;
            ASSERT_EQ(CoCreateInstance(independent, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                       reinterpret_cast<void**>(&control)),
                      S_OK);
            // The query adds a second reference to the same control, so both pointers must be
            // released before the library can report that it is free.
            CComQIPtr<IDtmActiveXControl> fdtControl(control);
            EXPECT_TRUE(fdtControl);
            // The library is already loaded by the creation; this adds a reference of the test's
            // own, which keeps the canUnload pointer valid after the control is gone.
            HMODULE module = LoadLibraryW(platform::FromSystemPath(ControlLibraryFile(name).string()).c_str());
            ASSERT_TRUE(module);
            auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module, "DllCanUnloadNow"));
            ASSERT_TRUE(canUnload);
            EXPECT_EQ(canUnload(), S_FALSE) << "a control lives";
            fdtControl.Release();
            control.Release();
            EXPECT_EQ(canUnload(), S_OK);
            // The test's own reference must go before the next call, or the library would stay
            // loaded however free it is.
            FreeLibrary(module);
            // The library unloads and opens again in the next round.
            CoFreeUnusedLibraries();
            // RTLD_NOLOAD loads nothing and returns a handle only for a library still in the
            // process, so null proves that it is gone.
            EXPECT_EQ(dlopen(ControlLibraryFile(name).c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "unloaded";
        }
    }
    CoUninitialize();
}

TEST_F(RegistrationTest, AClassObjectAndAServerLockEachKeepTheLibraryLoaded)
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    for (const wchar_t* name : kLibraries) {
        SCOPED_TRACE(_bstr_t(name).utf8());
        ASSERT_EQ(Call(ControlLibraryFile(name), "DllRegisterServer"), S_OK);
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID((std::wstring(L"ZELK_HART_PELTO_") + name + L".UICtrl").c_str(), &clsid), S_OK);
        HMODULE module = LoadLibraryW(platform::FromSystemPath(ControlLibraryFile(name).string()).c_str());
        ASSERT_TRUE(module);
        auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module, "DllCanUnloadNow"));
        ASSERT_TRUE(canUnload);
        // The starting point: merely being loaded does not count as use.
        EXPECT_EQ(canUnload(), S_OK);
        CComPtr<IClassFactory> factory;
        ASSERT_EQ(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory)),
                  S_OK);
        EXPECT_EQ(canUnload(), S_FALSE) << "a class object lives";
        // The lock belongs to the library and not to this class object, so it must outlast the
        // release that follows.
        EXPECT_EQ(factory->LockServer(TRUE), S_OK);
        factory.Release();
        EXPECT_EQ(canUnload(), S_FALSE) << "the server is locked";
        // A new class object is needed to take the lock back. From here two things hold the
        // library, the object and the lock, and they are removed one at a time.
        ASSERT_EQ(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory)),
                  S_OK);
        EXPECT_EQ(factory->LockServer(FALSE), S_OK);
        EXPECT_EQ(canUnload(), S_FALSE) << "the class object still lives";
        factory.Release();
        EXPECT_EQ(canUnload(), S_OK);
        FreeLibrary(module);
        CoFreeUnusedLibraries();
        EXPECT_EQ(dlopen(ControlLibraryFile(name).c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "unloaded";
    }
    // Comes after the loop, where the class objects have been released, since no COM pointer may
    // be used once the apartment is closed.
    CoUninitialize();
}
