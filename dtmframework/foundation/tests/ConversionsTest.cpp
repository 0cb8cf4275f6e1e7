/*
 * Checks the conversions between text and numbers, booleans and bytes, in both directions,
 * including the exact error for each kind of bad input. Most tests are tables of cases: the call
 * runs inside Outcome, which turns the result or the exception into one string that is compared
 * with the expected one. Three error texts are shared by the tests: empty input, bad format and
 * value out of range. The converted value is looked at only where the outcome is "ok". One test
 * repeats conversions under a locale with a decimal comma, since the results must not depend on
 * it.
 */
#include "dtmframework/foundation/Conversions.h"

#include "platform/win32/tests/CommaLocale.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace {

// Runs the call and returns "ok", or the exception's kind and text.
std::string Outcome(const std::function<void()>& call)
{
    // The prefix in the result makes a test check the type of the exception as well as its text.
    // std::invalid_argument is no std::runtime_error, so the order of the handlers doesn't matter.
    // Any other exception passes through and fails the test.
    try {
        call();
        return "ok";
    } catch (const std::invalid_argument& e) {
        return std::string("invalid_argument: ") + e.what();
    } catch (const std::runtime_error& e) {
        return std::string("runtime_error: ") + e.what();
    }
}

const std::string empty = "invalid_argument: Input is empty";
const std::string format = "runtime_error: Input format is not valid";
const std::string range = "runtime_error: Value is out of range";

} // namespace

TEST(Conversions, TextToSignedNumbers)
{
    EXPECT_EQ(CConversions::to_long(L"12"), 12);
    EXPECT_EQ(CConversions::to_long(L" +12"), 12) << "leading white space and plus are accepted";
    // Written as a difference because 2147483648 alone doesn't fit an int, and the minus would be
    // applied to it afterwards.
    EXPECT_EQ(CConversions::to_long(L"-2147483648"), -2147483647 - 1);
    EXPECT_EQ(CConversions::to_int(L"2147483647"), 2147483647);
    struct Case {
        const wchar_t* text;
        std::string outcome;
    };
    // White space is refused at the end although it is accepted at the start. The limits are those
    // of 32 bits even though long has 64 here, so 2147483648 is already out of range.
    const Case cases[] = {
        {L"12 ", format},        {L"", empty},     {nullptr, empty}, {L"99999999999", range}, {L"2147483648", range},
        {L"-2147483649", range}, {L"1.5", format}, {L"abc", format},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Outcome([&] { CConversions::to_long(c.text); }), c.outcome);
        EXPECT_EQ(Outcome([&] { CConversions::to_int(c.text); }), c.outcome);
    }
}

TEST(Conversions, TextToUnsignedNumbers)
{
    EXPECT_EQ(CConversions::to_ulong(L"4294967295"), 0xFFFFFFFFu);
    // The result is 4294967296 - 1, the negated value taken in 32 bits.
    EXPECT_EQ(CConversions::to_ulong(L" -1"), 0xFFFFFFFFu) << "a sign after white space negates";
    EXPECT_EQ(CConversions::to_uint(L"7"), 7u);
    EXPECT_EQ(CConversions::to_ushort(L"65535"), 65535);
    EXPECT_EQ(CConversions::to_byte(L"255"), 255);
    EXPECT_EQ(CConversions::to_byte(_bstr_t(L"17")), 17);
    struct Case {
        std::function<void()> call;
        std::string outcome;
    };
    // With the minus as first character the text is a format error, whereas after a blank the sign
    // is read and the size of the number decides: 4294967296 needs 33 bits and is out of range.
    const Case cases[] = {
        {[] { CConversions::to_ulong(L"-1"); }, format},
        {[] { CConversions::to_ulong(L"4294967296"); }, range},
        {[] { CConversions::to_ulong(L"18446744073709551615"); }, range},
        {[] { CConversions::to_ulong(L" -4294967296"); }, range},
        {[] { CConversions::to_ulong(L"1 "); }, format},
        {[] { CConversions::to_ushort(L"65536"); }, range},
        {[] { CConversions::to_byte(L"256"); }, range},
        {[] { CConversions::to_byte(_bstr_t()); }, empty},
        {[] { CConversions::to_byte(_bstr_t(L"")); }, empty},
        {[] { CConversions::to_uint(L""); }, empty},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(c.call), c.outcome);
}

