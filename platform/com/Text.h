// Text conversions at the platform's boundaries: wchar_t (UTF-32) inside, UTF-8 for files, the
// log and libxml2 (the "system code page"), UTF-16LE where a stored format counts 16-bit units.
#pragma once

#include "platform/com/Types.h"

#include <string>

namespace platform {

std::string ToUtf8(const wchar_t* text, std::size_t length);
std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const char* text, std::size_t length);
std::wstring FromUtf8(const std::string& text);

// UTF-16 code units of the text; characters above U+FFFF become surrogate pairs, code points
// that are not characters become U+FFFD.
std::u16string ToUtf16(const wchar_t* text, std::size_t length);
std::u16string ToUtf16(const std::wstring& text);
// Pairs surrogates back into characters; an unpaired surrogate becomes U+FFFD.
std::wstring FromUtf16(const char16_t* units, std::size_t count);

// UTF-16 little-endian bytes of the text (no terminator, no byte-order mark).
std::string ToUtf16LE(const wchar_t* text, std::size_t length);
// Reads count bytes of UTF-16LE; count must be even.
std::wstring FromUtf16LE(const unsigned char* bytes, std::size_t count);

} // namespace platform

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;

// Both code pages are UTF-8 here. Lengths of -1 mean "null-terminated, terminator included".
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR narrow, int narrowSize,
                        LPCSTR defaultChar, BOOL* usedDefault);
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR narrow, int narrowLength, LPWSTR wide, int wideSize);
