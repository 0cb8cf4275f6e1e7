#include "dtmframework/foundation/Logger.h"

#include "dtmframework/foundation/RingLogger.h"

#include <atomic>

namespace {

// The process-wide ring logger: it drops every record until it is configured.
CLogger& ProcessLogger()
{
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
