// The read and apply requests of the controls and the core's worker queue: the requests are refused
// before the queue, queued edit-session requests are cancelled, and the queue limit holds for
// every post.
#include "DeviceModel/commands/Communication.h"
#include "DeviceModel/commands/CommunicationOptimizer.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "dtmcore/tests/CoreWorkerTestSupport.h"

#include <future>
#include <memory>
#include <string>
#include <vector>

namespace {

using core_test::CoreFixture;

constexpr LONG kLoopCurrent = 531;
constexpr LONG kPercentRange = 534;
constexpr LONG kDescriptor = 511;

// Lists the queued requests in queue order without removing any.
class Inspection : public Threading::CPredicateBase<CommandRequest> {
public:
    explicit Inspection(std::vector<std::wstring>& seen) : m_seen(seen) {}
    bool operator()(CommandRequest* request) const override
    {
        m_seen.push_back(std::to_wstring(request->m_type) + L"/" + std::to_wstring(request->m_sessionId) + L"/" +
                         std::to_wstring(request->m_operation) + L" " + request->m_text.wstr() + L" [" +
                         request->m_filterText.wstr() + L"] [" + request->m_text2.wstr() + L"] " +
                         std::to_wstring(request->m_parameterId));
        return false;
    }

private:
    std::vector<std::wstring>& m_seen;
};

class CoreParameterAccessQueueTest : public CoreFixture {
protected:
    CoreParameterAccessQueueTest()
    {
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
        m_log.WaitFor(L"functionFinished gate");
    }
    ~CoreParameterAccessQueueTest() override
    {
        // The worker leaves the gate and ends before the gate goes.
        m_release.set_value();
        m_core.StopWorker();
    }

    CPrimitiveParameter& Online(LONG id)
    {
        return *m_core.Model().GetParameters()->GetDataSet(2)->GetPrimitiveParameter(id);
    }
    std::vector<std::wstring> Queued()
    {
        std::vector<std::wstring> seen;
        m_core.RemoveQueued(Inspection(seen));
        return seen;
    }
    bool Read(const wchar_t* control, LONG id, VARIANT_BOOL front)
    {
        VARIANT_BOOL posted = 7;
        EXPECT_EQ(m_core.RequestParameterRead(0, _bstr_t(control), id, front, &posted), S_OK);
        return posted == VARIANT_TRUE;
    }
    bool Apply(LONG id, const wchar_t* value, VARIANT_BOOL front)
    {
        const std::wstring applyData =
            L"<ApplyData parameterId='" + std::to_wstring(id) + L"' newValue='" + value + L"'/>";
        VARIANT_BOOL posted = 7;
        EXPECT_EQ(m_core.RequestApplyData(2, _bstr_t(applyData.c_str()), id, _bstr_t(value), front, &posted), S_OK);
        return posted == VARIANT_TRUE;
    }
    // An edit-session request as a control's read (operation 4) or apply (operation 5) carries it.
    bool PostEdit(LONG operation, const wchar_t* text, const wchar_t* filter)
    {
        auto request = std::make_unique<CommandRequest>(CommandRequestType::ManageEditSession, 0, operation,
                                                        _bstr_t(text), _bstr_t(filter), _bstr_t(L""));
        if (!m_core.PostRequest(request.get()))
            return false;
        request.release();
        return true;
    }
    ICommunicationOptimizer& Optimizer() { return *m_core.Model().GetCommunicationService()->GetOptimizer(); }
    // The error records of the location.
    std::vector<std::wstring> Errors(const std::wstring& location)
    {
        std::vector<std::wstring> found;
        for (const auto& record : m_logger.Records())
            if (record.level == LOG_LEVEL_ERROR && record.location.rfind(location, 0) == 0)
                found.push_back(record.message + L" " + record.details);
        return found;
    }

    std::promise<void> m_release;
    std::shared_future<void> m_gate = m_release.get_future().share();
};

} // namespace

