// The DTM released while a device method that a control started waits on its page: the release
// aborts the method as the controls' abort does, ends the page's wait, drops the work queued behind
// it and joins the worker before the DTM's objects go, so that nothing of the DTM runs after its
// release. A method that does not end holds the release only for its time limit, logged.
#include "dtmcore/tests/threading/OnlineControlFixture.h"
#include "tools/testframe/MethodPageScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

using namespace core_test;
using namespace testframe;

namespace {

class ReleaseDuringAMethod : public OnlineControlFixture<CoreAnswering> {
protected:
    ReleaseDuringAMethod()
        : OnlineControlFixture(IdentityLanguage(
              {L"TEST_METHOD", L"METHOD_LABEL_OK", L"METHOD_LABEL_CANCEL", L"lCancel", L"lOk", L"BUTTON_LABEL_CLOSE"}))
    {
    }

    // The control asks for the method by name, on its own thread.
    bool Start(const wchar_t* name)
    {
        VARIANT_BOOL posted = VARIANT_FALSE;
        EXPECT_EQ(
            m_frame.Run([&] { return m_core.ExecuteMethodRequest(_bstr_t(kOnlineControl), _bstr_t(name), &posted); }),
            S_OK);
        return posted == VARIANT_TRUE;
    }
    // Queues a method behind the running one, at the back, as work that waits for the worker.
    void QueueBehind(const wchar_t* name)
    {
        auto* request =
            new CommandRequest(CommandRequestType::ExecuteMethod, _bstr_t(L""), _bstr_t(name), _bstr_t(kOnlineControl));
        if (!m_core.PostRequest(request)) {
            delete request;
            ADD_FAILURE() << "not queued";
        }
    }
};

TEST_F(ReleaseDuringAMethod, TheReleaseAbortsTheWaitingMethodDropsQueuedWorkAndJoinsTheWorker)
{
    std::atomic<bool> cancelled{false};
    std::atomic<bool> reached{false};
    std::atomic<bool> queuedRan{false};
    Add(20501, L"meth_waiting", [&](FrameMethod& m) {
        try {
            m.Library().Acknowledge(L"Waiting page");
        } catch (const cancel_exception&) {
            cancelled = true;
            throw;
        }
        reached = true;
    });
    Add(20502, L"meth_queued", [&](FrameMethod&) { queuedRan = true; });
    m_script->Expect(PageStep::Take(L"TEST_METHOD"));
    ASSERT_TRUE(Start(L"meth_waiting"));
    ASSERT_TRUE(m_script->WaitForPages(1)) << m_script->Report();
    ASSERT_TRUE(m_operations->IsMethodRunning());
    QueueBehind(L"meth_queued");

    // The last release of the DTM object.
    m_core.Terminate();
    EXPECT_FALSE(m_core.IsWorkerRunning());
    EXPECT_FALSE(m_operations->IsMethodRunning());
    EXPECT_EQ(m_core.QueuedCount(), 0);
    EXPECT_TRUE(cancelled.load());
    EXPECT_FALSE(reached.load());
    EXPECT_FALSE(queuedRan.load()) << "nothing queued runs after the release";
    EXPECT_FALSE(m_core.WorkerOutlivedRelease());
}

TEST_F(ReleaseDuringAMethod, AMethodThatDoesNotEndHoldsTheReleaseOnlyForItsTimeLimit)
{
    std::promise<void> letGo;
    std::shared_future<void> free = letGo.get_future().share();
    std::atomic<bool> started{false};
    // A body that heeds neither the abort nor the end of its waits.
    Add(20503, L"meth_stuck", [&](FrameMethod&) {
        started = true;
        free.wait_for(std::chrono::seconds(60));
    });
    ASSERT_TRUE(Start(L"meth_stuck"));
    for (int i = 0; i < 2000 && !started.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(started.load());

    m_core.SetReleaseWorkerWait(200);
    const auto begin = std::chrono::steady_clock::now();
    m_core.Terminate();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(20)) << "the release did not hang";
    EXPECT_TRUE(m_core.WorkerOutlivedRelease());
    const auto records = m_logger.Records();
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const Testing::LogRecord& record) {
        return record.location.find(L"CDTMCoreImpl::StopWorkerForRelease") != std::wstring::npos;
    })) << "the release logs that it gave up waiting";

    // Once the method ends the worker can be joined.
    letGo.set_value();
    m_core.SetReleaseWorkerWait(20000);
    EXPECT_TRUE(m_core.StopWorkerForRelease(Threading::CPredicateBase<CommandRequest>()));
}

// A frame's thread serves the calls of every DTM it holds: its release does not wait there for a
// worker that is still busy. The worker is told to end, the DTM's objects stay for it, and the end
// of the DTM joins it once its work has ended.
TEST_F(ReleaseDuringAMethod, OnTheFramesThreadTheReleaseLeavesABusyWorkerToTheEndOfTheDtm)
{
    std::promise<void> letGo;
    std::shared_future<void> free = letGo.get_future().share();
    std::atomic<bool> started{false};
    Add(20504, L"meth_busy", [&](FrameMethod&) {
        started = true;
        free.wait_for(std::chrono::seconds(60));
    });
    ASSERT_TRUE(Start(L"meth_busy"));
    for (int i = 0; i < 2000 && !started.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(started.load());

    // A release that waited for the worker would wait as long as the method runs.
    m_core.SetReleaseWorkerWait(60000);
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(m_frame.Run([&] {
        m_core.Terminate();
        return S_OK;
    }),
              S_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(30)) << "the frame's thread waited";
    EXPECT_TRUE(m_core.HasThreadsToEnd());
    EXPECT_FALSE(m_core.WorkerOutlivedRelease());
    EXPECT_FALSE(m_core.IsWorkerRunning()) << "the worker takes no more work";

    letGo.set_value();
    m_core.EndThreads();
    EXPECT_FALSE(m_core.HasThreadsToEnd());
}

} // namespace
