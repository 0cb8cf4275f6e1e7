// The guided setup of the online control on the real DTM: custom dialog 700 made on request, its
// button following the DTM's state.
#include "platform/controls/ButtonControl.h"
#include "uiviews/GuidedSetupDlg.h"
#include "uiviews/tests/ViewsOverFrame.h"

namespace viewstest {
namespace {

class GuidedSetupOverFrameTest : public ViewsOverFrame {};

TEST_F(GuidedSetupOverFrameTest, TheOnlineControlMakesTheGuidedSetupWithItsButtonEnabledWhileOnline)
{
    Open(kViewsOnlineProgId);
    ASSERT_TRUE(GoOnline());
    HWND dialog = ViewWindow(kGuidedSetupDialogId);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ViewWindow(kGuidedSetupDialogId), dialog) << "made once, kept by the controller";
    auto enabled = [&] {
        bool on = false;
        OnFrameThread([&] { on = IsWindowEnabled(GetDlgItem(dialog, CGuidedSetupDlg::kButtonId)) != FALSE; });
        return on;
    };
    // The controller hands the DTM's information to the dialog.
    ASSERT_EQ(Notify(1, L"<DTMInfo state='Offline'/>"), S_OK);
    EXPECT_TRUE(WaitFor([&] { return !enabled(); }));
    ASSERT_EQ(Notify(1, L"<DTMInfo state='Online'/>"), S_OK);
    EXPECT_TRUE(WaitFor(enabled));
    EXPECT_EQ(State(L"methodState"), L"0");
}

TEST_F(GuidedSetupOverFrameTest, TheObserveControlMakesNoGuidedSetup)
{
    ASSERT_TRUE(Connect());
    Open(kViewsObserveProgId);
    EXPECT_EQ(ViewWindow(kGuidedSetupDialogId), nullptr);
}

} // namespace
} // namespace viewstest
