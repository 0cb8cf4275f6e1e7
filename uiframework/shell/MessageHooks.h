// The two message hooks that give a control, a child window inside the frame's message loop, what
// a dialog box has of its own: Tab walks through the control's windows as through one dialog, and
// mouse messages over a view's controls reach that view's tooltip. The tables and hooks belong to
// the calling thread: each user-interface thread has its own, so no lock is needed.
#pragma once

#include "platform/ui/AtlWindow.h"
#include "platform/win32/Hooks.h"

// Sent to the parent of a child that the Tab hook gave the focus, wParam the child: a view
// scrolls the child into sight.
constexpr UINT WM_ENSURE_CHILD_VISIBLE = 0xA710;

// The key under which one control registers its windows (each control shell owns one).
class CDialogMessageHook {
public:
    virtual ~CDialogMessageHook() = default;
};

// The slots of a control: 0 navigation tree, 1 current view, 2 action area, 4 identification area.
constexpr int kDialogHookSlots = 6;

// Stores the window in the key's slot, installing the thread's hook on its first registration.
// False for a slot outside 0 to 5 or when the hook cannot be installed.
bool RegisterDialogWindow(CDialogMessageHook* key, int slot, HWND window);
// Clears the slot; the key goes once none of its slots holds a live window, the hook once no key
// is left. A slot outside 0 to 5 or an unknown key does nothing.
void UnregisterDialogWindow(CDialogMessageHook* key, int slot);

// One more user of the thread's mouse-forwarding hook (installed by the first);
// ReleaseMouseForwardingHook gives one back (never below 0), and the last removes the hook and
// forgets every forwarding.
void InstallMouseForwardingHook();
void ReleaseMouseForwardingHook();
// Mouse messages over the container's descendants are relayed to the tooltip control; false when
// the tooltip is already registered.
bool RegisterMouseForwarding(HWND container, ATL::CWindow* tooltip);
// True when the tooltip was registered.
bool UnregisterMouseForwarding(ATL::CWindow* tooltip);

// The dialog's first tab item and the last (the one before the first going backwards; the first
// when there is none before it). A window without tab items is its own first and last item.
void GetFirstAndLastTabItem(HWND dialog, HWND* first, HWND* last);

namespace uiframework::testing {
// The hooks of the calling thread (null when not installed) and its registered keys.
HHOOK DialogHookHandle();
HHOOK MouseHookHandle();
std::size_t RegisteredDialogKeys();
} // namespace uiframework::testing
