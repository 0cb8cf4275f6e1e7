// Registration scripts: the registry entries of a library's classes, written by its
// DllRegisterServer and removed by its DllUnregisterServer. A script is a tree of keys below one
// root; texts may hold replacement names such as %MODULE% (the library's path) and %APPID%.
//
// On registration every key is created (a ForceRemove key is first removed with all below it)
// and its values are set. On unregistration the tree is walked from the leaves: a Remove or
// ForceRemove key goes with everything below it, a NoRemove key stays (its sub keys are handled).
#pragma once

#include "platform/com/Guid.h"
#include "platform/win32/Module.h"
#include "platform/win32/Registry.h"

#include <string>
#include <utility>
#include <vector>

namespace platform {

enum class KeyRemoval { Remove, NoRemove, ForceRemove };

struct RegistryScriptValue {
    std::wstring name; // empty: the key's default value
    std::wstring text; // REG_SZ
};

struct RegistryScriptKey {
    std::wstring name;
    KeyRemoval removal = KeyRemoval::Remove;
    std::vector<RegistryScriptValue> values;
    std::vector<RegistryScriptKey> keys;
};

struct RegistryScript {
    HKEY root = HKEY_CLASSES_ROOT;
    std::vector<RegistryScriptKey> keys;
};

using RegistryReplacements = std::vector<std::pair<std::wstring, std::wstring>>;

// Registers (doRegister true) or unregisters the script. A replacement name that is not given
// makes the call fail with E_INVALIDARG before anything is written. Registry errors give
// HRESULT_FROM_WIN32 of the error; unregistering entries that are already gone succeeds.
HRESULT UpdateRegistryFromScript(const RegistryScript& script, const RegistryReplacements& replacements,
                                 bool doRegister);

// %MODULE%: the full path of the library that holds the calling code's module.
RegistryReplacements ModuleReplacements(HMODULE module);

// The script of one class: <ProgID> and <version-independent ProgID> (with CurVer) with the
// description and CLSID, and CLSID\{clsid} with ProgID, VersionIndependentProgID,
// InprocServer32 = %MODULE% with ThreadingModel, and, when given, AppID, TypeLib and an empty
// Programmable key. The CLSID key itself is NoRemove.
struct ClassRegistration {
    CLSID clsid{};
    std::wstring description;
    std::wstring progId;                   // "Name.Class.1"
    std::wstring versionIndependentProgId; // "Name.Class"
    std::wstring threadingModel = L"Apartment";
    std::wstring appId;   // "{...}" or "%APPID%", empty for none
    std::wstring typeLib; // "{...}", empty for none
    bool programmable = false;
};
RegistryScript ClassScript(const ClassRegistration& registration);

// The AppID script: AppID\<appId> = name and AppID\<libraryFileName> with the value AppID; the
// AppID key itself is NoRemove.
RegistryScript AppIdScript(const std::wstring& appId, const std::wstring& name, const std::wstring& libraryFileName);

} // namespace platform
