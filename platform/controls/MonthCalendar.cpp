// The month calendar: the month shown, the selected day, today, and the grid of six weeks.
#include "platform/controls/MonthCalendar.h"

#include "platform/controls/CommonControlPainting.h"
#include "platform/controls/CommonControlSupport.h"
#include "platform/controls/DateTimeFormat.h"
#include "platform/ui/Painting.h"

#include <algorithm>

namespace platform::controls {

namespace {

// A margin of 4 pixels, a title of 22, the day names' row of 16 and a line, six weeks of 16 pixels
// in columns of 24, today's date in a row of 16.
constexpr int kMargin = 4;
constexpr int kTitle = 22;
constexpr int kRow = 16;
constexpr int kColumn = 24;
constexpr int kArrow = 18;

// The first y below the title, the day names and their line: 4 + 22 + 16 + 2 = 44. Cell, TodayTop
// and the line in Draw all build on it, so a change of height made here moves them together.
int GridTop()
{
    return kMargin + kTitle + kRow + 2;
}
// The six week rows end at 44 + 6 * 16 = 140, and a gap of 2 puts this row at 142. Click uses the
// same value as Draw, so the clickable row is the drawn one.
int TodayTop()
{
    return GridTop() + 6 * kRow + 2;
}

// A plain calendar day. The month counts from 1, whereas MonthName is called with a month counted
// from 0.
struct Date {
    int year = 2000;
    int month = 1;
    int day = 1;
};

bool Same(const Date& a, const Date& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

// Carries a day number that has left its month into the neighbouring months, one month at a time.
// Going back, the month is stepped first and its length added after: 1 March 2024 less 1 gives day
// 0, then February, then 0 + 29 = 29 February.
Date AddDays(Date d, int days)
{
    d.day += days;
    while (d.day < 1) {
        if (--d.month < 1) {
            d.month = 12;
            --d.year;
        }
        d.day += DaysInMonth(d.year, d.month);
    }
    // Going forward, the length of the month being left is taken off before the month is stepped,
    // because the new month may have a different length.
    while (d.day > DaysInMonth(d.year, d.month)) {
        d.day -= DaysInMonth(d.year, d.month);
        if (++d.month > 12) {
            d.month = 1;
            ++d.year;
        }
    }
    return d;
}

Date AddMonths(Date d, int months)
{
    // Counts months from year 0, so that a change of year needs no case of its own: January 2023
    // plus 1 is 2023 * 12 + 0 + 1 = 24277, which splits into year 2023 and remainder 1, February.
    int index = d.year * 12 + (d.month - 1) + months;
    d.year = index / 12;
    d.month = index % 12 + 1;
    // A day that the new month lacks becomes its last day: 31 January 2023 plus one month is 28
    // February. Going back again gives 28 January, as the old day is not remembered.
    d.day = std::min(d.day, DaysInMonth(d.year, d.month));
    return d;
}

// Only the year is tested. Move and the arrows of the title ask this before they take a new date
// and otherwise keep the old one.
bool InRange(const Date& d)
{
    return d.year >= 1601 && d.year <= 9999;
}

class MonthCalendar : public ControlState {
public:
    using ControlState::ControlState;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_NCCREATE: {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            // The creation parameter is taken as a window handle; Chosen checks that it is still a
            // window before each use.
            m_notify = create ? static_cast<HWND>(create->lpCreateParams) : nullptr;
            SYSTEMTIME now;
            GetLocalTime(&now);
            // Today is read once, at creation, and also serves as the first selection and the
            // first month shown.
            m_today = Date{now.wYear, now.wMonth, now.wDay};
            m_selected = m_today;
            m_shown = m_today;
            return DefWindowProcW(Window(), message, wParam, lParam);
        }
        case MCM_GETCURSEL: {
            auto* time = reinterpret_cast<SYSTEMTIME*>(lParam);
            if (!time)
                return FALSE;
            *time = SYSTEMTIME{};
            time->wYear = static_cast<WORD>(m_selected.year);
            time->wMonth = static_cast<WORD>(m_selected.month);
            time->wDay = static_cast<WORD>(m_selected.day);
            time->wDayOfWeek = static_cast<WORD>(DayOfWeek(m_selected.year, m_selected.month, m_selected.day));
            return TRUE;
        }
        case MCM_SETCURSEL: {
            const auto* time = reinterpret_cast<const SYSTEMTIME*>(lParam);
            if (!time)
                return FALSE;
            SYSTEMTIME day = *time;
            // The time of day is cleared before the check, so that only the date part can lead to
            // a refusal.
            day.wHour = day.wMinute = day.wSecond = day.wMilliseconds = 0;
            if (!ValidSystemTime(day))
                return FALSE;
            m_selected = Date{time->wYear, time->wMonth, time->wDay};
            // The month shown follows the selection. No MCN_SELECT is sent from here; that is left
            // to a click or Return.
            m_shown = m_selected;
            InvalidateRect(Window(), nullptr, TRUE);
            return TRUE;
        }
        case MCM_GETMINREQRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (!rect)
                return FALSE;
            *rect = RECT{0, 0, 2 * kMargin + 7 * kColumn, TodayTop() + kRow + kMargin};
            // The client size, 2 * 4 + 7 * 24 = 176 by 142 + 16 + 4 = 162, grows by the borders of
            // the window's own styles. That makes left and top negative, so the rectangle is then
            // moved to 0, 0, where right and bottom are the window's width and height.
            AdjustWindowRectEx(rect, Style(), FALSE, static_cast<DWORD>(GetWindowLongW(Window(), GWL_EXSTYLE)));
            OffsetRect(rect, -rect->left, -rect->top);
            return TRUE;
        }
        case WM_LBUTTONDOWN:
        // The second press of a fast pair arrives as a double click; handled like the first, it
        // lets quick clicks on an arrow each turn a month.
        case WM_LBUTTONDBLCLK:
            Click(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        case WM_KEYDOWN:
            Key(static_cast<int>(wParam));
            return 0;
        case WM_SETFONT:
            SetFont(reinterpret_cast<HFONT>(wParam));
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(AssignedFont());
        case WM_ERASEBKGND:
            // Draw fills the whole client area itself, so erasing first would only cause flicker.
            return 1;
        case WM_PAINT:
        case WM_PRINTCLIENT:
            return PaintMessage(Window(), message, wParam, [&](HDC dc) { Draw(dc); });
        default:
            return DefWindowProcW(Window(), message, wParam, lParam);
        }
    }

private:
    // The Sunday on or before the 1st of the month shown, which is the day in cell 0. 1 May 2024
    // is a Wednesday (3), so the grid starts on 28 April. At most 6 days come before the 1st, and
    // 6 + 31 = 37 fits the 42 cells.
    Date First() const
    {
        const Date first{m_shown.year, m_shown.month, 1};
        return AddDays(first, -DayOfWeek(first.year, first.month, 1));
    }
    RECT Back() const { return RECT{kMargin + 2, kMargin + 2, kMargin + 2 + kArrow, kMargin + kTitle - 2}; }
    RECT Forward() const
    {
        const int right = kMargin + 7 * kColumn - 2;
        return RECT{right - kArrow, kMargin + 2, right, kMargin + kTitle - 2};
    }
    // Cells run row by row: index 10 is column 3 of row 1, at x = 4 + 3 * 24 = 76 and y = 44 + 16
    // = 60. Draw and Click share this, so a day is hit where it is painted.
    RECT Cell(int index) const
    {
        const int x = kMargin + (index % 7) * kColumn;
        const int y = GridTop() + (index / 7) * kRow;
        return RECT{x, y, x + kColumn, y + kRow};
    }

