/*
 * Checks date and time parameters from three sides: the text a user types and sees, the stored
 * value, and the notices sent to observers. A date is stored as day, month and years since 1900,
 * one byte each. A time is a 32-bit count with 32000 steps to the second. In the table tests all
 * rows work on one parameter, so a refused row expects the value left by the last accepted row,
 * and the order of the rows matters.
 */
#include "DeviceModel/parameters/DateTimeParameters.h"
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/tests/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace model_test;
using Bytes = std::vector<BYTE>;

namespace {

class DateTimeFixture : public ::testing::Test {
protected:
    void SetUp() override { InstallModelTexts(); }
    static Bytes ValueBytes(CPrimitiveParameter* parameter)
    {
        const BYTE* data = parameter->GetData();
        return Bytes(data, data + parameter->GetSize());
    }

    // The data set takes the address of the services, and the factory takes both addresses, so the
    // declarations must keep this order.
    TestCommonServices services;
    CVirtualMemory dataSet{nullptr, &services, L"OnlineParameters", true};
    CParameterFactory factory{&dataSet, &services};
};

} // namespace

TEST_F(DateTimeFixture, DatesInAndOut)
{
    CPrimitiveParameter* date = factory.CreateDateParameter(1, L"Date");
    EXPECT_EQ(std::wstring(L"2000-01-01"), date->GetEngineeringValue().wstr());
    // The default year 2000 is stored as 100, which is 0x64.
    EXPECT_EQ((Bytes{0x01, 0x01, 0x64}), ValueBytes(date));
    // The day is checked against 31 and not against the month, so 2023-02-31 is accepted as 1F 02
    // 7B, 0x7B being 123 years after 1900. The year byte ends at 255, which makes 2155 the last
    // year. Month and day may be typed with one digit.
    struct Case {
        const wchar_t* text;
        bool accepted;
        Bytes bytes;
    } cases[] = {
        {L"2023-02-31", true, {0x1F, 0x02, 0x7B}},  {L"2155-12-31", true, {0x1F, 0x0C, 0xFF}},
        {L"2156-01-01", false, {0x1F, 0x0C, 0xFF}}, {L"1899-12-31", false, {0x1F, 0x0C, 0xFF}},
        {L"2023-13-05", false, {0x1F, 0x0C, 0xFF}}, {L"2023/01/05", false, {0x1F, 0x0C, 0xFF}},
        {L"2023-1-5", true, {0x05, 0x01, 0x7B}},    {L"2024-06-00", false, {0x05, 0x01, 0x7B}},
        {L"", false, {0x05, 0x01, 0x7B}},           {L"1900-01-01", true, {0x01, 0x01, 0x00}},
    };
    for (const auto& c : cases) {
        _bstr_t message(L"");
        EXPECT_EQ(c.accepted, date->SetFromEngineeringValue(c.text, message)) << c.text;
        EXPECT_EQ(c.bytes, ValueBytes(date)) << c.text;
        EXPECT_EQ(std::wstring(c.accepted ? L"" : L"Invalid date"), message.wstr()) << c.text;
    }
}

TEST_F(DateTimeFixture, ARefusedFieldChangesNoOtherField)
{
    CPrimitiveParameter* date = factory.CreateDateParameter(1, L"Date");
    try {
        // Year and month are valid here and the day is not, so the test shows that no field is
        // stored before all have been checked. This call reports the error by throwing, while
        // SetFromEngineeringValue returns false with a message.
        date->GetValueWrapper()->SetValueText(L"2010-05-40");
        ADD_FAILURE();
    } catch (const std::range_error& error) {
        EXPECT_STREQ("Invalid day", error.what());
    }
    EXPECT_EQ(std::wstring(L"2000-01-01"), date->GetEngineeringValue().wstr());
    EXPECT_THROW(date->GetValueWrapper()->SetMonth(13), std::range_error);
    EXPECT_THROW(date->GetValueWrapper()->SetYear(1899), std::range_error);
    date->GetValueWrapper()->SetYear(2024);
    EXPECT_EQ(2024, date->GetValueWrapper()->GetYear());
    EXPECT_EQ(1, date->GetByteOrder());
}

