// Internal to the platform library: the window class of the IP address control's fields. They are
// "EDIT" windows when that class is registered; without it, windows of a small single-line field of
// the control's own that offers what the fields use of an edit: its text, the caret and a selection
// (EM_GETSEL, EM_SETSEL), a limit (EM_LIMITTEXT), typed characters and Backspace, Delete, Left,
// Right, Home and End, EN_CHANGE, EN_SETFOCUS and EN_KILLFOCUS to its parent, centred text.
#pragma once

#include "platform/win32/Window.h"

namespace platform::controls {

// The class to create the fields with.
const wchar_t* IPAddressFieldClass();

// What the fields are sent and send, as an edit has them.
constexpr WORD kEnSetFocus = 0x0100;
constexpr WORD kEnKillFocus = 0x0200;
constexpr WORD kEnChange = 0x0300;
constexpr UINT kEmGetSel = 0x00B0;
constexpr UINT kEmSetSel = 0x00B1;
constexpr UINT kEmLimitText = 0x00C5;
constexpr DWORD kEsCenter = 0x0001;

} // namespace platform::controls
