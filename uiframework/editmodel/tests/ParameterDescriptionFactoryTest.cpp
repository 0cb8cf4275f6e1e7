// The descriptor factory: the class per control kind, the kept descriptors and their refreshes,
// the parameters without descriptor, and what a failure of the DTM or of a reader leaves.
#include "uiframework/editmodel/ParameterDescriptionFactory.h"
#include "uiframework/editmodel/BitEnumParameterDescriptor.h"
#include "uiframework/editmodel/DateOrTimeParameterDescriptor.h"
#include "uiframework/editmodel/EnumParameterDescriptor.h"
#include "uiframework/editmodel/FFValueArrayParameterDescriptor.h"
#include "uiframework/editmodel/NumericParameterDescriptor.h"
#include "uiframework/editmodel/StringParameterDescriptor.h"
#include "uiframework/editmodel/tests/DescriptorTestSupport.h"
#include "uiframework/editmodel/tests/FakeParameterAccess.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace editmodel_test;

namespace {

// Outcome gives a failed HRESULT as "com: " and its code in hex, and another exception as "std: "
// and its message. E_FAIL is 0x80004005 and E_POINTER is 0x80004003.
const std::string kFail = "com: 0x80004005";
const std::string kPointer = "com: 0x80004003";

class ParameterDescriptionFactoryTest : public ::testing::Test {
protected:
    CComPtr<CFakeParameterAccess> m_access = MakeFakeAccess();
    // Built from m_access, so it has to stay declared after it: members are initialised in the
    // order of their declaration. Each test has its own fixture object, so no kept descriptor and
    // no recorded call carries over to the next test.
    CParameterDescriptionFactory m_factory{m_access};
};

} // namespace

// Runs one request per row, each with an id not used before, so that no row is answered from an
// entry that an earlier one left.
TEST_F(ParameterDescriptionFactoryTest, TheControlKindChoosesTheDescriptorClass)
{
    struct Case {
        LONG kind;
        const wchar_t* text;
        // A row's nullptr makes an empty std::function, which tests false in the loop below.
        std::function<bool(IParameterDescription*)> isOfClass; // null: no descriptor
    };
    // The argument only lets the compiler deduce T and is never dereferenced; a typed null pointer
    // is enough. The check is a dynamic_cast, so an object of a class derived from T passes too.
    const auto is = []<class T>(T*) {
        return std::function<bool(IParameterDescription*)>(
            [](IParameterDescription* d) { return dynamic_cast<T*>(d) != nullptr; });
    };
    // Kind 6 is split further by valueType: five value types give a class of their own, EHARTTime
    // and ECustomDate give none. Kinds 8, 9 and -1 carry the same EFloat as kind 0 and still get
    // nothing, so a value type alone makes no descriptor.
    const Case cases[] = {
        {0, L"<ControlData valueType='EFloat'/>", is(static_cast<CNumericParameterDescriptor*>(nullptr))},
        {1, L"<ControlData valueType='EAscii'/>", is(static_cast<CStringParameterDescriptor*>(nullptr))},
        {2, L"<ControlData valueType='EEnum8'/>", is(static_cast<CEnumParameterDescriptor*>(nullptr))},
        {3, L"<ControlData valueType='EBitEnum8'/>", is(static_cast<CBitEnumParameterDescriptor*>(nullptr))},
        {4, L"<ControlData />", nullptr},
        {5, L"<ControlData tag='' name=''/>", nullptr},
        {6, L"<ControlData valueType='EDate'/>", is(static_cast<CDateParameterDescriptor*>(nullptr))},
        {6, L"<ControlData valueType='ETime'/>", is(static_cast<CTimeParameterDescriptor*>(nullptr))},
        {6, L"<ControlData valueType='EFFTimeValue'/>", is(static_cast<CFFTimeValueParameterDescriptor*>(nullptr))},
        {6, L"<ControlData valueType='EFFDateAndTime'/>", is(static_cast<CFFDateTimeParameterDescriptor*>(nullptr))},
        {6, L"<ControlData valueType='EFFDuration'/>", is(static_cast<CFFDurationParameterDescriptor*>(nullptr))},
        {6, L"<ControlData valueType='EHARTTime'/>", nullptr},
        {6, L"<ControlData valueType='ECustomDate'/>", nullptr},
        {7, L"<ControlData valueType='EFFValueArray'/>", is(static_cast<CFFValueArrayParameterDescriptor*>(nullptr))},
        {8, L"<ControlData valueType='EFloat'/>", nullptr},
        {9, L"<ControlData valueType='EFloat'/>", nullptr},
        {-1, L"<ControlData valueType='EFloat'/>", nullptr},
    };
    LONG id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + _bstr_t(c.text).utf8());
        // The id is raised before its use, so the seventeen rows take 101 to 117, and the request
        // and the call count below use the same one.
        m_access->SetAnswer(++id, c.kind, c.text);
        IParameterDescription* descriptor = m_factory.GetParameterDescription(2, static_cast<ULONG>(id));
        if (c.isOfClass) {
            ASSERT_NE(descriptor, nullptr);
            EXPECT_TRUE(c.isOfClass(descriptor));
        } else {
            EXPECT_EQ(descriptor, nullptr);
        }
        // One call is enough even when a descriptor is made: it is filled from the text that came
        // with the control kind and does not ask the DTM a second time.
        EXPECT_EQ(m_access->CallsFor(id), 1u);
    }
}

