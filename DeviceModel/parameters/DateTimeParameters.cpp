/*
 * Keeps a calendar date as three bytes and a HART time as a four-byte count in the parameter's
 * working buffer, and converts both to and from text. Typed text is split into three numbers,
 * range-checked, written to the buffer and then announced with NotifyChanged. For a date the value
 * wrapper does the checking and throws, and the parameter turns the exception into a translated
 * message. For a time the parameter checks the fields itself, because the wrapper takes any raw
 * count.
 */
#include "DeviceModel/parameters/DateTimeParameters.h"

#include "DeviceModel/parameters/BinaryBuffer.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/TranslatedError.h"
#include "DeviceModel/parameters/ValueType.h"
#include "platform/win32/NumberText.h"

#include <cstdio>
#include <cwchar>
#include <stdexcept>

namespace {

// Offsets from m_position. The bytes lie as day, month, year, the reverse of the year-month-day
// text.
constexpr DWORD DAY_OFFSET = 0;
constexpr DWORD MONTH_OFFSET = 1;
constexpr DWORD YEAR_OFFSET = 2;

bool ValidDay(long day)
{
    return day >= 1 && day <= 31;
}
bool ValidMonth(long month)
{
    return month >= 1 && month <= 12;
}
// The range is what one byte can hold as a distance from 1900: 1900 + 255 = 2155.
bool ValidYear(long year)
{
    return year >= 1900 && year <= 2155;
}

// Reads at most maxDigits decimal digits after optional white space; false when there are none.
bool ReadNumber(const wchar_t*& p, int maxDigits, long& value)
{
    while (*p == L' ' || *p == L'\t' || *p == L'\n' || *p == L'\r' || *p == L'\v' || *p == L'\f') {
        ++p;
    }
    // The sign does not count towards maxDigits. In "2024--5-01" the second dash is read as a
    // sign, so the month becomes -5 and fails the range check later.
    bool negative = false;
    if (*p == L'+' || *p == L'-') {
        negative = *p == L'-';
        ++p;
    }
    int digits = 0;
    value = 0;
    // Digits beyond the limit stay unread. With a limit of 4, "20245-01-01" stops before the 5,
    // which is not the separator, so ReadTriple refuses the text. The limit also keeps the value
    // far from overflow.
    while (digits < maxDigits && *p >= L'0' && *p <= L'9') {
        value = value * 10 + (*p - L'0');
        ++p;
        ++digits;
    }
    if (negative) {
        value = -value;
    }
    return digits > 0;
}

// The three numbers of "a<separator>b<separator>c" with the given digit limits; anything after the
// third number is ignored.
bool ReadTriple(const _bstr_t& text, wchar_t separator, const int (&maxDigits)[3], long (&values)[3])
{
    const wchar_t* p = text.c_str();
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            // The separator must follow the number directly, while white space after it is skipped
            // by ReadNumber: "2024- 01-01" is read, "2024 -01-01" is not.
            if (*p != separator) {
                return false;
            }
            ++p;
        }
        if (!ReadNumber(p, maxDigits[i], values[i])) {
            return false;
        }
    }
    return true;
}

_bstr_t FormatTriple(const wchar_t* format, int a, int b, int c)
{
    wchar_t buffer[64];
    const int written = platform::SwPrintF(buffer, sizeof buffer / sizeof buffer[0], format, a, b, c);
    // A negative result means that formatting failed; the buffer is then not used and the text is
    // empty.
    return written < 0 ? _bstr_t(L"") : _bstr_t(buffer);
}

} // namespace

// Date.
CDateParameter::CDateParameter(IVirtualMemory* dataSet, LONG id, const _bstr_t& name) : CPrimitiveParameter(dataSet, id)
{
    SetValueType(EDate);
    SetName(name);
    EmplaceValueWrapper<CDateValueWrapper>(id, dataSet);
}

DWORD CDateParameter::GetSize()
{
    return GetValueWrapper()->GetSize();
}

// Each setter writes and notifies by itself when its byte differs, so this can raise up to three
// notifications. From 1999-12-31 the steps are 1999-01-31, 2000-01-31 and 2000-01-01. With January
// set first, a day up to 31 fits the month at every step.
void CDateParameter::ApplyDefaultValue()
{
    CValueWrapper* wrapper = GetValueWrapper();
    wrapper->SetMonth(1);
    wrapper->SetYear(2000);
    wrapper->SetDay(1);
}

