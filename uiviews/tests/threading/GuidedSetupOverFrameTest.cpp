// The guided setup started from the online control over the test frame, and the control and the
// DTM closed while the method still waits on its first page: the release ends the method and the
// DTM's worker before the DTM's objects go, so that nothing of the DTM runs afterwards and its
// library unloads.
#include "tools/testframe/LibraryUnload.h"
#include "uiviews/tests/ViewsOverFrame.h"

#include <gtest/gtest.h>

namespace viewstest {
namespace {

constexpr LONG kGuidedSetupAction = 702;

class GuidedSetupOverFrameTest : public ViewsOverFrame {
protected:
    // Whether the DTM library goes within 30 s.
    bool DtmLibraryUnloads() { return testframe::WaitUntilDtmUnloads(m_frame, std::chrono::seconds(30)); }
};

TEST_F(GuidedSetupOverFrameTest, ClosingTheControlAndTheDtmWhileTheGuidedSetupWaitsEndsTheMethodAndTheDtm)
{
    Open(kViewsOnlineProgId);
    ASSERT_TRUE(GoOnline());
    ASSERT_TRUE(FireAction(kGuidedSetupAction, L""));
    ASSERT_TRUE(WaitFor([&] { return State(L"methodState") == L"1"; })) << "the method runs";

    // The control asks whether to close while the method runs; the user says yes. The control aborts
    // the method and lets go of the DTM, and the frame does too.
    m_frame.Container().AddDialogAnswer(L"<FDT><FDTUserMessageAnswer resultMessage=\"buttonYes\"/></FDT>");
    VARIANT_BOOL closed = VARIANT_FALSE;
    ASSERT_EQ(m_frame.CloseUIControl(m_control, &closed), S_OK);
    EXPECT_EQ(closed, VARIANT_TRUE);
    m_control.clear();
    m_frame.ReleaseDtm();
    EXPECT_FALSE(m_frame.HasDtm());
    // The frame closes its communication, which drops the DTM's connection: the DTM's last reference
    // goes, and the DTM ends with its threads, on a thread of its own when the reference goes with
    // one of them.
    m_frame.Thread().Run([this] {
        m_frame.Communication().Close();
        return S_OK;
    });
    EXPECT_TRUE(DtmLibraryUnloads()) << "nothing of the DTM runs after its release";
}

} // namespace
} // namespace viewstest
