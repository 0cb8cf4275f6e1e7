// Per-thread queues of posted messages and calls.
#include "platform/win32/Messages.h"

#include "platform/win32/Clock.h"
#include "platform/win32/ErrorMessages.h"
#include "platform/win32/KernelInternals.h"
#include "platform/win32/QueueInternals.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/Threads.h"
#include "platform/win32/WindowInternals.h"

#include <deque>
#include <map>
#include <vector>

using namespace platform;
using namespace platform::kernel;

namespace {

// One queue entry. A filled run marks a queued call, which is how TakeMessage and DropCalls tell
// it from a plain message.
struct Item {
    MSG msg;
    DWORD classes = 0;
    std::function<void()> run;
    // Called in place of run when the call will no longer be dispatched, through DropCalls or at
    // the thread's end.
    std::function<void()> drop;
};

// The state of one thread, guarded by the kernel lock. WM_QUIT is a flag and not an item, so it
// cannot overtake a matching posted message, and a second PostQuitMessage before it is taken only
// replaces the exit code.
struct Queue {
    std::deque<Item> items;
    std::map<LPARAM, Item> retrieved; // calls taken out of the queue, waiting for their dispatch
    bool quit = false;
    int quitCode = 0;
    std::function<void()> inputDrain; // an outside source of input messages (the live display)
    // Set by SignalInputSource, cleared by TakeMessage just before it drains; while set, a wait
    // treats the undrained input as a possible message.
    bool inputSignalled = false;
};

std::map<DWORD, Queue>& Queues()
{
    // Never freed, so that threads ending late in the process still find the map. An entry exists
    // only for a thread that can be posted to.
    static auto* queues = new std::map<DWORD, Queue>;
    return *queues;
}

// Guarded by the kernel lock. The id travels in lParam and is the key under which a retrieved call
// waits for its dispatch.
LPARAM g_nextCallId = 1;

DWORD ClassesOf(UINT message)
{
    if (message >= WM_KEYFIRST && message <= WM_KEYLAST)
        return QS_KEY;
    if (message == WM_MOUSEMOVE)
        return QS_MOUSEMOVE;
    // WM_MOUSEMOVE was handled above, so this takes 0x0201 to 0x020D: the wheel (0x020A) counts as
    // a button message too.
    if (message > WM_MOUSEMOVE && message <= WM_MOUSELAST)
        return QS_MOUSEBUTTON;
    if (message == WM_PAINT)
        return QS_PAINT;
    if (message == WM_TIMER)
        return QS_TIMER;
    return QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
}

// Tests one queued item against the three filters, all of which must let it through; a null
// window, a 0, 0 range and a zero class mask each mean no limit.
bool Matches(const Item& item, HWND window, UINT filterMin, UINT filterMax, DWORD classes)
{
    const HWND threadOnly = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
    if (window == threadOnly) {
        if (item.msg.hwnd)
            return false;
    } else if (window && item.msg.hwnd != window) {
        return false;
    }
    // One nonzero bound turns the range on: with 0x0100 and 0x0109 only key messages pass, while
    // 0x0100 and 0 lets nothing through.
    if ((filterMin || filterMax) && (item.msg.message < filterMin || item.msg.message > filterMax))
        return false;
    if (classes && (item.classes & classes) == 0)
        return false;
    return true;
}

// WM_QUIT belongs to no window, so a filter for a particular window holds it back, while null and
// the thread-only value let it pass. For the class mask it counts as a posted message.
bool QuitMatches(const Queue& queue, HWND window, UINT filterMin, UINT filterMax, DWORD classes)
{
    if (!queue.quit || (window && window != reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1))))
        return false;
    if ((filterMin || filterMax) && (WM_QUIT < filterMin || WM_QUIT > filterMax))
        return false;
    return classes == 0 || (classes & QS_POSTMESSAGE) != 0;
}

