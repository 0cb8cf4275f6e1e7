/*
 * Checks enumeration and bit enumeration parameters: how entries are found and described, which
 * typed texts are accepted, how defaults apply, and how several parameters use one list of
 * entries. The fixture creates parameters by type code in a data set whose notifications are
 * recorded in ui. The type code fixes the width of the value, and many tests pass a number that is
 * too wide to see whether it is narrowed, refused or simply not found. The last tests build a list
 * with ListOf, hand it to several parameters and compare the results through ValuesOf.
 */
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/BitEnumParameter.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/tests/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace model_test;

namespace {

class EnumerationFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallModelTexts();
        GetLanguageSupport().AddText(L"mode_0_EnumDescr", L"Off");
        GetLanguageSupport().AddText(L"mode_1_EnumDescr", L"On");
        // The recorder gets notes for registered targets, which is why the expected note in the
        // dependents test names Main.
        dataSet.SetNotificationSink(&ui);
        dataSet.AddNotificationTarget(L"Main");
    }
    // The factory is a temporary, and the returned parameter is used after it is gone. The result
    // has the base type; callers cast it to the class that fits the type code. Tests that create
    // several parameters give them different ids.
    CEnumParameter* Enum(LONG typeCode, LONG id = 1)
    {
        return CParameterFactory(&dataSet, &services).CreateEnumParameter(id, L"mode", typeCode);
    }
    CBitEnumParameter* Bits(LONG typeCode, LONG id = 1)
    {
        return CParameterFactory(&dataSet, &services).CreateBitEnumParameter(id, L"status", typeCode);
    }

    // Services and recorder are declared before the data set that keeps using them, so they are
    // destroyed after it.
    TestCommonServices services;
    RecordingUIManager ui;
    CVirtualMemory dataSet{nullptr, &services, L"OnlineParameters", true};
};

} // namespace

TEST_F(EnumerationFixture, DescriptionsAreKeysTranslatedWhereShown)
{
    auto* mode = static_cast<CEnum8Parameter*>(Enum(60));
    mode->AddPossibleValue(0, L"mode_0_EnumDescr", L"");
    mode->AddPossibleValue(1, L"mode_1_EnumDescr", L"mode_1_EnumHelp");
    // The parameter starts at 0, so the first entry applies. What comes back is the key itself;
    // the readable text appears only after GetLanguageText, as two lines below.
    EXPECT_EQ(std::wstring(L"mode_0_EnumDescr"), mode->GetValueDescription().wstr());
    mode->GetValueWrapper()->SetUInt8(1);
    EXPECT_EQ(std::wstring(L"On"), GetLanguageText(mode->GetValueDescription()).wstr());
    EXPECT_EQ(std::wstring(L"mode_1_EnumHelp"), mode->GetValueHelp().wstr());
    EXPECT_EQ(std::wstring(L"UNKNOWN_VALUE"), mode->GetDescriptionForValue(7).wstr());
    EXPECT_EQ(std::wstring(L"UNKNOWN_VALUE"), mode->GetHelpForValue(7).wstr());
    // The lookup narrows its argument to the 8-bit width, so 0x101 finds the entry for 1.
    EXPECT_EQ(std::wstring(L"mode_1_EnumDescr"), mode->GetDescriptionForValue(0x101).wstr());
    EXPECT_EQ(std::wstring(L"1"), mode->GetEngineeringValue().wstr());
    EXPECT_EQ(0, mode->GetByteOrder());
}

