#include "dtmframework/foundation/Logger.h"

#include "dtmframework/foundation/RingLogger.h"

#include <atomic>
#include <new>

namespace {

// Drops every record: the process logger once it has been destroyed while the library unloads.
class CEndedLogger : public CLogger {
public:
    bool LogDirect(const _bstr_t&) override { return false; }
    bool Log(LogCategory, LogLevel, const _bstr_t&, const _bstr_t&, const _bstr_t&, const _bstr_t&) override
    {
        return false;
    }
    bool Log(LogLevel, const _bstr_t&, const _bstr_t&, const _bstr_t&, const _bstr_t&) override { return false; }
    bool Configure(const _bstr_t&) override { return false; }
};

// Never destroyed (it holds nothing), so that it serves the destructors that run last.
alignas(CEndedLogger) unsigned char g_endedLoggerStorage[sizeof(CEndedLogger)];

// The process-wide ring logger: it drops every record until it is configured.
CLogger& ProcessLogger()
{
    if (CRingLogger::ProcessLoggerEnded()) {
        static CLogger* const ended = new (g_endedLoggerStorage) CEndedLogger;
        return *ended;
    }
    return CRingLogger::GetInstance();
}

std::atomic<CLogger*> testLogger{nullptr};

} // namespace

CLogger& GetLogger()
{
    if (CLogger* logger = testLogger.load(std::memory_order_acquire))
        return *logger;
    return ProcessLogger();
}

namespace Testing {
void SetLoggerForTesting(CLogger* logger)
{
    testLogger.store(logger, std::memory_order_release);
}
} // namespace Testing
