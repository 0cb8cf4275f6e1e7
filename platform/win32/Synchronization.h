// Events, mutexes and the waits on kernel objects. All time-outs run on the replaceable clock.
#pragma once

#include "platform/win32/Handles.h"

#include <chrono>
#include <cstddef>

constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;
constexpr DWORD WAIT_ABANDONED = 0x00000080u;
constexpr DWORD WAIT_ABANDONED_0 = 0x00000080u;
constexpr DWORD WAIT_TIMEOUT = 258u;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// A named object of the same kind that already exists is opened (GetLastError gives
// ERROR_ALREADY_EXISTS); a name used by an object of another kind fails with ERROR_INVALID_HANDLE.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Mutexes are recursive for their owner thread. A mutex whose owner thread ended without
// releasing it is abandoned: the next wait gets it with WAIT_ABANDONED_0 + index.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
// FALSE with ERROR_NOT_OWNER when the caller does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);

// Waiters are served in the order in which they began to wait; with several signalled objects
// the lowest index wins. Returns WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i, WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

namespace platform {
// Number of threads currently blocked in a wait that includes the handle's object.
std::size_t WaiterCountForTesting(HANDLE handle);
// Blocks, in real time, until at least count threads wait on the handle; false after realTimeout.
bool WaitForWaitersForTesting(HANDLE handle, std::size_t count,
                              std::chrono::milliseconds realTimeout = std::chrono::milliseconds(10000));
// Threads of the process blocked in a wait on kernel objects or a message queue (not Sleep).
std::size_t BlockedThreadsForTesting();
// Blocks, in real time, until at least count threads of the process are blocked in a wait on
// kernel objects or a message queue (Sleep is not counted).
bool WaitForBlockedThreadsForTesting(std::size_t count,
                                     std::chrono::milliseconds realTimeout = std::chrono::milliseconds(10000));
// The times the calling thread has woken while blocked in a wait on kernel objects or a message
// queue: a wait that blocks wakes once when nothing else disturbs it.
std::size_t WakeUpsForTesting();
} // namespace platform
