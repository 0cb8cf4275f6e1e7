/*
 * Runs the upload and download services against a bench with a simulated device and checks what
 * reaches the offline data set, the device and the frame. An upload is a two-step protocol: the
 * preparation takes a snapshot and drops unapplied edits, then the run checks the device's
 * identity, reads the parameters in turn and either commits or gives the snapshot back. A download
 * has no preparation and leaves the offline bytes as they were. The bench records commands,
 * progress, states, errors and publications, so most tests arrange a fault or a cancel, run once
 * and compare those records.
 */
#include "DeviceModel/parameters/tests/ModelTestSupport.h"
#include "DeviceModel/services/DownloadService.h"
#include "DeviceModel/services/SynchroniseService.h"
#include "DeviceModel/services/UploadService.h"
#include "DeviceModel/services/tests/ServicesTestBench.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using services_test::CancellingCommunication;
using services_test::DeviceParameters;
using services_test::ProgressReport;
using services_test::ServicesTestBench;

// A transfer service over the bench's parameters, optionally through another communication.
template <class Service>
std::unique_ptr<Service> MakeTransferService(ServicesTestBench& bench, ICommunication* communication)
{
    // The replacement below goes into this local environment, so the next service made over the
    // same bench starts again with the bench's own communication.
    CUpDownLoadEnvironment environment = bench.Environment();
    if (communication != nullptr) {
        environment.m_pCommunication = communication;
    }
    auto service = std::make_unique<Service>(environment);
    // The order of adding matters: the tests expect the commands for ids 200 to 204 in rising
    // order, 150 to 154 for reads and 160 to 164 for writes.
    for (const auto& parameter : DeviceParameters()) {
        service->AddParameter(parameter.id);
    }
    return service;
}

std::vector<int> Commands(const simhart::CSimulatedHartDevice& device)
{
    return device.Commands();
}

TEST(TransferPercentTest, IsTheTruncatedShareOfTheParametersDone)
{
    // The share is cut, not rounded: 87 of 88 is 98.86 and gives 98. The pair 29 of 100 pins the
    // floating-point way of computing it: 0.29 * 100 lies just below 29 in binary and is cut to
    // 28, whereas the integer form index * 100 / count would give 29 and fail here.
    const struct {
        DWORD index;
        DWORD count;
        WORD percent;
    } cases[] = {{0, 88, 0}, {87, 88, 98}, {29, 100, 28}, {1, 3, 33}, {2, 3, 66}, {2, 5, 40}};
    for (const auto& c : cases) {
        EXPECT_EQ(TransferPercent(c.index, c.count), c.percent) << c.index << "/" << c.count;
    }
}

TEST(TransferParameterListTest, KeepsDuplicatesAndRemovesTheFirstOccurrence)
{
    // Starting from 5, 7, 5, removing 5 takes the entry at the front and leaves 7, 5, so the order
    // of the remaining ids shows which of the two duplicates went.
    CTransferParameterList list;
    list.Add(5);
    list.Add(7);
    list.Add(5);
    list.Remove(5);
    EXPECT_EQ(list.Ids(), (std::vector<LONG>{7, 5}));
    EXPECT_TRUE(list.Contains(5));
    // Removing an id that is not in the list has no effect; the next call then takes the last 5.
    list.Remove(9);
    list.Remove(5);
    EXPECT_FALSE(list.Contains(5));
}

