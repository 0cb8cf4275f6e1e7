/*
 * Copies the clipboard's text while the clipboard is open and its block locked, because the block
 * stays the clipboard's property; without such a block, text keeps its old content.
 */
#include "uiviews/ClipboardText.h"

#include "platform/com/Bstr.h"
#include "platform/controls/Clipboard.h"

bool ReadClipboardText(HWND owner, std::wstring& text)
{
    if (!OpenClipboard(owner))
        return false;
    bool found = false;
    if (HANDLE block = GetClipboardData(CF_TEXT)) {
        if (const auto* narrow = static_cast<const char*>(GlobalLock(block))) {
            text = _bstr_t(narrow).wstr();
            found = true;
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    return found;
}
