// The picker's display formats, those of the process locale, and the calendar rules.
#include "platform/controls/DateTimeFormat.h"

#include "platform/com/Text.h"

#include <clocale>
#include <cstdio>
#include <langinfo.h>
#include <locale.h>

namespace platform::controls {

namespace {

// Calls use with the LC_TIME part of the process locale.
template <class Use> auto WithTimeLocale(Use use)
{
    // A null second argument only asks setlocale for the current name and changes nothing. The
    // name is then opened as a locale of its own, so nl_langinfo_l can be asked without switching
    // the process or thread locale.
    const char* name = std::setlocale(LC_TIME, nullptr);
    locale_t locale = newlocale(LC_TIME_MASK, name ? name : "C", static_cast<locale_t>(nullptr));
    // A name that newlocale cannot open falls back to the C locale. If that fails as well, use
    // gets a null locale and has to bring its own default, as the callers below do.
    if (!locale)
        locale = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    // The strings of nl_langinfo_l belong to the locale, which is freed right after this call. So
    // use must return a value that owns its text, such as a std::wstring, and not the raw pointer.
    auto result = use(locale);
    if (locale)
        freelocale(locale);
    return result;
}

std::wstring Widen(const char* text)
{
    return text ? platform::FromUtf8(std::string(text)) : std::wstring();
}

std::wstring Number(int value, int width)
{
    // Sixteen characters hold any 32-bit int with its sign. Width 2 or more pads with zeros (7
    // gives "07"), width 1 does not pad (7 gives "7").
    wchar_t buffer[16];
    if (width >= 2)
        std::swprintf(buffer, 16, L"%0*d", width, value);
    else
        std::swprintf(buffer, 16, L"%d", value);
    return buffer;
}

} // namespace

DateTimeFormat DateTimeFormat::Parse(const std::wstring& format)
{
    DateTimeFormat result;
    // Adjoining literals are joined into one field, so a quoted text followed by a separator stays
    // a single entry and the field after a literal is never another literal. Empty text adds
    // nothing.
    auto literal = [&](const std::wstring& text) {
        if (text.empty())
            return;
        if (!result.m_fields.empty() && result.m_fields.back().kind == Kind::Literal)
            result.m_fields.back().text += text;
        else
            result.m_fields.push_back(Field{Kind::Literal, 0, text});
    };
    for (std::size_t i = 0; i < format.size();) {
        const wchar_t c = format[i];
        if (c == L'\'') {
            // A quote without a partner takes the rest of the format as its text, and the index
            // jumps to the end.
            const std::size_t end = format.find(L'\'', i + 1);
            literal(format.substr(i + 1, end == std::wstring::npos ? std::wstring::npos : end - i - 1));
            i = end == std::wstring::npos ? format.size() : end + 1;
            continue;
        }
        // A run of one letter makes one field: "dd" is a single day of width 2. Runs of other
        // characters go through the same path and end up as literals.
        std::size_t run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        Kind kind = Kind::Literal;
        switch (c) {
        case L'd':
            kind = Kind::Day;
            break;
        case L'M':
            kind = Kind::Month;
            break;
        case L'y':
            kind = Kind::Year;
            break;
        case L'h':
            kind = Kind::Hour12;
            break;
        case L'H':
            kind = Kind::Hour24;
            break;
        case L'm':
            kind = Kind::Minute;
            break;
        case L's':
            kind = Kind::Second;
            break;
        case L't':
            kind = Kind::AmPm;
            break;
        default:
            break;
        }
        if (kind == Kind::Literal) {
            literal(format.substr(i, run));
        } else {
            // Runs longer than two letters count as two, so "dddd" is still a two-digit day. The
            // year knows just two widths: "y" and "yy" give 2, "yyy" and longer give 4.
            int width = run >= 2 ? 2 : 1;
            if (kind == Kind::Year)
                width = run >= 3 ? 4 : 2;
            result.m_fields.push_back(Field{kind, width, {}});
        }
        i += run;
    }
    return result;
}

std::wstring DateTimeFormat::ShortDateFrom(const std::string& f)
{
    // The order of day, month and year and the first separator between them.
    std::string expanded;
    // %D and %F are composites. Spelling them out first lets the loop below deal with single
    // fields alone.
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] == '%' && i + 1 < f.size() && f[i + 1] == 'D') {
            expanded += "%m/%d/%y";
            ++i;
        } else if (f[i] == '%' && i + 1 < f.size() && f[i + 1] == 'F') {
            expanded += "%Y-%m-%d";
            ++i;
        } else {
            expanded += f[i];
        }
    }
    std::wstring order;
    std::wstring separator;
    for (std::size_t i = 0; i < expanded.size(); ++i) {
        if (expanded[i] == '%' && i + 1 < expanded.size()) {
            char c = expanded[i + 1];
            // E and O are strftime modifiers in front of the real letter. For "%Ey" the index
            // moves on by one, so that c becomes 'y' and the increment below skips the whole
            // specifier.
            if ((c == 'E' || c == 'O') && i + 2 < expanded.size())
                c = expanded[++i + 1];
            if (c == 'd' || c == 'e')
                order += L'd';
            else if (c == 'm')
                order += L'M';
            else if (c == 'y' || c == 'Y' || c == 'C')
                order += L'y';
            ++i;
        } else if (separator.empty() && !order.empty() && order.size() < 3) {
            // Just one character is kept, the first that follows a field: "%d. %m. %Y" has the
            // separator "." and gives "dd.MM.yyyy". Text before the first field or after the third
            // is ignored.
            separator = std::wstring(1, static_cast<wchar_t>(static_cast<unsigned char>(expanded[i])));
        }
    }
    // Three entries with all of d, M and y among them means each occurs exactly once. "%d/%m",
    // which lacks a year, falls back to the C locale's order.
    if (order.size() != 3 || order.find(L'd') == std::wstring::npos || order.find(L'M') == std::wstring::npos ||
        order.find(L'y') == std::wstring::npos || separator.empty() || separator[0] == L'%')
        return L"MM/dd/yyyy";
    std::wstring result;
    for (wchar_t c : order) {
        if (!result.empty())
            result += separator == L"'" ? L"''" : separator;
        // The widths do not follow the locale: a two-digit %y also becomes "yyyy", so the picker
        // shows the century.
        result += c == L'd' ? L"dd" : c == L'M' ? L"MM" : L"yyyy";
    }
    return result;
}