// That a parameter has no descriptor is remembered as an entry of its own. Unlike a kept
// descriptor, which is refreshed by a new call on each request, this entry is answered without the
// DTM.
TEST_F(ParameterDescriptionFactoryTest, AParameterWithoutDescriptorIsAskedForOnce)
{
    // The ids are 204, 205 and 209, one for each kind, so every kind starts without an entry.
    for (LONG kind : {4, 5, 9}) {
        SCOPED_TRACE(kind);
        const LONG id = 200 + kind;
        m_access->SetAnswer(id, kind, L"<ControlData label='x'/>");
        for (int request = 0; request < 3; ++request)
            EXPECT_EQ(m_factory.GetParameterDescription(2, static_cast<ULONG>(id)), nullptr);
        EXPECT_EQ(m_access->CallsFor(id), 1u);
    }
}

TEST_F(ParameterDescriptionFactoryTest, AKeptDescriptorIsTheSameObjectRefreshedOnEveryRequest)
{
    // Has a max that the second text lacks, to show whether a refresh clears what is no longer
    // sent.
    m_access->SetAnswer(101, 0, L"<ControlData label='Before' value='1' min='0' max='9'/>");
    IParameterDescription* first = m_factory.GetParameterDescription(2, 101);
    ASSERT_NE(first, nullptr);
    // Must stay a reference: a copy would keep "Before", and the check after the refresh would say
    // nothing about callers that hold on to the label.
    const _bstr_t& label = first->GetLabel();
    EXPECT_EQ(label, _bstr_t(L"Before"));
    EXPECT_EQ(m_access->CallsFor(101), 1u);

    m_access->SetAnswer(101, 0, L"<ControlData label='After, a longer text than before' value='2'/>");
    IParameterDescription* second = m_factory.GetParameterDescription(2, 101);
    EXPECT_EQ(second, first);
    EXPECT_EQ(m_access->CallsFor(101), 2u);
    // The reference handed out before the refresh reads the new text.
    EXPECT_EQ(label, _bstr_t(L"After, a longer text than before"));
    EXPECT_EQ(second->GetValue(), _bstr_t(L"2"));
    // A missing attribute does not keep its old value: max goes from 9 to empty.
    EXPECT_EQ(dynamic_cast<CNumericParameterDescriptor*>(second)->GetMax(), _bstr_t(L"")) << "the limits are reread";
    // Covers the creating call and the refreshing one: both carry the UI kind of the request and
    // view id 0.
    for (const DescriptionCall& call : m_access->Calls()) {
        EXPECT_EQ(call.uiKind, 2);
        EXPECT_EQ(call.viewId, 0);
    }
}

