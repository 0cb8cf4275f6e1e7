// The four entry points of a component library with its classes and their registrations.
//
//     const platform::ComClassEntry kClasses[] = {...};  // each with its ClassRegistration
//     PLATFORM_COMPONENT_LIBRARY_ENTRY_POINTS(kClasses)
#pragma once

#include "platform/com/ComModule.h"

#include <vector>

namespace platform::components {

// The registration of an apartment-threaded component class under its ProgID ("Name.Class", with
// "Name.Class.1" as its version).
inline ClassRegistration ComponentRegistration(const CLSID& clsid, const wchar_t* description, const wchar_t* progId)
{
    ClassRegistration registration;
    registration.clsid = clsid;
    registration.description = description;
    // The version suffix is fixed at 1 for each class registered here. progId must not be null,
    // because a std::wstring is built from it.
    registration.progId = std::wstring(progId) + L".1";
    registration.versionIndependentProgId = progId;
    return registration;
}

// Builds one script per registered class, in table order. An entry with a null registration is
// skipped, so it adds nothing to the registry update, although the whole table still goes to
// ModuleGetClassObject. An empty table, or one without registrations, gives an empty vector.
inline std::vector<RegistryScript> ClassScripts(std::span<const ComClassEntry> classes)
{
    std::vector<RegistryScript> scripts;
    for (const ComClassEntry& entry : classes)
        if (entry.registration)
            scripts.push_back(ClassScript(*entry.registration));
    return scripts;
}

} // namespace platform::components

// Expand this once per library and at global scope, since it defines functions with fixed names
// that COM looks up. The argument must convert to a span of ComClassEntry, as an array does, and
// stay alive while the library is loaded, because each call reads it anew. Registering and
// unregistering build the same scripts and differ only in the last flag, so a class added to the
// table is covered by both without further code.
#define PLATFORM_COMPONENT_LIBRARY_ENTRY_POINTS(classes)                                                               \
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
        return platform::ModuleUpdateRegistry(platform::components::ClassScripts(classes), {}, true);                  \
    }                                                                                                                  \
    PLATFORM_COM_EXPORT HRESULT DllUnregisterServer()                                                                  \
    {                                                                                                                  \
        return platform::ModuleUpdateRegistry(platform::components::ClassScripts(classes), {}, false);                 \
    }
