// The four entry points of a tool library that registers one class with one registration script.
//
//     const platform::ClassRegistration kRegistration{...};
//     const platform::ComClassEntry kClasses[] = {{&CLSID_Thing, &platform::CreateModuleObject<CThing>, ...}};
//     TOOLS_COM_LIBRARY_ENTRY_POINTS(kClasses, kRegistration)
#pragma once

#include "platform/com/ComModule.h"

// Expands to the functions COM calls to obtain a class object from a DLL, to ask whether it can be
// unloaded, and to register or unregister it. Both registration functions build the same
// one-element script array and differ only in the last argument, true to register and false to
// unregister, so the two bodies must stay in step. The arguments are pasted into function bodies,
// so they must be visible at the place of use, and registration is evaluated anew on each call.
// The exported names are fixed, so use it once per library. A // comment inside the body would
// swallow all lines spliced after it.
#define TOOLS_COM_LIBRARY_ENTRY_POINTS(classes, registration)                                                          \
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
        const platform::RegistryScript scripts[] = {platform::ClassScript(registration)};                              \
        return platform::ModuleUpdateRegistry(scripts, {}, true);                                                      \
    }                                                                                                                  \
    PLATFORM_COM_EXPORT HRESULT DllUnregisterServer()                                                                  \
    {                                                                                                                  \
        const platform::RegistryScript scripts[] = {platform::ClassScript(registration)};                              \
        return platform::ModuleUpdateRegistry(scripts, {}, false);                                                     \
    }
