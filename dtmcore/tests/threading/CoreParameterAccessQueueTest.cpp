// The read and apply requests of the controls on the core's worker queue: what they carry, where
// they are queued, reads that are already on their way, their cancellation, and the queue limit
// that holds for every post.
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "dtmcore/tests/CoreWorkerTestSupport.h"

#include <future>
#include <memory>
#include <string>
#include <vector>

namespace {

using core_test::CoreFixture;

// Checks what the controls' read, apply and cancel calls leave on the core's worker queue. The
// fixture parks the worker inside a first request, so later posts stay queued, and a predicate
// that matches nothing lists them as text. The tests call the core as a control or the frame
// would, then compare that list or its length. The gate has to be entered before the first post is
// counted and opened before the worker is stopped, so constructor and destructor keep that order.
constexpr LONG kLoopCurrent = 531;
constexpr LONG kPercentRange = 534;
constexpr LONG kDescriptor = 511;

// Lists the queued requests in queue order without removing any.
class Inspection : public Threading::CPredicateBase<CommandRequest> {
public:
    // Keeps a reference, so the list has to outlive the predicate. The call operator is const and
    // can still append through it.
    explicit Inspection(std::vector<std::wstring>& seen) : m_seen(seen) {}
    bool operator()(CommandRequest* request) const override
    {
        // One line for each request: type/session/operation, text, [filter], [second text],
        // parameter id. An apply of TANK 7 to 511 in session 2 starts with "3/2/5 TANK 7" and ends
        // with "511".
        m_seen.push_back(std::to_wstring(request->m_type) + L"/" + std::to_wstring(request->m_sessionId) + L"/" +
                         std::to_wstring(request->m_operation) + L" " + request->m_text.wstr() + L" [" +
                         request->m_filterText.wstr() + L"] [" + request->m_text2.wstr() + L"] " +
                         std::to_wstring(request->m_parameterId));
        // False means no match, so RemoveQueued goes on to the next request and takes nothing out.
        return false;
    }

private:
    std::vector<std::wstring>& m_seen;
};

class CoreParameterAccessQueueTest : public CoreFixture {
protected:
    CoreParameterAccessQueueTest()
    {
        // State 2 keeps the PrepareOnline request below from running an identity check against the
        // device.
        m_core.SetIdentityCheckState(2);
        m_core.m_state = DtmStateOnline;
        // The worker stays inside the first request until the test ends, so that what the
        // controls post stays queued.
        m_core.m_onFunctionFinished = [this](const std::wstring& id) {
            if (id == L"gate")
                m_gate.wait();
        };
        m_core.StartWorker();
        m_core.PostRequest(new CommandRequest(CommandRequestType::PrepareOnline, _bstr_t(L"gate")));
        // Once this event is logged the worker has taken the gate request off the queue, so it
        // does not count in any list or against the limit.
        m_log.WaitFor(L"functionFinished gate");
    }
    ~CoreParameterAccessQueueTest() override
    {
        // The worker leaves the gate and ends before the gate goes.
        m_release.set_value();
        // Has to happen here: the gate is a member of this class and would be gone by the time the
        // base class is destroyed.
        m_core.StopWorker();
    }

    CPrimitiveParameter& Online(LONG id)
    {
        return *m_core.Model().GetParameters()->GetDataSet(2)->GetPrimitiveParameter(id);
    }
    // Uses the removal call as a plain walk, so it can be called repeatedly within a test without
    // changing the queue.
    std::vector<std::wstring> Queued()
    {
        std::vector<std::wstring> seen;
        m_core.RemoveQueued(Inspection(seen));
        return seen;
    }
    bool Read(const wchar_t* control, LONG id, VARIANT_BOOL front)
    {
        // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so an answer that is not written
        // cannot pass for a successful post.
        VARIANT_BOOL posted = 7;
        EXPECT_EQ(m_core.RequestParameterRead(0, _bstr_t(control), id, front, &posted), S_OK);
        return posted == VARIANT_TRUE;
    }
    bool Apply(LONG id, const wchar_t* value, VARIANT_BOOL front)
    {
        // The value is inserted as it is, so test values must hold no apostrophe or markup
        // character.
        const std::wstring applyData =
            L"<ApplyData parameterId='" + std::to_wstring(id) + L"' newValue='" + value + L"'/>";
        VARIANT_BOOL posted = 7;
        EXPECT_EQ(m_core.RequestApplyData(2, _bstr_t(applyData.c_str()), id, _bstr_t(value), front, &posted), S_OK);
        return posted == VARIANT_TRUE;
    }