// Fixture whose offline data set holds an unapplied edit from the start, so each test can see
// whether that edit is discarded, given back or overwritten.
class UploadServiceTest : public ::testing::Test {
protected:
    UploadServiceTest()
    {
        // The offline data set as the device model leaves it: applied values and a working copy
        // with one unapplied edit.
        m_bench.SetOffline(200, L"1");
        m_bench.SetOffline(201, L"2");
        m_bench.SetOffline(204, L"3");
        // From here on edits go to the working copy and the applied value stays behind. The order
        // matters: parameter 203 set before this call would count as applied, and no test could
        // tell a discarded edit from a kept one.
        m_bench.m_offline.CreateWorkingCopy();
        m_bench.SetOffline(203, L"9");
        // The applied and the working bytes are kept apart because they differ in parameter 203,
        // and a restore has to bring back both.
        m_valueBefore = m_bench.OfflineValue();
        m_workingBefore = m_bench.OfflineWorking();
        // An upload reads from the device yet must leave the online data set alone, so its bytes
        // are kept for comparison too.
        m_onlineBefore = ServicesTestBench::Bytes(m_bench.m_online.GetBuffer(false));
    }

    // A null communication keeps the bench's own one; tests that cancel in the middle of a run
    // pass a wrapper instead.
    std::unique_ptr<CUploadService> MakeService(ICommunication* communication = nullptr)
    {
        return MakeTransferService<CUploadService>(m_bench, communication);
    }

    // The state owed to the user after any upload that did not complete: identical bytes in both
    // offline buffers, the edit of 203 back at 9, the online data set untouched and data set 2
    // active again.
    void ExpectOfflineAsBeforePreparation()
    {
        EXPECT_EQ(m_bench.OfflineValue(), m_valueBefore);
        EXPECT_EQ(m_bench.OfflineWorking(), m_workingBefore);
        EXPECT_EQ(m_bench.Offline(203), L"9");
        EXPECT_EQ(ServicesTestBench::Bytes(m_bench.m_online.GetBuffer(false)), m_onlineBefore);
        EXPECT_EQ(m_bench.m_parameters.GetActiveDataSetId(), 2);
    }

    ServicesTestBench m_bench;
    std::vector<BYTE> m_valueBefore;
    std::vector<BYTE> m_workingBefore;
    std::vector<BYTE> m_onlineBefore;
};

TEST_F(UploadServiceTest, ReadsEveryParameterIntoTheOfflineDataSetWithProgressStateAndPublication)
{
    auto service = MakeService();
    // The preparation has to come first: it takes the snapshot and drops the edit, so 203 falls
    // back from 9 to its applied 0 before anything is read.
    ASSERT_TRUE(service->PrepareUpload());
    EXPECT_EQ(m_bench.Offline(203), L"0") << "the unapplied edit is discarded";
    // Starts with the opposite of the expected answer, so the check below fails if the run never
    // writes the flag.
    bool cancelled = true;

    EXPECT_TRUE(service->PerformUploadFromDevice(cancelled));

    EXPECT_FALSE(cancelled);
    EXPECT_EQ(m_bench.Offline(200), L"42");
    EXPECT_EQ(m_bench.Offline(201), L"4660");
    EXPECT_EQ(m_bench.Offline(202), L"1.50");
    EXPECT_EQ(m_bench.Offline(203), L"7");
    EXPECT_EQ(m_bench.Offline(204), L"658188");
    EXPECT_EQ(m_bench.OfflineValue(), m_bench.OfflineWorking()) << "the working copy is committed";
    EXPECT_EQ(ServicesTestBench::Bytes(m_bench.m_online.GetBuffer(false)), m_onlineBefore);
    // Command 0 is the identity check; each of the five parameters then costs one read command.
    EXPECT_EQ(Commands(m_bench.m_device), (std::vector<int>{0, 150, 151, 152, 153, 154}));
    // The first 0 is the opening report. After that each finished parameter reports its zero-based
    // index as a share of five, giving 0, 20, 40, 60 and 80, and the closing 100 carries false.
    const std::vector<ProgressReport> expected = {
        {L"Uploading", 0, true},  {L"Uploading", 0, true},  {L"Uploading", 20, true},  {L"Uploading", 40, true},
        {L"Uploading", 60, true}, {L"Uploading", 80, true}, {L"Uploading", 100, false}};
    EXPECT_EQ(m_bench.m_frame.m_progress, expected);
    EXPECT_EQ(m_bench.m_frame.m_states, std::vector<LONG>{3});
    // The order counts: the data set is marked dirty before the publication.
    EXPECT_EQ(m_bench.m_persistence.m_calls, (std::vector<std::wstring>{L"SetDirty", L"Publish 10"}));
    EXPECT_EQ(m_bench.m_parameters.GetActiveDataSetId(), 2);
    // The snapshot has to be released on success as well, because a held one makes the next
    // preparation fail.
    EXPECT_FALSE(service->HasSnapshot());
}

