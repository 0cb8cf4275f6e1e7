/*
 * Implements the VARIANT life cycle, its conversions, a binary stream form and the two owning
 * wrappers, _variant_t and CComVariant. A conversion reads the source into a Number, which keeps
 * integers, currency and decimals exact, and NumberTo then range-checks and stores the target
 * type; text goes through ToText and FromText. Results are built in a local VARIANT and moved to
 * the destination last, so a failed conversion leaves the destination as it was. A destination
 * must hold an initialised VARIANT, since it is cleared before it is overwritten. The wrappers
 * share these functions and differ in reporting: _variant_t throws, CComVariant returns an HRESULT
 * or stores an error value.
 */
#include "platform/com/Variant.h"

#include "platform/com/ComError.h"
#include "platform/com/Stream.h"
#include "platform/com/Text.h"
#include "platform/win32/NumberText.h"
#include "platform/win32/StringFunctions.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace {

using Int128 = __int128;

// Types whose value is held without an object reference. VT_NULL is left out because it may not be
// the target of a by-reference value, while IsKnown adds it back for plain values.
bool IsScalar(VARTYPE vt)
{
    switch (vt) {
    case VT_EMPTY:
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_I8:
    case VT_UI8:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_DECIMAL:
    case VT_BOOL:
    case VT_ERROR:
    case VT_BSTR:
        return true;
    default:
        return false;
    }
}

// The gate in front of each use of the union: a type with VT_BYREF set, an array or VT_VARIANT
// itself fails here, so its payload is not interpreted.
bool IsKnown(VARTYPE vt)
{
    return IsScalar(vt) || vt == VT_NULL || vt == VT_DISPATCH || vt == VT_UNKNOWN;
}

// The types that a by-reference value may point at.
bool IsByRefBase(VARTYPE vt)
{
    return IsScalar(vt) || vt == VT_DISPATCH || vt == VT_UNKNOWN || vt == VT_VARIANT;
}

// VT_BOOL counts as an integer and converts as -1 or 0. VT_ERROR does not, although IntegerRange
// and IntegerOf serve it too; this keeps error codes out of numeric conversions.
bool IsInteger(VARTYPE vt)
{
    switch (vt) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_I8:
    case VT_UI8:
    case VT_BOOL:
        return true;
    default:
        return false;
    }
}

// Inclusive range of an integer type.
void IntegerRange(VARTYPE vt, Int128& low, Int128& high)
{
    switch (vt) {
    case VT_I1:
        low = -128, high = 127;
        break;
    case VT_UI1:
        low = 0, high = 255;
        break;
    case VT_I2:
        low = -32768, high = 32767;
        break;
    case VT_UI2:
        low = 0, high = 65535;
        break;
    case VT_I4:
    case VT_INT:
    case VT_ERROR:
        low = std::numeric_limits<std::int32_t>::min(), high = std::numeric_limits<std::int32_t>::max();
        break;
    case VT_UI4:
    case VT_UINT:
        low = 0, high = std::numeric_limits<std::uint32_t>::max();
        break;
    case VT_I8:
        low = std::numeric_limits<std::int64_t>::min(), high = std::numeric_limits<std::int64_t>::max();
        break;
    default: // VT_UI8
        low = 0, high = std::numeric_limits<std::uint64_t>::max();
        break;
    }
}

// 128 bits hold the signed and the unsigned 64-bit range at once, so later comparisons need no
// care about signedness. A type outside the list yields 0.
Int128 IntegerOf(const VARIANT& v)
{
    switch (v.vt) {
    case VT_I1:
        return v.cVal;
    case VT_UI1:
        return v.bVal;
    case VT_I2:
        return v.iVal;
    case VT_UI2:
        return v.uiVal;
    case VT_I4:
        return v.lVal;
    case VT_INT:
        return v.intVal;
    case VT_ERROR:
        return v.scode;
    case VT_UI4:
        return v.ulVal;
    case VT_UINT:
        return v.uintVal;
    case VT_I8:
        return v.llVal;
    case VT_UI8:
        return v.ullVal;
    case VT_BOOL:
        return v.boolVal;
    default:
        return 0;
    }
}

// --- decimals: a signed magnitude below 2^96 with a scale of 0 to 28 ---

constexpr int kMaxDecimalScale = 28;
// Exclusive bound: the largest magnitude is 2^96 - 1, which fills Hi32 and Lo64 completely.
constexpr Int128 kDecimalLimit = Int128(1) << 96;

// Gives 1 for n of zero or less. Int128 holds powers up to 10^38, well above the scale limit of
// 28.
Int128 PowerOfTen(int n)
{
    Int128 power = 1;
    while (n-- > 0)
        power *= 10;
    return power;
}

Int128 DecimalMantissa(const DECIMAL& d)
{
    const Int128 magnitude = (Int128(d.Hi32) << 64) | d.Lo64;
    return (d.sign & DECIMAL_NEG) ? -magnitude : magnitude;
}

// The caller guarantees a magnitude below kDecimalLimit and a scale of 0 to 28; higher bits would
// be cut off without notice. Zero is stored with a positive sign.
void SetDecimal(VARIANT& v, Int128 mantissa, int scale)
{
    const Int128 magnitude = mantissa < 0 ? -mantissa : mantissa;
    v.decVal.scale = static_cast<BYTE>(scale);
    v.decVal.sign = mantissa < 0 ? DECIMAL_NEG : 0;
    v.decVal.Hi32 = static_cast<ULONG>(magnitude >> 64);
    v.decVal.Lo64 = static_cast<ULONGLONG>(magnitude);
    v.vt = VT_DECIMAL;
}

// The value without trailing fraction zeros, so that equal values compare equal.
std::pair<Int128, int> NormalDecimal(const DECIMAL& d)
{
    Int128 mantissa = DecimalMantissa(d);
    int scale = d.scale;
    // 1.50 arrives as 150 with scale 2 and leaves as 15 with scale 1. Zero ends with scale 0
    // whatever it started with, and an integer such as 100 with scale 0 keeps its zeros.
    while (scale > 0 && mantissa % 10 == 0) {
        mantissa /= 10;
        --scale;
    }
    return {mantissa, mantissa == 0 ? 0 : scale};
}

// value / 10^drop, rounded half to even.
Int128 DivideRounded(Int128 value, int drop)
{
    if (drop <= 0)
        return value;
    const Int128 divisor = PowerOfTen(drop);
    Int128 q = value / divisor;
    const Int128 r = value % divisor;
    // The doubled remainder is compared with the divisor to find ties without fractions. With drop
    // 4, 25000 gives q = 2 and a tie, and stays 2 because it is even; 35000 gives 3 and becomes 4.
    // Negative values step away from zero, so -35000 becomes -4.
    const Int128 twice = (r < 0 ? -r : r) * 2;
    if (twice > divisor || (twice == divisor && q % 2 != 0))
        q += r < 0 ? -1 : 1;
    return q;
}

// Narrows without a check, so callers run IntegerRange first.
void SetInteger(VARIANT& v, VARTYPE vt, Int128 value)
{
    v.vt = vt;
    // Clears the full 8-byte slot, so that no old bytes remain beside a narrower member.
    v.llVal = 0;
    switch (vt) {
    case VT_I1:
        v.cVal = static_cast<CHAR>(value);
        break;
    case VT_UI1:
        v.bVal = static_cast<BYTE>(value);
        break;
    case VT_I2:
        v.iVal = static_cast<SHORT>(value);
        break;
    case VT_UI2:
        v.uiVal = static_cast<USHORT>(value);
        break;
    case VT_I4:
        v.lVal = static_cast<LONG>(value);
        break;
    case VT_INT:
        v.intVal = static_cast<INT>(value);
        break;
    case VT_ERROR:
        v.scode = static_cast<SCODE>(value);
        break;
    case VT_UI4:
        v.ulVal = static_cast<ULONG>(value);
        break;
    case VT_UINT:
        v.uintVal = static_cast<UINT>(value);
        break;
    case VT_I8:
        v.llVal = static_cast<LONGLONG>(value);
        break;
    case VT_UI8:
        v.ullVal = static_cast<ULONGLONG>(value);
        break;
    case VT_BOOL:
        v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    default:
        break;
    }
}

