// Entry points of the DTM library: the class object of the DTM's COM class, the unload test and
// the registration of the AppID, the class and the type library.
#include "dtmcore/DTMCore.h"
#include "dtmcore/DTMCoreIdentifiers.h"
#include "platform/com/ComModule.h"
#include "platform/win32/VersionInfo.h"

ZELK_VERSION_RECORD("Zelk", "ZELK HART PELTO DTM", "1.0.0.0", "1.0.0.0");

namespace {

constexpr const wchar_t* kProjectName = L"ZELK_HART_PELTO";
constexpr const wchar_t* kLibraryKey = L"ZELK_HART_PELTO.DLL";
constexpr const wchar_t* kTypeLibraryText = L"{2b69c392-22b6-448a-9810-9fc7d290e073}";

const platform::ClassRegistration kRegistration{
    CLSID_DTMCore, kDTMCoreDescription, kDTMCoreProgId,   kDTMCoreIndependentProgId,
    L"Apartment",  L"%APPID%",          kTypeLibraryText, true};

const platform::ComClassEntry kClasses[] = {
    {&CLSID_DTMCore, &platform::CreateModuleObject<CDTMCore>, &kRegistration, true},
};

// The registry entry of the library's type library: TypeLib\{libid}\1.0 with its help string and
// the library that carries it, for locale 0x409.
platform::RegistryScript TypeLibraryScript()
{
    platform::RegistryScriptKey win{L"linux", platform::KeyRemoval::Remove, {{L"", L"%MODULE%"}}, {}};
    platform::RegistryScriptKey locale{L"409", platform::KeyRemoval::Remove, {}, {std::move(win)}};
    platform::RegistryScriptKey flags{L"FLAGS", platform::KeyRemoval::Remove, {{L"", L"0"}}, {}};
    platform::RegistryScriptKey version{
        L"1.0", platform::KeyRemoval::Remove, {{L"", L"ZELK_HART_PELTO 1.0 Type Library"}}, {}};
    version.keys.push_back(std::move(locale));
    version.keys.push_back(std::move(flags));
    platform::RegistryScriptKey library{kTypeLibraryText, platform::KeyRemoval::Remove, {}, {}};
    library.keys.push_back(std::move(version));
    platform::RegistryScriptKey root{L"TypeLib", platform::KeyRemoval::NoRemove, {}, {}};
    root.keys.push_back(std::move(library));
    platform::RegistryScript script;
    script.keys.push_back(std::move(root));
    return script;
}

platform::RegistryReplacements Replacements()
{
    return {{L"%APPID%", platform::GuidToString(APPID_ZELK_HART_PELTO)}};
}

} // namespace

PLATFORM_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    return platform::ModuleGetClassObject(kClasses, clsid, iid, object);
}

PLATFORM_COM_EXPORT HRESULT DllCanUnloadNow()
{
    return platform::ModuleCanUnloadNow();
}

// The AppID (first), the class, then the type library; the first failure is returned.
PLATFORM_COM_EXPORT HRESULT DllRegisterServer()
{
    const platform::RegistryScript scripts[] = {
        platform::AppIdScript(L"%APPID%", kProjectName, kLibraryKey),
        platform::ClassScript(kRegistration),
        TypeLibraryScript(),
    };
    return platform::ModuleUpdateRegistry(scripts, Replacements(), true);
}

// The type library and the class entries, then the AppID entries; the first failure is returned.
PLATFORM_COM_EXPORT HRESULT DllUnregisterServer()
{
    const platform::RegistryScript scripts[] = {
        platform::AppIdScript(L"%APPID%", kProjectName, kLibraryKey),
        platform::ClassScript(kRegistration),
        TypeLibraryScript(),
    };
    return platform::ModuleUpdateRegistry(scripts, Replacements(), false);
}
