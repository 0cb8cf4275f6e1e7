// The text of the clipboard in its single-byte format, as the table's editors check a paste.
#pragma once

#include "platform/win32/Window.h"

#include <string>

// The clipboard's CF_TEXT text into text; false when the clipboard cannot be opened or holds no
// such text. The clipboard is closed again in every case.
bool ReadClipboardText(HWND owner, std::wstring& text);
