// Thread message hooks (WH_GETMESSAGE) and the keyboard state that the message functions keep.
#pragma once

#include "platform/win32/Window.h"

using HHOOK = struct HHOOK__*;
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

constexpr int WH_GETMESSAGE = 3;
constexpr int HC_ACTION = 0;

// A WH_GETMESSAGE hook of one thread (threadId: the calling thread or another thread with a queue;
// global hooks, threadId 0, do not exist here and fail with ERROR_INVALID_PARAMETER). The procedure runs on that thread
// for every message that GetMessageW or PeekMessageW takes out of its queue (code HC_ACTION, wParam PM_REMOVE or
// PM_NOREMOVE, lParam the MSG, which the hook may change: WM_NULL makes it a message that no
// window handles). The hook installed last runs first; CallNextHookEx runs the next one.
// Other hook kinds fail with ERROR_INVALID_HOOK_FILTER.
HHOOK SetWindowsHookExW(int kind, HOOKPROC procedure, HINSTANCE module, DWORD threadId);
// Calls the hook after hook in its thread's chain; 0 when there is none.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
// FALSE with ERROR_INVALID_HOOK_HANDLE for an unknown hook.
BOOL UnhookWindowsHookEx(HHOOK hook);

// Virtual keys of the keyboard state.
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_F1 = 0x70;
constexpr int VK_F10 = 0x79;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;

// The state of a key as of the last keyboard or mouse message that the calling thread took out of
// its queue (PM_REMOVE): the high bit (a negative value) while it is down, bit 0 toggled at each
// press. The left and right shift and control keys count as VK_SHIFT and VK_CONTROL too.
SHORT GetKeyState(int virtualKey);
