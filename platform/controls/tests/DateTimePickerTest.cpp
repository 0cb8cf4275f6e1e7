// The date-time picker: display formats from the locale and from DTM_SETFORMATW, the calendar rules
// of DTM_SETSYSTEMTIME, editing the fields with keys, digits and spin buttons, the dropped-down
// calendar with DTN_DROPDOWN, DTN_DATETIMECHANGE and DTN_CLOSEUP in their order, and the look.
#include "platform/controls/DateTimeFormat.h"
#include "platform/controls/DateTimePickerCtrl.h"
#include "platform/controls/MonthCalendar.h"
#include "platform/controls/tests/ControlsTestSupport.h"
#include "platform/ui/Input.h"
#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace ctltest;
using platform::controls::DateTimeFormat;
namespace ui = platform::ui;

namespace {

// Fills a SYSTEMTIME just as given, with no check, so the tests can also build dates that do not
// exist, such as 30 February. wDayOfWeek stays 0; whoever needs the weekday has to work it out.
SYSTEMTIME Time(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0)
{
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    t.wMilliseconds = static_cast<WORD>(ms);
    return t;
}

// Both converters read strftime patterns. A date keeps its field order and separator but is
// widened to padded fields and a four-digit year: %m/%d/%y gives MM/dd/yyyy. A pattern without
// usable date fields (%A) or without separators (%d%m%Y) falls back to MM/dd/yyyy, and the dot
// that ends %Y.%m.%d. is dropped.
TEST(DateTimeFormatTest, TheLocalesDateOrderAndSeparatorMakeTheShortDate)
{
    const struct {
        const char* strftime;
        const wchar_t* format;
    } cases[] = {
        {"%m/%d/%y", L"MM/dd/yyyy"}, {"%d.%m.%Y", L"dd.MM.yyyy"},  {"%d/%m/%Y", L"dd/MM/yyyy"},
        {"%Y-%m-%d", L"yyyy-MM-dd"}, {"%F", L"yyyy-MM-dd"},        {"%D", L"MM/dd/yyyy"},
        {"%e.%m.%Y", L"dd.MM.yyyy"}, {"%Y.%m.%d.", L"yyyy.MM.dd"}, {"%A", L"MM/dd/yyyy"},
        {"", L"MM/dd/yyyy"},         {"%d%m%Y", L"MM/dd/yyyy"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateTimeFormat::ShortDateFrom(c.strftime), c.format) << c.strftime;
    const struct {
        const char* strftime;
        const wchar_t* format;
    } times[] = {
        {"%H:%M:%S", L"HH:mm:ss"}, {"%I:%M:%S %p", L"hh:mm:ss tt"},
        {"%T", L"HH:mm:ss"},       {"%r", L"hh:mm:ss tt"},
        {"%H.%M", L"HH.mm"},       {"%Q", L"HH:mm:ss"},
    };
    // A time pattern may leave out the seconds (%H.%M gives HH.mm) and keeps its own separator;
    // %Q, which is no time field, falls back to HH:mm:ss.
    for (const auto& c : times)
        EXPECT_EQ(DateTimeFormat::TimeFrom(c.strftime), c.format) << c.strftime;
    // The process runs in the C locale unless it chose another.
    EXPECT_EQ(DateTimeFormat::ShortDate(), L"MM/dd/yyyy");
    EXPECT_EQ(DateTimeFormat::Time(), L"HH:mm:ss");
}

TEST(DateTimeFormatTest, FieldsAreShownWithAndWithoutLeadingZerosAndLiteralsStay)
{
    // Day, month, minute and second have one digit and the hour is past noon, so one value tells d
    // from dd and H from h: hour 19 is 19 under HH but 07 with PM under hh and tt.
    const SYSTEMTIME t = Time(2023, 7, 5, 19, 5, 9);
    const struct {
        const wchar_t* format;
        const wchar_t* text;
    } cases[] = {
        {L"HH:mm:ss", L"19:05:09"}, {L"H:m:s", L"19:5:9"},          {L"hh:mm tt", L"07:05 PM"},
        {L"d.M.yy", L"5.7.23"},     {L"dd.MM.yyyy", L"05.07.2023"}, {L"'Day' d", L"Day 5"},
    };
    // The quotes in 'Day' d keep the letters of the word from being read as fields; only the d
    // outside them becomes 5.
    for (const auto& c : cases)
        EXPECT_EQ(DateTimeFormat::Parse(c.format).Format(t), c.text) << c.format;
    EXPECT_EQ(DateTimeFormat::Parse(L"HH:mm:ss").Format(Time(2023, 1, 1, 7, 5, 9)), L"07:05:09");
}

// Pairs on both sides of the limits: 29 February exists in 2024 but not in 2023, and each part
// just past its range (month 13, hour 24, minute 60, second 60, millisecond 1000) makes the whole
// time invalid. The last day of 1600 is refused too; FILETIME starts counting on 1 January 1601.
TEST(DateTimeFormatTest, OnlyDatesAndTimesThatExistAreValid)
{
    const struct {
        SYSTEMTIME time;
        bool valid;
    } cases[] = {
        {Time(2024, 2, 29), true},           {Time(2023, 2, 29), false},
        {Time(2023, 2, 30), false},          {Time(1900, 1, 1), true},
        {Time(1600, 12, 31), false},         {Time(9999, 12, 31, 23, 59, 59, 999), true},
        {Time(2023, 13, 1), false},          {Time(2023, 0, 1), false},
        {Time(2023, 4, 31), false},          {Time(2023, 1, 0), false},
        {Time(2023, 1, 1, 24), false},       {Time(2023, 1, 1, 0, 60), false},
        {Time(2023, 1, 1, 0, 0, 60), false}, {Time(2023, 1, 1, 0, 0, 0, 1000), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::controls::ValidSystemTime(c.time), c.valid)
            << c.time.wYear << "-" << c.time.wMonth << "-" << c.time.wDay << " " << c.time.wHour;
    EXPECT_EQ(platform::controls::DayOfWeek(2015, 6, 22), 1); // a Monday
    // A Friday, and the day after a 29 February: a count that missed the leap day would give 4.
    // Sunday is 0, as in SYSTEMTIME::wDayOfWeek.
    EXPECT_EQ(platform::controls::DayOfWeek(2024, 3, 1), 5);
    EXPECT_EQ(platform::controls::DayOfWeek(2000, 1, 1), 6);
}

// Gives each test a host window and a fixed local time, 5 July 2023 10:20:30, so that the expected
// texts do not depend on the day of the run. The order of the notifications is read from
// host.Codes(), the dates they carried from changed.
class DateTimePickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before a test creates a picker, because a new picker takes its first value
        // from this source. The former source is kept for TearDown.
        previousTime = platform::SetLocalTimeSourceForTesting([] {
            return platform::LocalTime{Time(2023, 7, 5, 10, 20, 30), 120};
        });
        // Runs inside the host's window procedure, before the message is recorded. It answers
        // false on each path, so the host still records the note and gives its normal answer.
        host.onMessage = [this](UINT message, WPARAM, LPARAM lParam, LRESULT&) {
            if (message != WM_NOTIFY)
                return false;
            // Each WM_NOTIFY structure begins with an NMHDR, so the code can be read first; only a
            // DTN_DATETIMECHANGE may then be read as the larger NMDATETIMECHANGE. The time is
            // copied because the sender's structure need not outlast the message.
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header->code == DTN_DATETIMECHANGE)
                changed.push_back(reinterpret_cast<const NMDATETIMECHANGE*>(lParam)->st);
            return false;
        };
    }
    // The time source is shared by the whole process; left in place, it would give later tests the
    // fixed time.
    void TearDown() override { platform::SetLocalTimeSourceForTesting(previousTime); }

