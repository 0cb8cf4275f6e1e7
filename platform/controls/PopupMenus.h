// Popup menus: a list of command items shown at a screen point by TrackPopupMenu, which runs its
// own message loop until the user chooses an item or dismisses the menu.
//
// While the menu is shown it has the mouse capture and takes every key: Up and Down move the
// highlight (around, past separators and grayed items), Enter chooses the highlighted item,
// Escape, Alt and F10 dismiss the menu. A button release over an item chooses it (with
// TPM_RIGHTBUTTON either button, else the left one); a press outside the menu dismisses it. The
// owner gets WM_INITMENUPOPUP before the menu shows and WM_ENTERIDLE (MSGF_MENU) each time the
// loop has nothing to do, and, after the menu closed, a posted WM_COMMAND with the chosen item's
// id (unless TPM_RETURNCMD or TPM_NONOTIFY). The menu is placed with its top-left corner at the
// point, or left of and above it where it would leave the work area of the point's monitor.
//
// Without a live display nobody can choose: a menu whose owner did nothing with WM_ENTERIDLE (no
// new message came) is dismissed then. Tests answer menus ahead with AnswerNextPopupMenu or act
// through the input path on WM_ENTERIDLE.
#pragma once

#include "platform/ui/WindowMessages.h"

#include <string>

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_SEPARATOR = 0x0800;

constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_ENTERIDLE = 0x0121;
constexpr WPARAM MSGF_DIALOGBOX = 0;
constexpr WPARAM MSGF_MENU = 2;

// The window class of a shown menu.
inline const wchar_t* const WC_POPUPMENU = L"#32768";

HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
// Appends an item: MF_STRING (with MF_GRAYED or MF_DISABLED: shown but not chosen) or
// MF_SEPARATOR. Other kinds (submenus, pictures, owner-drawn items) are refused with
// ERROR_INVALID_PARAMETER.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text);
// -1 for an unknown menu.
int GetMenuItemCount(HMENU menu);
// Shows the menu owned by owner (a window of the calling thread) and returns when it is closed:
// with TPM_RETURNCMD the chosen id (0 when dismissed), else TRUE. FALSE when the menu is unknown
// or empty, the owner is not a window of the thread, or another menu is being shown.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* reserved2);

namespace platform::controls {

// The answer of the next popup menu that a thread of the process shows, taken in order: the id
// of the item to choose, or 0 to dismiss it. The menu then shows no window (the owner still gets
// WM_INITMENUPOPUP), and an id that is no enabled item dismisses it.
void AnswerNextPopupMenu(UINT command);
// Forgets the answers not yet taken.
void ClearPopupMenuAnswers();

} // namespace platform::controls