    // An edit-session request as a control's read (operation 4) or apply (operation 5) carries it.
    bool PostEdit(LONG operation, const wchar_t* text, const wchar_t* filter)
    {
        // The smart pointer keeps the request until the queue has accepted it; a refused request
        // still belongs to the caller and is freed on return.
        auto request = std::make_unique<CommandRequest>(CommandRequestType::ManageEditSession, 0, operation,
                                                        _bstr_t(text), _bstr_t(filter), _bstr_t(L""));
        if (!m_core.PostRequest(request.get()))
            return false;
        request.release();
        return true;
    }
    std::promise<void> m_release;
    // Declared after m_release because it is initialized from it.
    std::shared_future<void> m_gate = m_release.get_future().share();
};

} // namespace

TEST_F(CoreParameterAccessQueueTest, ReadsAndAppliesAreQueuedAsEditSessionRequests)
{
    ASSERT_TRUE(Read(L"view A", kLoopCurrent, VARIANT_FALSE));
    EXPECT_TRUE(m_core.EditSessionRunning());
    ASSERT_TRUE(Apply(kDescriptor, L"TANK 7", VARIANT_FALSE));
    ASSERT_TRUE(Read(L"view B", kDescriptor, VARIANT_TRUE));
    // View B's read was posted last but with the front flag, so it heads the list. A read carries
    // the parameter id as text and the control as filter, with 0 as its id field; an apply carries
    // the value as text, the ApplyData as filter and the id in its own field.
    EXPECT_EQ(Queued(), (std::vector<std::wstring>{
                            L"3/0/4 511 [view B] [] 0",
                            L"3/0/4 531 [view A] [] 0",
                            L"3/2/5 TANK 7 [<ApplyData parameterId='511' newValue='TANK 7'/>] [] 511",
                        }));
}

TEST_F(CoreParameterAccessQueueTest, AReadOnItsWayIsNotQueuedAgainUntilAnApplyOrACancel)
{
    ASSERT_TRUE(Read(L"view A", kLoopCurrent, VARIANT_FALSE));
    EXPECT_FALSE(Read(L"view A", kLoopCurrent, VARIANT_FALSE));
    EXPECT_FALSE(Read(L"view B", kPercentRange, VARIANT_FALSE)) << "read by the same command";
    EXPECT_TRUE(Online(kLoopCurrent).IsValueUpToDate()) << "an unnecessary read marks nothing";
    EXPECT_EQ(Queued().size(), 1u);

    // Writing the loop current brings the values of its read command again.
    ASSERT_TRUE(Apply(kLoopCurrent, L"12", VARIANT_FALSE));
    EXPECT_TRUE(Read(L"view B", kPercentRange, VARIANT_FALSE));
    // The first read, the apply and the repeated read; the two refused reads added nothing.
    EXPECT_EQ(Queued().size(), 3u);
}

