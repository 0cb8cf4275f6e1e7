// The progress ticker's report sequences, driven by a replaced clock.
#include "dtmframework/foundation/ProgressTicker.h"
#include "../CapturingLogger.h"
#include "dtmframework/foundation/BaseException.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Threads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

struct Report {
    std::wstring text;
    SHORT percent;
    bool show;
    bool operator==(const Report& other) const
    {
        return text == other.text && percent == other.percent && show == other.show;
    }
};

// Stores the reports made by the ticker's thread while the test's thread waits for them and reads
// them; the lock guards the list between the two.
class RecordingTarget : public IProgressTarget {
public:
    void SignalProgress(const _bstr_t& text, SHORT percent, bool show) override
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_reports.push_back({text.wstr(), percent, show});
        }
        // The report is stored and announced before the throw below, so a report that fails still
        // counts for WaitFor.
        m_changed.notify_all();
        if (percent == throwAt)
            throw std::runtime_error("target failed");
    }
    // Waits (in real time) until count reports have arrived.
    bool WaitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        // The limit turns a missing report into a failed test instead of a hang. More reports than
        // asked for also satisfy the wait.
        return m_changed.wait_for(guard, std::chrono::seconds(10), [&] { return m_reports.size() >= count; });
    }
    std::vector<Report> Reports()
    {
        // Returns a copy made under the lock, so the caller can walk through it while further
        // reports arrive.
        std::lock_guard<std::mutex> guard(m_lock);
        return m_reports;
    }
    std::vector<SHORT> Percents()
    {
        std::vector<SHORT> result;
        for (auto& r : Reports())
            result.push_back(r.percent);
        return result;
    }
    // The default matches no percentage. Tests change it only while no run is going, as the
    // ticker's thread reads it without the lock.
    SHORT throwAt = -1;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Report> m_reports;
};

struct Completion : IProgressTickerCallback {
    void OnProgressCompleted() override { ++calls; }
    std::atomic<int> calls{0};
};

class ProgressTickerTest : public ::testing::Test {
protected:
    // Lets the ticker's next timed wait run out, then waits for the report it makes.
    void Tick(DWORD milliseconds, std::size_t reportsAfter)
    {
        // Moving the clock before the ticker waits would be lost on it: the wait would then count
        // from the later time and not run out.
        ASSERT_TRUE(clock->WaitForTimedWaiters(1));
        clock->Advance(milliseconds);
        ASSERT_TRUE(target.WaitFor(reportsAfter));
    }

    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>(10000);
    platform::ScopedClockForTesting useClock{clock};
    RecordingTarget target;
    Completion completion;
    // Declared last and so destroyed first: deleting the ticker can still send a final report,
    // which needs the target, the completion and the clock.
    std::unique_ptr<CProgressTicker> ticker{CProgressTicker::Create()};
};

TEST_F(ProgressTickerTest, SteppedRunClimbsCapsAtHundredStartsOverAndEndsWithHundredHidden)
{
    ASSERT_TRUE(ticker->Initialize(&target, nullptr, true));
    EXPECT_EQ(ticker->GetState(), ProgressTickerIdle);
    // The type of the second argument picks the kind of run: a SHORT is a step in percent, a DWORD
    // a duration in milliseconds.
    ASSERT_TRUE(ticker->RunProgress(DWORD{500}, SHORT{30}, L"Closing"));
    EXPECT_EQ(ticker->GetState(), ProgressTickerSteppedRun);
    // The report of 0 comes at once, without any movement of the clock.
    ASSERT_TRUE(target.WaitFor(1));
    for (std::size_t n = 2; n <= 6; ++n)
        Tick(500, n);
    EXPECT_EQ(ticker->StopProgress(false), ProgressTickerIdle);
    ASSERT_TRUE(target.WaitFor(7));
    // After 90 the next step would give 120 and is capped at 100. The climb then starts over at
    // 30, not at 0, and the last 100 comes from StopProgress.
    EXPECT_EQ(target.Percents(), (std::vector<SHORT>{0, 30, 60, 90, 100, 30, 100}));
    auto reports = target.Reports();
    for (std::size_t i = 0; i + 1 < reports.size(); ++i) {
        EXPECT_TRUE(reports[i].show);
        EXPECT_EQ(reports[i].text, L"Closing");
    }
    // The final report keeps the text but clears the show flag, even though Initialize was given
    // true.
    EXPECT_EQ(reports.back(), (Report{L"Closing", 100, false}));
}