// Goes through the failure twice, first with no entry for the id and then with a kept descriptor,
// because creation and refresh have to let the same error out.
TEST_F(ParameterDescriptionFactoryTest, AFailureOfTheDtmPassesOutAndCachesNothingNew)
{
    m_access->SetFailure(301, E_FAIL);
    EXPECT_EQ(Outcome([&] { m_factory.GetParameterDescription(2, 301); }), kFail);
    // The next request has to create the descriptor. Had the failure been remembered as "no
    // descriptor", this request would return null without a call.
    m_access->SetAnswer(301, 0, L"<ControlData label='Now'/>");
    IParameterDescription* created = m_factory.GetParameterDescription(2, 301);
    ASSERT_NE(created, nullptr) << "the failed request left no entry";
    EXPECT_EQ(created->GetLabel(), _bstr_t(L"Now"));
    EXPECT_EQ(m_access->CallsFor(301), 2u);

    // From here on 301 has a descriptor, so the failures hit its refresh.
    m_access->SetFailure(301, E_FAIL);
    EXPECT_EQ(Outcome([&] { m_factory.GetParameterDescription(2, 301); }), kFail);
    // A failing DTM that answers a text all the same: the text is neither read nor lost.
    m_access->SetAnswer(301, 0, L"<ControlData label='Not read'/>", E_UNEXPECTED);
    // E_UNEXPECTED is 0x8000FFFF, so this is the error of the second failure and not the E_FAIL
    // before it. The label checked next is still "Now", although a text came along with the error.
    EXPECT_EQ(Outcome([&] { m_factory.GetParameterDescription(2, 301); }), "com: 0x8000FFFF");
    EXPECT_EQ(created->GetLabel(), _bstr_t(L"Now"));
    // The same failure with a text for an id that has no entry yet: no descriptor may be made from
    // that text.
    m_access->SetAnswer(302, 0, L"<ControlData label='Not read'/>", E_UNEXPECTED);
    EXPECT_EQ(Outcome([&] { m_factory.GetParameterDescription(2, 302); }), "com: 0x8000FFFF");
    m_access->SetAnswer(301, 0, L"<ControlData label='Later'/>");
    IParameterDescription* kept = m_factory.GetParameterDescription(2, 301);
    EXPECT_EQ(kept, created) << "the kept descriptor stays";
    EXPECT_EQ(kept->GetLabel(), _bstr_t(L"Later"));
}

// Checks the fields of the enumeration class besides the common ones: a failed refresh must not
// empty the choices or the caption first.
TEST_F(ParameterDescriptionFactoryTest, AKeptDescriptorKeepsItsFieldsWhenTheDtmFails)
{
    // The value, the selected index and the second choice's tag are all 1, so the caption "On"
    // does not tell which of them picked it.
    m_access->SetAnswer(
        302, 2,
        L"<ControlData label='Mode' value='1' selectedIndex='1'><ChoiceCollection>"
        L"<Choice caption='Off' tag='0'/><Choice caption='On' tag='1'/></ChoiceCollection></ControlData>");
    auto* descriptor = dynamic_cast<CEnumParameterDescriptor*>(m_factory.GetParameterDescription(2, 302));
    ASSERT_NE(descriptor, nullptr);
    m_access->SetFailure(302, E_ACCESSDENIED);
    // E_ACCESSDENIED is 0x80070005; the code of the DTM arrives unchanged.
    EXPECT_EQ(Outcome([&] { m_factory.GetParameterDescription(2, 302); }), "com: 0x80070005");
    EXPECT_EQ(descriptor->GetLabel(), _bstr_t(L"Mode"));
    EXPECT_EQ(descriptor->GetValueCaption(), _bstr_t(L"On"));
    EXPECT_EQ(descriptor->GetChoices().size(), 2u);
}

TEST(ParameterDescriptionFactory, WithoutAccessEveryRequestFailsWithEPointer)
{
    CParameterDescriptionFactory factory(nullptr);
    EXPECT_EQ(Outcome([&] { factory.GetParameterDescription(2, 1); }), kPointer);
    // A remembered "no descriptor" would give null here without an error, so the second failure
    // shows that the first left no entry.
    EXPECT_EQ(Outcome([&] { factory.GetParameterDescription(2, 1); }), kPointer) << "nothing was cached";
}

