// Value entry: each of the five value events, sent as the controls send them through the
// controller, against the DTM of the tests: ignored, put into the instance data set, refused,
// accepted and written, and failures that come back to the control as an error of ours.
#include "uiframework/editmodel/tests/EditModelTestSupport.h"

#include "dtmframework/foundation/Conversions.h"
#include "uiframework/shell/UIHelpers.h"

#include <functional>

namespace {

using namespace edittest;

constexpr long kView = 1005020;

class ValueEntryTest : public EditModelFixture {
protected:
    // The view has to exist before it can be activated, and starting and activating may call the
    // DTM themselves. The recorded calls are therefore cleared last, so that each test sees just
    // what its own events cause.
    void SetUp() override
    {
        EditModelFixture::SetUp();
        Start();
        AddView(kView, L"View");
        controller().ActivateView(kView);
        dtm->calls.clear();
    }
};

using MakeEvent =
    std::function<std::unique_ptr<CUIEventBase>(const _bstr_t& tag, const _bstr_t& value, bool valid, bool instance)>;

// One way to build a value event. The name labels failures in the loops and is also compared to
// leave out a kind, so renaming one means changing that test too.
struct EventKind {
    const char* name;
    MakeEvent make;
};

// All five kinds are built from the same four arguments, which lets one loop send the same value
// through each event class and expect identical DTM calls.
const EventKind kKinds[] = {
    {"text",
     [](const _bstr_t& tag, const _bstr_t& value, bool valid, bool instance) -> std::unique_ptr<CUIEventBase> {
         return std::make_unique<CTextDataSetEventImpl>(kView, 20001, tag, value, valid, instance);
     }},
    {"generic",
     [](const _bstr_t& tag, const _bstr_t& value, bool valid, bool instance) -> std::unique_ptr<CUIEventBase> {
         return std::make_unique<CGenericSetEventImpl>(kView, 20001, tag, value, valid, instance);
     }},
    {"bit enumeration",
     [](const _bstr_t& tag, const _bstr_t& value, bool valid, bool instance) -> std::unique_ptr<CUIEventBase> {
         // This event carries a number, so the text is converted as decimal; kinds that take text
         // pass it on as it is.
         return std::make_unique<CBitEnumSetEventImpl>(kView, 20001, tag, CConversions::to_ulong(value.c_str(), 10),
                                                       valid, instance);
     }},
    {"combo box",
     [](const _bstr_t& tag, const _bstr_t& value, bool valid, bool instance) -> std::unique_ptr<CUIEventBase> {
         // A choice event has no validity flag. An invalid value is expressed as the empty choice,
         // CChoice(true), and the option event below does the same.
         const CChoice choice = valid ? CChoice(L"caption", value, 0) : CChoice(true);
         return std::make_unique<CComboBoxSetEventImpl>(kView, 20001, tag, choice, 0, instance);
     }},
    {"option",
     [](const _bstr_t& tag, const _bstr_t& value, bool valid, bool instance) -> std::unique_ptr<CUIEventBase> {
         const CChoice choice = valid ? CChoice(L"caption", value, 0) : CChoice(true);
         return std::make_unique<COptionSetEventImpl>(kView, 20001, tag, choice, instance);
     }},
};

// Ignored differs from failed: FireEvent returns false in both cases, but here the event carries
// no error. The calls are not cleared between kinds because they must stay empty throughout.
TEST_F(ValueEntryTest, AValueThatIsNotValidOrAnEmptyChoiceIsIgnored)
{
    for (const EventKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        auto event = kind.make(L"417", L"2", false, false);
        EXPECT_FALSE(controller().FireEvent(event.get()));
        EXPECT_FALSE(event->IsError());
        EXPECT_TRUE(dtm->calls.empty());
    }
}

TEST_F(ValueEntryTest, AnAcceptedValueIsSetWrittenAndFollowedByThePostEditActionAndARefresh)
{
    for (const EventKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        dtm->calls.clear();
        auto event = kind.make(L"417", L"2", true, false);
        EXPECT_TRUE(controller().FireEvent(event.get()));
        EXPECT_FALSE(event->IsError());
        // The order is part of the expectation: the value is set, then written, then session call
        // 13 runs the post-edit action, and only after that is the view's data fetched again, so
        // the refresh can show what the action changed.
        const Calls expected{L"SetEngineeringValue 2 417 2",
                             std::wstring(L"RequestApplyData 2 ") + kProgId + L" 417 2 back",
                             L"ManageEditSession 13 2 417", L"GetViewDataForControls 2 1005020 <ListOfControls/>",
                             L"ManageEditSession 12 2 <ListOfControls/>"};
        EXPECT_EQ(dtm->calls, expected);
    }
}

TEST_F(ValueEntryTest, ARefusedValueCarriesTheDtmsTextAndNothingMoreIsSent)
{
    dtm->refusal = L"Value out of range";
    for (const EventKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        dtm->calls.clear();
        auto event = kind.make(L"417", L"9", true, false);
        // FireEvent returns true although the DTM refused the value: the event was handled, and
        // the refusal travels in the error text. The edit model's error flag is set as well,
        // unlike for the failures tested further down.
        EXPECT_TRUE(controller().FireEvent(event.get()));
        EXPECT_EQ(event->GetErrorText(), _bstr_t(L"Value out of range"));
        EXPECT_EQ(dtm->calls, (Calls{L"SetEngineeringValue 2 417 9"}));
        EXPECT_TRUE(edit->GetErrorFlag());
    }
}

TEST_F(ValueEntryTest, AnInstanceDataSetValueGoesAsApplyDataThatKeepsEveryCharacter)
{
    // Quotes, ampersand, less-than, tab and line feed: the line breaks as character references, so
    // that the DTM's parser gives them back instead of spaces.
    const _bstr_t value(L"a'b\"c&d<e\tf\ng");
    // The attribute is delimited by double quotes, so the apostrophe can stay as it is while the
    // double quote becomes &quot;.
    const std::wstring golden =
        L"ManageEditSession 15 2 <ApplyData parameterId=\"417\" newValue=\"a'b&quot;c&amp;d&lt;e&#9;f&#10;g\"/>";
    for (const EventKind& kind : kKinds) {
        // The bit enumeration event holds a number and cannot carry this text.
        if (std::string(kind.name) == "bit enumeration")
            continue;
        SCOPED_TRACE(kind.name);
        dtm->calls.clear();
        auto event = kind.make(L"417", value, true, true);
        EXPECT_TRUE(controller().FireEvent(event.get()));
        EXPECT_FALSE(event->IsError());
        ASSERT_FALSE(dtm->calls.empty());
        // Only the first call is compared as a whole; the checks after it make sure that the value
        // did not also go the ordinary way.
        EXPECT_EQ(dtm->calls.front(), golden);
        EXPECT_TRUE(dtm->CallsOf(L"SetEngineeringValue").empty());
        EXPECT_TRUE(dtm->CallsOf(L"RequestApplyData").empty());
    }
    // The document of the tests reads the value back exactly.
    const std::wstring text = golden.substr(golden.find(L'<'));
    const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(_bstr_t(text.c_str()));
    ASSERT_TRUE(document);
    EXPECT_EQ(GetNodeValueByXPath(document, L"/ApplyData/@newValue", L""), value);
}

// U+0001 is not allowed in XML 1.0, not even as a character reference, so escaping cannot help and
// the value has to be refused before the document is sent.
TEST_F(ValueEntryTest, AValueXmlCannotHoldIsRefusedWithoutACall)
{
    // The literal is split because a hexadecimal escape takes every hex digit that follows:
    // written in one piece, the b would become part of the character code.
    CTextDataSetEventImpl event(kView, 20001, L"417",
                                _bstr_t(L"a\x0001"
                                        L"b"),
                                true, true);
    controller().FireEvent(&event);
    EXPECT_TRUE(event.IsError());
    EXPECT_EQ(event.GetErrorText(), _bstr_t(L"[EDIT_MODEL_VALUE_NOT_XML]"));
    EXPECT_TRUE(dtm->CallsOf(L"ManageEditSession 15").empty());
}

TEST_F(ValueEntryTest, TheLargestBitValueIsSentAsUnsignedDecimal)
{
    // 4294967295 has all 32 bits set; formatted as a signed 32-bit number it would be sent as -1.
    CBitEnumSetEventImpl event(kView, 20001, L"536", 4294967295u, true, false);
    EXPECT_TRUE(controller().FireEvent(&event));
    EXPECT_EQ(dtm->calls.front(), L"SetEngineeringValue 2 536 4294967295");
}

TEST_F(ValueEntryTest, FailuresComeBackAsOurErrorWithTheParameterLogged)
{
    struct Case {
        const char* what;
        const wchar_t* tag;
        std::function<void(FakeEditDtm&)> setUp;
        Calls calls;
    };
    // The expected calls show where each failure stops the entry. A tag that is not wholly a
    // number is refused before the DTM is called, a failing SetEngineeringValue prevents the
    // write, and a write that is not queued prevents the post-edit action and the refresh.
    const Case cases[] = {
        {"letters behind the digits", L"12a", [](FakeEditDtm&) {}, {}},
        {"an empty tag", L"", [](FakeEditDtm&) {}, {}},
        {"a failing call",
         L"417",
         [](FakeEditDtm& d) { d.failures[L"SetEngineeringValue"] = E_FAIL; },
         {L"SetEngineeringValue 2 417 secret"}},
        {"a write not queued",
         L"417",
         [](FakeEditDtm& d) { d.queued = VARIANT_FALSE; },
         {L"SetEngineeringValue 2 417 secret", std::wstring(L"RequestApplyData 2 ") + kProgId + L" 417 secret back"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The DTM and the logger are shared by the rows, so everything an earlier row changed is
        // reset before this row's setUp adds its own failure.
        dtm->calls.clear();
        dtm->failures.clear();
        dtm->queued = VARIANT_TRUE;
        logger.Clear();
        c.setUp(*dtm);
        CTextDataSetEventImpl event(kView, 20001, c.tag, L"secret", true, false);
        EXPECT_FALSE(controller().FireEvent(&event));
        EXPECT_TRUE(event.IsError());
        EXPECT_EQ(event.GetErrorText(), _bstr_t(L"[EDIT_MODEL_VALUE_NOT_TAKEN]"));
        EXPECT_EQ(dtm->calls, c.calls);
        EXPECT_TRUE(Logged(std::wstring(L"parameter ") + c.tag));
        EXPECT_FALSE(Logged(L"secret")) << "an entered value is never logged";
        // A failure of the call leaves the flag alone; a value refused by the DTM sets it.
        EXPECT_FALSE(edit->GetErrorFlag());
    }
}

TEST_F(ValueEntryTest, APostEditActionThatStartsAMethodEntersMethodModeAndMethodModeSkipsIt)
{
    // Answering session call 13 with true tells the edit model that the post-edit action started a
    // method, which moves the method proxy to state 1.
    dtm->sessionAnswers[13] = VARIANT_TRUE;
    CTextDataSetEventImpl first(kView, 20001, L"417", L"1", true, false);
    EXPECT_TRUE(controller().FireEvent(&first));
    EXPECT_EQ(edit->GetMethodProxy().GetState(), 1);
    dtm->calls.clear();
    CTextDataSetEventImpl second(kView, 20001, L"417", L"2", true, false);
    EXPECT_TRUE(controller().FireEvent(&second));
    // In method mode the value is still set and written, but neither session call 13 nor the
    // refresh follows.
    EXPECT_EQ(dtm->calls,
              (Calls{L"SetEngineeringValue 2 417 2", std::wstring(L"RequestApplyData 2 ") + kProgId + L" 417 2 back"}));
}

} // namespace
