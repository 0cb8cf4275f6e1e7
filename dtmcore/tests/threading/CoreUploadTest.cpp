// Upload, download and identity check of the core against the simulated transmitter.
#include "DeviceModel/uidescription/UIService.h"
#include "dtmcore/tests/CoreWorkerTestSupport.h"

#include <atomic>
#include <functional>
#include <future>
#include <list>

namespace {

using core_test::CoreFixture;
using core_test::Notification;

// Runs upload, download and online-preparation orders on the core's worker thread against a
// simulated transmitter. A test arranges how device and frame behave, gives the order, waits for
// an event in the log and then compares events, parameter values and the commands sent. Hooks for
// progress, lock and notifications are called in the middle of an order, which lets a test cancel
// it or give another one at a chosen point. Where an event must be absent, the worker is usually
// stopped before the log is examined.
constexpr const wchar_t* Online = L"ZELK_HART_PELTO_Online.UICtrl";

class CoreUploadTest : public CoreFixture {
protected:
    // The list holds just the gates that no test has opened, since Open removes the others;
    // setting a promise twice would throw.
    ~CoreUploadTest() override
    {
        // A worker held in the gate leaves it before the gate goes.
        for (auto& gate : m_gates)
            gate.set_value();
        m_core.StopWorker();
    }
    // Keeps the worker inside another request until the returned gate opens.
    std::promise<void>& HoldTheWorker()
    {
        std::promise<void>& gate = m_gates.emplace_back();
        std::shared_future<void> opened = gate.get_future().share();
        // The callback holds its own copy of the future, so it stays valid after Open has removed
        // the promise from the list.
        m_core.m_onFunctionFinished = [opened](const std::wstring& id) {
            if (id == L"gate")
                opened.wait();
        };
        // With state 2 the held request makes no identity check, so the device's request list
        // stays empty.
        m_core.SetIdentityCheckState(2);
        m_core.StartWorker();
        EXPECT_TRUE(m_core.PostRequest(new CommandRequest(CommandRequestType::PrepareOnline, _bstr_t(L"gate"))));
        EXPECT_TRUE(m_log.WaitFor(L"functionFinished gate"));
        // Drops the events of the held request, so a test counts from the order it gives next.
        m_log.Clear();
        return gate;
    }
    // Opens the gate of HoldTheWorker.
    void Open(std::promise<void>& gate)
    {
        gate.set_value();
        // Found by address, since promises cannot be compared. The caller's reference is dead
        // after this.
        m_gates.remove_if([&gate](const std::promise<void>& kept) { return &kept == &gate; });
    }
    // A list, because HoldTheWorker hands out references that have to survive further gates being
    // added.
    std::list<std::promise<void>> m_gates;

