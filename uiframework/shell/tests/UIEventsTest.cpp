// The user-interface events: each kind carries the values it was built with, reaches the callback's
// operation of its kind, whose answer it passes on, and carries a refusal back to its sender.
#include "uiframework/shell/UIEvents.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string Text(const _bstr_t& text)
{
    return text.utf8();
}

// An empty choice gets a word of its own, so it cannot be mistaken for one whose texts are merely
// empty, which would read "//0" for the value 0.
std::string Describe(const CChoice& choice)
{
    return choice.IsEmpty()
               ? std::string("none")
               : Text(choice.GetCaption()) + "/" + Text(choice.GetTag()) + "/" + std::to_string(choice.GetValue());
}

// Records each call with every value its event's interface reports.
class RecordingCallback : public IUIEventCallback {
public:
    // The text stands in quotes, so an empty one is visible in the record as ''.
    bool OnAction(CActionEvent* e) override
    {
        return Record("OnAction " + std::to_string(e->GetActionId()) + " " + std::to_string(e->GetSecondId()) + " '" +
                      Text(e->GetText()) + "'");
    }
    bool OnViewActivated(CViewActivatedEvent* e) override
    {
        return Record("OnViewActivated " + std::to_string(e->GetViewId()));
    }
    bool OnViewRequest(CViewRequestEvent* e) override
    {
        return Record("OnViewRequest " + std::to_string(e->GetViewId()));
    }
    bool OnCustomDialogRequest(CCustomDialogRequestEvent* e) override
    {
        return Record("OnCustomDialogRequest " + std::to_string(e->GetDialogId()));
    }
    // The two flags are written in a fixed order, first the validity and then the instance data
    // set, so "yes no" is a valid value outside the instance data set.
    bool OnBitEnumSet(CBitEnumSetEvent* e) override
    {
        return Record("OnBitEnumSet " + Ids(e) + " " + std::to_string(e->GetBitValue()) + Flags(e->IsValueValid()) +
                      Flags(e->IsInstanceDataSetValue()));
    }
    bool OnComboBoxSet(CComboBoxSetEvent* e) override
    {
        return Record("OnComboBoxSet " + Ids(e) + " " + Describe(e->GetChoice()) + " #" +
                      std::to_string(e->GetSelectedIndex()) + Flags(e->IsInstanceDataSetValue()));
    }
    bool OnTextDataSet(CTextDataSetEvent* e) override { return Record("OnTextDataSet " + TextValue(e)); }
    bool OnGenericSet(CGenericSetEvent* e) override { return Record("OnGenericSet " + TextValue(e)); }
    bool OnOptionSet(COptionSetEvent* e) override
    {
        return Record("OnOptionSet " + Ids(e) + " " + Describe(e->GetChoice()) + Flags(e->IsInstanceDataSetValue()));
    }
    bool OnStatusAreaEvent(CStatusAreaEvent* e) override
    {
        return Record("OnStatusAreaEvent " + std::to_string(e->GetPaneId()) + " " + std::to_string(e->GetSecondId()));
    }
    bool OnViewChanging(CViewChangingEvent* e) override
    {
        return Record("OnViewChanging " + std::to_string(e->GetOldViewId()) + " " + std::to_string(e->GetNewViewId()));
    }

    std::vector<std::string> calls;
    // Returned by each recording operation, so a test can choose the answer that Dispatch has to
    // pass on.
    bool answer = true;

private:
    // A template, because it serves several event interfaces and needs only that each offers these
    // three getters.
    template <class Event> static std::string Ids(Event* e)
    {
        return std::to_string(e->GetViewId()) + " " + std::to_string(e->GetControlId()) + " " + Text(e->GetTag());
    }
    static std::string Flags(bool flag) { return flag ? " yes" : " no"; }
    template <class Event> static std::string TextValue(Event* e)
    {
        return Ids(e) + " '" + Text(e->GetValue()) + "'" + Flags(e->IsValueValid()) +
               Flags(e->IsInstanceDataSetValue());
    }
    // Logs the call first and then gives the preset answer, so a call is recorded also when the
    // answer is false.
    bool Record(std::string call)
    {
        calls.push_back(std::move(call));
        return answer;
    }
};

// Holds a factory instead of an event, because an event keeps changes such as its error flag; each
// check can thus start with a fresh one.
struct Case {
    std::function<std::unique_ptr<CUIEventBase>()> make;
    int kind;
    const char* call;
};

const CChoice kMbar(L"mbar", L"237", 237);

