// The user-interface events: each kind reaches the callback's operation of its kind, whose answer
// it passes on.
#include "uiframework/shell/UIEvents.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class RecordingCallback : public IUIEventCallback {
public:
    bool OnAction(CActionEvent* event) override { return Record("OnAction " + std::to_string(event->GetActionId())); }
    bool OnViewActivated(CViewActivatedEvent* event) override
    {
        return Record("OnViewActivated " + std::to_string(event->GetViewId()));
    }
    bool OnViewRequest(CViewRequestEvent* event) override
    {
        return Record("OnViewRequest " + std::to_string(event->GetViewId()));
    }
    bool OnCustomDialogRequest(CCustomDialogRequestEvent* event) override
    {
        return Record("OnCustomDialogRequest " + std::to_string(event->GetDialogId()));
    }
    bool OnBitEnumSet(CBitEnumSetEvent*) override { return Record("OnBitEnumSet"); }
    bool OnComboBoxSet(CComboBoxSetEvent*) override { return Record("OnComboBoxSet"); }
    bool OnTextDataSet(CTextDataSetEvent*) override { return Record("OnTextDataSet"); }
    bool OnGenericSet(CGenericSetEvent*) override { return Record("OnGenericSet"); }
    bool OnOptionSet(COptionSetEvent*) override { return Record("OnOptionSet"); }
    bool OnStatusAreaEvent(CStatusAreaEvent* event) override
    {
        return Record("OnStatusAreaEvent " + std::to_string(event->GetPaneId()));
    }
    bool OnViewChanging(CViewChangingEvent* event) override
    {
        event->SetAllowed(false);
        return Record("OnViewChanging " + std::to_string(event->GetOldViewId()) + " " +
                      std::to_string(event->GetNewViewId()));
    }

    std::vector<std::string> calls;
    bool answer = true;

private:
    bool Record(std::string call)
    {
        calls.push_back(std::move(call));
        return answer;
    }
};

TEST(UIEvents, EachKindCallsItsOperationAndPassesTheAnswerOn)
{
    struct Case {
        std::function<std::unique_ptr<CUIEventBase>()> make;
        int kind;
        const char* call;
    };
    const Case cases[] = {
        {[] { return std::make_unique<CActionEventImpl>(42); }, 3, "OnAction 42"},
        {[] { return std::make_unique<CStatusAreaEventImpl>(506); }, 4, "OnStatusAreaEvent 506"},
        {[] { return std::make_unique<CViewRequestEventImpl>(7); }, 5, "OnViewRequest 7"},
        {[] { return std::make_unique<CViewActivatedEventImpl>(8); }, 10, "OnViewActivated 8"},
        {[] { return std::make_unique<CViewChangingEventImpl>(1, 2); }, 14, "OnViewChanging 1 2"},
        {[] { return std::make_unique<CCustomDialogRequestEventImpl>(700); }, 15, "OnCustomDialogRequest 700"},
    };
    for (const Case& c : cases) {
        for (bool answer : {true, false}) {
            RecordingCallback callback;
            callback.answer = answer;
            const std::unique_ptr<CUIEventBase> event = c.make();
            EXPECT_EQ(event->GetKind(), c.kind);
            EXPECT_EQ(event->Dispatch(&callback), answer) << c.call;
            EXPECT_EQ(callback.calls, std::vector<std::string>{c.call});
        }
        EXPECT_FALSE(c.make()->Dispatch(nullptr)) << "no callback handles nothing: " << c.call;
    }
}

TEST(UIEvents, AHandlerWritesBackIntoTheEvent)
{
    RecordingCallback callback;
    CViewChangingEventImpl changing(1, 2);
    EXPECT_TRUE(changing.IsAllowed());
    changing.Dispatch(&callback);
    EXPECT_FALSE(changing.IsAllowed()) << "the sender reads the handler's verdict";
}

} // namespace
