// Threads with ids and handles that are signalled when the thread ends.
#pragma once

#include "platform/win32/Handles.h"

#include <cstddef>
#include <cstdint>

constexpr DWORD STILL_ACTIVE = 259;

using _beginthreadex_proc_type = unsigned (*)(void*);

// Starts a thread running start(argument) and returns its handle as a number (0 on failure), or
// fills threadId. Security, stack size and flags are accepted and ignored. An exception that
// escapes start ends the thread with exit code 0xE0000001 and a line on the debugger output.
std::uintptr_t _beginthreadex(void* security, unsigned stackSize, _beginthreadex_proc_type start, void* argument,
                              unsigned initFlag, unsigned* threadId);

// Non-zero and unique for the process's lifetime.
DWORD GetCurrentThreadId();
// STILL_ACTIVE while the thread runs.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
BOOL SwitchToThread();

namespace platform {
// How many threads started with _beginthreadex from code of the module (a library's load
// address) are still running it. A library is not unloaded while this is not 0.
std::size_t ThreadsRunningIn(void* module);
} // namespace platform
