/*
 * Checks what numeric parameters have in common whatever their type: ranges, scale and offset,
 * remembered bad input, notifications about attributes and shared option blocks. The fixture puts
 * parameters into one data set that reports to a recording user-interface manager, so a test sees
 * both the stored value and the notifications. Typed text is parsed, divided by the scale and
 * reduced by the offset, and the result is held against ranges given in stored units; display goes
 * the other way. The last tests cover option blocks that several parameters share until one of
 * them changes something.
 */
#include "DeviceModel/parameters/DoubleParameter.h"
#include "DeviceModel/parameters/IntegerParameters.h"
#include "DeviceModel/parameters/NumericOptions.h"
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/tests/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

using namespace model_test;

namespace {

class NumericParameterFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallModelTexts();
        // A notification needs both the sink and a registered target. With the single target
        // "Control", one report makes exactly one note.
        dataSet.SetNotificationSink(&ui);
        dataSet.AddNotificationTarget(L"Control");
    }
    // Creates a parameter of the given class and registers it under the same id, which must be new
    // to this data set. T needs a constructor that takes id, name and data set.
    template <typename T> T* Add(LONG id)
    {
        auto* parameter = new T(id, L"Value", &dataSet);
        dataSet.AddParameter(parameter, id);
        return parameter;
    }

    // The services and the manager come before the data set, which keeps using them, so they are
    // destroyed after it.
    TestCommonServices services;
    RecordingUIManager ui;
    CVirtualMemory dataSet{nullptr, &services, L"OfflineParameters", false};
};

} // namespace

TEST_F(NumericParameterFixture, WithoutRangesEveryValueIsAllowedAndTheTypeLimitsAreShown)
{
    auto* parameter = Add<CInt16Parameter>(1);
    // Without ranges IsInRange does not fall back on the type: even 1e300 passes for a 16-bit
    // value. The type limits appear only in the texts for minimum and maximum.
    EXPECT_TRUE(parameter->IsInRange(-1e300));
    EXPECT_TRUE(parameter->IsInRange(1e300));
    EXPECT_EQ(std::wstring(L"-32768"), parameter->GetMinimumText().wstr());
    EXPECT_EQ(std::wstring(L"32767"), parameter->GetMaximumText().wstr());
}

TEST_F(NumericParameterFixture, RangeBoundsHaveAnAbsoluteTolerance)
{
    auto* parameter = Add<CDoubleParameter>(1);
    parameter->AddRange(0, 10);
    // The tolerance lies between 0.000009 and 0.00002 and is the same at both ends; it does not
    // grow with the size of the bound.
    const std::pair<double, bool> cases[] = {
        {10.000009, true}, {10.00002, false}, {-0.000005, true}, {-0.00002, false}, {5, true}};
    for (const auto& [value, inside] : cases) {
        EXPECT_EQ(inside, parameter->IsInRange(value)) << value;
    }
}

TEST_F(NumericParameterFixture, ChainedRangesAllowEachIntervalAndTheMessageNamesTheFirst)
{
    auto* parameter = Add<CInt32Parameter>(1);
    parameter->SetDisplayFormat(L"%d");
    parameter->AddRange(0, 10);
    parameter->AddRange(20, 30);
    // 15 lies in the gap between the two intervals; 25 lies in the second one, so the whole chain
    // has to be searched.
    EXPECT_FALSE(parameter->IsInRange(15));
    EXPECT_TRUE(parameter->IsInRange(25));
    // Only the first interval is named, although 20 to 30 is allowed as well.
    EXPECT_EQ(std::wstring(L"Value must lie between 0 and 10"), parameter->FormatRangeError().wstr());
    _bstr_t message(L"");
    EXPECT_TRUE(parameter->SetFromEngineeringValue(L"25", message));
    EXPECT_FALSE(parameter->SetFromEngineeringValue(L"15", message));
    // The refused 15 leaves the 25 stored before it.
    EXPECT_EQ(25, parameter->GetValueWrapper()->GetInt32());
}

