/*
 * Pins the exact texts that numbers are turned into: the default display text, real values with a
 * printf-like format, and integers with such a format. The tests walk through tables and compare
 * whole strings, so padding, exponent style and letter case count too. Each format is copied into
 * a fresh _bstr_t, because formatting a real value rewrites its format in lower case. One test
 * repeats some cases under a comma locale, where the decimal point must stay a point.
 */
#include "DeviceModel/parameters/NumberFormatting.h"

#include "platform/win32/tests/CommaLocale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct RealCase {
    double value;
    const wchar_t* format;
    const wchar_t* expected;
};

// The value travels as a double, which holds signed and unsigned 32-bit integers exactly; isSigned
// tells how to read it.
struct IntegerCase {
    bool isSigned;
    double value;
    const wchar_t* format;
    const wchar_t* expected;
};

} // namespace

TEST(NumberFormatting, DisplayNumberDefaults)
{
    // Up to 1000000000 in size a number gets two fixed decimals, beyond that an exponent. -0.001
    // rounds to zero and loses its minus sign.
    const std::pair<double, const wchar_t*> cases[] = {
        {-0.001, L"0.00"},
        {1000000000.0, L"1000000000.00"},
        {1000000001.0, L"1E+09"}, // the platform writes a two-digit exponent
        {-1000000001.0, L"-1E+09"},
        {-2.5, L"-2.50"},
        {0.0, L"0.00"},
        {3.14159, L"3.14"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(std::wstring(expected), FormatDisplayNumber(value).wstr()) << value;
    }
}

TEST(NumberFormatting, RealValuesWithDisplayFormats)
{
    // Integer conversions cut the fraction off: 12.7 gives 12 and 255.9 gives ff. Lower-casing
    // covers the whole format, so the unit "Pa" comes out as "pa".
    const RealCase cases[] = {
        {12.345, L"", L"12.35"},
        {12.345, L"%5.1f", L" 12.3"},
        {12.345, L"%5.1F", L" 12.3"},
        {12.345, L"%.3f", L"12.345"},
        {0.000123, L"%g", L"0.000123"},
        {1234567.0, L"%G", L"1.23457e+06"},
        {12.7, L"%d", L"12"},
        {-12.7, L"%d", L"-12"},
        {4294967295.0, L"%u", L"4294967295"},
        {255.9, L"%x", L"ff"},
        {255.0, L"%X", L"ff"},
        {12.5, L"%.1f Pa", L"12.5 pa"},
        {50.0, L"%.0f %%", L"50 %"},
        // Formats that could not be applied safely fall back to the default text.
        {1.5, L"%s", L"1.50"},
        {1.5, L"%f %f", L"1.50"},
        {1.5, L"%n", L"1.50"},
        {1.5, L"%*d", L"1.50"},
        {1.5, L"%999f", L"1.50"},
    };
    for (const auto& c : cases) {
        _bstr_t format(c.format);
        EXPECT_EQ(std::wstring(c.expected), FormatRealValue(c.value, format).wstr()) << c.format;
    }
}

TEST(NumberFormatting, DecimalPointUnderACommaLocale)
{
    testlocale::CommaLocale locale;
    ZELK_REQUIRE_COMMA_LOCALE(locale);
    // Both forms are tried, fixed decimals and exponent, since each has a decimal separator of its
    // own.
    EXPECT_EQ(std::wstring(L"-2.50"), FormatDisplayNumber(-2.5).wstr());
    EXPECT_EQ(std::wstring(L"-1.5E+09"), FormatDisplayNumber(-1500000000.0).wstr());
    const RealCase cases[] = {
        {12.345, L"%.3f", L"12.345"},
        {0.000123, L"%g", L"0.000123"},
        {12.5, L"%.1f Pa", L"12.5 pa"},
    };
    for (const auto& c : cases) {
        _bstr_t format(c.format);
        EXPECT_EQ(std::wstring(c.expected), FormatRealValue(c.value, format).wstr()) << c.format;
    }
}

TEST(NumberFormatting, RealFormatIsLowerCasedInPlace)
{
    _bstr_t format(L"%5.1F");
    FormatRealValue(1.0, format);
    EXPECT_EQ(std::wstring(L"%5.1f"), format.wstr());
}

TEST(NumberFormatting, IntegerValuesWithDisplayFormats)
{
    // Formats with a fraction are allowed for integers, so 7 with %.2f gives 7.00. An unsuitable
    // one such as %s falls back to the plain integer, 3 and not 3.00.
    const IntegerCase cases[] = {
        {false, 4294967295.0, L"", L"4294967295"},
        {true, -1.0, L"", L"-1"},
        {true, 300.0, L"%d", L"300"},
        {false, 200.0, L"%u", L"200"},
        {false, 255.0, L"%02X", L"ff"},
        {true, -5.0, L"%5d", L"   -5"},
        {true, 7.0, L"%.2f", L"7.00"},
        {false, 4294967295.0, L"%d", L"-1"}, // the 32-bit pattern, as the conversion reads it
        {true, 3.0, L"%s", L"3"},
        {false, 3.0, L"%ld", L"3"},
    };
    for (const auto& c : cases) {
        _bstr_t format(c.format);
        EXPECT_EQ(std::wstring(c.expected), FormatIntegerValue(c.isSigned, c.value, format).wstr()) << c.format;
    }
}
