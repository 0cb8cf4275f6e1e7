// The date-time picker: the fields of its format, editing them by keys, digits and spin buttons,
// the dropped-down month calendar, and its notifications.
#include "platform/controls/DateTimePicker.h"

#include "platform/controls/CommonControlPainting.h"
#include "platform/controls/CommonControlSupport.h"
#include "platform/controls/DateTimeFormat.h"
#include "platform/controls/MonthCalendar.h"
#include "platform/ui/Painting.h"

#include <algorithm>
#include <string>
#include <vector>

namespace platform::controls {

namespace {

// The drop-down button and the spin buttons are 16 pixels wide at the right edge; the fields start
// 2 pixels in.
constexpr int kButton = 16;
constexpr int kTextLeft = 2;
constexpr int kF4 = 0x73; // the key that drops the calendar down and closes it
using Kind = DateTimeFormat::Kind;

// The kinds that Digit can fill. The AM/PM mark is editable too, but by letters in Character and
// by Step.
bool Numeric(Kind kind)
{
    return kind != Kind::Literal && kind != Kind::AmPm;
}

// The value lives in m_time, and m_format cuts it into fields, of which m_field is the one being
// edited. Keys, digits, spin buttons and the calendar each change a copy of m_time and hand it to
// Changed, which stores it, repaints and tells the parent. DTM_SETSYSTEMTIME writes m_time
// directly, so a value set by the program raises no change notification.
class DateTimePicker : public ControlState {
public:
    explicit DateTimePicker(HWND window) : ControlState(window)
    {
        // The picker starts at the current local time. The milliseconds are cleared because no
        // field shows or edits them.
        GetLocalTime(&m_time);
        m_time.wMilliseconds = 0;
    }

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_CREATE:
            UseFormat();
            return 0;
        case WM_DESTROY:
            // The calendar may already be gone here, hence the check. It is destroyed directly and
            // not through CloseUp, which would repaint this window and send DTN_CLOSEUP.
            if (IsWindow(m_calendar))
                DestroyWindow(m_calendar);
            m_calendar = nullptr;
            return 0;
        case DTM_GETSYSTEMTIME: {
            auto* time = reinterpret_cast<SYSTEMTIME*>(lParam);
            if (!time)
                return GDT_ERROR;
            *time = Current();
            return GDT_VALID;
        }
        case DTM_SETSYSTEMTIME: {
            const auto* time = reinterpret_cast<const SYSTEMTIME*>(lParam);
            // There is no empty state: a request with GDT_NONE, like a date that does not exist,
            // is refused and leaves the value as it was.
            if (static_cast<DWORD>(wParam) != GDT_VALID || !time || !ValidSystemTime(*time))
                return FALSE;
            m_time = *time;
            m_typed.clear();
            // An open calendar has its own selection, which would otherwise go on showing the old
            // day.
            if (m_calendar)
                SendMessageW(m_calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&m_time));
            InvalidateRect(Window(), nullptr, TRUE);
            return TRUE;
        }
        case DTM_SETFORMATW:
            // The text is copied, so the caller's buffer may go away afterwards. A null pointer
            // returns to the locale's format.
            m_custom = lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"";
            m_hasCustom = lParam != 0;
            UseFormat();
            return TRUE;
        case DTM_GETMONTHCAL:
            return reinterpret_cast<LRESULT>(m_calendar);
        case WM_GETTEXTLENGTH:
            // The length comes from formatting the value anew, as WM_GETTEXT does, so the two
            // agree as long as value and format stay the same.
            return static_cast<LRESULT>(m_format.Format(Current()).size());
        case WM_GETTEXT: {
            // The text shown.
            auto* buffer = reinterpret_cast<wchar_t*>(lParam);
            if (!buffer || wParam == 0)
                return 0;
            const std::wstring text = m_format.Format(Current());
            // wParam counts the terminating null: for "12/31/2024" and a buffer of 5, four
            // characters are copied and the null goes into the fifth place.
            const std::size_t n = std::min(text.size(), static_cast<std::size_t>(wParam) - 1);
            text.copy(buffer, n);
            buffer[n] = L'\0';
            return static_cast<LRESULT>(n);
        }
        case WM_STYLECHANGED:
            UseFormat();
            return 0;
        case WM_NOTIFY: {
            // The calendar reports to this window as its owner. A selection made in it arrives
            // here and goes on to Chosen.
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header && header->hwndFrom == m_calendar && header->code == MCN_SELECT)
                Chosen(reinterpret_cast<const NMSELCHANGE*>(lParam)->stSelStart);
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            Click(message, wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        case WM_CAPTURECHANGED:
            // While the calendar is open this window holds the mouse capture, and losing it to
            // another window closes the calendar. When CloseUp itself releases the capture,
            // m_calendar is already null, so it is not entered again.
            if (m_calendar && reinterpret_cast<HWND>(lParam) != Window())
                CloseUp();
            return 0;
        case WM_KEYDOWN:
            if (!Key(static_cast<int>(wParam)))
                return DefWindowProcW(Window(), message, wParam, lParam);
            return 0;
        case WM_SYSKEYDOWN:
            // Alt with Up or Down opens the calendar or closes it, whichever of the two keys is
            // pressed.
            if (wParam == static_cast<WPARAM>(VK_DOWN) || wParam == static_cast<WPARAM>(VK_UP)) {
                m_calendar ? CloseUp() : DropDown();
                return 0;
            }
            return DefWindowProcW(Window(), message, wParam, lParam);
        case WM_CHAR:
            Character(static_cast<wchar_t>(wParam));
            return 0;
        case WM_GETDLGCODE:
            // The arrows and characters are claimed so that a dialog does not use them to move
            // between its controls. While the calendar is open all keys are, so Enter and Escape
            // reach Key instead of the dialog's default and cancel buttons.
            return DLGC_WANTARROWS | DLGC_WANTCHARS | (m_calendar ? DLGC_WANTALLKEYS : 0);
        case WM_SETFOCUS:
            // The first focus selects the first editable field; later ones return to the field
            // that was left.
            if (m_field < 0)
                m_field = NextField(-1, 1);
            InvalidateRect(Window(), nullptr, TRUE);
            return 0;
        case WM_KILLFOCUS:
            // A half-typed value is dropped, so digits typed after the focus returns start afresh.
            m_typed.clear();
            if (m_calendar)
                CloseUp();
            InvalidateRect(Window(), nullptr, TRUE);
            return 0;
        case WM_ENABLE:
        case WM_SIZE:
            InvalidateRect(Window(), nullptr, TRUE);
            return DefWindowProcW(Window(), message, wParam, lParam);
        case WM_SETFONT:
            SetFont(reinterpret_cast<HFONT>(wParam));
            InvalidateRect(Window(), nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(AssignedFont());
        case WM_ERASEBKGND: {
            RECT client;
            GetClientRect(Window(), &client);
            paint::Fill(reinterpret_cast<HDC>(wParam), client, Enabled() ? COLOR_WINDOW : COLOR_BTNFACE);
            return 1;
        }
        case WM_PAINT:
        case WM_PRINTCLIENT:
            return PaintMessage(Window(), message, wParam, [&](HDC dc) { Draw(dc); });
        default:
            return DefWindowProcW(Window(), message, wParam, lParam);
        }
    }

private:
    bool UpDown() const { return (Style() & DTS_UPDOWN) != 0; }

