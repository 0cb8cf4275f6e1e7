// The DTM base's events and status texts raised on threads of the DTM other than the frame's: the
// frame receives each event on its own thread, in order, and the registered controls receive the
// DTMInfo text of every change, also when several threads change the status at once.
#include "dtmframework/base/tests/DTMBaseTestSupport.h"
#include "tools/testframe/TestFrame.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Testing;
using namespace testframe;

namespace {

// Fixture whose TestDtm is created, wired to the frame's container and destroyed on the frame's
// thread through Thread().Run, while the test bodies signal from other threads. What arrives at
// the frame is read back from frame.Recorder().
class EventsFromOtherThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the DTM is created and initialised, because RegisterControl and TearDown both
        // go through GetUIManager().
        factory.realUIManager = true;
        ASSERT_EQ(frame.Thread().Run([this] {
            dtm = std::make_unique<TestDtm>(factory);
            if (!dtm->Initialize(nullptr) || FAILED(dtm->_InitNew()))
                return E_FAIL;
            VARIANT_BOOL done = VARIANT_FALSE;
            const HRESULT hr = dtm->_Environment(_bstr_t(frame.SystemTag().c_str()), &frame.Container(), &done);
            return SUCCEEDED(hr) && done == VARIANT_TRUE ? S_OK : E_FAIL;
        }),
                  S_OK);
        // Drops the calls recorded while the DTM was being set up; the order test compares the
        // whole recording with exactly four names.
        frame.Recorder().Clear();
    }
    void TearDown() override
    {
        // Ends the DTM on the thread that created it, the UI manager before the DTM that hands it
        // out, and the object itself last.
        frame.Thread().Run([this] {
            dtm->GetUIManager()->Terminate();
            dtm->Terminate();
            dtm.reset();
            return S_OK;
        });
    }
    // Runs work on a thread of the DTM's own that has entered COM.
    static void OnWorker(const std::function<void()>& work)
    {
        // The join below ends this thread before OnWorker returns, so capturing work by reference
        // is valid and a test can read the recorder straight afterwards.
        std::thread worker([&] {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            work();
            CoUninitialize();
        });
        worker.join();
    }
    // A control on the frame thread, registered at the DTM's UI manager.
    CComPtr<CFakeControl> RegisterControl(const wchar_t* progId, std::shared_ptr<CCallRecorder> recorder)
    {
        CComPtr<CFakeControl> control;
        // The control is created and registered on the frame's thread, because the last test
        // expects its updates on that thread. The result of Run is compared, so control is filled
        // before it is returned.
        EXPECT_EQ(frame.Thread().Run([&] {
            control = new CFakeControl(progId, recorder);
            dtm->GetUIManager()->RegisterControl(progId, _bstr_t(progId) + L"-1", static_cast<IUpdateUI*>(control.p));
            return S_OK;
        }),
                  S_OK);
        return control;
    }
    // Members are destroyed in reverse order, so a dtm that is still set goes before the factory
    // and the frame it was built with.
    CTestFrame frame{InstallOptions{}};
    FakeFactory factory;
    std::unique_ptr<TestDtm> dtm;
};

TEST_F(EventsFromOtherThreads, EachEventReachesTheFrameOnItsThreadInOrder)
{
    OnWorker([this] {
        dtm->SignalProgress(L"Upload", 10, true);
        dtm->SignalError(L"Device busy");
        dtm->SignalFunctionFinished(L"invoke-1", true);
        dtm->SignalPreparedToReleaseCommunication();
    });
    // Read without waiting: the four calls have to be recorded by the time the signalling thread
    // has ended.
    const std::vector<FrameCall> calls = frame.Recorder().Calls();
    std::vector<std::wstring> names;
    for (const FrameCall& call : calls) {
        names.push_back(call.Name());
        EXPECT_EQ(call.threadId, frame.Thread().ThreadId()) << call.Name();
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"IDtmEvents::OnProgress", L"IDtmEvents::OnErrorMessage",
                                                L"IDtmEvents::OnInvokedFunctionFinished",
                                                L"IDtmEvents::OnPreparedToReleaseCommunication"}));
    // Stops the test before calls[0] to calls[2] are indexed in a shorter list.
    ASSERT_EQ(calls.size(), 4u);
    // The system tag is argument 0 of OnProgress, the error text is argument 1 of OnErrorMessage,
    // and the invoke id is argument 0 of OnInvokedFunctionFinished.
    EXPECT_EQ(calls[0].arguments[0], frame.SystemTag());
    EXPECT_EQ(calls[1].arguments[1], L"Device busy");
    EXPECT_EQ(calls[2].arguments[0], L"invoke-1");
}

