// The descriptors of dates and times (control kind 6): the fields of the value text, read in the
// text format of the value type. One class per kind, so that a user tells them apart by class.
#pragma once

#include "uiframework/editmodel/ParameterDescriptor.h"

#include <memory>

class CDateOrTimeParameterDescriptor : public CParameterDescriptor {
public:
    BYTE GetDay() const { return m_day; }
    BYTE GetMonth() const { return m_month; }
    WORD GetYear() const { return m_year; }
    // The milliseconds of a date and time, or the first number of a time or duration.
    LONG GetFirstNumber() const { return m_firstNumber; }
    // The second number of a time or duration.
    LONG GetSecondNumber() const { return m_secondNumber; }
    LONGLONG GetTimeValue() const { return m_timeValue; }
    LONG GetHour() const { return m_hour; }
    LONG GetMinute() const { return m_minute; }
    LONG GetSecond() const { return m_second; }
    // The two single digits at the end of a date and time.
    LONG GetFirstDigit() const { return m_firstDigit; }
    LONG GetSecondDigit() const { return m_secondDigit; }

protected:
    // Reads the ControlData text, or asks the DTM when it is empty (see CParameterDescriptor).
    CDateOrTimeParameterDescriptor(LONG uiKind, ULONG parameterId, IZelkParameterAccess* access,
                                   const _bstr_t& controlData);
    // The fields from the value text by the value type:
    //   date                 "%04d-%02d-%02d"  year, month, day
    //   time, duration       "%d-%d"           first and second number
    //   date and time        "%04d-%02d-%02d %02d:%02d:%02d.%03d %01d %01d"
    //                        year, month, day, hour, minute, second, milliseconds, two digits
    //   time value           a decimal 64-bit number at the start of the text, saturated; 0 without one
    // A number field skips white space and reads an optional sign and digits (at most its width of
    // characters), a blank of the format matches any white space, also none, any other character
    // itself; text after the last field is ignored. Unless every field reads, and each fits in 32
    // bits, nothing changes. Numbers are kept as read: day and month keep their low 8 bits, the year
    // its low 16. Other value types read nothing.
    void ReadOwnData(IXMLDOMNode* controlData) override;

private:
    BYTE m_day = 1;
    BYTE m_month = 1;
    WORD m_year = 0;
    LONG m_firstNumber = 0;
    LONG m_secondNumber = 0;
    LONGLONG m_timeValue = 0;
    LONG m_hour = 0;
    LONG m_minute = 0;
    LONG m_second = 0;
    LONG m_firstDigit = 0;
    LONG m_secondDigit = 0;
};

// Value type "EDate".
class CDateParameterDescriptor : public CDateOrTimeParameterDescriptor {
public:
    CDateParameterDescriptor(LONG uiKind, ULONG parameterId, IZelkParameterAccess* access, const _bstr_t& controlData);
};

// Value type "ETime".
class CTimeParameterDescriptor : public CDateOrTimeParameterDescriptor {
public:
    CTimeParameterDescriptor(LONG uiKind, ULONG parameterId, IZelkParameterAccess* access, const _bstr_t& controlData);
};

// Value type "EFFTimeValue".
class CFFTimeValueParameterDescriptor : public CDateOrTimeParameterDescriptor {
public:
    CFFTimeValueParameterDescriptor(LONG uiKind, ULONG parameterId, IZelkParameterAccess* access,
                                    const _bstr_t& controlData);
};

// Value type "EFFDateAndTime".
class CFFDateTimeParameterDescriptor : public CDateOrTimeParameterDescriptor {
public:
    CFFDateTimeParameterDescriptor(LONG uiKind, ULONG parameterId, IZelkParameterAccess* access,
                                   const _bstr_t& controlData);
};

// Value type "EFFDuration".
class CFFDurationParameterDescriptor : public CDateOrTimeParameterDescriptor {
public:
    CFFDurationParameterDescriptor(LONG uiKind, ULONG parameterId, IZelkParameterAccess* access,
                                   const _bstr_t& controlData);
};

// The descriptor of the class for the value type of the text's first ControlData element; null for
// a text that does not load, without ControlData element, or of another value type (a HART time
// included). The descriptor reads the text again.
std::unique_ptr<CDateOrTimeParameterDescriptor>
CreateDateOrTimeDescriptor(LONG uiKind, ULONG parameterId, IZelkParameterAccess* access, const _bstr_t& controlData);
