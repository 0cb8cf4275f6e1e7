// The timer view on the test clock: timer 10 set once and set again with a new period, a stop that
// finds nothing to stop, timer 11 replaced and clearing the message once, and no tick after the edit
// model is gone.
#include "uiframework/editmodel/tests/EditModelTestSupport.h"

#include <algorithm>

namespace {

using namespace edittest;

class TimerViewTest : public EditModelFixture {
protected:
    void SetUp() override
    {
        EditModelFixture::SetUp();
        Start(kSimulationFeatures);
        edit->ticks = &ticks;
    }
    std::size_t TicksOf(UINT_PTR id) const
    {
        return static_cast<std::size_t>(std::count(ticks.begin(), ticks.end(), id));
    }
    std::vector<UINT_PTR> ticks;
};

TEST_F(TimerViewTest, Timer10SetAgainTicksWithTheNewPeriodAndAStopKillsIt)
{
    CTimerView& view = *edit->GetTimerView();
    view.StartTimer(5000, kRefreshTimerId);
    view.StartTimer(2000, kRefreshTimerId);
    EXPECT_TRUE(view.IsRefreshTimerRunning());
    Advance(1999);
    EXPECT_EQ(TicksOf(kRefreshTimerId), 0u);
    Advance(1);
    EXPECT_EQ(TicksOf(kRefreshTimerId), 1u);
    Advance(2000);
    EXPECT_EQ(TicksOf(kRefreshTimerId), 2u);
    view.StopTimer(kRefreshTimerId);
    EXPECT_FALSE(view.IsRefreshTimerRunning());
    Advance(10000);
    EXPECT_EQ(TicksOf(kRefreshTimerId), 2u);
    // A stop with nothing running does nothing.
    view.StopTimer(kRefreshTimerId);
    EXPECT_FALSE(view.IsRefreshTimerRunning());
}

TEST_F(TimerViewTest, Timer11ReplacedClearsTheMessageOnceAPeriodAfterItsLastStart)
{
    status.SetMessageText(L"Reading");
    status.calls.clear();
    edit->GetTimerView()->StartTimer(5000, kStatusMessageTimerId);
    Advance(3000);
    edit->GetTimerView()->StartTimer(5000, kStatusMessageTimerId);
    Advance(3000);
    EXPECT_EQ(TicksOf(kStatusMessageTimerId), 0u);
    EXPECT_EQ(status.message, L"Reading");
    Advance(2000);
    EXPECT_EQ(TicksOf(kStatusMessageTimerId), 1u);
    EXPECT_EQ(status.message, L"");
    Advance(20000);
    EXPECT_EQ(TicksOf(kStatusMessageTimerId), 1u);
    EXPECT_EQ(status.calls, (Calls{L"SetMessageText "}));
}

TEST_F(TimerViewTest, RefreshUIReloadsAndClearsTheMessageLater)
{
    dtm->calls.clear();
    edit->RefreshUI();
    EXPECT_EQ(dtm->CallsOf(L"GetLayoutDescription").size(), 1u);
    Advance(5000);
    EXPECT_EQ(TicksOf(kStatusMessageTimerId), 1u);
}

TEST_F(TimerViewTest, NoTickReachesAnEditModelThatIsGone)
{
    CTimerView& view = *edit->GetTimerView();
    view.StartTimer(1000, kRefreshTimerId);
    view.StartTimer(1000, kStatusMessageTimerId);
    Advance(1000);
    EXPECT_EQ(ticks.size(), 2u);
    view.StartTimer(1000, kRefreshTimerId);
    view.StartTimer(1000, kStatusMessageTimerId);
    // The frame releases the control; the edit model goes while the control's window lives on.
    VARIANT_BOOL released = VARIANT_FALSE;
    ASSERT_EQ(control->PrepareToRelease(&released), S_OK);
    ASSERT_EQ(released, VARIANT_TRUE);
    edit.reset();
    Advance(5000);
    EXPECT_EQ(ticks.size(), 2u);
}

} // namespace