// The first window of thread tid whose painting is due, parents before their children; null for none.
HWND PaintDueLocked(HWND window, DWORD tid)
{
    const window::WindowRecord* record = window::FindLocked(window);
    // A zero paintsBelow ends the search of this branch early. A hidden window or one of another
    // thread also cuts off everything beneath it.
    if (!record || record->paintsBelow == 0 || record->owner != tid || !(record->style & WS_VISIBLE))
        return nullptr;
    if (record->paintPending)
        return window;
    for (HWND child : record->children)
        if (HWND due = PaintDueLocked(child, tid))
            return due;
    return nullptr;
}

// Finds the window for which WM_PAINT would be made up now. Nothing is queued for painting: the
// answer comes from the window records each time.
HWND PaintMatchesLocked(DWORD tid, HWND window, UINT filterMin, UINT filterMax, DWORD classes)
{
    if (window == reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)))
        return nullptr;
    if ((filterMin || filterMax) && (WM_PAINT < filterMin || WM_PAINT > filterMax))
        return nullptr;
    if (classes && (classes & QS_PAINT) == 0)
        return nullptr;
    if (!window::AnyPaintPendingLocked())
        return nullptr;
    // A named window is judged by its own pending flag alone; its children are not searched.
    if (window) {
        const window::WindowRecord* record = window::FindLocked(window);
        return record && record->owner == tid && record->paintPending ? window : nullptr;
    }
    for (HWND top : window::TopLevelWindowsLocked())
        if (HWND due = PaintDueLocked(top, tid))
            return due;
    return nullptr;
}

// What an undrained source will deliver is not known yet, so it counts as a match for input,
// posted and paint classes. A wait may therefore end with no fitting message, and the caller has
// to look again.
bool InputSignalledLocked(const Queue& queue, DWORD classes)
{
    return queue.inputSignalled && (classes == 0 || (classes & (QS_INPUT | QS_POSTMESSAGE | QS_PAINT)) != 0);
}

// Looks without taking anything, over the same kinds of message that TakeMessage serves, so that a
// wait ends when a retrieval may succeed. A thread without a queue has no match, even when
// painting is due.
bool HasMatchingLocked(DWORD tid, HWND window, UINT filterMin, UINT filterMax, DWORD classes, std::uint64_t now)
{
    auto it = Queues().find(tid);
    if (it == Queues().end())
        return false;
    for (const Item& item : it->second.items)
        if (Matches(item, window, filterMin, filterMax, classes))
            return true;
    return QuitMatches(it->second, window, filterMin, filterMax, classes) ||
           InputSignalledLocked(it->second, classes) ||
           PaintMatchesLocked(tid, window, filterMin, filterMax, classes) != nullptr ||
           queue::TakeDueTimerLocked(tid, window, filterMin, filterMax, classes, now, false, nullptr);
}

// Waits until the calling thread's queue holds a message that the filter takes (a timer that
// comes due included), an object ends the wait or the time is up.
DWORD WaitForQueue(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds, HWND window, UINT filterMin,
                   UINT filterMax, DWORD classes)
{
    const DWORD tid = GetCurrentThreadId();
    // Holding the shared pointer keeps the clock alive for the whole wait.
    const std::shared_ptr<Clock> clock = GetClock();
    // The first function is asked again after each notification. The second is needed because a
    // timer comes due without anyone notifying the thread.
    return Wait(
        count, handles, waitAll, milliseconds,
        [&] { return HasMatchingLocked(tid, window, filterMin, filterMax, classes, clock->Now()); },
        [&] { return queue::NextTimerDueLocked(tid, window, filterMin, filterMax, classes); });
}

// item.msg.time is filled by the caller before it takes the kernel lock.
bool PushLocked(DWORD tid, Item item)
{
    auto it = Queues().find(tid);
    // Posting does not create the queue: a thread without one refuses the item, and the caller
    // reports the failure.
    if (it == Queues().end())
        return false;
    it->second.items.push_back(std::move(item));
    NotifyThreadLocked(tid);
    return true;
}