TEST(Conversions, UnknownBaseIsAFormatError)
{
    // Valid bases are 0 and 2 to 36, so these lie just outside or far from them.
    for (int base : {-1, 1, 37, 100}) {
        EXPECT_EQ(Outcome([&] { CConversions::to_long(L"12", base); }), format) << base;
        EXPECT_EQ(Outcome([&] { CConversions::to_ulong(L"12", base); }), format) << base;
    }
    // Base 0 takes the base from the prefix: 0x1F is 1 * 16 + 15 = 31. In base 36 the letter z is
    // the highest digit, 35.
    EXPECT_EQ(CConversions::to_long(L"0x1F", 0), 31);
    EXPECT_EQ(CConversions::to_ulong(L"z", 36), 35u);
}

TEST(Conversions, TextToDoubleAndBool)
{
    EXPECT_DOUBLE_EQ(CConversions::to_double(L"2.5"), 2.5);
    EXPECT_DOUBLE_EQ(CConversions::to_double(L"-1e3"), -1000.0);
    EXPECT_EQ(Outcome([] { CConversions::to_double(L"2.5x"); }), format);
    EXPECT_EQ(Outcome([] { CConversions::to_double(L"1e999"); }), range);
    EXPECT_EQ(Outcome([] { CConversions::to_double(L""); }), empty);
    // Digits may be missing on one side of the point, but not on both: a lone point is among the
    // refused texts below.
    EXPECT_DOUBLE_EQ(CConversions::to_double(L" +.5"), 0.5);
    EXPECT_DOUBLE_EQ(CConversions::to_double(L"5."), 5.0);
    EXPECT_DOUBLE_EQ(CConversions::to_double(L"1E+2"), 100.0);
    // Only decimal numbers: the words and the hexadecimal form of the standard conversion are not.
    for (const wchar_t* text : {L"inf", L"-INF", L"infinity", L"nan", L"NaN(1)", L"0x1p3", L"0X10", L".", L"-", L"1e",
                                L"1e+", L"e5", L" ", L"1 "}) {
        EXPECT_EQ(Outcome([&] { CConversions::to_double(text); }), format) << _bstr_t(text).utf8();
    }

    struct Case {
        _bstr_t text;
        std::string outcome;
        bool value;
    };
    // Unlike the number conversions, null and empty text are no error here but mean false. The
    // words must match exactly, in lower case and without blanks.
    const Case cases[] = {
        {_bstr_t(), "ok", false},          {_bstr_t(L""), "ok", false},        {_bstr_t(L"0"), "ok", false},
        {_bstr_t(L"false"), "ok", false},  {_bstr_t(L"1"), "ok", true},        {_bstr_t(L"true"), "ok", true},
        {_bstr_t(L"TRUE"), format, false}, {_bstr_t(L" true"), format, false}, {_bstr_t(L"2"), format, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a conversion that sets nothing is
        // noticed.
        bool value = !c.value;
        EXPECT_EQ(Outcome([&] { value = CConversions::to_bool(c.text); }), c.outcome) << c.text.utf8();
        if (c.outcome == "ok") {
            EXPECT_EQ(value, c.value) << c.text.utf8();
        }
    }
}

TEST(Conversions, SubnormalDoublesAreValues)
{
    // The C library may report a range error for subnormal results although it delivers a usable
    // value, so such a report alone must not lead to a refusal. This is the smallest positive
    // double.
    EXPECT_EQ(CConversions::to_double(L"4.9406564584124654e-324"), std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(CConversions::to_double(L"-1e-310"), -1e-310);
    // Just below the smallest normal double, 2.2250738585072014e-308.
    EXPECT_EQ(CConversions::to_double(L"2.2250738585072009e-308"), 2.2250738585072009e-308);
    // A zero that is written as zero is a value, while the text below only becomes zero because it
    // is too small.
    EXPECT_EQ(CConversions::to_double(L"0"), 0.0);
    // Too small for any double, and too large: out of range.
    EXPECT_EQ(Outcome([] { CConversions::to_double(L"1e-400"); }), range);
    EXPECT_EQ(Outcome([] { CConversions::to_double(L"-1e999"); }), range);
}

TEST(Conversions, NumbersKeepTheDecimalPointUnderACommaLocale)
{
    testlocale::CommaLocale locale;
    ZELK_REQUIRE_COMMA_LOCALE(locale);
    EXPECT_EQ(CConversions::to_double(L"2.5"), 2.5);
    EXPECT_EQ(CConversions::to_double(L"-1.25e2"), -125.0);
    // Even where the locale writes a decimal comma, a comma in the text stays an error.
    EXPECT_EQ(Outcome([] { CConversions::to_double(L"2,5"); }), format);
    // Eighteen significant digits are written, which shows that the nearest double to 0.1 lies
    // slightly above it.
    EXPECT_EQ(CConversions::to_string(0.1), _bstr_t(L"0.100000000000000006"));
    EXPECT_EQ(CConversions::to_string(-1234567.5), _bstr_t(L"-1234567.5"));
    EXPECT_EQ(CConversions::to_long(L"-1234567"), -1234567);
    // No grouping characters are inserted either.
    EXPECT_EQ(CConversions::to_string(1234567L), _bstr_t(L"1234567"));
    // Leading white space is that of the "C" locale for every conversion.
    EXPECT_EQ(Outcome([] { CConversions::to_ulong(L"\u3000-1"); }), format);
}

TEST(Conversions, NumbersToText)
{
    EXPECT_EQ(CConversions::to_string(true), _bstr_t(L"1"));
    EXPECT_EQ(CConversions::to_string(false), _bstr_t(L"0"));
    EXPECT_EQ(CConversions::to_string(-5), _bstr_t(L"-5"));
    EXPECT_EQ(CConversions::to_string(5u), _bstr_t(L"5"));
    EXPECT_EQ(CConversions::to_string(-7L), _bstr_t(L"-7"));
    EXPECT_EQ(CConversions::to_string(7UL), _bstr_t(L"7"));
    // A byte is written as a number, not as the character with that code.
    EXPECT_EQ(CConversions::to_string(static_cast<unsigned char>(200)), _bstr_t(L"200"));
    EXPECT_EQ(CConversions::to_string(0.1), _bstr_t(L"0.100000000000000006"));
    // E_INVALIDARG is 0x80070057; read as a signed 32-bit number, that is negative.
    EXPECT_EQ(CConversions::to_string(static_cast<int>(E_INVALIDARG)), _bstr_t(L"-2147024809"));
    EXPECT_EQ(CConversions::variant_bool_to_string(VARIANT_TRUE), _bstr_t(L"VARIANT_TRUE"));
    // VARIANT_TRUE is -1, and only that value counts as true. A 1, as a C++ bool would give,
    // counts as false.
    EXPECT_EQ(CConversions::variant_bool_to_string(1), _bstr_t(L"VARIANT_FALSE"));
    EXPECT_EQ(CConversions::ToVariantBool(true), VARIANT_TRUE);
    EXPECT_EQ(CConversions::ToVariantBool(false), VARIANT_FALSE);
    EXPECT_TRUE(CConversions::IsVariantTrue(-1));
    EXPECT_FALSE(CConversions::IsVariantTrue(1));
}

TEST(Conversions, BytesToHexText)
{
    const unsigned char bytes[] = {0x00, 0x7F, 0x80, 0x0A, 0xFF};
    EXPECT_EQ(CConversions::to_hex_string(bytes, 3), _bstr_t(L"007F80"));
    EXPECT_EQ(CConversions::to_hex_string(bytes + 3, 2), _bstr_t(L"0AFF"));
    // Null and zero length go together as an empty input; if only one of them is given, the call
    // fails, as the two checks below show.
    EXPECT_EQ(CConversions::to_hex_string(nullptr, 0), _bstr_t(L""));
    const std::string inconsistent = "invalid_argument: Input values are inconsistent";
    EXPECT_EQ(Outcome([] { CConversions::to_hex_string(nullptr, 2); }), inconsistent);
    EXPECT_EQ(Outcome([&] { CConversions::to_hex_string(bytes, 0); }), inconsistent);
}

TEST(Conversions, HexTextToBytes)
{
    struct Case {
        const wchar_t* text;
        bool removeBlanks;
        std::string outcome;
        std::string bytes;
    };
    const std::string odd = "invalid_argument: Invalid argument at CConversions::to_byte_array";
    // Without the removal of blanks "0A 1B" has five characters, and the odd length is reported
    // before any digit. Signs, blanks and the x of a prefix are refused even at an even length,
    // where a general number parser would accept some of them. The tab is not removed, so "0A\t1"
    // keeps four characters and fails on the format.
    const Case cases[] = {
        {L"0A 1B", true, "ok", "\x0A\x1B"}, {L"0A 1B", false, odd, ""},
        {L"0G", false, format, ""},         {L"", false, "ok", ""},
        {L"   ", true, "ok", ""},           {L"ff00", false, "ok", std::string("\xFF\x00", 2)},
        {L" A", false, format, ""},         {L"-1", false, format, ""},
        {L"-1-1", false, format, ""},       {L" 1 2", false, format, ""},
        {L"+1", false, format, ""},         {L" 1 2", true, "ok", "\x12"},
        {L"0A\t1", true, format, ""},       {L"0x", false, format, ""},
    };
    for (const Case& c : cases) {
        // Starts at a value that no case expects, so that the call has to set the length, also to
        // 0 for empty input.
        ULONG length = 99;
        // The caller owns the returned array and has to free it with delete[].
        std::unique_ptr<BYTE[]> bytes;
        EXPECT_EQ(Outcome([&] { bytes.reset(CConversions::to_byte_array(c.text, length, c.removeBlanks)); }), c.outcome)
            << _bstr_t(c.text).utf8();
        if (c.outcome == "ok") {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.get()), length), c.bytes);
            // When there are no bytes the result is a null pointer, not an empty array.
            EXPECT_EQ(bytes == nullptr, c.bytes.empty());
        }
    }
    // Only the spaces go; the tab stays.
    EXPECT_EQ(CConversions::remove_blanks(L" a\tb c "), _bstr_t(L"a\tbc"));
}

