// The core's worker queue: posting, order, removal, stop and the dispatch by request type.
#include "dtmcore/tests/CoreWorkerTestSupport.h"

#include <future>
#include <thread>

namespace {

using core_test::CoreFixture;

// Each test talks to m_core's worker thread through the posting calls and reads the outcome from
// m_log. The completion hook lets a test stop that thread at a chosen request, so queue contents
// and order can be checked without depending on timing.
class CoreWorkerTest : public CoreFixture {
protected:
    CoreWorkerTest()
    {
        // The online preparation then neither checks nor reads: it only reports its end.
        m_core.SetIdentityCheckState(2);
        // Only the id "gate" waits. Once the gate is open, the wait returns at once, so the hook
        // no longer delays anything.
        m_core.m_onFunctionFinished = [this](const std::wstring& id) {
            if (id == L"gate")
                m_gate.wait();
        };
    }
    // A failed ASSERT leaves a test before its own Open call. Without this one, the worker would
    // still be waiting in the hook during teardown.
    ~CoreWorkerTest() override { Open(); }

    // The id comes back in the event "functionFinished <id> 1", which is how tests recognise a
    // request. The tests give up the pointer when a post succeeds and keep it in a unique_ptr when
    // a refusal is expected.
    static CommandRequest* Marker(const wchar_t* id)
    {
        return new CommandRequest(CommandRequestType::PrepareOnline, _bstr_t(id));
    }
    // Operation and filter are the two values that the session predicates are tested with; the
    // other arguments stay fixed.
    static CommandRequest* Session(LONG operation, const wchar_t* filter)
    {
        return new CommandRequest(CommandRequestType::ManageEditSession, 0, operation, L"1", filter, L"");
    }
    // Starts the worker and keeps it busy until Open.
    void HoldWorker()
    {
        // The start comes first, because a post is refused while no worker runs.
        m_core.StartWorker();
        ASSERT_TRUE(m_core.PostRequest(Marker(L"gate")));
        // From here the gate request has left the queue and the worker waits in the hook. Later
        // posts therefore stay queued and can be counted.
        ASSERT_TRUE(m_log.WaitFor(L"functionFinished gate"));
    }
    void Open()
    {
        // A promise takes a value only once and throws on a second set_value. The flag lets both
        // the test and the destructor call Open.
        if (!m_opened) {
            m_opened = true;
            m_release.set_value();
        }
    }
    size_t Refused()
    {
        const auto records = m_logger.Records();
        return static_cast<size_t>(std::count_if(records.begin(), records.end(), [](const Testing::LogRecord& r) {
            return r.message == L"Request not available";
        }));
    }