    void UseFormat()
    {
        std::wstring format = m_custom;
        // DTS_TIMEFORMAT includes the bit of DTS_UPDOWN, so the whole value is compared. A test
        // for nonzero would take a date picker with spin buttons for a time picker.
        if (!m_hasCustom)
            format =
                (Style() & DTS_TIMEFORMAT) == DTS_TIMEFORMAT ? DateTimeFormat::Time() : DateTimeFormat::ShortDate();
        m_format = DateTimeFormat::Parse(format);
        // The index and the typed digits belong to the old list of fields and could point past the
        // end of the new one. A window with the focus gets its first field selected again.
        m_field = -1;
        m_typed.clear();
        if (GetFocus() == Window())
            m_field = NextField(-1, 1);
        InvalidateRect(Window(), nullptr, TRUE);
    }

    SYSTEMTIME Current() const
    {
        SYSTEMTIME t = m_time;
        // The edits change the date without touching the day of the week, so it is worked out
        // here, and readers outside should get the value through this method.
        t.wDayOfWeek = static_cast<WORD>(DayOfWeek(t.wYear, t.wMonth, t.wDay));
        return t;
    }

    const std::vector<DateTimeFormat::Field>& Fields() const { return m_format.Fields(); }

    // The next editable field after index in the direction; index itself when there is none.
    int NextField(int index, int step) const
    {
        // With "MM/dd/yyyy" the fields are month, "/", day, "/", year: from 0 a step of 1 leads to
        // 2, and from 4 it stays at 4. Starting at -1 finds the first field, and -1 comes back
        // when the format has none to edit.
        const int count = static_cast<int>(Fields().size());
        for (int i = index + step; i >= 0 && i < count; i += step)
            if (Fields()[static_cast<std::size_t>(i)].kind != Kind::Literal)
                return i;
        return index;
    }

