// The matcher's dialect: every pattern the edit formats and input checks use, with texts that match
// and fail and the groups they capture, then the dialect's own rules and its parse errors.
#include "platform/com/AtlRegExp.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// A group's text, or nothing for a group that took no part.
using Group = std::optional<std::wstring>;

// One row of the pattern tables. For a matching text, groups must list every brace group of the
// pattern, with a group that was skipped given as none; for a failing text it stays unread and is
// left empty.
struct Case {
    const wchar_t* pattern;
    const wchar_t* input;
    bool matches;
    std::vector<Group> groups;      // checked when the text matches
    const wchar_t* whole = nullptr; // the whole match, when checked
};

// Lets a failed row print its pattern and input. Each wide character is cut to one char, which is
// enough for the ASCII rows of the tables.
std::ostream& operator<<(std::ostream& out, const Case& c)
{
    std::wstring text = std::wstring(c.pattern) + L" on \"" + c.input + L"\"";
    return out << std::string(text.begin(), text.end());
}

// Turns a group's pointer pair into text. A null start means the group took no part, while a group
// that matched nothing has a start equal to its end and gives an empty string; the tables depend
// on that difference.
Group GroupText(const CAtlREMatchContext<>& match, UINT i)
{
    const wchar_t* start = nullptr;
    const wchar_t* end = nullptr;
    match.GetMatch(i, &start, &end);
    if (!start)
        return std::nullopt;
    return std::wstring(start, end);
}

class PatternTable : public ::testing::TestWithParam<Case> {};

// Runs one row: parse, match, then compare groups and ends. The fatal assertions stop the row
// early, because groups mean nothing after a failed parse or an unexpected match result.
TEST_P(PatternTable, MatchesAndCapturesAsTheDialectDoes)
{
    const Case c = GetParam();
    CAtlRegExp<> re;
    ASSERT_EQ(re.Parse(c.pattern), REPARSE_ERROR_OK);
    CAtlREMatchContext<> match;
    const wchar_t* end = nullptr;
    ASSERT_EQ(re.Match(c.input, &match, &end) != FALSE, c.matches);
    if (!c.matches)
        return;
    // Checked before the loop, which runs over the expected groups only and would not notice an
    // extra one.
    ASSERT_EQ(match.m_uNumGroups, c.groups.size());
    for (UINT i = 0; i < c.groups.size(); ++i)
        EXPECT_EQ(GroupText(match, i), c.groups[i]) << "group " << i;
    if (c.whole) {
        EXPECT_EQ(std::wstring(match.m_Match.szStart, match.m_Match.szEnd), c.whole);
    }
    // The end reported through the third argument must agree with the end stored in the context.
    EXPECT_EQ(end, match.m_Match.szEnd);
}

// Braces capture and parentheses only group. "%8.2f" gives "8" and "2"; "%f" gives an empty first
// group, because \d* took part with no digits, and none for the second, because the optional
// parentheses were skipped.
const wchar_t* const kFloatFormat = L"^%{\\d*}(\\.{\\d+})?f$";
const wchar_t* const kDecimalFormat = L"^%{\\d*}d$";
const wchar_t* const kHexFormat = L"^%{\\d*}[xX]$";
// The dot is escaped, so this means any number of literal dots and not any text.
const wchar_t* const kAnything = L"\\.*";
const wchar_t* const kUnsigned = L"^{\\d+}$";
const wchar_t* const kSigned = L"^(-)?{\\d+}$";
// The exponent takes one digit at most and may have none, so "1.5e-" matches in full. Without a
// closing anchor, anything after the match is simply left over.
const wchar_t* const kFloat = L"(-)?{\\d+}(\\.{\\d+})?([eE](-)?(\\d)?)?";
// Once the e is there, one to three exponent digits must follow. In "1e" the exponent part
// therefore drops out as a whole and the match is just "1", where kFloat would keep the e.
const wchar_t* const kDouble = L"(-)?{\\d+}(\\.{\\d+})?([eE](-)?(\\d)?(\\d)?\\d)?";
// Everything between the anchors is optional, so the empty text, "-" and "." all match. The
// exponent has at most two digits: "-1e-12" passes and "1e123" fails at the closing anchor.
const wchar_t* const kFixedPoint = L"^(-)?{\\d*}(\\.{\\d*})?([eE](-)?(\\d)?(\\d)?)?$";
const wchar_t* const kHexDigits = L"^{[0-9A-Fa-f]+}$";

