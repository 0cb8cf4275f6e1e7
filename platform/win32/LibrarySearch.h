// Where a library that the system loads by file name is looked for: only in the folder of the
// library that asks (the DTM's own folder) and in the platform's library folder, never in the
// current folder or on a search path.
#pragma once

#include "platform/win32/Module.h"

#include <string>

namespace platform {

// The Linux file name of a Windows library name: "Name.dll" becomes "libName.so"; a name that
// already ends in ".so" stays as it is. Empty for a name with a folder part.
std::wstring LinuxLibraryFileName(const std::wstring& windowsName);

// The full path of the library fileName (a Windows or Linux library name, no folder part) in the
// folder of module or, when it is not there, in the folder of libplatform.so; empty when neither
// holds it.
std::wstring FindSystemLibrary(HMODULE module, const std::wstring& fileName);

} // namespace platform

// The system folder: the folder of libplatform.so, without a final backslash. Returns its length
// without the terminator, or the size needed (terminator included) when the buffer is too small;
// 0 when it cannot be found.
UINT GetSystemDirectoryW(LPWSTR buffer, UINT size);