TEST_F(EnumerationFixture, TypedTextIsADefinedDecimalValue)
{
    auto* mode = static_cast<CEnum8Parameter*>(Enum(60));
    mode->AddPossibleValue(1, L"mode_1_EnumDescr", L"");
    // An entry described as UNKNOWN_VALUE counts as undefined for typing, so the text 2 is refused
    // below although the value is in the list.
    mode->AddPossibleValue(2, L"UNKNOWN_VALUE", L"");
    // Two kinds of refusal are told apart. A number that fits the width but has no usable entry,
    // such as 7, is not defined; text that is no number or lies outside 0 to 255, such as -1 or
    // 256, is invalid.
    struct Case {
        const wchar_t* text;
        bool accepted;
        const wchar_t* message;
    } cases[] = {{L"", false, L"Empty value"},
                 {L"7", false, L"Value not defined"},
                 {L"2", false, L"Value not defined"},
                 {L"abc", false, L"Invalid value"},
                 {L"-1", false, L"Invalid value"},
                 {L"256", false, L"Invalid value"},
                 {L"1", true, L""}};
    for (const auto& c : cases) {
        _bstr_t message(L"");
        EXPECT_EQ(c.accepted, mode->SetFromEngineeringValue(c.text, message)) << c.text;
        EXPECT_EQ(std::wstring(c.message), message.wstr()) << c.text;
    }
    EXPECT_EQ(1, mode->GetValue());
    EXPECT_EQ(PARAMETER_STATUS_SET_BY_USER, mode->GetStatus());

    auto* wide = static_cast<CEnum16Parameter*>(Enum(61, 2));
    wide->AddPossibleValue(300, L"wide_300", L"");
    _bstr_t message(L"");
    EXPECT_TRUE(wide->SetFromEngineeringValue(L"300", message));
    // An accepted text leaves the status of the 16-bit parameter at 0, while the 8-bit one above
    // takes PARAMETER_STATUS_SET_BY_USER.
    EXPECT_EQ(0, wide->GetStatus());
}

TEST_F(EnumerationFixture, DefaultValueOrFirstEntry)
{
    auto* mode = static_cast<CEnum8Parameter*>(Enum(60));
    mode->GetValueWrapper()->SetUInt8(9);
    // With neither a default nor entries there is nothing to apply, and the value 9 stays.
    mode->ApplyDefaultValue();
    EXPECT_EQ(9, mode->GetValue());
    mode->AddPossibleValue(0, L"a", L"");
    mode->AddPossibleValue(1, L"b", L"");
    mode->ApplyDefaultValue();
    EXPECT_EQ(0, mode->GetValue());
    // Setting a default only stores it. The value remains 0 until ApplyDefaultValue runs, and then
    // the stored default wins over the first entry.
    mode->SetDefaultValue(1);
    EXPECT_EQ(0, mode->GetValue());
    mode->ApplyDefaultValue();
    EXPECT_EQ(1, mode->GetValue());

    CEnumParameter* wide = Enum(61, 2);
    // The default is cut to the 16-bit width when applied: 0x12345 becomes 0x2345. It needs no
    // matching entry.
    wide->SetDefaultValue(0x12345);
    wide->ApplyDefaultValue();
    EXPECT_EQ(0x2345, wide->GetValueWrapper()->GetUInt16());
}

TEST_F(EnumerationFixture, SelectedIndexAndEntriesByPosition)
{
    auto* mode = static_cast<CEnum8Parameter*>(Enum(60));
    mode->AddPossibleValue(3, L"three", L"");
    mode->AddPossibleValue(5, L"five", L"");
    // A second entry with the value 3. Searches by value stop at the first one, so index 0 is
    // reported for 3.
    mode->AddPossibleValue(3, L"three again", L"");
    mode->GetValueWrapper()->SetUInt8(3);
    EXPECT_EQ(0, mode->GetSelectedIndex());
    mode->GetValueWrapper()->SetUInt8(5);
    EXPECT_EQ(1, mode->GetSelectedIndex());
    mode->GetValueWrapper()->SetUInt8(9);
    // A value without an entry also gives index 0, so that index alone does not prove that the
    // first entry is selected.
    EXPECT_EQ(0, mode->GetSelectedIndex());
    BYTE value = 77;
    // A position past the end returns false and leaves the output variable as it was.
    EXPECT_FALSE(mode->GetValueAtIndex(3, value));
    EXPECT_EQ(77, value);
    EXPECT_TRUE(mode->GetValueAtIndex(1, value));
    EXPECT_EQ(5, value);
    // Removes just the first entry with this value. The later duplicate stays and now supplies the
    // description.
    mode->RemovePossibleValue(3);
    EXPECT_EQ(2, mode->GetPossibleValueCount());
    EXPECT_EQ(std::wstring(L"three again"), mode->GetDescriptionForValue(3).wstr());
    EXPECT_TRUE(mode->HasPossibleValue(5));
    // This check does not narrow its argument: 0x105 is not taken for 5, unlike in
    // GetDescriptionForValue.
    EXPECT_FALSE(mode->HasPossibleValue(0x105));
    mode->ClearPossibleValues();
    EXPECT_EQ(0, mode->GetPossibleValueCount());
}