    RECT ButtonRect() const
    {
        RECT client;
        GetClientRect(Window(), &client);
        // In a window narrower than the button the left edge stays at 0 instead of turning
        // negative.
        return RECT{std::max(0, static_cast<int>(client.right) - kButton), 0, client.right, client.bottom};
    }

    std::vector<RECT> FieldRects() const
    {
        RECT client;
        GetClientRect(Window(), &client);
        // Literals get a rectangle too, so an index here is the same as in Fields(); Click and
        // Draw rely on that. The widths are measured from the current text, so the rectangles hold
        // only until the value, format or font changes.
        std::vector<RECT> rects;
        int x = kTextLeft;
        const SYSTEMTIME t = Current();
        for (const auto& field : Fields()) {
            const int width = TextWidth(Font(), DateTimeFormat::Text(field, t));
            rects.push_back(RECT{x, 0, x + width, client.bottom});
            x += width;
        }
        return rects;
    }

    void Changed(const SYSTEMTIME& now)
    {
        const SYSTEMTIME before = m_time;
        // The value is stored before the parent is told, so a DTM_GETSYSTEMTIME sent from its
        // handler already reads the new time.
        m_time = now;
        InvalidateRect(Window(), nullptr, TRUE);
        // An edit that gives the same value, such as typing 5 over day 5, is repainted but not
        // reported. Milliseconds and the day of the week do not count as a change.
        if (before.wYear == now.wYear && before.wMonth == now.wMonth && before.wDay == now.wDay &&
            before.wHour == now.wHour && before.wMinute == now.wMinute && before.wSecond == now.wSecond)
            return;
        NMDATETIMECHANGE info;
        info.dwFlags = GDT_VALID;
        info.st = Current();
        Notify(DTN_DATETIMECHANGE, &info.nmhdr);
    }

    static void ClampDay(SYSTEMTIME& t)
    {
        // This has to run after the month or year is set: 31 January moved to April becomes 30
        // April, and 29 February 2024 moved to 2023 becomes 28 February.
        t.wDay = static_cast<WORD>(std::min<int>(t.wDay, DaysInMonth(t.wYear, t.wMonth)));
    }

    static int Wrap(int value, int low, int high)
    {
        // The remainder of a negative number is negative in C++, hence the added span. For months,
        // 0 gives 1 + (-1 + 12) % 12 = 12, and 13 gives 1.
        const int span = high - low + 1;
        return low + ((value - low) % span + span) % span;
    }

