// Thread message hooks and the keyboard state of each thread.
#include "platform/win32/Hooks.h"

#include "platform/win32/ErrorMessages.h"
#include "platform/win32/KernelInternals.h"
#include "platform/win32/QueueInternals.h"
#include "platform/win32/Threads.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

using namespace platform;
using namespace platform::kernel;

namespace {

// One installed hook, kept in the chain of the thread it serves. NextHook hands out copies of it,
// so a caller can run the procedure after the kernel lock is released, even if the hook is removed
// meanwhile.
struct Hook {
    HHOOK handle = nullptr;
    HOOKPROC procedure = nullptr;
    DWORD thread = 0;
};

// Per thread, the hook installed last first (kernel lock held).
std::map<DWORD, std::vector<Hook>>& Hooks()
{
    static auto* hooks = new std::map<DWORD, std::vector<Hook>>;
    return *hooks;
}

// Value of the next hook handle, changed under the kernel lock. It starts above zero because a
// null handle means the start of the chain in NextHook.
std::uintptr_t g_nextHook = 0x7000;

struct KeyState {
    std::array<BYTE, 256> keys{}; // bit 0x80 down, bit 0x01 toggled
};

// Each thread sees the keys as of the messages it has taken itself, so no lock is needed here.
thread_local KeyState t_keys;

// Drops the chain of a thread that ends. RunThreadExit calls its handlers without the kernel lock,
// so taking it here does not deadlock.
void OnThreadExit(DWORD tid)
{
    std::lock_guard<std::mutex> lock(Lock());
    Hooks().erase(tid);
}

// Registers the exit handler during static initialisation. This works in whatever order the source
// files are initialised, because the kernel state is created on first use.
struct RegisterExit {
    RegisterExit() { AddThreadExitHandler(OnThreadExit); }
} g_registerExit;

// The procedure of the hook after `after` (null: the first) on the thread.
bool NextHook(DWORD tid, HHOOK after, Hook& next)
{
    std::lock_guard<std::mutex> lock(Lock());
    auto it = Hooks().find(tid);
    if (it == Hooks().end() || it->second.empty())
        return false;
    auto& chain = it->second;
    auto position = chain.begin();
    if (after) {
        position = std::find_if(chain.begin(), chain.end(), [after](const Hook& h) { return h.handle == after; });
        // A hook that has left the chain has no successor, so CallNextHookEx returns 0 for it.
        if (position == chain.end())
            return false;
        ++position;
    }
    if (position == chain.end())
        return false;
    next = *position;
    return true;
}

void SetKey(int key, bool down)
{
    BYTE& state = t_keys.keys[static_cast<std::size_t>(key & 0xFF)];
    // Only the change from up to down flips the toggle, so auto-repeat leaves it alone. Starting
    // at 0x00, a press gives 0x81, a repeat keeps 0x81, the release gives 0x01, and the next press
    // gives 0x80.
    if (down && !(state & 0x80))
        state ^= 0x01;
    state = static_cast<BYTE>(down ? (state | 0x80) : (state & ~0x80));
}

} // namespace

namespace platform::queue {

// Starts the chain at the newest hook only; older ones run when that procedure passes the message
// on through CallNextHookEx. The kernel lock is free during the call, which matters because
// CallNextHookEx takes it again and the mutex is not recursive.
void RunGetMessageHooks(MSG* message, bool removed)
{
    Hook first;
    if (!NextHook(GetCurrentThreadId(), nullptr, first))
        return;
    first.procedure(HC_ACTION, removed ? PM_REMOVE : PM_NOREMOVE, reinterpret_cast<LPARAM>(message));
}

void TrackKeyState(const MSG& message)
{
    const int key = static_cast<int>(message.wParam & 0xFF);
    switch (message.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        const bool down = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
        SetKey(key, down);
        // The sided key has its own entry, and the general key is updated with it so that a query
        // for either one sees the change.
        if (key == VK_LSHIFT || key == VK_RSHIFT)
            SetKey(VK_SHIFT, down);
        if (key == VK_LCONTROL || key == VK_RCONTROL)
            SetKey(VK_CONTROL, down);
        break;
    }
    case WM_LBUTTONDOWN:
    // The second press of a double click arrives as this message in place of a button-down, so it
    // has to count as a press too.
    case WM_LBUTTONDBLCLK:
        SetKey(VK_LBUTTON, true);
        break;
    case WM_LBUTTONUP:
        SetKey(VK_LBUTTON, false);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        SetKey(VK_RBUTTON, true);
        break;
    case WM_RBUTTONUP:
        SetKey(VK_RBUTTON, false);
        break;
    default:
        break;
    }
}

} // namespace platform::queue

HHOOK SetWindowsHookExW(int kind, HOOKPROC procedure, HINSTANCE, DWORD threadId)
{
    if (kind != WH_GETMESSAGE) {
        SetLastError(ERROR_INVALID_HOOK_FILTER);
        return nullptr;
    }
    if (!procedure || threadId == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(Lock());
    // The calling thread is accepted even without a queue; another thread must already have one.
    // The check and the insertion share one hold of the lock, so the answer cannot change in
    // between.
    if (threadId != GetCurrentThreadId() && !queue::HasQueueLocked(threadId)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Hook hook;
    hook.handle = reinterpret_cast<HHOOK>(g_nextHook);
    g_nextHook += 4;
    hook.procedure = procedure;
    hook.thread = threadId;
    auto& chain = Hooks()[threadId];
    // Newest first: after installing 0x7000 and then 0x7004 the chain is 0x7004, 0x7000.
    // CallNextHookEx with 0x7004 runs 0x7000, and with 0x7000 it returns 0.
    chain.insert(chain.begin(), hook);
    return hook.handle;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam)
{
    Hook next;
    if (!NextHook(GetCurrentThreadId(), hook, next))
        return 0;
    return next.procedure(code, wParam, lParam);
}

// Searches the chains of all threads, so a hook can be removed from a thread other than its own. A
// chain emptied this way stays in the map, which is why NextHook also tests for an empty one.
BOOL UnhookWindowsHookEx(HHOOK hook)
{
    std::lock_guard<std::mutex> lock(Lock());
    for (auto& [tid, chain] : Hooks()) {
        auto it = std::find_if(chain.begin(), chain.end(), [hook](const Hook& h) { return h.handle == hook; });
        if (it != chain.end()) {
            chain.erase(it);
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
}

SHORT GetKeyState(int virtualKey)
{
    const BYTE state = t_keys.keys[static_cast<std::size_t>(virtualKey & 0xFF)];
    // A key that is down and toggled, 0x81, becomes 0x8001, which is negative as a SHORT.
    return static_cast<SHORT>(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}
