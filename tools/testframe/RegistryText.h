// Reading the registry as a test checks what an installation registered.
#pragma once

#include <string>

namespace testframe {

// The text of the value (the default value for a null name) of HKEY_CLASSES_ROOT\path, or "<none>".
std::wstring ClassesText(const std::wstring& path, const wchar_t* name = nullptr);
// Whether HKEY_CLASSES_ROOT\path exists.
bool ClassesKeyExists(const std::wstring& path);

} // namespace testframe
