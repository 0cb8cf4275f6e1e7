// Page exchanges across threads: the method on a worker, the control answering and cancelling on
// a thread of its own, the delay and the timed message counting on the timer thread of the test
// clock, and the end of the waits from outside.
#include "DeviceModel/methods/MethodStore.h"
#include "DeviceModel/methods/tests/MethodTestBench.h"
#include "DeviceModel/parameters/Operations.h"
#include "dtmframework/foundation/BaseException.h"
#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace method_test;

namespace {

// The control's thread: every notification is handled there, in order.
class ControlThread {
public:
    // The callback installed here only queues the note, so the thread that sends it is never held
    // up by a handler. Handlers run later in Loop, one at a time.
    explicit ControlThread(PageUIManager& ui) : m_thread([this] { Loop(); })
    {
        ui.onNote = [this](const Note& note) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_queue.push_back(note);
            }
            m_changed.notify_all();
        };
    }
    // Stopping does not drop work: Loop leaves only when the queue is empty, so notes already
    // queued are still handled before the join returns.
    ~ControlThread()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    // Loop copies the handler for each note it takes, so a new handler counts from the next note
    // on and does not disturb one that is running.
    void SetHandler(std::function<void(const Note&)> handler)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_handler = std::move(handler);
    }
    // Waits in real time until count pages were handled.
    bool WaitForPages(std::size_t count)
    {
        // A page is counted after its handler has returned. When this gives true, whatever the
        // handler did for that page, such as sending an answer or a cancel, has already happened.
        // After 20 seconds without enough pages it gives false.
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_pages.size() >= count; });
    }
    std::vector<std::wstring> Pages()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pages;
    }

private:
    void Loop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            // The stop flag wakes the loop, but the check below looks at the queue first, so a
            // stop with notes left means one more round for each of them.
            m_changed.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            Note note = m_queue.front();
            m_queue.pop_front();
            // The handler is copied under the lock and called without it. It may block or call
            // into the operations, and meanwhile senders can queue notes and the test can read
            // Pages().
            std::function<void(const Note&)> handler = m_handler;
            lock.unlock();
            if (handler)
                handler(note);
            lock.lock();
            // Pages are recorded here rather than on arrival, which is what WaitForPages relies
            // on. Notes with other codes reach the handler but are not counted.
            if (note.code == 5000)
                m_pages.push_back(note.text);
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Note> m_queue;
    std::vector<std::wstring> m_pages;
    std::function<void(const Note&)> m_handler;
    bool m_stop = false;
    // Declared last because the thread starts in the initializer list and uses the members above
    // at once. Members are built in the order of their declaration.
    std::thread m_thread;
};

std::wstring Label(const std::wstring& page)
{
    return testframe::ReadMethodPage(page).text;
}

class MethodExchangeThreads : public ::testing::Test {
protected:
    // Environment and operations refer to each other: operations is built from the environment, so
    // the way back can be set only here, once both exist.
    MethodExchangeThreads() { bench.environment.SetOperations(&operations); }
    // The worker uses operations, bench and the clock, so it is joined in the body, before any
    // member is destroyed. This also covers a test that stopped early at a failed assertion.
    ~MethodExchangeThreads() override
    {
        if (m_worker.joinable())
            m_worker.join();
    }