TEST_F(ProgressTickerTest, StepOfHundredReportsHundredEveryInterval)
{
    ticker->Initialize(&target, nullptr, false);
    ASSERT_TRUE(ticker->RunProgress(DWORD{200}, SHORT{100}, L"x"));
    ASSERT_TRUE(target.WaitFor(1));
    Tick(200, 2);
    Tick(200, 3);
    ticker->StopProgress(false);
    // With a step of 100 each interval reports 100 again, with no 0 in between; the last one is
    // the final report of the stop.
    EXPECT_EQ(target.Percents(), (std::vector<SHORT>{0, 100, 100, 100}));
    EXPECT_FALSE(target.Reports()[1].show); // the show flag given to Initialize
}

TEST_F(ProgressTickerTest, TimedRunReportsTheShareOfItsDurationAndTellsTheCompletion)
{
    ticker->Initialize(&target, &completion, true);
    ASSERT_TRUE(ticker->RunProgress(DWORD{500}, DWORD{2000}, L"Printing"));
    ASSERT_TRUE(target.WaitFor(1));
    Tick(500, 2);
    Tick(500, 3);
    Tick(500, 4);
    Tick(500, 5); // the duration is reached: completion, then the final report
    // Each 500 ms is a quarter of the 2000. The end gives a single 100, which is already the
    // final, hidden report.
    EXPECT_EQ(target.Percents(), (std::vector<SHORT>{0, 25, 50, 75, 100}));
    EXPECT_EQ(completion.calls.load(), 1);
    EXPECT_FALSE(target.Reports().back().show);
    // The final report can arrive before the state has changed to idle, so the state is polled
    // separately.
    while (ticker->GetState() != ProgressTickerIdle)
        SwitchToThread();
}

TEST_F(ProgressTickerTest, TimedRunRoundsHalfUpAndWaitsOnlyForAShorterDuration)
{
    ticker->Initialize(&target, &completion, true);
    ASSERT_TRUE(ticker->RunProgress(DWORD{500}, DWORD{300}, L"t"));
    ASSERT_TRUE(target.WaitFor(1));
    ASSERT_TRUE(clock->WaitForTimedWaiters(1));
    // Jumps to whatever deadline the ticker chose, so the clock shows the real length of its wait:
    // 300 ms, not the interval of 500.
    ASSERT_TRUE(clock->AdvanceToNextDeadline());
    EXPECT_EQ(clock->Now(), 10300u);
    ASSERT_TRUE(target.WaitFor(2));
    EXPECT_EQ(target.Percents(), (std::vector<SHORT>{0, 100}));
    EXPECT_EQ(completion.calls.load(), 1);
    while (ticker->GetState() != ProgressTickerIdle)
        SwitchToThread();

    // 1 of 8 ms passed: 12.5 % is reported as 13.
    ASSERT_TRUE(ticker->RunProgress(DWORD{1}, DWORD{8}, L"t"));
    // The target keeps the two reports of the first run, so the third is this run's 0 and the
    // fourth its first share.
    ASSERT_TRUE(target.WaitFor(3));
    Tick(1, 4);
    EXPECT_EQ(target.Percents().back(), 13);
    EXPECT_EQ(ticker->StopProgress(false), ProgressTickerIdle);
    EXPECT_EQ(completion.calls.load(), 1); // a stopped run is not completed
}

