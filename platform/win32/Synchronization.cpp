// Events, mutexes, named objects and the waits on them.
#include "platform/win32/Synchronization.h"

#include "platform/win32/ErrorMessages.h"
#include "platform/win32/KernelInternals.h"
#include "platform/win32/Threads.h"

#include <map>
#include <string>

using namespace platform;
using namespace platform::kernel;

namespace {

// Named objects, kernel lock held. Entries whose object has gone are replaced.
std::map<std::wstring, std::weak_ptr<Object>>& Names()
{
    // Never destroyed, so threads still running while the process exits can go on using the map.
    static auto* names = new std::map<std::wstring, std::weak_ptr<Object>>;
    return *names;
}

// Search, creation and registration happen under one hold of the lock, so two threads racing with
// the same name cannot both create the object. make runs with the lock held and must not take it
// again. Names are compared with their case.
template <class T, class Make> HANDLE CreateNamed(LPCWSTR name, Make make)
{
    std::lock_guard<std::mutex> lock(Lock());
    if (name && *name) {
        auto it = Names().find(name);
        if (it != Names().end()) {
            // The map holds weak references and does not keep an object alive. An expired entry
            // falls through to creation, which overwrites it.
            if (auto existing = it->second.lock()) {
                if (!std::dynamic_pointer_cast<T>(existing)) {
                    SetLastError(ERROR_INVALID_HANDLE);
                    return nullptr;
                }
                // make is not called on this path, so the caller's initial state or ownership
                // request has no effect: opening an existing mutex with initialOwner set does not
                // acquire it.
                SetLastError(ERROR_ALREADY_EXISTS);
                return Insert(existing);
            }
        }
    }
    std::shared_ptr<T> object = make();
    if (name && *name)
        Names()[name] = object;
    // Clears any older error, so that a caller testing for ERROR_ALREADY_EXISTS can trust the
    // answer after a successful creation.
    SetLastError(ERROR_SUCCESS);
    return Insert(object);
}

} // namespace

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name)
{
    return CreateNamed<EventObject>(name,
                                    [&] { return std::make_shared<EventObject>(manualReset != 0, initialState != 0); });
}

BOOL SetEvent(HANDLE event)
{
    std::lock_guard<std::mutex> lock(Lock());
    auto object = LookupAs<EventObject>(event);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // This is a flag and not a count: setting an event that is already set adds nothing. It must
    // be set before Signalled is called for the object.
    object->signalled = true;
    Signalled(*object);
    return TRUE;
}

BOOL ResetEvent(HANDLE event)
{
    std::lock_guard<std::mutex> lock(Lock());
    auto object = LookupAs<EventObject>(event);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    object->signalled = false;
    return TRUE;
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name)
{
    // Read before CreateNamed takes the kernel lock, under which the lambda runs.
    DWORD tid = GetCurrentThreadId();
    HANDLE handle = CreateNamed<MutexObject>(name, [&] {
        auto mutex = std::make_shared<MutexObject>();
        if (initialOwner) {
            mutex->owner = tid;
            mutex->count = 1;
        }
        return mutex;
    });
    return handle;
}

BOOL ReleaseMutex(HANDLE mutex)
{
    DWORD tid = GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(Lock());
    auto object = LookupAs<MutexObject>(mutex);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (object->owner != tid || object->count == 0) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    // Each release undoes one acquisition. With a count of 2 the first call leaves 1 and the
    // thread stays owner; the second reaches 0, and the owner is cleared before Signalled is
    // called.
    if (--object->count == 0) {
        object->owner = 0;
        Signalled(*object);
    }
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    return Wait(1, &handle, false, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    // With no handles there is nothing that could end the wait, so this fails at once whatever the
    // time-out.
    if (count == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    return Wait(count, handles, waitAll != 0, milliseconds);
}

namespace platform {

std::size_t WaiterCountForTesting(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(Lock());
    auto object = Lookup(handle);
    return object ? object->waiters.size() : 0;
}

bool WaitForWaitersForTesting(HANDLE handle, std::size_t count, std::chrono::milliseconds realTimeout)
{
    std::unique_lock<std::mutex> lock(Lock());
    // The lock is released while sleeping, so other threads can start their waits. The handle is
    // looked up afresh at each check; one that is not valid counts as not reached and ends in
    // false at the time-out.
    return WatchCondition().wait_for(lock, realTimeout, [&] {
        auto object = Lookup(handle);
        return object && object->waiters.size() >= count;
    });
}

std::size_t BlockedThreadsForTesting()
{
    std::lock_guard<std::mutex> lock(Lock());
    return BlockedThreadsLocked();
}

bool WaitForBlockedThreadsForTesting(std::size_t count, std::chrono::milliseconds realTimeout)
{
    std::unique_lock<std::mutex> lock(Lock());
    // The condition is tested before sleeping, so a count already reached returns at once, as does
    // a count of 0.
    return WatchCondition().wait_for(lock, realTimeout, [&] { return BlockedThreadsLocked() >= count; });
}

std::size_t WakeUpsForTesting()
{
    return WakeUpsOfThisThread();
}

} // namespace platform
