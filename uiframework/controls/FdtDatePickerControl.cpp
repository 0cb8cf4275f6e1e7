/*
 * Supplies the date-specific parts of the picker: the native style, the conversion between text
 * and SYSTEMTIME, and the comparison of two dates. DateText writes the format that ParseDate
 * reads. ParseDate replaces only year, month and day, so its results carry a time of day that
 * SameValue has to ignore.
 */
#include "uiframework/controls/FdtDatePickerControl.h"

#include "uiframework/shell/DefaultLabelWidth.h"

#include <cwchar>
#include <iterator>

namespace {

bool IsLeapYear(int year)
{
    // 2000 is a leap year through the 400 rule, while 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// A calendar date that the picker can show: an OLE automation date (years from 100) that the picker
// refuses before 1601, so that it would go on showing the date before.
bool IsValidDate(int year, int month, int day)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1601 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    // The month was checked above, which keeps the index inside the table. February 2024 gives 28
    // + 1 = 29.
    const int last = days[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    return day <= last;
}

} // namespace

CFdtDatePickerControl::CFdtDatePickerControl(long controlId, IApplicationView* view, IUIController* controller,
                                             bool enableIconTooltip, bool showInstanceDatasetIcon)
    : CFdtPickerControlBase(controlId, view, controller, enableIconTooltip, showInstanceDatasetIcon,
                            DefaultLabelWidth())
{
}

CFdtDatePickerControl::~CFdtDatePickerControl()
{
    // The windows go while this class's part of the object still exists.
    CFdtDatePickerControl::Destroy();
}

void CFdtDatePickerControl::Create()
{
    CreateWindows(DTS_SHORTDATEFORMAT);
}

_bstr_t CFdtDatePickerControl::DateText(const SYSTEMTIME& date)
{
    wchar_t text[16];
    std::swprintf(text, std::size(text), L"%04d-%02d-%02d", date.wYear, date.wMonth, date.wDay);
    return text;
}

SYSTEMTIME CFdtDatePickerControl::ParseDate(const _bstr_t& text)
{
    SYSTEMTIME result = picker_parts::UtcNow();
    int year = 0;
    int month = 0;
    int day = 0;
    // "2024-05" fills two fields and gives today. Text after the third field is ignored, so
    // "2024-05-17T10:00" gives 17 May 2024.
    if (std::swscanf(text.c_str(), L"%4d-%2d-%2d", &year, &month, &day) != 3)
        return result;
    if (!IsValidDate(year, month, day)) {
        result.wYear = 1900;
        result.wMonth = 1;
        result.wDay = 1;
        return result;
    }
    result.wYear = static_cast<WORD>(year);
    result.wMonth = static_cast<WORD>(month);
    result.wDay = static_cast<WORD>(day);
    return result;
}

bool CFdtDatePickerControl::SameValue(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    // Parsing the same text twice can give different times, so only the date counts.
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}