    // The offline values that an upload fills and a failed one must leave alone.
    std::vector<std::wstring> OfflineValues() { return {Value(1, 417), Value(1, 4), Value(1, 303)}; }
    size_t Count(const std::wstring& event)
    {
        // Compares whole events, so counting "lock" does not take in "unlock".
        const auto events = m_log.Events();
        return static_cast<size_t>(std::count(events.begin(), events.end(), event));
    }
};

TEST_F(CoreUploadTest, AnUploadFillsBothDataSetsAndEndsInTheOrderOfTheRoad)
{
    ASSERT_TRUE(Upload(L"up-1"));
    // The unlock is the last step of the order, so every event compared below is in the log by
    // then.
    ASSERT_TRUE(m_log.WaitFor(L"unlock"));

    EXPECT_EQ(Value(1, 417), L"PT001234567");
    EXPECT_EQ(Value(2, 417), L"PT001234567") << "the online data set takes the uploaded data";
    EXPECT_EQ(Value(2, 4), L"UNIT-7");
    EXPECT_EQ(m_core.IdentityCheckState(), 1);
    EXPECT_TRUE(m_core.Model().GetOnlineConsistencyService()->IsConsistent());

    const long accepted = m_log.IndexOf(Notification(L"*", 501, L""));
    const long lock = m_log.IndexOf(L"lock");
    const long loaded = m_log.IndexOf(L"dataSetState 3");
    // The two events after this one are searched from here on, as the same text may stand earlier
    // in the log.
    const long success = m_log.IndexOf(Notification(L"*", 503, L"Success"));
    // The data set is published again once the online data set holds the uploaded values.
    const long published = m_log.IndexOf(L"publish", success);
    const long closing = m_log.IndexOf(L"progress Uploading 100 hidden", success);
    const long finished = m_log.IndexOf(L"uploadFinished up-1 1");
    const long unlock = m_log.IndexOf(L"unlock");
    // A missing event has a negative index. As the chain starts at 0 and each index must exceed
    // the one before, it also proves that each event is there.
    EXPECT_EQ(accepted, 0);
    EXPECT_LT(accepted, lock);
    EXPECT_LT(lock, loaded);
    EXPECT_LT(loaded, success);
    EXPECT_LT(success, published);
    EXPECT_LT(published, closing);
    EXPECT_LT(success, closing);
    EXPECT_LT(closing, finished);
    EXPECT_LT(finished, unlock);
    EXPECT_EQ(m_log.With(L"uploadFinished").size(), 1u);
    EXPECT_TRUE(m_log.With(L"error").empty());
}

TEST_F(CoreUploadTest, RefusedOrdersQueueNothingAndAnswerFalse)
{
    m_core.m_stateAllows = false;
    EXPECT_FALSE(Upload(L"up-1"));
    EXPECT_FALSE(Download(L"down-1"));
    EXPECT_TRUE(m_log.Events().empty());
    EXPECT_FALSE(m_core.IsWorkerRunning()) << "a refused upload does not start the worker";
    const auto records = m_logger.Records();
    // One error record for the refused upload and one for the refused download.
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [](const Testing::LogRecord& record) { return record.level == LOG_LEVEL_ERROR; }),
              2);

    // The user keeps unapplied edits: the download is neither queued nor notified.
    m_core.m_stateAllows = true;
    IVirtualMemory* offline = m_core.Model().GetParameters()->GetDataSet(1);
    // The edit goes into a working copy, which gives the download unapplied changes to ask the
    // user about.
    offline->GetBufferAdministration()->CreateWorkingCopy();
    _bstr_t message;
    ASSERT_TRUE(offline->GetPrimitiveParameter(4)->SetFromEngineeringValue(L"EDITED", message));
    ASSERT_TRUE(offline->GetBufferAdministration()->HasChanges());
    m_core.m_dialogAnswer = CUserDialog::ResultCancel;
    EXPECT_FALSE(Download(L"down-2"));
    EXPECT_TRUE(m_log.With(L"notify").empty());
    EXPECT_EQ(m_core.QueuedCount(), 0);
}

TEST_F(CoreUploadTest, AFailedUploadLeavesTheOfflineDataAsItWas)
{
    // Three values of the offline data set, taken before the order to show that a partly completed
    // upload leaves no trace in them.
    const auto before = OfflineValues();
    m_device.TimeOut(1000, 140); // the device stops answering in the middle of the list
    m_device.SetExchangeTimeout(1);

    ASSERT_TRUE(Upload(L"up-1"));
    ASSERT_TRUE(m_log.WaitFor(L"unlock"));

    EXPECT_EQ(OfflineValues(), before);
    const auto errors = m_log.With(L"error");
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), L"error Upload failed.");
    EXPECT_EQ(Count(Notification(L"*", 503, L"Failed")), 1u);
    EXPECT_EQ(m_log.With(L"uploadFinished"), std::vector<std::wstring>{L"uploadFinished up-1 0"});
    EXPECT_TRUE(m_log.With(L"dataSetState").empty()) << "never allDataLoaded";
    // A successful upload leaves 1 here.
    EXPECT_EQ(m_core.IdentityCheckState(), 0);
}

TEST_F(CoreUploadTest, ARefusedLockBringsBothMessagesAndNoUnlock)
{
    m_core.m_grantLock = false;
    // The order is accepted all the same: the lock is asked for later, on the worker.
    ASSERT_TRUE(Upload(L"up-1"));
    ASSERT_TRUE(m_log.WaitFor(L"uploadFinished"));
    // An unlock would follow the finish, so the worker has to end before its absence means
    // anything.
    m_core.StopWorker();

    EXPECT_EQ(m_log.With(L"error"),
              (std::vector<std::wstring>{L"error Upload: data set not locked.", L"error Upload failed."}));
    EXPECT_EQ(Count(Notification(L"*", 503, L"Failed")), 1u);
    // The display is closed without ever having been shown, as the order ends before the first
    // report.
    EXPECT_EQ(m_log.With(L"progress"), std::vector<std::wstring>{L"progress Uploading 100 hidden"});
    EXPECT_EQ(m_log.With(L"uploadFinished"), std::vector<std::wstring>{L"uploadFinished up-1 0"});
    EXPECT_EQ(Count(L"unlock"), 0u);
    EXPECT_TRUE(m_device.Requests().empty());
}