TEST_F(EnumerationFixture, AChangedValueReannouncesItsDeviceDependents)
{
    CEnumParameter* unit = Enum(60, 1);
    CNumericParameter* value = CParameterFactory(&dataSet, nullptr).CreateNumericParameter(2, L"PV", 50);
    // A change of the unit makes the stored PV outdated, because PV is registered as depending on
    // it. The single recorded note carries the dependent's id 2, and the unit adds no note of its
    // own.
    unit->AddDependentParameter(value);
    unit->GetValueWrapper()->SetUInt8(4);
    EXPECT_FALSE(value->IsValueUpToDate());
    EXPECT_EQ((std::vector<UINotification>{{L"Main", 100, L"2"}}), ui.notes);
}

TEST_F(EnumerationFixture, TheTwentyFourBitMemberRefusesValuesBeyondItsWidth)
{
    auto* wide = static_cast<CEnum24Parameter*>(Enum(62));
    wide->AddPossibleValue(0x10, L"sixteen", L"");
    _bstr_t message(L"");
    // 16777216 is 2 to the power of 24, one more than the width can hold. The message says that
    // the value is not defined, whereas an 8-bit enumeration calls its overflow invalid.
    EXPECT_FALSE(wide->SetFromEngineeringValue(L"16777216", message));
    EXPECT_EQ(std::wstring(L"Value not defined"), message.wstr());
    EXPECT_TRUE(wide->SetFromEngineeringValue(L"16", message));
    EXPECT_EQ(0x10u, wide->GetValueWrapper()->GetUInt32());
}

TEST_F(EnumerationFixture, BitEnumerationsTakeAnyNumberOfTheirWidth)
{
    CBitEnumParameter* status = Bits(70);
    status->AddBit(1, L"b1", L"");
    status->AddBit(2, L"b2", L"b2_help");
    status->AddBit(8, L"b8", L"");
    _bstr_t message(L"");
    // The defined bits add up to 11, yet 255 is accepted: typed numbers are limited by the width
    // and not by the defined bits. The refusals that follow must leave 255 in place.
    EXPECT_TRUE(status->SetFromEngineeringValue(L"255", message));
    EXPECT_EQ(std::wstring(L"255"), status->GetEngineeringValue().wstr());
    EXPECT_FALSE(status->SetFromEngineeringValue(L"256", message));
    EXPECT_EQ(std::wstring(L"Invalid value"), message.wstr());
    EXPECT_FALSE(status->SetFromEngineeringValue(L"", message));
    EXPECT_EQ(std::wstring(L"Empty value"), message.wstr());
    EXPECT_EQ(255, status->GetValueWrapper()->GetUInt8());
    EXPECT_EQ(0, status->GetStatus());
    // A bit is looked up as a whole mask, so 3 is not found although 1 and 2 are both defined.
    EXPECT_FALSE(status->HasBit(3));
    EXPECT_TRUE(status->HasBit(2));
    EXPECT_EQ(std::wstring(L"b2_help"), status->GetHelpForBit(2).wstr());
    EXPECT_EQ(8u, status->GetBitAtIndex(2));
    // A position past the end throws here, whereas GetValueAtIndex of an enumeration returns
    // false.
    EXPECT_THROW(status->GetBitAtIndex(3), std::runtime_error);
}

