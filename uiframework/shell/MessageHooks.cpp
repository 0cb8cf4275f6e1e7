/*
 * Runs two WH_GETMESSAGE hooks per thread from thread-local tables. When a Tab key-down is removed
 * from the queue, the dialog hook looks for the registered window it belongs to; HandleTab then
 * moves the focus to another slot of the same key or lets IsDialogMessageW walk inside the window,
 * and blanks the message. The mouse hook finds the container above the message's window and relays
 * the message to its tooltip. Registration and release must happen on the thread whose message
 * loop is served, since another thread sees only its own tables.
 */
#include "uiframework/shell/MessageHooks.h"

#include "dtmframework/foundation/FrameworkUtilities.h"
#include "platform/controls/ToolTips.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Painting.h"
#include "platform/ui/WindowManager.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Threads.h"

#include <array>
#include <map>

namespace {

using Slots = std::array<HWND, kDialogHookSlots>;

// The tables of one user-interface thread.
struct ThreadHooks {
    // A null entry in the array is a free slot.
    std::map<CDialogMessageHook*, Slots> dialogs;
    HHOOK dialogHook = nullptr;
    // Keyed by the tooltip, so a tooltip serves one container at a time.
    std::map<ATL::CWindow*, HWND> forwarding;
    HHOOK mouseHook = nullptr;
    int mouseUsers = 0;
};

ThreadHooks& Hooks()
{
    thread_local ThreadHooks hooks;
    return hooks;
}

// Window handles in the tables may outlive their windows, so they are tested before use.
bool Live(HWND window)
{
    return window && IsWindow(window);
}

bool IsTabStopItem(HWND item)
{
    return item && IsWindowVisible(item) && IsWindowEnabled(item) &&
           (static_cast<DWORD>(GetWindowLongW(item, GWL_STYLE)) & WS_TABSTOP) != 0;
}

// The next (or previous) slot from start whose window is live and visible and whose first or last
// tab item can take the focus; the search ends at start at the latest (-1: none).
int UsableSlot(const Slots& slots, int start, bool previous, HWND* first, HWND* last)
{
    // Steps 1 to 5 visit the other five slots and never start itself. From slot 1, step 1 gives 2
    // forwards and (1 + 5) % 6 = 0 backwards; from slot 0 backwards it wraps to 5.
    for (int step = 1; step < kDialogHookSlots; ++step) {
        const int slot = (start + (previous ? kDialogHookSlots - step : step)) % kDialogHookSlots;
        HWND window = slots[static_cast<std::size_t>(slot)];
        if (!Live(window) || !IsWindowVisible(window))
            continue;
        // Each candidate overwrites both results, so they belong to the returned slot only when
        // the search succeeds.
        GetFirstAndLastTabItem(window, first, last);
        if (IsTabStopItem(*first) || IsTabStopItem(*last))
            return slot;
    }
    return -1;
}

void FocusSlot(HWND window, HWND item)
{
    // For a window without tab items the item is the window itself, and the second call is
    // skipped.
    SetFocus(window);
    if (item && item != window)
        SetFocus(item);
}

// True when the message was taken over (and cleared).
bool HandleTab(MSG* message)
{
    ThreadHooks& hooks = Hooks();
    // A copy: a window's handling may register or unregister windows.
    const auto dialogs = hooks.dialogs;
    for (const auto& [key, slots] : dialogs) {
        for (int slot = 0; slot < kDialogHookSlots; ++slot) {
            HWND window = slots[static_cast<std::size_t>(slot)];
            if (!Live(window) || (message->hwnd != window && !IsChild(window, message->hwnd)))
                continue;
            // Other messages pass through untouched; the search merely goes on.
            if (message->message != WM_KEYDOWN || message->wParam != VK_TAB)
                continue;
            // Holds back drawing while the focus moves. Each way out of this block must unlock
            // with a null window, or the window would stay frozen.
            LockWindowUpdate(window);
            // With Ctrl held the jump between slots is skipped, and the key goes straight to
            // IsDialogMessageW.
            if (GetKeyState(VK_CONTROL) >= 0) {
                const bool previous = GetKeyState(VK_SHIFT) < 0;
                HWND ownFirst = nullptr, ownLast = nullptr;
                GetFirstAndLastTabItem(window, &ownFirst, &ownLast);
                // Only at the edge of the window does Tab leave it: at the last item forwards, at
                // the first one with Shift. Anywhere else the dialog walk below moves the focus.
                if (message->hwnd == (previous ? ownFirst : ownLast)) {
                    HWND first = nullptr, last = nullptr;
                    const int target = UsableSlot(slots, slot, previous, &first, &last);
                    if (target >= 0) {
                        FocusSlot(slots[static_cast<std::size_t>(target)], previous ? last : first);
                        // A get-message hook may change the message; as WM_NULL it has no effect
                        // when the loop dispatches it, so Tab is not handled twice.
                        message->message = WM_NULL;
                        LockWindowUpdate(nullptr);
                        return true;
                    }
                }
            }
            if (IsDialogMessageW(window, message)) {
                message->message = WM_NULL;
                // In the current view the newly focused child may be scrolled out of sight, so its
                // parent is asked to show it.
                if (slot == 1) {
                    HWND focus = GetFocus();
                    if (focus && GetParent(focus))
                        SendMessageW(GetParent(focus), WM_ENSURE_CHILD_VISIBLE, reinterpret_cast<WPARAM>(focus), 0);
                    InvalidateRect(window, nullptr, TRUE);
                }
                LockWindowUpdate(nullptr);
                return true;
            }
            LockWindowUpdate(nullptr);
            if ((slot == 1 || slot == 2) && Live(slots[1]))
                InvalidateRect(slots[1], nullptr, TRUE);
        }
    }
    return false;
}

LRESULT DialogHookProcedure(int code, WPARAM wParam, LPARAM lParam)
{
    const LRESULT next = CallNextHookEx(Hooks().dialogHook, code, wParam, lParam);
    auto* message = reinterpret_cast<MSG*>(lParam);
    // Messages only peeked at, without PM_REMOVE, are skipped because they come by again when they
    // are really removed.
    if (code == HC_ACTION && wParam == PM_REMOVE && message && message->message >= WM_KEYDOWN &&
        message->message <= 0x108)
        HandleTab(message);
    return next;
}

LRESULT MouseHookProcedure(int code, WPARAM wParam, LPARAM lParam)
{
    auto* message = reinterpret_cast<MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && message && message->message >= 0x200 && message->message <= 0x20D) {
        // The first live container above the window wins, even if its tooltip is gone. IsChild is
        // false for the container itself, so only its descendants count.
        for (const auto& [tooltip, container] : Hooks().forwarding) {
            if (!Live(container) || !IsChild(container, message->hwnd))
                continue;
            if (Live(tooltip->m_hWnd))
                SendMessageW(tooltip->m_hWnd, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(message));
            break;
        }
    }
    return CallNextHookEx(Hooks().mouseHook, code, wParam, lParam);
}

} // namespace

