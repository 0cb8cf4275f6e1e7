// The clipboard: one for the process, holding texts as global memory blocks. CF_UNICODETEXT holds
// wchar_t text and CF_TEXT narrow text in the ANSI code page, which is UTF-8 here; either is
// converted from the other when only one was set. While the live back end is open, text set on
// the thread that opened it is offered to other X clients as the X CLIPBOARD selection, and text
// that another X client holds there is what the clipboard gives.
#pragma once

#include "platform/win32/GlobalMemory.h"
#include "platform/win32/Window.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_UNICODETEXT = 13;

constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;

// Opens the clipboard for the calling thread; FALSE with ERROR_ACCESS_DENIED while another thread
// has it open. owner: the window that becomes its owner with EmptyClipboard (may be null).
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Frees what the clipboard holds; the opener becomes the owner.
BOOL EmptyClipboard();
// The clipboard takes the block (GlobalAlloc; a text with its terminator) and frees it when it is
// replaced or emptied. Only CF_TEXT and CF_UNICODETEXT; null (ERROR_INVALID_PARAMETER) for another
// format, a null or unknown block; null (ERROR_CLIPBOARD_NOT_OPEN) unless the thread opened it.
HANDLE SetClipboardData(UINT format, HANDLE data);
// The block of the format, which stays the clipboard's; null when there is no text or the thread
// has not opened the clipboard.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
HWND GetClipboardOwner();
