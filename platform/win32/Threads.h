// Threads with ids and handles that are signalled when the thread ends.
#pragma once

#include "platform/win32/Handles.h"

#include <chrono>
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

// Waits (real time, at most timeout) until every thread started with _beginthreadex, the calling
// one apart, rests: blocked without a time limit in a wait that nothing satisfies, with no message,
// painting or due timer to handle and no window timer about to tick (a timer of a period of at most
// a second before its first tick); the multimedia timers' thread rests while no callback runs and
// only periodic timers wait. Threads that rest do nothing more until a thread of another kind, a
// window timer of a longer period or a periodic multimedia timer moves them. False when the time
// ran out first.
bool WaitUntilOtherThreadsRest(std::chrono::milliseconds timeout);
} // namespace platform
