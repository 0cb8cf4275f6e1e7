/*
 * Turns text into numbers and back, throwing instead of returning a partial or clipped result. The
 * 32-bit integer readers and to_double share a fixed sequence: RequireText clears errno, the
 * platform conversion runs, then RequireConsumed and RequireInRange judge the end pointer and
 * errno. The narrower types call to_long or to_ulong and check their own range afterwards. The
 * 64-bit decimal readers parse digit by digit in ReadDecimal64 instead, and numbers become text
 * through Printed.
 */
#include "dtmframework/foundation/Conversions.h"

#include "dtmframework/foundation/StringUtilities.h"
#include "platform/win32/NumberText.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

const char* const emptyInput = "Input is empty";
const char* const invalidFormat = "Input format is not valid";
const char* const outOfRange = "Value is out of range";

void RequireText(const wchar_t* text)
{
    // The standard conversions set errno on overflow but do not reset it on success, so a stale
    // ERANGE would make RequireInRange reject a good number.
    errno = 0;
    if (!text || !*text)
        throw std::invalid_argument(emptyInput);
}

// Also catches text without any number: the conversion then sets the end pointer back to the
// start, which is not the terminator.
void RequireConsumed(const wchar_t* end)
{
    if (*end != L'\0')
        throw std::runtime_error(invalidFormat);
}

void RequireInRange()
{
    if (errno == ERANGE) {
        errno = 0;
        throw std::runtime_error(outOfRange);
    }
}

// The value of a hexadecimal digit, or -1.
int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// wcstol and its kind read through the end pointer only for a base they know.
void RequireBase(int base)
{
    if (base != 0 && (base < 2 || base > 36))
        throw std::runtime_error(invalidFormat);
}

// The decimal rule of the 64-bit readers: the magnitude of the digits after an optional sign, or a
// format error. negative is set for a leading "-", which only a signed reading accepts.
unsigned long long ReadDecimal64(const wchar_t* text, bool allowMinus, unsigned long long limit, bool& negative)
{
    RequireText(text);
    const std::wstring trimmed = CStringUtilities::Trim(_bstr_t(text)).wstr();
    if (trimmed.empty())
        throw std::invalid_argument(emptyInput);
    std::size_t at = 0;
    negative = false;
    if (trimmed[0] == L'-') {
        if (!allowMinus)
            throw std::runtime_error(invalidFormat);
        negative = true;
        ++at;
    } else if (trimmed[0] == L'+') {
        ++at;
    }
    if (at == trimmed.size())
        throw std::runtime_error(invalidFormat);
    unsigned long long magnitude = 0;
    for (; at < trimmed.size(); ++at) {
        const wchar_t c = trimmed[at];
        if (c < L'0' || c > L'9')
            throw std::runtime_error(invalidFormat);
        const unsigned digit = static_cast<unsigned>(c - L'0');
        // Tests before multiplying, so the product cannot wrap. With a limit of 255 and magnitude
        // 25, digit 5 passes (250 / 10 = 25) and digit 6 fails (249 / 10 = 24).
        if (magnitude > (limit - digit) / 10)
            throw std::runtime_error(invalidFormat);
        magnitude = magnitude * 10 + digit;
    }
    return magnitude;
}

_bstr_t Printed(const wchar_t* format, auto value)
{
    wchar_t buffer[32] = {};
    // 32 characters hold the longest result: %.18g needs up to 25, for a sign, 18 digits, a point
    // and an exponent such as e-308. The format must match the type of value.
    if (platform::SwPrintF(buffer, 32, format, value) < 0)
        return _bstr_t(L"");
    return _bstr_t(buffer);
}

} // namespace

LONG CConversions::to_long(const wchar_t* text, int base)
{
    RequireText(text);
    RequireBase(base);
    wchar_t* end = nullptr;
    const long long value = platform::WcsToLL(text, &end, base);
    RequireConsumed(end);
    RequireInRange();
    // 3000000000 fits the 64-bit conversion and raises no ERANGE, so the 32-bit limits need a
    // check of their own.
    if (value < INT32_MIN || value > INT32_MAX)
        throw std::runtime_error(outOfRange);
    return static_cast<LONG>(value);
}

int CConversions::to_int(const wchar_t* text, int base)
{
    return to_long(text, base);
}