TEST_F(UploadServiceTest, AFailingCommandRestoresTheOfflineBytesOfThePreparationExactly)
{
    auto service = MakeService();
    ASSERT_TRUE(service->PrepareUpload());
    // Spoils the reply to command 152, so 200 and 201 are already read when 202 fails and the
    // restore has real changes to undo.
    m_bench.m_device.ChangeReplyLength(-2, 1, 152);
    bool cancelled = true;

    EXPECT_FALSE(service->PerformUploadFromDevice(cancelled));

    EXPECT_FALSE(cancelled);
    ExpectOfflineAsBeforePreparation();
    // The run stops at the first failure; 153 and 154 are never sent.
    EXPECT_EQ(Commands(m_bench.m_device), (std::vector<int>{0, 150, 151, 152}));
    // A parameter is reported after its read: 200 gives 0, 201 gives 20, and the failed 202 adds
    // nothing.
    EXPECT_EQ(m_bench.m_frame.Percents(), (std::vector<SHORT>{0, 0, 20}));
    EXPECT_TRUE(m_bench.m_frame.m_states.empty());
    EXPECT_EQ(m_bench.m_logger.Details(L"Error during upload"),
              std::vector<std::wstring>{L"Reading Level (202) failed."});
    EXPECT_TRUE(m_bench.m_persistence.m_calls.empty()) << "a failed upload publishes nothing";
}

TEST_F(UploadServiceTest, CancelMidRunRestoresTheOfflineBytesAndDoesNotPublish)
{
    std::unique_ptr<CUploadService> service;
    // The callback captures the pointer by reference while it is still empty. That works because
    // it fires during a read, long after the service has been assigned on the next line.
    CancellingCommunication cancelling(&m_bench.m_service, 2, [&] { service->Cancel(L"another invoke id"); });
    service = MakeService(&cancelling);
    // The cancel carries a different id from the one set here and still stops the run, so the id
    // does not select which request is cancelled.
    service->SetInvokeId(L"invoke-1");
    ASSERT_TRUE(service->PrepareUpload());
    bool cancelled = false;

    EXPECT_FALSE(service->PerformUploadFromDevice(cancelled));

    EXPECT_TRUE(cancelled);
    ExpectOfflineAsBeforePreparation();
    // The cancel arrives with the second read. That command still goes out, and the run stops
    // before 152.
    EXPECT_EQ(Commands(m_bench.m_device), (std::vector<int>{0, 150, 151}));
    // A cancelled run closes its progress display with a last report of 100 and false.
    EXPECT_EQ(m_bench.m_frame.m_progress.back(), (ProgressReport{L"Uploading", 100, false}));
    EXPECT_TRUE(m_bench.m_frame.m_states.empty());
    EXPECT_TRUE(m_bench.m_persistence.m_calls.empty());
}

TEST_F(UploadServiceTest, ACancelLeftFromAnEarlierRequestDoesNotStopTheNextRun)
{
    auto service = MakeService();
    // This cancel comes before the preparation, which starts a new request and forgets it. In the
    // following test the same call comes after the preparation and counts.
    service->Cancel(L"old");
    ASSERT_TRUE(service->PrepareUpload());
    bool cancelled = true;
    EXPECT_TRUE(service->PerformUploadFromDevice(cancelled));
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(m_bench.Offline(200), L"42");
}

