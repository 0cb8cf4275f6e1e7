// The descriptors of the ControlData documents that the DTM's UI service answers (its golden files),
// handed out by the fake access as the DTM would: the class of each and every field.
#include "uiframework/editmodel/BitEnumParameterDescriptor.h"
#include "uiframework/editmodel/DateOrTimeParameterDescriptor.h"
#include "uiframework/editmodel/EnumParameterDescriptor.h"
#include "uiframework/editmodel/NumericParameterDescriptor.h"
#include "uiframework/editmodel/ParameterDescriptionFactory.h"
#include "uiframework/editmodel/StringParameterDescriptor.h"
#include "uiframework/editmodel/tests/DescriptorTestSupport.h"
#include "uiframework/editmodel/tests/FakeParameterAccess.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

using namespace editmodel_test;

namespace {

// One row of the table below. The fake access hands out the golden file for the id with the
// control kind, and the fields after them are what the finished descriptor must answer. The fields
// are compared as exact text, so a value of "2345.00" does not match "2345".
struct Expected {
    const char* file;
    LONG uiKind;
    LONG id; // as the DTM's interface carries it
    // It decides which check fits the row: 0 goes with Limits, 1 with Text, 2 with Choices, 3 with
    // the bit enumeration and 6 with the date.
    LONG kind;
    std::wstring label, value, unit, name, tooltip;
    EValueType valueType;
    // It runs twice per row, after the first and after the second request, so it must only read
    // the descriptor.
    bool refreshing;
    // The class-specific part, checked on the descriptor.
    std::function<void(IParameterDescription*)> check;
};

// A wrong class is recorded as a failure and gives null instead of stopping the test, because
// gtest's ASSERT macros cannot stand in a function that returns a value. Limits, Text and Choices
// therefore use the pointer only inside an if.
template <class T> T* As(IParameterDescription* d)
{
    T* typed = dynamic_cast<T*>(d);
    EXPECT_NE(typed, nullptr);
    return typed;
}

// The returned check copies the two pointers, not the characters, so the arguments must outlive
// it, as string literals do.
std::function<void(IParameterDescription*)> Limits(const wchar_t* min, const wchar_t* max)
{
    return [=](IParameterDescription* d) {
        if (auto* numeric = As<CNumericParameterDescriptor>(d)) {
            EXPECT_EQ(numeric->GetMin(), _bstr_t(min));
            EXPECT_EQ(numeric->GetMax(), _bstr_t(max));
        }
    };
}

// The length is the one the document declares, not that of the value: "OFFLINE" has 7 characters
// and is expected with length 8.
std::function<void(IParameterDescription*)> Text(LONG length, bool packedAscii)
{
    return [=](IParameterDescription* d) {
        if (auto* text = As<CStringParameterDescriptor>(d)) {
            EXPECT_EQ(text->GetStringLength(), length);
            EXPECT_EQ(text->IsPackedAscii(), packedAscii);
        }
    };
}

using Pairs = std::vector<std::pair<ULONG, std::wstring>>;

// The index alone cannot tell the first entry from no entry. Value 9 of the online Mode document
// is expected as index 0 with an empty caption, while value 1 of the offline one gives index 1
// with "On".
std::function<void(IParameterDescription*)> Choices(ULONG selectedIndex, Pairs choices, const wchar_t* caption)
{
    return [=](IParameterDescription* d) {
        if (auto* e = As<CEnumParameterDescriptor>(d)) {
            EXPECT_EQ(e->GetSelectedIndex(), selectedIndex);
            Pairs read;
            // The choices are copied into plain pairs so that one comparison covers their number,
            // order, values and captions. Tooltips are checked on the way, as none of these
            // documents is expected to have one.
            for (const EnumChoice& choice : e->GetChoices()) {
                EXPECT_EQ(choice.tooltip, _bstr_t(L""));
                read.emplace_back(choice.value, choice.caption.wstr());
            }
            EXPECT_EQ(read, choices);
            EXPECT_EQ(e->GetCaptions().size(), choices.size());
            EXPECT_EQ(e->GetValueCaption(), _bstr_t(caption));
        }
    };
}

} // namespace

