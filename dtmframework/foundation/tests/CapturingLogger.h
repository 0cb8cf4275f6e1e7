// A logger for tests that keeps every record, and a guard that installs it as the process logger.
#pragma once

#include "dtmframework/foundation/Logger.h"

#include <mutex>
#include <string>
#include <vector>

namespace Testing {

// The texts are held as std::wstring, so a record stays valid after the arguments of the logging
// call are gone.
struct LogRecord {
    LogCategory category;
    LogLevel level;
    std::wstring source;
    std::wstring location;
    std::wstring message;
    std::wstring details;
};

class CCapturingLogger : public CLogger {
public:
    bool LogDirect(const _bstr_t& message) override
    {
        // Takes no lock itself: the Log overload it calls locks the mutex, and locking a
        // std::mutex twice in one thread is undefined.
        return Log(LOG_CATEGORY_DIRECT, LOG_LEVEL_INFO, L"", L"", message, L"");
    }
    bool Log(LogCategory category, LogLevel level, const _bstr_t& source, const _bstr_t& location,
             const _bstr_t& message, const _bstr_t& details) override
    {
        std::lock_guard lock(mutex_);
        records_.push_back({category, level, source.wstr(), location.wstr(), message.wstr(), details.wstr()});
        return true;
    }
    bool Log(LogLevel level, const _bstr_t& source, const _bstr_t& location, const _bstr_t& message,
             const _bstr_t& details) override
    {
        // Forwards without the lock for the same reason as LogDirect; the overload with a category
        // is the one place where records are added.
        return Log(LOG_CATEGORY_DEFAULT, level, source, location, message, details);
    }
    bool Configure(const _bstr_t& configuration) override
    {
        std::lock_guard lock(mutex_);
        configurations_.push_back(configuration.wstr());
        return true;
    }

    // Returns a copy made under the lock, so a test can walk through it while other threads go on
    // logging.
    std::vector<LogRecord> Records() const
    {
        std::lock_guard lock(mutex_);
        return records_;
    }
    std::vector<std::wstring> Configurations() const
    {
        std::lock_guard lock(mutex_);
        return configurations_;
    }
    void Clear()
    {
        std::lock_guard lock(mutex_);
        records_.clear();
        configurations_.clear();
    }

private:
    // Mutable because the const accessors lock it too. It guards both vectors.
    mutable std::mutex mutex_;
    std::vector<LogRecord> records_;
    std::vector<std::wstring> configurations_;
};

// Installs a capturing logger for its lifetime and restores the process logger afterwards.
class ScopedCapturingLogger : public CCapturingLogger {
public:
    // The base class, with its mutex and vectors, is complete before this body runs, so the logger
    // can take records as soon as it is installed.
    ScopedCapturingLogger() { SetLoggerForTesting(this); }
    // Runs before the base members are destroyed, so the logger is taken out while it is still
    // whole.
    ~ScopedCapturingLogger() override { SetLoggerForTesting(nullptr); }
    // The installed pointer is the address of this object, and a copy's destructor would reset the
    // process logger while the first object still lives.
    ScopedCapturingLogger(const ScopedCapturingLogger&) = delete;
    ScopedCapturingLogger& operator=(const ScopedCapturingLogger&) = delete;
};

} // namespace Testing
