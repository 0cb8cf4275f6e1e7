/*
 * Lets a grid cell be edited as text and guards what enters it. Typed characters are judged one by
 * one by AcceptsCharacter; a paste is tried out on a copy of the text and judged whole by
 * IsCellText. In the message handlers, handled = TRUE swallows the message and FALSE passes it on
 * to the edit control. A key and a focus loss both finish through EndEdit and share m_ending, so
 * that one edit is committed once.
 */
#include "uiviews/GridEdit.h"

#include "dtmframework/foundation/BaseException.h"
#include "platform/win32/Hooks.h"

#include "uiviews/ClipboardText.h"
#include <algorithm>

namespace {

// Three digits, the point and three decimals, as in "999.999".
constexpr std::size_t kMaxCellText = 7;
constexpr std::size_t kMaxDigits = 3;

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

} // namespace

bool CGridEdit::AcceptsCharacter(const std::wstring& text, int start, int end, wchar_t character)
{
    if (character == L'\b')
        return true;
    if (!IsDigit(character) && character != L'.')
        return false;
    const int length = static_cast<int>(text.size());
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    const bool selected = end > start;
    if (text.size() >= kMaxCellText && !selected)
        return false;
    const std::size_t point = text.find(L'.');
    if (point != std::wstring::npos) {
        if (!selected) {
            // With "123.4" a caret at 3 or before refuses another digit, while caret 4 still takes
            // a decimal. With "1.234" caret 2 is refused, but a 5 typed at caret 1 gives "15.234".
            const auto p = static_cast<int>(point);
            if (point >= kMaxDigits && start <= p)
                return false;
            if (text.size() - point - 1 >= kMaxDigits && start > p)
                return false;
        }
        // A second point is refused (unless the selection takes the first one away).
        if (character == L'.' && !(start <= static_cast<int>(point) && static_cast<int>(point) < end))
            return false;
    } else if (text.size() >= kMaxDigits && character != L'.' && !selected) {
        return false;
    }
    return true;
}

bool CGridEdit::IsCellText(const std::wstring& text)
{
    if (text.size() > kMaxCellText)
        return false;
    const std::size_t point = text.find(L'.');
    const std::wstring whole = text.substr(0, point);
    // A second point lands in the decimals and fails the digit check: "1.2.3" leaves "2.3" here.
    // An empty text passes.
    const std::wstring decimals = point == std::wstring::npos ? std::wstring() : text.substr(point + 1);
    if (whole.size() > kMaxDigits || decimals.size() > kMaxDigits)
        return false;
    for (const wchar_t c : whole + decimals)
        if (!IsDigit(c))
            return false;
    return true;
}

std::wstring CGridEdit::PadToThreeDecimals(const std::wstring& text)
{
    if (text.empty())
        return L"0.000";
    const std::size_t point = text.find(L'.');
    if (point == std::wstring::npos)
        return text + L".000";
    if (point + 1 == text.size())
        return text + L"000";
    const std::size_t decimals = text.size() - point - 1;
    // Returns before the leading zero is considered, so ".125" stays as it is.
    if (decimals >= kMaxDigits)
        return text;
    std::wstring padded = text + std::wstring(kMaxDigits - decimals, L'0');
    if (point == 0)
        padded.insert(0, L"0");
    return padded;
}

std::wstring CGridEdit::Text() const
{
    const int length = ::GetWindowTextLengthW(m_hWnd);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = ::GetWindowTextW(m_hWnd, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(got, 0)));
    return text;
}

void CGridEdit::EndEdit()
{
    // Set before the window is hidden, since hiding can take the focus away. Without the flag
    // OnKillFocus would end the edit again and commit the emptied text as "0.000".
    m_ending = true;
    const std::wstring padded = PadToThreeDecimals(Text());
    if (m_owner)
        m_owner->CommitCellText(_bstr_t(padded.c_str()));
    SetWindowText(L"");
    ShowWindow(SW_HIDE);
}

LRESULT CGridEdit::OnChar(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    const auto character = static_cast<wchar_t>(wParam);
    if (character == 0x16) {
        // Ctrl+V pastes through the checked path.
        SendMessage(WM_PASTE);
        return 0;
    }
    int start = 0;
    int end = 0;
    GetSel(start, end);
    handled = !AcceptsCharacter(Text(), start, end, character);
    return 0;
}

LRESULT CGridEdit::OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    // Shift+Insert pastes through the checked path too.
    if (wParam == VK_INSERT && (::GetKeyState(VK_SHIFT) & 0x8000) && !(::GetKeyState(VK_CONTROL) & 0x8000)) {
        SendMessage(WM_PASTE);
        return 0;
    }
    handled = FALSE;
    return 0;
}

LRESULT CGridEdit::OnKeyUp(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    const int key = static_cast<int>(wParam);
    // The four arrow codes are consecutive from VK_LEFT to VK_DOWN. Other keys leave the edit
    // open.
    if (key != VK_RETURN && key != VK_ESCAPE && (key < VK_LEFT || key > VK_DOWN))
        return 0;
    try {
        // Must come before EndEdit, which commits whatever the editor holds: the old text has to
        // be back in it by then.
        if (key == VK_ESCAPE && m_owner)
            m_owner->RestoreCellText();
        EndEdit();
        if (m_owner) {
            m_owner->OnCellEditEnded(m_owner->IsCellModified());
            m_owner->MoveCellCursor(key);
        }
    } catch (...) {
        LogCurrentException(FRAMEWORK_LOCATION(L"CGridEdit::OnKeyUp"));
    }
    return 0;
}

LRESULT CGridEdit::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& handled)
{
    try {
        if (!m_ending) {
            EndEdit();
            if (m_owner)
                m_owner->OnCellEditEnded(m_owner->IsCellModified());
        }
    } catch (...) {
        LogCurrentException(FRAMEWORK_LOCATION(L"CGridEdit::OnKillFocus"));
    }
    // Reset on each focus loss, even after an exception, so that the next edit can end by a focus
    // loss again.
    m_ending = false;
    handled = FALSE;
    return 0;
}

LRESULT CGridEdit::OnPaste(UINT, WPARAM, LPARAM, BOOL& handled)
{
    std::wstring pasted;
    // Without clipboard text, handled keeps the TRUE set by the message map, so nothing is pasted.
    if (!ReadClipboardText(m_hWnd, pasted))
        return 0;
    int start = 0;
    int end = 0;
    GetSel(start, end);
    std::wstring text = Text();
    start = std::clamp(start, 0, static_cast<int>(text.size()));
    end = std::clamp(end, start, static_cast<int>(text.size()));
    // Only the copy changes here. With "12" and the caret at its end, pasting ".5" gives "12.5"
    // and is let through, while "34" gives "1234" and is refused.
    text.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), pasted);
    // The text that the paste would leave keeps the typing rules, or nothing is pasted.
    handled = !IsCellText(text);
    return 0;
}