const Group none = std::nullopt;

// The failing rows mark the limits of the accepted formats: "%.f" lacks the digit that \d+ needs
// after the dot, "%-8.2f" has a flag, "%lf" and "%ld" have a size prefix, and "%8.2fx" has text
// after the conversion.
INSTANTIATE_TEST_SUITE_P(
    EditFormats, PatternTable,
    ::testing::Values(Case{kFloatFormat, L"%8.2f", true, {L"8", L"2"}}, Case{kFloatFormat, L"%.1f", true, {L"", L"1"}},
                      Case{kFloatFormat, L"%f", true, {L"", none}}, Case{kFloatFormat, L"%12f", true, {L"12", none}},
                      Case{kFloatFormat, L"%5.300f", true, {L"5", L"300"}}, Case{kFloatFormat, L"%.f", false, {}},
                      Case{kFloatFormat, L"%8.2d", false, {}}, Case{kFloatFormat, L"8.2f", false, {}},
                      Case{kFloatFormat, L"%8.2fx", false, {}}, Case{kFloatFormat, L"%-8.2f", false, {}},
                      Case{kFloatFormat, L"%8.2F", false, {}}, Case{kFloatFormat, L"%lf", false, {}},
                      Case{kDecimalFormat, L"%d", true, {L""}}, Case{kDecimalFormat, L"%12d", true, {L"12"}},
                      Case{kDecimalFormat, L"%ld", false, {}}, Case{kDecimalFormat, L"%d ", false, {}},
                      Case{kDecimalFormat, L"%u", false, {}}, Case{kHexFormat, L"%x", true, {L""}},
                      Case{kHexFormat, L"%4X", true, {L"4"}}, Case{kHexFormat, L"%4y", false, {}},
                      Case{kHexFormat, L"%04lX", false, {}}, Case{kHexFormat, L"x%x", false, {}}));

// Rows for unanchored patterns also check the whole match, since it may be only a part of the
// input. For "e5" the search passes over the e, because digits must come first, and matches "5".
INSTANTIATE_TEST_SUITE_P(
    InputChecks, PatternTable,
    ::testing::Values(
        // The initial pattern matches every text: the empty part at its start.
        Case{kAnything, L"", true, {}, L""}, Case{kAnything, L"abc", true, {}, L""},
        Case{kAnything, L"..x", true, {}, L".."}, Case{kUnsigned, L"123", true, {L"123"}},
        Case{kUnsigned, L"0", true, {L"0"}}, Case{kUnsigned, L"", false, {}}, Case{kUnsigned, L"-1", false, {}},
        Case{kUnsigned, L"12a", false, {}}, Case{kUnsigned, L" 1", false, {}}, Case{kSigned, L"-128", true, {L"128"}},
        Case{kSigned, L"7", true, {L"7"}}, Case{kSigned, L"-", false, {}}, Case{kSigned, L"--1", false, {}},
        Case{kSigned, L"1-", false, {}},
        // The real patterns are not anchored: a digit anywhere is enough.
        Case{kFloat, L"1.5e3", true, {L"1", L"5"}, L"1.5e3"}, Case{kFloat, L"-1e", true, {L"1", none}, L"-1e"},
        Case{kFloat, L"abc12", true, {L"12", none}, L"12"}, Case{kFloat, L"1,5", true, {L"1", none}, L"1"},
        Case{kFloat, L"1.5e-", true, {L"1", L"5"}, L"1.5e-"}, Case{kFloat, L"x", false, {}},
        Case{kFloat, L"", false, {}}, Case{kDouble, L"1.25E-308", true, {L"1", L"25"}, L"1.25E-308"},
        Case{kDouble, L"12", true, {L"12", none}}, Case{kDouble, L"e5", true, {L"5", none}, L"5"},
        Case{kDouble, L"1e", true, {L"1", none}, L"1"}, Case{kDouble, L"-", false, {}},
        Case{kFixedPoint, L"", true, {L"", none}}, Case{kFixedPoint, L"-", true, {L"", none}},
        Case{kFixedPoint, L".", true, {L"", L""}}, Case{kFixedPoint, L"12.34", true, {L"12", L"34"}},
        Case{kFixedPoint, L"12345.67", true, {L"12345", L"67"}}, Case{kFixedPoint, L"-1e-12", true, {L"1", none}},
        Case{kFixedPoint, L"1E5", true, {L"1", none}}, Case{kFixedPoint, L"1e123", false, {}},
        Case{kFixedPoint, L"1.2.3", false, {}}, Case{kFixedPoint, L"1,5", false, {}},
        Case{kHexDigits, L"FFFF", true, {L"FFFF"}}, Case{kHexDigits, L"00ab", true, {L"00ab"}},
        Case{kHexDigits, L"G1", false, {}}, Case{kHexDigits, L"", false, {}}, Case{kHexDigits, L"0x1F", false, {}}));