std::wstring DateTimeFormat::TimeFrom(const std::string& f)
{
    std::wstring result;
    bool hour = false;
    bool minute = false;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%' || i + 1 >= f.size()) {
            const char c = f[i];
            // Letters have to be quoted, since Parse would read them as fields: the 'h' in "%Hh%M"
            // would turn into a 12-hour field. The result is "HH'h'mm".
            if (c == '\'' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
                result += std::wstring(L"'") + static_cast<wchar_t>(c) + L"'";
            else
                result += static_cast<wchar_t>(static_cast<unsigned char>(c));
            continue;
        }
        switch (f[++i]) {
        case 'H':
        case 'k':
            result += L"HH";
            hour = true;
            break;
        case 'I':
        case 'l':
            result += L"hh";
            hour = true;
            break;
        case 'M':
            result += L"mm";
            minute = true;
            break;
        case 'S':
            result += L"ss";
            break;
        case 'p':
        case 'P':
            result += L"tt";
            break;
        case 'T':
            result += L"HH:mm:ss";
            hour = minute = true;
            break;
        case 'R':
            result += L"HH:mm";
            hour = minute = true;
            break;
        case 'r':
            result += L"hh:mm:ss tt";
            hour = minute = true;
            break;
        default:
            // One specifier that the picker has no field for, such as %Z, drops the whole format
            // rather than showing part of it.
            return L"HH:mm:ss";
        }
    }
    // Hour and minute are required, seconds are not: "%H:%M" gives "HH:mm", while "%M:%S" falls
    // back.
    return hour && minute ? result : L"HH:mm:ss";
}

std::wstring DateTimeFormat::ShortDate()
{
    // The callback turns the pointer into a std::wstring while the locale is still open, as
    // WithTimeLocale needs. Without a locale the C locale's date format goes through the same
    // conversion.
    return WithTimeLocale([](locale_t l) { return ShortDateFrom(l ? nl_langinfo_l(D_FMT, l) : "%m/%d/%y"); });
}

