// The case, comparison and character-stepping functions of the C runtime and Win32.
#pragma once

#include "platform/com/Types.h"

int _wcsicmp(const wchar_t* a, const wchar_t* b);
int _wcsnicmp(const wchar_t* a, const wchar_t* b, std::size_t count);
int _stricmp(const char* a, const char* b);
DWORD CharLowerBuffW(LPWSTR text, DWORD length);
DWORD CharUpperBuffW(LPWSTR text, DWORD length);
LPWSTR CharLowerW(LPWSTR text);
LPWSTR CharUpperW(LPWSTR text);
// One character forward or back; never past the terminator or before the start.
LPWSTR CharNextW(LPCWSTR current);
LPWSTR CharPrevW(LPCWSTR start, LPCWSTR current);
int lstrlenW(LPCWSTR text);

namespace platform {
// Unicode case mapping, independent of the process locale.
wchar_t ToLowerChar(wchar_t c);
wchar_t ToUpperChar(wchar_t c);
} // namespace platform
