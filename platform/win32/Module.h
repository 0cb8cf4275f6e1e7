// Module handles and their files. A module handle is the load address of a library or program;
// the null handle names the program of the process.
#pragma once

#include "platform/com/Types.h"
#include "platform/win32/ErrorMessages.h"

using HINSTANCE = void*;
using HMODULE = HINSTANCE;

constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x00000002u;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x00000004u;

// The full path of the module's file (with backslashes), at most size - 1 characters and a
// terminator. Returns the length copied; size when the text was cut (ERROR_INSUFFICIENT_BUFFER);
// 0 when the handle names no loaded module.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

// With GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, the module that holds the address given as name.
// Otherwise the loaded library of that name (".so" is added to a name without extension), with
// one more reference on its load count unless GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT is
// given (FreeLibrary gives it back), or the program for a null name. Never loads a library.
BOOL GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module);

// The program's module for a null name, else the loaded library of that name; no reference is taken.
HMODULE GetModuleHandleW(LPCWSTR name);
// Gives back one reference taken by GetModuleHandleExW.
BOOL FreeLibrary(HMODULE module);