TEST(Conversions, TextToSignedByte)
{
    struct Case {
        const wchar_t* text;
        int base;
        std::string outcome;
        int value;
    };
    // Base 16 takes the digits with or without the 0x prefix, and the sign stands before it: -0x80
    // is -128. The limits are those of a signed byte, and a number too large even for 32 bits
    // gives the same range error.
    const Case cases[] = {
        {L"-128", 10, "ok", -128}, {L"127", 10, "ok", 127}, {L" +5", 10, "ok", 5},   {L"-0x80", 16, "ok", -128},
        {L"7f", 16, "ok", 127},    {L"128", 10, range, 0},  {L"-129", 10, range, 0}, {L"99999999999", 10, range, 0},
        {L"", 10, empty, 0},       {nullptr, 10, empty, 0}, {L"1 ", 10, format, 0},  {L"x", 10, format, 0},
    };
    for (const Case& c : cases) {
        // Starts outside the range of a signed byte, so it can't be mistaken for a result.
        int value = 1000;
        EXPECT_EQ(Outcome([&] { value = CConversions::to_char(c.text, c.base); }), c.outcome) << _bstr_t(c.text).utf8();
        if (c.outcome == "ok") {
            EXPECT_EQ(value, c.value) << _bstr_t(c.text).utf8();
        }
    }
}