// A numeric value on its way between two types.
struct Number {
    // At most one of isInteger, isCurrency and isDecimal is set; with none set, the value is in
    // real alone. Currency and fractional decimals fill real as well, as an approximation for
    // floating targets, while exact targets read the scaled integers.
    bool isInteger = true;
    Int128 integer = 0;
    double real = 0;
    bool isCurrency = false;
    LONGLONG currency = 0; // scaled by 10000
    bool isDecimal = false;
    Int128 decimal = 0; // scaled by 10^scale
    int scale = 0;
};

// Expects a plain value of a known numeric type, as VariantChangeType ensures by its earlier
// branches.
Number NumberOf(const VARIANT& v)
{
    Number n;
    if (v.vt == VT_R4) {
        n.isInteger = false;
        n.real = v.fltVal;
    } else if (v.vt == VT_R8 || v.vt == VT_DATE) {
        n.isInteger = false;
        n.real = v.vt == VT_R8 ? v.dblVal : v.date;
    } else if (v.vt == VT_CY) {
        n.isInteger = false;
        n.isCurrency = true;
        n.currency = v.cyVal.int64;
        n.real = static_cast<double>(v.cyVal.int64) / 10000.0;
    } else if (v.vt == VT_DECIMAL) {
        n.integer = DecimalMantissa(v.decVal);
        // A decimal with scale 0 is an ordinary integer, up to 96 bits wide, and takes the integer
        // path. 1.25 becomes decimal = 125, scale = 2 and real = 1.25.
        if (v.decVal.scale != 0) {
            n.isInteger = false;
            n.isDecimal = true;
            n.decimal = n.integer;
            n.scale = v.decVal.scale;
            n.real = static_cast<double>(static_cast<long double>(n.decimal) /
                                         static_cast<long double>(PowerOfTen(n.scale)));
        }
    } else {
        n.integer = IntegerOf(v);
    }
    return n;
}

// Rounds half to even and range-checks for an integer type.
HRESULT ToInteger(const Number& n, VARTYPE vt, Int128& out)
{
    Int128 value = 0;
    // The exact forms are tried before real, so a currency or decimal tie is judged on its true
    // digits and not on a rounded double.
    if (n.isCurrency) {
        value = DivideRounded(n.currency, 4);
    } else if (n.isDecimal) {
        value = DivideRounded(n.decimal, n.scale);
    } else if (n.isInteger) {
        value = n.integer;
    } else {
        // Lies just above the largest unsigned 64-bit value, about 1.845e19. It keeps the cast to
        // Int128 defined, and the exact bounds of the target are checked afterwards. NaN and
        // infinity stop here too.
        if (!std::isfinite(n.real) || std::fabs(n.real) > 1.9e19)
            return DISP_E_OVERFLOW;
        value = static_cast<Int128>(std::nearbyint(n.real));
    }
    if (vt == VT_BOOL) {
        // A real or decimal 0.4 rounds to 0 but still counts as true, because its real part is not
        // zero. Currency goes by its rounded amount.
        out = (value != 0 || (!n.isInteger && !n.isCurrency && n.real != 0)) ? -1 : 0;
        return S_OK;
    }
    Int128 low = 0, high = 0;
    IntegerRange(vt, low, high);
    if (value < low || value > high)
        return DISP_E_OVERFLOW;
    out = value;
    return S_OK;
}

// Declared ahead because NumberTo needs it, while its body depends on the decimal text parser
// further down.
HRESULT RealToDecimal(double real, VARIANT& out);

