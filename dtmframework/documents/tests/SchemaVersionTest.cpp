// Schema versions: reading the version texts of schemas and comparing versions.
#include "dtmframework/documents/SchemaVersion.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Gives the numbers in the order in which Set takes them, so that one comparison covers a whole
// version.
std::array<LONG, 4> Numbers(const SchemaVersion& v)
{
    return {v.GetMajor(), v.GetMinor(), v.GetRelease(), v.GetBuild()};
}

// Minor, release and build take one digit each: "1.21" from zeros gives 1, 2, 1, 0, and "1.2345"
// gives 1, 2, 3, 4 with the 5 ignored. A character that is no digit gives 0 at its place, as the x
// in "1.2x4" does for the release.
TEST(SchemaVersion, ParseReadsTheDigitsAfterTheLastPointOneByOne)
{
    struct Case {
        const wchar_t* text;
        std::array<LONG, 4> start;
        std::array<LONG, 4> expected;
        bool logged;
    };
    const std::array<LONG, 4> fresh{0, 0, 0, 0};
    // Starting from zeros, a number that was kept looks like one that was set to 0; starting from
    // nines tells the two apart.
    const std::array<LONG, 4> nines{9, 9, 9, 9};
    const Case cases[] = {
        {L"1.21", fresh, {1, 2, 1, 0}, false},
        {L"1.2", fresh, {1, 2, 0, 0}, false},
        {L"2.0", fresh, {2, 0, 0, 0}, false},
        {L"1.234", fresh, {1, 2, 3, 4}, false},
        {L"1.2345", fresh, {1, 2, 3, 4}, false},
        {L"1.2x4", fresh, {1, 2, 0, 4}, false},
        // A number for which the text has no digit keeps its value.
        {L"1.21", nines, {1, 2, 1, 9}, false},
        // Only the part after the last point is read: minor 1, release and build keep their values.
        {L"1.2.1", nines, {1, 1, 9, 9}, false},
        // No point, an empty or non-numeric major: logged, nothing changes.
        {L"12", nines, nines, true},
        {L".21", nines, nines, true},
        {L"a.21", nines, nines, true},
        {L"", nines, nines, true},
    };
    for (const Case& c : cases) {
        // Created anew for each row, so that only records of this row's Parse decide errorLogged.
        Testing::ScopedCapturingLogger logger;
        SchemaVersion version;
        version.Set(c.start[0], c.start[1], c.start[2], c.start[3]);
        // An unreadable text is reported through the log alone; callers get no exception.
        EXPECT_NO_THROW(version.Parse(c.text));
        EXPECT_EQ(Numbers(version), c.expected) << c.text;
        bool errorLogged = false;
        for (const Testing::LogRecord& record : logger.Records())
            errorLogged = errorLogged || record.level == LOG_LEVEL_ERROR;
        EXPECT_EQ(errorLogged, c.logged) << c.text;
    }
}

TEST(SchemaVersion, ATextWithoutPointIsError573)
{
    Testing::ScopedCapturingLogger logger;
    SchemaVersion version;
    version.Parse(L"12");
    // Must be an ASSERT: the lines below read record 0, which does not exist if nothing was
    // logged.
    ASSERT_EQ(logger.Records().size(), 1u);
    EXPECT_NE(logger.Records()[0].location.find(L"SchemaVersion::Parse"), std::wstring::npos);
    EXPECT_NE(logger.Records()[0].message.find(L"Schema version error"), std::wstring::npos);
}

TEST(SchemaVersion, CompareGivesTheDifferenceOfTheFirstDifferingNumber)
{
    struct Case {
        std::array<LONG, 4> a;
        std::array<LONG, 4> b;
        int expected;
    };
    const Case cases[] = {
        {{1, 2, 1, 0}, {1, 2, 0, 9}, 1}, {{1, 2, 0, 0}, {1, 2, 1, 0}, -1}, {{1, 2, 1, 0}, {1, 2, 1, 0}, 0},
        {{3, 0, 0, 0}, {1, 9, 9, 9}, 2}, {{1, 2, 1, 5}, {1, 2, 1, 2}, 3},
    };
    for (const Case& c : cases) {
        SchemaVersion a;
        a.Set(c.a[0], c.a[1], c.a[2], c.a[3]);
        SchemaVersion b;
        b.Set(c.b[0], c.b[1], c.b[2], c.b[3]);
        EXPECT_EQ(a.Compare(b), c.expected);
        EXPECT_EQ(a.Compare(c.b[0], c.b[1], c.b[2], c.b[3]), c.expected);
        // Swapping the two sides must only turn the sign.
        EXPECT_EQ(b.Compare(a), -c.expected);
    }
}

} // namespace
