// The shut-down thread of the core: one at a time, the queue emptied, the connection closed after
// the running order, the worker stopped and the frame told.
#include "dtmcore/tests/CoreWorkerTestSupport.h"

#include "platform/win32/Clock.h"

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using core_test::CoreFixture;

class CoreShutdownTest : public CoreFixture {
protected:
    std::vector<std::wstring> ShutdownProgress() { return m_log.With(L"progress Closing connection"); }
};

TEST_F(CoreShutdownTest, QueuedWorkIsDroppedTheRunningUploadEndsThenTheConnectionCloses)
{
    bool started = false;
    bool second = true;
    bool flushed = false;
    m_core.m_onProgress = [&](const std::wstring& text, SHORT percent) {
        // The shut-down's own progress comes from the ticker's thread: only the upload's counts.
        if (text != L"Uploading" || started || percent == 0)
            return;
        // A command of the upload is in flight and ten edit-session requests wait.
        started = true;
        for (int i = 0; i < 10; ++i)
            m_core.PostRequest(new CommandRequest(CommandRequestType::ManageEditSession, 0, 4, L"1", L"", L""));
        EXPECT_TRUE(m_core.StartShutdownThread());
        second = m_core.StartShutdownThread();
        for (int i = 0; i < 3000 && !flushed; ++i) {
            flushed = m_core.QueuedCount() == 1; // only the close-connection request
            if (!flushed)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    m_core.SetIdentityCheckState(1);
    ASSERT_TRUE(Upload(L"up-1"));
    ASSERT_TRUE(m_log.WaitFor(L"preparedToReleaseCommunication"));
    m_core.WaitForShutdownThread();

    EXPECT_TRUE(started);
    EXPECT_FALSE(second) << "one shut-down at a time";
    EXPECT_TRUE(flushed);
    const auto records = m_logger.Records();
    EXPECT_TRUE(std::none_of(records.begin(), records.end(), [](const Testing::LogRecord& r) {
        return r.message == L"Request not available";
    })) << "none of the queued requests ran";
    const long finished = m_log.IndexOf(L"uploadFinished up-1 1");
    const long prepared = m_log.IndexOf(L"preparedToReleaseCommunication");
    EXPECT_GE(finished, 0) << "the upload is not cancelled";
    EXPECT_LT(finished, prepared);
    EXPECT_EQ(m_device.AbortCount(), 1u) << "the connection was closed";
    EXPECT_EQ(m_core.IdentityCheckState(), 0);

    const auto progress = ShutdownProgress();
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress.front(), L"progress Closing connection 0 shown");
    EXPECT_EQ(progress.back(), L"progress Closing connection 100 hidden");
    EXPECT_EQ(m_log.Events().back(), L"preparedToReleaseCommunication");
    EXPECT_EQ(m_log.With(L"preparedToReleaseCommunication").size(), 1u);

    EXPECT_FALSE(m_core.IsWorkerRunning());
    std::unique_ptr<CommandRequest> late(new CommandRequest(CommandRequestType::PrepareOnline, L""));
    EXPECT_FALSE(m_core.PostRequest(late.get()));
}

TEST_F(CoreShutdownTest, TheProgressMovesOnByTenEveryHalfSecondWhileTheWorkerRuns)
{
    auto clock = std::make_shared<platform::ManualClock>();
    platform::ScopedClockForTesting useClock(clock);
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    m_core.m_onFunctionFinished = [gate](const std::wstring& id) {
        if (id == L"gate")
            gate.wait();
    };
    // The worker is busy: the shut-down waits for it with its progress running.
    ASSERT_TRUE(m_core.StartWorker());
    ASSERT_TRUE(m_core.PostRequest(new CommandRequest(CommandRequestType::PrepareOnline, _bstr_t(L"gate"))));
    ASSERT_TRUE(m_log.WaitFor(L"functionFinished gate"));
    ASSERT_TRUE(m_core.StartShutdownThread());
    ASSERT_TRUE(m_log.WaitFor(L"progress Closing connection 0 shown"));
    ASSERT_TRUE(clock->WaitForTimedWaiters(1)) << "the ticker waits for its next step";
    clock->Advance(499);
    EXPECT_EQ(ShutdownProgress(), std::vector<std::wstring>{L"progress Closing connection 0 shown"});
    clock->Advance(1);
    ASSERT_TRUE(m_log.WaitFor(L"progress Closing connection 10 shown"));
    ASSERT_TRUE(clock->WaitForTimedWaiters(1)) << "the ticker waits for its next step again";
    clock->Advance(500);
    ASSERT_TRUE(m_log.WaitFor(L"progress Closing connection 20 shown"));
    EXPECT_EQ(ShutdownProgress(), (std::vector<std::wstring>{L"progress Closing connection 0 shown",
                                                             L"progress Closing connection 10 shown",
                                                             L"progress Closing connection 20 shown"}));

    // The worker ends: the progress closes and the frame is told.
    clock->SetSleepAdvancesClock(true);
    release.set_value();
    ASSERT_TRUE(m_log.WaitFor(L"preparedToReleaseCommunication"));
    m_core.WaitForShutdownThread();
    EXPECT_EQ(ShutdownProgress().back(), L"progress Closing connection 100 hidden");
}

TEST_F(CoreShutdownTest, WithoutAWorkerTheShutDownStillEndsAndTheNextOneMayStart)
{
    for (int round = 1; round <= 2; ++round) {
        ASSERT_TRUE(m_core.StartShutdownThread()) << round;
        ASSERT_TRUE(m_log.WaitFor(L"preparedToReleaseCommunication"));
        m_core.WaitForShutdownThread();
        EXPECT_EQ(m_log.With(L"preparedToReleaseCommunication").size(), 1u);
        EXPECT_EQ(ShutdownProgress().back(), L"progress Closing connection 100 hidden");
        m_log.Clear();
    }
    EXPECT_EQ(m_device.AbortCount(), 0u) << "no worker ran the close-connection request";
    EXPECT_FALSE(m_core.IsWorkerRunning());
}

TEST_F(CoreShutdownTest, NoOrderIsAcceptedWhileTheShutDownRuns)
{
    // The worker is held in an order so that the shut-down cannot end meanwhile.
    bool accepted = true;
    bool once = false;
    m_core.m_onProgress = [&](const std::wstring& text, SHORT percent) {
        if (text != L"Uploading" || once || percent == 0)
            return;
        once = true;
        EXPECT_TRUE(m_core.StartShutdownThread());
    };
    m_core.m_onFunctionFinished = nullptr;
    // The shut-down waits for the worker, which is still in the upload's finish: an order now meets
    // the running shut-down.
    m_core.m_onUploadFinished = [&] { accepted = Download(L"down-1"); };
    ASSERT_TRUE(Upload(L"up-1"));
    ASSERT_TRUE(m_log.WaitFor(L"uploadFinished"));
    ASSERT_TRUE(m_log.WaitFor(L"preparedToReleaseCommunication"));
    m_core.WaitForShutdownThread();
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(m_log.With(L"downloadFinished").empty());
}

} // namespace