// Call it with the kernel lock released: the functions are the callers' own code, and the lock is
// not recursive.
void RunDrops(std::vector<std::function<void()>>& drops)
{
    for (auto& drop : drops)
        if (drop)
            drop();
}

// Takes the drops of calls still queued and of those retrieved but not dispatched, erases the
// queue under the lock and runs the drops afterwards. Once the entry is gone, posts to the thread
// fail.
void OnThreadExit(DWORD tid)
{
    std::vector<std::function<void()>> drops;
    {
        std::lock_guard<std::mutex> lock(Lock());
        auto it = Queues().find(tid);
        if (it == Queues().end())
            return;
        for (Item& item : it->second.items)
            drops.push_back(std::move(item.drop));
        for (auto& [id, item] : it->second.retrieved)
            drops.push_back(std::move(item.drop));
        Queues().erase(it);
    }
    RunDrops(drops);
}

// The constructor of this static object registers the exit work when the library's statics are
// initialized.
struct RegisterExit {
    RegisterExit() { AddThreadExitHandler(OnThreadExit); }
} g_registerExit;

} // namespace

namespace platform::queue {

bool QueueHoldsWorkLocked(DWORD tid, std::uint64_t now)
{
    return HasMatchingLocked(tid, nullptr, 0, 0, 0, now);
}

void EnsureQueueLocked(DWORD tid)
{
    // An existing queue is left untouched, so repeated calls are harmless to its contents.
    Queues().try_emplace(tid);
}

bool HasQueueLocked(DWORD tid)
{
    return Queues().count(tid) != 0;
}

// Queues run for thread tid, which executes it when it dispatches the message. False means that
// the call was not queued, and then neither run nor drop is called.
bool PostCall(DWORD tid, std::function<void()> run, std::function<void()> drop, const std::function<bool()>& accept)
{
    Item item;
    item.msg.time = GetTickCount();
    std::lock_guard<std::mutex> lock(Lock());
    // Asked under the same lock as the push, so what it checks under that lock cannot change in
    // between. It must not take the kernel lock itself.
    if (accept && !accept())
        return false;
    item.msg.message = WM_PLATFORM_CALL;
    item.msg.lParam = g_nextCallId++;
    // Several classes, so that a wait or peek limited to sent messages sees the call as well as
    // one limited to posted messages.
    item.classes = QS_SENDMESSAGE | QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    item.run = std::move(run);
    item.drop = std::move(drop);
    return PushLocked(tid, std::move(item));
}

// Discards the calls of a thread but keeps its queue, its plain messages and their order.
void DropCalls(DWORD tid)
{
    std::vector<std::function<void()>> drops;
    {
        std::lock_guard<std::mutex> lock(Lock());
        auto it = Queues().find(tid);
        if (it == Queues().end())
            return;
        auto& items = it->second.items;
        for (auto i = items.begin(); i != items.end();) {
            if (i->run) {
                drops.push_back(std::move(i->drop));
                i = items.erase(i);
            } else {
                ++i;
            }
        }
        for (auto& [id, item] : it->second.retrieved)
            drops.push_back(std::move(item.drop));
        // A call already handed out as a message is dropped too; dispatching that message later
        // finds no entry and does nothing.
        it->second.retrieved.clear();
    }
    RunDrops(drops);
}

void SetInputSource(DWORD tid, std::function<void()> drain)
{
    std::lock_guard<std::mutex> lock(Lock());
    EnsureQueueLocked(tid);
    Queue& q = Queues()[tid];
    q.inputDrain = std::move(drain);
    // A signal meant for the previous source must not trigger the new one.
    q.inputSignalled = false;
}

void SignalInputSource(DWORD tid)
{
    std::lock_guard<std::mutex> lock(Lock());
    auto it = Queues().find(tid);
    if (it == Queues().end() || !it->second.inputDrain)
        return;
    // Signals that arrive before the drain merge into one, so the drain has to fetch everything
    // that is waiting.
    it->second.inputSignalled = true;
    NotifyThreadLocked(tid);
}

void WakeForPaintLocked(DWORD tid)
{
    // The pending paint lives in the window record, not in the queue; the thread only needs to
    // evaluate its wait again.
    NotifyThreadLocked(tid);
}

// The window must not be null: thread messages and queued calls carry a null hwnd and would be
// erased as well, the calls without their drop.
void RemoveWindowMessagesLocked(DWORD tid, HWND window)
{
    auto it = Queues().find(tid);
    if (it == Queues().end())
        return;
    auto& items = it->second.items;
    for (auto i = items.begin(); i != items.end();)
        i = i->msg.hwnd == window ? items.erase(i) : i + 1;
}

} // namespace platform::queue

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD tid = GetCurrentThreadId();
    const DWORD now = GetTickCount();
    std::lock_guard<std::mutex> lock(Lock());
    DWORD target = tid;
    if (window) {
        target = queue::WindowOwnerLocked(window);
        // Zero stands for a window without an owner, that is, an unknown one.
        if (target == 0) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
    } else {
        // Only the calling thread's own queue is created on demand; the owner of a window must
        // already have one.
        queue::EnsureQueueLocked(tid);
    }
    Item item;
    item.msg.time = now;
    item.msg.hwnd = window;
    item.msg.message = message;
    item.msg.wParam = wParam;
    item.msg.lParam = lParam;
    item.classes = ClassesOf(message);
    if (!PushLocked(target, std::move(item))) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    Item item;
    item.msg.time = GetTickCount();
    std::lock_guard<std::mutex> lock(Lock());
    item.msg.message = message;
    item.msg.wParam = wParam;
    item.msg.lParam = lParam;
    item.classes = ClassesOf(message);
    if (!PushLocked(threadId, std::move(item))) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    DWORD tid = GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(Lock());
    queue::EnsureQueueLocked(tid);
    Queue& q = Queues()[tid];
    // Nothing is put into items: TakeMessage makes up WM_QUIT when no item matches its filter.
    q.quit = true;
    q.quitCode = exitCode;
    NotifyThreadLocked(tid);
}