    TestMethod* Add(LONG id, TestMethod::Body body)
    {
        // The store owns the method and deletes it at its own end. The returned pointer is for
        // naming the method in a test, for example as an abort method.
        auto* method = new TestMethod(&bench.environment, id, L"method", std::move(body));
        operations.GetMethodStore()->AddMethod(id, method);
        return method;
    }
    // Runs the method on a worker thread of its own, as the DTM core does.
    void Start(LONG id)
    {
        // The thread object must not be joinable here, since assigning over a running thread ends
        // the program. A second Start in one test needs a successful Finish before it.
        m_worker = std::thread([this, id] { operations.CallMethod(id, _bstr_t(L"Ctrl")); });
    }
    // Polls in real time for about 20 seconds, 2000 rounds of 10 ms. Just after Start the worker
    // may not have begun, and IsMethodRunning may then be false too; the join still waits for the
    // whole run. If the method hangs, the result is false and the thread is left to the
    // destructor.
    bool Finish()
    {
        for (int i = 0; i < 2000 && operations.IsMethodRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const bool ended = !operations.IsMethodRunning();
        if (ended && m_worker.joinable())
            m_worker.join();
        return ended;
    }
    // Moves the test clock one second on once the timer thread waits for it.
    void Tick()
    {
        // A failed assertion in this helper leaves the helper only: the clock stays where it is
        // and the test goes on with its next line.
        ASSERT_TRUE(clock->WaitForTimedWaiters(1));
        clock->Advance(1000);
    }

    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>(1000);
    // Stands before bench and operations so that the test clock is in place when they are built
    // and is taken away only after they are gone.
    platform::ScopedClockForTesting useClock{clock};
    MethodBench bench;
    COperations operations{&bench.environment};
    // Built after bench and operations and therefore destroyed before them: its thread has ended
    // while the objects that handlers call still exist.
    ControlThread control{bench.ui};

private:
    std::thread m_worker;
};

TEST_F(MethodExchangeThreads, AnswersAndCancelsFromTheControlsThreadReachTheirPagesRunAfterRun)
{
    std::atomic<int> acknowledged{0};
    std::atomic<int> cancelled{0};
    // Written by the test's thread before each run and read by the control's thread in the
    // handler, hence atomic.
    std::atomic<int> run{0};
    Add(20001, [&](TestMethod& m) {
        try {
            m.Library().Acknowledge(L"Go?");
            ++acknowledged;
            m.Library().GetDevVarValue(L"Value", nullptr, kUInt16);
        } catch (const cancel_exception&) {
            ++cancelled;
            throw;
        }
    });
    control.SetHandler([&](const Note& note) {
        if (note.code != 5000)
            return;
        const bool value = testframe::ReadMethodPage(note.text).text == L"Value";
        // Every third run, those with run % 3 == 2, is cancelled at its second page. The first
        // page is confirmed in each run, as its text is not Value.
        if (value && run % 3 == 2) {
            operations.Cancel();
        } else {
            const std::wstring answer = Answer(note.text, L"ok", {{L"101", std::to_wstring(run.load())}});
            operations.Response(answer);
            // A second copy of the answer must reach no later page.
            operations.Response(answer);
        }
    });
    // Runs 2, 5, up to 29 are cancelled, which makes 10 of 30, and the other 20 must store their
    // own number. A stray copy of the first answer taken by the Value page of a cancelled run
    // would confirm that page, and the count of cancels would fall short.
    for (int i = 0; i < 30; ++i) {
        run = i;
        operations.CallMethod(20001, _bstr_t(L"Ctrl"));
        if (i % 3 != 2) {
            EXPECT_EQ(bench.Value(kUInt16), std::to_wstring(i)) << i;
        }
    }
    EXPECT_EQ(acknowledged.load(), 30);
    EXPECT_EQ(cancelled.load(), 10);
}

TEST_F(MethodExchangeThreads, ADelayCountsDownOnTheTestClock)
{
    // A plain bool is enough: it is read after Finish has joined the worker that wrote it.
    bool after = false;
    Add(20001, [&](TestMethod& m) {
        m.Library().Delay(3, L"Wait");
        after = true;
    });
    Start(20001);
    ASSERT_TRUE(control.WaitForPages(1));
    Tick();
    ASSERT_TRUE(control.WaitForPages(2));
    Tick();
    ASSERT_TRUE(control.WaitForPages(3));
    // Three seconds give the pages 3, 2 and 1. The page with 1 s is still to be shown for its full
    // second, so the method may end only with the third tick.
    EXPECT_TRUE(operations.IsMethodRunning());
    Tick();
    ASSERT_TRUE(Finish());
    EXPECT_TRUE(after);
    std::vector<std::wstring> labels;
    for (const std::wstring& page : control.Pages())
        labels.push_back(Label(page));
    EXPECT_EQ(labels, (std::vector<std::wstring>{L"Wait\nDELAY_FOR_BUILTIN 3 s", L"Wait\nDELAY_FOR_BUILTIN 2 s",
                                                 L"Wait\nDELAY_FOR_BUILTIN 1 s"}));
}

TEST_F(MethodExchangeThreads, ADelayOfNoSecondsSendsItsPageOnceAndGoesOn)
{
    Add(20001, [](TestMethod& m) { m.Library().Delay(0, L"Now"); });
    Start(20001);
    // No tick comes before this, so the run has to end without any second passing on the test
    // clock. The page is awaited afterwards because the control's thread may handle it later than
    // the run ends.
    ASSERT_TRUE(Finish());
    ASSERT_TRUE(control.WaitForPages(1));
    EXPECT_EQ(control.Pages().size(), 1u);
}

TEST_F(MethodExchangeThreads, AnAnswerCancelEndsTheDelayAtItsNextSecond)
{
    std::atomic<bool> cancelled{false};
    Add(20001, [&](TestMethod& m) {
        try {
            m.Library().Delay(10, L"Wait");
        } catch (const cancel_exception&) {
            cancelled = true;
            throw;
        }
    });
    control.SetHandler([&](const Note& note) {
        if (note.code == 5000)
            operations.Response(Answer(note.text, L"cancel"));
    });
    // The cancel has been sent by the time the first page counts as handled, yet the run is
    // expected to end with the tick. The single page shows that the second wrote no page with 9 s.
    Start(20001);
    ASSERT_TRUE(control.WaitForPages(1));
    Tick();
    ASSERT_TRUE(Finish());
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(control.Pages().size(), 1u);
}

TEST_F(MethodExchangeThreads, ACancelDuringADelayLetsItEndAndCancelsTheNextPage)
{
    std::atomic<bool> delayEnded{false};
    std::atomic<bool> cancelled{false};
    Add(20001, [&](TestMethod& m) {
        m.Library().Delay(2, L"Wait");
        delayEnded = true;
        try {
            m.Library().Acknowledge(L"Next");
        } catch (const cancel_exception&) {
            cancelled = true;
            throw;
        }
    });
    Start(20001);
    ASSERT_TRUE(control.WaitForPages(1));
    // The delay does not take this cancel: its second page still comes after the first tick. The
    // cancel is kept and meets the acknowledge page, so the pages are two of the delay and one
    // more.
    EXPECT_TRUE(operations.Cancel());
    Tick();
    ASSERT_TRUE(control.WaitForPages(2));
    Tick();
    ASSERT_TRUE(Finish());
    EXPECT_TRUE(delayEnded);
    EXPECT_TRUE(cancelled);
    // The acknowledge page was sent and ended at once.
    EXPECT_TRUE(control.WaitForPages(3));
    EXPECT_EQ(control.Pages().size(), 3u);
}

TEST_F(MethodExchangeThreads, TheEndOfTheWaitsEndsADelayAtOnce)
{
    std::atomic<bool> cancelled{false};
    Add(20001, [&](TestMethod& m) {
        try {
            m.Library().Delay(100, L"Long");
        } catch (const cancel_exception&) {
            cancelled = true;
            throw;
        }
    });
    Start(20001);
    ASSERT_TRUE(control.WaitForPages(1));
    // Makes sure the countdown is under way before the waits are ended. The clock is not moved
    // afterwards, so the delay cannot have ended by its time.
    ASSERT_TRUE(clock->WaitForTimedWaiters(1));
    operations.EndWaits();
    ASSERT_TRUE(Finish());
    EXPECT_TRUE(cancelled);
}

TEST_F(MethodExchangeThreads, TicksAndAnswersNeverUseTheDelayPageAtOnce)
{
    std::atomic<int> answers{0};
    control.SetHandler([&](const Note& note) {
        if (note.code != 5000)
            return;
        // Answers that do not cancel replace the page, which the next second rewrites.
        for (int i = 0; i < 5; ++i) {
            operations.Response(Answer(note.text, L"ok"));
            ++answers;
        }
    });
    Add(20001, [](TestMethod& m) { m.Library().Delay(6, L"Busy"); });
    Start(20001);
    // Each of the first five pages is handled with its five answers before the tick. The last tick
    // below does not wait for page six, so its answers may meet the final second. Six pages with
    // five answers each give 30.
    for (std::size_t page = 1; page <= 5; ++page) {
        ASSERT_TRUE(control.WaitForPages(page));
        Tick();
    }
    Tick();
    ASSERT_TRUE(Finish());
    EXPECT_TRUE(control.WaitForPages(6));
    EXPECT_EQ(control.Pages().size(), 6u);
    EXPECT_EQ(answers.load(), 30);
}

TEST_F(MethodExchangeThreads, ASecondThatCannotWriteThePageEndsTheDelayAsFailed)
{
    std::atomic<bool> undone{false};
    TestMethod* undo = Add(20002, [&](TestMethod&) { undone = true; });
    Add(20001, [&](TestMethod& m) {
        m.AddAbortMethod(undo);
        m.Library().Delay(5, L"Wait");
    });
    control.SetHandler([&](const Note& note) {
        if (note.code != 5000)
            return;
        // An answer that keeps only the Response: the page has no control data any more.
        const testframe::MethodPageView view = testframe::ReadMethodPage(note.text);
        // The page id matches, so the answer is taken and replaces the page. The next second then
        // finds nothing to write its number into, and the delay fails, which makes the run go
        // through its abort method.
        operations.Response(L"<Response clicked='ok' pageId='" + view.pageId + L"'/>");
    });
    Start(20001);
    ASSERT_TRUE(control.WaitForPages(1));
    Tick();
    ASSERT_TRUE(Finish());
    EXPECT_TRUE(undone);
    EXPECT_EQ(control.Pages().size(), 1u);
}

TEST_F(MethodExchangeThreads, ATimedMessageShowsThreeSecondsWithoutAnAnswer)
{
    Add(20001, [](TestMethod& m) {
        EXPECT_EQ(m.Library().DisplayMessage(L"Saved"), 0);
        m.Library().PutMessage(L"Next");
    });
    // The first message is left unanswered on purpose, so that it can end by the clock alone. Only
    // the message after it is confirmed, which lets the run finish.
    control.SetHandler([&](const Note& note) {
        if (note.code == 5000 && Label(note.text) == L"Next")
            operations.Response(Answer(note.text, L"ok"));
    });
    Start(20001);
    ASSERT_TRUE(control.WaitForPages(1));
    Tick();
    Tick();
    // Two of the three seconds have passed and the next message must not have been sent yet.
    EXPECT_EQ(control.Pages().size(), 1u);
    Tick();
    ASSERT_TRUE(control.WaitForPages(2));
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Label(control.Pages()[0]), L"Saved");
}

TEST_F(MethodExchangeThreads, TheEndOfTheWaitsReachesThePageOfANestedAbortMethod)
{
    std::atomic<bool> nestedCancelled{false};
    TestMethod* undo = Add(20002, [&](TestMethod& m) {
        try {
            m.Library().Acknowledge(L"Undo?");
        } catch (const cancel_exception&) {
            nestedCancelled = true;
            throw;
        }
    });
    Add(20001, [&](TestMethod& m) {
        m.AddAbortMethod(undo);
        m.MethodAbort();
    });
    // The cancel comes first and should leave the nested page waiting; the end of the waits then
    // ends it. No clock is moved, so nothing else can finish this run.
    control.SetHandler([&](const Note& note) {
        // A cancel does not reach the abort method; the end of the waits does.
        if (note.code == 5000) {
            operations.Cancel();
            operations.EndWaits();
        }
    });
    Start(20001);
    ASSERT_TRUE(Finish());
    EXPECT_TRUE(nestedCancelled);
}

} // namespace
