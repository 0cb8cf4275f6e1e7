// Multimedia timers: the timer table and the one thread that runs their callbacks.
#include "platform/win32/MultimediaTimers.h"

#include "platform/win32/Clock.h"
#include "platform/win32/Handles.h"
#include "platform/win32/KernelInternals.h"
#include "platform/win32/Threads.h"

#include <condition_variable>
#include <map>
#include <memory>

using namespace platform;

namespace {

struct Timer {
    UINT delay = 0;
    bool periodic = false;
    bool killSynchronous = false;
    LPTIMECALLBACK callback = nullptr;
    DWORD_PTR user = 0;
    std::uint64_t due = 0;
};

// Everything under the kernel lock.
struct TimerTable {
    std::map<UINT, Timer> timers;
    UINT lastId = 0;
    // The thread starts with the first timer and runs for the rest of the process.
    bool threadRunning = false;
    DWORD threadId = 0;
    // The timer whose callback runs now; 0 for none.
    UINT running = 0;
    // The timer thread waits on it for the next due time, a new timer or a clock change.
    std::condition_variable wake;
    // Synchronous kills wait on it for the running callback to return.
    std::condition_variable callbackReturned;
};

TimerTable& Table()
{
    static auto* table = new TimerTable;
    return *table;
}

UINT NewIdLocked()
{
    TimerTable& table = Table();
    do {
        ++table.lastId;
    } while (table.lastId == 0 || table.timers.count(table.lastId) != 0);
    return table.lastId;
}

// The earliest due timer; false when there is none.
bool EarliestLocked(UINT& id, std::uint64_t& due)
{
    bool found = false;
    for (const auto& [timerId, timer] : Table().timers) {
        if (!found || timer.due < due) {
            id = timerId;
            due = timer.due;
            found = true;
        }
    }
    return found;
}

unsigned TimerThread(void*)
{
    TimerTable& table = Table();
    for (;;) {
        // The clock is fetched without the kernel lock, which GetClock takes itself.
        std::shared_ptr<Clock> clock = GetClock();
        std::unique_lock<std::mutex> lock(kernel::Lock());
        table.threadId = GetCurrentThreadId();
        UINT id = 0;
        std::uint64_t due = 0;
        // Those that wait for the threads to rest look again.
        kernel::NotifyWatchers();
        if (!EarliestLocked(id, due)) {
            // No timer: the thread parks until the next one. It never ends, so that it is never
            // on its way out while the process ends.
            kernel::BlockedScope blocked(table.wake);
            table.wake.wait(lock);
            continue;
        }
        if (clock->Now() < due) {
            kernel::BlockedScope blocked(table.wake);
            clock->WaitUntil(lock, table.wake, due);
            continue;
        }
        Timer& timer = table.timers[id];
        const LPTIMECALLBACK callback = timer.callback;
        const DWORD_PTR user = timer.user;
        if (timer.periodic)
            timer.due += timer.delay;
        else
            table.timers.erase(id);
        table.running = id;
        lock.unlock();
        callback(id, 0, user, 0, 0);
        lock.lock();
        table.running = 0;
        table.callbackReturned.notify_all();
    }
}

} // namespace

MMRESULT timeSetEvent(UINT delay, UINT /*resolution*/, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags)
{
    if (!callback || delay == 0 || delay > kMultimediaTimerMaximumDelay ||
        (flags & ~(TIME_PERIODIC | TIME_KILL_SYNCHRONOUS)) != 0)
        return 0;
    const std::uint64_t now = GetClock()->Now();
    bool startThread = false;
    UINT id = 0;
    {
        std::lock_guard<std::mutex> lock(kernel::Lock());
        TimerTable& table = Table();
        id = NewIdLocked();
        Timer& timer = table.timers[id];
        timer.delay = delay;
        timer.periodic = (flags & TIME_PERIODIC) != 0;
        timer.killSynchronous = (flags & TIME_KILL_SYNCHRONOUS) != 0;
        timer.callback = callback;
        timer.user = user;
        timer.due = now + delay;
        if (!table.threadRunning) {
            table.threadRunning = true;
            startThread = true;
        } else {
            table.wake.notify_all();
        }
        kernel::NotifyWatchers();
    }
    if (startThread) {
        unsigned threadId = 0;
        const std::uintptr_t thread = _beginthreadex(nullptr, 0, &TimerThread, nullptr, 0, &threadId);
        {
            std::lock_guard<std::mutex> lock(kernel::Lock());
            if (thread == 0) {
                Table().timers.erase(id);
                Table().threadRunning = false;
                return 0;
            }
            // It rests between callbacks while only periodic timers wait, none of them due.
            kernel::SetRestCheckLocked(threadId, [](std::uint64_t now) {
                if (Table().running != 0)
                    return false;
                for (const auto& [timerId, timer] : Table().timers)
                    if (!timer.periodic || timer.due <= now)
                        return false;
                return true;
            });
        }
        CloseHandle(reinterpret_cast<HANDLE>(thread));
    }
    return id;
}

MMRESULT timeKillEvent(UINT timerId)
{
    std::unique_lock<std::mutex> lock(kernel::Lock());
    TimerTable& table = Table();
    const auto found = table.timers.find(timerId);
    // A one-shot timer leaves the table when its callback starts.
    if (found == table.timers.end())
        return MMSYSERR_INVALPARAM;
    const bool synchronous = found->second.killSynchronous;
    table.timers.erase(found);
    table.wake.notify_all();
    if (synchronous && GetCurrentThreadId() != table.threadId)
        table.callbackReturned.wait(lock, [&] { return table.running != timerId; });
    return TIMERR_NOERROR;
}
