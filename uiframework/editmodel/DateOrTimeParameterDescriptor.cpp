/*
 * Turns the value text of a date or time parameter into numbers, with a small scanner that follows
 * the reading rules of scanf's "%d". ScanFields walks a format and hands each number field to
 * ReadNumber; it returns all the numbers or none, so the scanned members change together or not at
 * all. CreateDateOrTimeDescriptor finds the value type first and picks the class by it, and the
 * shared constructor then calls Initialize with the same text. Where a text does not match its
 * format, the member defaults of the header stand.
 */
#include "uiframework/editmodel/DateOrTimeParameterDescriptor.h"

#include "platform/win32/NumberText.h"
#include "uiframework/shell/UIHelpers.h"

#include <climits>
#include <cstddef>
#include <vector>

namespace {

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

// One "%d" field at text[at]: white space skipped, an optional sign and at least one digit, at most
// width characters after the white space (0: no limit). False for no digit or a number beyond 32 bits.
bool ReadNumber(const std::wstring& text, std::size_t& at, std::size_t width, LONG& number)
{
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    // The limit is taken after the white space, so blanks do not use up the width. Comparing with
    // the rest of the text keeps end inside it: with 10 characters, at 8 and width 4, only 2 are
    // left and end is 10.
    const std::size_t end = width == 0 || text.size() - at < width ? text.size() : at + width;
    bool negative = false;
    if (at < end && (text[at] == L'+' || text[at] == L'-')) {
        // The sign counts towards the width: width 2 on "-12" reads -1 and leaves the 2 for the
        // next part of the format.
        negative = text[at] == L'-';
        ++at;
    }
    // The negative side reaches one further: 2147483648 is accepted after a minus and refused
    // without one. INT_MIN is widened before it is negated, since its magnitude does not fit in an
    // int.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long magnitude = 0;
    std::size_t digits = 0;
    for (; at < end && text[at] >= L'0' && text[at] <= L'9'; ++at, ++digits) {
        magnitude = magnitude * 10 + (text[at] - L'0');
        // Testing after each digit ends a long run of digits before the 64-bit magnitude can
        // overflow.
        if (magnitude > limit)
            return false;
    }
    if (digits == 0)
        return false;
    number = static_cast<LONG>(negative ? -magnitude : magnitude);
    return true;
}

// The numbers of the text read against a format of "%d" fields (with an optional width), blanks and
// literal characters; empty unless every field reads. Text after the last field is not looked at.
std::vector<LONG> ScanFields(const std::wstring& text, const wchar_t* format)
{
    std::size_t fields = 0;
    for (const wchar_t* f = format; *f; ++f)
        fields += *f == L'%';
    std::vector<LONG> numbers;
    std::size_t at = 0;
    for (const wchar_t* f = format; *f && numbers.size() < fields; ++f) {
        if (*f == L'%') {
            std::size_t width = 0;
            // Leaves f on the conversion letter, which the outer loop then steps over. A format
            // that ends inside a field returns below, before f can pass the terminator.
            for (++f; *f >= L'0' && *f <= L'9'; ++f)
                width = width * 10 + static_cast<std::size_t>(*f - L'0');
            LONG number = 0;
            if (*f != L'd' || !ReadNumber(text, at, width, number))
                return {};
            numbers.push_back(number);
        } else if (IsBlank(*f)) {
            while (at < text.size() && IsBlank(text[at]))
                ++at;
        } else if (at < text.size() && text[at] == *f) {
            // A literal must match exactly: in "20240-03-15" a field of width 4 takes 2024, then
            // the 0 meets the dash and the whole read fails.
            ++at;
        } else {
            return {};
        }
    }
    if (numbers.size() != fields)
        return {};
    return numbers;
}

} // namespace

CDateOrTimeParameterDescriptor::CDateOrTimeParameterDescriptor(LONG uiKind, ULONG parameterId,
                                                               IZelkParameterAccess* access, const _bstr_t& controlData)
    : CParameterDescriptor(parameterId, access)
{
    // Runs after the member defaults are set, so they cannot overwrite what is read. A virtual
    // call made during this constructor reaches ReadOwnData of this class; an override in one of
    // the derived classes below would not be reached, as their part is not constructed yet.
    Initialize(uiKind, controlData);
}

