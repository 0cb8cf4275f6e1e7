// The bit-enumeration descriptor: its bits in document order, mapped by mask, and a bad bit value.
#include "uiframework/editmodel/BitEnumParameterDescriptor.h"
#include "uiframework/editmodel/tests/DescriptorTestSupport.h"
#include "uiframework/editmodel/tests/FakeParameterAccess.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace editmodel_test;

namespace {

using Bits = std::vector<std::tuple<std::wstring, std::wstring, ULONG>>;
using Entries = std::vector<std::pair<ULONG, std::wstring>>;

// Turns the enumerators into tuples that a test can compare whole. On the way it checks that a bit
// fresh from the XML has no check box and status 0. These checks do not stop the loop, so one bad
// bit still leaves the full list for the caller to compare. The label and tooltip must hold a
// string, even an empty one, because std::wstring cannot be built from a null pointer.
Bits BitsOf(const CBitEnumParameterDescriptor& d)
{
    Bits bits;
    for (const CBitEnumerator& bit : d.GetBitEnumerators()) {
        EXPECT_EQ(bit.GetCheckBox(), nullptr);
        EXPECT_EQ(bit.GetStatus(), 0u);
        bits.emplace_back(bit.GetLabel().wstr(), bit.GetTooltip().wstr(), bit.GetMask());
    }
    return bits;
}

// std::map walks its keys in ascending order, so the expected entries must be sorted by mask,
// whatever order the bits have in the document.
Entries EntriesOf(const std::map<ULONG, _bstr_t>& map)
{
    Entries entries;
    for (const auto& [mask, text] : map)
        entries.emplace_back(mask, text.wstr());
    return entries;
}

// Puts the given bit elements into one well-formed ControlData, so that a case spells out only its
// bits.
std::wstring List(const std::wstring& bits)
{
    return L"<ControlData label='Status' value='3' valueType='EBitEnum8'><BitEnumeratorList>" + bits +
           L"</BitEnumeratorList></ControlData>";
}

} // namespace