TEST_F(NumericParameterFixture, SettingOneBoundCreatesARangeOpenOnTheOtherSide)
{
    auto* low = Add<CUInt8Parameter>(1);
    low->SetMinimum(5, 0);
    ASSERT_NE(nullptr, low->GetRanges());
    EXPECT_EQ(5.0, low->GetRanges()->GetMinimum());
    // The open side holds a marker constant inside the range, but the text shown to the user is
    // the type's limit, 255.
    EXPECT_EQ(NO_UPPER_LIMIT, low->GetRanges()->GetMaximum());
    EXPECT_EQ(std::wstring(L"255"), low->GetMaximumText().wstr());

    auto* high = Add<CUInt8Parameter>(2);
    high->SetMaximum(7, 0);
    EXPECT_EQ(NO_LOWER_LIMIT, high->GetRanges()->GetMinimum());
    EXPECT_EQ(7.0, high->GetRanges()->GetMaximum());
    EXPECT_EQ(std::wstring(L"0"), high->GetMinimumText().wstr());
    // Index 1 would be a second range. SetMaximum creates the first range when there is none, but
    // does not extend the chain.
    EXPECT_THROW(high->SetMaximum(9, 1), std::out_of_range);
}

TEST_F(NumericParameterFixture, TheRangeTestSeesTheDisplayedValue)
{
    auto* parameter = Add<CDoubleParameter>(1);
    parameter->SetDisplayFormat(L"%.1f");
    parameter->AddRange(0, 10);
    // 10.04 exceeds the tolerance, yet it is displayed as 10.0 and so passes. 10.06 is displayed
    // as 10.1 and fails.
    parameter->GetValueWrapper()->SetDouble(10.04);
    EXPECT_TRUE(parameter->IsValueInRange());
    parameter->GetValueWrapper()->SetDouble(10.06);
    EXPECT_FALSE(parameter->IsValueInRange());
}

TEST_F(NumericParameterFixture, UnparsableTextIsRememberedUntilAParsableOne)
{
    auto* parameter = Add<CInt16Parameter>(1);
    _bstr_t message(L"");
    // A valid 12 comes first, so that the bad texts can be shown to leave it alone.
    ASSERT_TRUE(parameter->SetFromEngineeringValue(L"12", message));
    // The empty text is treated like any other unparsable one and is remembered as such, so
    // IsInputRejected is needed to tell it from no rejected text.
    for (const wchar_t* text : {L"abc", L""}) {
        EXPECT_FALSE(parameter->SetFromEngineeringValue(text, message)) << text;
        EXPECT_EQ(std::wstring(L"Not a number"), message.wstr());
        EXPECT_EQ(12, parameter->GetValueWrapper()->GetInt16());
        EXPECT_TRUE(parameter->IsInputRejected());
        EXPECT_EQ(std::wstring(text), parameter->GetRejectedInputText().wstr());
        // Emptied so that the message must come from the validation itself, which fails because of
        // the remembered text even though the stored 12 is valid.
        message = L"";
        EXPECT_FALSE(parameter->ValidateWithMessage(message));
        EXPECT_EQ(std::wstring(L"Not a number"), message.wstr());
    }
    // A text that parses clears the remembered one, and validation passes again.
    EXPECT_TRUE(parameter->SetFromEngineeringValue(L"13", message));
    EXPECT_TRUE(parameter->ValidateWithMessage(message));
    EXPECT_FALSE(parameter->IsInputRejected());
}

