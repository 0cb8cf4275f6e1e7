// Activation of COM classes that live in shared libraries. A library registers its classes in the
// registry file (RegistrationScript.h); CoGetClassObject and CoCreateInstance find a class there,
// load its InprocServer32 library once per process with dlopen and ask its DllGetClassObject.
// The library path comes only from what registration wrote: ProgIDs and class ids are looked up,
// never used as paths.
#pragma once

#include "platform/com/ProgId.h"
#include "platform/com/Unknown.h"
#include "platform/win32/Module.h"

enum CLSCTX : DWORD {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_REMOTE_SERVER = 0x10,
    CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
    CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
    CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
};

struct IClassFactory : IUnknown {
    PLATFORM_INTERFACE_ID("00000001-0000-0000-C000-000000000046")
    // CLASS_E_NOAGGREGATION when outer is given and the class cannot be aggregated; an aggregated
    // object can only be asked for IUnknown (E_INVALIDARG otherwise).
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;
};
inline constexpr IID IID_IClassFactory = IClassFactory::iid_;

// The entry points that a COM library exports by name (extern "C").
using LPFNGETCLASSOBJECT = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using LPFNCANUNLOADNOW = HRESULT (*)();
using LPFNREGISTERSERVER = HRESULT (*)();

// The class id registered for the ProgID (HKEY_CLASSES_ROOT\<ProgID>\CLSID; a version-independent
// ProgID without CLSID is followed through CurVer once). CO_E_CLASSSTRING for an unknown or
// malformed ProgID, E_INVALIDARG for null arguments.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);

// Only in-process servers exist here: a context without CLSCTX_INPROC_SERVER gives
// REGDB_E_CLASSNOTREG. REGDB_E_CLASSNOTREG also when the class or its InprocServer32 path is not
// registered; CO_E_DLLNOTFOUND when the library does not load; CO_E_ERRORINDLL when it lacks
// DllGetClassObject. CO_E_NOTINITIALIZED when the calling thread has not initialised COM.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* serverInfo, REFIID iid, void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);

// Unloads every library loaded by activation whose DllCanUnloadNow answers S_OK and none of
// whose threads (started with _beginthreadex from its code) still runs.
void CoFreeUnusedLibraries();

// Puts an object into its running state; in-process objects always run (S_OK; E_INVALIDARG for null).
HRESULT OleRun(IUnknown* object);

constexpr HRESULT CO_E_DLLNOTFOUND = hresult(0x800401F8u);
constexpr HRESULT CO_E_ERRORINDLL = hresult(0x800401F9u);
constexpr HRESULT SELFREG_E_CLASS = hresult(0x80040201u);

namespace platform {

// The process-wide classes that need no library (the global interface table).
bool IsBuiltInClass(REFCLSID clsid);

// How many libraries activation holds loaded (tests watch unloading with it).
std::size_t LoadedLibraryCount();
// Whether activation holds the library of this path loaded.
bool IsLibraryLoaded(const std::wstring& path);

// What the platform holds on a library for the library's own use: a component hosted in a window of
// the library (see AxHost.h). Its DllCanUnloadNow (ModuleCanUnloadNow) answers S_FALSE while any
// hold lives. A null module is not held.
void HoldModule(void* module);
void ReleaseModuleHold(void* module);
long ModuleHolds(void* module);

} // namespace platform
