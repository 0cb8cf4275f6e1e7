// Internal to the platform library: the display formats of the date-time picker and the month
// calendar ("dd.MM.yyyy", "HH:mm:ss", ... : d day, M month, y year, h and H hours of 12 and 24,
// m minutes, s seconds, t the AM/PM mark, one letter without and two with a leading zero, four y
// for the whole year, text in single quotes kept as it stands), the short date and time formats of
// the process locale (LC_TIME: its order of the fields and its separator), and the calendar rules
// that a SYSTEMTIME must keep.
#pragma once

#include "platform/win32/LocalTime.h"

#include <string>
#include <vector>

namespace platform::controls {

class DateTimeFormat {
public:
    enum class Kind { Literal, Day, Month, Year, Hour12, Hour24, Minute, Second, AmPm };
    struct Field {
        Kind kind = Kind::Literal;
        int width = 1;     // letters: 1 or 2 (4 for a whole year)
        std::wstring text; // a literal's text
    };

    static DateTimeFormat Parse(const std::wstring& format);
    // The locale's short date: its field order and separator, two-digit day and month, the whole
    // year ("MM/dd/yyyy" for the C locale).
    static std::wstring ShortDate();
    // The locale's time: 24 or 12 hours with the AM/PM mark ("HH:mm:ss" for the C locale).
    static std::wstring Time();
    // The same from strftime formats such as nl_langinfo(D_FMT) and nl_langinfo(T_FMT) give; an
    // unusable one gives the C locale's.
    static std::wstring ShortDateFrom(const std::string& strftimeFormat);
    static std::wstring TimeFrom(const std::string& strftimeFormat);

    const std::vector<Field>& Fields() const { return m_fields; }
    // The text of one field for the time.
    static std::wstring Text(const Field& field, const SYSTEMTIME& time);
    std::wstring Format(const SYSTEMTIME& time) const;

private:
    std::vector<Field> m_fields;
};

// Days of the month (0 for a month outside 1 to 12).
int DaysInMonth(int year, int month);
// A date and time of years 1601 to 9999 that exists, to the millisecond (the day of the week is not
// looked at).
bool ValidSystemTime(const SYSTEMTIME& time);
// 0 Sunday to 6 Saturday.
int DayOfWeek(int year, int month, int day);
// Day names (abbreviated) and month names of the locale: index 0 Sunday, 0 January.
std::wstring DayName(int day);
std::wstring MonthName(int month);

} // namespace platform::controls
