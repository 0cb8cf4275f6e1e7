// The kernel lock, the handle table, the wait engine and the thread exit work.
#include "platform/win32/KernelInternals.h"

#include "platform/win32/Clock.h"
#include "platform/win32/ErrorMessages.h"
#include "platform/win32/QueueInternals.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/Threads.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <map>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace platform::kernel {

namespace {

// What a thread blocked in Wait waits for, so that others can tell whether it rests.
struct BlockedWait {
    // Both pointers lead to objects that live as long as the blocked call to Wait; its Unblock
    // guard erases this entry before they go.
    const Waiter* waiter = nullptr;
    bool timed = false;
    const std::function<bool()>* wake = nullptr;
};

// The shared state of the kernel, guarded by lock. Wait queues a Waiter on its objects and sleeps
// on that waiter's condition; Signalled completes such waiters from other threads. The waits,
// started and restChecks tables let OtherThreadsRestLocked judge whether the started threads have
// anything left to do.
struct State {
    std::mutex lock;
    std::condition_variable watchers;
    // The condition of each blocked thread (in Wait or Sleep); a thread blocks in one at a time.
    std::unordered_map<DWORD, std::condition_variable*> blockedThreads;
    std::map<std::uintptr_t, std::shared_ptr<Object>> handles;
    // Grows by 4 for each handle: 0x100, 0x104, 0x108.
    std::uintptr_t nextHandle = 0x100;
    std::vector<ThreadExitHandler> exitHandlers;
    std::size_t blocked = 0; // threads blocked in Wait
    std::unordered_map<DWORD, BlockedWait> waits;
    std::unordered_set<DWORD> started;
    // A check set here decides alone whether its thread rests, in place of the look at its wait
    // and queue.
    std::unordered_map<DWORD, std::function<bool(std::uint64_t)>> restChecks;
};

// Never destroyed: threads may still use the kernel while the process's statics go away.
State& S()
{
    static State* state = new State;
    return *state;
}

// Atomic because ids are drawn both with and without the kernel lock. Id 0 means that a thread has
// none yet.
std::atomic<DWORD> g_nextThreadId{1000};

// Its destructor runs as the thread ends and triggers the exit work. A thread that never got an id
// skips it.
struct ThreadRecord {
    DWORD id = 0;
    bool exited = false;
    ~ThreadRecord()
    {
        if (id != 0)
            RunThreadExit();
    }
};
thread_local ThreadRecord t_thread;
thread_local std::size_t t_wakeUps = 0;

} // namespace

// One call to Wait, living on that thread's stack. The objects hold plain pointers to it in their
// waiters lists, so it must be taken off all of them before Wait returns. The shared pointers keep
// the objects alive even if their handles are closed during the wait.
struct Waiter {
    std::vector<std::shared_ptr<Object>> objects;
    bool waitAll = false;
    DWORD tid = 0;
    bool done = false;
    DWORD result = WAIT_FAILED;
    std::condition_variable condition;
};

std::mutex& Lock()
{
    return S().lock;
}

std::condition_variable& WatchCondition()
{
    return S().watchers;
}

void NotifyWatchers()
{
    S().watchers.notify_all();
}

// Makes the condition a thread sleeps on reachable by its id. Construct and destroy it with the
// kernel lock held, since it changes the shared table without locking.
BlockedScope::BlockedScope(std::condition_variable& condition) : m_thread(GetCurrentThreadId())
{
    S().blockedThreads[m_thread] = &condition;
}

BlockedScope::~BlockedScope()
{
    S().blockedThreads.erase(m_thread);
}

void NotifyThreadLocked(DWORD tid)
{
    auto it = S().blockedThreads.find(tid);
    if (it != S().blockedThreads.end())
        it->second->notify_all();
}

void NotifyAllLocked()
{
    for (auto& [tid, condition] : S().blockedThreads)
        condition->notify_all();
    NotifyWatchers();
}

// Adds a new handle for the object; the table shares ownership, so one object may stand under
// several handles. The caller holds the kernel lock, as for Lookup and Remove.
HANDLE Insert(std::shared_ptr<Object> object)
{
    std::uintptr_t value = S().nextHandle;
    S().nextHandle += 4;
    S().handles.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<Object> Lookup(HANDLE handle)
{
    auto it = S().handles.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == S().handles.end() ? nullptr : it->second;
}

bool Remove(HANDLE handle)
{
    return S().handles.erase(reinterpret_cast<std::uintptr_t>(handle)) != 0;
}

namespace {

// Satisfies the wait at once when it can: the lowest available index for a wait on any, all
// objects for a wait on all.
bool TrySatisfy(const std::vector<std::shared_ptr<Object>>& objects, bool waitAll, DWORD tid, DWORD& result)
{
    // Without this, a wait for all of no objects would succeed at once. A wait with no handles can
    // end only by its wake condition or its timeout.
    if (objects.empty())
        return false;
    if (waitAll) {
        // Tests all objects before acquiring the first, so a wait for all takes either everything
        // or nothing.
        for (auto& o : objects)
            if (!o->Available(tid))
                return false;
        DWORD abandonedIndex = WAIT_FAILED;
        // Acquire reports an abandoned object, and the lowest such index is returned: if objects 1
        // and 2 of three are abandoned, the result is WAIT_ABANDONED_0 + 1.
        for (std::size_t i = 0; i < objects.size(); ++i)
            if (objects[i]->Acquire(tid) && abandonedIndex == WAIT_FAILED)
                abandonedIndex = static_cast<DWORD>(i);
        result = abandonedIndex == WAIT_FAILED ? WAIT_OBJECT_0 : WAIT_ABANDONED_0 + abandonedIndex;
        return true;
    }
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->Available(tid)) {
            bool abandoned = objects[i]->Acquire(tid);
            result = (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + static_cast<DWORD>(i);
            return true;
        }
    }
    return false;
}

void Deregister(Waiter& waiter)
{
    for (auto& o : waiter.objects)
        o->waiters.remove(&waiter);
}

} // namespace