ULONG CConversions::to_ulong(const wchar_t* text, int base)
{
    RequireText(text);
    if (text[0] == L'-')
        throw std::runtime_error(invalidFormat);
    RequireBase(base);
    wchar_t* end = nullptr;
    const unsigned long long value = platform::WcsToULL(text, &end, base);
    RequireConsumed(end);
    RequireInRange();
    // A sign after leading white space negates the 32-bit value, as a 32-bit conversion does.
    const wchar_t* first = text;
    while (platform::IsWSpace(*first))
        ++first;
    // Undoes the negation for the range check. " -1" arrives as 2^64 - 1; 0 - value gives 1, which
    // is in range, and the cast below keeps the low 32 bits, 0xFFFFFFFF. " -4294967296" has
    // magnitude 2^32 and is rejected.
    const unsigned long long magnitude = (*first == L'-') ? 0ULL - value : value;
    if (magnitude > UINT32_MAX)
        throw std::runtime_error(outOfRange);
    return static_cast<ULONG>(value);
}

UINT CConversions::to_uint(const wchar_t* text, int base)
{
    return to_ulong(text, base);
}

USHORT CConversions::to_ushort(const wchar_t* text, int base)
{
    const ULONG value = to_ulong(text, base);
    // Sees the value after any negation: " -1" comes back from to_ulong as 0xFFFFFFFF and is out
    // of range here.
    if (value >= 0x10000u)
        throw std::runtime_error(outOfRange);
    return static_cast<USHORT>(value);
}

BYTE CConversions::to_byte(const wchar_t* text, int base)
{
    const ULONG value = to_ulong(text, base);
    if (value >= 256u)
        throw std::runtime_error(outOfRange);
    return static_cast<BYTE>(value);
}

BYTE CConversions::to_byte(const _bstr_t& text, int base)
{
    if (text.length() == 0)
        throw std::invalid_argument(emptyInput);
    return to_byte(text.c_str(), base);
}

std::int8_t CConversions::to_char(const wchar_t* text, int base)
{
    const LONG value = to_long(text, base);
    if (value < INT8_MIN || value > INT8_MAX)
        throw std::runtime_error(outOfRange);
    return static_cast<std::int8_t>(value);
}

LONGLONG CConversions::to_int64(const wchar_t* text)
{
    bool negative = false;
    // The least value has one more in magnitude than the largest.
    const unsigned long long largest = static_cast<unsigned long long>(INT64_MAX);
    // The limit is 2^63 for either sign, so 9223372036854775808 without a minus gets through the
    // reader and is refused by the next check.
    const unsigned long long magnitude = ReadDecimal64(text, true, largest + 1, negative);
    if (!negative && magnitude > largest)
        throw std::runtime_error(invalidFormat);
    // 2^63 does not fit LONGLONG, so the least value is returned as a constant rather than by
    // negating a cast magnitude.
    if (negative)
        return magnitude == largest + 1 ? INT64_MIN : -static_cast<LONGLONG>(magnitude);
    return static_cast<LONGLONG>(magnitude);
}

ULONGLONG CConversions::to_uint64(const wchar_t* text)
{
    bool negative = false;
    return ReadDecimal64(text, false, UINT64_MAX, negative);
}

namespace {

// A decimal floating-point number: leading white space, an optional sign, digits with an optional
// decimal point (at least one digit), an optional exponent. The words "inf" and "nan" and
// hexadecimal numbers, which the standard conversion also reads, are no numbers here.
void RequireDecimalNumber(const wchar_t* text)
{
    const wchar_t* p = text;
    while (std::iswspace(*p))
        ++p;
    if (*p == L'+' || *p == L'-')
        ++p;
    bool digits = false;
    while (*p >= L'0' && *p <= L'9') {
        digits = true;
        ++p;
    }
    if (*p == L'.') {
        ++p;
        while (*p >= L'0' && *p <= L'9') {
            digits = true;
            ++p;
        }
    }
    // "5." and ".5" pass, "." does not. "0x10" passes this test with its 0, but the scan stops at
    // the x and RequireConsumed rejects it.
    if (!digits)
        throw std::runtime_error(invalidFormat);
    if (*p == L'e' || *p == L'E') {
        ++p;
        if (*p == L'+' || *p == L'-')
            ++p;
        if (!(*p >= L'0' && *p <= L'9'))
            throw std::runtime_error(invalidFormat);
        while (*p >= L'0' && *p <= L'9')
            ++p;
    }
    RequireConsumed(p);
}

} // namespace

