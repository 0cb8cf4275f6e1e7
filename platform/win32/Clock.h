// The one clock behind GetTickCount, Sleep and every timed wait. Tests replace it with a
// ManualClock so that time-outs, retries and timers run without waiting:
//
//     auto clock = std::make_shared<platform::ManualClock>();
//     platform::ScopedClockForTesting useIt(clock);
//     ...start something that waits 500 ms...
//     clock->WaitForTimedWaiters(1);   // the other thread is now blocked in its timed wait
//     clock->Advance(500);             // and wakes up with its time-out
#pragma once

#include "platform/com/Types.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on a monotonic scale; GetTickCount is its low 32 bits.
    virtual std::uint64_t Now() = 0;
    // Internal to the platform's waits: blocks on cv (lock is the kernel lock, held) until it is
    // notified or the clock reaches deadline. Spurious returns are allowed.
    virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::uint64_t deadline) = 0;
    // Sleep with a time other than 0 (0 only yields and never reaches the clock).
    virtual void Sleep(DWORD milliseconds);
    // The time of day: milliseconds since 1970-01-01 UTC, from the system here.
    virtual std::int64_t UtcNow();
};

// Real time from the steady clock.
class SystemClock : public Clock {
public:
    std::uint64_t Now() override;
    void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::uint64_t deadline) override;
};

// Time that moves only when told. Waiting threads wake when their deadline is reached.
class ManualClock : public Clock {
public:
    explicit ManualClock(std::uint64_t start = 0);

    std::uint64_t Now() override;
    void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::uint64_t deadline) override;
    void Sleep(DWORD milliseconds) override;

    // Moves time forward and wakes every waiter whose deadline has passed.
    void Advance(std::uint64_t milliseconds);
    void Set(std::uint64_t now);
    // Moves time to the earliest deadline of a blocked timed waiter; false when there is none.
    bool AdvanceToNextDeadline();
    // Number of threads blocked in a timed wait (Sleep, and a message wait while a window timer of
    // the thread is set, included).
    std::size_t TimedWaiters();
    // Blocks, in real time, until at least count threads are in a timed wait; false after realTimeout.
    bool WaitForTimedWaiters(std::size_t count,
                             std::chrono::milliseconds realTimeout = std::chrono::milliseconds(10000));
    // When set, Sleep advances the clock by its time at once instead of waiting for Advance.
    void SetSleepAdvancesClock(bool on);
    // The time of day moves with Now: it starts at the system's time of the construction and
    // can be set to any moment.
    std::int64_t UtcNow() override;
    void SetUtc(std::int64_t millisecondsSince1970);

private:
    std::uint64_t m_now;
    // UtcNow() - Now().
    std::int64_t m_utcOffset;
    std::multiset<std::uint64_t> m_deadlines;
    bool m_sleepAdvances = false;
};

// The clock in use (the system clock unless a test replaced it).
std::shared_ptr<Clock> GetClock();
// The time of day of the clock in use, in milliseconds since 1970-01-01 UTC.
std::int64_t GetUtcMilliseconds();
// Installs a clock (null restores the system clock) and returns the previous one. Replace it
// only while no thread is in a timed wait.
std::shared_ptr<Clock> SetClockForTesting(std::shared_ptr<Clock> clock);

// Installs a clock for one scope.
class ScopedClockForTesting {
public:
    explicit ScopedClockForTesting(std::shared_ptr<Clock> clock) : m_previous(SetClockForTesting(std::move(clock))) {}
    ~ScopedClockForTesting() { SetClockForTesting(m_previous); }
    ScopedClockForTesting(const ScopedClockForTesting&) = delete;
    ScopedClockForTesting& operator=(const ScopedClockForTesting&) = delete;

private:
    std::shared_ptr<Clock> m_previous;
};

} // namespace platform

// Milliseconds since an arbitrary start, 32 bits: wraps after about 49.7 days.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
// Sleep(0) gives up the rest of the time slice.
void Sleep(DWORD milliseconds);