// Hands a newly available object to its waiters in the order they queued. Availability is tested
// again for each one, since an earlier waiter may have used the object up. The objects are
// acquired here on the waiter's behalf, so it wakes with its result already settled. Call it with
// the kernel lock held.
void Signalled(Object& object)
{
    // A copy, because Deregister removes entries from the object's own list during the loop.
    std::vector<Waiter*> queue(object.waiters.begin(), object.waiters.end());
    for (Waiter* w : queue) {
        if (w->done || !object.Available(w->tid))
            continue;
        DWORD result = WAIT_FAILED;
        if (TrySatisfy(w->objects, w->waitAll, w->tid, result)) {
            w->done = true;
            w->result = result;
            Deregister(*w);
            // Under the kernel lock: the waiter cannot return and take its condition away before.
            w->condition.notify_all();
        }
    }
}

DWORD Wait(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds, const std::function<bool()>& wake,
           const std::function<std::uint64_t()>& wakeAt)
{
    if (count > MAXIMUM_WAIT_OBJECTS || (count > 0 && !handles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    DWORD tid = GetCurrentThreadId();
    std::shared_ptr<Clock> clock = GetClock();
    std::unique_lock<std::mutex> lock(S().lock);
    Waiter waiter;
    // With one handle, waiting for all and for any mean the same, so the simpler form is used.
    waiter.waitAll = waitAll && count > 1;
    waiter.tid = tid;
    for (DWORD i = 0; i < count; ++i) {
        auto object = Lookup(handles[i]);
        if (!object || !object->Waitable()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        // A wait for all would acquire a repeated object twice after testing it only for a single
        // acquisition. A wait for any may repeat one.
        if (waiter.waitAll && std::find(waiter.objects.begin(), waiter.objects.end(), object) != waiter.objects.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
        waiter.objects.push_back(std::move(object));
    }
    DWORD result = WAIT_FAILED;
    // Objects come before the wake condition: when both are ready, the result names the object.
    if (TrySatisfy(waiter.objects, waiter.waitAll, tid, result))
        return result;
    // The wake condition reports the index just past the last handle; with two handles that is
    // WAIT_OBJECT_0 + 2.
    if (wake && wake())
        return WAIT_OBJECT_0 + count;
    if (milliseconds == 0)
        return WAIT_TIMEOUT;

    const std::uint64_t forever = std::numeric_limits<std::uint64_t>::max();
    // At clock time 5000 a timeout of 250 gives the deadline 5250. INFINITE becomes the largest
    // value, which the loop treats as no deadline.
    const std::uint64_t deadline = milliseconds == INFINITE ? forever : clock->Now() + milliseconds;
    // A repeated object gets this waiter only once in its queue.
    for (auto& o : waiter.objects)
        if (std::find(o->waiters.begin(), o->waiters.end(), &waiter) == o->waiters.end())
            o->waiters.push_back(&waiter);
    ++S().blocked;
    S().waits[tid] = BlockedWait{&waiter, deadline != forever, wake ? &wake : nullptr};
    // Tells watchers that one more thread is blocked, so that they can look again at whether the
    // others rest.
    NotifyWatchers();
    // Undoes the bookkeeping on each way out of the loop. It is declared after the lock and the
    // waiter, so it runs while the lock is held and before the waiter is destroyed.
    struct Unblock {
        DWORD tid;
        ~Unblock()
        {
            --S().blocked;
            S().waits.erase(tid);
        }
    } unblock{tid};
    BlockedScope blocked(waiter.condition);
    for (;;) {
        // Must come first: Signalled has already acquired the objects, so reporting a wake or a
        // timeout instead would lose them. It has also taken the waiter off their lists.
        if (waiter.done)
            return waiter.result;
        if (wake && wake()) {
            Deregister(waiter);
            return WAIT_OBJECT_0 + count;
        }
        if (deadline != forever && clock->Now() >= deadline) {
            Deregister(waiter);
            return WAIT_TIMEOUT;
        }
        // Sleeps until the deadline or the earlier time wakeAt names, then tests everything again.
        // With deadline 5250 and wakeAt 5100, the wake condition is tried at 5100 and the timeout
        // still waits for 5250. Early wake-ups just go round the loop.
        clock->WaitUntil(lock, waiter.condition, wakeAt ? std::min(deadline, wakeAt()) : deadline);
        ++t_wakeUps;
    }
}

std::size_t BlockedThreadsLocked()
{
    return S().blocked;
}

void AddStartedThreadLocked(DWORD tid)
{
    S().started.insert(tid);
}

// The rest check goes too, so nothing of the thread is left for OtherThreadsRestLocked.
void RemoveStartedThreadLocked(DWORD tid)
{
    S().started.erase(tid);
    S().restChecks.erase(tid);
}

void SetRestCheckLocked(DWORD tid, std::function<bool(std::uint64_t now)> rests)
{
    if (rests)
        S().restChecks[tid] = std::move(rests);
    else
        S().restChecks.erase(tid);
}

// True when no started thread but the caller has work at hand or a wake-up of its own to come.
// Threads not entered through AddStartedThreadLocked are not considered.
bool OtherThreadsRestLocked(std::uint64_t now)
{
    const DWORD caller = GetCurrentThreadId();
    for (const DWORD tid : S().started) {
        if (tid == caller)
            continue;
        if (const auto check = S().restChecks.find(tid); check != S().restChecks.end()) {
            if (!check->second(now))
                return false;
            continue;
        }
        const auto blocked = S().waits.find(tid);
        // A thread with no entry is not blocked in Wait, so it counts as running.
        if (blocked == S().waits.end())
            return false;
        const BlockedWait& wait = blocked->second;
        // A timed wait ends by itself, a done waiter has its result but has not run yet, and a
        // true wake condition ends the wait at its next test.
        if (wait.timed || wait.waiter->done || (wait.wake && (*wait.wake)()))
            return false;
        if (queue::QueueHoldsWorkLocked(tid, now) || queue::ShortTimerPendingLocked(tid))
            return false;
    }
    return true;
}

std::size_t WakeUpsOfThisThread()
{
    return t_wakeUps;
}

void AddThreadExitHandler(ThreadExitHandler handler)
{
    std::lock_guard<std::mutex> lock(S().lock);
    // Registering the same handler twice keeps one entry, so it runs once per thread.
    if (std::find(S().exitHandlers.begin(), S().exitHandlers.end(), handler) == S().exitHandlers.end())
        S().exitHandlers.push_back(handler);
}

void RunThreadExit()
{
    if (t_thread.exited || t_thread.id == 0)
        return;
    // Set before the handlers run, so the work happens once even if it is called explicitly and
    // again by the thread record's destructor.
    t_thread.exited = true;
    DWORD tid = t_thread.id;
    std::vector<ThreadExitHandler> handlers;
    {
        std::lock_guard<std::mutex> lock(S().lock);
        // Copied so that the handlers run without the kernel lock, which they may take themselves.
        handlers = S().exitHandlers;
    }
    for (ThreadExitHandler h : handlers)
        h(tid);
    // Mutexes still owned by the thread become abandoned.
    std::lock_guard<std::mutex> lock(S().lock);
    std::vector<std::shared_ptr<Object>> owned;
    for (auto& [value, object] : S().handles) {
        auto* mutex = dynamic_cast<MutexObject*>(object.get());
        // A mutex with several handles appears several times in the table but must be released
        // once.
        if (mutex && mutex->owner == tid && std::find(owned.begin(), owned.end(), object) == owned.end())
            owned.push_back(object);
    }
    for (auto& object : owned) {
        auto* mutex = static_cast<MutexObject*>(object.get());
        // The ownership is cleared and the mutex marked abandoned before Signalled runs, because
        // that call may pass it to a waiter at once.
        mutex->owner = 0;
        mutex->count = 0;
        mutex->abandoned = true;
        Signalled(*mutex);
    }
}

// Gives the thread an id chosen beforehand. It has to come before the first GetCurrentThreadId on
// that thread, which would otherwise draw a fresh one.
void AssignCurrentThreadId(DWORD id)
{
    t_thread.id = id;
}

DWORD NewThreadId()
{
    return g_nextThreadId.fetch_add(1);
}

} // namespace platform::kernel

using namespace platform;

BOOL CloseHandle(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(kernel::Lock());
    // Only the table's reference goes; a waiter blocked on the object holds its own and can still
    // be completed.
    if (!kernel::Remove(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

DWORD GetCurrentThreadId()
{
    using namespace platform::kernel;
    // The id is drawn on first use. This takes no lock, so the function may be called while the
    // kernel lock is held.
    if (t_thread.id == 0)
        t_thread.id = NewThreadId();
    return t_thread.id;
}

BOOL SwitchToThread()
{
    std::this_thread::yield();
    return TRUE;
}