double CConversions::to_double(const wchar_t* text)
{
    RequireText(text);
    RequireDecimalNumber(text);
    wchar_t* end = nullptr;
    const double value = platform::WcsToD(text, &end);
    RequireConsumed(end);
    // A subnormal result is a value like any other; an overflow, or an underflow to zero, is not.
    if (errno == ERANGE && value != 0.0 && std::isfinite(value))
        errno = 0;
    // 1e-310 passes, while 1e400 (infinite) and 1e-400 (zero) throw.
    RequireInRange();
    return value;
}

bool CConversions::to_bool(const _bstr_t& text)
{
    // The comparison is exact, so "TRUE" or " 1" throws.
    const std::wstring value = text.wstr();
    if (value.empty() || value == L"0" || value == L"false")
        return false;
    if (value == L"1" || value == L"true")
        return true;
    throw std::runtime_error(invalidFormat);
}

_bstr_t CConversions::to_string(bool value)
{
    return _bstr_t(value ? L"1" : L"0");
}

_bstr_t CConversions::to_string(long value)
{
    return Printed(L"%ld", value);
}

_bstr_t CConversions::to_string(unsigned long value)
{
    return Printed(L"%lu", value);
}

_bstr_t CConversions::to_string(int value)
{
    return Printed(L"%d", value);
}

_bstr_t CConversions::to_string(unsigned int value)
{
    return Printed(L"%u", value);
}

_bstr_t CConversions::to_string(unsigned char value)
{
    // Widened to int so that the byte prints as a number: 65 gives "65", not "A".
    return Printed(L"%d", static_cast<int>(value));
}

_bstr_t CConversions::to_string(double value)
{
    // 18 significant digits are more than the 17 a double needs to survive a round trip, so 0.1
    // appears as 0.100000000000000006.
    return Printed(L"%.18g", value);
}

_bstr_t CConversions::variant_bool_to_string(VARIANT_BOOL value)
{
    return _bstr_t(value == VARIANT_TRUE ? L"VARIANT_TRUE" : L"VARIANT_FALSE");
}

_bstr_t CConversions::to_hex_string(const unsigned char* data, ULONG length)
{
    // Null with length 0 is the one empty input let through; it gives an empty text.
    if ((!data && length != 0) || (data && length == 0))
        throw std::invalid_argument("Input values are inconsistent");
    static const wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring text;
    text.reserve(static_cast<std::size_t>(length) * 2);
    for (ULONG i = 0; i < length; ++i) {
        // High half first: 0x3F gives "3", then "F".
        text.push_back(digits[data[i] >> 4]);
        text.push_back(digits[data[i] & 0x0F]);
    }
    return _bstr_t(text);
}

BYTE* CConversions::to_byte_array(const _bstr_t& text, ULONG& length, bool removeBlanks)
{
    // Blanks go before the parity check, so with removeBlanks "1 F" counts as two characters and
    // gives 0x1F.
    const std::wstring value = (removeBlanks ? remove_blanks(text) : text).wstr();
    // Set ahead of the checks below, so a call that fails in them leaves length at 0.
    length = 0;
    if (value.empty())
        return nullptr;
    if (value.size() % 2 != 0)
        throw std::invalid_argument("Invalid argument at CConversions::to_byte_array");
    const std::size_t count = value.size() / 2;
    // Frees the array if a pair turns out invalid; release() hands it to the caller only once
    // every pair is converted.
    std::unique_ptr<BYTE[]> bytes(new BYTE[count]);
    for (std::size_t i = 0; i < count; ++i) {
        // Exactly two hexadecimal digits: no sign, no blank inside a pair.
        const int high = HexDigit(value[2 * i]);
        const int low = HexDigit(value[2 * i + 1]);
        if (high < 0 || low < 0)
            throw std::runtime_error(invalidFormat);
        bytes[i] = static_cast<BYTE>((high << 4) | low);
    }
    length = static_cast<ULONG>(count);
    return bytes.release();
}

_bstr_t CConversions::remove_blanks(const _bstr_t& text)
{
    std::wstring value = text.wstr();
    std::erase(value, L' ');
    return _bstr_t(value);
}

VARIANT_BOOL CConversions::ToVariantBool(bool value)
{
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

bool CConversions::IsVariantTrue(VARIANT_BOOL value)
{
    // A nonzero value other than -1 is not true here, unlike in a C++ condition, so 1 gives false.
    return value == VARIANT_TRUE;
}