TEST_F(NumericParameterFixture, ScaleAndOffsetConvertBetweenStoredAndEngineeringValues)
{
    auto* parameter = Add<CInt16Parameter>(1);
    parameter->SetDisplayFormat(L"%d");
    parameter->SetScale(2);
    parameter->SetOffset(1);
    parameter->AddRange(0, 5); // stored values
    // One row per input, worked through in order on the same parameter, so a refused row still
    // shows the value of the row before.
    struct Case {
        const wchar_t* text;
        bool accepted;
        SHORT stored;
        const wchar_t* shown;
    } cases[] = {
        {L"10", true, 4, L"10"}, // 10 / 2 - 1 = 4
        {L"12", true, 5, L"12"},
        {L"3", true, 1, L"4"},   // 0.5 rounds half away from zero
        {L"14", false, 1, L"4"}, // 6 lies outside the range
    };
    _bstr_t message(L"");
    for (const auto& c : cases) {
        EXPECT_EQ(c.accepted, parameter->SetFromEngineeringValue(c.text, message)) << c.text;
        EXPECT_EQ(c.stored, parameter->GetValueWrapper()->GetInt16()) << c.text;
        EXPECT_EQ(std::wstring(c.shown), parameter->GetEngineeringValue().wstr()) << c.text;
    }
    EXPECT_EQ(std::wstring(L"Value must lie between 0 and 10"), message.wstr());
    EXPECT_EQ(std::wstring(L"0"), parameter->GetMinimumText().wstr());
    EXPECT_EQ(std::wstring(L"10"), parameter->GetMaximumText().wstr());
}

TEST_F(NumericParameterFixture, AttributeSettersReportOnlyWhileTheNotifyFlagIsSet)
{
    auto* parameter = Add<CDoubleParameter>(7);
    parameter->SetRange(new CNumericRange(0, 1));
    parameter->SetScale(2);
    parameter->SetDisplayFormat(L"%.1f");
    parameter->SetEditFormat(L"%.2f");
    // The flag is off in a new parameter, so none of the four setters above reports.
    EXPECT_TRUE(ui.notes.empty());

    parameter->SetNotifyAttributeChanges(true);
    // Each entry sets a value different from the current one, so the table says nothing about
    // setting the same value twice.
    const std::pair<const char*, std::function<void()>> setters[] = {
        {"SetRange", [&] { parameter->SetRange(new CNumericRange(0, 2)); }},
        {"SetScale", [&] { parameter->SetScale(3); }},
        {"SetOffset", [&] { parameter->SetOffset(1); }},
        {"SetDisplayFormat", [&] { parameter->SetDisplayFormat(L"%.2f"); }},
        {"SetEditFormat", [&] { parameter->SetEditFormat(L"%.3f"); }},
        {"SetMinimum", [&] { parameter->SetMinimum(-1, 0); }},
        {"SetMaximum", [&] { parameter->SetMaximum(9, 0); }},
        {"SetDefaultValue", [&] { parameter->SetDefaultValue(4); }},
    };
    for (const auto& [name, set] : setters) {
        // Cleared before each setter, so the comparison proves exactly one note for that setter
        // alone.
        ui.notes.clear();
        set();
        // The text of the note is the parameter's id, 7, written as a string.
        EXPECT_EQ((std::vector<UINotification>{{L"Control", 110, L"7"}}), ui.notes) << name;
    }
    ui.notes.clear();
    // Adding a range is silent even with the flag on, in both forms, unlike SetRange.
    parameter->AddRange(5, 6);
    parameter->AddRange(new CNumericRange(7, 8));
    EXPECT_TRUE(ui.notes.empty());
}

TEST_F(NumericParameterFixture, TheRangeMessageFillsOnlyThePlaceholdersOfTheTranslatedText)
{
    auto* parameter = Add<CDoubleParameter>(1);
    // The doubled percent sign prints as one, so every formatted number ends in a literal "%s". If
    // the bounds were filled in one after the other over the whole text, the second would land in
    // the "%s" of the first.
    parameter->SetDisplayFormat(L"%.1f%%s");
    parameter->AddRange(0, 10);
    EXPECT_EQ(std::wstring(L"Value must lie between 0.0%s and 10.0%s"), parameter->FormatRangeError().wstr());
}