    // Moves the selected field by one step for the arrow keys, the spin buttons and the AM/PM
    // letters. A field wraps within itself and carries nothing over: minute 59 goes to 0 and the
    // hour stays. The year stops at its ends, 1601 and 9999, instead of wrapping.
    void Step(int step)
    {
        // Without a selected field the first one is taken. If the index is still negative, the
        // format has nothing to edit.
        if (m_field < 0)
            m_field = NextField(-1, 1);
        if (m_field < 0)
            return;
        m_typed.clear();
        SYSTEMTIME t = m_time;
        switch (Fields()[static_cast<std::size_t>(m_field)].kind) {
        case Kind::Day:
            t.wDay = static_cast<WORD>(Wrap(t.wDay + step, 1, DaysInMonth(t.wYear, t.wMonth)));
            break;
        case Kind::Month:
            t.wMonth = static_cast<WORD>(Wrap(t.wMonth + step, 1, 12));
            ClampDay(t);
            break;
        case Kind::Year:
            t.wYear = static_cast<WORD>(std::clamp(t.wYear + step, 1601, 9999));
            ClampDay(t);
            break;
        case Kind::Hour12:
        case Kind::Hour24:
            // Both hour kinds run through the whole day, so on a 12-hour field a step from 11 AM
            // leads to 12 PM and changes the mark too.
            t.wHour = static_cast<WORD>(Wrap(t.wHour + step, 0, 23));
            break;
        case Kind::Minute:
            t.wMinute = static_cast<WORD>(Wrap(t.wMinute + step, 0, 59));
            break;
        case Kind::Second:
            t.wSecond = static_cast<WORD>(Wrap(t.wSecond + step, 0, 59));
            break;
        case Kind::AmPm:
            // Adding half a day swaps the mark in both directions: 9 becomes 21, and 21 becomes 9.
            // The sign of the step plays no part.
            t.wHour = static_cast<WORD>((t.wHour + 12) % 24);
            break;
        default:
            return;
        }
        Changed(t);
    }

    // A typed digit: up to two digits (four for a whole year) make the field's value; the next
    // field follows once no further digit could fit.
    void Digit(int digit)
    {
        if (m_field < 0)
            return;
        const auto& field = Fields()[static_cast<std::size_t>(m_field)];
        if (!Numeric(field.kind))
            return;
        const bool year = field.kind == Kind::Year;
        // These limits serve minutes and seconds as they are; the cases below narrow them for the
        // other kinds.
        int low = 0;
        int high = 59;
        switch (field.kind) {
        case Kind::Day:
            low = 1;
            // The limit follows the month now in the value: in April a 3 followed by a 1 does not
            // make 31, and the 1 starts a new entry.
            high = DaysInMonth(m_time.wYear, m_time.wMonth);
            break;
        case Kind::Month:
            low = 1;
            high = 12;
            break;
        case Kind::Hour12:
            low = 1;
            high = 12;
            break;
        case Kind::Hour24:
            high = 23;
            break;
        default:
            break;
        }
        m_typed += static_cast<wchar_t>(L'0' + digit);
        int value = std::stoi(m_typed);
        SYSTEMTIME t = m_time;
        if (year) {
            // A four-digit year is held back until it is complete, since 2 or 20 on the way to
            // 2024 is no usable year. The repaint lets Draw show the digits typed so far.
            if (m_typed.size() < 4 && field.width == 4) {
                InvalidateRect(Window(), nullptr, TRUE);
                return;
            }
            value = field.width == 4 ? value : 2000 + value % 100;
            // A year outside the range, such as 1200, leaves the old one in place. The entry still
            // counts as finished, and the selection moves on.
            if (value >= 1601 && value <= 9999) {
                t.wYear = static_cast<WORD>(value);
                ClampDay(t);
            }
            m_typed.clear();
            Changed(t);
            m_field = NextField(m_field, 1);
            return;
        }
        // A digit that does not fit behind the earlier one begins a new entry. In the month field
        // 1 sets January; a following 3 would make 13, so the 3 stands alone and sets March.
        if (value > high || (m_typed.size() == 2 && value < low)) {
            m_typed = std::wstring(1, static_cast<wchar_t>(L'0' + digit));
            value = digit;
        }
        // A leading 0 in a day or month is below the range, so it is not stored, but it stays in
        // m_typed: 0 followed by 5 gives 5.
        if (value >= low && value <= high) {
            switch (field.kind) {
            case Kind::Day:
                t.wDay = static_cast<WORD>(value);
                break;
            case Kind::Month:
                t.wMonth = static_cast<WORD>(value);
                ClampDay(t);
                break;
            case Kind::Hour12:
                // The typed hour keeps the half of the day. With 15:00 in the value, 4 gives 4 +
                // 12 = 16 and 12 gives 0 + 12 = 12, noon; in the morning 12 gives 0, midnight.
                t.wHour = static_cast<WORD>(value % 12 + (t.wHour >= 12 ? 12 : 0));
                break;
            case Kind::Hour24:
                t.wHour = static_cast<WORD>(value);
                break;
            case Kind::Minute:
                t.wMinute = static_cast<WORD>(value);
                break;
            case Kind::Second:
                t.wSecond = static_cast<WORD>(value);
                break;
            default:
                break;
            }
            Changed(t);
        } else {
            InvalidateRect(Window(), nullptr, TRUE);
        }
        // The entry ends after two digits, or after one that no second digit could extend: month 2
        // ends at once because 20 is over 12, while month 1 waits for a possible 10, 11 or 12.
        if (m_typed.size() >= 2 || value * 10 > high) {
            m_typed.clear();
            m_field = NextField(m_field, 1);
        }
    }