    // This must stay declared before m_gate, whose initialiser takes the future from it.
    std::promise<void> m_release;
    std::shared_future<void> m_gate = m_release.get_future().share();
    bool m_opened = false;
};

TEST_F(CoreWorkerTest, PostsAreRefusedWhileTheWorkerDoesNotRun)
{
    for (bool front : {false, true}) {
        std::unique_ptr<CommandRequest> request(Marker(L"early"));
        EXPECT_FALSE(front ? m_core.PostRequestFirst(request.get()) : m_core.PostRequest(request.get()));
    }
    // Covers the third state, a worker that has run and ended, which must refuse just like one
    // that was not started.
    m_core.StartWorker();
    m_core.StopWorker();
    std::unique_ptr<CommandRequest> late(Marker(L"late"));
    EXPECT_FALSE(m_core.PostRequest(late.get()));
    EXPECT_TRUE(m_log.Events().empty());

    // A stopped queue starts again.
    m_core.StartWorker();
    ASSERT_TRUE(m_core.PostRequest(Marker(L"again")));
    // The stop returns only after the queued request has run, so the events can be read without a
    // wait.
    m_core.StopWorker();
    EXPECT_EQ(m_log.Events(), std::vector<std::wstring>{L"functionFinished again 1"});
}

TEST_F(CoreWorkerTest, FrontInsertionsOvertakeAppendedRequestsLastFirst)
{
    HoldWorker();
    ASSERT_TRUE(m_core.PostRequest(Marker(L"back-1")));
    ASSERT_TRUE(m_core.PostRequestFirst(Marker(L"front-1")));
    ASSERT_TRUE(m_core.PostRequestFirst(Marker(L"front-2")));
    ASSERT_TRUE(m_core.PostRequest(Marker(L"back-2")));
    // The queue grows as back-1; front-1, back-1; front-2, front-1, back-1; and then back-2 at the
    // end. The gate request is already out, hence 4.
    EXPECT_EQ(m_core.QueuedCount(), 4);
    Open();
    m_core.StopWorker();

    EXPECT_EQ(m_log.Events(), (std::vector<std::wstring>{L"functionFinished gate 1", L"functionFinished front-2 1",
                                                         L"functionFinished front-1 1", L"functionFinished back-1 1",
                                                         L"functionFinished back-2 1"}));
}

TEST_F(CoreWorkerTest, AStoppingWorkerRefusesPostsButRunsWhatIsQueued)
{
    HoldWorker();
    ASSERT_TRUE(m_core.PostRequest(Marker(L"queued-1")));
    ASSERT_TRUE(m_core.PostRequest(Marker(L"queued-2")));
    // StopWorker waits for the held worker, so calling it on this thread would block before Open
    // is reached.
    std::thread stopper([this] { m_core.StopWorker(); });
    // The running state drops while the worker is still held. Waiting for that ensures the next
    // post meets a stopping worker.
    while (m_core.IsWorkerRunning())
        std::this_thread::yield();
    std::unique_ptr<CommandRequest> late(Marker(L"late"));
    EXPECT_FALSE(m_core.PostRequestFirst(late.get()));
    // The gate must open before the join, or the two threads would wait for each other.
    Open();
    stopper.join();

    EXPECT_EQ(m_log.Events(), (std::vector<std::wstring>{L"functionFinished gate 1", L"functionFinished queued-1 1",
                                                         L"functionFinished queued-2 1"}));
}

TEST_F(CoreWorkerTest, PredicatesRemoveOnlyTheQueuedRequestsTheyMatch)
{
    HoldWorker();
    for (CommandRequest* request : {Session(4, L"A"), Session(4, L"B"), Session(5, L"A"), Marker(L"kept")})
        ASSERT_TRUE(m_core.PostRequest(request));

    EXPECT_EQ(m_core.RemoveQueued(CManageEditSessionPredicate(4, L"A", false)), 1);
    // The two values of the last argument take one request each, so the predicate with the
    // operation alone finds none left: 4 - 1 - 1 - 0 = 2.
    EXPECT_EQ(m_core.RemoveQueued(CManageEditSessionPredicate(4, L"A", true)), 1);
    EXPECT_EQ(m_core.RemoveQueued(CManageEditSessionPredicate(4)), 0);
    EXPECT_EQ(m_core.QueuedCount(), 2);
    EXPECT_EQ(m_core.RemoveQueued(CFlushAllButOrdersPredicate()), 2);
    Open();
    m_core.StopWorker();

    EXPECT_EQ(m_log.Events(), std::vector<std::wstring>{L"functionFinished gate 1"});
    EXPECT_EQ(Refused(), 0u) << "no removed request ran";
}

TEST_F(CoreWorkerTest, EachTypeGoesToItsHandlerAndUnknownTypesDoNothing)
{
    m_core.StartWorker();
    // These five types must leave no trace in the event log, which holds exactly three entries at
    // the end.
    for (LONG type : {2, 8, 9, 11, 42})
        ASSERT_TRUE(m_core.PostRequest(new CommandRequest(type, L"unknown")));
    // Without communication the online access is not prepared: the user is told.
    ASSERT_TRUE(m_core.PostRequest(Session(0, L"")));
    // A print request without a function call and a method that does not exist end with a record.
    ASSERT_TRUE(m_core.PostRequest(new CommandRequest(CommandRequestType::Print, L"")));
    ASSERT_TRUE(m_core.PostRequest(new CommandRequest(CommandRequestType::ExecuteMethod, L"", L"meth", L"ctl")));
    ASSERT_TRUE(m_core.PostRequest(new CommandRequest(CommandRequestType::PublishTag, L"")));
    // Its event shows that none of the requests before it ended the worker.
    ASSERT_TRUE(m_core.PostRequest(Marker(L"last")));
    m_core.StopWorker();

    const auto events = m_log.Events();
    ASSERT_EQ(events.size(), 3u);
    // rfind starting at position 0 is a prefix test, so the rest of the dialog text stays open.
    EXPECT_EQ(events[0].rfind(L"dialog ", 0), 0u) << events[0];
    EXPECT_EQ(events[1], L"parameterChanged");
    EXPECT_EQ(events[2], L"functionFinished last 1");
    EXPECT_EQ(Refused(), 0u);
    const auto records = m_logger.Records();
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const Testing::LogRecord& r) {
        return r.location.find(L"CDTMCoreImpl::HandlePrintRequest") != std::wstring::npos;
    }));
    EXPECT_TRUE(m_device.Requests().empty());
}

TEST_F(CoreWorkerTest, TheCloseConnectionRequestClosesAndForgetsTheIdentity)
{
    // Replaces the fixture's 2 with another value that is not 0, so the reset is visible.
    m_core.SetIdentityCheckState(1);
    m_core.StartWorker();
    ASSERT_TRUE(m_core.PostRequest(new CommandRequest(CommandRequestType::CloseConnection, L"")));
    m_core.StopWorker();
    EXPECT_EQ(m_core.IdentityCheckState(), 0);
    // The simulated device has no provider to disconnect through: the disconnect fails quietly
    // and the connection is aborted.
    EXPECT_EQ(m_device.AbortCount(), 1u);
    EXPECT_FALSE(m_device.LastAbortFlag());
    EXPECT_TRUE(m_logger.Records().empty()) << "a failed disconnect is not reported";

    m_device.SetConnected(false);
    // Called directly on the test's thread, since the worker has ended. The count stays at the one
    // abort from before.
    m_core.CloseConnection();
    EXPECT_EQ(m_device.AbortCount(), 1u) << "not connected: nothing is sent";
}

} // namespace