TEST_F(CoreUploadTest, EveryOrderThatReadNothingGivesTheEditsBackAndTheNextUploadRuns)
{
    // Each row is one way to end without data. The last field tells whether the order is accepted
    // at all; it is false where the worker is gone before the order can be queued.
    const struct {
        const char* exit;
        std::function<void()> arrange;
        bool accepted;
    } exits[] = {
        {"the data set cannot be locked", [&] { m_core.m_grantLock = false; }, true},
        {"the serial number's read times out",
         [&] {
             // A single time-out is enough to end the order, and it is used up by it, so the
             // second upload of the round gets its answer without a reset.
             m_device.TimeOut(1, 156);
             m_device.SetExchangeTimeout(1);
         },
         true},
        {"the worker stops before the order is queued", [&] { m_core.m_stopWorkerAfterStart = true; }, false},
        {"another device type",
         [&] {
             m_image.SetField("device_type", {0x6B, 0x01});
         },
         true},
    };
    for (const auto& exit : exits) {
        SCOPED_TRACE(exit.exit);
        m_core.m_grantLock = true;
        m_core.m_stopWorkerAfterStart = false;
        // The edit is made anew in each round, because the successful upload at the end of the
        // round before has filled the offline data set.
        IVirtualMemory* offline = m_core.Model().GetParameters()->GetDataSet(1);
        offline->GetBufferAdministration()->CreateWorkingCopy();
        _bstr_t message;
        ASSERT_TRUE(offline->GetPrimitiveParameter(4)->SetFromEngineeringValue(L"EDITED", message));
        exit.arrange();
        m_log.Clear();

        ASSERT_EQ(Upload(L"up-1"), exit.accepted);
        if (exit.accepted) {
            ASSERT_TRUE(m_log.WaitFor(L"uploadFinished"));
        }
        m_core.StopWorker();

        EXPECT_EQ(Value(1, 4), L"EDITED") << "the unapplied edit is back";
        // The failure is notified even for the order that was not accepted; a finish is expected
        // just for the accepted ones.
        EXPECT_EQ(Count(Notification(L"*", 503, L"Failed")), 1u);
        if (exit.accepted) {
            EXPECT_EQ(m_log.With(L"uploadFinished"), std::vector<std::wstring>{L"uploadFinished up-1 0"});
        }
        EXPECT_TRUE(m_log.With(L"dataSetState").empty());

        // Undoes what the row arranged, so that a failure of the second upload could only come
        // from something the first one left behind.
        m_image.SetField("device_type", {0x6B, 0xE9});
        m_core.m_grantLock = true;
        m_core.m_stopWorkerAfterStart = false;
        m_log.Clear();
        ASSERT_TRUE(Upload(L"up-2")) << "the earlier order left nothing prepared";
        ASSERT_TRUE(m_log.WaitFor(L"uploadFinished"));
        m_core.StopWorker();
        EXPECT_EQ(m_log.With(L"uploadFinished"), std::vector<std::wstring>{L"uploadFinished up-2 1"});
    }
}

TEST_F(CoreUploadTest, AnotherDeviceEndsTheUploadWithTheIdentificationsReasonAndAClosedDisplay)
{
    // The expanded type joins both bytes: 0x6B01 is 107 * 256 + 1 = 27393, while the expected
    // 0x6BE9 is 107 * 256 + 233 = 27625.
    m_image.SetField("device_type", {0x6B, 0x01});
    ASSERT_TRUE(Upload(L"up-1"));
    ASSERT_TRUE(m_log.WaitFor(L"uploadFinished"));
    m_core.StopWorker();

    // A HART 7 device: its expanded device type 0x6B01 from manufacturer 107 instead of 0x6BE9.
    EXPECT_EQ(m_log.With(L"error"),
              (std::vector<std::wstring>{L"error Expected 107/27625/2, found 107/27393/2.", L"error Upload failed."}));
    const auto progress = m_log.With(L"progress");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), L"progress Uploading 0 shown");
    // Starts after the first report. The closing report may come more than once, but no percentage
    // in between is allowed.
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_EQ(progress[i], L"progress Uploading 100 hidden") << "the display closes without reaching 100";
    // Command 0 is the identification; the upload sends nothing after the mismatch.
    EXPECT_EQ(m_device.Commands(), std::vector<int>{0});
}

