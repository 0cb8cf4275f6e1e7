/*
 * Derives the current UTC time from a local clock reading and its offset.
 */
#include "uiframework/controls/FdtPickerControlBase.h"

#include "platform/ui/WindowManager.h"

#include <ctime>

namespace picker_parts {

SYSTEMTIME UtcNow()
{
    const platform::LocalTime local = platform::GetLocalTimeWithOffset();
    std::tm tm{};
    tm.tm_year = local.time.wYear - 1900;
    tm.tm_mon = local.time.wMonth - 1;
    tm.tm_mday = local.time.wDay;
    tm.tm_hour = local.time.wHour;
    tm.tm_min = local.time.wMinute;
    tm.tm_sec = local.time.wSecond;
    // timegm reads the local fields as if they were UTC, so the offset still has to come off:
    // 00:30 on 1 March at +60 minutes becomes 23:30 on the last day of February, with gmtime_r
    // supplying the matching date and weekday.
    const std::time_t seconds = ::timegm(&tm) - static_cast<std::time_t>(local.utcOffsetMinutes) * 60;
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    SYSTEMTIME now{};
    now.wYear = static_cast<WORD>(utc.tm_year + 1900);
    now.wMonth = static_cast<WORD>(utc.tm_mon + 1);
    now.wDayOfWeek = static_cast<WORD>(utc.tm_wday);
    now.wDay = static_cast<WORD>(utc.tm_mday);
    now.wHour = static_cast<WORD>(utc.tm_hour);
    now.wMinute = static_cast<WORD>(utc.tm_min);
    now.wSecond = static_cast<WORD>(utc.tm_sec);
    now.wMilliseconds = local.time.wMilliseconds;
    return now;
}

} // namespace picker_parts
