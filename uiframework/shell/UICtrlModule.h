// The entry points of a control library: the class object of its control class, the unload test
// and the registration of the class as a control (its ProgID with ".1" as the version, the control
// marker and the library's toolbox bitmap 102).
//
//     const platform::ClassRegistration kRegistration = UICtrlRegistration(CLSID_Ctrl, L"Online Control",
//                                                                          L"ZELK_HART_PELTO_Online.UICtrl");
//     const platform::ComClassEntry kClasses[] = {
//         {&CLSID_Ctrl, &platform::CreateModuleObject<COnlineCtrl>, &kRegistration, true}};
//     ZELK_UICTRL_LIBRARY_ENTRY_POINTS(kClasses)
#pragma once

#include "platform/com/ComModule.h"

#include <span>
#include <vector>

// The resource of the picture that a tool shows for the control in its toolbox.
constexpr int kUICtrlToolboxBitmap = 102;

// An apartment-threaded control class under its ProgID ("Name.UICtrl", with "Name.UICtrl.1").
inline platform::ClassRegistration UICtrlRegistration(const CLSID& clsid, const wchar_t* description,
                                                      const wchar_t* progId)
{
    platform::ClassRegistration registration;
    registration.clsid = clsid;
    registration.description = description;
    registration.progId = std::wstring(progId) + L".1";
    registration.versionIndependentProgId = progId;
    return registration;
}

// The class script with CLSID\{clsid}\Control and CLSID\{clsid}\ToolboxBitmap32.
inline platform::RegistryScript UICtrlClassScript(const platform::ClassRegistration& registration)
{
    platform::RegistryScript script = platform::ClassScript(registration);
    platform::RegistryScriptKey& classes = script.keys.back();
    platform::RegistryScriptKey& classKey = classes.keys.front();
    classKey.keys.push_back(platform::RegistryScriptKey{L"Control", platform::KeyRemoval::Remove, {}, {}});
    classKey.keys.push_back(platform::RegistryScriptKey{L"ToolboxBitmap32",
                                                        platform::KeyRemoval::Remove,
                                                        {{L"", L"%MODULE%, " + std::to_wstring(kUICtrlToolboxBitmap)}},
                                                        {}});
    return script;
}

inline std::vector<platform::RegistryScript> UICtrlScripts(std::span<const platform::ComClassEntry> classes)
{
    std::vector<platform::RegistryScript> scripts;
    for (const platform::ComClassEntry& entry : classes)
        if (entry.registration)
            scripts.push_back(UICtrlClassScript(*entry.registration));
    return scripts;
}

#define ZELK_UICTRL_LIBRARY_ENTRY_POINTS(classes)                                                                      \
    PLATFORM_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)                           \
    {                                                                                                                  \
        return platform::ModuleGetClassObject(classes, clsid, iid, object);                                            \
    }                                                                                                                  \
    PLATFORM_COM_EXPORT HRESULT DllCanUnloadNow()                                                                      \
    {                                                                                                                  \
        return platform::ModuleCanUnloadNow();                                                                         \
    }                                                                                                                  \
    PLATFORM_COM_EXPORT HRESULT DllRegisterServer()                                                                    \
    {                                                                                                                  \
        return platform::ModuleUpdateRegistry(UICtrlScripts(classes), {}, true);                                       \
    }                                                                                                                  \
    PLATFORM_COM_EXPORT HRESULT DllUnregisterServer()                                                                  \
    {                                                                                                                  \
        return platform::ModuleUpdateRegistry(UICtrlScripts(classes), {}, false);                                      \
    }
