// The frame's container: each interface switchable off, failing or scripted; save requests and
// dialogs answered as the test says; every call recorded with its thread.
#include "tools/testframe/TestContainer.h"
#include "platform/win32/Threads.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace testframe;

namespace {

// Gives each test a fresh container and recorder. Work the container hands over for later is only
// stored in a list, which stands in for the message loop, so a test can look at the state both
// before and after that work has run.
class TestContainerTest : public testing::Test {
protected:
    TestContainerTest()
        : recorder(std::make_shared<CCallRecorder>()),
          container(new CTestContainer(recorder, [this](std::function<void()> work) { posted.push_back(work); }))
    {
    }
    // The list is moved out first because a job may post more work, and growing the list while
    // looping over it would invalidate the loop. Such new work waits for the next call.
    void RunPosted()
    {
        auto work = std::move(posted);
        posted.clear();
        for (auto& job : work)
            job();
    }

    // The order of the members matters: the recorder must exist before the container that receives
    // it. As destruction goes in reverse, the container also goes before the list its callback
    // writes to.
    std::shared_ptr<CCallRecorder> recorder;
    std::vector<std::function<void()>> posted;
    CComPtr<CTestContainer> container;
};

struct InterfaceCase {
    const IID* iid;
    const wchar_t* name; // the recorded call
    // Takes a plain IUnknown so that each call has to ask the container for the interface first,
    // as a real caller would.
    std::function<HRESULT(IUnknown*)> call;
};

template <class I> std::function<HRESULT(IUnknown*)> Through(std::function<HRESULT(I*)> call)
{
    // The interface is queried anew on every call, so a change made with SetBehaviour in between
    // takes effect. The smart pointer holds its reference until the call has returned.
    return [call](IUnknown* object) {
        CComQIPtr<I> target(object);
        return target ? call(target) : E_NOINTERFACE;
    };
}

const _bstr_t kTag(L"DTM_7");

// One method stands for each interface. The name must be exactly what the recorder stores, or
// CallsOf finds nothing and the test stops there. An interface that is not listed here is not
// covered by the switching test.
std::vector<InterfaceCase> EveryInterface()
{
    return {
        {&IID_IFdtContainer, L"IFdtContainer::LockDataSet", Through<IFdtContainer>([](IFdtContainer* c) {
             VARIANT_BOOL locked;
             return c->LockDataSet(kTag, &locked);
         })},
        {&IID_IDtmEvents, L"IDtmEvents::OnProgress",
         Through<IDtmEvents>([](IDtmEvents* e) { return e->OnProgress(kTag, _bstr_t(L"t"), 40, VARIANT_TRUE); })},
        {&IID_IDtmEvents2, L"IDtmEvents2::OnStateChanged",
         Through<IDtmEvents2>([](IDtmEvents2* e) { return e->OnStateChanged(kTag, _bstr_t(L"<s/>")); })},
        {&IID_IFdtDialog, L"IFdtDialog::UserDialog", Through<IFdtDialog>([](IFdtDialog* d) {
             _bstr_t answer;
             return d->UserDialog(kTag, _bstr_t(L"<q/>"), answer.GetAddress());
         })},
        {&IID_IFdtActiveX, L"IFdtActiveX::CloseActiveXControlRequest", Through<IFdtActiveX>([](IFdtActiveX* a) {
             VARIANT_BOOL done;
             return a->CloseActiveXControlRequest(_bstr_t(L"I1"), &done);
         })},
        {&IID_IFdtTopology, L"IFdtTopology::DeleteChild", Through<IFdtTopology>([](IFdtTopology* t) {
             VARIANT_BOOL done;
             return t->DeleteChild(_bstr_t(L"c"), _bstr_t(L"p"), &done);
         })},
        {&IID_IDtmAuditTrailEvents, L"IDtmAuditTrailEvents::OnAuditTrailEvent",
         Through<IDtmAuditTrailEvents>(
             [](IDtmAuditTrailEvents* a) { return a->OnAuditTrailEvent(kTag, _bstr_t(L"<e/>")); })},
        {&IID_IDtmScanEvents, L"IDtmScanEvents::OnScanResponse",
         Through<IDtmScanEvents>([](IDtmScanEvents* s) { return s->OnScanResponse(_bstr_t(L"I"), _bstr_t(L"<r/>")); })},
        {&IID_IExplorerContainer, L"IExplorerContainer::ExplorerRequest3",
         Through<IExplorerContainer>(
             [](IExplorerContainer* e) { return e->ExplorerRequest3(_bstr_t(L"a"), _bstr_t(L"b")); })},
    };
}

} // namespace

