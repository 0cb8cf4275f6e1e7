// Number conversions that a process locale with a decimal comma leaves alone.
#include "platform/win32/NumberText.h"
#include "platform/win32/tests/CommaLocale.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace {

TEST(NumberText, ConversionsKeepTheDecimalPointUnderACommaLocale)
{
    testlocale::CommaLocale locale;
    ZELK_REQUIRE_COMMA_LOCALE(locale);
    wchar_t buffer[64] = {};
    // The standard functions follow the process locale ...
    std::swprintf(buffer, 64, L"%.2f", 1.5);
    ASSERT_EQ(std::wstring(L"1,50"), buffer);

    // ... these do not.
    EXPECT_EQ(17, platform::SwPrintF(buffer, 64, L"%.2f|%g|%.1e", 1.5, 0.25, 1234.0));
    EXPECT_EQ(std::wstring(L"1.50|0.25|1.2e+03"), buffer);
    wchar_t* wideEnd = nullptr;
    EXPECT_EQ(2.5, platform::WcsToD(L"2.5", &wideEnd));
    EXPECT_EQ(L'\0', *wideEnd);
    EXPECT_EQ(2.0, platform::WcsToD(L"2,5", &wideEnd));
    EXPECT_EQ(L',', *wideEnd);
    char* end = nullptr;
    EXPECT_EQ(0.125, platform::StrToD("0.125", &end));
    EXPECT_EQ('\0', *end);
    EXPECT_EQ(0.5L, platform::StrToLD("0.5", &end));
    EXPECT_EQ('\0', *end);
    EXPECT_EQ(-12, platform::WcsToLL(L" -12", &wideEnd, 10));
    EXPECT_EQ(255u, platform::WcsToULL(L"ff", &wideEnd, 16));

    // The thread follows the process locale again afterwards.
    std::swprintf(buffer, 64, L"%.1f", 0.5);
    EXPECT_EQ(std::wstring(L"0,5"), buffer);
}

TEST(NumberText, WhiteSpaceIsThatOfTheCLocale)
{
    EXPECT_TRUE(platform::IsWSpace(L' '));
    EXPECT_TRUE(platform::IsWSpace(L'\t'));
    EXPECT_FALSE(platform::IsWSpace(L'x'));
    testlocale::CommaLocale locale;
    ZELK_REQUIRE_COMMA_LOCALE(locale);
    // A UTF-8 locale counts the ideographic space as white space; the "C" locale does not.
    EXPECT_FALSE(platform::IsWSpace(L'\u3000'));
}

} // namespace