TEST_F(CoreUploadTest, ACancelBeforeTheServiceStartsEndsTheOrderWithNothingRead)
{
    IVirtualMemory* offline = m_core.Model().GetParameters()->GetDataSet(1);
    offline->GetBufferAdministration()->CreateWorkingCopy();
    _bstr_t message;
    ASSERT_TRUE(offline->GetPrimitiveParameter(4)->SetFromEngineeringValue(L"EDITED", message));
    // Taken after the edit, so the comparison covers the edited value too.
    const auto before = OfflineValues();
    // The cancel comes while the worker asks the frame for the data-set lock, before the service runs.
    m_core.m_onLock = [&] { EXPECT_TRUE(Cancel(L"up-1")); };
    ASSERT_TRUE(Upload(L"up-1"));
    ASSERT_TRUE(m_log.WaitFor(L"uploadFinished"));
    m_core.StopWorker();

    EXPECT_TRUE(m_device.Requests().empty()) << "the device is not asked anything";
    EXPECT_EQ(OfflineValues(), before);
    EXPECT_EQ(Value(1, 4), L"EDITED");
    EXPECT_EQ(Count(Notification(L"*", 503, L"Canceled")), 2u) << "at the cancel and at the end";
    EXPECT_EQ(Count(Notification(L"*", 503, L"Success")), 0u);
    EXPECT_EQ(m_log.With(L"uploadFinished"), std::vector<std::wstring>{L"uploadFinished up-1 0"});
    EXPECT_TRUE(m_log.With(L"error").empty());
    EXPECT_TRUE(m_log.With(L"dataSetState").empty());
    // The lock was already being granted when the cancel came, so it has to be given back once.
    EXPECT_EQ(Count(L"unlock"), 1u);

    // Nothing of the cancel is left for the next order.
    m_core.m_onLock = nullptr;
    // Without this the finish of the first order would satisfy the next wait at once.
    m_log.Clear();
    ASSERT_TRUE(Upload(L"up-2"));
    ASSERT_TRUE(m_log.WaitFor(L"uploadFinished"));
    EXPECT_EQ(m_log.With(L"uploadFinished"), std::vector<std::wstring>{L"uploadFinished up-2 1"});
}

TEST_F(CoreUploadTest, ADownloadCancelledWhileItWaitsInTheQueueEndsAsCancelled)
{
    // The worker is busy reading the online data when the frame orders the download and cancels it.
    bool ordered = false;
    // The notification comes from the worker in the middle of its reading, so the download can
    // only wait in the queue. The flag is set before the order is given, so that a further
    // notification with code 140 does not order again.
    m_ui.m_onNotifyAll = [&](LONG code) {
        if (code == 140 && !ordered) {
            ordered = true;
            EXPECT_TRUE(Download(L"down-1"));
            EXPECT_TRUE(Cancel(L"down-1"));
        }
    };
    m_core.StartWorker();
    ASSERT_TRUE(m_core.PostRequest(new CommandRequest(CommandRequestType::PrepareOnline, L"")));
    ASSERT_TRUE(m_log.WaitFor(L"downloadFinished"));
    m_core.StopWorker();
    // The hook refers to a local variable of this test and must not outlive it.
    m_ui.m_onNotifyAll = nullptr;

    ASSERT_TRUE(ordered);
    EXPECT_EQ(m_log.With(L"downloadFinished"), std::vector<std::wstring>{L"downloadFinished down-1 0"});
    EXPECT_EQ(Count(Notification(L"*", 502, L"Canceled")), 2u) << "at the cancel and at the end";
    // This device answers a download that runs with Error and a message; neither appears, so the
    // cancel was noticed before that point.
    EXPECT_EQ(Count(Notification(L"*", 502, L"Error")), 0u);
    EXPECT_TRUE(m_log.With(L"error").empty());
}

