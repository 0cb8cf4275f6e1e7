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
// Gives back one reference taken by GetModuleHandleExW or LoadLibraryW.
BOOL FreeLibrary(HMODULE module);

using FARPROC = void (*)();

// Loads the library of the full path (".so" is added to a name without extension) and takes one
// reference on its load count; FreeLibrary gives it back. Null on failure. A relative path is
// refused: libraries are loaded only from a folder that the caller chose.
HMODULE LoadLibraryW(LPCWSTR path);
// The exported function of the name; null when the library has none.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);

// Gives back one reference on the library (as FreeLibrary) and ends the calling thread without
// returning into its caller: the reference is given back only after the thread's frames are
// gone, so a library may unload itself from its own thread.
[[noreturn]] void FreeLibraryAndExitThread(HMODULE module, DWORD exitCode);
