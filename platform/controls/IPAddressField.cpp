// The IP address control's own single-line field, used while no "EDIT" class is registered.
#include "platform/controls/IPAddressField.h"

#include "platform/controls/CommonControlPainting.h"
#include "platform/controls/CommonControlSupport.h"
#include "platform/ui/Painting.h"

#include <algorithm>
#include <string>

namespace platform::controls {

namespace {

// Runs a small one-line text field and chooses the window class that the fields are created with.
// DefWindowProcW keeps the text as the window's own text; the object holds only the selection and
// the length limit. Typing, Backspace and Delete read that text, change a copy and hand it to one
// helper, which stores it, places the caret, repaints and sends EN_CHANGE. The chooser at the end
// prefers a registered "EDIT" class and registers this one only when there is none.
const wchar_t* const kFieldClass = L"ZelkIPAddressField";

class Field : public ControlState {
public:
    using ControlState::ControlState;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        // DefWindowProcW stores the text first, so a parent that reads it on EN_CHANGE gets the
        // new one. The caret goes to 0 because its old position could lie past the end of a
        // shorter text.
        case WM_SETTEXT: {
            const LRESULT result = DefWindowProcW(Window(), message, wParam, lParam);
            m_start = m_end = 0;
            InvalidateRect(Window(), nullptr, TRUE);
            Command(kEnChange);
            return result;
        }
        // The lower bound comes first even when the selection was set backwards: m_start 3 and
        // m_end 1 answer 1 and 3. Either pointer may be null.
        case kEmGetSel: {
            if (wParam)
                *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(std::min(m_start, m_end));
            if (lParam)
                *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(std::max(m_start, m_end));
            return MAKELRESULT(std::min(m_start, m_end), std::max(m_start, m_end));
        }
        // A negative start drops the selection and leaves the caret at m_end. Otherwise both ends
        // are cut to the length, and a negative end means the end of the text: on "192", 0 and -1
        // select 0 to 3, while 5 and 9 put the caret at 3.
        case kEmSetSel: {
            const int length = static_cast<int>(Text().size());
            const auto start = static_cast<int>(static_cast<LONG_PTR>(wParam));
            const auto end = static_cast<int>(lParam);
            if (start < 0) {
                m_start = m_end;
            } else {
                m_start = std::min(start, length);
                m_end = end < 0 ? length : std::min(end, length);
            }
            InvalidateRect(Window(), nullptr, TRUE);
            return 0;
        }
        // The limit is tested for typed characters only; WM_SETTEXT stores a longer text as it is.
        case kEmLimitText:
            m_limit = wParam ? static_cast<int>(wParam) : 30000;
            return 0;
        case WM_CHAR:
            Character(static_cast<wchar_t>(wParam));
            return 0;
        case WM_KEYDOWN:
            if (!Key(static_cast<int>(wParam)))
                return DefWindowProcW(Window(), message, wParam, lParam);
            return 0;
        case WM_LBUTTONDOWN:
            // The focus is taken before the caret is placed, so a selection that the parent sets
            // on EN_SETFOCUS gives way to the clicked position.
            SetFocus(Window());
            m_start = m_end = CaretAt(GET_X_LPARAM(lParam));
            InvalidateRect(Window(), nullptr, TRUE);
            return 0;
        // Keeps a dialog from using the arrow keys to move between its controls. Tab is not
        // claimed and still leaves the field.
        case WM_GETDLGCODE:
            return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
        case WM_SETFOCUS:
            InvalidateRect(Window(), nullptr, TRUE);
            Command(kEnSetFocus);
            return 0;
        case WM_KILLFOCUS:
            InvalidateRect(Window(), nullptr, TRUE);
            Command(kEnKillFocus);
            return 0;
        case WM_ENABLE:
            InvalidateRect(Window(), nullptr, TRUE);
            return 0;
        case WM_SETFONT:
            SetFont(reinterpret_cast<HFONT>(wParam));
            InvalidateRect(Window(), nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(AssignedFont());
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(Window(), &ps);
            Draw(dc);
            EndPaint(Window(), &ps);
            return 0;
        }
        default:
            return DefWindowProcW(Window(), message, wParam, lParam);
        }
    }

private:
    std::wstring Text() const
    {
        wchar_t buffer[64] = {};
        GetWindowTextW(Window(), buffer, 64);
        return buffer;
    }

    // Changes the text without the reset of WM_SETTEXT, keeping the caret at caret.
    void Replace(const std::wstring& text, int caret)
    {
        // EN_CHANGE goes last, when text and caret already match, because the parent may ask for
        // both while handling it.
        DefWindowProcW(Window(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        m_start = m_end = caret;
        InvalidateRect(Window(), nullptr, TRUE);
        Command(kEnChange);
    }

    void Character(wchar_t c)
    {
        std::wstring text = Text();
        const int from = std::min(m_start, m_end);
        const int to = std::max(m_start, m_end);
        // With the caret at 0 and no selection nothing is removed, and no EN_CHANGE is sent.
        if (c == L'\b') {
            if (from != to)
                Replace(text.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)), from);
            else if (from > 0)
                Replace(text.erase(static_cast<std::size_t>(from - 1), 1), from - 1);
            return;
        }
        if (c < L' ')
            return;
        // The selection is erased before the limit is tested, so a full field can be overtyped:
        // with "192", a limit of 3 and 1 to 2 selected, typing 5 gives "152" and the caret at 2.
        // When the limit refuses the character, only the copy has changed.
        text.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
        if (static_cast<int>(text.size()) >= m_limit)
            return;
        text.insert(static_cast<std::size_t>(from), 1, c);
        Replace(text, from + 1);
    }

