// The process-wide logger interface: every diagnostic record of the library goes through it.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

// A record of level L passes a threshold T when L <= T.
enum LogLevel : LONG {
    LOG_LEVEL_ERROR = 1,
    LOG_LEVEL_WARNING = 2,
    LOG_LEVEL_INFO = 3,
    LOG_LEVEL_TRACE = 4,
    LOG_LEVEL_LIBRARY_TRACE = 5,
};

// Decides which threshold a record is measured against.
enum LogCategory : LONG {
    LOG_CATEGORY_DEFAULT = 0,
    LOG_CATEGORY_DIRECT = 1,
    LOG_CATEGORY_COMMUNICATION = 2,
};

// Records are a category, a level and four texts: source (the logging component, often empty),
// location (a location text or trail), message and details. No operation ever throws.
class CLogger {
public:
    // Log(Direct, info, "", "", message, "") when enabled; false otherwise.
    virtual bool LogDirect(const _bstr_t& message) = 0;
    // True when the record was written; false when filtered, disabled or failed.
    virtual bool Log(LogCategory category, LogLevel level, const _bstr_t& source, const _bstr_t& location,
                     const _bstr_t& message, const _bstr_t& details) = 0;
    // Category Default.
    virtual bool Log(LogLevel level, const _bstr_t& source, const _bstr_t& location, const _bstr_t& message,
                     const _bstr_t& details) = 0;
    // Takes the XML configuration; returns the enabled state afterwards.
    virtual bool Configure(const _bstr_t& configuration) = 0;
    virtual ~CLogger() = default;
};

// The process-wide logger; usable at any time (records are dropped until it is configured).
CLogger& GetLogger();

namespace Testing {
// Makes GetLogger return the given logger (null restores the process logger).
void SetLoggerForTesting(CLogger* logger);
} // namespace Testing
