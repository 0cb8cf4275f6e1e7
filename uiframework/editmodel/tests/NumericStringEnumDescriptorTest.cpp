// The numeric, string and enumeration descriptors: limits, string length, packed ASCII, choices and
// the caption of the current value.
#include "uiframework/editmodel/EnumParameterDescriptor.h"
#include "uiframework/editmodel/NumericParameterDescriptor.h"
#include "uiframework/editmodel/StringParameterDescriptor.h"
#include "uiframework/editmodel/tests/DescriptorTestSupport.h"
#include "uiframework/editmodel/tests/FakeParameterAccess.h"
#include "uiframework/shell/UIHelpers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace editmodel_test;

namespace {

_bstr_t Text(const std::wstring& text)
{
    return _bstr_t(text.c_str());
}

// (caption, tooltip, value) of each choice in order.
std::vector<std::tuple<std::wstring, std::wstring, ULONG>> ChoicesOf(const CEnumParameterDescriptor& d)
{
    // Plain tuples of standard strings let the tests compare a complete list with its order and
    // duplicates in one expectation.
    std::vector<std::tuple<std::wstring, std::wstring, ULONG>> choices;
    for (const EnumChoice& choice : d.GetChoices())
        choices.emplace_back(choice.caption.wstr(), choice.tooltip.wstr(), choice.value);
    return choices;
}

// A std::map runs in key order, so the pairs come out sorted by value and not in document order.
// Expected lists must be written in ascending order of the tag.
std::vector<std::pair<ULONG, std::wstring>> EntriesOf(const std::map<ULONG, _bstr_t>& map)
{
    std::vector<std::pair<ULONG, std::wstring>> entries;
    for (const auto& [key, text] : map)
        entries.emplace_back(key, text.wstr());
    return entries;
}

} // namespace

// Limits are handed on as text and never checked as numbers here: the blanks around 1e3 stay,
// "0.00" keeps its decimals, 'abc' passes, and a missing attribute gives an empty text.
TEST(NumericParameterDescriptor, TheLimitsAreTheTextsAsWritten)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* min;
        const wchar_t* max;
    };
    const Case cases[] = {
        {L"<ControlData min='0.00' max='5000.00'/>", L"0.00", L"5000.00"},
        {L"<ControlData min='-3.40282e+38' max=' 1e3 '/>", L"-3.40282e+38", L" 1e3 "},
        {L"<ControlData max='abc'/>", L"", L"abc"},
        {L"<ControlData/>", L"", L""},
    };
    for (const Case& c : cases) {
        // No parameter access is needed as long as the constructor gets a text to read; most tests
        // here pass nullptr for that reason.
        const CNumericParameterDescriptor d(2, 1, nullptr, _bstr_t(c.text));
        EXPECT_EQ(d.GetMin(), _bstr_t(c.min)) << _bstr_t(c.text).utf8();
        EXPECT_EQ(d.GetMax(), _bstr_t(c.max)) << _bstr_t(c.text).utf8();
    }
}

