// The module of a control library, one source for all five: the class object of its control, the
// unload test and the registration as a control (UICtrlModule.h), and for the four controls that
// share one, the AppID: written with each, removed with the last of them.
#include "controls/module/ControlLibrary.h"
#include "uiframework/shell/UICtrlModule.h"

#include <string>

namespace {

std::wstring AppIdText()
{
    return platform::GuidToString(APPID_UICtrls);
}

const platform::ClassRegistration& Registration()
{
    static const platform::ClassRegistration registration = [] {
        const ControlLibrary& library = ThisControlLibrary();
        platform::ClassRegistration r =
            UICtrlRegistration(*library.clsid, (std::wstring(library.name) + L" Control").c_str(), library.progId);
        if (library.sharesAppId)
            r.appId = AppIdText();
        return r;
    }();
    return registration;
}

std::span<const platform::ComClassEntry> Classes()
{
    static const platform::ComClassEntry classes[] = {
        {ThisControlLibrary().clsid, ThisControlLibrary().create, &Registration(), true}};
    return classes;
}

// AppID\{appid} with its name; it stays when a class goes (NoRemove), see RemoveUnusedAppId.
platform::RegistryScript AppIdScript()
{
    platform::RegistryScript script;
    platform::RegistryScriptKey appIds{L"AppID", platform::KeyRemoval::NoRemove, {}, {}};
    appIds.keys.push_back(
        platform::RegistryScriptKey{AppIdText(), platform::KeyRemoval::NoRemove, {{L"", kUICtrlsAppIdName}}, {}});
    script.keys.push_back(appIds);
    return script;
}

// Whether the class key of a control still names the AppID.
bool NamesAppId(const CLSID& clsid)
{
    const std::wstring path = L"CLSID\\" + platform::GuidToString(clsid);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    wchar_t value[64] = {};
    DWORD type = 0;
    DWORD bytes = sizeof(value);
    const LONG read = RegQueryValueExW(key, L"AppID", nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes);
    RegCloseKey(key);
    return read == ERROR_SUCCESS && type == REG_SZ && AppIdText() == value;
}

HRESULT RemoveUnusedAppId()
{
    for (const CLSID* member : kAppIdMembers)
        if (NamesAppId(*member))
            return S_OK;
    const std::wstring path = L"AppID\\" + AppIdText();
    const LONG removed = RegDeleteTreeW(HKEY_CLASSES_ROOT, path.c_str());
    return removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(removed);
}

} // namespace

PLATFORM_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    return platform::ModuleGetClassObject(Classes(), clsid, iid, object);
}

PLATFORM_COM_EXPORT HRESULT DllCanUnloadNow()
{
    return platform::ModuleCanUnloadNow();
}

PLATFORM_COM_EXPORT HRESULT DllRegisterServer()
{
    std::vector<platform::RegistryScript> scripts = UICtrlScripts(Classes());
    if (ThisControlLibrary().sharesAppId)
        scripts.insert(scripts.begin(), AppIdScript());
    return platform::ModuleUpdateRegistry(scripts, {}, true);
}

PLATFORM_COM_EXPORT HRESULT DllUnregisterServer()
{
    const HRESULT hr = platform::ModuleUpdateRegistry(UICtrlScripts(Classes()), {}, false);
    if (FAILED(hr) || !ThisControlLibrary().sharesAppId)
        return hr;
    return RemoveUnusedAppId();
}
