// Window timers: the timer table and the WM_TIMER messages that the message functions make from it.
#include "platform/win32/Timers.h"

#include "platform/win32/Clock.h"
#include "platform/win32/ErrorMessages.h"
#include "platform/win32/KernelInternals.h"
#include "platform/win32/QueueInternals.h"
#include "platform/win32/Threads.h"

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

using namespace platform;
using namespace platform::kernel;

namespace {

// Times are values of the clock that SetTimer reads. The period is at least USER_TIMER_MINIMUM, so
// TakeDueTimerLocked can divide by it.
struct TimerRecord {
    DWORD owner = 0;
    std::uint64_t period = 0;
    std::uint64_t due = 0;
    unsigned ticks = 0; // since it was set
};

// Kernel lock held.
std::map<std::pair<HWND, UINT_PTR>, TimerRecord>& Timers()
{
    // Never freed, so the table stays usable during static destruction while other threads may
    // still run.
    static auto* timers = new std::map<std::pair<HWND, UINT_PTR>, TimerRecord>;
    return *timers;
}

// Whether a message call of thread tid with this filter takes a WM_TIMER of the window. The filter
// -1 asks for messages without a window, which a timer's never is; a range of 0 to 0 and classes
// of 0 set no limit.
bool Takes(HWND window, DWORD owner, HWND filter, UINT filterMin, UINT filterMax, DWORD classes, DWORD tid)
{
    if (owner != tid || filter == reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)))
        return false;
    if (filter && filter != window)
        return false;
    if ((filterMin || filterMax) && (WM_TIMER < filterMin || WM_TIMER > filterMax))
        return false;
    return classes == 0 || (classes & QS_TIMER) != 0;
}

// The error of a call on the window's timers; 0 when the caller owns the window.
DWORD CheckWindowLocked(HWND window)
{
    const DWORD owner = window ? queue::WindowOwnerLocked(window) : 0;
    if (owner == 0)
        return ERROR_INVALID_WINDOW_HANDLE;
    return owner == GetCurrentThreadId() ? 0 : ERROR_ACCESS_DENIED;
}

} // namespace

namespace platform::queue {

// Picks the matching timer that came due first; the strict comparison leaves a tie to the earlier
// key of the map. Without remove the timer stays due, so the next call finds it again.
bool TakeDueTimerLocked(DWORD tid, HWND filter, UINT filterMin, UINT filterMax, DWORD classes, std::uint64_t now,
                        bool remove, MSG* message)
{
    auto chosen = Timers().end();
    for (auto it = Timers().begin(); it != Timers().end(); ++it) {
        const TimerRecord& timer = it->second;
        if (timer.due <= now && Takes(it->first.first, timer.owner, filter, filterMin, filterMax, classes, tid) &&
            (chosen == Timers().end() || timer.due < chosen->second.due))
            chosen = it;
    }
    if (chosen == Timers().end())
        return false;
    if (message) {
        *message = MSG{};
        message->hwnd = chosen->first.first;
        message->message = WM_TIMER;
        message->wParam = chosen->first.second;
        message->time = static_cast<DWORD>(now & 0xFFFFFFFFu);
    }
    if (remove) {
        TimerRecord& timer = chosen->second;
        // Skips the boundaries up to now but keeps the timer's own rhythm: due 100, period 50 and
        // now 230 give 100 + (130 / 50 + 1) * 50 = 250.
        timer.due += ((now - timer.due) / timer.period + 1) * timer.period;
        ++timer.ticks;
    }
    return true;
}

// The maximum value means that no timer matches.
std::uint64_t NextTimerDueLocked(DWORD tid, HWND filter, UINT filterMin, UINT filterMax, DWORD classes)
{
    std::uint64_t next = std::numeric_limits<std::uint64_t>::max();
    for (const auto& [key, timer] : Timers())
        if (Takes(key.first, timer.owner, filter, filterMin, filterMax, classes, tid))
            next = std::min(next, timer.due);
    return next;
}

bool ShortTimerPendingLocked(DWORD tid)
{
    for (const auto& [key, timer] : Timers())
        if (timer.owner == tid && timer.period <= kShortTimerPeriod && timer.ticks == 0)
            return true;
    return false;
}

void RemoveWindowTimersLocked(HWND window)
{
    auto& timers = Timers();
    // Keys sort by window and then by id, so the ids from 0 to the maximum span exactly this
    // window's timers.
    timers.erase(timers.lower_bound({window, 0}), timers.upper_bound({window, std::numeric_limits<UINT_PTR>::max()}));
}

} // namespace platform::queue

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC timerProc)
{
    if (timerProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::uint64_t period = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    const std::uint64_t now = GetClock()->Now();
    std::lock_guard<std::mutex> lock(Lock());
    if (const DWORD error = CheckWindowLocked(window)) {
        SetLastError(error);
        return 0;
    }
    // Replaces the whole record, so a timer that is set again starts a full period with ticks at
    // 0.
    Timers()[{window, id}] = TimerRecord{GetCurrentThreadId(), period, now + period};
    // Zero reports failure, so id 0 is answered with 1, while its key and the wParam of its
    // messages stay 0.
    return id != 0 ? id : 1;
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    std::lock_guard<std::mutex> lock(Lock());
    if (const DWORD error = CheckWindowLocked(window)) {
        SetLastError(error);
        return FALSE;
    }
    if (Timers().erase({window, id}) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