TEST_F(CoreParameterAccessQueueTest, ReadsAndAppliesOfTheControlsAreRefusedBeforeTheQueueAndLeaveNothingPending)
{
    Online(kLoopCurrent).SetValueUpToDate(true);
    Online(kPercentRange).SetValueUpToDate(true);
    EXPECT_FALSE(Read(L"view A", kLoopCurrent, VARIANT_FALSE));
    EXPECT_FALSE(Read(L"view B", kDescriptor, VARIANT_TRUE));
    EXPECT_FALSE(Apply(kDescriptor, L"TANK 7", VARIANT_FALSE));
    EXPECT_FALSE(Apply(kLoopCurrent, L"12", VARIANT_TRUE));

    EXPECT_TRUE(Queued().empty());
    EXPECT_FALSE(m_core.EditSessionRunning());
    EXPECT_EQ(Errors(L"CDTMCoreImpl::RequestParameterRead"),
              (std::vector<std::wstring>{L"Request not available 531", L"Request not available 511"}));
    EXPECT_EQ(Errors(L"CDTMCoreImpl::RequestApplyData"),
              (std::vector<std::wstring>{L"Request not available 511", L"Request not available 531"}));
    // The values of a refused read's command show as not up to date, and nothing counts as on its way.
    EXPECT_FALSE(Online(kLoopCurrent).IsValueUpToDate());
    EXPECT_FALSE(Online(kPercentRange).IsValueUpToDate()) << "read by the same command";
    EXPECT_TRUE(Optimizer().NeedsRead(kLoopCurrent));
    EXPECT_TRUE(Optimizer().NeedsRead(kDescriptor));
}

TEST_F(CoreParameterAccessQueueTest, CancellingRemovesTheQueuedEditRequestsOfOneControlOrAllAndResetsTheOptimizer)
{
    ASSERT_TRUE(PostEdit(4, L"531", L"view A"));
    ASSERT_TRUE(PostEdit(4, L"511", L"view B"));
    ASSERT_TRUE(PostEdit(5, L"X", L"<ApplyData parameterId='511' newValue='X'/>"));
    // The values of the loop current's read command count as on their way.
    ASSERT_TRUE(Optimizer().NeedsRead(kLoopCurrent));
    ASSERT_FALSE(Optimizer().NeedsRead(kLoopCurrent));

    VARIANT_BOOL done = VARIANT_FALSE;
    EXPECT_EQ(m_core.CancelParameterReads(_bstr_t(L"view A"), VARIANT_FALSE, &done), S_OK);
    EXPECT_EQ(done, VARIANT_TRUE);
    std::vector<std::wstring> queued = Queued();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_NE(queued[0].find(L"[view B]"), std::wstring::npos);
    EXPECT_TRUE(Optimizer().NeedsRead(kLoopCurrent)) << "the optimizer forgot the cancelled read";

    ASSERT_TRUE(PostEdit(4, L"531", L"view A"));
    EXPECT_EQ(m_core.CancelParameterReads(_bstr_t(L"other"), VARIANT_TRUE, &done), S_OK);
    queued = Queued();
    ASSERT_EQ(queued.size(), 1u) << "every read is gone, the apply stays";
    EXPECT_EQ(queued[0].rfind(L"3/0/5 X", 0), 0u);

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
    auto front = std::make_unique<CommandRequest>(CommandRequestType::PublishTag, _bstr_t(L""));
    EXPECT_FALSE(m_core.PostRequestFirst(front.get()));
    EXPECT_FALSE(m_core.PostWorkerRequestBack(CommandRequestType::PublishTag));
    EXPECT_EQ(m_core.QueuedCount(), 20);

    // An upload order does not fit either: it ends at once, and its preparation is given back.
    VARIANT_BOOL accepted = VARIANT_TRUE;
    EXPECT_EQ(m_core.UploadRequest(_bstr_t(L"up-1"), _bstr_t(L""), &accepted), S_OK);
    EXPECT_EQ(accepted, VARIANT_FALSE);
    EXPECT_EQ(m_log.With(core_test::Notification(L"*", 503, L"Failed")).size(), 1u);

    // The limit the frame sets counts from the next post on.
    ASSERT_TRUE(m_core.Callback_SetItem(_bstr_t(L"MaxNumberOfWorkerQueueItems"), _variant_t(L"21")));
    EXPECT_TRUE(m_core.PostRequestFirst(front.release()));
    EXPECT_FALSE(PostEdit(11, L"", L""));
    ASSERT_TRUE(m_core.Callback_SetItem(_bstr_t(L"MaxNumberOfWorkerQueueItems"), _variant_t(L"0")));
    m_core.RemoveQueued(CFlushPredicate());
    EXPECT_FALSE(PostEdit(11, L"", L"")) << "a limit of 0 refuses everything";
    ASSERT_TRUE(m_core.Callback_SetItem(_bstr_t(L"MaxNumberOfWorkerQueueItems"), _variant_t(L"20")));
    accepted = VARIANT_FALSE;
    EXPECT_EQ(m_core.UploadRequest(_bstr_t(L"up-2"), _bstr_t(L""), &accepted), S_OK);
    EXPECT_EQ(accepted, VARIANT_TRUE) << "the refused upload left nothing prepared";
    m_core.RemoveQueued(CFlushPredicate());
}
