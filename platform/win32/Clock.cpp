// The replaceable clock, GetTickCount and Sleep.
#include "platform/win32/Clock.h"

#include "platform/win32/KernelInternals.h"

#include <limits>
#include <thread>

namespace platform {

namespace {

// The deadline of a wait without a time limit. WaitUntil tests for it first, because turning so
// large a count into a steady_clock time point would overflow.
constexpr std::uint64_t kForever = std::numeric_limits<std::uint64_t>::max();

// Read or replace the pointer only with the kernel lock held. The shared_ptr is allocated and not
// deleted, so threads still running while static objects are destroyed find a clock.
std::shared_ptr<Clock>& Current()
{
    static auto* clock = new std::shared_ptr<Clock>(std::make_shared<SystemClock>());
    return *clock;
}

} // namespace

// Waits in a loop because WaitUntil may return early: Sleep(500) at 1000 sets the deadline 1500,
// and a wake-up at 1200 waits again. Now runs under the kernel lock here, so an override must not
// take that lock.
void Clock::Sleep(DWORD milliseconds)
{
    std::unique_lock<std::mutex> lock(kernel::Lock());
    const std::uint64_t deadline = milliseconds == 0xFFFFFFFFu ? kForever : Now() + milliseconds;
    std::condition_variable condition;
    // Declared last, so it is destroyed first, while the condition exists and the lock is held.
    kernel::BlockedScope blocked(condition);
    while (deadline == kForever || Now() < deadline)
        WaitUntil(lock, condition, deadline);
}

std::int64_t Clock::UtcNow()
{
    using namespace std::chrono;
    return static_cast<std::int64_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

std::uint64_t SystemClock::Now()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SystemClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::uint64_t deadline)
{
    using namespace std::chrono;
    if (deadline == kForever) {
        cv.wait(lock);
        return;
    }
    // The deadline converts back directly because Now counts from the same steady_clock epoch.
    cv.wait_until(lock, steady_clock::time_point(milliseconds(deadline)));
}

// Calls the base UtcNow by name, since the override would read m_utcOffset before it is set.
ManualClock::ManualClock(std::uint64_t start)
    : m_now(start), m_utcOffset(Clock::UtcNow() - static_cast<std::int64_t>(start))
{
}

std::int64_t ManualClock::UtcNow()
{
    return __atomic_load_n(&m_utcOffset, __ATOMIC_ACQUIRE) + static_cast<std::int64_t>(Now());
}

void ManualClock::SetUtc(std::int64_t millisecondsSince1970)
{
    std::lock_guard<std::mutex> lock(kernel::Lock());
    // Stored relative to m_now: SetUtc(10000) at 500 stores 9500, so after Advance(250) UtcNow
    // gives 10250.
    __atomic_store_n(&m_utcOffset, millisecondsSince1970 - static_cast<std::int64_t>(m_now), __ATOMIC_RELEASE);
}

std::uint64_t ManualClock::Now()
{
    // Read by waiters under the kernel lock and by anyone else; writes take the kernel lock.
    return __atomic_load_n(&m_now, __ATOMIC_ACQUIRE);
}

void ManualClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::uint64_t deadline)
{
    if (deadline == kForever) {
        cv.wait(lock);
        return;
    }
    // Entered before waiting and under the lock, which cv.wait releases atomically: a test that
    // sees this waiter counted can advance the clock without its notification being missed.
    auto it = m_deadlines.insert(deadline);
    kernel::NotifyWatchers();
    cv.wait(lock);
    // Erasing by iterator removes this waiter's entry alone; other threads may wait for an equal
    // deadline.
    m_deadlines.erase(it);
}

void ManualClock::Sleep(DWORD milliseconds)
{
    // The flag is read in a block of its own because Advance and Clock::Sleep take the same
    // non-recursive lock.
    bool advance;
    {
        std::lock_guard<std::mutex> lock(kernel::Lock());
        advance = m_sleepAdvances;
    }
    if (advance && milliseconds != 0xFFFFFFFFu)
        Advance(milliseconds);
    else
        Clock::Sleep(milliseconds);
}

void ManualClock::Advance(std::uint64_t milliseconds)
{
    std::lock_guard<std::mutex> lock(kernel::Lock());
    // Time moves before the notification, so woken waiters compare their deadlines with the new
    // time.
    __atomic_store_n(&m_now, m_now + milliseconds, __ATOMIC_RELEASE);
    kernel::NotifyAllLocked();
}

void ManualClock::Set(std::uint64_t now)
{
    std::lock_guard<std::mutex> lock(kernel::Lock());
    __atomic_store_n(&m_now, now, __ATOMIC_RELEASE);
    kernel::NotifyAllLocked();
}

bool ManualClock::AdvanceToNextDeadline()
{
    std::lock_guard<std::mutex> lock(kernel::Lock());
    if (m_deadlines.empty())
        return false;
    std::uint64_t next = *m_deadlines.begin();
    // A waiter that was notified but has not run yet still has its entry, so the earliest deadline
    // may already have passed. Time then stays put, and the result is still true.
    if (next > m_now)
        __atomic_store_n(&m_now, next, __ATOMIC_RELEASE);
    kernel::NotifyAllLocked();
    return true;
}

std::size_t ManualClock::TimedWaiters()
{
    std::lock_guard<std::mutex> lock(kernel::Lock());
    return m_deadlines.size();
}

bool ManualClock::WaitForTimedWaiters(std::size_t count, std::chrono::milliseconds realTimeout)
{
    std::unique_lock<std::mutex> lock(kernel::Lock());
    // WaitUntil signals this condition through NotifyWatchers after adding a deadline.
    return kernel::WatchCondition().wait_for(lock, realTimeout, [&] { return m_deadlines.size() >= count; });
}

void ManualClock::SetSleepAdvancesClock(bool on)
{
    std::lock_guard<std::mutex> lock(kernel::Lock());
    m_sleepAdvances = on;
}

// The returned copy keeps the clock alive if another thread replaces it during use.
std::shared_ptr<Clock> GetClock()
{
    std::lock_guard<std::mutex> lock(kernel::Lock());
    return Current();
}

// For callers that already hold the kernel lock, which GetClock would lock a second time.
Clock& kernel::ClockLocked()
{
    return *Current();
}

std::int64_t GetUtcMilliseconds()
{
    return GetClock()->UtcNow();
}

std::shared_ptr<Clock> SetClockForTesting(std::shared_ptr<Clock> clock)
{
    if (!clock)
        clock = std::make_shared<SystemClock>();
    std::lock_guard<std::mutex> lock(kernel::Lock());
    std::shared_ptr<Clock> previous = Current();
    Current() = std::move(clock);
    kernel::NotifyAllLocked();
    return previous;
}

} // namespace platform

DWORD GetTickCount()
{
    return static_cast<DWORD>(platform::GetClock()->Now() & 0xFFFFFFFFu);
}

ULONGLONG GetTickCount64()
{
    return platform::GetClock()->Now();
}

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    platform::GetClock()->Sleep(milliseconds);
}