TEST(AtlRegExp, BracesAreNumberedByTheirOpeningBraceAndParenthesesDoNotCount)
{
    CAtlRegExp<> re;
    // The outer brace opens first and is group 0 with "ab", the nested one is group 1 with "b",
    // and {c} is group 2. The pairs of parentheses around x and y add nothing to the count.
    ASSERT_EQ(re.Parse(L"(x){a{b}}(y){c}"), REPARSE_ERROR_OK);
    EXPECT_EQ(re.GetGroupCount(), 3u);
    CAtlREMatchContext<> match;
    ASSERT_TRUE(re.Match(L"-xabyc-", &match));
    EXPECT_EQ(GroupText(match, 0), L"ab");
    EXPECT_EQ(GroupText(match, 1), L"b");
    EXPECT_EQ(GroupText(match, 2), L"c");
    EXPECT_EQ(GroupText(match, 3), none) << "beyond the groups";
}

TEST(AtlRegExp, CaseMattersUnlessTheParseSaysOtherwise)
{
    CAtlRegExp<> exact;
    ASSERT_EQ(exact.Parse(L"^ab{c}$"), REPARSE_ERROR_OK);
    // A null context is accepted when only the result matters.
    EXPECT_FALSE(exact.Match(L"ABC", nullptr));
    CAtlRegExp<> caseless;
    ASSERT_EQ(caseless.Parse(L"^ab{c}$", FALSE), REPARSE_ERROR_OK);
    CAtlREMatchContext<> match;
    ASSERT_TRUE(caseless.Match(L"ABC", &match));
    // The group holds the input's own character, not the pattern's lower-case one.
    EXPECT_EQ(GroupText(match, 0), L"C");
}

// Pairs each pattern with one text it takes and one it refuses. Besides plain and escaped
// characters, the rows cover alternatives, negated sets, \d inside a set, a dot that also takes a
// newline, the lazy *? and a letter outside ASCII.
TEST(AtlRegExp, OtherCharactersStandForThemselves)
{
    struct Literal {
        const wchar_t* pattern;
        const wchar_t* matching;
        const wchar_t* failing;
    };
    for (const Literal& l :
         {Literal{L"^a#b c$", L"a#b c", L"a b c"}, Literal{L"^\\{\\}\\(\\)$", L"{}()", L"()"},
          Literal{L"^\\\\\\[$", L"\\[", L"["}, Literal{L"^a|b$", L"b", L"c"}, Literal{L"^[^0-9]+$", L"abc", L"a1"},
          Literal{L"^[a\\-]+$", L"a-a", L"b"}, Literal{L"^[\\d.]+$", L"1.2", L"1,2"}, Literal{L"^.$", L"\n", L""},
          Literal{L"^a*?b$", L"aab", L"aac"}, Literal{L"^\u00e4+$", L"\u00e4\u00e4", L"a"}}) {
        CAtlRegExp<> re;
        ASSERT_EQ(re.Parse(l.pattern), REPARSE_ERROR_OK) << std::wstring(l.pattern).size();
        EXPECT_TRUE(re.Match(l.matching, nullptr)) << std::string(l.matching, l.matching + std::wcslen(l.matching));
        EXPECT_FALSE(re.Match(l.failing, nullptr)) << std::string(l.failing, l.failing + std::wcslen(l.failing));
    }
}

