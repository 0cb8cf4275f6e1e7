// Request items and the response buffer on one thread: matching, queueing, the results of a wait.
#include "dtmframework/communication/ResponseBuffer.h"

#include <gtest/gtest.h>

namespace {

// Builds completed answers by hand and passes them through CResponseBuffer without a second
// thread, so nearly every wait uses a time-out of 0 and reports what the queue holds at that
// moment. A wait takes an item describing the wanted answer, and on success that same item carries
// the response. Items go to AddResponse as raw pointers, and no test deletes one afterwards.
RequestItem* Answer(const wchar_t* invokeId, const wchar_t* response, RequestKind kind = RequestKindTransaction)
{
    auto* item = new RequestItem(kind, invokeId, L"request", false);
    item->SetResponse(response);
    return item;
}

TEST(RequestItem, MatchesByInvokeIdOrKind)
{
    struct Case {
        const wchar_t* answerId;
        RequestKind answerKind;
        const wchar_t* waiterId;
        RequestKind waiterKind;
        bool matches;
    };
    // A waiter of kind Any is compared by invoke id, with case, and its empty id accepts every
    // answer here. The rule is one-sided: an answer with an empty id does not satisfy a waiter for
    // a. When the waiter names a kind, the kind decides, so connect answer a matches connect
    // waiter b.
    const Case cases[] = {
        {L"a", RequestKindTransaction, L"a", RequestKindAny, true},
        {L"a", RequestKindTransaction, L"b", RequestKindAny, false},
        {L"a", RequestKindTransaction, L"", RequestKindAny, true},
        {L"", RequestKindAny, L"a", RequestKindAny, false},
        {L"", RequestKindAny, L"", RequestKindAny, true},
        {L"a", RequestKindConnect, L"b", RequestKindConnect, true},
        {L"a", RequestKindConnect, L"b", RequestKindDisconnect, false},
        {L"A", RequestKindTransaction, L"a", RequestKindAny, false},
    };
    for (const Case& c : cases) {
        const RequestItem answer(c.answerKind, c.answerId, L"", false);
        const RequestItem waiter(c.waiterKind, c.waiterId, L"", false);
        EXPECT_EQ(answer.Matches(waiter), c.matches) << c.answerId << " / " << c.waiterId;
    }
}

TEST(RequestItem, AFailureEmptiesTheResponse)
{
    RequestItem item(RequestKindConnect, L"i", L"doc", true);
    item.SetResponse(L"answer");
    EXPECT_TRUE(item.IsCompleted());
    EXPECT_FALSE(item.IsFailed());
    // Failing an item that already has its answer discards the text, so a reader cannot take a
    // stale response for a valid one.
    item.SetFailed();
    EXPECT_TRUE(item.IsFailed());
    EXPECT_EQ(item.GetResponse().wstr(), L"");
    RequestItem copy;
    item.CopyTo(copy);
    EXPECT_TRUE(copy.IsFailed());
    EXPECT_TRUE(copy.GetRequestFlag());
    EXPECT_EQ(copy.GetKind(), RequestKindConnect);
    EXPECT_EQ(copy.GetRequest().wstr(), L"doc");
}

TEST(ResponseBuffer, QueuedAnswersAreTakenByTheirWaitOnly)
{
    CResponseBuffer buffer;
    EXPECT_FALSE(buffer.AddResponse(nullptr));
    EXPECT_TRUE(buffer.AddResponse(Answer(L"a", L"first a")));
    EXPECT_TRUE(buffer.AddResponse(Answer(L"b", L"b")));
    EXPECT_TRUE(buffer.AddResponse(Answer(L"a", L"second a")));

    RequestItem other(RequestKindAny, L"c", L"", false);
    // A wait that finds nothing leaves the three queued answers where they are.
    EXPECT_EQ(buffer.WaitForResponse(other, 0), WaitResultTimeout);

    RequestItem waiter(RequestKindAny, L"a", L"", false);
    // Of the two answers for a, the one queued first is handed out first.
    EXPECT_EQ(buffer.WaitForResponse(waiter, 0), WaitResultReceived);
    EXPECT_EQ(waiter.GetResponse().wstr(), L"first a");
    // Dropping takes the older of two answers only.
    buffer.AddResponse(Answer(L"b", L"b again"));
    buffer.DropQueuedResponse(L"b");
    RequestItem b(RequestKindAny, L"b", L"", false);
    EXPECT_EQ(buffer.WaitForResponse(b, 0), WaitResultReceived);
    EXPECT_EQ(b.GetResponse().wstr(), L"b again");
    // Three answers were queued, one a was taken, one b added, one b dropped and one b taken: 3 -
    // 1 + 1 - 1 - 1 = 1, the second a.
    EXPECT_EQ(buffer.GetQueueSize(), 1u);
    buffer.ClearQueue();
    EXPECT_EQ(buffer.WaitForResponse(waiter, 0), WaitResultTimeout);
}

TEST(ResponseBuffer, ADisabledBufferDropsAnswersAndAbortsWaits)
{
    CResponseBuffer buffer;
    buffer.AddResponse(Answer(L"a", L"kept"));
    buffer.SetEnabled(false);
    EXPECT_FALSE(buffer.AddResponse(Answer(L"b", L"lost")));
    RequestItem a(RequestKindAny, L"a", L"", false);
    EXPECT_EQ(buffer.WaitForResponse(a, 0), WaitResultReceived) << "a queued answer is still there";
    RequestItem b(RequestKindAny, L"b", L"", false);
    EXPECT_EQ(buffer.WaitForResponse(b, 0), WaitResultAborted);
    // Even an unlimited wait has to return at once on a disabled buffer; otherwise this test would
    // hang.
    EXPECT_EQ(buffer.WaitForResponse(b, INFINITE), WaitResultAborted);
    buffer.SetEnabled(true);
    EXPECT_EQ(buffer.WaitForResponse(b, 0), WaitResultTimeout);
}

TEST(ResponseBuffer, AFailedItemEndsTheWaitAsReceived)
{
    CResponseBuffer buffer;
    auto* failed = new RequestItem(RequestKindTransaction, L"a", L"request", false);
    failed->SetFailed();
    buffer.AddResponse(failed);
    RequestItem waiter(RequestKindAny, L"a", L"", false);
    // Received says that an item arrived, not that the request succeeded, so callers must also ask
    // IsFailed.
    EXPECT_EQ(buffer.WaitForResponse(waiter, 0), WaitResultReceived);
    EXPECT_TRUE(waiter.IsFailed());
    EXPECT_EQ(waiter.GetResponse().wstr(), L"");
}

} // namespace
