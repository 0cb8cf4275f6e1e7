/*
 * Extracts the precision from a printf-like format by matching the whole text against two
 * patterns, one for floats and one for integers.
 */
#include "uiframework/controls/EditFormat.h"

#include "dtmframework/foundation/Conversions.h"

#include <regex>

unsigned char PrecisionOfEditFormat(const _bstr_t& format, unsigned char current)
{
    static const std::wregex floatFormat(LR"(^%(\d*)(\.(\d+))?f$)");
    static const std::wregex integerFormat(LR"(^%(\d*)[dxX]$)");
    const std::wstring text = format.wstr();
    std::wsmatch match;
    if (std::regex_match(text, match, floatFormat)) {
        // The converted width is dropped; the call is there for its range error.
        if (match[1].length())
            CConversions::to_byte(_bstr_t(match[1].str().c_str()), 10);
        // "%6.2f" gives 2, while "%6f" falls through to the current value.
        if (match[3].matched)
            return CConversions::to_byte(_bstr_t(match[3].str().c_str()), 10);
    } else if (std::regex_match(text, match, integerFormat)) {
        if (match[1].length())
            CConversions::to_uint(match[1].str().c_str(), 10);
    }
    return current;
}
