// Activation of classes through the registry and the libraries that serve them.
#include "platform/com/Activation.h"

#include "platform/com/Apartment.h"
#include "platform/com/ComObject.h"
#include "platform/com/GlobalInterfaceTable.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Threads.h"
#include "platform/win32/WindowInternals.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace platform;

namespace {

// The default text value of HKEY_CLASSES_ROOT\path; empty when there is none.
std::wstring ClassesRootText(const std::wstring& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::wstring();
    std::wstring text;
    DWORD type = 0;
    DWORD bytes = 0;
    // The first query asks only for the size and the second reads the text. The type is checked
    // both times because the value can change in between.
    if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS && type == REG_SZ) {
        // The buffer has one character more than the value needs, and the size passed on leaves it
        // out, so the text ends in a null even if it was stored without one. With a four-byte
        // wchar_t, 12 bytes give four characters, of which three are offered.
        std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
        DWORD size = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
        if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ)
            text = buffer.data();
    }
    RegCloseKey(key);
    return text;
}

// A ProgID is a name, never a path: letters, digits, '.', '_' and '-', at most 39 characters
// and not beginning with a digit or a dot.
bool IsProgIdText(const std::wstring& text)
{
    if (text.empty() || text.size() > 39 || iswdigit(text[0]) || text[0] == L'.')
        return false;
    for (wchar_t c : text) {
        // Tested apart from iswalnum, which depends on the locale and may accept letters beyond
        // ASCII.
        const bool ascii = c < 0x80;
        if (!ascii || !(iswalnum(c) || c == L'.' || c == L'_' || c == L'-'))
            return false;
    }
    return true;
}

// The entry for one loaded library. Entries are read and changed only under LibraryMutex, and one
// with calls in progress is not unloaded.
struct Library {
    void* handle = nullptr;
    void* module = nullptr;
    LPFNGETCLASSOBJECT getClassObject = nullptr;
    LPFNCANUNLOADNOW canUnloadNow = nullptr;
    int busy = 0; // calls into DllGetClassObject in progress
};

std::mutex& LibraryMutex()
{
    // Allocated once and never freed, so it stays usable for code that runs while static objects
    // are being destroyed.
    static auto* mutex = new std::mutex;
    return *mutex;
}

// Loaded libraries by their file-system path.
std::map<std::string, Library>& Libraries()
{
    static auto* libraries = new std::map<std::string, Library>;
    return *libraries;
}

// Gives the base address of the loaded image that contains the symbol, or null when there is no
// symbol or no image is found.
void* ModuleOfSymbol(void* symbol)
{
    Dl_info info{};
    return symbol && dladdr(symbol, &info) != 0 ? info.dli_fbase : nullptr;
}

// Loads the library once and marks it busy; the caller calls Done afterwards.
HRESULT Acquire(const std::string& path, LPFNGETCLASSOBJECT& getClassObject)
{
    std::lock_guard<std::mutex> lock(LibraryMutex());
    auto found = Libraries().find(path);
    if (found == Libraries().end()) {
        // RTLD_NOW makes unresolved symbols fail here and not in a later call. RTLD_LOCAL keeps
        // the library's symbols from serving libraries loaded after it.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return CO_E_DLLNOTFOUND;
        Library library;
        library.handle = handle;
        library.getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(dlsym(handle, "DllGetClassObject"));
        library.canUnloadNow = reinterpret_cast<LPFNCANUNLOADNOW>(dlsym(handle, "DllCanUnloadNow"));
        library.module = ModuleOfSymbol(reinterpret_cast<void*>(library.getClassObject));
        // A library without the entry point is closed and not entered in the map, so a later
        // request tries it afresh.
        if (!library.getClassObject) {
            dlclose(handle);
            return CO_E_ERRORINDLL;
        }
        found = Libraries().emplace(path, library).first;
    }
    // Raised under the same lock as the lookup, so CoFreeUnusedLibraries cannot unload the library
    // between here and the caller's use of the function pointer.
    ++found->second.busy;
    getClassObject = found->second.getClassObject;
    return S_OK;
}

// Balances one successful Acquire. After a failed Acquire it must not be called, since nothing was
// counted.
void Done(const std::string& path)
{
    std::lock_guard<std::mutex> lock(LibraryMutex());
    auto found = Libraries().find(path);
    if (found != Libraries().end())
        --found->second.busy;
}