// A number given as such is stored exactly as the text that prints it would be when typed, for
// every numeric type: with and without a range, scale and offset, for values that are refused,
// rounded, beyond the type or no finite number. The default is applied the same way.
TEST_F(NumericParameterFixture, ANumberIsStoredAsTheTextThatPrintsItWouldBe)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Chosen at the edges: 65535.4999 still rounds down to the two-byte limit, 4294967295.5 rounds
    // past the four-byte one, -0.0 has a sign of its own, 1e-310 is below the normal range of a
    // double, and 3.4028235677973366e38 lies just above the largest float.
    const double values[] = {0.0,
                             -0.0,
                             0.1,
                             0.5,
                             2.5,
                             -2.5,
                             1.0 / 3.0,
                             127.5,
                             -128.5,
                             255.0,
                             256.0,
                             65535.4999,
                             -32769.0,
                             1e-310,
                             16777215.0,
                             4294967295.5,
                             3.4028235677973366e38,
                             1e300,
                             -1e300,
                             nan,
                             inf,
                             -inf};
    const LONG types[] = {10, 11, 12, 13, 18, 19, 20, 21, 50, 51};
    struct Setting {
        bool range;
        double scale;
        double offset;
    };
    // The third setting moves values a long way: 2.5 / 0.1 - 3 = 22 is stored, while 127.5 becomes
    // 1272 and no longer fits one byte.
    const Setting settings[] = {{false, 1.0, 0.0}, {true, 1.0, 0.0}, {false, 0.1, 3.0}};
    CParameterFactory factory(&dataSet, nullptr);
    // Runs on through all the loops, since the parameters share one data set and need different
    // ids.
    LONG id = 1;
    for (LONG type : types) {
        for (const Setting& setting : settings) {
            for (double value : values) {
                // Three parameters with equal settings: one takes the text, one the number and one
                // the default. They are new for every value, so no rejected input is carried over
                // from the value before.
                CNumericParameter* parameters[3] = {};
                for (CNumericParameter*& parameter : parameters) {
                    parameter = factory.CreateNumericParameter(id++, L"Value", type);
                    ASSERT_NE(parameter, nullptr);
                    if (setting.range) {
                        parameter->SetMinimum(-100.0, 0);
                        parameter->SetMaximum(200.0, 0);
                    }
                    parameter->SetScale(setting.scale);
                    parameter->SetOffset(setting.offset);
                }
                // The typed text is the yardstick for the other two.
                const NumericOutcome typed = StoreEngineering(*parameters[0], value, true);
                EXPECT_EQ(StoreEngineering(*parameters[1], value, false), typed)
                    << "type " << type << " value " << value << " range " << setting.range << " scale "
                    << setting.scale;
                parameters[2]->SetDefaultValue(value);
                // Written after the default is set and before it is applied, so the bytes show
                // what ApplyDefaultValue did or left alone.
                const std::vector<BYTE> pattern(parameters[2]->GetSize(), 0xA5);
                parameters[2]->SetData(pattern.data());
                parameters[2]->ApplyDefaultValue();
                // The answer and message are borrowed from the typed case, so this comparison is
                // about the bytes and the remembered input only.
                EXPECT_EQ(OutcomeOf(*parameters[2], typed.stored, typed.message), typed)
                    << "default of type " << type << " value " << value;
            }
        }
    }
}

// The range check reads the value as displayed, and the display brings its format to lower case
// in place; without ranges the check leaves the format as a display would. A format in lower case
// stays the text it was, shared with the parameters that have the same.
TEST_F(NumericParameterFixture, TheRangeCheckLeavesTheDisplayFormatAsADisplayWould)
{
    // The expected formats are the same on both rounds, so the check must treat the format alike
    // with and without a range.
    for (bool withRange : {false, true}) {
        auto* mixed = Add<CInt16Parameter>(withRange ? 2 : 1);
        auto* lower = Add<CInt16Parameter>(withRange ? 4 : 3);
        mixed->SetDisplayFormat(L"%D Pa");
        lower->SetDisplayFormat(L"%d pa");
        if (withRange) {
            mixed->SetMaximum(10.0, 0);
            lower->SetMaximum(10.0, 0);
        }
        // Keeps the address of the text, not its content, to find out later whether the text was
        // replaced.
        const wchar_t* shared = lower->GetOptions().GetDisplayFormat();
        EXPECT_TRUE(mixed->IsValueInRange());
        EXPECT_TRUE(lower->IsValueInRange());
        EXPECT_EQ(mixed->GetOptions().GetDisplayFormat().wstr(), L"%d pa") << withRange;
        // Compares addresses: an equal but newly made text would fail here, as it would no longer
        // be shared.
        EXPECT_EQ(static_cast<const wchar_t*>(lower->GetOptions().GetDisplayFormat()), shared) << withRange;
    }
}