// Writes the payload and vt of out on success and releases nothing, so out must not own a string
// or an object. VT_ERROR and other non-numeric targets end in DISP_E_TYPEMISMATCH.
HRESULT NumberTo(const Number& n, VARTYPE vt, VARIANT& out)
{
    if (IsInteger(vt)) {
        Int128 value = 0;
        const HRESULT hr = ToInteger(n, vt, value);
        if (FAILED(hr))
            return hr;
        SetInteger(out, vt, value);
        return S_OK;
    }
    const double real = n.isInteger ? static_cast<double>(n.integer) : n.real;
    out.llVal = 0;
    switch (vt) {
    case VT_R4:
        if (std::isfinite(real) && std::fabs(real) > std::numeric_limits<float>::max()) {
            // Above the largest float but below the midpoint to the next power of two it rounds to the
            // largest float, as the shortest text of the largest float does ("3.4028235e+38").
            if (std::fabs(real) >= 0x1.ffffffp+127)
                return DISP_E_OVERFLOW;
            out.vt = VT_R4;
            out.fltVal = real > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
            return S_OK;
        }
        out.vt = VT_R4;
        out.fltVal = static_cast<float>(real);
        return S_OK;
    case VT_R8:
        out.vt = VT_R8;
        out.dblVal = real;
        return S_OK;
    case VT_DATE:
        // The bounds match DateToText: from the first day of year 100 up to, but not including,
        // the first day of year 10000. NaN and infinity fail as well.
        if (!std::isfinite(real) || real < -657434.0 || real >= 2958466.0)
            return DISP_E_OVERFLOW;
        out.vt = VT_DATE;
        out.date = real;
        return S_OK;
    case VT_CY: {
        Int128 scaled = 0;
        if (n.isCurrency) {
            scaled = n.currency;
        } else if (n.isDecimal) {
            // Currency has four fraction digits. 123.45 is 12345 with scale 2 and is multiplied by
            // 100 to give 1234500; a scale above 4 is divided with rounding instead.
            scaled = n.scale <= 4 ? n.decimal * PowerOfTen(4 - n.scale) : DivideRounded(n.decimal, n.scale - 4);
        } else if (n.isInteger) {
            scaled = n.integer * 10000;
        } else {
            // Slightly above the currency limit of about 9.22e14, so the scaled value fits Int128
            // comfortably; the exact 64-bit test follows below.
            if (!std::isfinite(real) || std::fabs(real) > 9.3e14)
                return DISP_E_OVERFLOW;
            scaled = static_cast<Int128>(std::nearbyint(real * 10000.0));
        }
        if (scaled < std::numeric_limits<std::int64_t>::min() || scaled > std::numeric_limits<std::int64_t>::max())
            return DISP_E_OVERFLOW;
        out.vt = VT_CY;
        out.cyVal.int64 = static_cast<LONGLONG>(scaled);
        return S_OK;
    }
    case VT_DECIMAL: {
        Int128 mantissa = 0;
        int scale = 0;
        if (n.isCurrency) {
            // The raw amount is reused with scale 4, so currency 1.25 becomes 12500 with scale 4,
            // and its decimal text reads 1.2500.
            mantissa = n.currency;
            scale = 4;
        } else if (n.isDecimal) {
            mantissa = n.decimal;
            scale = n.scale;
        } else if (n.isInteger) {
            mantissa = n.integer;
        } else {
            return RealToDecimal(real, out);
        }
        // An integer or decimal source is taken over digit for digit or refused; nothing is
        // rounded to make it fit.
        if (mantissa >= kDecimalLimit || mantissa <= -kDecimalLimit)
            return DISP_E_OVERFLOW;
        SetDecimal(out, mantissa, scale);
        return S_OK;
    }
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// --- dates: days since 1899-12-30, the fraction the time of day ---

LONGLONG DaysFromCivil(LONGLONG y, unsigned m, unsigned d)
{
    // Counts days from 1970-01-01 in the proleptic Gregorian calendar. January and February are
    // moved to the end of the previous year, so the leap day comes last and the month lengths
    // follow one formula.
    y -= m <= 2;
    // An era is 400 years or 146097 days, after which the calendar repeats. The subtraction for
    // negative years makes the division round down, which keeps yoe within 0 to 399.
    const LONGLONG era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1899-12-30, era is 4, yoe 299, doy 304 and doe 109511, which gives 584388 + 109511 -
    // 719468 = -25569.
    return era * 146097 + static_cast<LONGLONG>(doe) - 719468;
}

// Inverse of DaysFromCivil, in the same March-based years; the last line moves January and
// February back into the following calendar year.
void CivilFromDays(LONGLONG z, LONGLONG& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const LONGLONG era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<LONGLONG>(yoe) + era * 400 + (m <= 2);
}

// Equals -25569. Subtracting it turns a count from 1970 into an automation date, and adding it
// goes back.
const LONGLONG dateEpoch = DaysFromCivil(1899, 12, 30);

HRESULT DateToText(DATE date, std::wstring& text)
{
    if (!std::isfinite(date) || date < -657434.0 || date >= 2958466.0)
        return DISP_E_OVERFLOW;
    // The whole part names the day and the size of the fraction gives the time, also before the
    // epoch: -1.25 is day -1 at 06:00, which is 1899-12-29 06:00:00.
    LONGLONG days = static_cast<LONGLONG>(std::trunc(date));
    LONGLONG seconds = std::llround(std::fabs(date - static_cast<double>(days)) * 86400.0);
    // Rounding to whole seconds can reach a full day. It is carried into the date, as the text
    // would otherwise show 24:00:00.
    if (seconds >= 86400) {
        seconds -= 86400;
        days += 1;
    }
    LONGLONG y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(days + dateEpoch, y, m, d);
    wchar_t buffer[48];
    // Midnight prints the date alone, which ParseDate reads back to the same value. 2.75 prints as
    // 1900-01-01 18:00:00.
    if (seconds == 0)
        platform::SwPrintF(buffer, 48, L"%04lld-%02u-%02u", static_cast<long long>(y), m, d);
    else
        platform::SwPrintF(buffer, 48, L"%04lld-%02u-%02u %02lld:%02lld:%02lld", static_cast<long long>(y), m, d,
                           static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                           static_cast<long long>(seconds % 60));
    text = buffer;
    return S_OK;
}

// Reads exactly count digits at text[pos].
bool Digits(const std::wstring& text, std::size_t& pos, std::size_t count, unsigned& value)
{
    // On failure pos stays at the offending character and value holds a partial number, so a
    // caller gives up at once.
    value = 0;
    for (std::size_t i = 0; i < count; ++i, ++pos) {
        if (pos >= text.size() || text[pos] < L'0' || text[pos] > L'9')
            return false;
        value = value * 10 + static_cast<unsigned>(text[pos] - L'0');
    }
    return true;
}

// Moves pos on a match alone, which lets ParseDate use it to test for an optional part.
bool Expect(const std::wstring& text, std::size_t& pos, wchar_t c)
{
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS]" or "HH:MM[:SS]".
std::optional<DATE> ParseDate(const std::wstring& text)
{
    std::size_t pos = 0;
    // The defaults are the epoch day, so a time without a date lies on day 0.
    unsigned year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
    bool hasDate = false;
    // A time has at most 8 characters, so the length and the dash at index 4 separate the two
    // forms. The length also covers the index.
    if (text.size() >= 10 && text[4] == L'-') {
        if (!Digits(text, pos, 4, year) || !Expect(text, pos, L'-') || !Digits(text, pos, 2, month) ||
            !Expect(text, pos, L'-') || !Digits(text, pos, 2, day))
            return std::nullopt;
        // Years below 100 lie under the lowest date that DateToText and NumberTo accept.
        if (year < 100 || month < 1 || month > 12 || day < 1)
            return std::nullopt;
        static const unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        if (day > lengths[month - 1] + (month == 2 && leap ? 1u : 0u))
            return std::nullopt;
        hasDate = true;
        if (pos == text.size())
            return static_cast<DATE>(DaysFromCivil(year, month, day) - dateEpoch);
        if (!Expect(text, pos, L' '))
            return std::nullopt;
    }
    if (!Digits(text, pos, 2, hour) || !Expect(text, pos, L':') || !Digits(text, pos, 2, minute))
        return std::nullopt;
    // Seconds are optional, but once the second colon is there, two digits have to follow.
    if (Expect(text, pos, L':') && !Digits(text, pos, 2, second))
        return std::nullopt;
    if (pos != text.size() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const LONGLONG days = hasDate ? DaysFromCivil(year, month, day) - dateEpoch : 0;
    const double fraction = static_cast<double>(hour * 3600 + minute * 60 + second) / 86400.0;
    // The time moves away from zero, mirroring DateToText: 1899-12-29 06:00 has days = -1 and
    // fraction = 0.25, giving -1.25.
    return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

// --- text forms ---

std::wstring Trimmed(const wchar_t* text, std::size_t length)
{
    std::size_t begin = 0, end = length;
    while (begin < end && (text[begin] == L' ' || text[begin] == L'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == L' ' || text[end - 1] == L'\t'))
        --end;
    return std::wstring(text + begin, end - begin);
}

// The text in ASCII, or nothing when it holds another character.
std::optional<std::string> Ascii(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        // A zero character is refused too, so the result has no embedded terminator and its
        // c_str() covers the full text.
        if (c <= 0 || c > 0x7F)
            return std::nullopt;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

std::optional<double> ParseReal(const std::string& text)
{
    std::string_view view(text);
    // std::from_chars does not accept a leading plus sign, so it is skipped here.
    if (!view.empty() && view.front() == '+')
        view.remove_prefix(1);
    if (view.empty())
        return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(view.data(), view.data() + view.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        return std::numeric_limits<double>::infinity();
    // The number has to use up the whole text; 12abc gives nothing rather than 12.
    if (result.ec != std::errc() || result.ptr != view.data() + view.size())
        return std::nullopt;
    return value;
}

// Sign and decimal digits only; nothing when the text has another form.
std::optional<Int128> ParseInteger(const std::string& text, bool& overflow)
{
    overflow = false;
    std::size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    if (pos == text.size())
        return std::nullopt;
    Int128 value = 0;
    for (; pos < text.size(); ++pos) {
        if (text[pos] < '0' || text[pos] > '9')
            return std::nullopt;
        // Growth stops at 2^100, before Int128 could overflow, but the scan goes on. A later
        // letter or point still returns nothing, so the caller can try the text as a real number.
        // A value that large also lies beyond the integer types.
        if (value < (Int128(1) << 100))
            value = value * 10 + (text[pos] - '0');
        else
            overflow = true;
    }
    return negative ? -value : value;
}

// Splits a decimal text (sign, digits, at most one point, at least one digit) into its parts;
// the whole part without leading zeros.
bool SplitDecimal(const std::string& text, bool& negative, std::string& whole, std::string& fraction)
{
    // Digits are appended to whole and fraction, which must be empty on entry. The text -007.50
    // gives negative, whole 7 and fraction 50.
    std::size_t pos = 0;
    negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    bool dot = false;
    bool any = false;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '.' && !dot) {
            dot = true;
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        any = true;
        (dot ? fraction : whole) += c;
    }
    // For 000 the search finds nothing and returns npos, which erases the entire part; an empty
    // whole then counts as zero.
    whole.erase(0, whole.find_first_not_of('0'));
    return any;
}

// The kept digits, rounded half to even by the digits dropped after them.
Int128 RoundByDropped(Int128 kept, const std::string& dropped)
{
    if (dropped.empty())
        return kept;
    // kept is a magnitude without a sign. Kept 12 with 50 dropped is a tie and stays 12; with 501
    // dropped it becomes 13; kept 13 with 5 dropped becomes 14.
    const int first = dropped[0] - '0';
    const bool sticky = dropped.find_first_not_of('0', 1) != std::string::npos;
    return first > 5 || (first == 5 && (sticky || kept % 2 != 0)) ? kept + 1 : kept;
}

// The value of decimal digits; at least 2^100 for any value that large.
Int128 DigitsValue(const std::string& digits)
{
    // Reading stops once 2^100 is reached, so the result is then no longer the exact value, just
    // large enough to fail the 96-bit limit. No digits give 0.
    Int128 value = 0;
    for (std::size_t i = 0; i < digits.size() && value < (Int128(1) << 100); ++i)
        value = value * 10 + (digits[i] - '0');
    return value;
}

// A decimal text scaled by 10000, rounded half to even past four fraction digits.
std::optional<Int128> ParseCurrency(const std::string& text, bool& overflow)
{
    overflow = false;
    bool negative = false;
    std::string whole, fraction;
    if (!SplitDecimal(text, negative, whole, fraction))
        return std::nullopt;
    // Up to 25 whole digits plus 4 fraction digits stay below 2^100, so DigitsValue is exact
    // below. The returned 0 is a filler, as the caller looks at overflow.
    if (whole.size() > 25) {
        overflow = true;
        return Int128(0);
    }
    // Pads to four digits, so 1.5 becomes 15000. In 1.23455 the kept digits are 12345 and the
    // dropped 5 is a tie on an odd number, giving 12346.
    if (fraction.size() < 4)
        fraction.resize(4, '0');
    const Int128 value = RoundByDropped(DigitsValue(whole + fraction.substr(0, 4)), fraction.substr(4));
    return negative ? -value : value;
}

// A decimal text: sign, digits and at most one point. Fraction digits beyond 28, or beyond what
// fits in 96 bits, are rounded half to even. Nothing when the text has another form; overflow
// is set when the whole part does not fit.
std::optional<std::pair<Int128, int>> ParseDecimal(const std::string& text, bool& overflow)
{
    overflow = false;
    bool negative = false;
    std::string whole, fraction;
    if (!SplitDecimal(text, negative, whole, fraction))
        return std::nullopt;
    // 2^96 has 29 digits, so a longer whole part cannot fit at any scale.
    if (whole.size() <= 29) {
        // Tries the most fraction digits first and gives up one at a time until the mantissa fits.
        // Each attempt rounds the original digits, which avoids rounding twice. For
        // 79228162514264337593543950335.4, scale 1 is too large, while scale 0 drops the 4 and
        // fits exactly at 2^96 - 1.
        for (int scale = static_cast<int>(std::min<std::size_t>(fraction.size(), kMaxDecimalScale)); scale >= 0;
             --scale) {
            const Int128 kept = RoundByDropped(DigitsValue(whole + fraction.substr(0, static_cast<std::size_t>(scale))),
                                               fraction.substr(static_cast<std::size_t>(scale)));
            if (kept < kDecimalLimit)
                return std::pair<Int128, int>(negative ? -kept : kept, scale);
        }
    }
    overflow = true;
    return std::nullopt;
}

HRESULT RealToDecimal(double real, VARIANT& out)
{
    if (!std::isfinite(real))
        return DISP_E_OVERFLOW;
    // Fixed form without an exponent, as ParseDecimal accepts none. The largest double needs 309
    // digits and the smallest ones fewer than 400 characters.
    char buffer[400];
    // Without a precision, the shortest digits that read back to the same double are written, so
    // 0.1 becomes mantissa 1 with scale 1 and not its long binary expansion.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), real, std::chars_format::fixed);
    if (result.ec != std::errc())
        return DISP_E_OVERFLOW;
    bool overflow = false;
    const auto decimal = ParseDecimal(std::string(buffer, result.ptr), overflow);
    if (!decimal)
        return DISP_E_OVERFLOW;
    SetDecimal(out, decimal->first, decimal->second);
    return S_OK;
}

std::wstring IntegerText(Int128 value)
{
    const bool negative = value < 0;
    // Adding 1 before the negation keeps the most negative value from overflowing; the missing 1
    // is added back in the unsigned type.
    unsigned __int128 magnitude = negative ? static_cast<unsigned __int128>(-(value + 1)) + 1 : value;
    std::wstring digits;
    do {
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude);
    return negative ? L"-" + digits : digits;
}

template <class T> std::wstring RealText(T value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::wstring(buffer, result.ptr);
}

std::wstring DecimalText(const DECIMAL& d)
{
    const Int128 magnitude = (Int128(d.Hi32) << 64) | d.Lo64;
    std::wstring digits = IntegerText(magnitude);
    if (d.scale > 0) {
        // Pads so that at least one digit stands before the point. Magnitude 5 with scale 3
        // becomes 0005 and then 0.005. Trailing zeros are kept: 150 with scale 2 is 1.50.
        if (digits.size() <= d.scale)
            digits.insert(0, d.scale + 1 - digits.size(), L'0');
        digits.insert(digits.size() - d.scale, 1, L'.');
    }
    return (d.sign & DECIMAL_NEG) && magnitude != 0 ? L"-" + digits : digits;
}

std::wstring CurrencyText(LONGLONG scaled)
{
    const bool negative = scaled < 0;
    // The lowest 64-bit amount has no positive counterpart, so the magnitude is formed in the
    // unsigned type as in IntegerText.
    const unsigned long long magnitude =
        negative ? static_cast<unsigned long long>(-(scaled + 1)) + 1 : static_cast<unsigned long long>(scaled);
    // The sign comes from the amount itself, because a whole part of 0, as in -0.5, could not
    // carry it.
    std::wstring text = (negative ? L"-" : L"") + IntegerText(static_cast<Int128>(magnitude / 10000));
    unsigned fraction = static_cast<unsigned>(magnitude % 10000);
    if (fraction) {
        wchar_t buffer[8];
        platform::SwPrintF(buffer, 8, L".%04u", fraction);
        std::wstring part = buffer;
        // Ends before the point, since fraction is not zero. An amount of 12500 gives .2500,
        // shortened to .25, and the text 1.25.
        while (part.back() == L'0')
            part.pop_back();
        text += part;
    }
    return text;
}

HRESULT ToText(const VARIANT& v, USHORT flags, std::wstring& text)
{
    // VT_BSTR has no case because VariantChangeType copies equal types before it comes here.
    // VT_NULL and objects have no text and report a type mismatch.
    switch (v.vt) {
    case VT_EMPTY:
        text.clear();
        return S_OK;
    case VT_BOOL:
        if (flags & VARIANT_ALPHABOOL)
            text = v.boolVal ? L"True" : L"False";
        else
            text = v.boolVal ? L"-1" : L"0";
        return S_OK;
    case VT_R4:
        text = RealText(v.fltVal);
        return S_OK;
    case VT_R8:
        text = RealText(v.dblVal);
        return S_OK;
    case VT_CY:
        text = CurrencyText(v.cyVal.int64);
        return S_OK;
    case VT_DATE:
        return DateToText(v.date, text);
    case VT_DECIMAL:
        text = DecimalText(v.decVal);
        return S_OK;
    default:
        if (IsInteger(v.vt) || v.vt == VT_ERROR) {
            text = IntegerText(IntegerOf(v));
            return S_OK;
        }
        return IsKnown(v.vt) ? DISP_E_TYPEMISMATCH : DISP_E_BADVARTYPE;
    }
}

// Tries the exact parser of the target type first and falls back to a real number when the text
// has another form. Thus 1e3 still becomes currency or a decimal, and 12.5 becomes the integer 12
// by half-to-even rounding. Empty text matches no number and is a type mismatch, except for the
// target VT_EMPTY.
HRESULT FromText(const wchar_t* chars, std::size_t length, VARTYPE vt, VARIANT& out)
{
    const std::wstring text = Trimmed(chars, length);
    if (vt == VT_EMPTY) {
        out.vt = VT_EMPTY;
        out.llVal = 0;
        return S_OK;
    }
    // Text that is no date may still be a day count: 2.5 falls through and becomes the date value
    // 2.5.
    if (vt == VT_DATE) {
        if (const auto date = ParseDate(text)) {
            out.vt = VT_DATE;
            out.llVal = 0;
            out.date = *date;
            return S_OK;
        }
    }
    const auto ascii = Ascii(text);
    if (!ascii)
        return DISP_E_TYPEMISMATCH;
    // Other words fail below, while numeric text is converted by its value, so 2 becomes true.
    if (vt == VT_BOOL) {
        if (_stricmp(ascii->c_str(), "true") == 0 || _stricmp(ascii->c_str(), "false") == 0) {
            out.vt = VT_BOOL;
            out.llVal = 0;
            out.boolVal = _stricmp(ascii->c_str(), "true") == 0 ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        }
    }
    Number n;
    bool overflow = false;
    if (vt == VT_DECIMAL) {
        if (const auto decimal = ParseDecimal(*ascii, overflow)) {
            SetDecimal(out, decimal->first, decimal->second);
            return S_OK;
        }
        // The text was a proper decimal that is too large. Stopping here keeps the real-number
        // path from trying it again.
        if (overflow)
            return DISP_E_OVERFLOW;
    }
    if (vt == VT_CY) {
        if (const auto scaled = ParseCurrency(*ascii, overflow)) {
            if (overflow || *scaled < std::numeric_limits<std::int64_t>::min() ||
                *scaled > std::numeric_limits<std::int64_t>::max())
                return DISP_E_OVERFLOW;
            n.isInteger = false;
            n.isCurrency = true;
            n.currency = static_cast<LONGLONG>(*scaled);
            return NumberTo(n, vt, out);
        }
    }
    if (IsInteger(vt) || vt == VT_ERROR) {
        if (const auto integer = ParseInteger(*ascii, overflow)) {
            if (overflow)
                return DISP_E_OVERFLOW;
            n.integer = *integer;
            // NumberTo refuses VT_ERROR, so text for an error code is range-checked and stored
            // here. It must be a plain integer; other forms fail below without the real-number
            // fallback.
            if (vt == VT_ERROR) {
                Int128 low = 0, high = 0;
                IntegerRange(VT_ERROR, low, high);
                if (n.integer < low || n.integer > high)
                    return DISP_E_OVERFLOW;
                SetInteger(out, VT_ERROR, n.integer);
                return S_OK;
            }
            return NumberTo(n, vt, out);
        }
        if (vt == VT_ERROR)
            return DISP_E_TYPEMISMATCH;
    }
    const auto real = ParseReal(*ascii);
    if (!real)
        return DISP_E_TYPEMISMATCH;
    n.isInteger = false;
    n.real = *real;
    // The floating targets may hold infinity; for the others it is out of range.
    if (std::isinf(*real) && vt != VT_R8 && vt != VT_R4)
        return DISP_E_OVERFLOW;
    return NumberTo(n, vt, out);
}

// The length is passed along, so embedded zero characters survive. Returns null when the
// allocation fails; an empty text gives an empty string, not null.
BSTR AllocText(const std::wstring& text)
{
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

} // namespace

void VariantInit(VARIANTARG* v)
{
    if (!v)
        return;
    // Overwrites without releasing, so a variant that owns something has to go through
    // VariantClear first.
    std::memset(v, 0, sizeof(*v));
    v->vt = VT_EMPTY;
}

// Gives a borrowed view: strings and object pointers are copied as bare pointers without a new
// reference. The caller must not clear value and may use it just as long as the original lives.
HRESULT VariantDereference(const VARIANTARG& v, VARIANT& value)
{
    if (!(v.vt & VT_BYREF)) {
        value = v;
        return S_OK;
    }
    const VARTYPE base = static_cast<VARTYPE>(v.vt & ~VT_BYREF);
    if (!IsByRefBase(base))
        return DISP_E_BADVARTYPE;
    if (!v.byref)
        return E_POINTER;
    VariantInit(&value);
    if (base == VT_VARIANT) {
        // One level of indirection is followed; a reference to a variant that is itself a
        // reference is refused.
        if (v.pvarVal->vt & VT_BYREF)
            return DISP_E_BADVARTYPE;
        value = *v.pvarVal;
        return S_OK;
    }
    value.vt = base;
    switch (base) {
    case VT_I1:
    case VT_UI1:
        // Types of equal size share a case, since the bits are copied and the type in vt decides
        // how they are read.
        value.bVal = *static_cast<const BYTE*>(v.byref);
        break;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        value.iVal = *static_cast<const SHORT*>(v.byref);
        break;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR:
        value.lVal = *static_cast<const LONG*>(v.byref);
        break;
    case VT_R4:
        value.fltVal = *static_cast<const float*>(v.byref);
        break;
    case VT_DECIMAL:
        std::memcpy(&value.decVal, v.byref, sizeof(DECIMAL));
        // In the standard VARIANT layout a DECIMAL overlaps vt with its reserved word, so the copy
        // above overwrites the type and it has to be set again.
        value.vt = VT_DECIMAL;
        break;
    case VT_BSTR:
        value.bstrVal = *v.pbstrVal;
        break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
        value.punkVal = *v.ppunkVal;
        break;
    default: // the 8-byte types
        std::memcpy(&value.llVal, v.byref, sizeof(LONGLONG));
        break;
    }
    return S_OK;
}

HRESULT VariantClear(VARIANTARG* v)
{
    if (!v)
        return E_INVALIDARG;
    // A reference does not own what it points at, so it is reset and the target stays untouched.
    if (v->vt & VT_BYREF) {
        if (!IsByRefBase(static_cast<VARTYPE>(v->vt & ~VT_BYREF)))
            return DISP_E_BADVARTYPE;
        VariantInit(v);
        return S_OK;
    }
    // An unrecognised type is left as it is, since there is no telling what it owns. This is also
    // what happens to an uninitialised variant with a stray type.
    if (!IsKnown(v->vt))
        return DISP_E_BADVARTYPE;
    if (v->vt == VT_BSTR)
        SysFreeString(v->bstrVal);
    else if ((v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) && v->punkVal)
        v->punkVal->Release();
    VariantInit(v);
    return S_OK;
}

// Duplicates strings and adds object references, so dest owns its value independently. Copying
// onto itself is a no-op and avoids clearing the source.
HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* source)
{
    if (!dest || !source)
        return E_INVALIDARG;
    if (dest == source)
        return S_OK;
    // The copy points at the same target, which must outlive both variants. The source is read
    // before dest is cleared, as the clear may release what holds it.
    if ((source->vt & VT_BYREF) && IsByRefBase(static_cast<VARTYPE>(source->vt & ~VT_BYREF))) {
        const VARIANT reference = *source;
        const HRESULT cleared = VariantClear(dest);
        if (FAILED(cleared))
            return cleared;
        *dest = reference;
        return S_OK;
    }
    if (!IsKnown(source->vt))
        return DISP_E_BADVARTYPE;
    // The duplicate is complete before dest is touched, so running out of memory leaves dest with
    // its old value.
    VARIANT copy = *source;
    if (source->vt == VT_BSTR && source->bstrVal) {
        copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
        if (!copy.bstrVal)
            return E_OUTOFMEMORY;
    } else if ((source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) && source->punkVal) {
        source->punkVal->AddRef();
    }
    const HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) {
        // Gives back the string or reference taken above, as dest did not accept it.
        VariantClear(&copy);
        return hr;
    }
    *dest = copy;
    return S_OK;
}

// dest and source may be the same variant, because the result is built separately and source is no
// longer needed when dest is cleared. The order of the branches matters: equal types and the
// target VT_EMPTY come before the tests that refuse null and object types.
HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* source, USHORT flags, VARTYPE vt)
{
    if (!dest || !source)
        return E_INVALIDARG;
    if (source->vt & VT_BYREF) {
        VARIANT value;
        const HRESULT read = VariantDereference(*source, value);
        if (FAILED(read))
            return read;
        // The dereferenced value no longer carries VT_BYREF, so this recurses once. It is borrowed
        // and therefore not cleared here.
        return VariantChangeType(dest, &value, flags, vt);
    }
    if (!IsKnown(source->vt) || !IsKnown(vt))
        return DISP_E_BADVARTYPE;
    // A larger scale would make PowerOfTen overflow Int128 later on.
    if (source->vt == VT_DECIMAL && source->decVal.scale > kMaxDecimalScale)
        return E_INVALIDARG;
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = S_OK;
    if (source->vt == vt) {
        hr = VariantCopy(&result, source);
    } else if (vt == VT_EMPTY) {
        // result is already empty, so a known source of another type converts to VT_EMPTY by
        // dropping its value.
        hr = S_OK;
    } else if (source->vt == VT_NULL || vt == VT_NULL || source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH ||
               vt == VT_UNKNOWN || vt == VT_DISPATCH) {
        hr = DISP_E_TYPEMISMATCH;
    } else if (vt == VT_BSTR) {
        std::wstring text;
        hr = ToText(*source, flags, text);
        if (SUCCEEDED(hr)) {
            result.vt = VT_BSTR;
            result.bstrVal = AllocText(text);
            if (!result.bstrVal) {
                result.vt = VT_EMPTY;
                hr = E_OUTOFMEMORY;
            }
        }
    } else if (source->vt == VT_BSTR) {
        // A null string is read as empty text; SysStringLen gives 0 for it.
        hr = FromText(source->bstrVal ? source->bstrVal : L"", SysStringLen(source->bstrVal), vt, result);
    } else if (source->vt == VT_ERROR || vt == VT_ERROR) {
        // The text cases are handled above, so an error code converts to and from strings but not
        // to or from numbers.
        hr = DISP_E_TYPEMISMATCH;
    } else if (source->vt == VT_EMPTY) {
        // The default Number is the integer 0, so an empty value becomes 0, false or day 0.
        Number zero;
        hr = NumberTo(zero, vt, result);
    } else {
        hr = NumberTo(NumberOf(*source), vt, result);
    }
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    *dest = result;
    return S_OK;
}

// --- the VARIANT stream form ---

namespace {

// 0 marks the types that are stored as text or refused: empty, null, strings, decimals and
// objects. Reader and writer both branch on it, so changing a size changes the stream format.
int FixedPayloadSize(VARTYPE vt)
{
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_BOOL:
    case VT_UI2:
        return 2;
    case VT_I4:
    case VT_R4:
    case VT_ERROR:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
        return 4;
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_I8:
    case VT_UI8:
        return 8;
    default:
        return 0;
    }
}

// Negative integers come out sign-extended to 64 bits; AppendLE then keeps the low bytes alone, so
// VT_I2 -2 is written as FE FF. Floating values pass their bit pattern, not a rounded number.
ULONGLONG FixedBits(const VARIANT& v)
{
    switch (v.vt) {
    case VT_R4:
        return std::bit_cast<std::uint32_t>(v.fltVal);
    case VT_R8:
        return std::bit_cast<std::uint64_t>(v.dblVal);
    case VT_DATE:
        return std::bit_cast<std::uint64_t>(v.date);
    case VT_CY:
        return static_cast<ULONGLONG>(v.cyVal.int64);
    default:
        return static_cast<ULONGLONG>(IntegerOf(v));
    }
}

// Reverses FixedBits. The bits are first cut to an unsigned type of the stored width and then
// reinterpreted as signed, so FFFE in VT_I2 becomes -2 again.
void SetFixedBits(VARIANT& v, VARTYPE vt, ULONGLONG bits)
{
    v.vt = vt;
    v.llVal = 0;
    switch (vt) {
    case VT_I1:
        v.cVal = static_cast<CHAR>(static_cast<BYTE>(bits));
        break;
    case VT_UI1:
        v.bVal = static_cast<BYTE>(bits);
        break;
    case VT_I2:
        v.iVal = static_cast<SHORT>(static_cast<USHORT>(bits));
        break;
    case VT_BOOL:
        v.boolVal = static_cast<VARIANT_BOOL>(static_cast<USHORT>(bits));
        break;
    case VT_UI2:
        v.uiVal = static_cast<USHORT>(bits);
        break;
    case VT_I4:
        v.lVal = static_cast<LONG>(static_cast<ULONG>(bits));
        break;
    case VT_INT:
        v.intVal = static_cast<INT>(static_cast<ULONG>(bits));
        break;
    case VT_ERROR:
        v.scode = static_cast<SCODE>(static_cast<ULONG>(bits));
        break;
    case VT_UI4:
        v.ulVal = static_cast<ULONG>(bits);
        break;
    case VT_UINT:
        v.uintVal = static_cast<UINT>(bits);
        break;
    case VT_R4:
        v.fltVal = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        break;
    case VT_R8:
        v.dblVal = std::bit_cast<double>(bits);
        break;
    case VT_DATE:
        v.date = std::bit_cast<double>(bits);
        break;
    case VT_CY:
        v.cyVal.int64 = static_cast<LONGLONG>(bits);
        break;
    case VT_I8:
        v.llVal = static_cast<LONGLONG>(bits);
        break;
    case VT_UI8:
        v.ullVal = bits;
        break;
    default:
        break;
    }
}

// Shifting makes the byte order independent of the machine: 0x0102 with size 2 gives 02 01.
void AppendLE(std::string& bytes, ULONGLONG value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Starts at the highest byte, so bytes 02 01 give 0x0102. A size of up to 8 fits the result.
ULONGLONG ReadLE(const unsigned char* bytes, int size)
{
    ULONGLONG value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// Reads exactly count bytes: a failure passes on, S_FALSE or fewer bytes is E_FAIL.
HRESULT ReadExactly(IStream* stream, void* buffer, ULONG count)
{
    ULONG read = 0;
    const HRESULT hr = stream->Read(buffer, count, &read);
    if (FAILED(hr))
        return hr;
    if (hr != S_OK || read != count)
        return E_FAIL;
    return S_OK;
}

// Counts bytes including the two-byte terminator. Writer and reader share it, so what one writes
// the other accepts.
constexpr ULONG maxTextLength = 0x100000;

} // namespace

namespace platform {

// The form is a two-byte type followed by a fixed payload, or by a four-byte length and UTF-16LE
// text with its terminator. VT_I4 5 is 03 00 05 00 00 00; the string A is 08 00 04 00 00 00 41 00
// 00 00. On failure bytes stays empty.
HRESULT VariantToStreamBytes(const VARIANT& value, std::string* bytes)
{
    if (!bytes)
        return E_INVALIDARG;
    bytes->clear();
    if (!IsKnown(value.vt))
        return DISP_E_BADVARTYPE;
    // Objects have no stream form here: no persistence of objects exists, and a reader must not
    // create classes that a stream names.
    if (value.vt == VT_UNKNOWN || value.vt == VT_DISPATCH)
        return DISP_E_BADVARTYPE;
    std::string out;
    AppendLE(out, value.vt, 2);
    if (const int size = FixedPayloadSize(value.vt)) {
        AppendLE(out, FixedBits(value), size);
    } else {
        VARIANT text;
        VariantInit(&text);
        // Decimals are stored through their text, which keeps digits and scale. VT_NULL has no
        // text, so it fails here with a type mismatch.
        const HRESULT hr = VariantChangeType(&text, &value, 0, VT_BSTR);
        if (FAILED(hr))
            return hr;
        // Length 0 stands for a null string; an empty one has length 2, its terminator alone. The
        // reader keeps the two apart.
        if (!text.bstrVal) {
            AppendLE(out, 0, 4);
        } else {
            const std::string units = ToUtf16LE(text.bstrVal, SysStringLen(text.bstrVal));
            if (units.size() + 2 > maxTextLength) {
                // A reader refuses a longer text: writing it would make the whole stream unreadable.
                VariantClear(&text);
                return E_ACCESSDENIED;
            }
            AppendLE(out, units.size() + 2, 4);
            out += units;
            out.append(2, '\0');
        }
        VariantClear(&text);
    }
    *bytes = std::move(out);
    return S_OK;
}

// Encodes the value completely before touching the stream, so a value that cannot be stored writes
// nothing.
HRESULT WriteVariantToStream(IStream* stream, const VARIANT& value)
{
    if (!stream)
        return E_INVALIDARG;
    std::string bytes;
    HRESULT hr = VariantToStreamBytes(value, &bytes);
    if (FAILED(hr))
        return hr;
    ULARGE_INTEGER start{};
    LARGE_INTEGER zero{};
    // Position and size are recorded before writing, to be able to undo a partial write. A stream
    // that cannot seek is still written to, but without that way back.
    const bool seekable = SUCCEEDED(stream->Seek(zero, STREAM_SEEK_CUR, &start));
    STATSTG stat{};
    const bool sized = seekable && SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME));
    ULONG written = 0;
    hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    if (hr == S_OK && written == bytes.size())
        return S_OK;
    // A short write can come with a success code; it must not look like success to the caller.
    if (SUCCEEDED(hr))
        hr = STG_E_MEDIUMFULL;
    if (seekable) {
        LARGE_INTEGER back{};
        back.QuadPart = static_cast<LONGLONG>(start.QuadPart);
        stream->Seek(back, STREAM_SEEK_SET, nullptr);
        // The stream is cut back just when it ended at or before the start position, so the write
        // only extended it. If it reached further, existing data lies there and the size is left
        // alone.
        if (sized && stat.cbSize.QuadPart <= start.QuadPart)
            stream->SetSize(stat.cbSize);
    }
    return hr;
}

// out changes once a complete value has been read, and it must be initialised as it is cleared
// first. The stream is not moved back after a failure.
HRESULT ReadVariantFromStream(IStream* stream, VARIANT* out)
{
    if (!stream || !out)
        return E_INVALIDARG;
    unsigned char header[4];
    HRESULT hr = ReadExactly(stream, header, 2);
    if (FAILED(hr))
        return hr;
    const VARTYPE vt = static_cast<VARTYPE>(ReadLE(header, 2));
    if (vt == VT_UNKNOWN || vt == VT_DISPATCH)
        return E_FAIL;
    if (!IsKnown(vt))
        return DISP_E_BADVARTYPE;
    VARIANT result;
    VariantInit(&result);
    // The type alone decides the layout, by the same size table as the writer.
    if (const int size = FixedPayloadSize(vt)) {
        unsigned char payload[8];
        hr = ReadExactly(stream, payload, static_cast<ULONG>(size));
        if (FAILED(hr))
            return hr;
        SetFixedBits(result, vt, ReadLE(payload, size));
    } else {
        hr = ReadExactly(stream, header, 4);
        if (FAILED(hr))
            return hr;
        const ULONG length = static_cast<ULONG>(ReadLE(header, 4));
        VARIANT text;
        VariantInit(&text);
        text.vt = VT_BSTR;
        // Tested before the buffer is allocated, so a corrupt length cannot demand up to 4 GB.
        if (length > maxTextLength)
            return E_ACCESSDENIED;
        if (length != 0) {
            // The length covers whole UTF-16 units and at least the terminator, which also keeps
            // the two index reads below within the buffer.
            if (length < 2 || length % 2 != 0)
                return E_FAIL;
            std::string bytes(length, '\0');
            hr = ReadExactly(stream, bytes.data(), length);
            if (FAILED(hr))
                return hr;
            if (bytes[length - 1] != 0 || bytes[length - 2] != 0)
                return E_FAIL;
            const std::wstring chars = FromUtf16LE(reinterpret_cast<const unsigned char*>(bytes.data()), length - 2);
            text.bstrVal = AllocText(chars);
            if (!text.bstrVal)
                return E_OUTOFMEMORY;
        }
        // Turns the text into the stored type: a string is copied, 1.50 becomes a decimal with
        // scale 2, and VT_EMPTY drops the text.
        hr = VariantChangeType(&result, &text, 0, vt);
        VariantClear(&text);
        if (FAILED(hr))
            return hr;
    }
    hr = VariantClear(out);
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    *out = result;
    return S_OK;
}

} // namespace platform

// --- _variant_t ---

namespace {

// The types must match before values are compared, so VT_I4 5 and VT_I8 5 are different.
bool SameValue(const VARIANT& a, const VARIANT& b)
{
    if (a.vt != b.vt)
        return false;
    switch (a.vt) {
    case VT_EMPTY:
    case VT_NULL:
        return true;
    case VT_BSTR: {
        const UINT length = SysStringLen(a.bstrVal);
        // Lengths count embedded zeros, and so does the comparison. A null string equals an empty
        // one, as both have length 0.
        return length == SysStringLen(b.bstrVal) && (length == 0 || std::wmemcmp(a.bstrVal, b.bstrVal, length) == 0);
    }
    case VT_UNKNOWN:
    case VT_DISPATCH:
        // Compares the raw pointers, so two interfaces of one object can differ here;
        // CComPtr::IsEqualObject resolves that case.
        return a.punkVal == b.punkVal;
    case VT_R4:
        return a.fltVal == b.fltVal;
    case VT_R8:
        return a.dblVal == b.dblVal;
    case VT_DATE:
        return a.date == b.date;
    case VT_CY:
        return a.cyVal.int64 == b.cyVal.int64;
    case VT_DECIMAL:
        // Removes trailing zeros on both sides, so 1.5 and 1.50 are equal.
        return NormalDecimal(a.decVal) == NormalDecimal(b.decVal);
    default:
        return IntegerOf(a) == IntegerOf(b);
    }
}

void SetText(VARIANT& v, const wchar_t* text, UINT length)
{
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(text, length);
}

// Stores a C++ value under the requested type without a range check; the constructors pick a
// fitting type. The previous content is overwritten, not released.
template <class T> void SetScalar(VARIANT& v, VARTYPE vt, T value)
{
    VariantInit(&v);
    v.vt = vt;
    switch (vt) {
    case VT_BOOL:
        v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case VT_R4:
        v.fltVal = static_cast<float>(value);
        break;
    case VT_R8:
        v.dblVal = static_cast<double>(value);
        break;
    case VT_DATE:
        v.date = static_cast<double>(value);
        break;
    default:
        // Sets vt again and fills the member of that width.
        SetInteger(v, vt, static_cast<Int128>(value));
        break;
    }
}

void SetCurrency(VARIANT& v, const CY& value)
{
    VariantInit(&v);
    v.vt = VT_CY;
    v.cyVal = value;
}

// A copy of a terminated string (null as empty); false when the copy could not be allocated.
bool SetTerminatedText(VARIANT& v, const wchar_t* text)
{
    VariantInit(&v);
    // Null becomes an allocated empty string, so a null bstrVal afterwards can mean nothing but a
    // failed allocation.
    SetText(v, text ? text : L"", text ? static_cast<UINT>(std::wcslen(text)) : 0);
    return v.bstrVal != nullptr;
}

// A copy of the holder's string (a null string stays null); false when the copy could not be
// allocated.
bool SetTextCopy(VARIANT& v, const _bstr_t& text)
{
    VariantInit(&v);
    v.vt = VT_BSTR;
    // Without this test a null string and a failed copy would look the same, as both leave bstrVal
    // null.
    if (text.GetBSTR()) {
        v.bstrVal = text.copy();
        return v.bstrVal != nullptr;
    }
    return true;
}

// With addRef false the variant takes over the caller's reference. In both cases VariantClear
// releases one reference later.
void SetObject(VARIANT& v, IUnknown* object, bool addRef)
{
    VariantInit(&v);
    v.vt = VT_UNKNOWN;
    v.punkVal = object;
    if (object && addRef)
        object->AddRef();
}

void SetObject(VARIANT& v, IDispatch* object, bool addRef)
{
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    if (object && addRef)
        object->AddRef();
}

// CComVariant reports a failed allocation in the value rather than by an exception.
void SetOutOfMemory(VARIANT& v)
{
    // Overwrites without releasing, so the variant must own nothing at this point.
    v.vt = VT_ERROR;
    v.scode = E_OUTOFMEMORY;
}

// _com_issue_error throws, so a type outside the list does not return. CComVariant has no such
// test and falls back to a default type instead.
VARTYPE Allowed(VARTYPE requested, std::initializer_list<VARTYPE> allowed)
{
    for (VARTYPE vt : allowed)
        if (vt == requested)
            return vt;
    _com_issue_error(E_INVALIDARG);
}
} // namespace

_variant_t::_variant_t() noexcept
{
    VariantInit(this);
}
_variant_t::_variant_t(const VARIANT& other)
{
    // VariantCopy clears its destination, so the fresh memory must hold a valid empty type first;
    // random bytes could look like an owned string.
    VariantInit(this);
    ThrowIfFailed(VariantCopy(this, &other));
}
_variant_t::_variant_t(const _variant_t& other) : _variant_t(static_cast<const VARIANT&>(other)) {}
_variant_t::_variant_t(_variant_t&& other) noexcept : VARIANT(other)
{
    // The bits now belong to this object. Emptying the source keeps its destructor from releasing
    // them a second time.
    VariantInit(&other);
}
_variant_t::_variant_t(const VARIANT* other)
{
    VariantInit(this);
    if (!other)
        _com_issue_error(E_POINTER);
    ThrowIfFailed(VariantCopy(this, other));
}
_variant_t::_variant_t(bool value)
{
    SetScalar(*this, VT_BOOL, value);
}
_variant_t::_variant_t(short value, VARTYPE type)
{
    // With VT_BOOL a nonzero value is stored as VARIANT_TRUE, so 5 becomes -1.
    SetScalar(*this, Allowed(type, {VT_I2, VT_BOOL}), value);
}
_variant_t::_variant_t(int value, VARTYPE type)
{
    SetScalar(*this, Allowed(type, {VT_I4, VT_INT, VT_ERROR}), value);
}
_variant_t::_variant_t(unsigned int value, VARTYPE type)
{
    SetScalar(*this, Allowed(type, {VT_UI4, VT_UINT}), value);
}
_variant_t::_variant_t(long value)
{
    // long is kept in 64 bits, so the stored type does not depend on the width of long on the
    // platform.
    SetScalar(*this, VT_I8, value);
}
_variant_t::_variant_t(unsigned long value)
{
    SetScalar(*this, VT_UI8, value);
}
_variant_t::_variant_t(unsigned short value)
{
    SetScalar(*this, VT_UI2, value);
}
_variant_t::_variant_t(char value)
{
    SetScalar(*this, VT_I1, value);
}
_variant_t::_variant_t(unsigned char value)
{
    SetScalar(*this, VT_UI1, value);
}
_variant_t::_variant_t(long long value)
{
    SetScalar(*this, VT_I8, value);
}
_variant_t::_variant_t(unsigned long long value)
{
    SetScalar(*this, VT_UI8, value);
}
_variant_t::_variant_t(float value)
{
    SetScalar(*this, VT_R4, value);
}
_variant_t::_variant_t(double value, VARTYPE type)
{
    SetScalar(*this, Allowed(type, {VT_R8, VT_DATE}), value);
}
_variant_t::_variant_t(const CY& value)
{
    SetCurrency(*this, value);
}
_variant_t::_variant_t(const wchar_t* text)
{
    if (!SetTerminatedText(*this, text))
        _com_issue_error(E_OUTOFMEMORY);
}
// Converts from UTF-8 and reuses the wide constructor; null gives an empty string.
_variant_t::_variant_t(const char* utf8) : _variant_t(platform::FromUtf8(utf8 ? utf8 : "").c_str()) {}
_variant_t::_variant_t(const _bstr_t& text)
{
    if (!SetTextCopy(*this, text))
        _com_issue_error(E_OUTOFMEMORY);
}
_variant_t::_variant_t(IUnknown* object, bool addRef)
{
    SetObject(*this, object, addRef);
}
_variant_t::_variant_t(IDispatch* object, bool addRef)
{
    SetObject(*this, object, addRef);
}
_variant_t::~_variant_t()
{
    // The result is ignored, as a destructor has no way to report it.
    VariantClear(this);
}

_variant_t& _variant_t::operator=(const VARIANT& other)
{
    ThrowIfFailed(VariantCopy(this, &other));
    return *this;
}
_variant_t& _variant_t::operator=(const _variant_t& other)
{
    return *this = static_cast<const VARIANT&>(other);
}
_variant_t& _variant_t::operator=(_variant_t&& other) noexcept
{
    // Moving onto itself would otherwise clear the value before it is taken over.
    if (this != &other) {
        VariantClear(this);
        static_cast<VARIANT&>(*this) = other;
        VariantInit(&other);
    }
    return *this;
}

bool _variant_t::operator==(const VARIANT& other) const noexcept
{
    return SameValue(*this, other);
}

// Throws when vt holds an unknown type, and the content then stays as it was.
void _variant_t::Clear()
{
    ThrowIfFailed(VariantClear(this));
}

void _variant_t::ChangeType(VARTYPE type, const _variant_t* source)
{
    // Without a source the value converts in place, which works because VariantChangeType builds
    // its result separately.
    ThrowIfFailed(VariantChangeType(this, source ? source : this, 0, type));
}

// Takes the content over without copying and leaves other empty, so ownership moves.
void _variant_t::Attach(VARIANT& other)
{
    ThrowIfFailed(VariantClear(this));
    static_cast<VARIANT&>(*this) = other;
    VariantInit(&other);
}

// The caller receives the string or object reference and has to pass it to VariantClear later.
VARIANT _variant_t::Detach()
{
    VARIANT out = *this;
    VariantInit(this);
    return out;
}

_variant_t::operator _bstr_t() const
{
    // The variant keeps its own string, so the result gets a copy. The text converted below is
    // fresh and is handed over without one.
    if (vt == VT_BSTR)
        return _bstr_t(bstrVal, true);
    VARIANT text;
    VariantInit(&text);
    ThrowIfFailed(VariantChangeType(&text, this, 0, VT_BSTR));
    return _bstr_t(text.bstrVal, false);
}

// --- CComVariant ---

CComVariant::CComVariant() noexcept
{
    VariantInit(this);
}
CComVariant::CComVariant(const VARIANT& other)
{
    VariantInit(this);
    if (FAILED(VariantCopy(this, &other)))
        SetOutOfMemory(*this);
}
CComVariant::CComVariant(const CComVariant& other) : CComVariant(static_cast<const VARIANT&>(other)) {}
CComVariant::CComVariant(CComVariant&& other) noexcept : VARIANT(other)
{
    VariantInit(&other);
}
CComVariant::CComVariant(bool value)
{
    SetScalar(*this, VT_BOOL, value);
}
CComVariant::CComVariant(int value, VARTYPE type)
{
    // A type other than VT_INT or VT_ERROR falls back to VT_I4 without an error, where _variant_t
    // would throw.
    SetScalar(*this, (type == VT_INT || type == VT_ERROR) ? type : VT_I4, value);
}
CComVariant::CComVariant(unsigned int value, VARTYPE type)
{
    SetScalar(*this, type == VT_UINT ? VT_UINT : VT_UI4, value);
}
CComVariant::CComVariant(long value)
{
    SetScalar(*this, VT_I8, value);
}
CComVariant::CComVariant(unsigned long value)
{
    SetScalar(*this, VT_UI8, value);
}
CComVariant::CComVariant(short value)
{
    SetScalar(*this, VT_I2, value);
}
CComVariant::CComVariant(unsigned short value)
{
    SetScalar(*this, VT_UI2, value);
}
CComVariant::CComVariant(char value)
{
    SetScalar(*this, VT_I1, value);
}
CComVariant::CComVariant(unsigned char value)
{
    SetScalar(*this, VT_UI1, value);
}
CComVariant::CComVariant(long long value)
{
    SetScalar(*this, VT_I8, value);
}
CComVariant::CComVariant(unsigned long long value)
{
    SetScalar(*this, VT_UI8, value);
}
CComVariant::CComVariant(float value)
{
    SetScalar(*this, VT_R4, value);
}
CComVariant::CComVariant(double value, VARTYPE type)
{
    SetScalar(*this, type == VT_DATE ? VT_DATE : VT_R8, value);
}
CComVariant::CComVariant(const CY& value)
{
    SetCurrency(*this, value);
}
CComVariant::CComVariant(const wchar_t* text)
{
    // The failed allocation left bstrVal null, so nothing is lost when the error code replaces it.
    if (!SetTerminatedText(*this, text))
        SetOutOfMemory(*this);
}
CComVariant::CComVariant(const char* utf8) : CComVariant(platform::FromUtf8(utf8 ? utf8 : "").c_str()) {}
CComVariant::CComVariant(const _bstr_t& text)
{
    if (!SetTextCopy(*this, text))
        SetOutOfMemory(*this);
}
CComVariant::CComVariant(const CComBSTR& text) : CComVariant(_bstr_t(text.m_str, true)) {}
CComVariant::CComVariant(IUnknown* object)
{
    SetObject(*this, object, true);
}
CComVariant::CComVariant(IDispatch* object)
{
    SetObject(*this, object, true);
}
CComVariant::~CComVariant()
{
    VariantClear(this);
}

CComVariant& CComVariant::operator=(const VARIANT& other)
{
    if (FAILED(VariantCopy(this, &other))) {
        // A failed copy leaves the old value in place. It is released before the error code
        // overwrites it, or its string or object would leak.
        VariantClear(this);
        SetOutOfMemory(*this);
    }
    return *this;
}
CComVariant& CComVariant::operator=(const CComVariant& other)
{
    return *this = static_cast<const VARIANT&>(other);
}
CComVariant& CComVariant::operator=(CComVariant&& other) noexcept
{
    if (this != &other) {
        // Releases the old value before its bits are replaced; the source is emptied afterwards,
        // so one owner remains.
        VariantClear(this);
        static_cast<VARIANT&>(*this) = other;
        VariantInit(&other);
    }
    return *this;
}

bool CComVariant::operator==(const VARIANT& other) const noexcept
{
    return SameValue(*this, other);
}

HRESULT CComVariant::Clear()
{
    return VariantClear(this);
}
HRESULT CComVariant::Copy(const VARIANT* source)
{
    return VariantCopy(this, source);
}
// Gives the caller a string of its own, with embedded zeros kept. No conversion takes place:
// another type fails with out set to null. A null string succeeds and also leaves null.
HRESULT CComVariant::CopyTo(BSTR* out) const
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (vt != VT_BSTR)
        return DISP_E_TYPEMISMATCH;
    if (bstrVal) {
        *out = SysAllocStringLen(bstrVal, SysStringLen(bstrVal));
        if (!*out)
            return E_OUTOFMEMORY;
    }
    return S_OK;
}
// Moves the value in without copying. If the current content cannot be cleared, the source keeps
// its value and its ownership.
HRESULT CComVariant::Attach(VARIANT* source)
{
    if (!source)
        return E_INVALIDARG;
    const HRESULT hr = VariantClear(this);
    if (FAILED(hr))
        return hr;
    static_cast<VARIANT&>(*this) = *source;
    VariantInit(source);
    return S_OK;
}
// dest is cleared first and so must be initialised. When that fails, this object keeps its value.
HRESULT CComVariant::Detach(VARIANT* dest)
{
    if (!dest)
        return E_POINTER;
    const HRESULT hr = VariantClear(dest);
    if (FAILED(hr))
        return hr;
    *dest = *this;
    VariantInit(this);
    return S_OK;
}
// A null source converts this value in place; after a failure it is unchanged.
HRESULT CComVariant::ChangeType(VARTYPE type, const VARIANT* source)
{
    return VariantChangeType(this, source ? source : this, 0, type);
}
HRESULT CComVariant::WriteToStream(IStream* stream) const
{
    return platform::WriteVariantToStream(stream, *this);
}
// The current value is replaced after a complete read; a failed one leaves it as it was.
HRESULT CComVariant::ReadFromStream(IStream* stream)
{
    return platform::ReadVariantFromStream(stream, this);
}