TEST_F(TestContainerTest, EachInterfaceCanBeSwitchedOffOrMadeToFail)
{
    // UserDialog fails when no answer is waiting, so one is queued before the loop and another
    // after each round, ready for when the dialog's turn comes.
    container->AddDialogAnswer(L"<answer/>");
    for (const InterfaceCase& c : EveryInterface()) {
        // The container implements several interfaces that each derive from IUnknown, so the
        // conversion has to name one of them to be unambiguous.
        IUnknown* object = static_cast<IFdtContainer*>(container);
        EXPECT_EQ(c.call(object), S_OK) << c.name;

        container->SetBehaviour(*c.iid, InterfaceBehaviour::Fail, hresult(0x80040123u));
        // Drops the successful call made just before, so that exactly one record, that of the
        // failing call, is left to count.
        recorder->Clear();
        EXPECT_EQ(c.call(object), hresult(0x80040123u)) << c.name;
        // A call that is made to fail is recorded all the same. This stops the test if the record
        // is absent, as the next lines index into the list.
        ASSERT_EQ(recorder->CallsOf(c.name).size(), 1u) << c.name;
        EXPECT_EQ(recorder->CallsOf(c.name)[0].result, hresult(0x80040123u));
        EXPECT_EQ(recorder->CallsOf(c.name)[0].threadId, GetCurrentThreadId());

        container->SetBehaviour(*c.iid, InterfaceBehaviour::Off);
        // Starts as a non-null value so the check below proves that a refused query clears the
        // pointer, as COM requires.
        void* none = reinterpret_cast<void*>(1);
        EXPECT_EQ(object->QueryInterface(*c.iid, &none), E_NOINTERFACE) << c.name;
        EXPECT_EQ(none, nullptr);
        // The others still answer.
        CComPtr<IUnknown> unknown;
        EXPECT_EQ(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
        // Back to answering, so that each round has just one interface changed.
        container->SetBehaviour(*c.iid, InterfaceBehaviour::Answer);
        container->AddDialogAnswer(L"<answer/>");
    }
}

TEST_F(TestContainerTest, ScriptAnswersInPlaceOfTheDefaultAndSeesTheArguments)
{
    container->SetXmlSchemaPath(L"C:\\schemas\\");
    _bstr_t path;
    ASSERT_EQ(container->GetXMLSchemaPath(kTag, path.GetAddress()), S_OK);
    EXPECT_EQ(path.wstr(), L"C:\\schemas\\");

    std::vector<std::wstring> seen;
    container->SetScript(L"IFdtContainer::LockDataSet", [&seen](const FrameCall& call) {
        // Only the inputs reach the script, as text: the tag is there, the address for the result
        // is not.
        seen = call.arguments;
        return FrameAnswer{S_OK, VARIANT_FALSE, {}};
    });
    // Starts as the opposite of what the script answers, so the value seen afterwards must have
    // come from the script.
    VARIANT_BOOL locked = VARIANT_TRUE;
    EXPECT_EQ(container->LockDataSet(kTag, &locked), S_OK);
    EXPECT_EQ(locked, VARIANT_FALSE);
    EXPECT_EQ(seen, std::vector<std::wstring>{L"DTM_7"});

    container->SetScript(L"IFdtTopology::GetChildNodes", [](const FrameCall&) {
        return FrameAnswer{S_OK, VARIANT_TRUE, L"<children/>"};
    });
    _bstr_t children;
    EXPECT_EQ(container->GetChildNodes(kTag, _bstr_t(L"p"), children.GetAddress()), S_OK);
    EXPECT_EQ(children.wstr(), L"<children/>");

    // A null script removes the earlier one and the default answer returns. The variable still
    // holds VARIANT_FALSE from the scripted call, so VARIANT_TRUE below must be newly written.
    container->SetScript(L"IFdtContainer::LockDataSet", nullptr);
    EXPECT_EQ(container->LockDataSet(kTag, &locked), S_OK);
    EXPECT_EQ(locked, VARIANT_TRUE);
}

TEST_F(TestContainerTest, AnAcceptedSaveRequestSavesInsideTheRequestAndAnswersWithTheSave)
{
    int saves = 0;
    // The -1 means the handler did not run, since a count of requests in progress cannot be
    // negative.
    int inProgressAtSave = -1;
    HRESULT saveResult = S_OK;
    // The handler holds these locals by reference, so each case can choose the save's result
    // without setting a new handler.
    container->SetSaveHandler([&] {
        ++saves;
        inProgressAtSave = container->SaveRequestsInProgress();
        return saveResult;
    });
    const struct {
        SaveAnswer answer;
        HRESULT save;
        HRESULT result;
        VARIANT_BOOL accepted;
        int saves;
    } cases[] = {
        {SaveAnswer::Accept, S_OK, S_OK, VARIANT_TRUE, 1},
        // A save that fails is no accepted request.
        {SaveAnswer::Accept, E_FAIL, E_FAIL, VARIANT_FALSE, 1},
        {SaveAnswer::Refuse, S_OK, S_OK, VARIANT_FALSE, 0},
        {SaveAnswer::Fail, S_OK, E_FAIL, VARIANT_FALSE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        saves = 0;
        inProgressAtSave = -1;
        saveResult = c.save;
        container->SetSaveAnswer(c.answer);
        // Neither VARIANT_TRUE, which is -1, nor VARIANT_FALSE, which is 0. The check therefore
        // shows that the request wrote its answer, even when it failed.
        VARIANT_BOOL accepted = -2;
        EXPECT_EQ(container->SaveRequest(kTag, &accepted), c.result);
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(saves, c.saves);
        EXPECT_EQ(inProgressAtSave, c.saves ? 1 : -1) << "the save runs inside the request";
        // The save was called directly and not handed over for later, so its result can become the
        // result of the request.
        EXPECT_TRUE(posted.empty());
    }
    const std::vector<FrameCall> requests = recorder->CallsOf(L"IFdtContainer::SaveRequest");
    ASSERT_EQ(requests.size(), std::size(cases));
    // The second case is the accepted request whose save failed. The record carries the save's
    // error, so the result stored is the one known after the handler had run.
    EXPECT_EQ(requests[1].result, E_FAIL);
}

TEST_F(TestContainerTest, DialogAnswersFollowTheScriptInOrder)
{
    container->AddDialogAnswer(L"<yes/>");
    // A scripted failure takes a place in the queue like any answer: the second question gets
    // E_ABORT and the third still gets its own answer.
    container->AddDialogAnswer(L"", E_ABORT);
    container->AddDialogAnswer(L"<no/>");
    _bstr_t answer;
    EXPECT_EQ(container->UserDialog(kTag, _bstr_t(L"<q1/>"), answer.GetAddress()), S_OK);
    EXPECT_EQ(answer.wstr(), L"<yes/>");
    EXPECT_EQ(container->UserDialog(kTag, _bstr_t(L"<q2/>"), answer.GetAddress()), E_ABORT);
    EXPECT_EQ(container->UserDialog(kTag, _bstr_t(L"<q3/>"), answer.GetAddress()), S_OK);
    EXPECT_EQ(answer.wstr(), L"<no/>");
    EXPECT_EQ(container->PendingDialogAnswers(), 0u);
    // A question the script has no answer for fails.
    EXPECT_EQ(container->UserDialog(kTag, _bstr_t(L"<q4/>"), answer.GetAddress()), E_UNEXPECTED);
    const auto calls = recorder->CallsOf(L"IFdtDialog::UserDialog");
    // Counts the failed and the unanswered question too, so an index here matches the order in
    // which the questions were asked.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2].arguments, (std::vector<std::wstring>{L"DTM_7", L"<q3/>"}));
}

TEST_F(TestContainerTest, UnknownSystemTagGivesNoDtm)
{
    CComPtr<IDtm> none;
    // Asking for an unknown tag is an error, whereas releasing one below succeeds as a call and
    // reports VARIANT_FALSE.
    EXPECT_TRUE(FAILED(container->GetDtmForSystemTag(_bstr_t(L"DTM_2"), &none)));
    EXPECT_FALSE(none);
    VARIANT_BOOL released = VARIANT_TRUE;
    EXPECT_EQ(container->ReleaseDtmForSystemTag(_bstr_t(L"DTM_2"), &released), S_OK);
    EXPECT_EQ(released, VARIANT_FALSE);
}

TEST_F(TestContainerTest, ControlRequestsOpenAndCloseFromTheMessageLoop)
{
    std::vector<std::wstring> events;
    // Both handlers write to one list, so the order of opening and closing can be checked as well
    // as their arguments.
    container->SetControlHandlers(
        [&](const std::wstring& tag, const std::wstring& call) { events.push_back(L"open " + tag + L" " + call); },
        [&](const std::wstring& id) { events.push_back(L"close " + id); });
    VARIANT_BOOL result = VARIANT_FALSE;
    EXPECT_EQ(container->OpenActiveXControlRequest(kTag, _bstr_t(L"<call/>"), &result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    EXPECT_EQ(container->CloseActiveXControlRequest(_bstr_t(L"I9"), &result), S_OK);
    // Both requests have been answered with VARIANT_TRUE by now, yet no handler has run. The
    // answer means the request was accepted, not that the control is already open or closed.
    EXPECT_TRUE(events.empty());
    RunPosted();
    EXPECT_EQ(events, (std::vector<std::wstring>{L"open DTM_7 <call/>", L"close I9"}));

    // A refused request opens nothing.
    container->SetScript(L"IFdtActiveX::OpenActiveXControlRequest", [](const FrameCall&) {
        // A refusal is a successful call with VARIANT_FALSE, not an error code.
        return FrameAnswer{S_OK, VARIANT_FALSE, {}};
    });
    events.clear();
    EXPECT_EQ(container->OpenActiveXControlRequest(kTag, _bstr_t(L"<call/>"), &result), S_OK);
    EXPECT_EQ(result, VARIANT_FALSE);
    // Without running the posted work the empty list would prove nothing, as even an accepted
    // request leaves it empty until then.
    RunPosted();
    EXPECT_TRUE(events.empty());
}
