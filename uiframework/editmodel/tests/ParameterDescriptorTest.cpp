// The attributes that every descriptor reads from a ControlData element, and what a text that does
// not load or holds no ControlData element leaves.
#include "uiframework/editmodel/NumericParameterDescriptor.h"
#include "uiframework/editmodel/tests/DescriptorTestSupport.h"
#include "uiframework/editmodel/tests/FakeParameterAccess.h"

#include <gtest/gtest.h>

#include <string>

using namespace editmodel_test;

namespace {

// Filled by position, so the order counts: five texts, the value type, the error flag and its
// text, then modified, available and refreshing. Two flags put in the wrong order would still
// compile.
struct Common {
    std::wstring label, tooltip, value, unit, name;
    EValueType valueType;
    bool semanticError;
    std::wstring semanticErrorText;
    bool modified, available, refreshing;
};

// The fields of a descriptor that has read nothing, or an empty element.
const Common kInitial{L"", L"", L"", L"", L"", EUnknownValueType, false, L"", false, true, false};

// Uses EXPECT throughout, so one run reports every field that differs. A failure is reported at a
// line in here, which is why callers with several texts set a SCOPED_TRACE first.
void ExpectCommon(const CParameterDescriptor& d, const Common& e)
{
    EXPECT_EQ(d.GetLabel().wstr(), e.label);
    EXPECT_EQ(d.GetTooltip().wstr(), e.tooltip);
    EXPECT_EQ(d.GetValue().wstr(), e.value);
    EXPECT_EQ(d.GetUnit().wstr(), e.unit);
    EXPECT_EQ(d.GetName().wstr(), e.name);
    EXPECT_EQ(d.GetValueType(), e.valueType);
    EXPECT_EQ(d.HasSemanticError(), e.semanticError);
    EXPECT_EQ(d.GetSemanticErrorText().wstr(), e.semanticErrorText);
    EXPECT_EQ(d.IsModified(), e.modified);
    EXPECT_EQ(d.IsAvailable(), e.available);
    EXPECT_EQ(d.IsRefreshing(), e.refreshing);
}

} // namespace

// Gives each text straight to a new descriptor, so what is not in the text shows as the initial
// field.
TEST(ParameterDescriptor, TheCommonAttributesAreReadAsTheyStand)
{
    struct Case {
        const wchar_t* text;
        Common expected;
    };
    // Flags are compared as whole strings, without trimming or conversion to a number: "00" leaves
    // available true, and " 1" and "1 " set nothing. The value type ignores case, as "euint8"
    // gives EUInt8.
    const Case cases[] = {
        {L"<ControlData/>", kInitial},
        {L"<ControlData label='Damping' tooltip='Time constant' value='2.0' unit='s' name='damping' "
         L"valueType='EFloat' modified='1' available='1' refreshing='1'/>",
         {L"Damping", L"Time constant", L"2.0", L"s", L"damping", EFloat, false, L"", true, true, true}},
        // Only "0" makes a value unavailable, only "1" sets refreshing and modified.
        {L"<ControlData available='false' refreshing='true' modified='true'/>", kInitial},
        {L"<ControlData available='0' refreshing='0' modified='0'/>",
         {L"", L"", L"", L"", L"", EUnknownValueType, false, L"", false, false, false}},
        {L"<ControlData available='' refreshing='' modified='' valueType=''/>", kInitial},
        {L"<ControlData available='00' refreshing=' 1' modified='1 '/>", kInitial},
        // A semantic error is its presence; its text may be empty.
        {L"<ControlData semanticError=''/>",
         {L"", L"", L"", L"", L"", EUnknownValueType, true, L"", false, true, false}},
        {L"<ControlData semanticError='Value is out of range [0 ... 10]'/>",
         {L"", L"", L"", L"", L"", EUnknownValueType, true, L"Value is out of range [0 ... 10]", false, true, false}},
        // Texts are kept exactly, white space and characters beyond the basic plane included.
        {L"<ControlData label=' Stra\u00DFe \u6D41 \U0001F600 ' value='&lt;&amp;&gt;' unit='\u00B0C'/>",
         {L" Stra\u00DFe \u6D41 \U0001F600 ", L"", L"<&>", L"\u00B0C", L"", EUnknownValueType, false, L"", false, true,
          false}},
        // The first ControlData element anywhere in the text.
        {L"<ViewData><Other label='no'/><ControlData label='first'/><ControlData label='second'/></ViewData>",
         {L"first", L"", L"", L"", L"", EUnknownValueType, false, L"", false, true, false}},
        {L"<ViewData><Group><ControlData label='deep' valueType='euint8'/></Group></ViewData>",
         {L"deep", L"", L"", L"", L"", EUInt8, false, L"", false, true, false}},
        // A text that does not load or has no ControlData element leaves the initial fields.
        {L"<ControlData label='unclosed'", kInitial},
        {L"<ViewData label='not a ControlData'/>", kInitial},
        {L"not XML at all", kInitial},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(_bstr_t(c.text).utf8());
        // With a text given, the constructor reads that text and does not need the access, so null
        // will do.
        const CNumericParameterDescriptor descriptor(2, 101, nullptr, _bstr_t(c.text));
        ExpectCommon(descriptor, c.expected);
        // The id is the constructor's argument; no text here carries one.
        EXPECT_EQ(descriptor.GetParameterId(), 101u);
    }
}