_bstr_t CDateParameter::GetEngineeringValue()
{
    return GetValueWrapper()->GetValueText();
}

bool CDateParameter::SetFromEngineeringValue(const _bstr_t& text, _bstr_t& message)
{
    try {
        GetValueWrapper()->SetValueText(text);
        return true;
    } catch (...) {
        // Any exception ends here, including the range errors that name the wrong field, so the
        // caller gets the one general format message.
        message = GetLanguageText(L"DATEPARAMETER_INVALID_DATE_FORMAT");
        return false;
    }
}

CDateParameter::CDateValueWrapper::CDateValueWrapper(LONG parameterId, IVirtualMemory* dataSet)
    : CValueWrapper(EUInt32, parameterId, dataSet)
{
    ReservePlace(3);
}

BYTE CDateParameter::CDateValueWrapper::ReadField(DWORD offset) const
{
    BYTE value = 0;
    WorkingBuffer().Read(&value, 1, m_position + offset);
    return value;
}

void CDateParameter::CDateValueWrapper::WriteField(DWORD offset, BYTE value)
{
    // An equal byte causes neither a write nor a notification.
    if (ReadField(offset) == value) {
        return;
    }
    WorkingBuffer().WriteBytes(1, &value, m_position + offset);
    NotifyChanged();
}

_bstr_t CDateParameter::CDateValueWrapper::GetValueText(WORD)
{
    // Bytes that are all zero give "1900-00-00", since only the year has an offset added.
    return FormatTriple(L"%04d-%02d-%02d", GetYear(), GetMonth(), GetDay());
}

void CDateParameter::CDateValueWrapper::SetValueText(const _bstr_t& text, WORD)
{
    long fields[3] = {0, 0, 0};
    // The digit counts are upper limits, so "2024-3-7" is read as 2024, 3 and 7.
    if (!ReadTriple(text, L'-', {4, 2, 2}, fields)) {
        ThrowTranslated(L"DATEPARAMETER_INVALID_DATE_FORMAT");
    }
    const long year = fields[0], month = fields[1], day = fields[2];
    // All fields are checked first, so that a refused date changes nothing.
    if (!ValidDay(day)) {
        throw std::range_error(TranslatedMessage(L"DATETIME_PARAMETER_INVALID_FORMAT_DAYOFMONTH"));
    }
    if (!ValidMonth(month)) {
        throw std::range_error(TranslatedMessage(L"DATETIME_PARAMETER_INVALID_FORMAT_MONTH"));
    }
    if (!ValidYear(year)) {
        throw std::range_error(TranslatedMessage(L"DATETIME_PARAMETER_INVALID_FORMAT_YEAR"));
    }
    // One write and one notification, so that rules and observers never see a half-changed date.
    const BYTE bytes[3] = {static_cast<BYTE>(day), static_cast<BYTE>(month), static_cast<BYTE>(year - 1900)};
    // For 2024-03-07 the bytes are 7, 3 and 124. If all three are already stored, rules and
    // observers are not run again.
    if (ReadField(DAY_OFFSET) == bytes[0] && ReadField(MONTH_OFFSET) == bytes[1] &&
        ReadField(YEAR_OFFSET) == bytes[2]) {
        return;
    }
    WorkingBuffer().WriteBytes(3, bytes, m_position);
    NotifyChanged();
}

void CDateParameter::CDateValueWrapper::SetDay(BYTE day, WORD)
{
    if (!ValidDay(day)) {
        throw std::range_error(TranslatedMessage(L"DATETIME_PARAMETER_INVALID_FORMAT_DAYOFMONTH"));
    }
    WriteField(DAY_OFFSET, day);
}

BYTE CDateParameter::CDateValueWrapper::GetDay(WORD)
{
    return ReadField(DAY_OFFSET);
}

void CDateParameter::CDateValueWrapper::SetMonth(BYTE month, WORD)
{
    if (!ValidMonth(month)) {
        throw std::range_error(TranslatedMessage(L"DATETIME_PARAMETER_INVALID_FORMAT_MONTH"));
    }
    WriteField(MONTH_OFFSET, month);
}