TEST(BitEnumParameterDescriptor, TheBitsAreReadInDocumentOrderAndMappedByMask)
{
    struct Case {
        std::wstring text;
        Bits bits;
        Entries labels;
        Entries tooltips;
    };
    // A missing list and an empty list both give no bits and empty maps, without an error. In the
    // third case the XML carries status='warning' and status='error', yet BitsOf still expects
    // status 0: the attribute does not reach the enumerator. A bit without a tooltip has an empty
    // one and still gets its entry in the tooltip map.
    const Case cases[] = {
        {L"<ControlData value='0'/>", {}, {}, {}},
        {L"<ControlData><BitEnumeratorList/></ControlData>", {}, {}, {}},
        {List(L"<BitEnumerator label='A' value='1' status='warning'/><BitEnumerator label='B' tooltip='b' "
              L"value='2' status='error'/><BitEnumerator label='C' value='4'/>"),
         {{L"A", L"", 1}, {L"B", L"b", 2}, {L"C", L"", 4}},
         {{1, L"A"}, {2, L"B"}, {4, L"C"}},
         {{1, L""}, {2, L"b"}, {4, L""}}},
        // Two bits of mask 3: two entries in the list, the second in the maps.
        {List(L"<BitEnumerator label='Low' tooltip='l' value='3'/><BitEnumerator label='Both' tooltip='b' value='3'/>"),
         {{L"Low", L"l", 3}, {L"Both", L"b", 3}},
         {{3, L"Both"}},
         {{3, L"b"}}},
        // Bits outside the list, or nested deeper in it, are none of its own.
        {L"<ControlData><BitEnumerator label='Stray' value='8'/><BitEnumeratorList>"
         L"<BitEnumerator label='Top' value='4294967295'/><Group><BitEnumerator label='Nested' value='16'/></Group>"
         L"</BitEnumeratorList></ControlData>",
         {{L"Top", L"", 4294967295u}},
         {{4294967295u, L"Top"}},
         {{4294967295u, L""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(_bstr_t(c.text.c_str()).utf8());
        // With no parameter access, the text passed in is the descriptor's only source.
        const CBitEnumParameterDescriptor d(2, 1, nullptr, _bstr_t(c.text.c_str()));
        EXPECT_EQ(BitsOf(d), c.bits);
        EXPECT_EQ(EntriesOf(d.GetLabels()), c.labels);
        EXPECT_EQ(EntriesOf(d.GetTooltips()), c.tooltips);
    }
}

// A bit needs an unsigned decimal number that fits a ULONG. A missing value and an empty one fail
// alike. '-2' fails by its format and not by its range, and 4294967296 is one more than the
// largest ULONG, 4294967295.
TEST(BitEnumParameterDescriptor, ABitWithoutANumberFailsTheConstruction)
{
    struct Case {
        const wchar_t* bit;
        std::string outcome;
    };
    const Case cases[] = {
        {L"<BitEnumerator label='B'/>", "std: Input is empty"},
        {L"<BitEnumerator label='B' value=''/>", "std: Input is empty"},
        {L"<BitEnumerator label='B' value='two'/>", "std: Input format is not valid"},
        {L"<BitEnumerator label='B' value='-2'/>", "std: Input format is not valid"},
        {L"<BitEnumerator label='B' value='4294967296'/>", "std: Value is out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(_bstr_t(c.bit).utf8());
        // A valid bit goes first, so the failure comes at the second one and shows that a good bit
        // does not save the construction.
        const _bstr_t text(List(L"<BitEnumerator label='A' value='1'/>" + std::wstring(c.bit)).c_str());
        EXPECT_EQ(Outcome([&] { CBitEnumParameterDescriptor(2, 1, nullptr, text); }), c.outcome);
    }
}

// The constructor already fetches the answer set for 9, as the two bits before the first Update
// show. A later answer is seen only after Update.
TEST(BitEnumParameterDescriptor, ARefreshRefillsTheBitsAndABadOneKeepsThoseBeforeIt)
{
    const CComPtr<CFakeParameterAccess> access = MakeFakeAccess();
    access->SetAnswer(9, 3, List(L"<BitEnumerator label='A' value='1'/><BitEnumerator label='B' value='2'/>"));
    CBitEnumParameterDescriptor d(2, 9, access, _bstr_t(L""));
    EXPECT_EQ(BitsOf(d), (Bits{{L"A", L"", 1}, {L"B", L"", 2}}));
    access->SetAnswer(9, 3, List(L"<BitEnumerator label='C' value='4'/>"));
    // Update replaces the bits instead of adding to them: A and B are gone from the list and from
    // the label map.
    d.Update(2);
    EXPECT_EQ(BitsOf(d), (Bits{{L"C", L"", 4}}));
    EXPECT_EQ(EntriesOf(d.GetLabels()), (Entries{{4, L"C"}}));
    // D is good and E is not. Update throws at E, but by then the earlier C has been dropped and D
    // stored. After a failed refresh the descriptor therefore holds neither the old bits nor the
    // full new ones, though its list and label map still agree.
    access->SetAnswer(9, 3, List(L"<BitEnumerator label='D' value='8'/><BitEnumerator label='E' value='x'/>"));
    EXPECT_EQ(Outcome([&] { d.Update(2); }), "std: Input format is not valid");
    EXPECT_EQ(BitsOf(d), (Bits{{L"D", L"", 8}}));
    EXPECT_EQ(EntriesOf(d.GetLabels()), (Entries{{8, L"D"}}));
}

TEST(BitEnumParameterDescriptor, OfTwoControlDataElementsOnlyTheFirstIsRead)
{
    const CBitEnumParameterDescriptor d(
        2, 1, nullptr,
        _bstr_t(L"<ViewData><ControlData label='First'/><ControlData label='Second'><BitEnumeratorList>"
                L"<BitEnumerator label='Not mine' value='1'/></BitEnumeratorList></ControlData></ViewData>"));
    // The label shows that the first element really was read, so the empty list below does not
    // come from an input that was skipped altogether.
    EXPECT_EQ(d.GetLabel(), _bstr_t(L"First"));
    EXPECT_TRUE(d.GetBitEnumerators().empty());
}
