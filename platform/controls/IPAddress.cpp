// The IP address control: its four fields, the keys that move between them, the address messages
// and the notifications it passes on to its parent.
#include "platform/controls/IPAddress.h"

#include "platform/controls/CommonControlPainting.h"
#include "platform/controls/CommonControlSupport.h"
#include "platform/controls/IPAddressField.h"
#include "platform/ui/Painting.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <string>

namespace platform::controls {

namespace {

constexpr int kFields = 4;
// Used twice: as the text limit given to each field in Create, and as the length at which
// FieldMessage moves on to the next field.
constexpr int kDigits = 3;

class IPAddress;

// Declared ahead of the class because Create needs its address, while its body needs the complete
// IPAddress.
LRESULT FieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam);

// The address is not stored: it lives as text in the four child fields, and each message reads or
// writes it there. Keys reach FieldProc first, which asks FieldMessage; the fields' own
// notifications come back to this window as WM_COMMAND and go through FieldNotice.
class IPAddress : public ControlState {
public:
    using ControlState::ControlState;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_CREATE:
            // -1 makes the creation of the window fail, so a control that lacks one of its fields
            // does not come into being.
            return Create() ? 0 : -1;
        case IPM_CLEARADDRESS:
            for (HWND field : m_fields)
                SetWindowTextW(field, L"");
            return 0;
        case IPM_SETADDRESS: {
            const auto address = static_cast<DWORD>(lParam);
            // The first field takes the highest byte: 0xC0A80001 is shifted by 24, 16, 8 and 0
            // bits and gives 192, 168, 0 and 1.
            for (int i = 0; i < kFields; ++i)
                SetWindowTextW(m_fields[static_cast<std::size_t>(i)],
                               std::to_wstring((address >> (8 * (3 - i))) & 0xFF).c_str());
            return TRUE;
        }
        case IPM_GETADDRESS: {
            DWORD address = 0;
            int filled = 0;
            // An empty field counts as 0 in the address but not in the result, so the caller can
            // tell a blank field from a typed 0. With "10", "", "0", "1" the address is 0x0A000001
            // and the result 3.
            for (int i = 0; i < kFields; ++i) {
                const std::wstring text = Text(i);
                if (!text.empty())
                    ++filled;
                address |= static_cast<DWORD>(Value(text)) << (8 * (3 - i));
            }
            // The address is optional; without a pointer the caller still gets the number of
            // filled fields.
            if (lParam)
                *reinterpret_cast<DWORD*>(lParam) = address;
            return filled;
        }
        case IPM_ISBLANK:
            for (int i = 0; i < kFields; ++i)
                if (!Text(i).empty())
                    return FALSE;
            return TRUE;
        case IPM_SETFOCUS: {
            int field = static_cast<int>(wParam);
            // An index outside 0 to 3 asks for the first empty field; when all are filled, field 0
            // stays chosen.
            if (field < 0 || field >= kFields) {
                field = 0;
                for (int i = 0; i < kFields; ++i)
                    if (Text(i).empty()) {
                        field = i;
                        break;
                    }
            }
            Focus(field, 0, -1);
            return 0;
        }
        case WM_COMMAND:
            FieldNotice(reinterpret_cast<HWND>(lParam), HIWORD(static_cast<DWORD>(wParam)));
            return 0;
        case WM_SETFOCUS:
            // The control has no caret of its own, so focus given to it goes on to the first field
            // with its text selected.
            Focus(0, 0, -1);
            return 0;
        case WM_ENABLE:
            // The fields are windows of their own and have to be switched along with the control;
            // the repaint then changes the background and the dots, which Draw colours by the
            // enabled state.
            for (HWND field : m_fields)
                EnableWindow(field, wParam ? TRUE : FALSE);
            InvalidateRect(Window(), nullptr, TRUE);
            return 0;
        case WM_SIZE:
            Layout();
            return DefWindowProcW(Window(), message, wParam, lParam);
        case WM_SETFONT:
            // The font must be set before Layout, which measures the dot and the row height with
            // it.
            SetFont(reinterpret_cast<HFONT>(wParam));
            for (HWND field : m_fields)
                SendMessageW(field, WM_SETFONT, wParam, lParam);
            Layout();
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(AssignedFont());
        case WM_ERASEBKGND:
            // Nothing to erase: Draw fills the whole client area itself.
            return 1;
        case WM_PAINT:
        case WM_PRINTCLIENT:
            return PaintMessage(Window(), message, wParam, [&](HDC dc) { Draw(dc); });
        default:
            return DefWindowProcW(Window(), message, wParam, lParam);
        }
    }

    int IndexOf(HWND field) const
    {
        for (int i = 0; i < kFields; ++i)
            if (m_fields[static_cast<std::size_t>(i)] == field)
                return i;
        return -1;
    }
    WNDPROC Original(int index) const { return m_originals[static_cast<std::size_t>(index)]; }

    // The field's own messages, before the edit's handling; true when they are taken.
    bool FieldMessage(int index, UINT message, WPARAM wParam, LRESULT& result)
    {
        HWND field = m_fields[static_cast<std::size_t>(index)];
        result = 0;
        if (message == WM_CHAR) {
            const auto c = static_cast<wchar_t>(wParam);
            if (c >= L'0' && c <= L'9') {
                // The edit handles the digit first, so that the text and caret read below already
                // include it.
                CallWindowProcW(Original(index), field, message, wParam, 0);
                DWORD start = 0;
                DWORD end = 0;
                SendMessageW(field, kEmGetSel, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
                // Moves on only when the field is full and the caret is at its end. Typing "192"
                // moves after the 2; putting a digit into the middle of "12" leaves the caret at
                // 2, so the user stays in the field.
                if (Text(index).size() >= kDigits && end >= kDigits && index + 1 < kFields)
                    Focus(index + 1, 0, -1);
                return true;
            }
            if (c == L'.' || c == L' ') {
                // The dot is swallowed even when it does not move. After "192" the focus has
                // already gone on, and the dot typed next arrives in a field that is empty or
                // fully selected; moving again would skip that field.
                if (!Text(index).empty() && index + 1 < kFields && !Selection(index).second)
                    Focus(index + 1, 0, -1);
                return true;
            }
            if (c == L'\b') {
                const auto [caret, selected] = Selection(index);
                // At the very start there is nothing to delete here, so backspace only moves to
                // the end of the previous field and removes no digit there. Otherwise the edit
                // does the deleting.
                if (caret == 0 && !selected && index > 0) {
                    const int length = static_cast<int>(Text(index - 1).size());
                    Focus(index - 1, length, length);
                    return true;
                }
                return false;
            }
            // Other characters are refused; control characters go on to the edit.
            return c >= L' ';
        }
        if (message == WM_KEYDOWN) {
            // The arrow keys cross a border only from the outermost caret position without a
            // selection; Left lands at the end of the previous field, Right at the start of the
            // next, as if the four were one text.
            const auto [caret, selected] = Selection(index);
            const int length = static_cast<int>(Text(index).size());
            if (wParam == static_cast<WPARAM>(VK_LEFT) && caret == 0 && !selected && index > 0) {
                const int previous = static_cast<int>(Text(index - 1).size());
                Focus(index - 1, previous, previous);
                return true;
            }
            if (wParam == static_cast<WPARAM>(VK_RIGHT) && caret == length && !selected && index + 1 < kFields) {
                Focus(index + 1, 0, 0);
                return true;
            }
        }
        return false;
    }

private:
    // Makes the fields, whose child ids are their indexes, and puts FieldProc in front of each
    // one's own procedure.
    bool Create()
    {
        const wchar_t* cls = IPAddressFieldClass();
        for (int i = 0; i < kFields; ++i) {
            HWND field = CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | kEsCenter, 0, 0, 0, 0, Window(),
                                         reinterpret_cast<HMENU>(static_cast<std::intptr_t>(i)), nullptr, nullptr);
            if (!field)
                return false;
            SendMessageW(field, kEmLimitText, kDigits, 0);
            // WM_ENABLE reports only later changes, so a control created disabled has to pass its
            // state on here.
            if (!Enabled())
                EnableWindow(field, FALSE);
            // Stored before the procedure is replaced, because FieldProc finds its field through
            // m_fields.
            m_fields[static_cast<std::size_t>(i)] = field;
            m_originals[static_cast<std::size_t>(i)] = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FieldProc)));
        }
        Layout();
        return true;
    }

    std::wstring Text(int index) const
    {
        wchar_t buffer[16] = {};
        GetWindowTextW(m_fields[static_cast<std::size_t>(index)], buffer, 16);
        return buffer;
    }

    // Capping after every digit keeps the result within a byte and the multiplication from
    // overflowing: "300" goes 3, 30, 255. Characters other than digits are skipped, and an empty
    // text gives 0.
    static int Value(const std::wstring& text)
    {
        int value = 0;
        for (wchar_t c : text)
            if (c >= L'0' && c <= L'9')
                value = std::min(255, value * 10 + (c - L'0'));
        return value;
    }

    // The caret (the selection's start) and whether there is a selection.
    std::pair<int, bool> Selection(int index) const
    {
        DWORD start = 0;
        DWORD end = 0;
        SendMessageW(m_fields[static_cast<std::size_t>(index)], kEmGetSel, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        return {static_cast<int>(start), start != end};
    }

    // An end of -1 selects up to the end of the text, so the next digit typed replaces it; equal
    // start and end only place the caret.
    void Focus(int index, int start, int end)
    {
        HWND field = m_fields[static_cast<std::size_t>(index)];
        SetFocus(field);
        SendMessageW(field, kEmSetSel, static_cast<WPARAM>(start), end);
    }

    bool Ours(HWND window) const { return IndexOf(window) >= 0; }

    void FieldNotice(HWND field, WORD code)
    {
        const int index = IndexOf(field);
        if (index < 0)
            return;
        switch (code) {
        case kEnChange:
            Command(kEnChange);
            break;
        case kEnSetFocus:
            // The parent sees the four fields as one control: it hears of focus when the first
            // field gets it, not on moves between fields.
            if (!m_inside) {
                m_inside = true;
                Command(kEnSetFocus);
            }
            break;
        case kEnKillFocus: {
            // A value above 255 stays 255.
            const std::wstring text = Text(index);
            // The empty test comes first because stoi throws on an empty text. While typing, 300
            // may stand in the field, though Value already reads it as 255; the shown text is
            // corrected on leaving.
            if (!text.empty() && std::stoi(text) > 255)
                SetWindowTextW(field, L"255");
            // When the focus went to another of the fields, m_inside stays set, which also
            // silences that field's focus notice.
            if (!Ours(GetFocus()) && m_inside) {
                m_inside = false;
                Command(kEnKillFocus);
            }
            break;
        }
        default:
            break;
        }
    }

    // Four fields of equal width with the dots between them.
    void Layout()
    {
        RECT client;
        GetClientRect(Window(), &client);
        const int dot = std::max(1, TextWidth(Font(), L"."));
        // Three dots are taken off before dividing. A client 200 wide with a dot of 4 gives fields
        // of 47 at 0, 51, 102 and 153; a very narrow client gives width 0, not a negative one.
        const int width = std::max(0, static_cast<int>(client.right) - 3 * dot) / kFields;
        const int height = std::min(static_cast<int>(client.bottom), CellHeight(Font()) + 2);
        const int top = (client.bottom - height) / 2;
        for (int i = 0; i < kFields; ++i)
            if (HWND field = m_fields[static_cast<std::size_t>(i)])
                MoveWindow(field, i * (width + dot), top, width, height, TRUE);
        InvalidateRect(Window(), nullptr, TRUE);
    }

    void Draw(HDC dc)
    {
        RECT client;
        GetClientRect(Window(), &client);
        paint::Fill(dc, client, Enabled() ? COLOR_WINDOW : COLOR_BTNFACE);
        HGDIOBJ old = SelectObject(dc, Font());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(Enabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        // One dot after each field but the last. The places are read back from the field windows,
        // in screen coordinates that are mapped to the client area, so the dots follow whatever
        // Layout did.
        for (int i = 0; i + 1 < kFields; ++i) {
            RECT field;
            GetWindowRect(m_fields[static_cast<std::size_t>(i)], &field);
            MapWindowPoints(nullptr, Window(), reinterpret_cast<POINT*>(&field), 2);
            TextOutW(dc, field.right, field.top + 1, L".", 1);
        }
        SelectObject(dc, old);
    }

    std::array<HWND, kFields> m_fields{};
    // The procedures the fields had before FieldProc, which passes on to them what FieldMessage
    // does not take.
    std::array<WNDPROC, kFields> m_originals{};
    // True from the focus notice sent to the parent until the matching loss notice.
    bool m_inside = false;
};

LRESULT FieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Gives null when the parent has no state or its state is of another type; both end in the
    // branch below.
    auto* control = dynamic_cast<IPAddress*>(StateOf(GetParent(field)));
    const int index = control ? control->IndexOf(field) : -1;
    if (index < 0) {
        // The control is gone (the field is being destroyed after it): the field's own class
        // still gets its messages, so that it can free what it holds.
        const auto own = reinterpret_cast<WNDPROC>(GetClassLongPtrW(field, GCLP_WNDPROC));
        // The comparison keeps FieldProc from calling itself without end, should it be the class's
        // procedure.
        return own && own != &FieldProc ? CallWindowProcW(own, field, message, wParam, lParam)
                                        : DefWindowProcW(field, message, wParam, lParam);
    }
    const WNDPROC original = control->Original(index);
    LRESULT result = 0;
    if (control->FieldMessage(index, message, wParam, result))
        return result;
    return CallWindowProcW(original, field, message, wParam, lParam);
}

// The constructor of the global object registers the window class during static initialization, so
// no explicit call is needed.
struct Registration {
    Registration() { RegisterControlClass(WC_IPADDRESSW, &StateProc<IPAddress>); }
} g_registration;

} // namespace

} // namespace platform::controls
