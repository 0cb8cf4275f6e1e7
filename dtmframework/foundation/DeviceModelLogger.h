// The device model's logger with its own four levels, written through the process-wide logger.
#pragma once

#include "dtmframework/foundation/Logger.h"
#include "platform/com/Bstr.h"

// Levels of IDeviceModelLogger::Log; any other value is written as a trace.
enum DeviceModelLogLevel : LONG {
    DeviceModelLogError = 0,
    DeviceModelLogWarning = 1,
    DeviceModelLogInfo = 2,
    DeviceModelLogTrace = 3,
};

// 0 -> error, 1 -> warning, 2 -> info, anything else -> trace.
LogLevel ToFrameworkLogLevel(LONG deviceModelLevel);

class IDeviceModelLogger {
public:
    virtual ~IDeviceModelLogger() = default;
    // level: a DeviceModelLogLevel (other values are traces); context lands in the record's details.
    virtual void Log(LONG level, const _bstr_t& message, const _bstr_t& context) = 0;
    // Log(DeviceModelLogInfo, message, context).
    virtual void LogInfo(const _bstr_t& message, const _bstr_t& context) = 0;
};

// Writes records with the source ">>DeviceModel<<" and an empty location. Never throws.
class CDeviceModelLogger : public IDeviceModelLogger {
public:
    CDeviceModelLogger();
    ~CDeviceModelLogger() override;
    CDeviceModelLogger(const CDeviceModelLogger&) = delete;
    CDeviceModelLogger& operator=(const CDeviceModelLogger&) = delete;

    void Log(LONG level, const _bstr_t& message, const _bstr_t& context) override;
    void LogInfo(const _bstr_t& message, const _bstr_t& context) override;
};