    // Width and height are the outer size. The client edge takes 2 pixels on each side, so the
    // default 150 x 24 leaves a client area of 146 x 20. The wrapper object ends with this method,
    // but the window lives on as a child of the host.
    HWND Picker(DWORD style, int x = 20, int y = 20, int width = 150, int height = 24)
    {
        WTL::CDateTimePickerCtrl picker;
        RECT place{x, y, x + width, y + height};
        picker.Create(host.Window(), place, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP | style,
                      WS_EX_CLIENTEDGE, 804U);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a method
        // returning HWND does not allow.
        EXPECT_NE(picker.m_hWnd, nullptr);
        return picker;
    }
    static std::wstring Shown(HWND picker)
    {
        wchar_t text[64] = {};
        GetWindowTextW(picker, text, 64);
        return text;
    }
    // Also checks that the picker reports a valid time, so a test that reads the fields need not
    // check the result itself.
    static SYSTEMTIME Get(HWND picker)
    {
        SYSTEMTIME t{};
        EXPECT_EQ(WTL::CDateTimePickerCtrl(picker).GetSystemTime(&t), GDT_VALID);
        return t;
    }
    // Returns whether the picker took the time. Most callers only set up a start value and ignore
    // the answer; the test of refused times relies on it.
    static bool Set(HWND picker, const SYSTEMTIME& t)
    {
        return WTL::CDateTimePickerCtrl(picker).SetSystemTime(GDT_VALID, &t) != FALSE;
    }
    static RECT ScreenRect(HWND window)
    {
        RECT r;
        GetWindowRect(window, &r);
        return r;
    }

