// Internal to the platform library: the kernel lock, the object table and the wait engine that
// events, mutexes, threads, message queues and apartments share. Not for use outside platform/.
#pragma once

#include "platform/win32/Handles.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::kernel {

// One lock guards every kernel object, queue and window.
std::mutex& Lock();

} // namespace platform::kernel

namespace platform {
class Clock;
}

namespace platform::kernel {

// The clock in use, for a caller that holds the kernel lock (under which it is replaced).
Clock& ClockLocked();
// The condition of those that watch the waits from outside (the testing functions): notified when
// a thread begins to wait, a timed waiter appears or the clock changes. No wait blocks on it.
std::condition_variable& WatchCondition();
void NotifyWatchers();

// Each blocked thread waits on a condition of its own, so that a change wakes only the threads it
// concerns. The thread registers it for the time it blocks (kernel lock held through its life).
class BlockedScope {
public:
    explicit BlockedScope(std::condition_variable& condition);
    ~BlockedScope();
    BlockedScope(const BlockedScope&) = delete;
    BlockedScope& operator=(const BlockedScope&) = delete;

private:
    DWORD m_thread;
};

// Wakes thread tid, when it is blocked, so that it checks its wait again: for changes that a wake
// condition of its wait reads, such as its message queue (kernel lock held).
void NotifyThreadLocked(DWORD tid);
// Wakes every blocked thread: for changes of the clock (kernel lock held).
void NotifyAllLocked();

struct Waiter;

class Object {
public:
    virtual ~Object() = default;
    virtual bool Waitable() const { return false; }
    // Whether a wait of thread tid would be satisfied by the object now (kernel lock held).
    virtual bool Available(DWORD) const { return false; }
    // Takes the object for thread tid; true when it was an abandoned mutex (kernel lock held).
    virtual bool Acquire(DWORD) { return false; }

    std::list<Waiter*> waiters; // in the order in which they began to wait
};

class EventObject : public Object {
public:
    EventObject(bool manual, bool signalled) : manual(manual), signalled(signalled) {}
    bool Waitable() const override { return true; }
    bool Available(DWORD) const override { return signalled; }
    bool Acquire(DWORD) override
    {
        if (!manual)
            signalled = false;
        return false;
    }
    bool manual;
    bool signalled;
};

class MutexObject : public Object {
public:
    bool Waitable() const override { return true; }
    bool Available(DWORD tid) const override { return owner == 0 || owner == tid; }
    bool Acquire(DWORD tid) override
    {
        if (owner == tid) {
            ++count;
            return false;
        }
        owner = tid;
        count = 1;
        bool was = abandoned;
        abandoned = false;
        return was;
    }
    DWORD owner = 0;
    unsigned count = 0;
    bool abandoned = false;
};

class ThreadObject : public Object {
public:
    bool Waitable() const override { return true; }
    bool Available(DWORD) const override { return ended; }
    DWORD id = 0;
    bool ended = false;
    DWORD exitCode = STILL_ACTIVE_CODE;
    static constexpr DWORD STILL_ACTIVE_CODE = 259;
};

// Handle table (kernel lock held for Lookup).
HANDLE Insert(std::shared_ptr<Object> object);
std::shared_ptr<Object> Lookup(HANDLE handle);
template <class T> std::shared_ptr<T> LookupAs(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(Lookup(handle));
}
bool Remove(HANDLE handle);

// After a state change that may make the object available: hands it to its waiters in order
// and wakes them (kernel lock held).
void Signalled(Object& object);

// The wait engine. wake, when given, is checked under the kernel lock while waiting; when it
// answers true the wait ends with WAIT_OBJECT_0 + count. Whoever changes what wake reads calls
// NotifyThreadLocked for the waiting thread. wakeAt, when given, tells (kernel lock
// held) the clock time at which wake may turn true without a notification, so that the wait looks
// again then. Takes the kernel lock itself.
DWORD Wait(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds, const std::function<bool()>& wake = {},
           const std::function<std::uint64_t()>& wakeAt = {});

// Threads blocked in Wait (kernel lock held).
std::size_t BlockedThreadsLocked();

// Rest: the threads that our thread start began, while they run, and whether all of them but the
// caller rest (kernel lock held). A thread rests while it is blocked in Wait without a time limit,
// nothing satisfies its wait, its message queue holds no message, painting or due timer and none
// of its window timers is about to tick (queue::ShortTimerPendingLocked). A thread that waits in a
// way of its own tells whether it rests through its rest check (an empty check removes it).
void AddStartedThreadLocked(DWORD tid);
void RemoveStartedThreadLocked(DWORD tid);
void SetRestCheckLocked(DWORD tid, std::function<bool(std::uint64_t now)> rests);
bool OtherThreadsRestLocked(std::uint64_t now);
// The times the calling thread has woken while blocked in Wait.
std::size_t WakeUpsOfThisThread();

// Work to run when a thread ends (kernel lock NOT held when they run): registered once per area.
using ThreadExitHandler = void (*)(DWORD threadId);
void AddThreadExitHandler(ThreadExitHandler handler);
// Runs the exit work of the calling thread once (our thread start calls it before signalling the
// thread's handle; other threads run it from a thread-local destructor).
void RunThreadExit();
// The calling thread's id, given by our thread start before the thread runs.
void AssignCurrentThreadId(DWORD id);
DWORD NewThreadId();

} // namespace platform::kernel