namespace {

// Takes the next message that the filter takes, without the hooks.
BOOL TakeMessage(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT flags)
{
    DWORD tid = GetCurrentThreadId();
    // The high word holds the class mask: PM_QS_PAINT, 0x00200000, gives 0x0020, which is
    // QS_PAINT.
    DWORD classes = flags >> 16;
    bool remove = (flags & PM_REMOVE) != 0;
    std::unique_lock<std::mutex> lock(Lock());
    queue::EnsureQueueLocked(tid);
    if (Queue& signalled = Queues()[tid]; signalled.inputSignalled) {
        // The input source is drained outside the lock, before the queue is read.
        signalled.inputSignalled = false;
        // Copied because SetInputSource may replace it while the lock is free. The flag is cleared
        // before the drain, so a signal that arrives meanwhile survives for the next retrieval.
        const std::function<void()> drain = signalled.inputDrain;
        lock.unlock();
        if (drain)
            drain();
        lock.lock();
    }
    const std::uint64_t now = kernel::ClockLocked().Now();
    // Looked up afresh, since the lock may have been released for the drain.
    Queue& q = Queues()[tid];
    for (auto i = q.items.begin(); i != q.items.end(); ++i) {
        if (!Matches(*i, window, filterMin, filterMax, classes))
            continue;
        *message = i->msg;
        if (remove) {
            // An MSG cannot carry functions, so the call is parked under its id until
            // DispatchMessageW claims it. With a mere peek it stays in the queue.
            if (i->run)
                q.retrieved.emplace(i->msg.lParam, std::move(*i));
            q.items.erase(i);
        }
        return TRUE;
    }
    // Reached when no item matched; items that the filter rejects do not hold WM_QUIT back.
    if (QuitMatches(q, window, filterMin, filterMax, classes)) {
        *message = MSG{};
        message->message = WM_QUIT;
        message->wParam = static_cast<WPARAM>(q.quitCode);
        if (remove)
            q.quit = false;
        return TRUE;
    }
    // remove plays no part here, because taking the message does not clear the window's pending
    // paint.
    if (HWND due = PaintMatchesLocked(tid, window, filterMin, filterMax, classes)) {
        *message = MSG{};
        message->hwnd = due;
        message->message = WM_PAINT;
        message->time = static_cast<DWORD>(now);
        return TRUE;
    }
    return queue::TakeDueTimerLocked(tid, window, filterMin, filterMax, classes, now, remove, message);
}

} // namespace

