/*
 * Reads the wall clock and converts it to SYSTEMTIME, as local time with its UTC offset or as UTC.
 * Local time passes through a replaceable source guarded by its own mutex, and falls back to the
 * system clock while that source is empty. GetSystemTime reads the system clock directly, so a
 * replaced source does not affect it.
 */
#include "platform/win32/LocalTime.h"

#include <sys/time.h>

#include <ctime>
#include <mutex>

namespace {

// Both live to the end of the process: records of the last moments still take the time.
std::mutex& SourceMutex()
{
    static auto* m = new std::mutex;
    return *m;
}

platform::LocalTimeSource& Source()
{
    static auto* s = new platform::LocalTimeSource;
    return *s;
}

SYSTEMTIME FromTm(const std::tm& tm, long microseconds)
{
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(tm.tm_year + 1900);
    time.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    time.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    time.wDay = static_cast<WORD>(tm.tm_mday);
    time.wHour = static_cast<WORD>(tm.tm_hour);
    time.wMinute = static_cast<WORD>(tm.tm_min);
    // A leap second can give tm_sec 60, which is held at 59 to stay in the range of wSecond.
    time.wSecond = static_cast<WORD>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
    time.wMilliseconds = static_cast<WORD>(microseconds / 1000);
    return time;
}

platform::LocalTime SystemLocalTime()
{
    struct timeval now {};
    gettimeofday(&now, nullptr);
    const std::time_t seconds = now.tv_sec;
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm_gmtoff is in seconds east of UTC: -12600 gives -210 minutes.
    return platform::LocalTime{FromTm(local, now.tv_usec), static_cast<LONG>(local.tm_gmtoff / 60)};
}

} // namespace

namespace platform {

LocalTime GetLocalTimeWithOffset()
{
    LocalTimeSource source;
    {
        std::lock_guard<std::mutex> lock(SourceMutex());
        // The source is copied so that it runs with the mutex released; a source that itself
        // replaces the source would otherwise deadlock.
        source = Source();
    }
    return source ? source() : SystemLocalTime();
}

LocalTimeSource SetLocalTimeSourceForTesting(LocalTimeSource source)
{
    std::lock_guard<std::mutex> lock(SourceMutex());
    LocalTimeSource old = std::move(Source());
    Source() = std::move(source);
    return old;
}

} // namespace platform

void GetLocalTime(LPSYSTEMTIME time)
{
    if (time)
        *time = platform::GetLocalTimeWithOffset().time;
}

void GetSystemTime(LPSYSTEMTIME time)
{
    if (!time)
        return;
    struct timeval now {};
    gettimeofday(&now, nullptr);
    const std::time_t seconds = now.tv_sec;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    *time = FromTm(utc, now.tv_usec);
}