void CDateOrTimeParameterDescriptor::ReadOwnData(IXMLDOMNode*)
{
    const std::wstring value = GetValue().wstr();
    switch (GetValueType()) {
    case EDate:
        if (const std::vector<LONG> n = ScanFields(value, L"%04d-%02d-%02d"); !n.empty()) {
            m_year = static_cast<WORD>(n[0]);
            // Width 2 admits -9 to 99 and no calendar check follows: 13 stays 13, and -1 becomes
            // 255 in the BYTE.
            m_month = static_cast<BYTE>(n[1]);
            m_day = static_cast<BYTE>(n[2]);
        }
        break;
    case ETime:
    case EFFDuration:
        if (const std::vector<LONG> n = ScanFields(value, L"%d-%d"); !n.empty()) {
            m_firstNumber = n[0];
            m_secondNumber = n[1];
        }
        break;
    case EFFTimeValue: {
        // wcstoll's reading: the number at the start of the text, saturated at the 64-bit limits.
        wchar_t* end = nullptr;
        m_timeValue = platform::WcsToLL(value.c_str(), &end, 10);
        break;
    }
    case EFFDateAndTime:
        // In "2024-03-15 08:30:05.250 1 0" the 250 goes to m_firstNumber and the 1 and 0 to the
        // two digit members. The part after the dot is read as a whole number, so ".5" gives 5 and
        // not 500.
        if (const std::vector<LONG> n = ScanFields(value, L"%04d-%02d-%02d %02d:%02d:%02d.%03d %01d %01d");
            !n.empty()) {
            m_year = static_cast<WORD>(n[0]);
            m_month = static_cast<BYTE>(n[1]);
            m_day = static_cast<BYTE>(n[2]);
            m_hour = n[3];
            m_minute = n[4];
            m_second = n[5];
            m_firstNumber = n[6];
            m_firstDigit = n[7];
            m_secondDigit = n[8];
        }
        break;
    default:
        break;
    }
}

CDateParameterDescriptor::CDateParameterDescriptor(LONG uiKind, ULONG parameterId, IZelkParameterAccess* access,
                                                   const _bstr_t& controlData)
    : CDateOrTimeParameterDescriptor(uiKind, parameterId, access, controlData)
{
}

CTimeParameterDescriptor::CTimeParameterDescriptor(LONG uiKind, ULONG parameterId, IZelkParameterAccess* access,
                                                   const _bstr_t& controlData)
    : CDateOrTimeParameterDescriptor(uiKind, parameterId, access, controlData)
{
}

CFFTimeValueParameterDescriptor::CFFTimeValueParameterDescriptor(LONG uiKind, ULONG parameterId,
                                                                 IZelkParameterAccess* access,
                                                                 const _bstr_t& controlData)
    : CDateOrTimeParameterDescriptor(uiKind, parameterId, access, controlData)
{
}

CFFDateTimeParameterDescriptor::CFFDateTimeParameterDescriptor(LONG uiKind, ULONG parameterId,
                                                               IZelkParameterAccess* access, const _bstr_t& controlData)
    : CDateOrTimeParameterDescriptor(uiKind, parameterId, access, controlData)
{
}

CFFDurationParameterDescriptor::CFFDurationParameterDescriptor(LONG uiKind, ULONG parameterId,
                                                               IZelkParameterAccess* access, const _bstr_t& controlData)
    : CDateOrTimeParameterDescriptor(uiKind, parameterId, access, controlData)
{
}

std::unique_ptr<CDateOrTimeParameterDescriptor>
CreateDateOrTimeDescriptor(LONG uiKind, ULONG parameterId, IZelkParameterAccess* access, const _bstr_t& controlData)
{
    CComPtr<IXMLDOMDocument2> document;
    const CComPtr<IXMLDOMNode> node = CParameterDescriptor::FindControlData(controlData, document);
    if (!node)
        return nullptr;
    EValueType valueType = EUnknownValueType;
    // A failure to read or parse the attribute counts as an unsupported type. The constructors
    // below stand outside this block, so what they throw reaches the caller.
    try {
        valueType = ParseValueTypeText(GetNodeValueByXPath(node, L"./@valueType", L""));
    } catch (...) {
        return nullptr;
    }
    switch (valueType) {
    case EDate:
        return std::make_unique<CDateParameterDescriptor>(uiKind, parameterId, access, controlData);
    case ETime:
        return std::make_unique<CTimeParameterDescriptor>(uiKind, parameterId, access, controlData);
    case EFFTimeValue:
        return std::make_unique<CFFTimeValueParameterDescriptor>(uiKind, parameterId, access, controlData);
    case EFFDateAndTime:
        return std::make_unique<CFFDateTimeParameterDescriptor>(uiKind, parameterId, access, controlData);
    case EFFDuration:
        return std::make_unique<CFFDurationParameterDescriptor>(uiKind, parameterId, access, controlData);
    default:
        return nullptr;
    }
}