// One row or more per kind, with the values chosen so that a mix-up shows. Numbers differ within a
// row, and the two text rows swap their flags. An action built from its id alone reports 2 as
// second id and an empty text. The bit value 0x80000001 must read 2147483649; treated as a signed
// 32-bit number it would come out negative.
const Case kCases[] = {
    {[] { return std::make_unique<CTextDataSetEventImpl>(1, 20, L"4096", L"12.5", true, false); }, 2,
     "OnTextDataSet 1 20 4096 '12.5' yes no"},
    {[] { return std::make_unique<CTextDataSetEventImpl>(2, 21, L"7", L"x", false, true); }, 2,
     "OnTextDataSet 2 21 7 'x' no yes"},
    {[] { return std::make_unique<CActionEventImpl>(42); }, 3, "OnAction 42 2 ''"},
    {[] {
         auto e = std::make_unique<CActionEventImpl>(43);
         e->SetText(L"loop_test");
         // Replaces the preset second id of 2, so the record shows 0.
         e->SetSecondId(0);
         return e;
     },
     3, "OnAction 43 0 'loop_test'"},
    {[] { return std::make_unique<CStatusAreaEventImpl>(6); }, 4, "OnStatusAreaEvent 6 0"},
    {[] { return std::make_unique<CViewRequestEventImpl>(7); }, 5, "OnViewRequest 7"},
    {[] { return std::make_unique<CComboBoxSetEventImpl>(3, 30, L"12", kMbar, 4, false); }, 7,
     "OnComboBoxSet 3 30 12 mbar/237/237 #4 no"},
    {[] { return std::make_unique<CComboBoxSetEventImpl>(3, 30, L"12", CChoice(true), -1, true); }, 7,
     "OnComboBoxSet 3 30 12 none #-1 yes"},
    {[] { return std::make_unique<CBitEnumSetEventImpl>(4, 40, L"99", 0x80000001UL, true, false); }, 9,
     "OnBitEnumSet 4 40 99 2147483649 yes no"},
    {[] { return std::make_unique<CViewActivatedEventImpl>(8); }, 10, "OnViewActivated 8"},
    {[] { return std::make_unique<CGenericSetEventImpl>(5, 50, L"8", L"2026-12-27", true, true); }, 11,
     "OnGenericSet 5 50 8 '2026-12-27' yes yes"},
    {[] { return std::make_unique<COptionSetEventImpl>(6, 60, L"13", kMbar, false); }, 13,
     "OnOptionSet 6 60 13 mbar/237/237 no"},
    {[] { return std::make_unique<CViewChangingEventImpl>(1, 2); }, 14, "OnViewChanging 1 2"},
    {[] { return std::make_unique<CCustomDialogRequestEventImpl>(700); }, 15, "OnCustomDialogRequest 700"},
};

// Each event is sent twice, once to a callback that answers true and once to one that answers
// false. Comparing the whole list of calls proves that exactly one operation ran and that it was
// the right one.
TEST(UIEvents, EachKindCarriesItsValuesToItsOperationAndPassesTheAnswerOn)
{
    for (const Case& c : kCases) {
        for (bool answer : {true, false}) {
            RecordingCallback callback;
            callback.answer = answer;
            const std::unique_ptr<CUIEventBase> event = c.make();
            EXPECT_EQ(event->GetKind(), c.kind) << c.call;
            EXPECT_EQ(event->Dispatch(&callback), answer) << c.call;
            EXPECT_EQ(callback.calls, std::vector<std::string>{c.call});
        }
        // A missing callback must give false, like an event nobody handled, and not be called
        // through a null pointer.
        EXPECT_FALSE(c.make()->Dispatch(nullptr)) << "no callback handles nothing: " << c.call;
    }
}

// Text and flag are separate. SetErrorText alone stores the text but GetErrorText keeps answering
// with an empty one; setting the flag then reveals the stored text. SetError does both in one
// step.
TEST(UIEvents, TheErrorTextShowsOnlyOnceTheErrorFlagIsSet)
{
    for (const Case& c : kCases) {
        const std::unique_ptr<CUIEventBase> event = c.make();
        EXPECT_FALSE(event->IsError()) << c.call;
        EXPECT_EQ(Text(event->GetErrorText()), "") << c.call;
        event->SetErrorText(L"Value out of range");
        EXPECT_EQ(Text(event->GetErrorText()), "") << "a text without the flag is no refusal: " << c.call;
        event->SetErrorFlag(true);
        EXPECT_EQ(Text(event->GetErrorText()), "Value out of range") << c.call;

        // A fresh event, since the first already carries both the flag and a text.
        const std::unique_ptr<CUIEventBase> refused = c.make();
        refused->SetError(L"Nicht erlaubt");
        EXPECT_TRUE(refused->IsError());
        EXPECT_EQ(Text(refused->GetErrorText()), "Nicht erlaubt") << c.call;
    }
}

// A handler that refuses every value it receives, as the edit model does with a text of its own.
class RefusingCallback : public RecordingCallback {
public:
    bool OnTextDataSet(CTextDataSetEvent* e) override
    {
        e->SetError(L"Value must lie between 0 and 10");
        // True means handled, not accepted: the refusal travels in the event itself.
        return true;
    }
    bool OnViewChanging(CViewChangingEvent* e) override
    {
        e->SetAllowed(false);
        return true;
    }
};

// Dispatch runs the handler before it returns, so the sender can read the verdict from its own
// event right after the call, whatever the return value says.
TEST(UIEvents, AHandlerWritesItsVerdictBackIntoTheEvent)
{
    RefusingCallback refusing;
    CTextDataSetEventImpl text(1, 2, L"3", L"11", true, false);
    EXPECT_TRUE(text.Dispatch(&refusing));
    EXPECT_EQ(Text(text.GetErrorText()), "Value must lie between 0 and 10");

    CViewChangingEventImpl changing(1, 2);
    EXPECT_TRUE(changing.IsAllowed());
    changing.Dispatch(&refusing);
    EXPECT_FALSE(changing.IsAllowed()) << "the sender reads the handler's verdict";

    // The recording callback leaves the event untouched, so the preset of a new event decides:
    // allowed.
    RecordingCallback passive;
    CViewChangingEventImpl untouched(1, 2);
    untouched.Dispatch(&passive);
    EXPECT_TRUE(untouched.IsAllowed()) << "a view change that no handler refuses stays allowed";
}

// The sender may change or reuse its choice after building the event. Reassigning it here must
// leave the event at "psi/6/6"; an event that kept a reference would report "bar/7/7".
TEST(UIEvents, TheChoiceIsACopyOfTheSendersOne)
{
    CChoice picked(L"psi", L"6", 6);
    COptionSetEventImpl event(1, 2, L"13", picked, false);
    picked = CChoice(L"bar", L"7", 7);
    EXPECT_EQ(Describe(event.GetChoice()), "psi/6/6");
}

} // namespace