TEST_F(EnumerationFixture, BitMasksAndStatusClasses)
{
    CBitEnumParameter* status = Bits(70);
    // The mask is narrowed to 8 bits on adding, so 0x104 is kept as 4.
    status->AddBit(0x104, L"b4", L"");
    EXPECT_EQ(4u, status->GetBitAtIndex(0));
    // Bit 16 has no entry yet, so the class is not kept for it, nor may it land on the existing
    // bit 4. The same call after AddBit takes effect.
    status->SetBitStatusClass(16, 4);
    EXPECT_EQ(0, status->GetBitStatusClass(4));
    status->AddBit(16, L"b16", L"");
    status->SetBitStatusClass(16, 4);
    EXPECT_EQ(std::wstring(L"maintenance_required"), BitStatusClassToText(status->GetBitStatusClass(16)).wstr());
    // No entry exists for bit 64, and its class reads as an error.
    EXPECT_EQ(std::wstring(L"error"), BitStatusClassToText(status->GetBitStatusClass(64)).wstr());
    // The class 9 has no text of its own and falls back to ok.
    const std::pair<LONG, const wchar_t*> texts[] = {
        {0, L"ok"},      {1, L"warning"},   {3, L"normal"}, {5, L"out_of_specification"}, {6, L"function_check"},
        {7, L"failure"}, {8, L"no_effect"}, {9, L"ok"}};
    for (const auto& [statusClass, text] : texts) {
        EXPECT_EQ(std::wstring(text), BitStatusClassToText(statusClass).wstr()) << statusClass;
    }
    status->ClearBits();
    EXPECT_EQ(0, status->GetBitCount());
    EXPECT_EQ(std::wstring(L"UNKNOWN_VALUE"), status->GetDescriptionForBit(1).wstr());
}

TEST_F(EnumerationFixture, BitEnumerationDefaults)
{
    CBitEnumParameter* status = Bits(70, 1);
    status->GetValueWrapper()->SetUInt8(5);
    status->ApplyDefaultValue();
    // Without a default a bit enumeration goes to 0, while an enumeration without entries keeps
    // its value.
    EXPECT_EQ(0, status->GetValueWrapper()->GetUInt8());
    status->SetDefaultValue(1);
    status->ApplyDefaultValue();
    EXPECT_EQ(1, status->GetValueWrapper()->GetUInt8());
    CBitEnumParameter* wide = Bits(71, 2);
    // Narrowed to 16 bits, 0x10001 leaves 1.
    wide->SetDefaultValue(0x10001);
    wide->ApplyDefaultValue();
    EXPECT_EQ(1, wide->GetValueWrapper()->GetUInt16());
    EXPECT_EQ(0, wide->GetByteOrder());
}

namespace {

// Builds a list that holders can read but not change through the pointer. Keys are made from the
// full decimal value, so 0x10203 gets entry_66051, and a test can still recognise an entry after
// its value was narrowed.
std::shared_ptr<const CPossibleEnumValueList::Values> ListOf(std::initializer_list<DWORD> values)
{
    auto list = std::make_shared<CPossibleEnumValueList::Values>();
    for (DWORD value : values)
        list->emplace_back(value, _bstr_t((L"entry_" + std::to_wstring(value)).c_str()), _bstr_t(L"entry_help"));
    return list;
}

// Reduces entries to their values in list order, so that one comparison covers count, order and
// content.
std::vector<DWORD> ValuesOf(const CPossibleEnumValueList::Values& entries)
{
    std::vector<DWORD> values;
    for (const CPossibleEnumValue& entry : entries)
        values.push_back(entry.GetValue());
    return values;
}

} // namespace