TEST_F(ProgressTickerTest, StartsAreCheckedAndASecondRunIsRefused)
{
    try {
        // Both kinds of run throw before Initialize has been called.
        ticker->RunProgress(DWORD{500}, SHORT{10}, L"x");
        FAIL() << "no exception";
    } catch (const CBaseException& e) {
        EXPECT_EQ(e.GetErrorCode(), 528);
        EXPECT_NE(std::wstring(e.GetLocation().c_str()).find(L"CProgressTickerImpl::RunProgress"), std::wstring::npos);
    }
    EXPECT_THROW(ticker->RunProgress(DWORD{500}, DWORD{1000}, L"x"), CBaseException);
    ticker->Initialize(&target, nullptr, true);
    try {
        ticker->RunProgress(DWORD{500}, SHORT{101}, L"x");
        FAIL() << "no exception";
    } catch (const CBaseException& e) {
        EXPECT_EQ(e.GetErrorCode(), 551);
        EXPECT_EQ(std::wstring(e.GetMessage().c_str()), L"dwPercentStep=101");
    }
    // This duration is refused through the return value, whereas a step of 101 throws.
    EXPECT_FALSE(ticker->RunProgress(DWORD{500}, DWORD{0xFFFFFFFFu}, L"x"));
    // Succeeds because the refused starts above left the ticker idle.
    ASSERT_TRUE(ticker->RunProgress(DWORD{500}, SHORT{10}, L"x"));
    EXPECT_FALSE(ticker->RunProgress(DWORD{500}, SHORT{10}, L"x"));
    EXPECT_FALSE(ticker->RunProgress(DWORD{500}, DWORD{1000}, L"x"));
    EXPECT_EQ(ticker->StopProgress(false), ProgressTickerIdle);
    EXPECT_TRUE(ticker->Initialize(&target, nullptr, true)); // already initialised
}

TEST_F(ProgressTickerTest, StopOnAnIdleTickerReturnsAtOnceAndDoesNotEndTheNextRun)
{
    ticker->Initialize(&target, nullptr, true);
    // A stop request left behind here would end the next run before its first interval; the 10
    // reported below shows that none is.
    EXPECT_EQ(ticker->StopProgress(true), ProgressTickerIdle);
    ASSERT_TRUE(ticker->RunProgress(DWORD{500}, SHORT{10}, L"x"));
    ASSERT_TRUE(target.WaitFor(1));
    Tick(500, 2);
    EXPECT_EQ(ticker->StopProgress(true), ProgressTickerIdle);
    EXPECT_EQ(target.Percents(), (std::vector<SHORT>{0, 10, 100}));
}

TEST_F(ProgressTickerTest, FailingTargetIsLoggedAndTheTickerRunsAgain)
{
    Testing::ScopedCapturingLogger logger;
    target.throwAt = 10;
    ticker->Initialize(&target, nullptr, true);
    ASSERT_TRUE(ticker->RunProgress(DWORD{500}, SHORT{10}, L"x"));
    ASSERT_TRUE(target.WaitFor(1));
    // One interval brings two reports: the 10 that throws and the final 100.
    Tick(500, 3); // 10 fails: the run ends with its final report
    // A new run is refused until the ticker is idle, and throwAt may only change then.
    while (ticker->GetState() != ProgressTickerIdle)
        SwitchToThread();
    EXPECT_EQ(target.Percents(), (std::vector<SHORT>{0, 10, 100}));
    auto records = logger.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].details, L"target failed");
    target.throwAt = -1;
    ASSERT_TRUE(ticker->RunProgress(DWORD{500}, SHORT{50}, L"x"));
    // The fourth report is the new run's 0, after the three of the failed run.
    ASSERT_TRUE(target.WaitFor(4));
    ticker->StopProgress(false);
}

TEST_F(ProgressTickerTest, TerminateAndDeletionEndARunningRunWithItsFinalReport)
{
    ticker->Initialize(&target, nullptr, true);
    ASSERT_TRUE(ticker->RunProgress(DWORD{500}, SHORT{10}, L"x"));
    ASSERT_TRUE(target.WaitFor(1));
    ticker->Terminate();
    EXPECT_EQ(ticker->GetState(), ProgressTickerNotInitialized);
    // Read without waiting: Terminate returns only after the run has made its final report.
    EXPECT_EQ(target.Percents(), (std::vector<SHORT>{0, 100}));
    EXPECT_EQ(ticker->StopProgress(false), ProgressTickerNotInitialized);
    ASSERT_TRUE(ticker->Initialize(&target, nullptr, true));
    ASSERT_TRUE(ticker->RunProgress(DWORD{500}, DWORD{1000}, L"y"));
    ASSERT_TRUE(target.WaitFor(3));
    // Deleting the ticker also waits for the final report, so the list can be read straight away.
    ticker.reset();
    EXPECT_EQ(target.Percents(), (std::vector<SHORT>{0, 100, 0, 100}));
}

} // namespace