    platform::LocalTimeSource previousTime;
    Host host{100, 100, 500, 400};
    // The times carried by the DTN_DATETIMECHANGE notifications, oldest first. Tests clear it when
    // they count from a later point.
    std::vector<SYSTEMTIME> changed;
};

TEST_F(DateTimePickerTest, APickerStartsAtTheLocalTimeAndShowsTheShortDate)
{
    HWND picker = Picker(DTS_SHORTDATEFORMAT);
    const SYSTEMTIME t = Get(picker);
    EXPECT_EQ(t.wYear, 2023);
    EXPECT_EQ(t.wMonth, 7);
    EXPECT_EQ(t.wDay, 5);
    EXPECT_EQ(t.wHour, 10);
    // The time source leaves the weekday at 0, so the 3 shows that the picker computes it from the
    // date.
    EXPECT_EQ(t.wDayOfWeek, 3); // a Wednesday
    EXPECT_EQ(Shown(picker), L"07/05/2023");
    HWND clock = Picker(DTS_TIMEFORMAT, 20, 60);
    EXPECT_EQ(Shown(clock), L"10:20:30");
    // A format of its own replaces the one from the style, and the text follows at once without a
    // new value being set.
    WTL::CDateTimePickerCtrl(clock).SetFormat(L"HH:mm");
    EXPECT_EQ(Shown(clock), L"10:20");
    // A null format brings back the one that belongs to DTS_TIMEFORMAT, seconds included.
    WTL::CDateTimePickerCtrl(clock).SetFormat(nullptr);
    EXPECT_EQ(Shown(clock), L"10:20:30");
}

TEST_F(DateTimePickerTest, SetSystemTimeTakesTimesThatExistAndRefusesTheOthersSilently)
{
    HWND picker = Picker(DTS_SHORTDATEFORMAT);
    ASSERT_TRUE(Set(picker, Time(1900, 1, 1, 12)));
    EXPECT_EQ(Shown(picker), L"01/01/1900");
    // Neither a missing day nor hour 25 is corrected to something near it: the call fails and the
    // picker keeps 1 January 1900, as the checks below show.
    EXPECT_FALSE(Set(picker, Time(2023, 2, 30)));
    EXPECT_FALSE(Set(picker, Time(2023, 7, 5, 25)));
    SYSTEMTIME valid = Time(2024, 3, 1);
    // GDT_NONE would empty the picker, which only one with DTS_SHOWNONE can be. The time passed
    // along is a valid one, so the flag alone is the reason for the refusal.
    EXPECT_FALSE(WTL::CDateTimePickerCtrl(picker).SetSystemTime(GDT_NONE, &valid));
    EXPECT_FALSE(WTL::CDateTimePickerCtrl(picker).SetSystemTime(GDT_VALID, nullptr));
    const SYSTEMTIME kept = Get(picker);
    EXPECT_EQ(kept.wYear, 1900);
    EXPECT_EQ(kept.wHour, 12); // the time of day of a date picker is kept
    // Setting the time from the program sends no DTN_DATETIMECHANGE, whether it succeeds or not;
    // the notification is for what the user does.
    EXPECT_TRUE(changed.empty());
}