    bool Key(int key)
    {
        const int length = static_cast<int>(Text().size());
        switch (key) {
        case VK_LEFT:
            // A selection collapses to its lower end without a further step: 1 to 3 selected gives
            // 1, while a caret at 1 moves to 0. Right does the same towards the upper end.
            m_start = m_end = std::max(0, std::min(m_start, m_end) - (m_start == m_end ? 1 : 0));
            break;
        case VK_RIGHT:
            m_start = m_end = std::min(length, std::max(m_start, m_end) + (m_start == m_end ? 1 : 0));
            break;
        case VK_HOME:
            m_start = m_end = 0;
            break;
        case VK_END:
            m_start = m_end = length;
            break;
        case VK_DELETE: {
            std::wstring text = Text();
            const int from = std::min(m_start, m_end);
            const int to = std::max(m_start, m_end);
            if (from != to)
                Replace(text.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)), from);
            else if (from < length)
                Replace(text.erase(static_cast<std::size_t>(from), 1), from);
            return true;
        }
        default:
            return false;
        }
        InvalidateRect(Window(), nullptr, TRUE);
        return true;
    }

    // Drawing and CaretAt both start from this value, so clicks match the characters on screen.
    // Centred text 18 pixels wide in a field of 40 starts at 11.
    int TextLeft(const std::wstring& text) const
    {
        RECT client;
        GetClientRect(Window(), &client);
        const int width = TextWidth(Font(), text);
        return (Style() & kEsCenter) ? (client.right - width) / 2 : 1;
    }

    // The caret goes before the first character whose middle lies right of x. With text from 11
    // and characters 6 wide the middles are 14, 20 and 26, so a click at 15 gives position 1.
    int CaretAt(int x) const
    {
        const std::wstring text = Text();
        const int left = TextLeft(text);
        for (int i = 0; i < static_cast<int>(text.size()); ++i) {
            const int a = TextWidth(Font(), text.substr(0, static_cast<std::size_t>(i)));
            const int b = TextWidth(Font(), text.substr(0, static_cast<std::size_t>(i) + 1));
            if (x < left + (a + b) / 2)
                return i;
        }
        return static_cast<int>(text.size());
    }

    void Draw(HDC dc)
    {
        RECT client;
        GetClientRect(Window(), &client);
        const bool enabled = Enabled();
        paint::Fill(dc, client, enabled ? COLOR_WINDOW : COLOR_BTNFACE);
        const std::wstring text = Text();
        HGDIOBJ old = SelectObject(dc, Font());
        SetBkMode(dc, TRANSPARENT);
        const int left = TextLeft(text);
        const int cell = CellHeight(Font());
        const int top = (client.bottom - cell) / 2;
        const bool focused = GetFocus() == Window();
        const int from = std::min(m_start, m_end);
        const int to = std::max(m_start, m_end);
        const auto prefix = [&](int n) { return TextWidth(Font(), text.substr(0, static_cast<std::size_t>(n))); };
        if (focused && from != to)
            paint::Fill(dc, RECT{left + prefix(from), top, left + prefix(to), top + cell}, COLOR_HIGHLIGHT);
        // Characters are drawn one by one because the colour changes at the selection's bounds.
        for (int i = 0; i < static_cast<int>(text.size()); ++i) {
            const bool selected = focused && i >= from && i < to;
            SetTextColor(dc, GetSysColor(!enabled   ? COLOR_GRAYTEXT
                                         : selected ? COLOR_HIGHLIGHTTEXT
                                                    : COLOR_WINDOWTEXT));
            TextOutW(dc, left + prefix(i), top, text.c_str() + i, 1);
        }
        // The caret is a painted bar, so each caret move has to invalidate the window.
        if (focused && from == to)
            paint::Fill(dc, RECT{left + prefix(from), top, left + prefix(from) + 1, top + cell}, COLOR_WINDOWTEXT);
        SelectObject(dc, old);
    }

    // The ends of the selection in either order; equal values are a plain caret. Both must stay
    // within the text's length, since std::wstring::erase throws for a start beyond it.
    int m_start = 0;
    int m_end = 0;
    int m_limit = 30000;
};

} // namespace

const wchar_t* IPAddressFieldClass()
{
    // Asked on each call, so an "EDIT" class registered later is used from then on.
    WNDCLASSEXW edit;
    if (GetClassInfoExW(nullptr, L"EDIT", &edit))
        return L"EDIT";
    // Runs once. A class that is already registered counts as success; a failure is remembered,
    // not retried.
    static const bool registered = [] {
        WNDCLASSEXW existing;
        return GetClassInfoExW(nullptr, kFieldClass, &existing) ||
               RegisterControlClass(kFieldClass, &StateProc<Field>, nullptr, 0);
    }();
    return registered ? kFieldClass : L"EDIT";
}

} // namespace platform::controls