    // Selects a day and turns to its month, so a click on a grey day of a neighbouring month
    // changes the page as well. A date out of range leaves everything as it was.
    void Move(const Date& to)
    {
        if (!InRange(to))
            return;
        m_selected = to;
        m_shown = to;
        InvalidateRect(Window(), nullptr, TRUE);
    }

    void Chosen()
    {
        NMSELCHANGE info;
        info.stSelStart = SYSTEMTIME{};
        info.stSelStart.wYear = static_cast<WORD>(m_selected.year);
        info.stSelStart.wMonth = static_cast<WORD>(m_selected.month);
        info.stSelStart.wDay = static_cast<WORD>(m_selected.day);
        info.stSelStart.wDayOfWeek = static_cast<WORD>(DayOfWeek(m_selected.year, m_selected.month, m_selected.day));
        info.stSelEnd = info.stSelStart;
        info.nmhdr.hwndFrom = Window();
        info.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(Window()));
        info.nmhdr.code = MCN_SELECT;
        // Without a usable window from the creation parameter the parent is told; for a popup
        // window GetParent answers the owner.
        HWND target = IsWindow(m_notify) ? m_notify : GetParent(Window());
        if (target)
            SendMessageW(target, WM_NOTIFY, info.nmhdr.idFrom, reinterpret_cast<LPARAM>(&info));
    }

    void Click(POINT point)
    {
        const RECT back = Back();
        const RECT forward = Forward();
        if (PtInRect(&back, point)) {
            // The arrows change only the month shown, not the selection, and notify nobody. At the
            // first or last permitted year the month stays.
            const Date to = AddMonths(m_shown, -1);
            if (InRange(to))
                m_shown = to;
            InvalidateRect(Window(), nullptr, TRUE);
            return;
        }
        if (PtInRect(&forward, point)) {
            const Date to = AddMonths(m_shown, 1);
            if (InRange(to))
                m_shown = to;
            InvalidateRect(Window(), nullptr, TRUE);
            return;
        }
        for (int i = 0; i < 42; ++i) {
            const RECT cell = Cell(i);
            if (PtInRect(&cell, point)) {
                Move(AddDays(First(), i));
                Chosen();
                return;
            }
        }
        if (point.y >= TodayTop() && point.y < TodayTop() + kRow) {
            Move(m_today);
            Chosen();
        }
    }

