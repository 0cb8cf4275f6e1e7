/*
 * Answers the Win32 module calls through the dynamic loader: a module handle is the address where
 * a loaded object is mapped, and the dlopen handles stay private in a table keyed by that address.
 * GetModuleHandleExW and LoadLibraryW push one dlopen handle for each reference they keep,
 * GetProcAddress looks symbols up through the newest one, and FreeLibrary pops one and closes it
 * by way of CloseModuleHandle. One mutex guards the table and is not held across dlopen or
 * dlclose, because these can run a library's constructors and destructors, which may call back
 * into these functions.
 */
#include "platform/win32/Module.h"

#include "platform/win32/FilePaths.h"
#include "platform/win32/WindowInternals.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <unistd.h>

#include <cwchar>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

// Carries the address into dl_iterate_phdr and the answer out. The name may be empty for a module
// that was found, so found has to be a flag of its own.
struct ModuleSearch {
    const void* base;
    std::string name;
    bool found = false;
};

// Finds the loaded object whose first segment starts at the handle.
int FindModule(struct dl_phdr_info* info, size_t, void* data)
{
    auto* search = static_cast<ModuleSearch*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        if (info->dlpi_phdr[i].p_type != PT_LOAD)
            continue;
        // Either address is accepted, since the two differ when the first segment is not linked at
        // 0: a program linked at 0x400000 has dlpi_addr 0 and starts at 0x400000.
        const auto start = static_cast<ElfW(Addr)>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
        if (start == reinterpret_cast<ElfW(Addr)>(search->base) ||
            info->dlpi_addr == reinterpret_cast<ElfW(Addr)>(search->base)) {
            search->found = true;
            search->name = info->dlpi_name ? info->dlpi_name : "";
            return 1;
        }
        // A later segment's start is no module handle, so the search goes on with the next object.
        break;
    }
    return 0;
}

std::string ProgramPath()
{
    std::vector<char> buffer(PATH_MAX + 1);
    // readlink writes no terminator, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0)
        return {};
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::string AbsolutePath(const std::string& path)
{
    // With a null buffer realpath allocates the result, which must be freed here. A name that does
    // not resolve is returned as given.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string result(resolved);
    free(resolved);
    return result;
}

} // namespace

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size)
{
    std::string path;
    if (!module) {
        path = ProgramPath();
    } else {
        ModuleSearch search{module, std::string()};
        dl_iterate_phdr(FindModule, &search);
        if (!search.found) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        // The program has no name in the list of loaded objects.
        path = search.name.empty() ? ProgramPath() : AbsolutePath(search.name);
    }
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    const std::wstring text = platform::FromSystemPath(path);
    // This check also keeps size - 1 below from wrapping around at 0.
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The terminator needs a place too: a path of 10 characters fits a size of 11 and returns 10,
    // while a size of 10 gets 9 characters and a terminator and returns 10, the size itself, as
    // the sign of a cut.
    if (text.size() >= size) {
        std::wmemcpy(fileName, text.c_str(), size - 1);
        fileName[size - 1] = L'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::wmemcpy(fileName, text.c_str(), text.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(text.size());
}

namespace {

std::mutex& ReferenceMutex()
{
    // Allocated once and not deleted, so that code running while the process's static objects are
    // destroyed can still lock it. The table below lives as long for the same reason.
    static std::mutex* m = new std::mutex;
    return *m;
}

// The dlopen handles of the references that GetModuleHandleExW took, by module.
std::map<HMODULE, std::vector<void*>>& References()
{
    static auto* references = new std::map<HMODULE, std::vector<void*>>;
    return *references;
}

// Only a dot after the last slash counts as an extension: "/opt/app.d/plugin" becomes
// "/opt/app.d/plugin.so", while "/opt/libm.so.6" stays as it is.
std::string LibraryFileName(LPCWSTR name)
{
    std::string file = platform::ToSystemPath(name);
    const std::size_t slash = file.find_last_of('/');
    const std::size_t dot = file.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        file += ".so";
    return file;
}

// The module of a dlopen handle: the start of the mapping that holds its dynamic section.
HMODULE ModuleOfHandle(void* handle)
{
    struct link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return nullptr;
    // Going through dladdr gives the same base that a lookup by address yields, so a module has
    // one handle value whichever way it was found.
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(map->l_ld), &info) == 0 || !info.dli_fbase)
        return nullptr;
    return static_cast<HMODULE>(info.dli_fbase);
}

} // namespace

