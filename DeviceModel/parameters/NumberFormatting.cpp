#include "DeviceModel/parameters/NumberFormatting.h"

#include "platform/com/Types.h"
#include "platform/win32/NumberText.h"

#include <cmath>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <limits>
#include <string>
#include <string_view>

namespace {

// One conversion of a format: the text before and after it and the conversion without length
// modifiers, so that the argument type is chosen here.
struct ParsedFormat {
    std::wstring prefix;
    std::wstring directive; // "%" flags width precision letter
    wchar_t conversion = 0;
    std::wstring suffix;
};

bool IsConversionLetter(wchar_t c)
{
    return std::wcschr(L"diuxofeg", c) != nullptr;
}

// Accepts literal text ("%%" for a percent sign) with exactly one numeric conversion.
bool ParseFormat(const std::wstring& format, ParsedFormat& parsed)
{
    std::wstring* literal = &parsed.prefix;
    bool found = false;
    for (size_t i = 0; i < format.size(); ++i) {
        const wchar_t c = format[i];
        if (c != L'%') {
            literal->push_back(c);
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == L'%') {
            literal->push_back(L'%');
            ++i;
            continue;
        }
        if (found) {
            return false;
        }
        std::wstring directive = L"%";
        size_t j = i + 1;
        while (j < format.size() && std::wcschr(L"-+ #0", format[j]) != nullptr && format[j] != 0) {
            directive.push_back(format[j++]);
        }
        size_t digits = 0;
        while (j < format.size() && std::iswdigit(format[j])) {
            directive.push_back(format[j++]);
            if (++digits > 2) {
                return false;
            }
        }
        if (j < format.size() && format[j] == L'.') {
            directive.push_back(format[j++]);
            digits = 0;
            while (j < format.size() && std::iswdigit(format[j])) {
                directive.push_back(format[j++]);
                if (++digits > 2) {
                    return false;
                }
            }
        }
        while (j < format.size() && std::wcschr(L"hlLqjzt", format[j]) != nullptr && format[j] != 0) {
            ++j; // length modifiers: the argument type is chosen by the conversion
        }
        if (j >= format.size() || !IsConversionLetter(format[j])) {
            return false;
        }
        parsed.conversion = format[j];
        directive.push_back(format[j]);
        parsed.directive = directive;
        found = true;
        literal = &parsed.suffix;
        i = j;
    }
    return found;
}

// The value truncated toward zero to 64 bits (NaN gives 0, beyond the range saturates).
std::int64_t TruncateTo64(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 9223372036854775807.0) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value <= -9223372036854775808.0) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

std::uint32_t Low32(double value)
{
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(TruncateTo64(value)));
}

template <typename T> std::wstring Print(const wchar_t* directive, T argument)
{
    wchar_t buffer[512];
    const int written = platform::SwPrintF(buffer, sizeof buffer / sizeof buffer[0], directive, argument);
    return written < 0 ? std::wstring() : std::wstring(buffer, static_cast<size_t>(written));
}

std::wstring LowerCase(const _bstr_t& text)
{
    std::wstring lower = text.wstr();
    for (wchar_t& c : lower) {
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return lower;
}

// The format is kept in lower case; one that is already (a shared text, mostly) stays as it is.
void KeepLowerCase(_bstr_t& format, const std::wstring& lower)
{
    if (lower != std::wstring_view(format.c_str(), format.length())) {
        format = _bstr_t(lower);
    }
}

// Formats the value by the conversion of the parsed format. integerBits: the 32-bit pattern to
// print for integer conversions.
std::wstring Apply(const ParsedFormat& parsed, double real, std::uint32_t integerBits)
{
    std::wstring number;
    switch (parsed.conversion) {
    case L'd':
    case L'i':
        number = Print(parsed.directive.c_str(), static_cast<int>(static_cast<std::int32_t>(integerBits)));
        break;
    case L'u':
    case L'x':
    case L'o':
        number = Print(parsed.directive.c_str(), static_cast<unsigned int>(integerBits));
        break;
    default:
        number = Print(parsed.directive.c_str(), real);
        break;
    }
    return parsed.prefix + number + parsed.suffix;
}

} // namespace

_bstr_t FormatDisplayNumber(double value)
{
    if (value > 1e9 || value < -1e9) {
        return _bstr_t(Print(L"%G", value));
    }
    std::wstring text = Print(L"%01.2f", value);
    if (text == L"-0.00") {
        text = L"0.00";
    }
    return _bstr_t(text);
}

void LowerCaseFormat(_bstr_t& format)
{
    if (format.length() != 0) {
        KeepLowerCase(format, LowerCase(format));
    }
}

_bstr_t FormatRealValue(double value, _bstr_t& format)
{
    if (format.length() == 0) {
        return FormatDisplayNumber(value);
    }
    const std::wstring lower = LowerCase(format);
    KeepLowerCase(format, lower);
    ParsedFormat parsed;
    if (!ParseFormat(lower, parsed)) {
        return FormatDisplayNumber(value);
    }
    // Integer conversions print the value truncated toward zero, as its low 32 bits.
    const std::uint32_t bits = Low32(value);
    return _bstr_t(Apply(parsed, value, bits));
}

_bstr_t FormatIntegerValue(bool isSigned, double value, _bstr_t& format)
{
    const std::uint32_t bits = Low32(value);
    if (format.length() != 0) {
        const std::wstring lower = LowerCase(format);
        KeepLowerCase(format, lower);
        ParsedFormat parsed;
        if (ParseFormat(lower, parsed)) {
            return _bstr_t(Apply(parsed, value, bits));
        }
    }
    return _bstr_t(isSigned ? Print(L"%d", static_cast<int>(static_cast<std::int32_t>(bits)))
                            : Print(L"%u", static_cast<unsigned int>(bits)));
}