TEST_F(DateTimeFixture, HartTimesInAndOut)
{
    CPrimitiveParameter* time = factory.CreateHartTimeParameter(2, L"Time");
    EXPECT_EQ(std::wstring(L"00:00:00"), time->GetEngineeringValue().wstr());
    // The text 01:02:03 is 3723 seconds, and 3723 times 32000 is 119136000. The last accepted
    // time, 23:59:59, gives 2764768000, which needs the unsigned type. 37:16:57 would fit the raw
    // count but is refused because typed hours end at 23.
    struct Case {
        const wchar_t* text;
        bool accepted;
        DWORD raw;
    } cases[] = {
        {L"01:02:03", true, 119136000u},  {L"00:60:00", false, 119136000u},      {L"00:00:60", false, 119136000u},
        {L"24:00:00", false, 119136000u}, {L"37:16:57", false, 119136000u},      {L"23:59:59", true, 86399u * 32000u},
        {L"1:2", false, 86399u * 32000u}, {L"ab:cd:ef", false, 86399u * 32000u},
    };
    for (const auto& c : cases) {
        _bstr_t message(L"");
        EXPECT_EQ(c.accepted, time->SetFromEngineeringValue(c.text, message)) << c.text;
        EXPECT_EQ(c.raw, time->GetValueWrapper()->GetHartTime()) << c.text;
        EXPECT_EQ(std::wstring(c.accepted ? L"" : L"Invalid time"), message.wstr()) << c.text;
    }
    EXPECT_EQ(std::wstring(L"23:59:59"), time->GetEngineeringValue().wstr());
    EXPECT_EQ(0, time->GetByteOrder());
}

TEST_F(DateTimeFixture, RawHartTimesShowWholeSeconds)
{
    CPrimitiveParameter* time = factory.CreateHartTimeParameter(2, L"Time");
    // Parts of a second are cut off and not rounded: 31999 steps past 01:02:03 still show
    // 01:02:03. The largest raw value is 134217 whole seconds, shown as 37:16:57, so a raw count
    // can show a time that cannot be typed.
    const std::pair<DWORD, const wchar_t*> cases[] = {
        {0xFFFFFFFFu, L"37:16:57"}, {31u, L"00:00:00"}, {119136000u + 31999u, L"01:02:03"}};
    for (const auto& [raw, text] : cases) {
        time->GetValueWrapper()->SetHartTime(raw);
        EXPECT_EQ(std::wstring(text), time->GetEngineeringValue().wstr()) << raw;
    }
}

TEST_F(DateTimeFixture, SettingAHartTimeAlwaysNotifies)
{
    CPrimitiveParameter* time = factory.CreateHartTimeParameter(2, L"Time");
    RecordingObserver observer;
    time->AddObserver(&observer);
    time->GetValueWrapper()->SetHartTime(5);
    // Setting an equal raw time still counts as an update, in contrast to the repeated date text
    // in the next test.
    time->GetValueWrapper()->SetHartTime(5);
    EXPECT_EQ(2u, observer.updated.size());
}

TEST_F(DateTimeFixture, ADateTextIsStoredAndAnnouncedAsOneValue)
{
    CPrimitiveParameter* date = factory.CreateDateParameter(1, L"Date");
    RecordingObserver observer;
    date->AddObserver(&observer);
    _bstr_t message(L"");
    EXPECT_TRUE(date->SetFromEngineeringValue(L"2024-06-15", message));
    // Day, month and year all change, yet observers hear of it once and so never see a
    // half-changed date. Typing the same date again adds no notice.
    EXPECT_EQ(1u, observer.updated.size());
    EXPECT_TRUE(date->SetFromEngineeringValue(L"2024-06-15", message));
    EXPECT_EQ(1u, observer.updated.size());
    EXPECT_EQ(std::wstring(L"2024-06-15"), date->GetEngineeringValue().wstr());
}