BYTE CDateParameter::CDateValueWrapper::GetMonth(WORD)
{
    return ReadField(MONTH_OFFSET);
}

void CDateParameter::CDateValueWrapper::SetYear(WORD year, WORD)
{
    // The check must come before the subtraction: 1899 - 1900 would wrap to 255 in the byte and
    // read back as 2155.
    if (!ValidYear(year)) {
        throw std::range_error(TranslatedMessage(L"DATETIME_PARAMETER_INVALID_FORMAT_YEAR"));
    }
    WriteField(YEAR_OFFSET, static_cast<BYTE>(year - 1900));
}

WORD CDateParameter::CDateValueWrapper::GetYear(WORD)
{
    return static_cast<WORD>(ReadField(YEAR_OFFSET) + 1900);
}

// HART time.
CHartTimeParameter::CHartTimeParameter(IVirtualMemory* dataSet, LONG id, const _bstr_t& name)
    : CPrimitiveParameter(dataSet, id)
{
    SetValueType(EHARTTime);
    SetName(name);
    SetByteOrder(0);
    EmplaceValueWrapper<CHartTimeValueWrapper>(id, dataSet);
}

DWORD CHartTimeParameter::GetSize()
{
    return GetValueWrapper()->GetSize();
}

void CHartTimeParameter::ApplyDefaultValue()
{
    // A raw count of 0 is midnight.
    GetValueWrapper()->SetHartTime(0);
}

_bstr_t CHartTimeParameter::GetEngineeringValue()
{
    return GetValueWrapper()->GetValueText();
}

bool CHartTimeParameter::SetFromEngineeringValue(const _bstr_t& text, _bstr_t& message)
{
    try {
        long fields[3] = {0, 0, 0};
        const bool read = ReadTriple(text, L':', {2, 2, 2}, fields);
        const long hours = fields[0], minutes = fields[1], seconds = fields[2];
        // A time of day: below 24 hours, minutes and seconds below 60.
        if (read && hours >= 0 && hours < 24 && minutes >= 0 && minutes < 60 && seconds >= 0 && seconds < 60) {
            // "01:02:03" gives 3 + 120 + 3600 = 3723 seconds, times 32000 = 119136000. The product
            // must be unsigned: 23:59:59 gives 2764768000, which is more than a signed 32-bit
            // number holds.
            const DWORD raw = static_cast<DWORD>(seconds + minutes * 60 + hours * 3600) * HART_TIME_UNITS_PER_SECOND;
            GetValueWrapper()->SetHartTime(raw);
            return true;
        }
    } catch (...) {
    }
    message = GetLanguageText(L"HartTimeParameter_INVALID_TIME_FORMAT");
    return false;
}

CHartTimeParameter::CHartTimeValueWrapper::CHartTimeValueWrapper(LONG parameterId, IVirtualMemory* dataSet)
    : CValueWrapper(EHARTTime, parameterId, dataSet)
{
    ReservePlace(4);
}

_bstr_t CHartTimeParameter::CHartTimeValueWrapper::GetValueText(WORD)
{
    // Each division drops the remainder, so the time is cut off, not rounded. 119136000 gives
    // 3723000 milliseconds, 3723 seconds, 62 minutes and 1 hour, shown as "01:02:03". The largest
    // count, 4294967295, shows as "37:16:57".
    const DWORD milliseconds = GetHartTime() / 32;
    const DWORD totalSeconds = milliseconds / 1000;
    const DWORD totalMinutes = totalSeconds / 60;
    const DWORD hours = totalMinutes / 60;
    return FormatTriple(L"%02d:%02d:%02d", static_cast<int>(hours), static_cast<int>(totalMinutes % 60),
                        static_cast<int>(totalSeconds % 60));
}

void CHartTimeParameter::CHartTimeValueWrapper::SetHartTime(DWORD time, WORD)
{
    WorkingBuffer().WriteUInt32(time, m_position);
    NotifyChanged();
}

DWORD CHartTimeParameter::CHartTimeValueWrapper::GetHartTime(WORD)
{
    return static_cast<DWORD>(ReadUnsigned(4));
}
