// The toolbar: buttons of the image list's picture size, raised, pressed and checked, the string
// pool, clicks and the buttons' tooltip.
#include "platform/controls/Toolbar.h"

#include "platform/controls/CommonControlPainting.h"
#include "platform/controls/CommonControlSupport.h"
#include "platform/controls/ToolTips.h"
#include "platform/ui/Painting.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace platform::controls {

namespace {

// A button is its picture and 8 by 7 pixels of frame and margin; a toolbar is one row of buttons 2
// pixels below its divider (an etched line of 2 pixels along its top) and 2 pixels above its bottom.
constexpr int kFrameX = 8;
// With the default picture of 16 by 15 pixels, a button is 24 wide and 22 high.
constexpr int kFrameY = 7;
constexpr int kDivider = 2;
constexpr int kMargin = 2;
// The width of a separator that brings none of its own in iBitmap.
constexpr int kSeparator = 8;

// Keeps the buttons in one row and derives their rectangles on demand from the widths before them.
// A click runs through Press, Track and Release, with m_pressed naming the button that is held.
// Code that alters the list, the picture size or a whole state ends in Changed, which repaints and
// hands the tooltip the new rectangles. The tooltip's text requests come back here as WM_NOTIFY
// and go on to the parent.
class Toolbar : public ControlState {
public:
    using ControlState::ControlState;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Relayed before the toolbar handles the message itself, so a press takes the tip away
        // before the button reacts. The message goes out under this window with its client
        // coordinates unchanged, as the tooltip expects.
        if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && m_tip) {
            MSG msg{Window(), message, wParam, lParam, 0, POINT{}};
            SendMessageW(m_tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
        }
        switch (message) {
        case WM_CREATE:
            // The style is looked at during creation and not again. The tip starts without a size,
            // because the tooltip sets its own size when it shows.
            if (Style() & TBSTYLE_TOOLTIPS)
                m_tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0, Window(), nullptr, nullptr,
                                        nullptr);
            AutoSize();
            return 0;
        case WM_DESTROY:
            // The tip is owned by another window and may already have been destroyed with it.
            if (IsWindow(m_tip))
                DestroyWindow(m_tip);
            // Cleared so that later messages are no longer relayed and Changed skips its tooltip
            // part.
            m_tip = nullptr;
            return 0;
        case TB_BUTTONSTRUCTSIZE:
        case WM_SIZE:
            // Buttons are laid out from the left in one row, so a new window size moves none of
            // them.
            return 0;
        case TB_AUTOSIZE:
            AutoSize();
            return 0;
        case TB_SETIMAGELIST: {
            HIMAGELIST previous = m_images;
            m_images = reinterpret_cast<HIMAGELIST>(lParam);
            // Without a list, or if the size can't be read, the previous picture size stays and so
            // does the button size.
            int cx = 16;
            int cy = 15;
            if (m_images && ImageList_GetIconSize(m_images, &cx, &cy)) {
                m_imageWidth = cx;
                m_imageHeight = cy;
            }
            Changed();
            return reinterpret_cast<LRESULT>(previous);
        }
        case TB_GETIMAGELIST:
            return reinterpret_cast<LRESULT>(m_images);
        case TB_GETBUTTONSIZE:
            return MAKELRESULT(ButtonWidth(), ButtonHeight());
        case TB_ADDBUTTONSW: {
            const auto* buttons = reinterpret_cast<const TBBUTTON*>(lParam);
            if (!buttons)
                return FALSE;
            // The records are copied, and Changed runs once for the whole batch.
            for (WPARAM i = 0; i < wParam; ++i)
                m_buttons.push_back(buttons[i]);
            Changed();
            return TRUE;
        }
        case TB_DELETEBUTTON: {
            const int index = static_cast<int>(wParam);
            if (!Valid(index))
                return FALSE;
            // Ends the press while m_pressed still names the button, so the capture is released
            // with it.
            if (m_pressed == index)
                EndPress();
            m_buttons.erase(m_buttons.begin() + index);
            // Buttons after the gap move down by one: with button 3 held, deleting button 1 makes
            // it button 2.
            if (m_pressed > index)
                --m_pressed;
            Changed();
            return TRUE;
        }
        case TB_GETBUTTON: {
            const int index = static_cast<int>(wParam);
            if (!Valid(index) || !lParam)
                return FALSE;
            *reinterpret_cast<TBBUTTON*>(lParam) = m_buttons[static_cast<std::size_t>(index)];
            return TRUE;
        }
        case TB_BUTTONCOUNT:
            return static_cast<LRESULT>(m_buttons.size());
        case TB_COMMANDTOINDEX:
            return IndexOf(static_cast<int>(wParam));
        case TB_GETITEMRECT: {
            const int index = static_cast<int>(wParam);
            if (!Valid(index) || !lParam)
                return FALSE;
            *reinterpret_cast<RECT*>(lParam) = ButtonRect(index);
            return TRUE;
        }
        case TB_ENABLEBUTTON:
            return ChangeState(static_cast<int>(wParam), TBSTATE_ENABLED, LOWORD(static_cast<DWORD>(lParam)) != 0);
        case TB_CHECKBUTTON:
            return ChangeState(static_cast<int>(wParam), TBSTATE_CHECKED, LOWORD(static_cast<DWORD>(lParam)) != 0);
        case TB_SETSTATE: {
            const int index = IndexOf(static_cast<int>(wParam));
            if (index < 0)
                return FALSE;
            // Replaces all state bits at once. TBSTATE_HIDDEN may be among them and shift the
            // buttons that follow, so everything is laid out again.
            m_buttons[static_cast<std::size_t>(index)].fsState = static_cast<BYTE>(LOWORD(static_cast<DWORD>(lParam)));
            Changed();
            return TRUE;
        }
        case TB_GETSTATE: {
            const int index = IndexOf(static_cast<int>(wParam));
            // -1 tells an unknown id from a button whose state is 0.
            return index < 0 ? -1 : m_buttons[static_cast<std::size_t>(index)].fsState;
        }
        case TB_ISBUTTONCHECKED:
        case TB_ISBUTTONENABLED: {
            const int index = IndexOf(static_cast<int>(wParam));
            const BYTE bit = message == TB_ISBUTTONCHECKED ? TBSTATE_CHECKED : TBSTATE_ENABLED;
            return index >= 0 && (m_buttons[static_cast<std::size_t>(index)].fsState & bit) ? TRUE : FALSE;
        }
        case TB_ADDSTRINGW:
            return AddStrings(wParam, reinterpret_cast<const wchar_t*>(lParam));
        case TB_GETSTRINGW: {
            // wParam carries two numbers: the string's index in the high word and the buffer size
            // in characters in the low word.
            const int index = HIWORD(static_cast<DWORD>(wParam));
            const int size = LOWORD(static_cast<DWORD>(wParam));
            if (index >= static_cast<int>(m_strings.size()))
                return -1;
            const std::wstring& text = m_strings[static_cast<std::size_t>(index)];
            if (auto* buffer = reinterpret_cast<wchar_t*>(lParam); buffer && size > 0) {
                const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size) - 1);
                std::wmemcpy(buffer, text.c_str(), n);
                buffer[n] = L'\0';
            }
            // Answers the full length even when the copy was cut, so a call without a buffer can
            // ask for the size. "Open file" into a buffer of 5 copies "Open" and answers 9.
            return static_cast<LRESULT>(text.size());
        }
        case TB_GETTOOLTIPS:
            return reinterpret_cast<LRESULT>(m_tip);
        case WM_NOTIFY: {
            // The tooltip's questions go to the parent.
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            HWND parent = GetParent(Window());
            // Passes the same record on, so the parent's answer lands where the tooltip reads it.
            // Notifications from other windows are not forwarded.
            if (header && header->hwndFrom == m_tip && parent)
                return SendMessageW(parent, WM_NOTIFY, wParam, lParam);
            return 0;
        }
        case WM_LBUTTONDOWN:
        // The second of two quick clicks arrives as a double click and has to press the button
        // too.
        case WM_LBUTTONDBLCLK:
            Press(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        case WM_MOUSEMOVE:
            if (m_pressed >= 0)
                Track(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        case WM_LBUTTONUP:
            if (m_pressed >= 0)
                Release(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        case WM_CAPTURECHANGED:
            // Another window took the mouse, so the press ends without a command.
            if (m_pressed >= 0 && reinterpret_cast<HWND>(lParam) != Window())
                EndPress();
            return 0;
        case WM_SETFONT:
            SetFont(reinterpret_cast<HFONT>(wParam));
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(AssignedFont());
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
        case WM_PRINTCLIENT:
            return PaintMessage(Window(), message, wParam, [&](HDC dc) { Draw(dc); });
        default:
            return DefWindowProcW(Window(), message, wParam, lParam);
        }
    }

private:
    int ButtonWidth() const { return m_imageWidth + kFrameX; }
    int ButtonHeight() const { return m_imageHeight + kFrameY; }
    // The first pixel row of the buttons: 4 with the divider, 2 without it.
    int Top() const { return (Style() & CCS_NODIVIDER) ? kMargin : kDivider + kMargin; }
    // With the default picture this gives 4 + 22 + 2 = 28 pixels, or 26 without the divider.
    int Height() const { return Top() + ButtonHeight() + kMargin; }
    bool Valid(int index) const { return index >= 0 && index < static_cast<int>(m_buttons.size()); }

    // The first button with the id wins, so a later one with the same id can't be reached through
    // the messages that take an id.
    int IndexOf(int id) const
    {
        for (std::size_t i = 0; i < m_buttons.size(); ++i)
            if (m_buttons[i].idCommand == id)
                return static_cast<int>(i);
        return -1;
    }

    void AutoSize()
    {
        const DWORD style = Style();
        if (style & CCS_NORESIZE)
            return;
        HWND parent = GetParent(Window());
        RECT area{};
        if (parent)
            GetClientRect(parent, &area);
        RECT own;
        GetWindowRect(Window(), &own);
        // SetWindowPos places a child in its parent's client coordinates, so the screen rectangle
        // is converted before its top is reused.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&own), 2);
        int y = own.top;
        if (!(style & (CCS_NOPARENTALIGN | CCS_NOMOVEY)))
            y = (style & CCS_BOTTOM) == CCS_BOTTOM ? area.bottom - Height() : 0;
        // The toolbar spans the parent's client width from its left edge; just the vertical place
        // depends on the style.
        SetWindowPos(Window(), nullptr, 0, y, area.right, Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // Needs a valid index. With a button, a default separator and another button, the last one
    // starts at 24 + 8 = 32.
    RECT ButtonRect(int index) const
    {
        int x = 0;
        for (int i = 0; i < index; ++i)
            x += Width(m_buttons[static_cast<std::size_t>(i)]);
        const TBBUTTON& b = m_buttons[static_cast<std::size_t>(index)];
        return RECT{x, Top(), x + Width(b), Top() + ButtonHeight()};
    }

    int Width(const TBBUTTON& b) const
    {
        // Tested first, so a hidden separator takes no room either.
        if (b.fsState & TBSTATE_HIDDEN)
            return 0;
        // For a separator, iBitmap holds a width in pixels instead of a picture index.
        if (b.fsStyle & BTNS_SEP)
            return b.iBitmap > 0 ? b.iBitmap : kSeparator;
        return ButtonWidth();
    }

    // A separator can be hit, and callers have to sort it out. A hidden button can't, because its
    // rectangle is empty.
    int ButtonAt(POINT point) const
    {
        for (int i = 0; i < static_cast<int>(m_buttons.size()); ++i) {
            const RECT r = ButtonRect(i);
            if (PtInRect(&r, point))
                return i;
        }
        return -1;
    }

    LRESULT ChangeState(int id, BYTE bit, bool on)
    {
        const int index = IndexOf(id);
        if (index < 0)
            return FALSE;
        BYTE& state = m_buttons[static_cast<std::size_t>(index)].fsState;
        state = static_cast<BYTE>(on ? state | bit : state & ~bit);
        // A button disabled while it is held must not send its command on release.
        if (bit == TBSTATE_ENABLED && !on && m_pressed == index)
            EndPress();
        // One rectangle is enough: the bits changed through here, enabled and checked, do not
        // affect the layout.
        const RECT r = ButtonRect(index);
        InvalidateRect(Window(), &r, TRUE);
        return TRUE;
    }

    LRESULT AddStrings(WPARAM instance, const wchar_t* texts)
    {
        // A module instance would mean strings from resources, which are refused with -1.
        if (instance || !texts)
            return -1;
        const auto first = static_cast<LRESULT>(m_strings.size());
        // The texts follow one another, and an empty one ends the list: "Open\0Save\0\0" adds two
        // strings. The answer is the index of the first, so 0 when the pool was empty.
        for (const wchar_t* p = texts; *p; p += std::wcslen(p) + 1)
            m_strings.emplace_back(p);
        return first;
    }

    void Press(POINT point)
    {
        const int index = ButtonAt(point);
        if (index < 0)
            return;
        const TBBUTTON& b = m_buttons[static_cast<std::size_t>(index)];
        // Separators and disabled buttons swallow the click without taking the capture.
        if ((b.fsStyle & BTNS_SEP) || !(b.fsState & TBSTATE_ENABLED))
            return;
        // Has to be set before SetPressed, which works on this index.
        m_pressed = index;
        // Brings the moves and the release here even when the mouse is outside the toolbar.
        SetCapture(Window());
        SetPressed(true);
    }

    // Sliding off the held button raises it and sliding back lowers it again, while m_pressed
    // stays the same throughout.
    void Track(POINT point) { SetPressed(ButtonAt(point) == m_pressed); }

    void Release(POINT point)
    {
        // Copied because EndPress resets m_pressed to -1.
        const int index = m_pressed;
        const bool inside = ButtonAt(point) == index;
        EndPress();
        if (!inside || !Valid(index))
            return;
        TBBUTTON& b = m_buttons[static_cast<std::size_t>(index)];
        // Toggled before the command goes out, so a parent that asks for the state while handling
        // it sees the new one.
        if (b.fsStyle & BTNS_CHECK)
            b.fsState ^= TBSTATE_CHECKED;
        const RECT r = ButtonRect(index);
        InvalidateRect(Window(), &r, TRUE);
        // Stays last because the parent may change the buttons while it handles the command, after
        // which b could refer to a button that is gone.
        Command(0, b.idCommand);
    }

    // Sent synchronously with the id in the low word and the code in the high word, so just the
    // lower 16 bits of the id get through there.
    void Command(WORD code, int id) const
    {
        HWND parent = GetParent(Window());
        if (parent)
            SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), code),
                         reinterpret_cast<LPARAM>(Window()));
    }

    void SetPressed(bool pressed)
    {
        if (!Valid(m_pressed))
            return;
        BYTE& state = m_buttons[static_cast<std::size_t>(m_pressed)].fsState;
        const auto now = static_cast<BYTE>(pressed ? state | TBSTATE_PRESSED : state & ~TBSTATE_PRESSED);
        // Mouse moves that change nothing cause no repaint.
        if (now == state)
            return;
        state = now;
        const RECT r = ButtonRect(m_pressed);
        InvalidateRect(Window(), &r, TRUE);
    }

    // The order matters. SetPressed still needs the index, and the index must be cleared before
    // ReleaseCapture, whose WM_CAPTURECHANGED would otherwise lead back in here.
    void EndPress()
    {
        SetPressed(false);
        m_pressed = -1;
        if (GetCapture() == Window())
            ReleaseCapture();
    }

    // After the buttons or their size changed: repaint, and give the tooltip the buttons' places.
    void Changed()
    {
        InvalidateRect(Window(), nullptr, TRUE);
        if (!m_tip)
            return;
        // Uses the ids handed over last time, because m_buttons may no longer contain them.
        // Removing the tool whose tip is up also hides that tip.
        for (UINT_PTR id : m_tooled) {
            TOOLINFOW info;
            info.cbSize = TTTOOLINFOW_V2_SIZE;
            info.hwnd = Window();
            info.uId = id;
            SendMessageW(m_tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
        }
        m_tooled.clear();
        for (int i = 0; i < static_cast<int>(m_buttons.size()); ++i) {
            const TBBUTTON& b = m_buttons[static_cast<std::size_t>(i)];
            // Separators get no tip. Hidden buttons are handed over with an empty rectangle, which
            // the mouse can't hit.
            if (b.fsStyle & BTNS_SEP)
                continue;
            TOOLINFOW info;
            info.cbSize = TTTOOLINFOW_V2_SIZE;
            info.hwnd = Window();
            info.uId = static_cast<UINT_PTR>(b.idCommand);
            info.rect = ButtonRect(i);
            // The text is asked for when the tip is about to show and arrives here as WM_NOTIFY.
            info.lpszText = LPSTR_TEXTCALLBACKW;
            SendMessageW(m_tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
            m_tooled.push_back(info.uId);
        }
    }

    void Draw(HDC dc)
    {
        RECT client;
        GetClientRect(Window(), &client);
        paint::Fill(dc, client, COLOR_BTNFACE);
        if (!(Style() & CCS_NODIVIDER)) {
            paint::Fill(dc, RECT{0, 0, client.right, 1}, COLOR_BTNSHADOW);
            paint::Fill(dc, RECT{0, 1, client.right, 2}, COLOR_BTNHIGHLIGHT);
        }
        for (int i = 0; i < static_cast<int>(m_buttons.size()); ++i) {
            const TBBUTTON& b = m_buttons[static_cast<std::size_t>(i)];
            // Both leave the bare background; ButtonRect has already accounted for their width.
            if ((b.fsStyle & BTNS_SEP) || (b.fsState & TBSTATE_HIDDEN))
                continue;
            const RECT r = ButtonRect(i);
            const bool down = (b.fsState & (TBSTATE_PRESSED | TBSTATE_CHECKED)) != 0;
            const bool enabled = (b.fsState & TBSTATE_ENABLED) != 0;
            if (down) {
                paint::Fill(dc, r, COLOR_BTNFACE);
                paint::SunkenBox(dc, r);
                // The pattern marks a button that stays down by itself. While the mouse holds it
                // the plain face shows, and the 2 pixels around the pattern spare the sunken
                // border.
                if ((b.fsState & TBSTATE_CHECKED) && !(b.fsState & TBSTATE_PRESSED))
                    paint::Checkered(dc, RECT{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2});
            } else {
                paint::RaisedBox(dc, r);
            }
            // A button without a picture still has its frame.
            if (!m_images || b.iBitmap < 0)
                continue;
            // Centres the picture: 4 pixels from the left and 3 from the top at the default size,
            // each one more when the button is down.
            const int x = r.left + (ButtonWidth() - m_imageWidth) / 2 + (down ? 1 : 0);
            const int y = r.top + (ButtonHeight() - m_imageHeight) / 2 + (down ? 1 : 0);
            if (enabled)
                ImageList_Draw(m_images, b.iBitmap, dc, x, y, ILD_TRANSPARENT);
            else
                paint::DisabledImage(m_images, b.iBitmap, dc, x, y);
        }
    }

    std::vector<TBBUTTON> m_buttons;
    std::vector<std::wstring> m_strings;
    // The ids given to the tooltip by the last run of Changed, kept so that the next run can
    // withdraw them.
    std::vector<UINT_PTR> m_tooled;
    // Stored and handed back on replacement; the toolbar does not destroy it.
    HIMAGELIST m_images = nullptr;
    int m_imageWidth = 16;
    int m_imageHeight = 15;
    // The index of the held button, or -1. It stays set while the mouse is off the button, when
    // TBSTATE_PRESSED is cleared.
    int m_pressed = -1;
    // Null without TBSTYLE_TOOLTIPS, and again after WM_DESTROY.
    HWND m_tip = nullptr;
};

// Registers the toolbar's window class as a side effect of constructing the global object at
// program start.
struct Registration {
    Registration() { RegisterControlClass(TOOLBARCLASSNAMEW, &StateProc<Toolbar>); }
} g_registration;

} // namespace

} // namespace platform::controls