// Options shared by several parameters: every change through one of them, and the display's own
// lower-casing of its format, goes to a copy of that parameter's own, so the block and the other
// parameters keep what they had, and the changed one keeps the rest of the block.
TEST_F(NumericParameterFixture, SharedOptionsAreCopiedAtTheFirstChangeThroughOneParameter)
{
    auto block = std::make_shared<CNumericOptions>();
    // The capital F is deliberate: it gives the display something to lower-case, which is a change
    // of its own in the table below.
    block->SetDisplayFormat(CSharedText(_bstr_t(L"%.2F")));
    block->SetEditFormat(CSharedText(_bstr_t(L"%.3f")));
    block->SetDefaultValue(3.0);
    block->SetRanges(new CNumericRange(0.0, 10.0));
    // The parameters receive a pointer to const options, so a change through them has to go to a
    // copy.
    const std::shared_ptr<const CNumericOptions> shared = block;
    // One way to change a parameter, with a test that is true only for options carrying that
    // change. The test is used both ways: it must hold for the changed parameter and fail for the
    // block and the other parameter.
    struct Change {
        const char* name;
        std::function<void(CDoubleParameter&)> change;
        std::function<bool(const CNumericOptions&)> shows;
    };
    const Change changes[] = {
        {"maximum", [](CDoubleParameter& p) { p.SetMaximum(20.0, 0); },
         [](const CNumericOptions& o) { return o.GetRanges()->GetMaximum() == 20.0; }},
        {"minimum", [](CDoubleParameter& p) { p.SetMinimum(-1.0, 0); },
         [](const CNumericOptions& o) { return o.GetRanges()->GetMinimum() == -1.0; }},
        {"added range", [](CDoubleParameter& p) { p.AddRange(30.0, 40.0); },
         [](const CNumericOptions& o) { return o.GetRanges()->GetNext() != nullptr; }},
        {"new range", [](CDoubleParameter& p) { p.SetRange(new CNumericRange(5.0, 6.0)); },
         [](const CNumericOptions& o) { return o.GetRanges()->GetMinimum() == 5.0; }},
        {"display format", [](CDoubleParameter& p) { p.SetDisplayFormat(L"%.1f"); },
         [](const CNumericOptions& o) { return o.GetDisplayFormat() == _bstr_t(L"%.1f"); }},
        {"display", [](CDoubleParameter& p) { p.GetEngineeringValue(); },
         [](const CNumericOptions& o) { return o.GetDisplayFormat() == _bstr_t(L"%.2f"); }},
        {"edit format", [](CDoubleParameter& p) { p.SetEditFormat(L"%g"); },
         [](const CNumericOptions& o) { return o.GetEditFormat() == _bstr_t(L"%g"); }},
        {"scale", [](CDoubleParameter& p) { p.SetScale(2.0); },
         [](const CNumericOptions& o) { return o.GetScale() == 2.0; }},
        {"offset", [](CDoubleParameter& p) { p.SetOffset(1.0); },
         [](const CNumericOptions& o) { return o.GetOffset() == 1.0; }},
        {"default", [](CDoubleParameter& p) { p.SetDefaultValue(4.0); },
         [](const CNumericOptions& o) { return o.GetDefaultValue() == 4.0; }},
    };
    LONG id = 10;
    for (const Change& c : changes) {
        auto* changed = Add<CDoubleParameter>(id++);
        auto* other = Add<CDoubleParameter>(id++);
        changed->ShareOptions(shared);
        other->ShareOptions(shared);
        // Makes sure that the parameter really uses the block itself before the change; otherwise
        // the checks below would prove nothing.
        ASSERT_EQ(&changed->GetOptions(), shared.get()) << c.name;
        c.change(*changed);

        EXPECT_TRUE(c.shows(changed->GetOptions())) << c.name;
        // Null once the parameter has options of its own.
        EXPECT_EQ(changed->GetSharedOptions(), nullptr) << c.name;
        // The same expectations apply to the options the other parameter sees and to the block
        // held by the test.
        for (const CNumericOptions* kept : {&other->GetOptions(), shared.get()}) {
            EXPECT_FALSE(c.shows(*kept)) << c.name;
            EXPECT_EQ(kept->GetDisplayFormat(), _bstr_t(L"%.2F")) << c.name;
            EXPECT_EQ(kept->GetEditFormat(), _bstr_t(L"%.3f")) << c.name;
            EXPECT_EQ(kept->GetDefaultValue(), 3.0) << c.name;
            EXPECT_EQ(kept->GetScale(), 1.0) << c.name;
            EXPECT_EQ(kept->GetOffset(), 0.0) << c.name;
            ASSERT_NE(kept->GetRanges(), nullptr) << c.name;
            EXPECT_EQ(kept->GetRanges()->GetMinimum(), 0.0) << c.name;
            EXPECT_EQ(kept->GetRanges()->GetMaximum(), 10.0) << c.name;
            EXPECT_EQ(kept->GetRanges()->GetNext(), nullptr) << c.name;
        }
        EXPECT_EQ(other->GetSharedOptions(), shared.get()) << c.name;
        // The copy keeps what the change did not touch.
        const CNumericOptions& own = changed->GetOptions();
        // Reads as: the edit format is still the old one unless this was the change that replaced
        // it. The two checks below follow the same pattern.
        EXPECT_EQ(own.GetEditFormat() == _bstr_t(L"%.3f"), std::string(c.name) != "edit format") << c.name;
        EXPECT_EQ(own.GetDefaultValue() == 3.0, std::string(c.name) != "default") << c.name;
        // GetRanges gives the first range, so adding 30 to 40 or moving the minimum leaves its
        // maximum at 10. Only a new maximum or a new range alters it.
        EXPECT_EQ(own.GetRanges() != nullptr && own.GetRanges()->GetMaximum() == 10.0,
                  std::string(c.name) != "maximum" && std::string(c.name) != "new range")
            << c.name;
    }
}

