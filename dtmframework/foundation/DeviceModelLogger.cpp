/*
 * Forwards device model messages to the framework logger, translating the level on the way.
 * LogInfo, the constructor and the destructor all go through Log, which tags entries with
 * >>DeviceModel<<.
 */
#include "dtmframework/foundation/DeviceModelLogger.h"

LogLevel ToFrameworkLogLevel(LONG deviceModelLevel)
{
    switch (deviceModelLevel) {
    case DeviceModelLogError:
        return LOG_LEVEL_ERROR;
    case DeviceModelLogWarning:
        return LOG_LEVEL_WARNING;
    case DeviceModelLogInfo:
        return LOG_LEVEL_INFO;
    // An unknown level is mapped to trace rather than rejected.
    default:
        return LOG_LEVEL_TRACE;
    }
}

CDeviceModelLogger::CDeviceModelLogger()
{
    Log(DeviceModelLogInfo, L"Device Model Logger created.", L"");
}

CDeviceModelLogger::~CDeviceModelLogger()
{
    // A destructor is noexcept by default, so an exception escaping from here would end the
    // process.
    try {
        Log(DeviceModelLogInfo, L"Device Model Logger terminated.", L"");
    } catch (...) {
    }
}

void CDeviceModelLogger::Log(LONG level, const _bstr_t& message, const _bstr_t& context)
{
    GetLogger().Log(ToFrameworkLogLevel(level), L">>DeviceModel<<", L"", message, context);
}

void CDeviceModelLogger::LogInfo(const _bstr_t& message, const _bstr_t& context)
{
    Log(DeviceModelLogInfo, message, context);
}