// The class factory of the process-wide classes.
class BuiltInFactory : public ComObject<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return CreateStdGlobalInterfaceTable(iid, object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

} // namespace

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid)
{
    if (!progId || !clsid)
        return E_INVALIDARG;
    *clsid = GUID_NULL;
    std::wstring name(progId);
    if (!IsProgIdText(name))
        return CO_E_CLASSSTRING;
    std::wstring text = ClassesRootText(name + L"\\CLSID");
    if (text.empty()) {
        // A version-independent ProgID names its current version.
        const std::wstring current = ClassesRootText(name + L"\\CurVer");
        // The registry text becomes part of a key path, so it has to pass the same test as the
        // caller's name. CurVer is followed only once, so entries that name each other cannot
        // cause a loop.
        if (current.empty() || !IsProgIdText(current))
            return CO_E_CLASSSTRING;
        text = ClassesRootText(current + L"\\CLSID");
    }
    // A failed conversion may have written to the result, so it is cleared again before the error
    // is returned.
    if (text.empty() || FAILED(CLSIDFromString(text.c_str(), clsid))) {
        *clsid = GUID_NULL;
        return CO_E_CLASSSTRING;
    }
    return S_OK;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID iid, void** object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    // Either in-process flag is enough. The mask is 0x3, so CLSCTX_LOCAL_SERVER alone, 0x4, is
    // refused.
    if (!(context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)))
        return REGDB_E_CLASSNOTREG;
    // The process-wide classes are there before any apartment; library classes need one.
    if (IsBuiltInClass(clsid)) {
        IClassFactory* factory = nullptr;
        const HRESULT hr = CreateComObject<BuiltInFactory>(&factory);
        if (FAILED(hr))
            return hr;
        const HRESULT query = factory->QueryInterface(iid, object);
        // A successful query added the caller's own reference. Dropping the one from creation
        // leaves the caller as owner, or frees the factory when the query failed.
        factory->Release();
        return query;
    }
    if (!CurrentApartment())
        return CO_E_NOTINITIALIZED;
    if (IsEqualCLSID(clsid, GUID_NULL))
        return REGDB_E_CLASSNOTREG;
    // The path comes only from what registration wrote for the class.
    const std::wstring registered = ClassesRootText(L"CLSID\\" + GuidToString(clsid) + L"\\InprocServer32");
    if (registered.empty())
        return REGDB_E_CLASSNOTREG;
    const std::string path = ToSystemPath(registered);
    // Only an absolute path goes on, because dlopen searches the system's library folders for a
    // name without a slash.
    if (path.empty() || path.front() != '/')
        return CO_E_DLLNOTFOUND;
    LPFNGETCLASSOBJECT getClassObject = nullptr;
    HRESULT hr = Acquire(path, getClassObject);
    if (FAILED(hr))
        return hr;
    // The lock is not held during this call, so the library may itself activate classes; the busy
    // count keeps it loaded meanwhile. Exceptions are caught so that Done still runs, as otherwise
    // the count would never return to zero and the library could not be unloaded.
    try {
        hr = getClassObject(clsid, iid, object);
    } catch (...) {
        hr = E_UNEXPECTED;
    }
    Done(path);
    if (FAILED(hr))
        *object = nullptr;
    return hr;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    // Checked before the class is looked up, so a wrong request for aggregation loads no library.
    if (outer && !IsEqualIID(iid, IID_IUnknown))
        return E_INVALIDARG;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    hr = factory->CreateInstance(outer, iid, object);
    // The factory was needed for this one object only and is released whether or not the creation
    // succeeded.
    factory->Release();
    if (FAILED(hr))
        *object = nullptr;
    return hr;
}

void CoFreeUnusedLibraries()
{
    // Libraries are taken out of the map under the lock but closed after it is released, so code
    // that runs during closing can use activation again. An Acquire in between no longer finds the
    // entry and opens the library anew.
    std::vector<std::pair<void*, HMODULE>> unload;
    {
        std::lock_guard<std::mutex> lock(LibraryMutex());
        for (auto it = Libraries().begin(); it != Libraries().end();) {
            Library& library = it->second;
            // A library without DllCanUnloadNow stays loaded.
            if (library.busy == 0 && library.canUnloadNow && library.canUnloadNow() == S_OK &&
                ThreadsRunningIn(library.module) == 0) {
                unload.emplace_back(library.handle, library.module);
                it = Libraries().erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& [handle, module] : unload)
        platform::window::CloseModuleHandle(handle, module);
}

HRESULT OleRun(IUnknown* object)
{
    return object ? S_OK : E_INVALIDARG;
}

namespace platform {

bool IsBuiltInClass(REFCLSID clsid)
{
    return IsEqualCLSID(clsid, CLSID_StdGlobalInterfaceTable);
}

std::size_t LoadedLibraryCount()
{
    std::lock_guard<std::mutex> lock(LibraryMutex());
    return Libraries().size();
}

bool IsLibraryLoaded(const std::wstring& path)
{
    std::lock_guard<std::mutex> lock(LibraryMutex());
    // The path goes through the same conversion as in CoGetClassObject, as the map is keyed by the
    // converted form.
    return Libraries().count(ToSystemPath(path)) != 0;
}

namespace {

// Hold counts by module address. A module has an entry only while its count is above zero.
std::map<void*, long>& Holds()
{
    static auto* holds = new std::map<void*, long>;
    return *holds;
}

// Apart from the libraries' lock: CoFreeUnusedLibraries asks DllCanUnloadNow while it holds that one.
std::mutex& HoldMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

} // namespace

void HoldModule(void* module)
{
    if (!module)
        return;
    std::lock_guard<std::mutex> lock(HoldMutex());
    ++Holds()[module];
}

void ReleaseModuleHold(void* module)
{
    if (!module)
        return;
    std::lock_guard<std::mutex> lock(HoldMutex());
    auto found = Holds().find(module);
    // With two holds, the first release leaves one and the second removes the entry. Removing it
    // keeps no old address that a later library could be loaded at. A release without a hold
    // changes nothing.
    if (found != Holds().end() && --found->second <= 0)
        Holds().erase(found);
}

long ModuleHolds(void* module)
{
    std::lock_guard<std::mutex> lock(HoldMutex());
    // Uses find and not the index operator, which would add an entry for every module asked about.
    auto found = Holds().find(module);
    return found == Holds().end() ? 0 : found->second;
}

} // namespace platform