TEST_F(UploadServiceTest, ACancelBetweenThePreparationAndTheRunStopsTheUploadBeforeItReadsAnything)
{
    auto service = MakeService();
    ASSERT_TRUE(service->PrepareUpload());
    service->Cancel(L"invoke-1");
    bool cancelled = false;

    EXPECT_FALSE(service->PerformUploadFromDevice(cancelled));

    EXPECT_TRUE(cancelled);
    // The cancel does not skip the identity check; it is noticed before the first parameter is
    // read.
    EXPECT_EQ(Commands(m_bench.m_device), std::vector<int>{0}) << "only the identity check";
    ExpectOfflineAsBeforePreparation();
    EXPECT_TRUE(m_bench.m_persistence.m_calls.empty());
    // Although nothing was read, the run has consumed the preparation and released its snapshot.
    EXPECT_FALSE(service->HasSnapshot());
}

TEST_F(UploadServiceTest, EndingAPreparationThatNoUploadFollowedGivesTheEditsBack)
{
    auto service = MakeService();
    ASSERT_TRUE(service->PrepareUpload());
    // Makes sure the edit is really gone, so that its return further down can be credited to
    // ending the preparation.
    ASSERT_EQ(m_bench.Offline(203), L"0");
    service->Cancel(L"invoke-1");

    service->EndPreparation();

    ExpectOfflineAsBeforePreparation();
    EXPECT_FALSE(service->HasSnapshot());
    // Ending a preparation is a purely local step; not even the identity check is sent.
    EXPECT_TRUE(m_bench.m_device.Requests().empty());
    // This preparation succeeds only because the snapshot was released. The run after it shows
    // that the cancel given before the end of the first request is not carried over.
    ASSERT_TRUE(service->PrepareUpload()) << "the next request is prepared";
    bool cancelled = true;
    EXPECT_TRUE(service->PerformUploadFromDevice(cancelled)) << "the ended request's cancel is forgotten";
    EXPECT_FALSE(cancelled);
}

// Restoring the offline values can be reached in two ways, by ending the preparation or by
// cancelling the run. An updater attached to parameter 204 counts how it is triggered, and both
// ways must trigger it as a refresh.
TEST_F(UploadServiceTest, GivingTheOfflineValuesBackRunsTheRulesAsARefreshNotAsAUsersChange)
{
    struct Case {
        const char* name;
        std::function<void(CUploadService&)> end;
    };
    const std::vector<Case> cases{
        {"preparation ended", [](CUploadService& service) { service.EndPreparation(); }},
        {"upload cancelled",
         [](CUploadService& service) {
             service.Cancel(L"invoke-1");
             bool cancelled = false;
             EXPECT_FALSE(service.PerformUploadFromDevice(cancelled));
             EXPECT_TRUE(cancelled);
         }},
    };
    int asUsersChange = 0;
    int asRefresh = 0;
    m_bench.m_offline.GetPrimitiveParameter(204)->AddUpdater(
        new model_test::ScriptedUpdater(0, 0, &asUsersChange, &asRefresh));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The updater stays attached across the cases, so its counters start afresh for each one.
        // They cover the preparation as well as its end.
        asUsersChange = 0;
        asRefresh = 0;
        auto service = MakeService();
        ASSERT_TRUE(service->PrepareUpload());
        c.end(*service);
        // Besides checking the restore, this confirms that the next case starts from the same
        // data.
        ExpectOfflineAsBeforePreparation();
        EXPECT_EQ(asUsersChange, 0);
        // A lower bound, because the number of refreshes is not part of the rule; a single count
        // as a user's change would already break it.
        EXPECT_GE(asRefresh, 1);
    }
}

// An identity check whose own further step fails, as a device's serial-number read that times out.
class ThrowingIdentification : public IIdentificationService {
public:
    bool IsExpectedDeviceTypeConnected() override
    {
        // Leaves the check by exception instead of returning false, which takes the run past its
        // normal handling of a wrong device.
        throw CBaseException(FRAMEWORK_LOCATION(L"ThrowingIdentification"), 512, _bstr_t(L"time-out"));
    }
    _bstr_t GetErrorMessage() override { return L""; }
};

