/*
 * Filters the input of an edit box by a table of 128 flags, filled once in the constructor. Typed
 * characters are judged one by one, a pasted text as a whole; what passes goes on to the text
 * control, and ES_UPPERCASE makes capitals of small letters.
 */
#include "uiframework/controls/FdtPackedAsciiControl.h"

#include "platform/controls/Clipboard.h"

CFdtPackedAsciiControl::CFdtPackedAsciiControl(long controlId, IApplicationView* view, IUIController* controller,
                                               bool enableIconTooltip, bool showInstanceDatasetIcon)
    : CFdtTextControl(controlId, view, controller, enableIconTooltip, showInstanceDatasetIcon)
{
    for (int c = 32; c <= 95; ++c)
        m_allowed[static_cast<size_t>(c)] = true;
    for (int c = 97; c <= 122; ++c)
        m_allowed[static_cast<size_t>(c)] = true;
    // Backspace arrives as WM_CHAR too and would be swallowed without this entry.
    m_allowed[8] = true;
}

void CFdtPackedAsciiControl::Create()
{
    CreateWindows(ES_UPPERCASE);
}

void CFdtPackedAsciiControl::AttachToDialogItems(HWND label, HWND icon, HWND box, HWND unit)
{
    CFdtTextControl::AttachToDialogItems(label, icon, box, unit);
    if (m_hWnd)
        ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, ::GetWindowLongPtrW(m_hWnd, GWL_STYLE) | ES_UPPERCASE);
}

bool CFdtPackedAsciiControl::IsAllowed(wchar_t character) const
{
    const auto code = static_cast<unsigned long>(character);
    // The range test guards the index: the euro sign, 8364, is refused without a lookup.
    return code < m_allowed.size() && m_allowed[code];
}

LRESULT CFdtPackedAsciiControl::OnChar(UINT, WPARAM character, LPARAM, BOOL& handled)
{
    // An allowed character goes on to the box; any other is swallowed.
    handled = !IsAllowed(static_cast<wchar_t>(character));
    return 0;
}

LRESULT CFdtPackedAsciiControl::OnPaste(UINT, WPARAM, LPARAM, BOOL& handled)
{
    handled = TRUE;
    if (!::IsClipboardFormatAvailable(CF_UNICODETEXT) || !::OpenClipboard(m_hWnd))
        return 0;
    bool allowed = false;
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* text = static_cast<const wchar_t*>(::GlobalLock(data))) {
            allowed = true;
            // One refused character rejects the whole text; a line break at its end is enough, as
            // 13 is not in the table.
            for (const wchar_t* p = text; *p; ++p)
                allowed = allowed && IsAllowed(*p);
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    // The paste is passed on only after the clipboard is closed, since the box has to open it
    // itself.
    handled = !allowed;
    return 0;
}
