// The custom dialogs of the online control on the real DTM: the guided setup (700) made on request,
// its button following the DTM's state, and the device clock (800); the observe control makes none.
#include "platform/controls/ButtonControl.h"
#include "uiviews/GuidedSetupDlg.h"
#include "uiviews/SystemDateTime.h"
#include "uiviews/tests/ViewsOverFrame.h"

namespace viewstest {
namespace {

class CustomDialogsOverFrameTest : public ViewsOverFrame {};

TEST_F(CustomDialogsOverFrameTest, TheOnlineControlMakesTheGuidedSetupWithItsButtonEnabledWhileOnline)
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

TEST_F(CustomDialogsOverFrameTest, TheOnlineControlMakesTheDeviceClockWithTheDtmsLabels)
{
    Open(kViewsOnlineProgId);
    HWND dialog = ViewWindow(kSystemDateTimeDialogId);
    ASSERT_NE(dialog, nullptr);
    std::wstring label;
    bool checked = false;
    OnFrameThread([&] {
        wchar_t text[128] = {};
        GetWindowTextW(GetDlgItem(dialog, CSystemDateTime::kUseSystemTimeId), text, 128);
        label = text;
        checked = SendMessageW(GetDlgItem(dialog, CSystemDateTime::kUseSystemTimeId), BM_GETCHECK, 0, 0) == BST_CHECKED;
    });
    EXPECT_EQ(label, L"Use system time") << "the template's text is replaced by the DTM's";
    EXPECT_TRUE(checked);
}

TEST_F(CustomDialogsOverFrameTest, TheObserveControlMakesNoCustomDialog)
{
    ASSERT_TRUE(Connect());
    Open(kViewsObserveProgId);
    EXPECT_EQ(ViewWindow(kGuidedSetupDialogId), nullptr);
    EXPECT_EQ(ViewWindow(kSystemDateTimeDialogId), nullptr);
}

} // namespace
} // namespace viewstest