// A new descriptor shows the initial fields after such a text, but one that has read an element
// before keeps what it read.
TEST(ParameterDescriptor, ATextThatDoesNotLoadOrHoldsNoControlDataKeepsWhatARefreshRead)
{
    const CComPtr<CFakeParameterAccess> access = MakeFakeAccess();
    access->SetAnswer(7, 0, L"<ControlData label='Seven' value='7' available='0' semanticError='bad'/>");
    // The empty text makes the constructor fetch its data through the access, the same source that
    // Update uses later.
    CNumericParameterDescriptor descriptor(2, 7, access, _bstr_t(L""));
    // Differs from the initial fields in label, value, available and the semantic error, so a
    // reset would not pass as kept fields.
    const Common seven{L"Seven", L"", L"7", L"", L"", EUnknownValueType, true, L"bad", false, false, false};
    ExpectCommon(descriptor, seven);
    // An empty text, an unclosed tag, a document without ControlData, and an element followed by
    // junk, which is not well-formed XML and so is not read in part either.
    for (const wchar_t* text : {L"", L"<ControlData", L"<Nothing/>", L"<ControlData />junk"}) {
        SCOPED_TRACE(_bstr_t(text).utf8());
        access->SetAnswer(7, 0, text);
        // A text without usable data is no error for Update, whereas a missing access is one.
        EXPECT_EQ(Outcome([&] { descriptor.Update(2); }), "ok");
        ExpectCommon(descriptor, seven);
    }
    // A refresh that reads an element rewrites every common field.
    access->SetAnswer(7, 0, L"<ControlData label='Again'/>");
    descriptor.Update(2);
    // The attributes that the new text lacks go back to their initial state: value 7 and the
    // semantic error are gone, and available is true again.
    ExpectCommon(descriptor, {L"Again", L"", L"", L"", L"", EUnknownValueType, false, L"", false, true, false});
}

// The constructor passes its own UI kind on. The id 4294967042 reaches the DTM as the signed value
// of the same bits, -254, and GetParameterId still gives the unsigned one.
TEST(ParameterDescriptor, ADescriptorWithAnEmptyTextAsksTheDtmWithTheIdsBitsAndViewZero)
{
    const CComPtr<CFakeParameterAccess> access = MakeFakeAccess();
    access->SetAnswer(-254, 0, L"<ControlData tag='4294967042' label='Tag'/>");
    const CNumericParameterDescriptor descriptor(1, 4294967042u, access, _bstr_t(L""));
    EXPECT_EQ(descriptor.GetLabel(), _bstr_t(L"Tag"));
    EXPECT_EQ(descriptor.GetParameterId(), 4294967042u);
    ASSERT_EQ(access->Calls().size(), 1u);
    EXPECT_EQ(access->Calls()[0].uiKind, 1);
    EXPECT_EQ(access->Calls()[0].viewId, 0);
    EXPECT_EQ(access->Calls()[0].parameterId, -254);
}

// A descriptor made from a text works without access until it is refreshed; the failure then comes
// before any field is touched.
TEST(ParameterDescriptor, WithoutAccessARefreshFailsWithEPointerAndKeepsTheFields)
{
    CNumericParameterDescriptor descriptor(2, 5, nullptr, _bstr_t(L"<ControlData label='Given' min='1'/>"));
    EXPECT_EQ(Outcome([&] { descriptor.Update(2); }), "com: 0x80004003");
    EXPECT_EQ(descriptor.GetLabel(), _bstr_t(L"Given"));
    EXPECT_EQ(descriptor.GetMin(), _bstr_t(L"1"));
    // With an empty text the constructor itself has to ask the DTM, so the same error leaves the
    // constructor and no object exists.
    EXPECT_EQ(Outcome([] { CNumericParameterDescriptor(2, 5, nullptr, _bstr_t(L"")); }), "com: 0x80004003");
}
