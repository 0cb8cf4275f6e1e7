// Kernel object handles: events, mutexes and threads are reached through HANDLE values.
#pragma once

#include "platform/com/Types.h"

using HANDLE = void*;
using LPHANDLE = HANDLE*;

// The "no handle" value that some functions return in place of null.
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

struct SECURITY_ATTRIBUTES {
    DWORD nLength = 0;
    LPVOID lpSecurityDescriptor = nullptr;
    BOOL bInheritHandle = FALSE;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Closes one handle; the object lives on while other handles or waiters refer to it.
// An unknown handle gives FALSE with ERROR_INVALID_HANDLE.
BOOL CloseHandle(HANDLE handle);
