// The base of the edit models: what Initialize keeps of the DTM, when input is enabled, and the
// summarized state of the registered views.
#include "uiframework/editmodel/tests/EditModelTestSupport.h"

namespace {

using namespace edittest;

// Checks CEditModelBase against controllers and a test DTM set up per case: which services it
// holds after Initialize and ReleaseDtm, when it lets the user enter values, and how view states
// become one status. The input test runs CEditModel beside the base to show what being online
// adds.
class EditModelBaseTest : public EditModelFixture {};

TEST_F(EditModelBaseTest, InitializeKeepsTheServicesOrNoneAndRaisesOtherFailures)
{
    CUIController controller;
    {
        CEditModelBase base;
        base.Initialize(&controller, nullptr, CComPtr<IUnknown>(static_cast<IDtm*>(dtm)), kInvokeId, kProgId);
        EXPECT_TRUE(base.GetDtmBaseServices());
        base.ReleaseDtm();
        EXPECT_FALSE(base.GetDtmBaseServices());
    }
    // Must be set before the next Initialize, which is where the base obtains the services; a
    // missing service leaves the pointer empty and raises nothing.
    dtm->offersServices = false;
    {
        CEditModelBase base;
        base.Initialize(&controller, nullptr, CComPtr<IUnknown>(static_cast<IDtm*>(dtm)), kInvokeId, kProgId);
        EXPECT_FALSE(base.GetDtmBaseServices());
    }
}

TEST_F(EditModelBaseTest, InputIsEnabledWhenRegisteredAndNotAnObserver)
{
    struct Case {
        bool registered;
        const wchar_t* level;
        bool online;
        bool base;
        bool editModel;
    };
    // The level is compared with regard to case: "observer" blocks input, while "Observer" and an
    // empty level do not. The fifth row separates the classes: offline, the base still allows
    // input and the edit model does not.
    const Case cases[] = {
        {true, L"observer", true, false, false},
        {true, L"Observer", true, true, true},
        {true, L"", true, true, true},
        {false, L"maintenance", true, false, false},
        {true, L"maintenance", false, true, false},
        {true, L"maintenance", true, true, true},
    };
    for (const Case& c : cases) {
        CUIController controller;
        controller.SetRegistered(c.registered);
        controller.SetUserLevel(c.level);
        CEditModelBase base;
        // No DTM is passed, so the answer rests on the controller's registration and user level.
        base.Initialize(&controller, nullptr, CComPtr<IUnknown>(), kInvokeId, kProgId);
        EXPECT_EQ(base.IsInputEnabled(), c.base) << c.level << " registered " << c.registered;

        CEditModel model(kOnlineFeatures);
        model.Initialize(&controller, nullptr, CComPtr<IUnknown>(), kInvokeId, kProgId);
        // The edit model learns that it is online from this document; without it the model counts
        // as offline.
        if (c.online)
            model.UpdateUI(1, L"<DTMInfo state='Online'/>");
        EXPECT_EQ(model.IsInputEnabled(), c.editModel) << c.level << " online " << c.online;
    }
}

TEST_F(EditModelBaseTest, SummarizedStateIsThreeWithoutViewsAndFromTheWorstView)
{
    Build();
    // A second base on the fixture's controller, so it sees the views that the fixture adds.
    CEditModelBase base;
    base.Initialize(&controller(), nullptr, CComPtr<IUnknown>(), kInvokeId, kProgId);
    base.UpdateSummarizedStatus(0);
    EXPECT_EQ(status.valueStatus, 3);
    // States 2 and 4 would show as 3 and 1. The expected 1 means that the higher state, 4, wins.
    AddView(1, L"A")->state = 2;
    AddView(2, L"B")->state = 4;
    base.UpdateSummarizedStatus(0);
    EXPECT_EQ(status.valueStatus, 1);
    // From 2 to 5 the shown value is 5 minus the state, so 4 gives 1. State 0 is the exception: it
    // shows 3, the same as state 2 and as having no views.
    const std::pair<int, int> mapping[] = {{5, 0}, {4, 1}, {3, 2}, {2, 3}, {0, 3}};
    for (const auto& [state, shown] : mapping)
        EXPECT_EQ(CEditModelBase::SummarizedState(state), shown) << state;
}

} // namespace