// Every change through one of the parameters that share a list leaves the list and the other
// parameter as they were.
TEST_F(EnumerationFixture, AChangeThroughOneParameterOfASharedListShowsOnNoOther)
{
    // One kind of change, the values the changed parameter must show afterwards, and whether the
    // entry then at position 1 is marked as text.
    struct Change {
        std::function<void(CEnum8Parameter&)> make;
        std::vector<DWORD> valuesAfter;
        bool secondIsTextAfter;
    };
    const auto list = ListOf({0, 1, 2});
    const std::vector<Change> changes = {
        {[](CEnum8Parameter& p) { p.MarkDescriptionAsText(1); }, {0, 1, 2}, true},
        {[](CEnum8Parameter& p) { p.RemoveAllPossibleValues(1); }, {0, 2}, false},
        {[](CEnum8Parameter& p) { p.RemovePossibleValue(0); }, {1, 2}, false},
        {[](CEnum8Parameter& p) { p.AddPossibleValue(3, L"entry_3", L""); }, {0, 1, 2, 3}, false},
        {[](CEnum8Parameter& p) { p.ClearPossibleValues(); }, {}, false},
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        // Two new parameters per change keep the cases independent. The ids run in pairs from 10
        // and 11 up to 18 and 19, clear of the 30 and 31 used below.
        auto* changed = static_cast<CEnum8Parameter*>(Enum(60, static_cast<LONG>(10 + 2 * i)));
        auto* other = static_cast<CEnum8Parameter*>(Enum(60, static_cast<LONG>(11 + 2 * i)));
        changed->SharePossibleValues(list);
        other->SharePossibleValues(list);
        changes[i].make(*changed);
        const CPossibleEnumValueList::Values& after = changed->GetPossibleValues();
        EXPECT_EQ(ValuesOf(after), changes[i].valuesAfter) << i;
        // After ClearPossibleValues the list is empty, and there is no entry at position 1 to look
        // at.
        if (after.size() > 1) {
            EXPECT_EQ(after[1].IsDescriptionText(), changes[i].secondIsTextAfter) << i;
        }
        // The changed parameter must have moved to entries of its own. Had it edited the common
        // list, removing 1 would show here as 0, 2 for the other parameter and in the list itself.
        EXPECT_EQ(ValuesOf(other->GetPossibleValues()), std::vector<DWORD>({0, 1, 2})) << i;
        EXPECT_FALSE(other->GetPossibleValues()[1].IsDescriptionText()) << i;
        EXPECT_EQ(ValuesOf(*list), std::vector<DWORD>({0, 1, 2})) << i;
        EXPECT_FALSE((*list)[1].IsDescriptionText()) << i;
    }

    auto* first = Bits(70, 30);
    auto* second = Bits(70, 31);
    first->ShareBits(list);
    second->ShareBits(list);
    // The status class is kept with the entry, so setting it is also a change to the list and must
    // not reach the second parameter.
    first->SetBitStatusClass(2, 7);
    EXPECT_EQ(first->GetBitStatusClass(2), 7);
    EXPECT_EQ(second->GetBitStatusClass(2), 0);
    EXPECT_EQ((*list)[2].GetStatusClass(), 0);
    first->ClearBits();
    EXPECT_EQ(first->GetBitCount(), 0);
    EXPECT_EQ(second->GetBitCount(), 3);
}

// A shared list is read as if its entries had been added one by one: values narrowed to the
// member's width, keys and the default taken from it.
TEST_F(EnumerationFixture, ASharedListReadsLikeEntriesAddedOneByOne)
{
    // Two of the values are wider than 8 bits: 0x102 narrows to 0x02 and 0x10203 to 0x03. All
    // three fit in 24 bits, so the wide parameter must show them unchanged from the same list.
    const auto list = ListOf({0x102, 0x7, 0x10203});
    auto* shared = static_cast<CEnum8Parameter*>(Enum(60, 1));
    auto* added = static_cast<CEnum8Parameter*>(Enum(60, 2));
    auto* wide = static_cast<CEnum24Parameter*>(Enum(62, 3));
    shared->SharePossibleValues(list);
    wide->SharePossibleValues(list);
    for (const CPossibleEnumValue& entry : *list)
        added->AddPossibleValue(static_cast<BYTE>(entry.GetValue()), entry.GetDescriptionKey(), entry.GetHelpKey());
    EXPECT_EQ(ValuesOf(shared->GetPossibleValues()), ValuesOf(added->GetPossibleValues()));
    EXPECT_EQ(ValuesOf(shared->GetPossibleValues()), std::vector<DWORD>({0x02, 0x07, 0x03}));
    EXPECT_EQ(ValuesOf(wide->GetPossibleValues()), std::vector<DWORD>({0x102, 0x7, 0x10203}));
    EXPECT_EQ(ValuesOf(*list), std::vector<DWORD>({0x102, 0x7, 0x10203})) << "the shared list is unchanged";
    // The search uses the narrowed value 3, while the key still comes from the original 0x10203,
    // which is 66051.
    EXPECT_EQ(shared->GetDescriptionForValue(3).wstr(), L"entry_66051");
    // No default was set, so the first entry applies, in its narrowed form: 0x02 and not 0x102.
    shared->ApplyDefaultValue();
    EXPECT_EQ(shared->GetValue(), 0x02);
    shared->GetValueWrapper()->SetUInt8(7);
    EXPECT_EQ(shared->GetSelectedIndex(), 1);

    // Shared bits are narrowed in the same way as shared enumeration values.
    auto* bits = Bits(70, 4);
    bits->ShareBits(list);
    EXPECT_EQ(ValuesOf(bits->GetBits()), std::vector<DWORD>({0x02, 0x07, 0x03}));
}