std::wstring DateTimeFormat::Time()
{
    return WithTimeLocale([](locale_t l) { return TimeFrom(l ? nl_langinfo_l(T_FMT, l) : "%H:%M:%S"); });
}

std::wstring DateTimeFormat::Text(const Field& field, const SYSTEMTIME& t)
{
    switch (field.kind) {
    case Kind::Day:
        return Number(t.wDay, field.width);
    case Kind::Month:
        return Number(t.wMonth, field.width);
    case Kind::Year:
        // The short year keeps its leading zero whatever the letter count: 2005 gives "05".
        return field.width == 4 ? Number(t.wYear, 4) : Number(t.wYear % 100, 2);
    case Kind::Hour12:
        // Midnight and noon both show as 12: hour 0 gives 12, 12 gives 12 and 13 gives 1.
        return Number(t.wHour % 12 == 0 ? 12 : t.wHour % 12, field.width);
    case Kind::Hour24:
        return Number(t.wHour, field.width);
    case Kind::Minute:
        return Number(t.wMinute, field.width);
    case Kind::Second:
        return Number(t.wSecond, field.width);
    case Kind::AmPm: {
        const std::wstring mark = WithTimeLocale([&](locale_t l) {
            return Widen(l ? nl_langinfo_l(t.wHour < 12 ? AM_STR : PM_STR, l) : (t.wHour < 12 ? "AM" : "PM"));
        });
        // Locales with a 24-hour clock may have an empty mark. The English one stands in, so that
        // the field has a width and can be seen and clicked.
        const std::wstring shown = mark.empty() ? (t.wHour < 12 ? L"AM" : L"PM") : mark;
        return field.width == 1 ? shown.substr(0, 1) : shown;
    }
    default:
        return field.text;
    }
}

std::wstring DateTimeFormat::Format(const SYSTEMTIME& time) const
{
    std::wstring text;
    for (const Field& field : m_fields)
        text += Text(field, time);
    return text;
}

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // This check also guards the table index below.
    if (month < 1 || month > 12)
        return 0;
    // Century years are leap years only when 400 divides them: 2000 has 29 days in February, 1900
    // has 28.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

bool ValidSystemTime(const SYSTEMTIME& t)
{
    // The day is compared with the real length of its month, so 29 February 2023 is refused and 29
    // February 2024 passes.
    return t.wYear >= 1601 && t.wYear <= 9999 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
           t.wDay <= DaysInMonth(t.wYear, t.wMonth) && t.wHour <= 23 && t.wMinute <= 59 && t.wSecond <= 59 &&
           t.wMilliseconds <= 999;
}

int DayOfWeek(int year, int month, int day)
{
    // Zeller's congruence in the Gregorian calendar, turned to 0 = Sunday.
    if (month < 3) {
        // The formula counts January and February as months 13 and 14 of the year before, which
        // puts the leap day at the end of its year.
        month += 12;
        --year;
    }
    const int k = year % 100;
    const int j = year / 100;
    // 1 January 2024 becomes month 13 of 2023: 1 + 36 + 23 + 5 + 5 + 100 = 170, and 170 % 7 = 2.
    // Here 0 is Saturday, so the turn below gives 1, Monday.
    const int h = (day + 13 * (month + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;
    return (h + 6) % 7;
}

std::wstring DayName(int day)
{
    static const nl_item items[] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7};
    // The double remainder keeps the index inside the table for negative numbers too: 7 gives
    // Sunday again and -1 gives Saturday.
    return WithTimeLocale([&](locale_t l) { return l ? Widen(nl_langinfo_l(items[(day % 7 + 7) % 7], l)) : L""; });
}

std::wstring MonthName(int month)
{
    static const nl_item items[] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                    MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
    // The month counts from 0, unlike SYSTEMTIME's wMonth, so a caller holding a wMonth has to
    // subtract 1. Numbers outside the year wrap: 12 gives January.
    return WithTimeLocale([&](locale_t l) { return l ? Widen(nl_langinfo_l(items[(month % 12 + 12) % 12], l)) : L""; });
}

} // namespace platform::controls
