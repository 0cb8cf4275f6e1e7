/*
 * Checks a typed number against two double limits and builds the message for a refusal. The
 * constructor turns the limit texts into numbers, with infinities for empty ones; Validate then
 * converts the value, compares it with a small tolerance and leaves its message for GetMessage.
 * Limits are printed through a configurable format, which is used only after its text has been
 * checked to consume exactly one double.
 */
#include "uiframework/editmodel/ValidatorNumericRangeDouble.h"

#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/StringUtilities.h"
#include "platform/win32/NumberText.h"
#include "uiframework/shell/TextResource.h"

#include <cmath>
#include <cwchar>
#include <iterator>
#include <limits>

namespace {

constexpr double kTolerance = 0.00001;

double ReadLimit(const _bstr_t& text, double fallback)
{
    return text.length() == 0 ? fallback : CConversions::to_double(text.c_str());
}

// Whether the format prints exactly one double: one "%" conversion with flags, width and precision
// and a floating-point letter; "%%" is a literal. Any other format prints "%g".
bool IsOneFloatingConversion(const _bstr_t& format)
{
    // In "%5.2f%%" the first conversion counts and the "%%" is skipped, which gives 1 and true.
    // "%.1f-%.1f" gives 2 and false, because the second conversion would read an argument that is
    // not passed.
    int conversions = 0;
    for (const wchar_t* p = format.c_str(); *p; ++p) {
        if (*p != L'%')
            continue;
        if (p[1] == L'%') {
            ++p;
            continue;
        }
        ++p;
        // wcschr also finds the terminating zero, so *p is tested first; without that the loop
        // would run past the end of the text.
        while (*p && std::wcschr(L"-+ #0", *p))
            ++p;
        while (*p >= L'0' && *p <= L'9')
            ++p;
        if (*p == L'.') {
            ++p;
            while (*p >= L'0' && *p <= L'9')
                ++p;
        }
        // Length modifiers and "*" end up here as well: "%lf" and "%*f" are refused and the limit
        // is printed with "%g".
        if (!*p || !std::wcschr(L"eEfFgG", *p))
            return false;
        ++conversions;
    }
    return conversions == 1;
}

} // namespace

CValidatorNumericRange_double::CValidatorNumericRange_double(ITextResource* textResource, const _bstr_t& minimum,
                                                             const _bstr_t& maximum, const _bstr_t& numberFormat)
    : m_minimum(ReadLimit(minimum, -std::numeric_limits<double>::infinity())),
      m_maximum(ReadLimit(maximum, std::numeric_limits<double>::infinity())), m_numberFormat(numberFormat),
      m_textResource(textResource)
{
}

bool CValidatorNumericRange_double::Validate(const VARIANT& value)
{
    m_message = L"";
    double x = 0.0;
    try {
        // A variant without a text form raises here and gets the same message 23 as a text that is
        // no number.
        const _bstr_t text = _variant_t(value);
        x = CConversions::to_double(text.c_str());
    } catch (...) {
        if (m_textResource)
            m_message = m_textResource->GetText(23);
        return false;
    }
    // With a minimum of 0.5, 0.499995 passes (0.000005 below) and 0.4999 fails (0.0001 below). The
    // direct comparison is needed for equal infinities, whose difference is NaN and passes no
    // test.
    const bool aboveMinimum = x >= m_minimum || m_minimum - x <= kTolerance;
    const bool belowMaximum = x <= m_maximum || x - m_maximum <= kTolerance;
    if (aboveMinimum && belowMaximum)
        return true;
    if (m_textResource) {
        m_message = CStringUtilities::Format(m_textResource->GetText(20), L"{min}", FormatLimit(m_minimum));
        m_message = CStringUtilities::Format(m_message, L"{max}", FormatLimit(m_maximum));
    }
    return false;
}

_bstr_t CValidatorNumericRange_double::FormatLimit(double value) const
{
    const wchar_t* format = IsOneFloatingConversion(m_numberFormat) ? m_numberFormat.c_str() : L"%g";
    wchar_t buffer[512] = {};
    if (platform::SwPrintF(buffer, std::size(buffer), format, value) < 0)
        platform::SwPrintF(buffer, std::size(buffer), L"%g", value);
    return _bstr_t(buffer);
}