    void Character(wchar_t c)
    {
        if (c >= L'0' && c <= L'9') {
            Digit(c - L'0');
            return;
        }
        if (m_field < 0)
            return;
        const auto& field = Fields()[static_cast<std::size_t>(m_field)];
        if (field.kind == Kind::AmPm && (c == L'a' || c == L'A' || c == L'p' || c == L'P')) {
            const bool pm = c == L'p' || c == L'P';
            // Step swaps the halves whatever they were, so it is called only when the typed letter
            // names the other one. Typing "p" in the afternoon changes nothing.
            if ((m_time.wHour >= 12) != pm)
                Step(1);
            return;
        }
        // The separator after the field moves on to the next one.
        const std::size_t next = static_cast<std::size_t>(m_field) + 1;
        if (next < Fields().size() && Fields()[next].kind == Kind::Literal && !Fields()[next].text.empty() &&
            Fields()[next].text[0] == c) {
            // Digit has stored each accepted digit already, so nothing needs saving here: in
            // "dd.MM.yyyy" typing "1." leaves day 1 set and moves to the month without waiting for
            // a second digit.
            m_typed.clear();
            m_field = NextField(m_field, 1);
            InvalidateRect(Window(), nullptr, TRUE);
        }
    }

    bool Key(int key)
    {
        // The focus stays on the picker while the calendar is open, so the keys that move and
        // choose in it are passed on by hand. The rest get false, which sends them to the default
        // handling in Handle, and the fields cannot be edited meanwhile.
        if (m_calendar) {
            switch (key) {
            case VK_ESCAPE:
            case kF4:
                CloseUp();
                return true;
            case VK_RETURN:
            case VK_LEFT:
            case VK_RIGHT:
            case VK_UP:
            case VK_DOWN:
            case VK_PRIOR:
            case VK_NEXT:
                SendMessageW(m_calendar, WM_KEYDOWN, static_cast<WPARAM>(key), 0);
                return true;
            default:
                return false;
            }
        }
        switch (key) {
        case VK_LEFT:
        case VK_RIGHT:
            m_typed.clear();
            // At either end NextField returns the same index, so the selection does not run round.
            // With nothing selected, Left finds no field either, and the lines below then take the
            // first.
            m_field = NextField(m_field < 0 ? -1 : m_field, key == VK_LEFT ? -1 : 1);
            if (m_field < 0)
                m_field = NextField(-1, 1);
            InvalidateRect(Window(), nullptr, TRUE);
            return true;
        case VK_UP:
            Step(1);
            return true;
        case VK_DOWN:
            Step(-1);
            return true;
        case kF4:
            DropDown();
            return true;
        default:
            return false;
        }
    }

