// The date and time descriptors: the class per value type, and the fields of the value text in the
// format of each, all or nothing.
#include "uiframework/editmodel/DateOrTimeParameterDescriptor.h"
#include "uiframework/editmodel/tests/DescriptorTestSupport.h"
#include "uiframework/editmodel/tests/FakeParameterAccess.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace editmodel_test;

namespace {

// A snapshot of a descriptor's readable fields, so that one comparison also covers the fields a
// format must leave alone. The defaults, day 1, month 1 and zero elsewhere, are what the tests
// expect of a descriptor whose text has not matched. The tables below name their expected results
// as changes to these defaults, and the defaulted comparison checks member by member.
struct Fields {
    int day = 1, month = 1, year = 0;
    LONG first = 0, second = 0;
    LONGLONG timeValue = 0;
    LONG hour = 0, minute = 0, secondOfMinute = 0, firstDigit = 0, secondDigit = 0;
    bool operator==(const Fields&) const = default;
};

// Found by gtest through the argument's namespace, so a failed comparison prints readable fields
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Fields& f)
{
    return out << f.year << "-" << f.month << "-" << f.day << " " << f.hour << ":" << f.minute << ":"
               << f.secondOfMinute << " first " << f.first << " second " << f.second << " time " << f.timeValue
               << " digits " << f.firstDigit << " " << f.secondDigit;
}

Fields FieldsOf(const CDateOrTimeParameterDescriptor& d)
{
    // The initialization is positional: the getters must stand in the order of the members of
    // Fields. Two swapped getters of the same type would still compile and mix up the results.
    return Fields{d.GetDay(),  d.GetMonth(),  d.GetYear(),   d.GetFirstNumber(), d.GetSecondNumber(), d.GetTimeValue(),
                  d.GetHour(), d.GetMinute(), d.GetSecond(), d.GetFirstDigit(),  d.GetSecondDigit()};
}

_bstr_t ControlData(const std::wstring& valueType, const std::wstring& value)
{
    // The value goes into the attribute unescaped, so a test value must not contain an apostrophe,
    // an ampersand or a less-than sign, or the document is no longer well formed.
    return _bstr_t((L"<ControlData valueType='" + valueType + L"' value='" + value + L"'/>").c_str());
}

// Takes year, month, day in the order of the value text, which is the reverse of the member order
// in Fields.
Fields Date(int year, int month, int day)
{
    Fields f;
    f.year = year;
    f.month = month;
    f.day = day;
    return f;
}

// Expected result for the types whose text is two numbers with a dash between them; the date part
// stays at its defaults.
Fields Numbers(LONG first, LONG second)
{
    Fields f;
    f.first = first;
    f.second = second;
    return f;
}

Fields TimeValue(LONGLONG value)
{
    Fields f;
    f.timeValue = value;
    return f;
}

} // namespace