TEST_F(UploadServiceTest, AnIdentityCheckThatThrowsEndsThePreparationSoThatTheNextUploadRuns)
{
    ThrowingIdentification throwing;
    CUpDownLoadEnvironment environment = m_bench.Environment();
    // The environment keeps a plain pointer, so the throwing check is declared before the service
    // and outlives it.
    environment.m_pIdentificationService = &throwing;
    CUploadService failing(environment);
    ASSERT_TRUE(failing.PrepareUpload());
    bool cancelled = true;

    // The exception must reach the caller, but the service has to restore the data and release the
    // snapshot on the way out.
    EXPECT_THROW(failing.PerformUploadFromDevice(cancelled), CBaseException);

    EXPECT_FALSE(failing.HasSnapshot());
    ExpectOfflineAsBeforePreparation();
    EXPECT_TRUE(failing.PrepareUpload()) << "a later upload is not refused";
}

TEST_F(UploadServiceTest, ASecondPreparationIsRefusedWhileTheFirstSnapshotIsHeld)
{
    auto service = MakeService();
    ASSERT_TRUE(service->PrepareUpload());
    // An edit made while the snapshot is held. A refused preparation must return before it
    // discards anything, so this 5 has to survive the call below.
    m_bench.SetOffline(203, L"5");
    EXPECT_FALSE(service->PrepareUpload());
    EXPECT_EQ(m_bench.Offline(203), L"5") << "the refused preparation discards nothing";
    // Makes the very first read fail, so that the run ends by giving the snapshot back.
    m_bench.m_device.ChangeReplyLength(-2, 1, 150);
    bool cancelled = false;
    EXPECT_FALSE(service->PerformUploadFromDevice(cancelled));
    // The restored value of 203 is 9, from the time of the preparation; the 5 typed in between is
    // lost with the failed run.
    ExpectOfflineAsBeforePreparation();
    EXPECT_TRUE(service->PrepareUpload()) << "the transfer released the snapshot";
}

TEST_F(UploadServiceTest, AWrongDeviceIsReportedAndNothingMoves)
{
    // The simulated device identifies itself as 55/92/3, so this expectation cannot be met and the
    // check answers false.
    m_bench.m_identification.SetExpectedIdentity(1, 2, 3);
    auto service = MakeService();
    ASSERT_TRUE(service->PrepareUpload());
    bool cancelled = true;
    EXPECT_FALSE(service->PerformUploadFromDevice(cancelled));
    EXPECT_FALSE(cancelled);
    // Only the opening and the closing report appear, because the run ends before the first
    // parameter.
    EXPECT_EQ(m_bench.m_frame.m_progress,
              (std::vector<ProgressReport>{{L"Uploading", 0, true}, {L"Uploading", 100, false}}));
    EXPECT_EQ(m_bench.m_frame.m_errors, std::vector<std::wstring>{L"Expected 1/2/3, found 55/92/3."})
        << "the identification's own reason";
    EXPECT_EQ(Commands(m_bench.m_device), std::vector<int>{0});
    EXPECT_TRUE(m_bench.m_persistence.m_calls.empty());
    ExpectOfflineAsBeforePreparation();
    EXPECT_TRUE(service->PrepareUpload());
}

TEST_F(UploadServiceTest, ADeviceThatCannotBeReachedIsReportedWithTheIdentificationsReason)
{
    // The identity request gets no reply. The user then sees the connection error instead of the
    // comparison of identities from the test above.
    m_bench.m_device.TimeOut(1, 0);
    m_bench.m_device.SetExchangeTimeout(1);
    auto service = MakeService();
    ASSERT_TRUE(service->PrepareUpload());
    bool cancelled = true;
    EXPECT_FALSE(service->PerformUploadFromDevice(cancelled));
    EXPECT_EQ(m_bench.m_frame.m_errors, std::vector<std::wstring>{L"Cannot connect to the device."});
    ExpectOfflineAsBeforePreparation();
}

