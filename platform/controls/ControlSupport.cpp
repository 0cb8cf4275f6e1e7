// What the standard control classes share: class registration, notifications, colours and text
// measuring.
#include "platform/controls/ControlSupport.h"

#include "platform/ui/Images.h"

namespace platform::controls {

// Gives the standard controls their class registration, parent messages, colour brushes, fonts and
// text measuring. Registration reserves kStateBytes of extra window memory and also succeeds if
// the class is already there with the same procedure. NotifyParent and ControlColor both send
// synchronously, so the parent's handler runs before they return. TextMeasure holds a memory
// context with the font selected for its whole lifetime, so several widths can be measured with
// one setup.
bool RegisterControlClass(LPCWSTR name, WNDPROC procedure, int cursor, UINT style)
{
    WNDCLASSEXW cls;
    cls.style = style | CS_GLOBALCLASS;
    cls.lpfnWndProc = procedure;
    cls.cbWndExtra = kStateBytes;
    cls.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(cursor));
    cls.lpszClassName = name;
    if (RegisterClassExW(&cls))
        return true;
    WNDCLASSEXW existing;
    return GetClassInfoExW(nullptr, name, &existing) && existing.lpfnWndProc == procedure;
}

DWORD StyleOf(HWND window)
{
    return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
}

LRESULT NotifyParent(HWND control, WORD code)
{
    HWND parent = GetParent(control);
    if (!parent)
        return 0;
    const auto id = static_cast<WORD>(GetDlgCtrlID(control));
    return SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

HBRUSH ControlColor(HWND control, UINT message, HDC dc)
{
    // For a window without WS_CHILD, GetParent can return the owner, which is not asked for
    // colours.
    HWND parent = (StyleOf(control) & WS_CHILD) ? GetParent(control) : nullptr;
    HBRUSH brush = nullptr;
    if (parent)
        brush = reinterpret_cast<HBRUSH>(
            SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
    // Without a parent, or when the parent answers null, the default procedure sets the context's
    // colours and supplies the brush.
    if (!brush)
        brush = reinterpret_cast<HBRUSH>(
            DefWindowProcW(control, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
    return brush;
}

HFONT FontOrSystem(HFONT font)
{
    return font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

TextMeasure::TextMeasure(HFONT font) : m_dc(CreateCompatibleDC(nullptr))
{
    // The context's previous font is kept for the destructor, which selects it back before
    // deleting the context so that the caller's font is not left selected.
    m_old = SelectObject(m_dc, FontOrSystem(font));
    TEXTMETRICW metrics;
    if (GetTextMetricsW(m_dc, &metrics))
        m_height = metrics.tmHeight;
}

TextMeasure::~TextMeasure()
{
    SelectObject(m_dc, m_old);
    DeleteDC(m_dc);
}

int TextMeasure::Width(const std::wstring& text) const
{
    return Width(text.c_str(), text.size());
}

int TextMeasure::Width(const wchar_t* text, std::size_t count) const
{
    SIZE size;
    // The count is passed explicitly, so the text needs no terminator. A failed measurement counts
    // as width 0.
    if (!GetTextExtentPoint32W(m_dc, text, static_cast<int>(count), &size))
        return 0;
    return size.cx;
}

std::wstring WindowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    // The buffer has one place more than the length for the terminator. The text is then cut to
    // the count actually copied, which drops the terminator: length 5 gives a buffer of 6 and a
    // result of 5. A count of 0 gives an empty string.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int n = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    return text;
}

} // namespace platform::controls