TEST(Conversions, DecimalTextTo64BitNumbers)
{
    struct Case {
        const wchar_t* text;
        std::string signedOutcome;
        LONGLONG signedValue;
        std::string unsignedOutcome;
        ULONGLONG unsignedValue;
    };
    // These conversions differ from the 32-bit ones: blanks are accepted at both ends, a text of
    // blanks alone counts as empty, and a number that is too large is a format error, not a range
    // error. The unsigned form refuses any minus, also in "-0" and after a blank. Leading zeros
    // don't count towards the size, so 25 digits can still give 1.
    const Case cases[] = {
        {L" 42 ", "ok", 42, "ok", 42},
        {L"\t\r\n7\n", "ok", 7, "ok", 7},
        {L"+7", "ok", 7, "ok", 7},
        {L"-0", "ok", 0, format, 0},
        {L"0000000000000000000000001", "ok", 1, "ok", 1},
        {L"9223372036854775807", "ok", INT64_MAX, "ok", 9223372036854775807ULL},
        {L"-9223372036854775808", "ok", INT64_MIN, format, 0},
        {L"9223372036854775808", format, 0, "ok", 9223372036854775808ULL},
        {L"-9223372036854775809", format, 0, format, 0},
        {L"18446744073709551615", format, 0, "ok", UINT64_MAX},
        {L"18446744073709551616", format, 0, format, 0},
        {L"99999999999999999999999", format, 0, format, 0},
        {L"-5", "ok", -5, format, 0},
        {L" -5", "ok", -5, format, 0},
        {L"12a", format, 0, format, 0},
        {L"0x10", format, 0, format, 0},
        {L"1e3", format, 0, format, 0},
        {L"1 2", format, 0, format, 0},
        {L"-", format, 0, format, 0},
        {L"+", format, 0, format, 0},
        {L"+-1", format, 0, format, 0},
        {L"--1", format, 0, format, 0},
        {L"1-", format, 0, format, 0},
        {L"\u0663", format, 0, format, 0}, // a digit of another script
        {L"   ", empty, 0, empty, 0},
        {L"", empty, 0, empty, 0},
        {nullptr, empty, 0, empty, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(_bstr_t(c.text).utf8());
        LONGLONG signedValue = -1;
        ULONGLONG unsignedValue = 1;
        EXPECT_EQ(Outcome([&] { signedValue = CConversions::to_int64(c.text); }), c.signedOutcome);
        EXPECT_EQ(Outcome([&] { unsignedValue = CConversions::to_uint64(c.text); }), c.unsignedOutcome);
        if (c.signedOutcome == "ok") {
            EXPECT_EQ(signedValue, c.signedValue);
        }
        if (c.unsignedOutcome == "ok") {
            EXPECT_EQ(unsignedValue, c.unsignedValue);
        }
    }
}

TEST(Conversions, SixtyFourBitNumbersToText)
{
    // long is 64 bits here: these are the overloads of LONGLONG and ULONGLONG.
    static_assert(std::is_same_v<LONGLONG, long> && std::is_same_v<ULONGLONG, unsigned long>);
    // The magnitude of this number is one more than LONGLONG can hold, so it can't be written by
    // negating it first.
    EXPECT_EQ(CConversions::to_string(static_cast<LONGLONG>(INT64_MIN)), _bstr_t(L"-9223372036854775808"));
    EXPECT_EQ(CConversions::to_string(static_cast<LONGLONG>(INT64_MAX)), _bstr_t(L"9223372036854775807"));
    EXPECT_EQ(CConversions::to_string(static_cast<LONGLONG>(0)), _bstr_t(L"0"));
    EXPECT_EQ(CConversions::to_string(static_cast<LONGLONG>(-42)), _bstr_t(L"-42"));
    EXPECT_EQ(CConversions::to_string(static_cast<ULONGLONG>(UINT64_MAX)), _bstr_t(L"18446744073709551615"));
    EXPECT_EQ(CConversions::to_string(static_cast<ULONGLONG>(4294967296ULL)), _bstr_t(L"4294967296"));
    EXPECT_EQ(CConversions::to_string(static_cast<ULONGLONG>(0)), _bstr_t(L"0"));
    // And the texts read back.
    EXPECT_EQ(CConversions::to_int64(CConversions::to_string(static_cast<LONGLONG>(INT64_MIN))), INT64_MIN);
    // The largest values of each type must survive the way to text and back without loss.
    EXPECT_EQ(CConversions::to_uint64(CConversions::to_string(static_cast<ULONGLONG>(UINT64_MAX))), UINT64_MAX);
}

TEST(Conversions, AMinusAfterBlanksNegatesTheUnsignedNumberAsTheStandardConversionDoes)
{
    // Only a minus as first character is refused; the user-interface controls read the same way.
    EXPECT_EQ(CConversions::to_ulong(L" -1"), 4294967295u);
    EXPECT_EQ(CConversions::to_uint(L"\t-2"), 4294967294u);
    // The negation wraps at 32 bits: 4294967296 - 4294967295 = 1.
    EXPECT_EQ(CConversions::to_ulong(L" -4294967295"), 1u);
    EXPECT_EQ(Outcome([] { CConversions::to_ulong(L"-1"); }), format);
}