TEST_F(DateTimePickerTest, KeysAndDigitsEditTheFieldsAndEachChangeIsTold)
{
    HWND clock = Picker(DTS_UPDOWN, 20, 20);
    WTL::CDateTimePickerCtrl(clock).SetFormat(L"HH:mm:ss");
    // With the focus the first field, here the hours, is the chosen one, so the first Up goes from
    // 10 to 11.
    SetFocus(clock);
    ui::Key(VK_UP); // the hours
    Pump();
    EXPECT_EQ(Shown(clock), L"11:20:30");
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].wHour, 11);
    EXPECT_EQ(changed[0].wMinute, 20);
    ui::Key(VK_RIGHT);
    ui::Type(L"45"); // two digits fill the minutes and move on to the seconds
    // Works on the seconds only because the second typed digit moved the choice on from the
    // minutes: 30 becomes 29.
    ui::Key(VK_DOWN);
    Pump();
    EXPECT_EQ(Shown(clock), L"11:45:29");
    ui::Type(L"7"); // no second digit fits after a 7: the seconds are 07
    // The seconds are the last field, so the typed 7 leaves them chosen, and two steps to the left
    // pass the minutes and reach the hours.
    ui::Key(VK_LEFT);
    ui::Key(VK_LEFT);
    ui::Type(L"3"); // nor after a 3 in the hours: 03, and on to the minutes
    Pump();
    EXPECT_EQ(Shown(clock), L"03:45:07");
    // The minutes: 45 + 1; then the seconds wrap from 59 to 0 and the hours from 23 to 0.
    Set(clock, Time(2023, 7, 5, 23, 59, 59));
    // The typed 3 left the minutes chosen. From 23:59:59 Right reaches the seconds, Up makes them
    // 00, two Lefts reach the hours and Up makes them 00. Nothing carries into the next field, so
    // the minutes stay at 59, and the two changed values give two notifications.
    changed.clear();
    ui::Key(VK_RIGHT);
    ui::Key(VK_UP);
    ui::Key(VK_LEFT);
    ui::Key(VK_LEFT);
    ui::Key(VK_UP);
    Pump();
    EXPECT_EQ(Shown(clock), L"00:59:00");
    EXPECT_EQ(changed.size(), 2u);
    // In a dialog this answer keeps the arrow keys and characters with the picker; without it the
    // dialog would use the arrows to move between controls.
    EXPECT_EQ(SendMessageW(clock, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTCHARS);
}

TEST_F(DateTimePickerTest, AMonthChangeKeepsTheDayInsideTheMonth)
{
    HWND picker = Picker(DTS_SHORTDATEFORMAT);
    Set(picker, Time(2024, 1, 31));
    SetFocus(picker); // the month comes first in MM/dd/yyyy
    // January 31 plus one month would be 31 February; the day is cut to the last one of the new
    // month, 29 in the leap year 2024.
    ui::Key(VK_UP);
    Pump();
    EXPECT_EQ(Shown(picker), L"02/29/2024");
    // Right twice goes from the month over the day to the year.
    ui::Key(VK_RIGHT);
    ui::Key(VK_RIGHT);
    ui::Key(VK_DOWN); // the year: 2023 has no 29 February
    Pump();
    EXPECT_EQ(Shown(picker), L"02/28/2023");
    // From the year back to the day. February 2023 ends at 28, so no second digit can follow a 3
    // and the field is complete after one key.
    ui::Key(VK_LEFT);
    ui::Type(L"3"); // no day 3x in February: the 3rd, and on to the year
    Pump();
    EXPECT_EQ(Get(picker).wDay, 3);
    Set(picker, Time(2023, 1, 15));
    // The typed day had moved the choice on to the year, and setting a new date does not change
    // the chosen field, so one Left is enough to reach the day.
    ui::Key(VK_LEFT);
    // In January the 3 waits, since 30 and 31 exist. The 5 would make 35, so it starts the entry
    // anew and the day becomes 5.
    ui::Type(L"35"); // past the month's end: the second digit starts again
    Pump();
    EXPECT_EQ(Get(picker).wDay, 5);
    EXPECT_EQ(Get(picker).wMonth, 1);
}