BOOL GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module)
{
    if (!module) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *module = nullptr;
    // In this mode name is a plain address inside the module and is not read as text.
    if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
        Dl_info info{};
        if (!name || dladdr(reinterpret_cast<const void*>(name), &info) == 0 || !info.dli_fbase) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return FALSE;
        }
        *module = static_cast<HMODULE>(info.dli_fbase);
        if (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)
            return TRUE;
        // One more reference, as for a name; the program itself needs none.
        void* handle = info.dli_fname && *info.dli_fname ? dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD) : nullptr;
        // The handle is recorded only if it leads back to the same module; otherwise FreeLibrary
        // would later close a reference on another object.
        if (handle && ModuleOfHandle(handle) == *module) {
            std::lock_guard<std::mutex> lock(ReferenceMutex());
            References()[*module].push_back(handle);
        } else if (handle) {
            dlclose(handle);
        }
        return TRUE;
    }
    if (!name) {
        *module = GetModuleHandleW(nullptr);
        return *module ? TRUE : FALSE;
    }
    // RTLD_NOLOAD yields a handle only for a library that is already loaded, but still raises its
    // load count, so the handle must be either stored or closed.
    void* handle = dlopen(LibraryFileName(name).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    *module = ModuleOfHandle(handle);
    if (!*module || (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) {
        dlclose(handle);
    } else {
        std::lock_guard<std::mutex> lock(ReferenceMutex());
        References()[*module].push_back(handle);
    }
    if (!*module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

HMODULE GetModuleHandleW(LPCWSTR name)
{
    if (name) {
        HMODULE module = nullptr;
        return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, name, &module) ? module : nullptr;
    }
    // The program is the first object that dl_iterate_phdr reports. Take returns 1 in both cases
    // to stop there; without a loadable segment the base stays 0 and the result is null.
    struct First {
        static int Take(struct dl_phdr_info* info, size_t, void* data)
        {
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type == PT_LOAD) {
                    *static_cast<ElfW(Addr)*>(data) = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
                    return 1;
                }
            }
            return 1;
        }
    };
    ElfW(Addr) base = 0;
    dl_iterate_phdr(First::Take, &base);
    return reinterpret_cast<HMODULE>(base);
}

BOOL FreeLibrary(HMODULE module)
{
    void* handle = nullptr;
    {
        // The lock ends with this block, before the library is closed: a destructor that calls
        // FreeLibrary would otherwise block on the mutex its own thread holds.
        std::lock_guard<std::mutex> lock(ReferenceMutex());
        auto found = References().find(module);
        if (found == References().end() || found->second.empty()) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return FALSE;
        }
        handle = found->second.back();
        found->second.pop_back();
        if (found->second.empty())
            References().erase(found);
    }
    return platform::window::CloseModuleHandle(handle, module) == 0 ? TRUE : FALSE;
}

HMODULE LoadLibraryW(LPCWSTR path)
{
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string file = LibraryFileName(path);
    // This must come before dlopen, which searches the library path for a name without a slash and
    // takes other relative names from the current folder.
    if (file.empty() || file.front() != '/') {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // RTLD_NOW makes a library with unresolved symbols fail here instead of at a later call.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    HMODULE module = ModuleOfHandle(handle);
    if (!module) {
        dlclose(handle);
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(ReferenceMutex());
    // Loading the same library twice gives the same module with two handles, and so needs two
    // FreeLibrary calls.
    References()[module].push_back(handle);
    return module;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    if (!module || !name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The handle is used after the lock is released, so the caller must keep its reference until
    // this returns.
    void* handle = nullptr;
    {
        std::lock_guard<std::mutex> lock(ReferenceMutex());
        auto found = References().find(module);
        if (found != References().end() && !found->second.empty())
            handle = found->second.back();
    }
    // A module without a reference of ours: look it up by its file without loading it.
    bool borrowed = false;
    if (!handle) {
        Dl_info info{};
        if (dladdr(module, &info) == 0 || !info.dli_fname || !*info.dli_fname) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
        borrowed = handle != nullptr;
    }
    if (!handle) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* symbol = dlsym(handle, name);
    // This only takes back the count that RTLD_NOLOAD added. The symbol stays valid as long as
    // whoever loaded the module keeps it loaded.
    if (borrowed)
        dlclose(handle);
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

namespace platform::window {

int CloseModuleHandle(void* handle, HINSTANCE module)
{
    // The file that is mapped at the module's address, to tell it from a library loaded there later.
    auto fileAt = [](HMODULE at) {
        ModuleSearch search{at, std::string()};
        dl_iterate_phdr(FindModule, &search);
        return search.found ? std::optional<std::string>(search.name) : std::nullopt;
    };
    // The name has to be read before dlclose. If the same file is still mapped afterwards, other
    // references remain and the window classes stay; if nothing or another file is there, the
    // module is gone and its classes are unregistered.
    const std::optional<std::string> before = module ? fileAt(module) : std::nullopt;
    const int closed = dlclose(handle);
    if (closed == 0 && before && fileAt(module) != before)
        UnregisterModuleClasses(module);
    return closed;
}

} // namespace platform::window