TEST_F(CoreUploadTest, TheDevicesTagBecomesTheDtmsTagOnlyWhenTheUploadKeepsWhatItRead)
{
    // The observers of the tag, as the device type's set-up registers them.
    for (LONG dataSet : {2L, 1L})
        m_core.Model().GetParameters()->GetDataSet(dataSet)->GetPrimitiveParameter(-254)->AddObserver(&m_core);
    // The DTM's own tag before any upload; the failed one has to leave it in place.
    const std::wstring before = m_core.Callback_GetTag().wstr();

    // The upload fails after the device's tag was read (command 13 comes before command 16).
    m_device.TimeOut(1, 16);
    m_device.SetExchangeTimeout(1);
    ASSERT_TRUE(Upload(L"up-1"));
    ASSERT_TRUE(m_log.WaitFor(L"uploadFinished"));
    m_core.StopWorker();
    ASSERT_EQ(m_log.With(L"uploadFinished"), std::vector<std::wstring>{L"uploadFinished up-1 0"});
    EXPECT_EQ(m_core.Callback_GetTag().wstr(), before);

    m_log.Clear();
    // The loop below ends on either result, so a failed upload shows in the comparison and does
    // not hang the test.
    ASSERT_TRUE(Upload(L"up-2"));
    // The frame's thread reads the tag while the worker takes the device's.
    while (m_log.IndexOf(L"uploadFinished up-2 1") < 0 && m_log.IndexOf(L"uploadFinished up-2 0") < 0)
        (void)m_core.Callback_GetTag();
    ASSERT_TRUE(m_log.WaitFor(L"parameterChanged")) << "the new tag is published";
    m_core.StopWorker();
    EXPECT_EQ(m_log.With(L"uploadFinished"), std::vector<std::wstring>{L"uploadFinished up-2 1"});
    EXPECT_NE(Value(2, -254), before);
    // The DTM's tag, the online and the offline data set must all agree once the upload has kept
    // its data.
    EXPECT_EQ(m_core.Callback_GetTag().wstr(), Value(2, -254));
    EXPECT_EQ(m_core.Callback_GetTag().wstr(), Value(1, -254));
}