// Reading the options of a parameter that shares them changes nothing: no copy is made.
TEST_F(NumericParameterFixture, ReadingSharedOptionsKeepsThemShared)
{
    auto block = std::make_shared<CNumericOptions>();
    // Already in lower case, so displaying the value has nothing to rewrite and makes no copy.
    block->SetDisplayFormat(CSharedText(_bstr_t(L"%.1f")));
    block->SetRanges(new CNumericRange(0.0, 10.0));
    const std::shared_ptr<const CNumericOptions> shared = block;
    auto* parameter = Add<CDoubleParameter>(1);
    parameter->ShareOptions(shared);
    // 12.5 lies outside 0 to 10, which takes validation through the range check and its message,
    // still without a change to the options.
    parameter->GetValueWrapper()->SetDouble(12.5);
    EXPECT_EQ(parameter->GetEngineeringValue().wstr(), L"12.5");
    EXPECT_FALSE(parameter->IsValueInRange());
    _bstr_t message;
    EXPECT_FALSE(parameter->ValidateWithMessage(message));
    EXPECT_EQ(parameter->GetMaximumText().wstr(), L"10.0");
    EXPECT_EQ(parameter->GetScale(), 1.0);
    // The same block by address, after display, range check, validation and reading the limits.
    EXPECT_EQ(parameter->GetSharedOptions(), shared.get());
}