TEST_F(DateTimePickerTest, TheCalendarDropsDownBelowAndAChosenDayChangesTheDateBeforeItClosesUp)
{
    HWND picker = Picker(DTS_SHORTDATEFORMAT);
    Set(picker, Time(2023, 7, 5, 8, 30));
    const RECT box = ScreenRect(picker);
    RECT client;
    GetClientRect(picker, &client);
    // Six pixels from the right edge lies on the drop-down button, not on a field.
    ui::Click(picker, POINT{client.right - 6, client.bottom / 2});
    Pump();
    EXPECT_EQ(host.Codes(), (std::vector<UINT>{DTN_DROPDOWN}));
    // Only a dropped calendar has a window here; before and after, GetMonthCal gives null.
    HWND calendar = WTL::CDateTimePickerCtrl(picker).GetMonthCal();
    ASSERT_NE(calendar, nullptr);
    EXPECT_TRUE(IsWindowVisible(calendar));
    EXPECT_EQ(GetFocus(), picker); // the focus stays with the picker
    const RECT dropped = ScreenRect(calendar);
    // The calendar hangs directly under the picker with the left edges in line; DTS_RIGHTALIGN
    // would line up the right ones.
    EXPECT_EQ(dropped.left, box.left);
    EXPECT_EQ(dropped.top, box.bottom);
    SYSTEMTIME shown{};
    // The calendar opens on the picker's own date, the 5th, and not on a date left over from
    // elsewhere.
    SendMessageW(calendar, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&shown));
    EXPECT_EQ(shown.wDay, 5);
    // The 20th of July 2023 is a Thursday in the fourth week (the month starts on a Saturday).
    const POINT day{4 + 4 * 24 + 12, 4 + 22 + 16 + 2 + 3 * 16 + 8};
    // The point is (112, 100) in the calendar: 4 + 4 * 24 + 12 is the middle of the fifth day
    // column, counted from Sunday, and 3 * 16 + 8 the middle of the fourth row of days.
    ui::Click(ScreenPoint(calendar, day));
    Pump();
    // The change has to come before the close-up, so that an owner that reads the date in
    // DTN_CLOSEUP finds the new one.
    EXPECT_EQ(host.Codes(), (std::vector<UINT>{DTN_DROPDOWN, DTN_DATETIMECHANGE, DTN_CLOSEUP}));
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].wDay, 20);
    EXPECT_EQ(changed[0].wHour, 8); // the time of day stays
    // Closing destroys the calendar window instead of hiding it, so a handle kept from before is
    // dead afterwards.
    EXPECT_FALSE(IsWindow(calendar));
    EXPECT_EQ(WTL::CDateTimePickerCtrl(picker).GetMonthCal(), nullptr);
    EXPECT_EQ(Shown(picker), L"07/20/2023");
    // A capture left behind would send the following mouse input to the wrong window.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(DateTimePickerTest, EscapeOrAClickBesideTheCalendarClosesItWithoutAChange)
{
    HWND picker = Picker(DTS_SHORTDATEFORMAT | DTS_RIGHTALIGN);
    SetFocus(picker);
    // F4 opens the calendar from the keyboard, with the same notification as a click on the
    // button.
    ui::Key(0x73); // F4
    Pump();
    HWND calendar = WTL::CDateTimePickerCtrl(picker).GetMonthCal();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(ScreenRect(calendar).right, ScreenRect(picker).right);
    // The picker has the focus but hands its keys on to the open calendar. There the day goes from
    // 5 to 6; Escape drops that choice, so the picker still has the 5th.
    ui::Key(VK_RIGHT); // moves the calendar's day only
    ui::Key(VK_ESCAPE);
    Pump();
    EXPECT_FALSE(IsWindow(calendar));
    EXPECT_EQ(host.Codes(), (std::vector<UINT>{DTN_DROPDOWN, DTN_CLOSEUP}));
    EXPECT_EQ(Get(picker).wDay, 5);
    host.Clear();
    ui::Key(0x73);
    Pump();
    ASSERT_NE(WTL::CDateTimePickerCtrl(picker).GetMonthCal(), nullptr);
    // Far from both the picker and its calendar, but inside the host's client area of 500 x 400.
    ui::Click(host.Window(), POINT{400, 350});
    Pump();
    EXPECT_EQ(WTL::CDateTimePickerCtrl(picker).GetMonthCal(), nullptr);
    EXPECT_EQ(host.Codes(), (std::vector<UINT>{DTN_DROPDOWN, DTN_CLOSEUP}));
    // Return in the calendar chooses its day.
    host.Clear();
    ui::Key(0x73);
    // One row down is one week later, from the 5th to the 12th, which Return then takes over.
    ui::Key(VK_DOWN);
    ui::Key(VK_RETURN);
    Pump();
    EXPECT_EQ(host.Codes(), (std::vector<UINT>{DTN_DROPDOWN, DTN_DATETIMECHANGE, DTN_CLOSEUP}));
    EXPECT_EQ(Get(picker).wDay, 12);
}

