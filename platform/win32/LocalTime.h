// Wall-clock time: the local date and time to the millisecond, with the local offset from UTC.
// Tests can replace the source so that time stamps are fixed.
#pragma once

#include "platform/com/Types.h"

#include <functional>

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

void GetLocalTime(LPSYSTEMTIME time);
void GetSystemTime(LPSYSTEMTIME time);

namespace platform {
struct LocalTime {
    SYSTEMTIME time;
    // Local time minus UTC, in minutes (120 for UTC+02:00).
    LONG utcOffsetMinutes;
};
// The local time now and its offset, both taken at the same instant.
LocalTime GetLocalTimeWithOffset();

using LocalTimeSource = std::function<LocalTime()>;
// Replaces the source of GetLocalTime and GetLocalTimeWithOffset (empty: the system's time);
// returns the previous one.
LocalTimeSource SetLocalTimeSourceForTesting(LocalTimeSource source);
} // namespace platform