// No parameters are added and no preparation is made, so the run has neither values to read nor a
// snapshot to restore. With a count of zero there is no share to compute, and a single report of
// 50 stands between 0 and 100.
TEST_F(UploadServiceTest, AnEmptyListReportsHalfwayAndCompletes)
{
    CUploadService service(m_bench.Environment());
    bool cancelled = true;
    EXPECT_TRUE(service.PerformUploadFromDevice(cancelled));
    EXPECT_EQ(m_bench.m_frame.Percents(), (std::vector<SHORT>{0, 50, 100}));
    EXPECT_EQ(m_bench.m_frame.m_states, std::vector<LONG>{3});
    // The fixture's edit made these two differ; after the completed run no unapplied edit is left.
    EXPECT_EQ(m_bench.OfflineValue(), m_bench.OfflineWorking());
}

// Fixture for writing: the offline values are all applied before the test starts, so a check for
// unapplied edits finds none until a test makes one.
class DownloadServiceTest : public ::testing::Test {
protected:
    DownloadServiceTest()
    {
        // The offline values the device echoes in its write replies.
        for (const auto& [id, text] : std::vector<std::pair<LONG, const wchar_t*>>{
                 {200, L"42"}, {201, L"4660"}, {202, L"1.5"}, {203, L"7"}, {204, L"658188"}}) {
            // The texts have to match the simulated device's replies, so another value here would
            // also need another reply there.
            m_bench.SetOffline(id, text);
        }
        m_bench.m_offline.CreateWorkingCopy();
        m_valueBefore = m_bench.OfflineValue();
    }

    std::unique_ptr<CDownloadService> MakeService(ICommunication* communication = nullptr)
    {
        return MakeTransferService<CDownloadService>(m_bench, communication);
    }

    // Renders each recorded request as command and data in hex, for instance 160:2A, so one
    // comparison covers the order, the commands and the bytes written.
    std::vector<std::wstring> Requests()
    {
        std::vector<std::wstring> requests;
        for (const simhart::SimRequest& request : m_bench.m_device.Requests()) {
            requests.push_back(std::to_wstring(request.command) + L":" + request.requestHex);
        }
        return requests;
    }

    ServicesTestBench m_bench;
    std::vector<BYTE> m_valueBefore;
};

TEST_F(DownloadServiceTest, WritesTheOfflineValuesToTheDeviceWithProgressStateAndPublication)
{
    auto service = MakeService();
    bool cancelled = true;
    EXPECT_TRUE(service->PerformDownloadToDevice(cancelled));
    EXPECT_FALSE(cancelled);
    // The data follow from the offline values: 42 is 2A, 4660 is 1234, 1.5 is the IEEE single
    // 3FC00000, 7 is 07, and 658188 is 0A0B0C in three bytes. The identity check carries no data.
    EXPECT_EQ(Requests(),
              (std::vector<std::wstring>{L"0:", L"160:2A", L"161:1234", L"162:3FC00000", L"163:07", L"164:0A0B0C"}));
    EXPECT_EQ(m_bench.m_frame.Percents(), (std::vector<SHORT>{0, 0, 20, 40, 60, 80, 100}));
    EXPECT_EQ(m_bench.m_frame.m_progress.front().title, L"Downloading");
    EXPECT_EQ(m_bench.m_frame.m_states, std::vector<LONG>{3});
    // A download changes no offline value, so it publishes without marking the data set dirty.
    EXPECT_EQ(m_bench.m_persistence.m_calls, std::vector<std::wstring>{L"Publish 10"});
    EXPECT_EQ(m_bench.OfflineValue(), m_valueBefore);
    EXPECT_EQ(m_bench.m_parameters.GetActiveDataSetId(), 2);
}