TEST(DateOrTimeParameterDescriptor, TheValueIsReadInTheFormatOfItsType)
{
    // Expected for "2021-06-30 12:05:09.123 3 1": the 123 after the point lands in the first
    // number, the trailing 3 and 1 in the two digits, and the second number stays 0.
    Fields dateAndTime = Date(2021, 6, 30);
    dateAndTime.hour = 12;
    dateAndTime.minute = 5;
    dateAndTime.secondOfMinute = 9;
    dateAndTime.first = 123;
    dateAndTime.firstDigit = 3;
    dateAndTime.secondDigit = 1;
    // Expected for an hour written " -1": the sign takes one of the hour's two places, so the hour
    // is -1 and the minute still starts after the colon.
    Fields signedDateAndTime = Date(2021, 6, 30);
    signedDateAndTime.hour = -1;
    signedDateAndTime.minute = 5;
    signedDateAndTime.secondOfMinute = 9;
    signedDateAndTime.first = 12;
    signedDateAndTime.firstDigit = 3;
    signedDateAndTime.secondDigit = 1;
    struct Case {
        const wchar_t* valueType;
        const wchar_t* value;
        Fields fields;
    };
    // Expected wherever a text breaks off or does not fit. "2024-02" does contain a year and a
    // month, yet the year must stay 0 and the month 1, because a partial match stores nothing.
    const Fields initial;
    // Field widths explain the odd rows. In "2024--3-+5" the month is "-3", kept in 8 bits as 256
    // - 3 = 253. In "-001--1--2" the year is -1, kept in 16 bits as 65535, and month and day
    // become 255 and 254. "99999-01-01" fails since a fifth digit stands where the dash must be.
    // The time value differs from the others: text without a leading number gives 0, and a number
    // beyond 64 bits stops at the limit instead of failing.
    const Case cases[] = {
        {L"EDate", L"2024-02-29", Date(2024, 2, 29)},
        {L"EDate", L"2024-03-05", Date(2024, 3, 5)},
        {L"EDate", L" 2024- 3- 5", Date(2024, 3, 5)},
        {L"EDate", L"2024-03-05T10:00", Date(2024, 3, 5)},
        // A sign counts in the width of its field.
        {L"EDate", L"2024--3-+5", Date(2024, 253, 5)},
        {L"EDate", L"+2024-03-05", initial},
        {L"EDate", L"99999-01-01", initial},
        {L"EDate", L"2024-02", initial},
        {L"EDate", L"2024/02/29", initial},
        {L"EDate", L"", initial},
        {L"EDate", L"-", initial},
        // Stored as read: the low 8 bits of day and month, the low 16 of the year.
        {L"EDate", L"-001--1--2", Date(65535, 255, 254)},
        {L"ETime", L"12-30", Numbers(12, 30)},
        {L"ETime", L"-5--7", Numbers(-5, -7)},
        {L"ETime", L"12", initial},
        {L"EFFDuration", L"86400000-2", Numbers(86400000, 2)},
        {L"EFFDuration", L"2147483647--2147483648", Numbers(INT_MAX, INT_MIN)},
        // A number beyond 32 bits fails the reading and keeps the fields.
        {L"EFFDuration", L"2147483648-1", initial},
        {L"EFFDuration", L"1--2147483649", initial},
        {L"EFFDuration", L"99999999999999999999-1", initial},
        {L"EFFDateAndTime", L"2021-06-30 12:05:09.123 3 1", dateAndTime},
        {L"EFFDateAndTime", L"2021-06-3012:05:09.123 3 1", dateAndTime},
        {L"EFFDateAndTime", L"2021-06-30 -1:05:09.12 3 1", signedDateAndTime},
        {L"EFFDateAndTime", L"2021-06-30 12:05:09.123 3", initial},
        {L"EFFDateAndTime", L"2021-06-30 12:05:09", initial},
        {L"EFFTimeValue", L"12abc", TimeValue(12)},
        {L"EFFTimeValue", L"  -42", TimeValue(-42)},
        {L"EFFTimeValue", L"abc", TimeValue(0)},
        {L"EFFTimeValue", L"", TimeValue(0)},
        {L"EFFTimeValue", L"9223372036854775807", TimeValue(LLONG_MAX)},
        {L"EFFTimeValue", L"99999999999999999999", TimeValue(LLONG_MAX)},
        {L"EFFTimeValue", L"-99999999999999999999", TimeValue(LLONG_MIN)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(_bstr_t(c.valueType).utf8() + " " + _bstr_t(c.value).utf8());
        // No parameter access is needed here: the fields are compared without an Update in
        // between, so they must come from the document handed to the factory.
        const std::unique_ptr<CDateOrTimeParameterDescriptor> d =
            CreateDateOrTimeDescriptor(2, 1, nullptr, ControlData(c.valueType, c.value));
        // Ends the whole test on null, because the next line dereferences the descriptor; the
        // remaining cases then do not run.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(FieldsOf(*d), c.fields);
    }
}

TEST(DateOrTimeParameterDescriptor, TheValueTypeChoosesTheClass)
{
    struct Case {
        const wchar_t* text;
        const char* className; // null: no descriptor
    };
    // The lower-case "edate" row shows that the type name is matched without regard to case. A
    // value is not required to get a descriptor. Null is expected for other types, a missing type,
    // another root element, a broken document and an empty text.
    const Case cases[] = {
        {L"<ControlData valueType='EDate'/>", "date"},
        {L"<ControlData valueType='edate'/>", "date"},
        {L"<ControlData valueType='ETime'/>", "time"},
        {L"<ControlData valueType='EFFTimeValue'/>", "time value"},
        {L"<ControlData valueType='EFFDateAndTime'/>", "date and time"},
        {L"<ControlData valueType='EFFDuration'/>", "duration"},
        {L"<ControlData valueType='EHARTTime' value='12:00:00'/>", nullptr},
        {L"<ControlData valueType='ECustomDate'/>", nullptr},
        {L"<ControlData valueType='EFloat'/>", nullptr},
        {L"<ControlData/>", nullptr},
        {L"<ViewData/>", nullptr},
        {L"<ControlData valueType='EDate'", nullptr},
        {L"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(_bstr_t(c.text).utf8());
        const std::unique_ptr<CDateOrTimeParameterDescriptor> d =
            CreateDateOrTimeDescriptor(2, 1, nullptr, _bstr_t(c.text));
        // Stays null when there is no descriptor, since dynamic_cast of a null pointer gives null
        // in each branch.
        const char* name = nullptr;
        if (dynamic_cast<CDateParameterDescriptor*>(d.get()))
            name = "date";
        else if (dynamic_cast<CTimeParameterDescriptor*>(d.get()))
            name = "time";
        else if (dynamic_cast<CFFTimeValueParameterDescriptor*>(d.get()))
            name = "time value";
        else if (dynamic_cast<CFFDateTimeParameterDescriptor*>(d.get()))
            name = "date and time";
        else if (dynamic_cast<CFFDurationParameterDescriptor*>(d.get()))
            name = "duration";
        // Needed beside the name check: a descriptor of a class not listed above would also leave
        // the name null. EXPECT_STREQ accepts null pointers and treats two of them as equal.
        EXPECT_EQ(d != nullptr, c.className != nullptr);
        EXPECT_STREQ(name, c.className);
    }
}

TEST(DateOrTimeParameterDescriptor, ARefreshThatDoesNotMatchKeepsTheFields)
{
    const CComPtr<CFakeParameterAccess> access = MakeFakeAccess();
    // Starts from the document passed in. The 12 is the parameter number under which the fake's
    // answers are set below, so each Update picks up the answer set just before it.
    CDateParameterDescriptor d(2, 12, access, ControlData(L"EDate", L"2024-03-05"));
    EXPECT_EQ(FieldsOf(d), Date(2024, 3, 5));
    access->SetAnswer(12, 6, ControlData(L"EDate", L"2024-03").wstr());
    d.Update(2);
    EXPECT_EQ(FieldsOf(d), Date(2024, 3, 5));
    // The value text follows the refresh even when the fields do not: after "2024-03" the text is
    // new while the fields still say 2024-03-05.
    EXPECT_EQ(d.GetValue(), _bstr_t(L"2024-03"));
    access->SetAnswer(12, 6, ControlData(L"EDate", L"1999-12-31").wstr());
    d.Update(2);
    EXPECT_EQ(FieldsOf(d), Date(1999, 12, 31));
    // The value type read with the value chooses the format, whatever the class.
    access->SetAnswer(12, 6, ControlData(L"ETime", L"5-6").wstr());
    d.Update(2);
    // An Update does not reset the fields first. "5-6" read as a time fills the two numbers, and
    // the date of the refresh before remains beside them.
    Fields both = Date(1999, 12, 31);
    both.first = 5;
    both.second = 6;
    EXPECT_EQ(FieldsOf(d), both);
    // The text would fit the date format, so unchanged fields show that the value type decides,
    // not the look of the text or the descriptor's class.
    access->SetAnswer(12, 6, ControlData(L"EHARTTime", L"2000-01-01").wstr());
    d.Update(2);
    EXPECT_EQ(FieldsOf(d), both) << "no format for a HART time";
}