TEST_F(EventsFromOtherThreads, AFrameWithoutTheEventsInterfaceGetsNothingFromAnyThread)
{
    // Switched off after SetUp, so the DTM already holds its container when the events interface
    // disappears.
    frame.Container().SetBehaviour(IID_IDtmEvents, InterfaceBehaviour::Off);
    ScopedCapturingLogger logger;
    OnWorker([this] {
        dtm->SignalProgress(L"Upload", 10, true);
        dtm->SignalOnlineStateChanged(true);
    });
    EXPECT_TRUE(frame.Recorder().Calls().empty());
    // A frame that does not offer the interface is a normal case, so nothing may be logged for it
    // either.
    EXPECT_TRUE(logger.Records().empty());
}

TEST_F(EventsFromOtherThreads, ControlsReceiveTheTextOfEveryChangeFromEveryThread)
{
    auto recorder = std::make_shared<CCallRecorder>();
    CComPtr<CFakeControl> control = RegisterControl(L"ZELK_HART_PELTO_Online.UICtrl", recorder);

    // Taken before the workers start, so that the difference at the end counts just the changes
    // made here.
    const std::size_t functionChangesBefore = frame.Recorder().CallsOf(L"IDtmEvents::OnFunctionChanged").size();
    // Each thread changes a field of its own back and forth; a repeated value sends nothing.
    constexpr int kChanges = 20;
    std::vector<std::thread> workers;
    workers.emplace_back([this] {
        // Even rounds set true and odd ones false, so the 20 rounds give 1, 0, 1, 0 and so on. The
        // second call in a round repeats the value, so 40 calls have to lead to 20 updates.
        for (int i = 0; i < kChanges; ++i) {
            dtm->SetIsModifiedInDevice(i % 2 == 0);
            dtm->SetIsModifiedInDevice(i % 2 == 0);
        }
    });
    workers.emplace_back([this] {
        for (int i = 0; i < kChanges; ++i)
            dtm->SetDataSetState(i % 2 == 0 ? 1 : 3);
    });
    workers.emplace_back([this] {
        for (int i = 0; i < kChanges; ++i)
            dtm->SetIsCommunicating(i % 2 == 0);
    });
    // This worker enters COM before it calls the DTM; the three above call their setters from
    // threads that have not.
    workers.emplace_back([this] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        for (int i = 0; i < kChanges; ++i)
            dtm->CanOpenPrivateDialog(i % 2 == 0);
        CoUninitialize();
    });
    for (std::thread& worker : workers)
        worker.join();
    // Four fields with 20 changes make 80 updates. They may still be on their way when the workers
    // have ended, hence the wait.
    ASSERT_TRUE(recorder->WaitFor(L"IUpdateUI::UpdateUI", 4 * kChanges));

    std::map<std::wstring, std::vector<std::wstring>> byField;
    for (const std::wstring& update : recorder->Notifications()) {
        // The prefix "1:<DTMInfo " is 11 characters long, so the field name runs from index 11 to
        // the equals sign: in "1:<DTMInfo modifiedInDevice='1' />" that sign is at 27, which gives
        // 16 characters.
        ASSERT_EQ(update.rfind(L"1:<DTMInfo ", 0), 0u) << update;
        byField[update.substr(11, update.find(L'=') - 11)].push_back(update);
    }
    ASSERT_EQ(byField.size(), 4u);
    // The order between fields is left open, but within a field the updates must follow the order
    // of its one thread. A repeated value that did send would turn 1, 0, 1 into 1, 1, 0 and fail
    // at i = 1.
    for (int i = 0; i < kChanges; ++i) {
        const std::wstring flag = i % 2 == 0 ? L"1" : L"0";
        EXPECT_EQ(byField[L"modifiedInDevice"][i], L"1:<DTMInfo modifiedInDevice='" + flag + L"' />");
        EXPECT_EQ(byField[L"isCommunicating"][i], L"1:<DTMInfo isCommunicating='" + flag + L"' />");
        EXPECT_EQ(byField[L"isPrivateDialogEnabled"][i], L"1:<DTMInfo isPrivateDialogEnabled='" + flag + L"' />");
        EXPECT_EQ(byField[L"dataSetState"][i], std::wstring(L"1:<DTMInfo dataSetState='") +
                                                   (i % 2 == 0 ? L"validModified" : L"allDataLoaded") + L"' />");
    }
    for (const FrameCall& call : recorder->CallsOf(L"IUpdateUI::UpdateUI"))
        EXPECT_EQ(call.threadId, frame.Thread().ThreadId()) << "delivered on the control's own thread";
    // The frame is to get 20 function changes for the 80 status changes, not one for each of them.
    EXPECT_EQ(frame.Recorder().CallsOf(L"IDtmEvents::OnFunctionChanged").size() - functionChangesBefore,
              static_cast<std::size_t>(kChanges));
}

} // namespace
