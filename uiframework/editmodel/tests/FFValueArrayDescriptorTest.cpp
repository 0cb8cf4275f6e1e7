// The value-array descriptor: the types and elements of the first FFValueArray of its element.
#include "uiframework/editmodel/FFValueArrayParameterDescriptor.h"
#include "uiframework/editmodel/tests/DescriptorTestSupport.h"
#include "uiframework/editmodel/tests/FakeParameterAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using namespace editmodel_test;

namespace {

using Elements = std::vector<std::tuple<std::wstring, std::wstring, std::wstring>>;

// Flattens the elements to tuples of index, value and description, in the descriptor's order, so
// that a single comparison covers count, order and texts and a failure prints them.
Elements ElementsOf(const CFFValueArrayParameterDescriptor& d)
{
    Elements elements;
    for (const FFValueArrayElement& e : d.GetElements())
        elements.emplace_back(e.index.wstr(), e.value.wstr(), e.description.wstr());
    return elements;
}

} // namespace

TEST(FFValueArrayParameterDescriptor, TheElementsOfTheFirstArrayAreReadAsTexts)
{
    struct Case {
        std::wstring text;
        std::wstring elementType;
        std::wstring valueType;
        Elements elements;
    };
    // In the first case valueType stands on ControlData itself and must not be taken for the
    // array's. In the second, a missing attribute and an empty one both give an empty text, so the
    // two cannot be told apart in the result.
    const Case cases[] = {
        {L"<ControlData valueType='EFFValueArray'/>", L"", L"", {}},
        {L"<ControlData><FFValueArray elementType='EFloat' valueType='EFFValueArray'>"
         L"<ArrayElement index='0' value='1.5' description='first'/><ArrayElement index='1' value='x'/>"
         L"<ArrayElement index='2' value='' description='third'/></FFValueArray></ControlData>",
         L"EFloat",
         L"EFFValueArray",
         {{L"0", L"1.5", L"first"}, {L"1", L"x", L""}, {L"2", L"", L"third"}}},
        // Of two arrays the first; an element outside it, or nested in it, is none of its own.
        {L"<ControlData><ArrayElement index='9'/><FFValueArray elementType='A'><ArrayElement index='0'/>"
         L"<Group><ArrayElement index='5'/></Group></FFValueArray><FFValueArray elementType='B'>"
         L"<ArrayElement index='1'/></FFValueArray></ControlData>",
         L"A",
         L"",
         {{L"0", L"", L""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(_bstr_t(c.text.c_str()).utf8());
        // The access is null because the text passed in is enough: the constructor parses it
        // without reading from the DTM.
        const CFFValueArrayParameterDescriptor d(7, 1, nullptr, _bstr_t(c.text.c_str()));
        EXPECT_EQ(d.GetElementType().wstr(), c.elementType);
        EXPECT_EQ(d.GetArrayValueType().wstr(), c.valueType);
        EXPECT_EQ(ElementsOf(d), c.elements);
        EXPECT_EQ(d.GetControlData().wstr(), c.text);
        EXPECT_EQ(d.GetUIKind(), 7);
    }
}

// With an empty text the constructor reads the control data through the access instead, here the
// answer stored for parameter 15.
TEST(FFValueArrayParameterDescriptor, ARefreshRefillsTheElementsAndAnArrayLessOneKeepsTheTypes)
{
    const CComPtr<CFakeParameterAccess> access = MakeFakeAccess();
    access->SetAnswer(15, 7,
                      L"<ControlData><FFValueArray elementType='EUInt8' valueType='V'><ArrayElement index='0' "
                      L"value='1'/><ArrayElement index='1' value='2'/></FFValueArray></ControlData>");
    CFFValueArrayParameterDescriptor d(2, 15, access, _bstr_t(L""));
    EXPECT_EQ(ElementsOf(d), (Elements{{L"0", L"1", L""}, {L"1", L"2", L""}}));
    access->SetAnswer(15, 7, L"<ControlData label='No array'/>");
    // The update reads the changed answer. Elements are emptied before refilling, but the types
    // are replaced only when an array is found, so EUInt8 and V remain beside an empty list; a
    // type that is set does not prove that there are elements.
    d.Update(1);
    EXPECT_TRUE(d.GetElements().empty());
    EXPECT_EQ(d.GetElementType(), _bstr_t(L"EUInt8"));
    EXPECT_EQ(d.GetArrayValueType(), _bstr_t(L"V"));
    EXPECT_EQ(d.GetUIKind(), 2) << "the constructor's UI kind is kept";
    // The control data stays the constructor's empty text; what was read through the access does
    // not replace it.
    EXPECT_EQ(d.GetControlData(), _bstr_t(L""));
}

// The search for an array is confined to the first ControlData. The label First shows which
// element was chosen, and the array with type X under the second must leave neither elements nor a
// type behind.
TEST(FFValueArrayParameterDescriptor, OfTwoControlDataElementsOnlyTheFirstIsRead)
{
    const CFFValueArrayParameterDescriptor d(
        2, 1, nullptr,
        _bstr_t(L"<ViewData><ControlData label='First'/><ControlData label='Second'><FFValueArray elementType='X'>"
                L"<ArrayElement index='0'/></FFValueArray></ControlData></ViewData>"));
    EXPECT_EQ(d.GetLabel(), _bstr_t(L"First"));
    EXPECT_TRUE(d.GetElements().empty());
    EXPECT_EQ(d.GetElementType(), _bstr_t(L""));
}