    // The keys change the selection silently; only Return reports it. Page Up and Page Down go
    // through AddMonths and so may shorten the day to fit the month.
    void Key(int key)
    {
        switch (key) {
        case VK_LEFT:
            Move(AddDays(m_selected, -1));
            break;
        case VK_RIGHT:
            Move(AddDays(m_selected, 1));
            break;
        case VK_UP:
            Move(AddDays(m_selected, -7));
            break;
        case VK_DOWN:
            Move(AddDays(m_selected, 7));
            break;
        case VK_PRIOR:
            Move(AddMonths(m_selected, -1));
            break;
        case VK_NEXT:
            Move(AddMonths(m_selected, 1));
            break;
        case VK_RETURN:
            Chosen();
            break;
        default:
            break;
        }
    }

    void Draw(HDC dc)
    {
        RECT client;
        GetClientRect(Window(), &client);
        paint::Fill(dc, client, COLOR_WINDOW);
        // The previous font is put back at the end, since for WM_PRINTCLIENT the device context
        // belongs to the caller.
        HGDIOBJ old = SelectObject(dc, Font());
        SetBkMode(dc, TRANSPARENT);
        // The title: the month and year between the arrows.
        const RECT title{kMargin, kMargin, kMargin + 7 * kColumn, kMargin + kTitle};
        paint::Fill(dc, title, COLOR_ACTIVECAPTION);
        paint::RaisedBox(dc, Back());
        paint::RaisedBox(dc, Forward());
        paint::Arrow(dc, Back(), paint::Direction::Left, true);
        paint::Arrow(dc, Forward(), paint::Direction::Right, true);
        SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
        const std::wstring heading = MonthName(m_shown.month - 1) + L" " + std::to_wstring(m_shown.year);
        RECT text = title;
        DrawTextW(dc, heading.c_str(), -1, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
        // The day names and the line below them.
        SetTextColor(dc, GetSysColor(COLOR_ACTIVECAPTION));
        for (int d = 0; d < 7; ++d) {
            RECT name{kMargin + d * kColumn, kMargin + kTitle, kMargin + (d + 1) * kColumn, kMargin + kTitle + kRow};
            const std::wstring day = DayName(d);
            DrawTextW(dc, day.c_str(), -1, &name, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
        }
        // One pixel high, at y = 42, directly below the day names, which leaves one free pixel
        // above the first week.
        paint::Fill(dc, RECT{kMargin + 2, GridTop() - 2, kMargin + 7 * kColumn - 2, GridTop() - 1}, COLOR_WINDOWTEXT);
        // Six weeks; days of the neighbouring months in grey, the selection highlighted, today framed.
        const Date first = First();
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        for (int i = 0; i < 42; ++i) {
            const Date day = AddDays(first, i);
            RECT cell = Cell(i);
            const bool selected = Same(day, m_selected);
            // The order matters: the highlight is filled first, then today's frame and the number
            // go over it, so a selected today shows both marks.
            if (selected)
                paint::Fill(dc, RECT{cell.left + 2, cell.top, cell.right - 2, cell.bottom}, COLOR_HIGHLIGHT);
            if (Same(day, m_today))
                FrameRect(dc, &cell, red);
            // The selection's colour goes before the grey of a neighbouring month. Comparing the
            // month alone is enough, because 42 days in a row cannot reach the same month of
            // another year.
            SetTextColor(dc, GetSysColor(selected                     ? COLOR_HIGHLIGHTTEXT
                                         : day.month == m_shown.month ? COLOR_WINDOWTEXT
                                                                      : COLOR_GRAYTEXT));
            const std::wstring number = std::to_wstring(day.day);
            DrawTextW(dc, number.c_str(), -1, &cell, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
        }
        DeleteObject(red);
        // Today's date.
        SYSTEMTIME today{};
        today.wYear = static_cast<WORD>(m_today.year);
        today.wMonth = static_cast<WORD>(m_today.month);
        today.wDay = static_cast<WORD>(m_today.day);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        const std::wstring footer = L"Today: " + DateTimeFormat::Parse(DateTimeFormat::ShortDate()).Format(today);
        RECT bottom{kMargin, TodayTop(), kMargin + 7 * kColumn, TodayTop() + kRow};
        DrawTextW(dc, footer.c_str(), -1, &bottom, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
        SelectObject(dc, old);
    }

    // Not owned; null when no creation parameter was given.
    HWND m_notify = nullptr;
    Date m_today;
    Date m_selected;
    // Its year and month decide the page; the day is only carried along. It can differ from the
    // selection's month after a click on an arrow.
    Date m_shown;
};

// The global object below exists for its constructor, which registers the window class during
// static initialisation, before any code asks for a calendar by class name.
struct Registration {
    Registration() { RegisterControlClass(MONTHCAL_CLASSW, &StateProc<MonthCalendar>); }
} g_registration;

} // namespace

} // namespace platform::controls
