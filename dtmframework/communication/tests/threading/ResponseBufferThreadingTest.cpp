// The response buffer between a waiting thread and the threads that answer.
#include "dtmframework/communication/ResponseBuffer.h"
#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

RequestItem* Answer(const wchar_t* invokeId, const wchar_t* response)
{
    auto* item = new RequestItem(RequestKindTransaction, invokeId, L"request", false);
    item->SetResponse(response);
    return item;
}

class ResponseBufferThreading : public ::testing::Test {
protected:
    // Time stands at 100 until a test calls Advance, so a wait cannot expire by itself. The
    // declaration order matters: m_useClock is built from m_clock, and m_buffer is created after
    // the test clock is installed and destroyed before it is removed.
    std::shared_ptr<platform::ManualClock> m_clock = std::make_shared<platform::ManualClock>(100);
    platform::ScopedClockForTesting m_useClock{m_clock};
    CResponseBuffer m_buffer;
};

TEST_F(ResponseBufferThreading, AnAnswerWakesItsWaiterAndOthersAreQueued)
{
    RequestItem waiter(RequestKindAny, L"a", L"", false);
    WaitResult result = WaitResultBusy;
    std::thread waiting([&] { result = m_buffer.WaitForResponse(waiter, 5000); });
    // Blocks until the thread is inside its timed wait. Without this the second waiter could get
    // in first and would not be refused.
    m_clock->WaitForTimedWaiters(1);

    // A second waiter is refused at once and does not disturb the first.
    RequestItem second(RequestKindAny, L"b", L"", false);
    EXPECT_EQ(m_buffer.WaitForResponse(second, 5000), WaitResultBusy);
    m_buffer.AddResponse(Answer(L"b", L"for b"));
    // The answer for b comes first, so the test also shows that a foreign answer does not end the
    // wait for a.
    m_buffer.AddResponse(Answer(L"a", L"for a"));
    waiting.join();
    EXPECT_EQ(result, WaitResultReceived);
    EXPECT_EQ(waiter.GetResponse().wstr(), L"for a");
    EXPECT_EQ(m_buffer.GetQueueSize(), 1u);
    // The item refused earlier now gets the queued answer, with a time-out of 0, because the first
    // waiter has left.
    EXPECT_EQ(m_buffer.WaitForResponse(second, 0), WaitResultReceived);
}

TEST_F(ResponseBufferThreading, TimeOutAndDisablingEndTheWait)
{
    RequestItem waiter(RequestKindAny, L"a", L"", false);
    WaitResult result = WaitResultBusy;
    std::thread waiting([&] { result = m_buffer.WaitForResponse(waiter, 1000); });
    m_clock->WaitForTimedWaiters(1);
    // Moves the clock from 100 to 1100, exactly the time-out, which must already end the wait.
    m_clock->Advance(1000);
    waiting.join();
    EXPECT_EQ(result, WaitResultTimeout);

    std::thread aborted([&] { result = m_buffer.WaitForResponse(waiter, 1000); });
    m_clock->WaitForTimedWaiters(1);
    // The clock stands still during this second wait, so only disabling can end it.
    m_buffer.SetEnabled(false);
    aborted.join();
    EXPECT_EQ(result, WaitResultAborted);
}

// The answer and the time-out at the same moment: whichever wins, an answer that reached the
// item is reported as received, and one that did not is queued, never lost in between.
TEST_F(ResponseBufferThreading, AnAnswerAtTheTimeOutIsNeverLost)
{
    for (int round = 0; round < 200; ++round) {
        // A round that times out leaves its answer queued, and a shared buffer would hand it to
        // the next round's waiter.
        CResponseBuffer buffer;
        RequestItem waiter(RequestKindAny, L"a", L"", false);
        WaitResult result = WaitResultBusy;
        std::thread waiting([&] { result = buffer.WaitForResponse(waiter, 10); });
        m_clock->WaitForTimedWaiters(1);
        std::atomic<bool> go{false};
        std::thread answering([&] {
            while (!go) {
            }
            buffer.AddResponse(Answer(L"a", L"late"));
        });
        // Releases the spinning thread right before the clock moves, so that AddResponse and the
        // time-out run as close together as possible.
        go = true;
        m_clock->Advance(10);
        answering.join();
        waiting.join();
        if (result == WaitResultReceived) {
            EXPECT_EQ(waiter.GetResponse().wstr(), L"late");
            EXPECT_EQ(buffer.GetQueueSize(), 0u);
        } else {
            ASSERT_EQ(result, WaitResultTimeout);
            EXPECT_EQ(waiter.GetResponse().wstr(), L"") << "an answer in the item is not reported as time-out";
            EXPECT_EQ(buffer.GetQueueSize(), 1u);
        }
    }
}

} // namespace