TEST(GoldenControlData, EveryGoldenDocumentGivesItsDescriptorAndFields)
{
    // The ui kind goes with the file's prefix: 2 for the online documents and 1 for the offline
    // ones.
    const Expected cases[] = {
        {"online-101.xml", 2, 101, 0, L"Scaled", L"2345.00", L"", L"scaled", L"", EUInt16, false,
         Limits(L"0.00", L"5000.00")},
        {"offline-101.xml", 1, 101, 0, L"Scaled", L"1234.00", L"", L"scaled", L"", EUInt16, false,
         Limits(L"0.00", L"5000.00")},
        {"online-102.xml", 2, 102, 0, L"Count", L"8", L"", L"count", L"", EUInt8, false, Limits(L"0", L"200")},
        {"offline-103.xml", 1, 103, 0, L"Ratio", L"2.5", L"", L"ratio", L"", EFloat, false, Limits(L"0.0", L"10.0")},
        {"offline-112.xml", 1, 112, 0, L"Damping", L"2.0", L"s", L"damping", L"Time constant", EFloat, false,
         Limits(L"0.0", L"60.0")},
        {"online-112-view1005010.xml", 2, 112, 0, L"Filter time", L"2.0", L"s", L"damping", L"Time constant", EFloat,
         true, Limits(L"0.0", L"60.0")},
        {"online-111.xml", 2, 111, 0, L"Count", L"66", L"", L"read_only", L"", EUInt8, false, Limits(L"0", L"255")},
        {"online-110.xml", 2, 110, 0, L"Count", L"", L"", L"write_only", L"", EUInt8, false, Limits(L"0", L"255")},
        // A secret's value is never sent.
        {"offline-113.xml", 1, 113, 0, L"Count", L"", L"", L"pin", L"", EUInt16, false, Limits(L"0", L"65535")},
        {"offline-107.xml", 1, 107, 1, L"Text", L"OFFLINE", L"", L"text", L"", EPackedAscii, false, Text(8, true)},
        // The user-interface side has no name for the octet string: value type 0.
        {"online-108.xml", 2, 108, 1, L"Text", L"0000000000000000", L"##hex", L"octets", L"", EUnknownValueType, false,
         Text(16, false)},
        {"online-4294967042.xml", 2, -254, 1, L"Text", L"PT-4711", L"", L"tag", L"", EPackedAscii, false,
         [](IParameterDescription* d) {
             // The signed id comes back unsigned: 4294967296 - 254 = 4294967042, the number in the
             // file's name.
             Text(8, true)(d);
             EXPECT_EQ(As<CParameterDescriptor>(d)->GetParameterId(), 4294967042u);
         }},
        // The value is no entry of the enumeration: no caption.
        {"online-104.xml", 2, 104, 2, L"Mode", L"9", L"", L"mode", L"", EEnum8, false,
         Choices(0, {{0, L"Off"}, {1, L"On"}}, L"")},
        {"offline-104.xml", 1, 104, 2, L"Mode", L"1", L"", L"mode", L"", EEnum8, false,
         Choices(1, {{0, L"Off"}, {1, L"On"}}, L"On")},
        {"online-105.xml", 2, 105, 2, L"Variable", L"1", L"", L"variable", L"", EIndex8, false,
         Choices(1, {{0, L"Temperature"}, {1, L"Pressure"}}, L"Pressure")},
        {"online-106.xml", 2, 106, 3, L"Status", L"2", L"", L"status", L"", EBitEnum8, false,
         [](IParameterDescription* d) {
             if (auto* bits = As<CBitEnumParameterDescriptor>(d)) {
                 // Tuples of plain strings and numbers let the whole list be compared in one step,
                 // order included.
                 std::vector<std::tuple<std::wstring, std::wstring, ULONG, DWORD>> read;
                 for (const CBitEnumerator& bit : bits->GetBitEnumerators())
                     read.emplace_back(bit.GetLabel().wstr(), bit.GetTooltip().wstr(), bit.GetMask(), bit.GetStatus());
                 // The status classes are the DTM's; the entries start with status 0.
                 EXPECT_EQ(read, (std::vector<std::tuple<std::wstring, std::wstring, ULONG, DWORD>>{
                                     {L"Bit A", L"", 1, 0}, {L"Bit B", L"Help of bit B", 2, 0}}));
                 EXPECT_EQ(bits->GetLabels().size(), 2u);
             }
         }},
        {"online-109.xml", 2, 109, 6, L"Date", L"2024-03-05", L"", L"date", L"", EDate, false,
         [](IParameterDescription* d) {
             // The parts are numbers counted from 1, so "2024-03-05" gives month 3.
             if (auto* date = As<CDateParameterDescriptor>(d)) {
                 EXPECT_EQ(date->GetYear(), 2024);
                 EXPECT_EQ(date->GetMonth(), 3);
                 EXPECT_EQ(date->GetDay(), 5);
             }
         }},
    };
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.file);
        const std::wstring golden = GoldenControlData(e.file);
        // A missing file ends the whole test here, so the rows after it are not run.
        ASSERT_FALSE(golden.empty()) << "missing golden file";
        // Each row gets its own access and factory. With shared ones, the call count and the
        // object kept for an id would carry over between rows such as 101 online and 101 offline.
        const CComPtr<CFakeParameterAccess> access = MakeFakeAccess();
        access->SetAnswer(e.id, e.kind, golden);
        CParameterDescriptionFactory factory(access);
        // The factory takes the id unsigned while the fake looks it up signed. Row -254 therefore
        // passes only if 4294967042 reaches the access as -254 again; otherwise the fake would
        // answer its document for an unknown parameter.
        IParameterDescription* d = factory.GetParameterDescription(e.uiKind, static_cast<ULONG>(e.id));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetLabel().wstr(), e.label);
        EXPECT_EQ(d->GetValue().wstr(), e.value);
        EXPECT_EQ(d->GetUnit().wstr(), e.unit);
        EXPECT_EQ(d->GetName().wstr(), e.name);
        EXPECT_EQ(d->GetTooltip().wstr(), e.tooltip);
        EXPECT_EQ(d->GetValueType(), e.valueType);
        auto* common = As<CParameterDescriptor>(d);
        EXPECT_TRUE(common->IsAvailable());
        EXPECT_FALSE(common->IsModified());
        EXPECT_FALSE(common->HasSemanticError());
        EXPECT_EQ(common->IsRefreshing(), e.refreshing);
        e.check(d);
        // A plain dynamic_cast, since As would record a failure for each row that is no
        // enumeration.
        if (auto* enumeration = dynamic_cast<CEnumParameterDescriptor*>(d)) {
            EXPECT_EQ(enumeration->GetControlData().wstr(), golden) << "the factory built it on the DTM's text";
        }
        // A second request reads the same document again into the same object.
        EXPECT_EQ(factory.GetParameterDescription(e.uiKind, static_cast<ULONG>(e.id)), d);
        EXPECT_EQ(d->GetLabel().wstr(), e.label);
        // The second reading must replace the lists of the first. If it appended, a two-entry
        // enumeration would now show four choices.
        e.check(d);
        // The object is reused, but its document is not: each request asks the access once more.
        EXPECT_EQ(access->CallsFor(e.id), 2u);
    }
}

// For these documents the factory answers null, and it keeps that answer for the id.
TEST(GoldenControlData, TheDocumentsWithoutDescriptorGiveNone)
{
    for (const char* file : {"online-46001.xml", "online-4711.xml"}) {
        SCOPED_TRACE(file);
        const std::wstring golden = GoldenControlData(file);
        ASSERT_FALSE(golden.empty());
        const CComPtr<CFakeParameterAccess> access = MakeFakeAccess();
        // The id 7 is free to choose, as the fake hands out the text for whatever id it was set.
        // Kind 4 is also what it answers for a parameter it does not hold.
        access->SetAnswer(7, 4, golden);
        CParameterDescriptionFactory factory(access);
        EXPECT_EQ(factory.GetParameterDescription(2, 7), nullptr);
        EXPECT_EQ(factory.GetParameterDescription(2, 7), nullptr);
        // Two requests but one call: the second null comes without asking the access, unlike a
        // request for an existing descriptor, which reads the document again.
        EXPECT_EQ(access->CallsFor(7), 1u);
    }
}