TEST_F(DownloadServiceTest, AFailingCommandStopsTheRunAndLeavesTheOfflineBytesAsTheyWere)
{
    auto service = MakeService();
    m_bench.m_device.ChangeReplyLength(-2, 1, 162);
    bool cancelled = true;
    EXPECT_FALSE(service->PerformDownloadToDevice(cancelled));
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(Commands(m_bench.m_device), (std::vector<int>{0, 160, 161, 162}));
    EXPECT_EQ(m_bench.m_frame.Percents(), (std::vector<SHORT>{0, 0, 20}));
    EXPECT_EQ(m_bench.m_logger.Details(L"Error during download"), std::vector<std::wstring>{L"Writing Level failed."});
    EXPECT_TRUE(m_bench.m_frame.m_states.empty());
    // Unlike a failed upload, a failed download still publishes: 160 and 161 have already changed
    // the device by the time 162 fails.
    EXPECT_EQ(m_bench.m_persistence.m_calls, std::vector<std::wstring>{L"Publish 10"});
    EXPECT_EQ(m_bench.OfflineValue(), m_valueBefore);
    EXPECT_EQ(m_bench.m_parameters.GetActiveDataSetId(), 2);
}

TEST_F(DownloadServiceTest, CancelMidRunStopsBeforeTheNextParameterAndStillPublishes)
{
    std::unique_ptr<CDownloadService> service;
    // Cancels with the third write, so 162 still goes out and 163 does not.
    CancellingCommunication cancelling(&m_bench.m_service, 3, [&] { service->Cancel(L"x"); });
    service = MakeService(&cancelling);
    bool cancelled = false;
    EXPECT_FALSE(service->PerformDownloadToDevice(cancelled));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(Commands(m_bench.m_device), (std::vector<int>{0, 160, 161, 162}));
    EXPECT_TRUE(m_bench.m_frame.m_states.empty());
    EXPECT_EQ(m_bench.m_persistence.m_calls, std::vector<std::wstring>{L"Publish 10"});
    EXPECT_EQ(m_bench.OfflineValue(), m_valueBefore);
    m_bench.m_device.ClearRequests();
    // A download has no preparation that could clear an old cancel, so the run itself must drop it
    // when it ends.
    EXPECT_TRUE(service->PerformDownloadToDevice(cancelled)) << "the cancellation ended with its run";
}

TEST_F(DownloadServiceTest, UnappliedEditsAskTheUserAndOnlyOkDiscardsThem)
{
    auto service = MakeService();
    // Without edits the answer is true at once and no message is shown.
    EXPECT_TRUE(service->CheckUnappliedData());
    EXPECT_TRUE(m_bench.m_container.m_messages.empty());

    m_bench.SetOffline(203, L"9");
    m_bench.m_container.m_answer = CUserDialog::ResultCancel;
    // Cancel in the dialog refuses the download and keeps the edit; the same question answered
    // with OK further down drops it, and 203 returns to its applied 7.
    EXPECT_FALSE(service->CheckUnappliedData());
    EXPECT_EQ(m_bench.Offline(203), L"9");
    ASSERT_EQ(m_bench.m_container.m_messages.size(), 1u);
    EXPECT_NE(m_bench.m_container.m_messages[0].find(L"Unapplied changes will be lost."), std::wstring::npos);

    m_bench.m_container.m_answer = CUserDialog::ResultOk;
    EXPECT_TRUE(service->CheckUnappliedData());
    EXPECT_EQ(m_bench.Offline(203), L"7");
}

// The object hands back the very pointers it was constructed with, so the caller's two services
// must live as long as it is used.
TEST(SynchroniseServiceTest, HoldsTheTransferServicesItWasGiven)
{
    ServicesTestBench bench;
    CUploadService upload(bench.Environment());
    CDownloadService download(bench.Environment());
    CSynchroniseService synchronise(&bench.m_parameters, &bench.m_container, &download, &upload);
    EXPECT_EQ(synchronise.GetUploadService(), &upload);
    EXPECT_EQ(synchronise.GetDownloadService(), &download);
}

} // namespace