BOOL PeekMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT flags)
{
    if (!message) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!TakeMessage(message, window, filterMin, filterMax, flags))
        return FALSE;
    // Queued calls are the platform's own: no hook sees them.
    if (message->message == queue::WM_PLATFORM_CALL && !message->hwnd)
        return TRUE;
    const bool remove = (flags & PM_REMOVE) != 0;
    // Only a removed message updates the key state; a peeked one would be counted again when it is
    // taken.
    if (remove)
        queue::TrackKeyState(*message);
    // TakeMessage has released the kernel lock by now, so hooks may post messages or call other
    // functions that take it.
    queue::RunGetMessageHooks(message, remove);
    return TRUE;
}

BOOL GetMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax)
{
    if (!message) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    const HWND threadOnly = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
    if (window && window != threadOnly && !IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    for (;;) {
        if (PeekMessageW(message, window, filterMin, filterMax, PM_REMOVE))
            return message->message == WM_QUIT ? 0 : 1;
        // The end of the wait only says that a message may be there, for instance input not yet
        // drained, so the loop peeks again before it returns.
        WaitForQueue(0, nullptr, false, INFINITE, window, filterMin, filterMax, 0);
    }
}

BOOL TranslateMessage(const MSG* message)
{
    // WM_SYSKEYUP and messages other than these three answer FALSE.
    return message &&
           (message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN || message->message == WM_KEYUP);
}

LRESULT DispatchMessageW(const MSG* message)
{
    if (!message)
        return 0;
    DWORD tid = GetCurrentThreadId();
    if (!message->hwnd) {
        if (message->message != queue::WM_PLATFORM_CALL)
            return 0;
        std::function<void()> run;
        {
            std::lock_guard<std::mutex> lock(Lock());
            auto q = Queues().find(tid);
            if (q == Queues().end())
                return 0;
            // The id is missing when the call was dispatched before, was dropped or was only
            // peeked at.
            auto it = q->second.retrieved.find(message->lParam);
            if (it == q->second.retrieved.end())
                return 0;
            // Moved out and erased before it runs, so that a second dispatch of the same message
            // cannot run it twice. It runs outside the lock and may post or wait itself.
            run = std::move(it->second.run);
            q->second.retrieved.erase(it);
        }
        run();
        return 0;
    }
    WNDPROC proc;
    {
        std::lock_guard<std::mutex> lock(Lock());
        // Also refuses a window that was destroyed after its message was taken.
        if (queue::WindowOwnerLocked(message->hwnd) != tid) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // Read under the lock but called after its release, since a window procedure commonly
        // calls functions that take the lock.
        proc = queue::WindowProcLocked(message->hwnd);
    }
    return proc ? proc(message->hwnd, message->message, message->wParam, message->lParam) : 0;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask)
{
    DWORD tid = GetCurrentThreadId();
    {
        std::lock_guard<std::mutex> lock(Lock());
        // Without a queue, posts from other threads would be refused and could not end the wait.
        queue::EnsureQueueLocked(tid);
    }
    // Handled apart because a zero mask means every class to the filters: passed on, it would make
    // any message end the wait instead of none.
    if (!wakeMask)
        return Wait(count, handles, waitAll != 0, milliseconds);
    return WaitForQueue(count, handles, waitAll != 0, milliseconds, nullptr, 0, 0, wakeMask);
}
