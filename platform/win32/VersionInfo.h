// Version records of our libraries and programs, and the version-information calls that read them.
//
// A module carries its record in the ELF section "zelk_version": the eight bytes "ZELKVERS", then
// pairs of UTF-8 texts (name, value), each ended by a zero byte, and an empty name at the end. The
// pair "Translation" holds the language and code page as eight hexadecimal digits ("040904b0");
// the string values (CompanyName, ProductName, FileVersion, ProductVersion, ...) belong to that
// translation. A module gets one with ZELK_VERSION_RECORD in one of its sources.
#pragma once

#include "platform/com/Types.h"

#define ZELK_VERSION_RECORD(company, product, fileVersion, productVersion)                                             \
    __attribute__((used, section("zelk_version"))) static const char zelkVersionRecord[] =                             \
        "ZELKVERS"                                                                                                     \
        "Translation\0"                                                                                                \
        "040904b0\0"                                                                                                   \
        "CompanyName\0" company "\0"                                                                                   \
        "ProductName\0" product "\0"                                                                                   \
        "FileVersion\0" fileVersion "\0"                                                                               \
        "ProductVersion\0" productVersion "\0"

namespace platform {
constexpr const char* kVersionSection = "zelk_version";
constexpr const char kVersionMagic[] = "ZELKVERS";
} // namespace platform

// The size of the version block of a file; 0 when the file has no record (or cannot be read),
// with ERROR_FILE_NOT_FOUND or ERROR_RESOURCE_TYPE_NOT_FOUND. handle is set to 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, DWORD* handle);
// Reads the version block of a file into data (at least the size above, suitably aligned).
BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD length, LPVOID data);
// "\VarFileInfo\Translation": the language and code page, two WORDs (length 4 bytes).
// "\StringFileInfo\llllcccc\Name": the value text of the translation (length in characters with
// the terminator). Names and digits compare without case. FALSE when the block has no such value.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length);