bool RegisterDialogWindow(CDialogMessageHook* key, int slot, HWND window)
{
    if (slot < 0 || slot >= kDialogHookSlots)
        return false;
    ThreadHooks& hooks = Hooks();
    // The hook comes before the table entry: if it cannot be installed, no key is left behind.
    if (!hooks.dialogHook) {
        hooks.dialogHook =
            SetWindowsHookExW(WH_GETMESSAGE, &DialogHookProcedure, GetFrameworkModule(), GetCurrentThreadId());
        if (!hooks.dialogHook)
            return false;
    }
    // A new key's six slots start free.
    const auto found = hooks.dialogs.try_emplace(key, Slots{}).first;
    // Registering a slot again replaces its window.
    found->second[static_cast<std::size_t>(slot)] = window;
    return true;
}

void UnregisterDialogWindow(CDialogMessageHook* key, int slot)
{
    if (slot < 0 || slot >= kDialogHookSlots)
        return;
    ThreadHooks& hooks = Hooks();
    const auto found = hooks.dialogs.find(key);
    if (found == hooks.dialogs.end())
        return;
    found->second[static_cast<std::size_t>(slot)] = nullptr;
    // Destroyed windows do not keep a key alive, even if their slots were never cleared.
    bool anyLive = false;
    for (HWND window : found->second)
        anyLive = anyLive || Live(window);
    if (anyLive)
        return;
    hooks.dialogs.erase(found);
    if (hooks.dialogs.empty() && hooks.dialogHook) {
        UnhookWindowsHookEx(hooks.dialogHook);
        hooks.dialogHook = nullptr;
    }
}

void InstallMouseForwardingHook()
{
    ThreadHooks& hooks = Hooks();
    // A failed installation is not counted, so a later call tries again.
    if (!hooks.mouseHook)
        hooks.mouseHook =
            SetWindowsHookExW(WH_GETMESSAGE, &MouseHookProcedure, GetFrameworkModule(), GetCurrentThreadId());
    if (hooks.mouseHook)
        ++hooks.mouseUsers;
}

void ReleaseMouseForwardingHook()
{
    ThreadHooks& hooks = Hooks();
    if (hooks.mouseUsers > 0)
        --hooks.mouseUsers;
    if (hooks.mouseUsers == 0 && hooks.mouseHook) {
        UnhookWindowsHookEx(hooks.mouseHook);
        hooks.mouseHook = nullptr;
        hooks.forwarding.clear();
    }
}

bool RegisterMouseForwarding(HWND container, ATL::CWindow* tooltip)
{
    // An existing entry keeps its old container; unregister the tooltip first to move it.
    return Hooks().forwarding.emplace(tooltip, container).second;
}

bool UnregisterMouseForwarding(ATL::CWindow* tooltip)
{
    return Hooks().forwarding.erase(tooltip) > 0;
}

void GetFirstAndLastTabItem(HWND dialog, HWND* first, HWND* last)
{
    // A null start gives the first tab item; going backwards from it wraps round to the last.
    HWND firstItem = GetNextDlgTabItem(dialog, nullptr, FALSE);
    HWND lastItem = firstItem ? GetNextDlgTabItem(dialog, firstItem, TRUE) : nullptr;
    if (!firstItem)
        firstItem = dialog; // a window without tab items (the tree) is its own only item
    if (!lastItem)
        lastItem = firstItem;
    if (first)
        *first = firstItem;
    if (last)
        *last = lastItem;
}

namespace uiframework::testing {
HHOOK DialogHookHandle()
{
    return Hooks().dialogHook;
}
HHOOK MouseHookHandle()
{
    return Hooks().mouseHook;
}
std::size_t RegisteredDialogKeys()
{
    return Hooks().dialogs.size();
}
} // namespace uiframework::testing