TEST_F(CoreUploadTest, AnUploadThatDoesNotKeepTheDevicesTagLeavesTheSavedTagUnchanged)
{
    // The core has to observe the tag in both data sets; without that it would not take over a new
    // tag and the test would prove nothing.
    for (LONG dataSet : {2L, 1L})
        m_core.Model().GetParameters()->GetDataSet(dataSet)->GetPrimitiveParameter(-254)->AddObserver(&m_core);
    const std::wstring before = m_core.Callback_GetTag().wstr();
    const struct {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        // Command 13, which reads the tag, comes before command 16.
        {"failed after the tag was read",
         [this] {
             m_device.TimeOut(1, 16);
             m_device.SetExchangeTimeout(1);
         }},
        {"cancelled after the tag was read",
         [this] {
             // Cancels at the first progress report after command 13 has gone out, and again at
             // each later one, which does no harm to the result.
             m_core.m_onProgress = [this](const std::wstring&, SHORT) {
                 const std::vector<int> sent = m_device.Commands();
                 if (std::find(sent.begin(), sent.end(), 13) != sent.end())
                     Cancel(L"up");
             };
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cancelling case searches the sent commands for 13; one left from the case before
        // would make it cancel before the tag is read.
        m_device.ClearRequests();
        m_log.Clear();
        // The tag as the frame saved it.
        m_core.TagComponent().ResetDirty();
        c.arrange();
        ASSERT_TRUE(Upload(L"up"));
        ASSERT_TRUE(m_log.WaitFor(L"uploadFinished"));
        m_core.StopWorker();
        // The hook would otherwise cancel any later order with the same id.
        m_core.m_onProgress = nullptr;
        ASSERT_EQ(m_log.With(L"uploadFinished"), std::vector<std::wstring>{L"uploadFinished up 0"});
        EXPECT_EQ(m_core.Callback_GetTag().wstr(), before);
        // An equal tag is not enough: setting it and putting it back would leave the mark of a
        // change.
        EXPECT_FALSE(m_core.TagComponent().IsDirty()) << "the next publication would write the tag again";
    }
}

TEST_F(CoreUploadTest, AnUploadWhileTheDataSetIsLockedAddsALockLevelAndPublishesUnderIt)
{
    // A control holds a lock level, so the frame's lock is already taken.
    ASSERT_TRUE(m_persistence.LockDataSet());
    ASSERT_TRUE(Upload(L"up-1"));
    ASSERT_TRUE(m_log.WaitFor(L"uploadFinished"));
    m_core.StopWorker();

    // Levels are counted: the control's makes 1, the upload's 2, then 1 again. The frame hears of
    // the steps from 0 to 1 and from 1 to 0, so this one lock is the control's.
    EXPECT_EQ(Count(L"lock"), 1u) << "the upload asks the frame for no second lock";
    EXPECT_EQ(Count(L"unlock"), 0u) << "the control's level is still held";
    EXPECT_TRUE(m_persistence.HasLock());
    EXPECT_GE(Count(L"publish"), 1u);
    // Gives up the last level, and this alone brings the frame's unlock.
    m_persistence.UnlockDataSet();
    EXPECT_EQ(Count(L"unlock"), 1u);
}

TEST_F(CoreUploadTest, ACancelStopsTheRunningUploadAndItsOrderStillFinishes)
{
    const auto before = OfflineValues();
    int reports = 0;
    m_core.m_onProgress = [&](const std::wstring&, SHORT percent) {
        // On the worker, between two commands, as the frame's cancel would arrive.
        if (percent > 0 && percent < 100 && ++reports == 5) {
            // The call still answers true; that the upload goes on until the next line is what
            // shows the id was compared.
            EXPECT_TRUE(Cancel(L"other")) << "another id cancels nothing";
            EXPECT_TRUE(Cancel(L"up-1"));
        }
    };
    ASSERT_TRUE(Upload(L"up-1"));
    ASSERT_TRUE(m_log.WaitFor(L"unlock"));

    EXPECT_EQ(OfflineValues(), before);
    EXPECT_EQ(Count(Notification(L"*", 503, L"Canceled")), 2u) << "at the cancel and at the end";
    EXPECT_EQ(Count(Notification(L"*", 503, L"Success")), 0u);
    EXPECT_EQ(m_log.With(L"uploadFinished"), std::vector<std::wstring>{L"uploadFinished up-1 0"});
    EXPECT_TRUE(m_log.With(L"error").empty());
    EXPECT_TRUE(m_log.With(L"dataSetState").empty());
    EXPECT_GE(m_log.IndexOf(L"progress Uploading 100 hidden"), 0);

    // Nothing is armed afterwards: the next upload runs to its end.
    m_core.m_onProgress = nullptr;
    m_log.Clear();
    EXPECT_TRUE(Cancel(L"up-1"));
    EXPECT_TRUE(m_log.Events().empty()) << "a cancel of an ended order does nothing";
    ASSERT_TRUE(Upload(L"up-2"));
    ASSERT_TRUE(m_log.WaitFor(L"unlock"));
    EXPECT_EQ(m_log.With(L"uploadFinished"), std::vector<std::wstring>{L"uploadFinished up-2 1"});
}

TEST_F(CoreUploadTest, AnOrderCancelledBeforeItsServiceStartsEndsCancelledWithNothingTransferred)
{
    // The worker is busy with another request while each order is accepted and cancelled.
    const auto before = OfflineValues();
    // The worker cannot take the order while it is held, so the cancel is certain to come before
    // the service starts.
    std::promise<void>& busy = HoldTheWorker();
    ASSERT_TRUE(Upload(L"up-1"));
    EXPECT_TRUE(Cancel(L"up-1"));
    // The caller of the cancel gets this one without waiting for the worker; the second follows
    // when the worker reaches the order.
    EXPECT_EQ(Count(Notification(L"*", 503, L"Canceled")), 1u) << "at once";
    Open(busy);
    ASSERT_TRUE(m_log.WaitFor(L"uploadFinished"));

    EXPECT_EQ(m_log.With(L"uploadFinished"), std::vector<std::wstring>{L"uploadFinished up-1 0"});
    EXPECT_EQ(Count(Notification(L"*", 503, L"Canceled")), 2u) << "at the cancel and at the end";
    EXPECT_EQ(Count(Notification(L"*", 503, L"Success")), 0u);
    // No report with "shown": the order ended before the display was opened.
    EXPECT_EQ(m_log.With(L"progress"), std::vector<std::wstring>{L"progress Uploading 100 hidden"});
    EXPECT_EQ(Count(L"lock"), 0u) << "the frame's data set was not asked for";
    EXPECT_TRUE(m_log.With(L"error").empty());
    EXPECT_TRUE(m_log.With(L"dataSetState").empty());
    EXPECT_TRUE(m_device.Requests().empty());
    EXPECT_EQ(OfflineValues(), before);
    // The value HoldTheWorker set, so the cancelled order neither checked the identity nor reset
    // the state.
    EXPECT_EQ(m_core.IdentityCheckState(), 2);

    // Holding again also clears the log, so the download's notifications are counted from zero.
    std::promise<void>& busyAgain = HoldTheWorker();
    ASSERT_TRUE(Download(L"down-1"));
    EXPECT_TRUE(Cancel(L"down-1"));
    Open(busyAgain);
    ASSERT_TRUE(m_log.WaitFor(L"downloadFinished"));
    EXPECT_EQ(m_log.With(L"downloadFinished"), std::vector<std::wstring>{L"downloadFinished down-1 0"});
    EXPECT_EQ(Count(Notification(L"*", 502, L"Canceled")), 2u);
    EXPECT_EQ(Count(Notification(L"*", 502, L"Error")), 0u);
    EXPECT_TRUE(m_log.With(L"error").empty());

    // The prepared upload was given back: the next one runs.
    m_log.Clear();
    ASSERT_TRUE(Upload(L"up-2"));
    ASSERT_TRUE(m_log.WaitFor(L"unlock"));
    EXPECT_EQ(m_log.With(L"uploadFinished"), std::vector<std::wstring>{L"uploadFinished up-2 1"});
    EXPECT_EQ(Value(1, 417), L"PT001234567");
}

TEST_F(CoreUploadTest, AnUploadThatDidNotRunLeavesTheNextOneFree)
{
    // The data set is refused, so the upload ends without reading; its preparation is given back.
    m_core.m_grantLock = false;
    ASSERT_TRUE(Upload(L"up-1"));
    ASSERT_TRUE(m_log.WaitFor(L"uploadFinished"));
    m_core.m_grantLock = true;
    // Otherwise the comparison at the end would find the finish of the first upload as well.
    m_log.Clear();
    ASSERT_TRUE(Upload(L"up-2"));
    ASSERT_TRUE(m_log.WaitFor(L"unlock"));
    EXPECT_EQ(m_log.With(L"uploadFinished"), std::vector<std::wstring>{L"uploadFinished up-2 1"});
}

TEST_F(CoreUploadTest, ASecondOrderIsRefusedWhileTheFirstRuns)
{
    bool asked = false;
    // Both start as true, so a false afterwards proves that the order was really given and
    // refused.
    bool second = true;
    bool download = true;
    m_core.m_onProgress = [&](const std::wstring&, SHORT percent) {
        // The first report beyond 0 means that the upload is under way; the flag keeps later
        // reports from ordering again.
        if (!asked && percent > 0) {
            asked = true;
            second = Upload(L"up-2");
            download = Download(L"down-1");
        }
    };
    ASSERT_TRUE(Upload(L"up-1"));
    ASSERT_TRUE(m_log.WaitFor(L"unlock"));
    m_core.StopWorker();

    EXPECT_TRUE(asked);
    EXPECT_FALSE(second);
    EXPECT_FALSE(download);
    EXPECT_EQ(m_log.With(L"uploadFinished"), std::vector<std::wstring>{L"uploadFinished up-1 1"});
    EXPECT_TRUE(m_log.With(L"downloadFinished").empty());
    // 501 is notified when an upload is accepted, so the refused one has left no trace with the
    // frame.
    EXPECT_EQ(Count(Notification(L"*", 501, L"")), 1u);
}

TEST_F(CoreUploadTest, TheDownloadOfThisDeviceEndsNotSupportedWithNothingWritten)
{
    ASSERT_TRUE(Download(L"down-1"));
    ASSERT_TRUE(m_log.WaitFor(L"downloadFinished"));
    m_core.StopWorker();

    // The whole log is compared after the worker has ended, which also rules out a lock, an unlock
    // and a change of the data-set state.
    EXPECT_EQ(m_log.Events(),
              (std::vector<std::wstring>{Notification(L"*", 500, L""), L"error Download is not supported.",
                                         Notification(L"*", 502, L"Error"), L"progress Downloading 100 hidden",
                                         L"downloadFinished down-1 0"}));
    EXPECT_TRUE(m_device.Requests().empty());
    // The order is over: the next one is accepted.
    EXPECT_TRUE(Upload(L"up-1")) << "the worker is started again";
}

TEST_F(CoreUploadTest, TheOnlinePreparationChecksTheIdentityOnce)
{
    // Clearing the log first makes the wait apply to this request and not to the finish of an
    // earlier one.
    auto prepare = [&] {
        m_log.Clear();
        m_core.StartWorker();
        ASSERT_TRUE(m_core.PostRequest(new CommandRequest(CommandRequestType::PrepareOnline, L"")));
        ASSERT_TRUE(m_log.WaitFor(L"functionFinished"));
    };
    // Atomic because the worker writes it in the hook while the test's thread reads it.
    std::atomic<DWORD> ageLimitWhileReading{0};
    // Code 142 is sent while the raised age limit still holds, so this is the moment to record it;
    // after the preparation it is back at 10.
    m_ui.m_onNotifyAll = [&](LONG code) {
        if (code == 142)
            ageLimitWhileReading = dynamic_cast<CUIServiceBase&>(*m_core.Model().GetUIService()).GetValueAgeLimit();
    };
    prepare();
    m_ui.m_onNotifyAll = nullptr;
    EXPECT_EQ(ageLimitWhileReading.load(), 240u) << "values up to 240 s old count while the online data are read";
    EXPECT_EQ(dynamic_cast<CUIServiceBase&>(*m_core.Model().GetUIService()).GetValueAgeLimit(), 10u);
    EXPECT_EQ(m_core.IdentityCheckState(), 1);
    // Index 0: the start of the check comes before everything else the preparation logs.
    EXPECT_EQ(m_log.IndexOf(Notification(Online, 150, L"")), 0);
    EXPECT_GT(m_log.IndexOf(Notification(Online, 151, L"1")), 0);
    EXPECT_GT(m_log.IndexOf(Notification(L"*", 142, L"success")), m_log.IndexOf(Notification(Online, 151, L"1")))
        << "the online data were read after the check";
    EXPECT_TRUE(m_core.Model().GetOnlineConsistencyService()->IsConsistent());
    EXPECT_EQ(Value(2, 417), L"PT001234567");

    m_device.ClearRequests();
    // The request is carried out and finishes again, but state 1 and consistent online data leave
    // it nothing to do.
    prepare();
    EXPECT_TRUE(m_device.Requests().empty()) << "identified and consistent: nothing to read";
    EXPECT_TRUE(m_log.With(L"notify").empty());
}

TEST_F(CoreUploadTest, AnotherDeviceFailsTheCheckAndTheConnectionIsClosed)
{
    m_image.SetField("device_type", {0x6B, 0x01});
    m_core.StartWorker();
    ASSERT_TRUE(m_core.PostRequest(new CommandRequest(CommandRequestType::PrepareOnline, L"")));
    ASSERT_TRUE(m_log.WaitFor(L"functionFinished"));

    // 2 marks a failed check, where a passed one gives 1; the notification carries the same number
    // as text.
    EXPECT_EQ(m_core.IdentityCheckState(), 2);
    EXPECT_GE(m_log.IndexOf(Notification(Online, 151, L"2")), 0);
    const auto dialogs = m_log.With(L"dialog");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_NE(dialogs[0].find(L"Device identity"), std::wstring::npos);
    EXPECT_NE(dialogs[0].find(L"Expected"), std::wstring::npos) << dialogs[0];
    EXPECT_EQ(m_device.AbortCount(), 1u) << "the simulated device has no provider to disconnect through";
    EXPECT_FALSE(m_core.Model().GetOnlineConsistencyService()->IsConsistent());

    // State 2 checks no more until it is reset.
    m_device.ClearRequests();
    // The finish of the first request must be gone before the same event is awaited again.
    m_log.Clear();
    ASSERT_TRUE(m_core.PostRequest(new CommandRequest(CommandRequestType::PrepareOnline, L"")));
    ASSERT_TRUE(m_log.WaitFor(L"functionFinished"));
    EXPECT_TRUE(m_device.Requests().empty());
    EXPECT_EQ(m_core.IdentityCheckState(), 2);
}

TEST_F(CoreUploadTest, ASingleCommandRunsOnTheCallersThreadIntoTheOnlineDataSet)
{
    m_core.ExecuteCommandSynchron(3, 13, 0);
    EXPECT_TRUE(m_device.Requests().empty()) << "kind 3 does nothing";
    // A transfer on the worker has made the offline data set the active one.
    IParameters* parameters = m_core.Model().GetParameters();
    // Set to the offline data set on purpose: the command has to write into the online one and
    // must not follow the active setting.
    parameters->SetActiveDataSet(1);
    const std::wstring offlineDescriptor = Value(1, 511);
    m_core.ExecuteCommandSynchron(1, 13, 0);
    ASSERT_EQ(m_device.Commands(), std::vector<int>{13});
    // Command 13 brings the descriptor along with the tag, so parameter 511 shows where the answer
    // went.
    EXPECT_EQ(Value(2, 511), L"TANK 3 LEVEL");
    EXPECT_EQ(Value(1, 511), offlineDescriptor);
    EXPECT_EQ(parameters->GetActiveDataSetId(), 1) << "the active data set is the transfer's again";
    // Enough time-outs to outlast repeated attempts, so the call fails for good.
    m_device.TimeOut(10, 13);
    m_device.SetExchangeTimeout(1);
    EXPECT_THROW(m_core.ExecuteCommandSynchron(1, 13, 0), CBaseException) << "the caller learns of the failure";
    // The switch to the online data set has to be undone on the way out of an exception too.
    EXPECT_EQ(parameters->GetActiveDataSetId(), 1);
    EXPECT_FALSE(m_core.IsWorkerRunning());
    // Puts the online data set back as the active one for whatever runs after the checks.
    parameters->SetActiveDataSet(2);
}

} // namespace
