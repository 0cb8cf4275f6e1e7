// The views' test library through the test frame: the online and the observe control start on the
// real DTM with the views' factory and go online with the simulated transmitter.
#include "uiviews/tests/ViewsOverFrame.h"

namespace viewstest {
namespace {

class ViewsOverFrameTest : public ViewsOverFrame {
protected:
    void Starts(const wchar_t* progId, const wchar_t* variant)
    {
        Open(progId);
        EXPECT_EQ(State(L"variant"), variant);
        EXPECT_EQ(State(L"userLevel"), L"maintenance");
        EXPECT_EQ(State(L"exportRunning"), L"false");
        EXPECT_EQ(State(L"privateDialogs"), L"false");
    }
    void Close()
    {

        VARIANT_BOOL released = VARIANT_FALSE;
        EXPECT_EQ(m_frame.CloseUIControl(m_control, &released), S_OK);
        EXPECT_EQ(released, VARIANT_TRUE);
        m_control.clear();
    }
};

TEST_F(ViewsOverFrameTest, TheOnlineControlStartsAndGoesOnline)
{
    Starts(kViewsOnlineProgId, L"online");
    EXPECT_TRUE(GoOnline());
    Close();
}

// The DTM offers the observe control while it is connected; the online control takes it online.
TEST_F(ViewsOverFrameTest, TheObserveControlStartsOnAConnectedDtm)
{
    ASSERT_TRUE(Connect());
    Starts(kViewsObserveProgId, L"observe");
    EXPECT_EQ(State(L"online"), L"false");
    Close();
}

} // namespace
} // namespace viewstest