// Here the call succeeds and the reader throws in the middle of the text. What that leaves depends
// on whether the descriptor was new or already kept.
TEST_F(ParameterDescriptionFactoryTest, ABadBitValueFailsTheRequestAndKeepsTheBitsReadBefore)
{
    const wchar_t* const good = L"<ControlData label='Status' valueType='EBitEnum8'><BitEnumeratorList>"
                                L"<BitEnumerator label='A' value='1'/><BitEnumerator label='B' value='2'/>"
                                L"</BitEnumeratorList></ControlData>";
    // The bad value stands between two good ones: C with 4 is read, D with "x" throws, and E with
    // 8 would appear only if the reader skipped D and went on.
    const wchar_t* const bad = L"<ControlData label='Changed' valueType='EBitEnum8'><BitEnumeratorList>"
                               L"<BitEnumerator label='C' value='4'/><BitEnumerator label='D' value='x'/>"
                               L"<BitEnumerator label='E' value='8'/></BitEnumeratorList></ControlData>";
    // A new descriptor: the error leaves the request and nothing is kept.
    m_access->SetAnswer(401, 3, bad);
    EXPECT_EQ(Outcome([&] { m_factory.GetParameterDescription(2, 401); }), "std: Input format is not valid");
    m_access->SetAnswer(401, 3, good);
    auto* created = dynamic_cast<CBitEnumParameterDescriptor*>(m_factory.GetParameterDescription(2, 401));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(m_access->CallsFor(401), 2u);
    EXPECT_EQ(created->GetBitEnumerators().size(), 2u);

    // A kept descriptor stays with the entries read before the bad one.
    m_access->SetAnswer(401, 3, bad);
    EXPECT_EQ(Outcome([&] { m_factory.GetParameterDescription(2, 401); }), "std: Input format is not valid");
    // This request fails before a text is read, so the fields checked below are still those that
    // the bad refresh left.
    m_access->SetFailure(401, E_FAIL);
    EXPECT_EQ(Outcome([&] { m_factory.GetParameterDescription(2, 401); }), kFail) << "and is still the kept one";
    // A refresh is not all or nothing: the label was already replaced when the bit value threw.
    EXPECT_EQ(created->GetLabel(), _bstr_t(L"Changed"));
    // A and B are gone, C was added and D stopped the reading, which leaves one entry. The
    // assertion also guards the index below.
    ASSERT_EQ(created->GetBitEnumerators().size(), 1u);
    EXPECT_EQ(created->GetBitEnumerators()[0].GetLabel(), _bstr_t(L"C"));
    // The list of labels stays in step with the entries, also after a reading that broke off.
    EXPECT_EQ(created->GetLabels().size(), 1u);
}

// Entries are kept by UI kind and id together, the ones without descriptor included.
TEST_F(ParameterDescriptionFactoryTest, OneIdAskedWithTwoUIKindsHasADescriptorForEach)
{
    m_access->SetAnswer(501, 0, L"<ControlData label='Ratio' value='2.5'/>");
    IParameterDescription* offline = m_factory.GetParameterDescription(1, 501);
    ASSERT_NE(offline, nullptr);
    // The answer is set for the id alone, without a UI kind, so the order of answers and requests
    // decides which UI kind sees which text.
    m_access->SetAnswer(501, 4, L"<ControlData />");
    EXPECT_EQ(m_factory.GetParameterDescription(2, 501), nullptr) << "a kind without descriptor for UI kind 2";
    m_access->SetAnswer(501, 0, L"<ControlData label='Ratio' value='3.5'/>");
    EXPECT_EQ(m_factory.GetParameterDescription(1, 501), offline);
    EXPECT_EQ(offline->GetValue(), _bstr_t(L"3.5"));
    EXPECT_EQ(m_factory.GetParameterDescription(2, 501), nullptr) << "the none of UI kind 2 stays its own";
    // Four requests made three calls: create for UI kind 1, none for UI kind 2, refresh for UI
    // kind 1. The last request was answered from the remembered none, although the answer had
    // control kind 0 by then.
    ASSERT_EQ(m_access->Calls().size(), 3u);
    EXPECT_EQ(m_access->Calls()[0].uiKind, 1);
    EXPECT_EQ(m_access->Calls()[1].uiKind, 2);
    EXPECT_EQ(m_access->Calls()[2].uiKind, 1);

    // And a descriptor kept for one UI kind never switches to the other's data set.
    m_access->SetAnswer(502, 0, L"<ControlData value='offline'/>");
    IParameterDescription* one = m_factory.GetParameterDescription(1, 502);
    m_access->SetAnswer(502, 0, L"<ControlData value='online'/>");
    IParameterDescription* two = m_factory.GetParameterDescription(2, 502);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_NE(one, two);
    // The later request for UI kind 2 filled its own object and did not refresh this one.
    EXPECT_EQ(one->GetValue(), _bstr_t(L"offline"));
    EXPECT_EQ(two->GetValue(), _bstr_t(L"online"));
}

// 4294967042 is 2^32 - 254, so the same 32 bits read as a signed LONG are -254. The DTM gets the
// signed form.
TEST_F(ParameterDescriptionFactoryTest, TheIdGoesToTheDtmAsItsThirtyTwoBits)
{
    m_access->SetAnswer(-254, 1, L"<ControlData tag='4294967042' label='Tag' valueType='EPackedAscii'/>");
    IParameterDescription* tag = m_factory.GetParameterDescription(2, 4294967042u);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->GetLabel(), _bstr_t(L"Tag"));
    // The descriptor keeps the unsigned id of the request; only the call uses the signed one.
    EXPECT_EQ(dynamic_cast<CParameterDescriptor*>(tag)->GetParameterId(), 4294967042u);
    ASSERT_EQ(m_access->Calls().size(), 1u);
    EXPECT_EQ(m_access->Calls()[0].parameterId, -254);
}