TEST(AtlRegExp, TheEndOfAMatchIsReported)
{
    CAtlRegExp<> re;
    ASSERT_EQ(re.Parse(L"{\\d+}"), REPARSE_ERROR_OK);
    const wchar_t* text = L"ab123cd";
    const wchar_t* end = nullptr;
    ASSERT_TRUE(re.Match(text, nullptr, &end));
    // The end points one past the match: two letters and three digits make 5, although the text
    // has 7 characters.
    EXPECT_EQ(end, text + 5);
}

TEST(AtlRegExp, MalformedPatternsAreRefusedWithTheirError)
{
    struct Bad {
        const wchar_t* pattern;
        REParseError error;
    };
    // In "{a)" the innermost open group decides, so the missing brace is reported and not the
    // parenthesis. A repeat sign needs something before it: the second star in "a**" and the
    // question mark right after "{" have nothing to repeat.
    for (const Bad& b : {Bad{L"{a", REPARSE_ERROR_BRACE_EXPECTED}, Bad{L"a}", REPARSE_ERROR_BRACE_EXPECTED},
                         Bad{L"(a", REPARSE_ERROR_PAREN_EXPECTED}, Bad{L"{a)", REPARSE_ERROR_BRACE_EXPECTED},
                         Bad{L"[ab", REPARSE_ERROR_BRACKET_EXPECTED}, Bad{L"a]", REPARSE_ERROR_BRACKET_EXPECTED},
                         Bad{L"*a", REPARSE_ERROR_EMPTY_REPEATOP}, Bad{L"a**", REPARSE_ERROR_EMPTY_REPEATOP},
                         Bad{L"{?}", REPARSE_ERROR_EMPTY_REPEATOP}, Bad{L"[z-a]", REPARSE_ERROR_INVALID_RANGE},
                         Bad{L"[]", REPARSE_ERROR_EMPTY_RANGE}, Bad{L"\\q", REPARSE_ERROR_UNEXPECTED},
                         Bad{L"a\\", REPARSE_ERROR_UNEXPECTED}}) {
        CAtlRegExp<> re;
        EXPECT_EQ(re.Parse(b.pattern), b.error) << std::wstring(b.pattern).size();
        EXPECT_FALSE(re.Match(L"a", nullptr)) << "no program after a failed parse";
    }
    CAtlRegExp<> re;
    EXPECT_EQ(re.Parse(nullptr), REPARSE_ERROR_INVALID_INPUT);
    // The same object parses again after a failure. With a valid program in place, the refusal
    // below can only come from the null text.
    ASSERT_EQ(re.Parse(L"a"), REPARSE_ERROR_OK);
    EXPECT_FALSE(re.Match(nullptr, nullptr));
}

// Guards against matching whose stack use grows with the text: a matcher that recursed for each of
// the 100000 digits could run out of stack.
TEST(AtlRegExp, ALongTextIsMatchedWithoutTrouble)
{
    CAtlRegExp<> re;
    ASSERT_EQ(re.Parse(kFixedPoint), REPARSE_ERROR_OK);
    const std::wstring digits(100000, L'7');
    CAtlREMatchContext<> match;
    ASSERT_TRUE(re.Match(digits.c_str(), &match));
    EXPECT_EQ(GroupText(match, 0)->size(), digits.size());
    // The x keeps $ from matching, so a matcher that backtracks has to give back digits across the
    // whole run before it can report failure.
    EXPECT_FALSE(re.Match((digits + L"x").c_str(), &match));
}

} // namespace