    void Click(UINT message, WPARAM wParam, POINT point)
    {
        if (m_calendar) {
            // The calendar gets the clicks on it; any other click closes it.
            POINT screen = point;
            // The capture brings clicks outside the window here too, in this window's coordinates.
            // They go by way of screen coordinates into the calendar's own before being passed on.
            ClientToScreen(Window(), &screen);
            RECT calendar;
            GetWindowRect(m_calendar, &calendar);
            if (PtInRect(&calendar, screen)) {
                POINT inside = screen;
                ScreenToClient(m_calendar, &inside);
                SendMessageW(m_calendar, message, wParam, MAKELPARAM(inside.x, inside.y));
            } else {
                // The click that closes the calendar does nothing else, so pressing the drop-down
                // button while it is open closes it and does not drop it down again.
                CloseUp();
            }
            return;
        }
        // The focus comes first, as WM_SETFOCUS may select the first field; the field actually
        // clicked then replaces that choice below.
        SetFocus(Window());
        const RECT button = ButtonRect();
        // The button is tested before the fields because a long text can run underneath it.
        if (PtInRect(&button, point)) {
            if (UpDown())
                Step(point.y < (button.top + button.bottom) / 2 ? 1 : -1);
            else
                DropDown();
            return;
        }
        const std::vector<RECT> rects = FieldRects();
        // Only the horizontal position matters. A click on a separator or behind the last field
        // leaves the selection as it was.
        for (std::size_t i = 0; i < rects.size(); ++i)
            if (Fields()[i].kind != Kind::Literal && point.x >= rects[i].left && point.x < rects[i].right) {
                m_field = static_cast<int>(i);
                m_typed.clear();
                InvalidateRect(Window(), nullptr, TRUE);
                return;
            }
    }

    void DropDown()
    {
        if (UpDown() || m_calendar)
            return;
        // The parent hears of the drop-down before the calendar exists, so DTM_GETMONTHCAL still
        // returns null during this notification.
        Notify(DTN_DROPDOWN);
        if (!IsWindow(Window()))
            return;
        // The calendar is created without a size and hidden, since the room it needs is not known
        // until it has its font.
        HWND calendar = CreateWindowExW(0, MONTHCAL_CLASSW, nullptr, WS_POPUP | WS_BORDER, 0, 0, 0, 0, Window(),
                                        nullptr, nullptr, Window());
        if (!calendar)
            return;
        m_calendar = calendar;
        // The font goes in before MCM_GETMINREQRECT below, so that the size asked for is that of
        // the text as it will be drawn.
        SendMessageW(calendar, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
        SendMessageW(calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&m_time));
        RECT size;
        SendMessageW(calendar, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&size));
        RECT own;
        GetWindowRect(Window(), &own);
        const int width = size.right - size.left;
        const int height = size.bottom - size.top;
        int x = (Style() & DTS_RIGHTALIGN) ? own.right - width : own.left;
        int y = own.bottom;
        const int screenWidth = GetDeviceCaps(nullptr, HORZRES);
        const int screenHeight = GetDeviceCaps(nullptr, VERTRES);
        // Without room below, the calendar goes above the picker. If it would stick out at the top
        // there, the position is held at 0 further down.
        if (y + height > screenHeight)
            y = own.top - height;
        // The inner max covers a calendar wider than the screen: std::clamp needs an upper bound
        // that is not below the lower one.
        x = std::clamp(x, 0, std::max(0, screenWidth - width));
        // SWP_NOACTIVATE leaves the focus with the picker. Activating the calendar would take it
        // away, and WM_KILLFOCUS closes the calendar.
        SetWindowPos(calendar, HWND_TOP, x, std::max(0, y), width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
        // From here on mouse clicks come to this window, which lets Click notice one outside the
        // calendar and close it.
        SetCapture(Window());
        InvalidateRect(Window(), nullptr, TRUE);
    }

    void CloseUp()
    {
        if (!m_calendar)
            return;
        HWND calendar = m_calendar;
        // The member is cleared before the window is destroyed and the capture released. Both can
        // send messages back here, and with a null m_calendar their handlers do not close a second
        // time.
        m_calendar = nullptr;
        DestroyWindow(calendar);
        if (GetCapture() == Window())
            ReleaseCapture();
        InvalidateRect(Window(), nullptr, TRUE);
        Notify(DTN_CLOSEUP);
    }