TEST_F(DateTimePickerTest, SpinButtonsStepTheChosenFieldAndThereIsNoCalendar)
{
    // The test moves this clock by hand, so the time between the clicks does not depend on how
    // fast the machine runs.
    auto clock = std::make_shared<platform::ManualClock>(1000);
    platform::ScopedClockForTesting useClock(clock);
    HWND picker = Picker(DTS_TIMEFORMAT);
    RECT client;
    GetClientRect(picker, &client);
    // Near the top of the client area, which is the upper spin button; near the bottom is the
    // lower one. The hours are the chosen field, so they go from 10 to 11.
    ui::Click(picker, POINT{client.right - 6, 3});
    Pump();
    EXPECT_EQ(Shown(picker), L"11:20:30");
    // A second between clicks at the same place is well past the usual double-click time of 500
    // ms, so each counts as one step: 11, 10, 9.
    clock->Advance(1000);
    ui::Click(picker, POINT{client.right - 6, client.bottom - 3});
    Pump();
    clock->Advance(1000);
    ui::Click(picker, POINT{client.right - 6, client.bottom - 3});
    Pump();
    EXPECT_EQ(Shown(picker), L"09:20:30");
    // F4 has nothing to open in a picker with spin buttons.
    ui::Key(0x73);
    Pump();
    EXPECT_EQ(WTL::CDateTimePickerCtrl(picker).GetMonthCal(), nullptr);
    EXPECT_EQ(changed.size(), 3u);
}

// A picker whose owner paints its background itself, as a read-only control does.
WNDPROC g_pickerProc = nullptr;
// Replaces the window procedure of a picker and answers WM_ERASEBKGND alone, whose wParam is the
// device context to fill. The 1 says that the background is done, so nobody else fills it.
// Everything else goes on to g_pickerProc, which therefore must hold the former procedure.
LRESULT FaceBackground(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ERASEBKGND) {
        RECT client;
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    return CallWindowProcW(g_pickerProc, window, message, wParam, lParam);
}

TEST_F(DateTimePickerTest, TheFieldsAreDrawnOnTheErasedBackgroundWithTheButtonAtTheRight)
{
    HWND picker = Picker(DTS_SHORTDATEFORMAT);
    HWND clock = Picker(DTS_UPDOWN, 20, 60);
    WTL::CDateTimePickerCtrl(clock).SetFormat(L"HH:mm:ss");
    platform::RenderedImage image = platform::RenderWindow(picker);
    // Between the end of the date and the button, which starts at 150 - 2 - 16 = 132, so only the
    // background shows there.
    EXPECT_EQ(image.Pixel(120, 12), GetSysColor(COLOR_WINDOW));
    EXPECT_GT(CountDark(image, RECT{4, 4, 80, 20}), 40);
    EXPECT_EQ(image.Pixel(150 - 2 - 16, 3), GetSysColor(COLOR_3DLIGHT)); // the raised button
    EXPECT_EQ(CompareGolden(image, "date-picker"), "");
    SetFocus(picker);
    image = platform::RenderWindow(picker);
    // The focus marks the month, the first field, in the highlight colour; the golden picture
    // above was taken without the focus and so without the mark.
    EXPECT_GT(Count(image, RECT{4, 4, 20, 20}, GetSysColor(COLOR_HIGHLIGHT)), 20); // the month, chosen
    const platform::RenderedImage spin = platform::RenderWindow(clock);
    EXPECT_EQ(CompareGolden(spin, "time-picker"), "");
    // The owner's background shows under the fields.
    g_pickerProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(clock, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FaceBackground)));
    // TRUE asks for the background to be erased again, which is what brings FaceBackground into
    // play at the next painting.
    InvalidateRect(clock, nullptr, TRUE);
    const platform::RenderedImage grey = platform::RenderWindow(clock);
    EXPECT_EQ(grey.Pixel(100, 12), GetSysColor(COLOR_BTNFACE));
    // The digits must still be there: the picker draws its text over the owner's background
    // without filling it first.
    EXPECT_GT(CountDark(grey, RECT{4, 4, 60, 20}), 30);
    // Puts the former procedure back once the grey background is checked.
    SetWindowLongPtrW(clock, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_pickerProc));
    // Disabled: the face colour and grey text.
    EnableWindow(picker, FALSE);
    image = platform::RenderWindow(picker);
    EXPECT_EQ(image.Pixel(120, 12), GetSysColor(COLOR_BTNFACE));
    // Disabled text is still drawn, but in a grey that Dark does not count.
    EXPECT_EQ(CountDark(image, RECT{4, 4, 80, 20}), 0);
    // The dropped calendar.
    EnableWindow(picker, TRUE);
    SetFocus(picker);
    ui::Key(0x73);
    Pump();
    HWND calendar = WTL::CDateTimePickerCtrl(picker).GetMonthCal();
    ASSERT_NE(calendar, nullptr);
    const platform::RenderedImage month = platform::RenderWindow(calendar);
    EXPECT_EQ(month.Pixel(60, 8), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_EQ(CompareGolden(month, "month-calendar"), "");
}

} // namespace