TEST_F(CoreParameterAccessQueueTest, CancellingRemovesTheReadsOfOneControlOrAllAndResetsTheOptimizer)
{
    ASSERT_TRUE(Read(L"view A", kLoopCurrent, VARIANT_FALSE));
    ASSERT_TRUE(Read(L"view B", kDescriptor, VARIANT_FALSE));
    ASSERT_TRUE(Apply(kDescriptor, L"X", VARIANT_FALSE));

    VARIANT_BOOL done = VARIANT_FALSE;
    // With the flag false only the named control's reads go: of three requests, view B's read and
    // the apply stay.
    EXPECT_EQ(m_core.CancelParameterReads(_bstr_t(L"view A"), VARIANT_FALSE, &done), S_OK);
    EXPECT_EQ(done, VARIANT_TRUE);
    std::vector<std::wstring> queued = Queued();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_NE(queued[0].find(L"[view B]"), std::wstring::npos);

    ASSERT_TRUE(Read(L"view A", kLoopCurrent, VARIANT_FALSE)) << "the optimizer forgot the cancelled read";
    // The control "other" has posted nothing, so it is the true flag that removes the reads of
    // both views.
    EXPECT_EQ(m_core.CancelParameterReads(_bstr_t(L"other"), VARIANT_TRUE, &done), S_OK);
    queued = Queued();
    ASSERT_EQ(queued.size(), 1u) << "every read is gone, the apply stays";
    // A reverse search limited to position 0 is a test for the beginning of the text.
    EXPECT_EQ(queued[0].rfind(L"3/2/5 X", 0), 0u);

    // The queued apply is found by its ApplyData text including the value: Y for the same
    // parameter leaves the X request alone.
    EXPECT_EQ(m_core.CancelApplyData(_bstr_t(L"<ApplyData parameterId='511' newValue='Y'/>"), VARIANT_FALSE, &done),
              S_OK);
    EXPECT_EQ(Queued().size(), 1u);
    EXPECT_EQ(m_core.CancelApplyData(_bstr_t(L"<ApplyData parameterId='511' newValue='X'/>"), VARIANT_FALSE, &done),
              S_OK);
    EXPECT_TRUE(Queued().empty());
}

TEST_F(CoreParameterAccessQueueTest, TheQueueLimitRefusesEveryPostFromTheLimitOn)
{
    // The default limit: twenty queued requests.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(PostEdit(11, L"", L"")) << i;
    EXPECT_FALSE(PostEdit(11, L"", L""));
    // Kept in a smart pointer because the refused post must not take it; the same request is
    // posted again once the limit is higher.
    auto front = std::make_unique<CommandRequest>(CommandRequestType::PublishTag, _bstr_t(L""));
    EXPECT_FALSE(m_core.PostRequestFirst(front.get()));
    EXPECT_FALSE(m_core.PostWorkerRequestBack(CommandRequestType::PublishTag));
    EXPECT_FALSE(Read(L"view A", kLoopCurrent, VARIANT_FALSE)) << "a control's read too";
    EXPECT_FALSE(Apply(kDescriptor, L"TANK 7", VARIANT_FALSE)) << "and its write";
    EXPECT_EQ(m_core.QueuedCount(), 20);

    // An upload order does not fit either: it ends at once, and its preparation is given back.
    VARIANT_BOOL accepted = VARIANT_TRUE;
    EXPECT_EQ(m_core.UploadRequest(_bstr_t(L"up-1"), _bstr_t(L""), &accepted), S_OK);
    EXPECT_EQ(accepted, VARIANT_FALSE);
    EXPECT_EQ(m_log.With(core_test::Notification(L"*", 503, L"Failed")).size(), 1u);

    // The limit the frame sets counts from the next post on.
    ASSERT_TRUE(m_core.Callback_SetItem(_bstr_t(L"MaxNumberOfWorkerQueueItems"), _variant_t(L"21")));
    // Twenty are queued and the limit is 21, so exactly one more fits and the next post is
    // refused.
    EXPECT_TRUE(m_core.PostRequestFirst(front.release()));
    EXPECT_FALSE(PostEdit(11, L"", L""));
    ASSERT_TRUE(m_core.Callback_SetItem(_bstr_t(L"MaxNumberOfWorkerQueueItems"), _variant_t(L"0")));
    // Emptied first, so that the refusal that follows comes from the limit and not from a full
    // queue.
    m_core.RemoveQueued(CFlushPredicate());
    EXPECT_FALSE(PostEdit(11, L"", L"")) << "a limit of 0 refuses everything";
    ASSERT_TRUE(m_core.Callback_SetItem(_bstr_t(L"MaxNumberOfWorkerQueueItems"), _variant_t(L"20")));
    accepted = VARIANT_FALSE;
    EXPECT_EQ(m_core.UploadRequest(_bstr_t(L"up-2"), _bstr_t(L""), &accepted), S_OK);
    EXPECT_EQ(accepted, VARIANT_TRUE) << "the refused upload left nothing prepared";
    // Takes the accepted upload out again, so that it does not start when the destructor opens the
    // gate.
    m_core.RemoveQueued(CFlushPredicate());
}
