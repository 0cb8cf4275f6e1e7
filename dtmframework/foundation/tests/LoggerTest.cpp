/*
 * Checks what GetLogger hands out and what its calls report. Log and LogDirect return false while
 * no configured logger takes the record. During the life of a ScopedCapturingLogger, GetLogger
 * returns that object and its records can be read back; after its scope the records are dropped
 * again.
 */
#include "dtmframework/foundation/Logger.h"

#include "dtmframework/foundation/tests/CapturingLogger.h"

#include <gtest/gtest.h>

TEST(Logger, ProcessLoggerDropsRecordsUntilConfigured)
{
    CLogger& logger = GetLogger();
    EXPECT_FALSE(logger.Log(LOG_LEVEL_ERROR, L"", L"here", L"message", L""));
    EXPECT_FALSE(logger.Log(LOG_CATEGORY_COMMUNICATION, LOG_LEVEL_TRACE, L"", L"", L"m", L""));
    EXPECT_FALSE(logger.LogDirect(L"direct"));
}

TEST(Logger, TestsInstallAndRemoveACapturingLogger)
{
    {
        Testing::ScopedCapturingLogger capture;
        EXPECT_EQ(&GetLogger(), &capture);
        EXPECT_TRUE(GetLogger().Log(LOG_LEVEL_WARNING, L">>DeviceModel<<", L"loc", L"msg", L"det"));
        EXPECT_TRUE(GetLogger().LogDirect(L"header"));
        const auto records = capture.Records();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].category, LOG_CATEGORY_DEFAULT);
        EXPECT_EQ(records[0].level, LOG_LEVEL_WARNING);
        EXPECT_EQ(records[0].source, L">>DeviceModel<<");
        EXPECT_EQ(records[0].location, L"loc");
        EXPECT_EQ(records[0].message, L"msg");
        EXPECT_EQ(records[0].details, L"det");
        // LogDirect takes only a text, so the category and the level INFO are filled in by the
        // logger.
        EXPECT_EQ(records[1].category, LOG_CATEGORY_DIRECT);
        EXPECT_EQ(records[1].level, LOG_LEVEL_INFO);
        EXPECT_EQ(records[1].message, L"header");
    }
    EXPECT_FALSE(GetLogger().Log(LOG_LEVEL_ERROR, L"", L"", L"after", L""));
}