    // Takes over the day chosen in the calendar and keeps the time of day, which the calendar does
    // not edit. The change is reported before DTN_CLOSEUP, and the calendar closes even when the
    // day is the same as before.
    void Chosen(const SYSTEMTIME& day)
    {
        SYSTEMTIME t = m_time;
        t.wYear = day.wYear;
        t.wMonth = day.wMonth;
        t.wDay = day.wDay;
        if (ValidSystemTime(t))
            Changed(t);
        CloseUp();
    }

    void Draw(HDC dc)
    {
        RECT client;
        GetClientRect(Window(), &client);
        const bool enabled = Enabled();
        // While the calendar is open no field is highlighted, because the keys act on the calendar
        // then.
        const bool focused = GetFocus() == Window() && !m_calendar;
        HGDIOBJ old = SelectObject(dc, Font());
        SetBkMode(dc, TRANSPARENT);
        const std::vector<RECT> rects = FieldRects();
        const SYSTEMTIME t = Current();
        const RECT button = ButtonRect();
        for (std::size_t i = 0; i < rects.size(); ++i) {
            RECT r = rects[i];
            // Text that is too long ends at the button instead of running under it.
            r.right = std::min(r.right, button.left);
            const bool selected = focused && enabled && static_cast<int>(i) == m_field;
            if (selected)
                paint::Fill(dc,
                            RECT{r.left, (client.bottom - CellHeight(Font())) / 2, r.right,
                                 (client.bottom + CellHeight(Font())) / 2},
                            COLOR_HIGHLIGHT);
            SetTextColor(dc, GetSysColor(!enabled   ? COLOR_GRAYTEXT
                                         : selected ? COLOR_HIGHLIGHTTEXT
                                                    : COLOR_WINDOWTEXT));
            std::wstring text = DateTimeFormat::Text(Fields()[i], t);
            // The year is the one kind that Digit holds back from m_time, so its unfinished digits
            // have to be drawn from m_typed. The other kinds show the stored value after each
            // accepted digit.
            if (selected && !m_typed.empty() && Fields()[i].kind == Kind::Year)
                text = m_typed;
            DrawTextW(dc, text.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
        if (UpDown()) {
            // Click divides the button at the same height, so the halves drawn match the ones that
            // react.
            const int middle = (button.top + button.bottom) / 2;
            const RECT up{button.left, button.top, button.right, middle};
            const RECT down{button.left, middle, button.right, button.bottom};
            paint::RaisedBox(dc, up);
            paint::RaisedBox(dc, down);
            paint::Arrow(dc, up, paint::Direction::Up, enabled);
            paint::Arrow(dc, down, paint::Direction::Down, enabled);
        } else {
            // An open calendar shows the button pressed: a flat face with a shadow edge, and the
            // arrow moved by one pixel to the right and down.
            if (m_calendar) {
                paint::Fill(dc, button, COLOR_BTNFACE);
                paint::Edge(dc, button, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
            } else {
                paint::RaisedBox(dc, button);
            }
            RECT arrow = button;
            if (m_calendar)
                OffsetRect(&arrow, 1, 1);
            paint::Arrow(dc, arrow, paint::Direction::Down, enabled);
        }
        // The control's font must not stay selected in a device context that outlives this call.
        SelectObject(dc, old);
    }

    // Its wDayOfWeek may be out of date after an edit; Current puts it right.
    SYSTEMTIME m_time{};
    std::wstring m_custom;
    // Kept apart from the text, so that an empty format given by the application still counts as
    // given.
    bool m_hasCustom = false;
    DateTimeFormat m_format;
    // Index into Fields() of the field being edited, -1 for none. It does not rest on a literal:
    // NextField and Click skip those.
    int m_field = -1;
    // The digits typed so far into the selected field, emptied whenever the selection moves or the
    // value is set another way.
    std::wstring m_typed;
    // The open calendar, null while it is closed; the handlers above use it as the sign of which
    // state the picker is in.
    HWND m_calendar = nullptr;
};

struct Registration {
    // The constructor of this static object registers the class while the library loads, so a
    // program can create the control without calling anything first.
    Registration() { RegisterControlClass(DATETIMEPICK_CLASSW, &StateProc<DateTimePicker>); }
} g_registration;

} // namespace

} // namespace platform::controls