// The whole attribute must be a decimal number that fits a signed 32-bit LONG. 2147483647 is the
// largest accepted, 2147483648 falls back to -1, and so do a trailing blank and a hexadecimal
// form. The value type is compared without regard to case, so 'ePACKEDascii' counts as packed
// ASCII. Packing does not alter the length: 8 stays 8.
TEST(StringParameterDescriptor, TheLengthIsADecimalNumberOrMinusOne)
{
    struct Case {
        const wchar_t* attributes;
        LONG length;
        bool packedAscii;
    };
    const Case cases[] = {
        {L"stringLength='32'", 32, false},
        {L"stringLength='8' valueType='EPackedAscii'", 8, true},
        {L"stringLength='16' valueType='ePACKEDascii'", 16, true},
        {L"stringLength='4' valueType='EAscii'", 4, false},
        {L"stringLength='16' valueType='EOctetString'", 16, false},
        {L"", -1, false},
        {L"stringLength=''", -1, false},
        {L"stringLength='abc'", -1, false},
        {L"stringLength='12 '", -1, false},
        {L"stringLength='0x10'", -1, false},
        {L"stringLength='2147483648'", -1, false},
        {L"stringLength='2147483647'", 2147483647, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(_bstr_t(c.attributes).utf8());
        const CStringParameterDescriptor d(2, 1, nullptr, Text(L"<ControlData " + std::wstring(c.attributes) + L"/>"));
        EXPECT_EQ(d.GetStringLength(), c.length);
        EXPECT_EQ(d.IsPackedAscii(), c.packedAscii);
    }
}

TEST(StringParameterDescriptor, ARefreshRereadsTheLength)
{
    const CComPtr<CFakeParameterAccess> access = MakeFakeAccess();
    access->SetAnswer(3, 1, L"<ControlData stringLength='8' valueType='EPackedAscii'/>");
    // The empty text makes the constructor fetch the description through the access object, which
    // is why the answer has to be set before this line.
    CStringParameterDescriptor d(2, 3, access, _bstr_t(L""));
    EXPECT_EQ(d.GetStringLength(), 8);
    EXPECT_TRUE(d.IsPackedAscii());
    access->SetAnswer(3, 1, L"<ControlData valueType='EAscii'/>");
    // The new answer has no stringLength. The length must drop back to -1 and not keep the 8 of
    // the first reading, and the packed flag must be cleared likewise.
    d.Update(2);
    EXPECT_EQ(d.GetStringLength(), -1);
    EXPECT_FALSE(d.IsPackedAscii());
}

// The descriptor keeps the choices twice: as a list that holds every choice read, and as two maps
// from value to caption and tooltip that hold one entry for each value. A missing tooltip still
// gets a map entry, with an empty text.
TEST(EnumParameterDescriptor, TheChoicesAreReadInDocumentOrderAndMappedByValue)
{
    using Choices = std::vector<std::tuple<std::wstring, std::wstring, ULONG>>;
    using Entries = std::vector<std::pair<ULONG, std::wstring>>;
    struct Case {
        std::wstring text;
        ULONG selectedIndex;
        Choices choices;
        Entries captions;
        Entries tooltips;
    };
    // Only direct children of the ChoiceCollection count, so the 'Nested' choice inside a Group is
    // skipped just like the stray one. An unreadable selectedIndex leaves 0, the same result as a
    // missing one.
    const Case cases[] = {
        // Tags 0, 1 and 1: three choices, two entries in each map, the second 1 winning.
        {L"<ControlData selectedIndex='2'><ChoiceCollection><Choice caption='Zero' tooltip='z' tag='0'/>"
         L"<Choice caption='One' tag='1'/><Choice caption='Uno' tooltip='u' tag='1'/></ChoiceCollection></ControlData>",
         2,
         {{L"Zero", L"z", 0}, {L"One", L"", 1}, {L"Uno", L"u", 1}},
         {{0, L"Zero"}, {1, L"Uno"}},
         {{0, L"z"}, {1, L"u"}}},
        // A third choice with a tag that is no number: the first two stay and reading stops.
        {L"<ControlData><ChoiceCollection><Choice caption='A' tag='1'/><Choice caption='B' tag='2'/>"
         L"<Choice caption='C' tag='three'/><Choice caption='D' tag='4'/></ChoiceCollection></ControlData>",
         0,
         {{L"A", L"", 1}, {L"B", L"", 2}},
         {{1, L"A"}, {2, L"B"}},
         {{1, L""}, {2, L""}}},
        // No ChoiceCollection: no choices; a missing selectedIndex is 0.
        {L"<ControlData value='3'/>", 0, {}, {}, {}},
        // A tag of the full 32 bits, and a Choice outside the collection, which is not one of it.
        {L"<ControlData selectedIndex='4294967295'><Choice caption='Stray' tag='9'/><ChoiceCollection>"
         L"<Choice caption='Max' tag='4294967295'/><Group><Choice caption='Nested' tag='5'/></Group>"
         L"</ChoiceCollection></ControlData>",
         4294967295u,
         {{L"Max", L"", 4294967295u}},
         {{4294967295u, L"Max"}},
         {{4294967295u, L""}}},
        // A selected index that is no number ends the reading before the choices.
        {L"<ControlData label='L' selectedIndex='-1'><ChoiceCollection><Choice caption='A' tag='1'/>"
         L"</ChoiceCollection></ControlData>",
         0,
         {},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(_bstr_t(c.text.c_str()).utf8());
        // Unreadable tags and indexes do not raise here: the constructor returns normally, with
        // whatever was read up to that point.
        const CEnumParameterDescriptor d(2, 1, nullptr, Text(c.text));
        EXPECT_EQ(d.GetSelectedIndex(), c.selectedIndex);
        EXPECT_EQ(ChoicesOf(d), c.choices);
        EXPECT_EQ(EntriesOf(d.GetCaptions()), c.captions);
        EXPECT_EQ(EntriesOf(d.GetTooltips()), c.tooltips);
        EXPECT_EQ(d.GetControlData().wstr(), c.text) << "the constructor's text is kept";
    }
}

// The caption is found by turning the value text into an unsigned number and looking that up among
// the choices. A number without a choice, such as 3, is no error and gives an empty caption. A
// leading plus is accepted, while a minus or a trailing blank is not. 4294967296 is one above the
// largest 32-bit value and is reported as out of range.
TEST(EnumParameterDescriptor, TheCaptionOfTheValue)
{
    // Starts with the bracket that closes the ControlData start tag, because each case puts its
    // value attribute in front of it.
    const std::wstring choices = L"><ChoiceCollection><Choice caption='Off' tag='0'/><Choice caption='On' tag='1'/>"
                                 L"</ChoiceCollection></ControlData>";
    struct Case {
        const wchar_t* value;
        std::string outcome;
        const wchar_t* caption;
    };
    const Case cases[] = {
        {L"1", "ok", L"On"},
        {L"0", "ok", L"Off"},
        {L"3", "ok", L""},
        {L"+1", "ok", L"On"},
        {L"abc", "std: Input format is not valid", L""},
        {L"1 ", "std: Input format is not valid", L""},
        {L"-1", "std: Input format is not valid", L""},
        {L"", "std: Input is empty", L""},
        {L"4294967296", "std: Value is out of range", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(_bstr_t(c.value).utf8());
        // Construction stands outside Outcome on purpose: a value that is no number is accepted
        // here and raises only when it is read as one.
        const CEnumParameterDescriptor d(2, 1, nullptr,
                                         Text(L"<ControlData value='" + std::wstring(c.value) + L"'" + choices));
        // The marker makes sure that the empty caption expected for 3 was really returned and is
        // not just the starting value.
        _bstr_t caption(L"<unset>");
        EXPECT_EQ(Outcome([&] { caption = d.GetValueCaption(); }), c.outcome);
        if (c.outcome == "ok") {
            EXPECT_EQ(caption, _bstr_t(c.caption));
        }
        // The free function must accept and refuse the same texts with the same messages; the
        // number it returns is not compared.
        EXPECT_EQ(Outcome([&] { GetDescriptorValueAsUInt(d); }), c.outcome);
    }
}

// With no text to read, the constructor turns to the parameter access, which is null here.
// 0x80004003 is E_POINTER, and a _bstr_t without a string must behave like one holding an empty
// string.
TEST(EnumParameterDescriptor, WithoutAccessAnEmptyTextRaisesEPointerFromTheConstructor)
{
    EXPECT_EQ(Outcome([] { CEnumParameterDescriptor(2, 1, nullptr, _bstr_t(L"")); }), "com: 0x80004003");
    EXPECT_EQ(Outcome([] { CEnumParameterDescriptor(2, 1, nullptr, _bstr_t()); }), "com: 0x80004003");
}

TEST(EnumParameterDescriptor, ARefreshRefillsTheChoicesAndKeepsTheFirstText)
{
    const CComPtr<CFakeParameterAccess> access = MakeFakeAccess();
    const std::wstring first = L"<ControlData value='1'><ChoiceCollection><Choice caption='One' tag='1'/>"
                               L"<Choice caption='Two' tag='2'/></ChoiceCollection></ControlData>";
    access->SetAnswer(8, 2,
                      L"<ControlData value='2'><ChoiceCollection><Choice caption='Zwei' tag='2'/>"
                      L"</ChoiceCollection></ControlData>");
    // A text is given, so the first reading comes from it and the answer set above is used only by
    // the Update that follows.
    CEnumParameterDescriptor d(2, 8, access, Text(first));
    EXPECT_EQ(d.GetValueCaption(), _bstr_t(L"One"));
    d.Update(2);
    EXPECT_EQ(d.GetValueCaption(), _bstr_t(L"Zwei"));
    // One choice and not three: the list is emptied before it is refilled. Otherwise 'One' and
    // 'Two' would still stand before 'Zwei'.
    EXPECT_EQ(d.GetChoices().size(), 1u);
    // GetControlData returns the constructor's text even after a refresh, so it must not be taken
    // for the current description; label, value and choices are the current ones.
    EXPECT_EQ(d.GetControlData().wstr(), first);

    // A refresh that fails in its choices keeps what it read before the failure; the maps were emptied.
    access->SetAnswer(8, 2,
                      L"<ControlData value='5' label='Later'><ChoiceCollection><Choice caption='Five' tag='5'/>"
                      L"<Choice caption='Bad' tag='x'/></ChoiceCollection></ControlData>");
    EXPECT_EQ(Outcome([&] { d.Update(2); }), "ok") << "the enumeration ends its reading quietly";
    EXPECT_EQ(d.GetLabel(), _bstr_t(L"Later"));
    // The value 5 and the choice 'Five' were read before the bad tag, so the caption is found.
    // 'Zwei' from the earlier refresh is gone, which leaves the one choice counted below.
    EXPECT_EQ(d.GetValueCaption(), _bstr_t(L"Five"));
    EXPECT_EQ(d.GetChoices().size(), 1u);

    // The DTM's failure is no reading error: it passes out.
    access->SetFailure(8, E_FAIL);
    EXPECT_EQ(Outcome([&] { d.Update(2); }), "com: 0x80004005");
    EXPECT_EQ(d.GetLabel(), _bstr_t(L"Later"));
}

TEST(EnumParameterDescriptor, OfTwoControlDataElementsOnlyTheFirstIsRead)
{
    // Both elements have the value 1, and only the second has a choice for it. If choices were
    // searched for in the whole document, the caption would come out as 'Not mine' and not as an
    // empty text.
    const CEnumParameterDescriptor d(
        2, 1, nullptr,
        _bstr_t(L"<ViewData><ControlData label='First' value='1'/><ControlData label='Second' value='1'>"
                L"<ChoiceCollection><Choice caption='Not mine' tag='1'/></ChoiceCollection></ControlData></ViewData>"));
    EXPECT_EQ(d.GetLabel(), _bstr_t(L"First"));
    EXPECT_TRUE(d.GetChoices().empty());
    EXPECT_EQ(d.GetValueCaption(), _bstr_t(L""));
}

TEST(EnumParameterDescriptor, AnElementReadInPlaceGivesWhatItsTextGives)
{
    // The texts cover duplicate tags, a bad tag, no choices, a bad selected index, a root that
    // only contains ControlData elements, and one without any. The order matters: the end of this
    // test uses texts[4] again.
    const wchar_t* const texts[] = {
        L"<ControlData selectedIndex='2' label='L' value='1' valueType='Enum8'><ChoiceCollection><Choice "
        L"caption='Zero' tooltip='z' tag='0'/><Choice caption='One' tag='1'/><Choice caption='Uno' tooltip='u' "
        L"tag='1'/></ChoiceCollection></ControlData>",
        L"<ControlData value='2'><ChoiceCollection><Choice caption='A' tag='1'/><Choice caption='B' tag='2'/>"
        L"<Choice caption='C' tag='three'/><Choice caption='D' tag='4'/></ChoiceCollection></ControlData>",
        L"<ControlData value='3' semanticError='' available='0'/>",
        L"<ControlData label='L' selectedIndex='-1'><ChoiceCollection><Choice caption='A' tag='1'/>"
        L"</ChoiceCollection></ControlData>",
        // Not a ControlData element itself: its first ControlData element.
        L"<ViewData><ControlData label='First' value='1'/><ControlData label='Second' value='1'>"
        L"<ChoiceCollection><Choice caption='Not mine' tag='1'/></ChoiceCollection></ControlData></ViewData>",
        L"<ViewData><Other value='1'/></ViewData>",
    };
    for (const wchar_t* text : texts) {
        SCOPED_TRACE(_bstr_t(text).utf8());
        const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(_bstr_t(text));
        ASSERT_NE(document, nullptr);
        CComPtr<IXMLDOMElement> root;
        // The root element goes to the constructor whatever its name is, so the ViewData texts
        // exercise the search for the first ControlData below it.
        ASSERT_EQ(document->get_documentElement(&root), S_OK);
        const CEnumParameterDescriptor fromText(2, 1, nullptr, Text(text));
        // This constructor takes a node that is already parsed, with no ids, access or text. Every
        // getter compared below must agree with the descriptor that parsed the same text itself.
        const CEnumParameterDescriptor inPlace(root.p);
        EXPECT_EQ(inPlace.GetSelectedIndex(), fromText.GetSelectedIndex());
        EXPECT_EQ(ChoicesOf(inPlace), ChoicesOf(fromText));
        EXPECT_EQ(EntriesOf(inPlace.GetCaptions()), EntriesOf(fromText.GetCaptions()));
        EXPECT_EQ(EntriesOf(inPlace.GetTooltips()), EntriesOf(fromText.GetTooltips()));
        EXPECT_EQ(inPlace.GetLabel(), fromText.GetLabel());
        EXPECT_EQ(inPlace.GetValue(), fromText.GetValue());
        EXPECT_EQ(inPlace.GetValueType(), fromText.GetValueType());
        EXPECT_EQ(inPlace.IsAvailable(), fromText.IsAvailable());
        EXPECT_EQ(inPlace.HasSemanticError(), fromText.HasSemanticError());
        // Reading the caption can raise when the value is no number, so both sides are compared by
        // outcome, which makes an error and its message count as a result too.
        EXPECT_EQ(Outcome([&] { inPlace.GetValueCaption(); }), Outcome([&] { fromText.GetValueCaption(); }));
        EXPECT_TRUE(inPlace.GetControlData().wstr().empty()) << "no text is kept";
    }
    // An element of a larger document reads itself only.
    const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(_bstr_t(texts[4]));
    CComPtr<IXMLDOMNode> second;
    // The element is picked by its label because it is not the first ControlData of the document.
    // Built from this node, the descriptor must read 'Second' and find its caption, where the text
    // constructor would stop at 'First'.
    ASSERT_EQ(document->selectSingleNode(_bstr_t(L"//ControlData[@label='Second']").GetBSTR(), &second), S_OK);
    const CEnumParameterDescriptor d(second.p);
    EXPECT_EQ(d.GetLabel(), _bstr_t(L"Second"));
    EXPECT_EQ(d.GetValueCaption(), _bstr_t(L"Not mine"));
}
