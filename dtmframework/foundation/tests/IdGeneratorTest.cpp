// Trigger ids and GUID texts.
#include "dtmframework/foundation/IdGenerator.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cwctype>

namespace {

// The first ids of a freshly started process: the child runs this test alone, so no other test
// has drawn or set an id before.
TEST(IdGeneratorTest, IdsCountUpFromTheLoadValue)
{
    // The threadsafe style starts the program anew for the child instead of only forking, so ids
    // drawn earlier in this process do not shift the expected 2 and 3.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const DWORD first = CIdGenerator().GetId();
            const DWORD second = CIdGenerator().GetId();
            std::fprintf(stderr, "ids %u %u\n", static_cast<unsigned>(first), static_cast<unsigned>(second));
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "ids 2 3\n");
}

TEST(IdGeneratorTest, OverflowLogsOnceAndContinuesWithOneNeverZero)
{
    Testing::ScopedCapturingLogger capture;
    // From 0xFFFFFFFE the next id is 0xFFFFFFFF, still without a record. The one after would be 0:
    // that is logged and skipped, giving 1. The following 2 adds no second record.
    CIdGenerator::SetCounterForTesting(0xFFFFFFFEu);
    EXPECT_EQ(CIdGenerator().GetId(), 0xFFFFFFFFu);
    EXPECT_TRUE(capture.Records().empty());
    EXPECT_EQ(CIdGenerator().GetId(), 1u);
    EXPECT_EQ(CIdGenerator().GetId(), 2u);
    auto records = capture.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, LOG_LEVEL_WARNING);
    EXPECT_EQ(records[0].message, L"Id overflow -> 0");
    EXPECT_EQ(records[0].source, L"");
    EXPECT_NE(records[0].location.find(L"CIdGenerator::GetId"), std::wstring::npos);
}

TEST(IdGeneratorTest, GuidTextIsLowerCaseWithoutBracesAndNewEachTime)
{
    CIdGenerator generator;
    std::wstring a = generator.CreateGuidText().wstr();
    std::wstring b = generator.CreateGuidText().wstr();
    ASSERT_EQ(a.size(), 36u);
    EXPECT_NE(a, b);
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Groups of 8, 4, 4, 4 and 12 digits put the hyphens at 8, 13, 18 and 23; 32 digits and 4
        // hyphens make 36.
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(a[i], L'-');
        else
            EXPECT_TRUE(std::iswxdigit(a[i]) && !std::iswupper(a[i])) << i;
    }
}

} // namespace
