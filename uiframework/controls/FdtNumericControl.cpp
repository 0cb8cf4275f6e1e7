/*
 * Extends the text field to a right-aligned number field that filters typing and checks the
 * result. Update sets the rules from the value type and then the edit format, and hands the data
 * to the base class. CheckText applies these rules both to the text a key would produce, in
 * OnChar, and to the finished text, in Validate; it returns true for a text to be refused.
 * SendValue reports an edited text with its validity and turns hexadecimal into decimal on the
 * way.
 */
#include "uiframework/controls/FdtNumericControl.h"

#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/StringUtilities.h"
#include "uiframework/controls/BlockEvents.h"
#include "uiframework/shell/TextResource.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIEvents.h"
#include "uiframework/shell/UIHelpers.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <iterator>
#include <stdexcept>

namespace {

struct ValueTypeRow {
    const wchar_t* name;
    const wchar_t* pattern;
    NumericValueClass valueClass;
    // Counts characters, sign included, and not the value's range: 4 for EInt8 leaves room for
    // "-128", and 3 for EUInt8 fits "255" but also "999".
    unsigned maxTextLength;
};

const wchar_t kUnsignedPattern[] = L"^{\\d+}$";
// Braces capture in ATL expressions, parentheses only group. The sign therefore stays outside
// group 0, and digit limits do not count it.
const wchar_t kSignedPattern[] = L"^(-)?{\\d+}$";

const ValueTypeRow kValueTypes[] = {
    {L"EUInt8", kUnsignedPattern, NumericValueClass::Unsigned, 3},
    {L"EUInt16", kUnsignedPattern, NumericValueClass::Unsigned, 5},
    {L"EUInt24", kUnsignedPattern, NumericValueClass::Unsigned, 8},
    {L"EUInt32", kUnsignedPattern, NumericValueClass::Unsigned, 10},
    {L"EInt8", kSignedPattern, NumericValueClass::Signed, 4},
    {L"EInt16", kSignedPattern, NumericValueClass::Signed, 6},
    {L"EInt24", kSignedPattern, NumericValueClass::Signed, 8},
    {L"EInt32", kSignedPattern, NumericValueClass::Signed, 11},
    {L"EFloat", L"(-)?{\\d+}(\\.{\\d+})?([eE](-)?(\\d)?)?", NumericValueClass::Real, 40},
    {L"EDouble", L"(-)?{\\d+}(\\.{\\d+})?([eE](-)?(\\d)?(\\d)?\\d)?", NumericValueClass::Real, 310},
};

// The length of a capture group of the match; 0 for a group that took no part.
size_t GroupLength(const CAtlREMatchContext<>& match, UINT group)
{
    const wchar_t* start = nullptr;
    const wchar_t* end = nullptr;
    match.GetMatch(group, &start, &end);
    return start && end ? static_cast<size_t>(end - start) : 0;
}

_bstr_t GroupText(const CAtlREMatchContext<>& match, UINT group)
{
    const wchar_t* start = nullptr;
    const wchar_t* end = nullptr;
    match.GetMatch(group, &start, &end);
    return start && end ? _bstr_t(std::wstring(start, end)) : _bstr_t(L"");
}

// The decimal form of a hexadecimal text of at most 32 bits; false when it is none.
bool HexToDecimal(const _bstr_t& text, _bstr_t& decimal)
{
    if (text.length() == 0)
        return false;
    // Each character must be a hex digit, so a sign, a blank or a prefix such as "0x" is refused
    // before the conversion.
    for (const wchar_t c : text.wstr())
        if (!std::iswxdigit(static_cast<wint_t>(c)))
            return false;
    // "1F" becomes "31", and the largest value, "FFFFFFFF", becomes "4294967295". On a failure
    // decimal is left untouched, which SendValue relies on.
    try {
        const ULONG value = CConversions::to_ulong(text.c_str(), 16);
        wchar_t buffer[16];
        std::swprintf(buffer, std::size(buffer), L"%u", static_cast<unsigned>(value));
        decimal = buffer;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

CFdtNumericControl::CFdtNumericControl(long controlId, IApplicationView* view, IUIController* controller,
                                       bool enableIconTooltip, bool showInstanceDatasetIcon)
    : CFdtTextControl(controlId, view, controller, enableIconTooltip, showInstanceDatasetIcon)
{
    // Zero or more dots, without anchors, match any text; the field restricts characters only once
    // a type or format sets another pattern.
    SetPattern(L"\\.*");
}

CFdtNumericControl::~CFdtNumericControl()
{
    // The windows go while this control still handles their last messages.
    CFdtTextControl::Destroy();
}

void CFdtNumericControl::Create()
{
    CFdtTextControl::Create();
    if (m_hWnd) {
        const LONG_PTR style = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE);
        if (!(style & ES_RIGHT))
            ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, style | ES_RIGHT);
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
}

bool CFdtNumericControl::Update(IXMLDOMNode* controlData)
{
    if (!controlData)
        return CFdtTextControl::Update(controlData);
    // The caller's node keeps its text: the trimmed value goes into a copy.
    CComPtr<IXMLDOMNode> shown = controlData;
    _bstr_t value;
    if (GetOptionalNodeValue(controlData, L"./@value", value)) {
        const _bstr_t trimmed = CStringUtilities::Trim(value);
        // Only a text that trimming changes costs a copy: " 12 " is cloned with its children and
        // set to "12", while "12" goes on in the caller's node.
        if (trimmed != value) {
            CComPtr<IXMLDOMNode> copy;
            CComPtr<IXMLDOMElement> element;
            if (FAILED(controlData->cloneNode(VARIANT_TRUE, &copy)) || !copy ||
                FAILED(copy->QueryInterface(__uuidof(IXMLDOMElement), reinterpret_cast<void**>(&element))) ||
                !element || FAILED(element->setAttribute(_bstr_t(L"value"), _variant_t(trimmed))))
                throw std::runtime_error("The control data cannot be copied");
            shown = copy;
        }
    }
    // The type comes before the format because both set the pattern and the format has to win.
    // With EInt16 and "%5.2f" the field takes decimals, though its value class stays Signed. An
    // empty or absent attribute keeps the earlier setting.
    if (const _bstr_t type = GetNodeValueByXPath(controlData, L"./@valueType", L""); type.length())
        SetValueType(type);
    if (const _bstr_t format = GetNodeValueByXPath(controlData, L"./@editFormat", L""); format.length())
        SetEditFormat(format);
    return CFdtTextControl::Update(shown);
}

void CFdtNumericControl::SetPattern(const wchar_t* pattern)
{
    // TRUE makes the match case-sensitive, which is why patterns spell out both cases, as in [eE].
    m_pattern.Parse(pattern, TRUE);
}

void CFdtNumericControl::SetValueType(const _bstr_t& valueType)
{
    // An unknown type name changes nothing: pattern, class and length stay as they were.
    for (const ValueTypeRow& row : kValueTypes) {
        if (valueType != row.name)
            continue;
        SetPattern(row.pattern);
        m_valueClass = row.valueClass;
        m_maxTextLength = row.maxTextLength;
        return;
    }
}

// Accepts printf-like formats of the kinds f, d, x and X. "%5.2f" allows five digits before the
// point and two after it, "%4x" four hex digits. A number left out keeps the previous limit, and a
// format that fits none of the three changes nothing.
void CFdtNumericControl::SetEditFormat(const _bstr_t& format)
{
    CAtlRegExp<> fixed;
    CAtlRegExp<> decimal;
    CAtlRegExp<> hexadecimal;
    fixed.Parse(L"^%{\\d*}(\\.{\\d+})?f$");
    decimal.Parse(L"^%{\\d*}d$");
    hexadecimal.Parse(L"^%{\\d*}[xX]$");
    CAtlREMatchContext<> match;
    const wchar_t* text = format.c_str();
    if (fixed.Match(text, &match)) {
        const _bstr_t integer = GroupText(match, 0);
        const _bstr_t precision = GroupText(match, 1);
        m_formatKind = NumericFormatKind::FixedPoint;
        if (integer.length())
            m_integerWidth = CConversions::to_uint(integer.c_str(), 10);
        if (precision.length())
            m_precision = CConversions::to_uint(precision.c_str(), 10);
        // Without digits after the point the field takes whole numbers only.
        SetPattern(m_precision == 0 ? kSignedPattern : L"^(-)?{\\d*}(\\.{\\d*})?([eE](-)?(\\d)?(\\d)?)?$");
    } else if (decimal.Match(text, &match)) {
        const _bstr_t width = GroupText(match, 0);
        m_formatKind = NumericFormatKind::Decimal;
        if (width.length())
            m_digitWidth = CConversions::to_uint(width.c_str(), 10);
        SetPattern(kSignedPattern);
    } else if (hexadecimal.Match(text, &match)) {
        const _bstr_t width = GroupText(match, 0);
        m_formatKind = NumericFormatKind::Hexadecimal;
        if (width.length())
            m_digitWidth = CConversions::to_uint(width.c_str(), 10);
        SetPattern(L"^{[0-9A-Fa-f]+}$");
    }
}

// True means refused: the pattern does not match or a part is too long. Without a format the whole
// text is measured, otherwise only the captured digits, so "-123" passes a decimal width of 3 and
// "1234" does not.
bool CFdtNumericControl::CheckText(const _bstr_t& text) const
{
    CAtlREMatchContext<> match;
    if (!m_pattern.Match(text.c_str(), &match))
        return true;
    switch (m_formatKind) {
    case NumericFormatKind::None:
        return text.length() > m_maxTextLength;
    case NumericFormatKind::Decimal:
    case NumericFormatKind::Hexadecimal:
        // A width of 0 stands for no limit.
        return m_digitWidth != 0 && match.m_uNumGroups > 0 && GroupLength(match, 0) > m_digitWidth;
    case NumericFormatKind::FixedPoint:
        if (m_integerWidth != 0 && match.m_uNumGroups > 0 && GroupLength(match, 0) > m_integerWidth)
            return true;
        // Group 1 holds the digits after the point: with a precision of 2, "1.23" passes and
        // "1.234" is refused.
        return m_precision != 0 && match.m_uNumGroups > 1 && GroupLength(match, 1) > m_precision;
    }
    return false;
}

// Lets through keys whose result is not yet a number but can become one, such as "-" or "12e",
// which CheckText might refuse. The text comes without the selected part, and the caret is where
// the key will go.
bool CFdtNumericControl::AcceptsKeyOutright(const std::wstring& text, wchar_t character, size_t caret) const
{
    const bool signedOrReal = m_valueClass == NumericValueClass::Signed || m_valueClass == NumericValueClass::Real;
    // A minus typed over a fully selected text counts as the first character too, since the
    // selection is already removed.
    if (signedOrReal && text.empty() && character == L'-')
        return true;
    if (m_valueClass == NumericValueClass::Real) {
        caret = std::min(caret, text.size());
        // A letter anywhere else (in front of the number, after its exponent) makes a text that
        // can never become a number.
        size_t end = caret;
        // Steps back over a point so that "12." may take an exponent, while a lone "." may not.
        if (end > 0 && text[end - 1] == L'.')
            --end;
        const bool afterDigits = end > 0 && std::iswdigit(static_cast<wint_t>(text[end - 1]));
        if ((character == L'e' || character == L'E') && afterDigits && text.find_first_of(L"eE") == std::wstring::npos)
            return true;
        // The exponent may have its own minus, but only directly behind the letter.
        if (character == L'-' && caret > 0 && (text[caret - 1] == L'e' || text[caret - 1] == L'E'))
            return true;
    }
    return false;
}

LRESULT CFdtNumericControl::OnChar(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    handled = FALSE;
    const auto character = static_cast<wchar_t>(wParam);
    // Control characters such as Backspace and Ctrl+C reach the edit window unfiltered.
    if (character < 0x20 || !m_hWnd)
        return 0;
    std::wstring text = GetWindowTextOf(m_hWnd).wstr();
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageW(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // The selection is clamped to the text that was read, because erase throws when the start lies
    // beyond the end.
    start = std::min<DWORD>(start, static_cast<DWORD>(text.size()));
    end = std::min<DWORD>(std::max(start, end), static_cast<DWORD>(text.size()));
    // Builds the text as it would stand after the key: "1234" with "23" selected and a 5 typed
    // becomes "14" and then "154".
    text.erase(start, end - start);
    if (AcceptsKeyOutright(text, character, start))
        return 0;
    text.insert(text.begin() + start, character);
    if (CheckText(_bstr_t(text)))
        handled = TRUE; // dropped without a sound
    return 0;
}

bool CFdtNumericControl::Validate()
{
    const _bstr_t text = GetWindowTextOf(m_hWnd);
    // These three texts count as valid before the base class or the pattern can refuse them.
    if (text == L">>>" || text == L"<<<" || text == L"-/-")
        return true;
    if (!CFdtTextControl::Validate())
        return false;
    // Cleared before the check so that GetValidationMessage does not return the message of an
    // earlier failure.
    m_editFormatMessage = L"";
    if (!CheckText(text))
        return true;
    // Without a controller or text resource the message is empty, but the text is still refused.
    ITextResource* texts = m_controller ? m_controller->GetTextResource() : nullptr;
    m_editFormatMessage = texts ? texts->GetText(_bstr_t(L"VALIDATION_ERROR_NOTMATCH_EDITFORMAT")) : _bstr_t(L"");
    return false;
}

_bstr_t CFdtNumericControl::GetValidationMessage()
{
    // The base class's message has precedence; the format's message fills in only when there is
    // none.
    const _bstr_t message = CFdtTextControl::GetValidationMessage();
    return message.length() ? message : m_editFormatMessage;
}

bool CFdtNumericControl::SendValue()
{
    if (!m_controller || EventsBlocked() || !m_hWnd)
        return true;
    // An unedited text counts as success and fires nothing. The flag is cleared before the event
    // goes out, so another call without a new edit sends nothing.
    if (::SendMessageW(m_hWnd, EM_GETMODIFY, 0, 0) != 1)
        return true;
    _bstr_t text = GetWindowTextOf(m_hWnd);
    // A hexadecimal text goes out in decimal; one that is no 32-bit number goes out empty and invalid.
    bool converted = true;
    if (m_formatKind == NumericFormatKind::Hexadecimal) {
        _bstr_t decimal = L"";
        converted = HexToDecimal(text, decimal);
        text = decimal;
    }
    ::SendMessageW(m_hWnd, EM_SETMODIFY, FALSE, 0);
    // Validate reads the window, so it checks the hexadecimal text as typed and not the decimal
    // form. It stands first in order to run even after a failed conversion.
    const bool valid = Validate() && converted;
    CTextDataSetEventImpl event(m_viewId, m_controlId, m_tag, text, valid, GetShowInstanceDatasetIcon());
    // An invalid value is sent too, marked as such; false comes back only when FireValueEvent
    // fails.
    if (!FireValueEvent(event, EventsBlocked()))
        return false;
    // An error reported through the event shows in the state icon, and the call still succeeds.
    if (event.IsError())
        UpdateStateIcon();
    return true;
}
