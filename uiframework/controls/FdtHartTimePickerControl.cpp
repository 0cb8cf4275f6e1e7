/*
 * Supplies the time-of-day part of a picker whose windows and editing come from its base class:
 * the display format, the conversion between SYSTEMTIME and text in both directions, and the
 * comparison of two values.
 */
#include "uiframework/controls/FdtHartTimePickerControl.h"

#include "uiframework/shell/DefaultLabelWidth.h"

#include <cwchar>
#include <iterator>

CFdtHartTimePickerControl::CFdtHartTimePickerControl(long controlId, IApplicationView* view, IUIController* controller,
                                                     bool enableIconTooltip, bool showInstanceDatasetIcon)
    : CFdtPickerControlBase(controlId, view, controller, enableIconTooltip, showInstanceDatasetIcon,
                            DefaultLabelWidth())
{
}

CFdtHartTimePickerControl::~CFdtHartTimePickerControl()
{
    CFdtHartTimePickerControl::Destroy();
}

void CFdtHartTimePickerControl::Create()
{
    CreateWindows(DTS_UPDOWN, L"HH:mm:ss");
}

_bstr_t CFdtHartTimePickerControl::TimeText(const SYSTEMTIME& time)
{
    wchar_t text[16];
    std::swprintf(text, std::size(text), L"%02d:%02d:%02d", time.wHour, time.wMinute, time.wSecond);
    return text;
}

SYSTEMTIME CFdtHartTimePickerControl::ParseTime(const _bstr_t& text)
{
    SYSTEMTIME result = picker_parts::UtcNow();
    int hour = 0;
    int minute = 0;
    int second = 0;
    // Each number takes at most two digits: "7:05:09" gives 7, 5 and 9, while "123:00:00" stops
    // after 12 because a colon must follow, and the current time is returned.
    if (std::swscanf(text.c_str(), L"%2d:%2d:%2d", &hour, &minute, &second) != 3)
        return result;
    // One number out of range resets all three: "12:60:00" becomes 00:00:00, not 12:00:00.
    const bool valid = hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
    result.wHour = static_cast<WORD>(valid ? hour : 0);
    result.wMinute = static_cast<WORD>(valid ? minute : 0);
    result.wSecond = static_cast<WORD>(valid ? second : 0);
    return result;
}

bool CFdtHartTimePickerControl::SameValue(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    // The date is left out, since ParseTime fills it from the current day.
    return a.wHour == b.wHour && a.wMinute == b.wMinute && a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}
