/*
 * Drives the upload, download and online consistency services directly, each built on a
 * ZelkTestBench instead of inside the device model. The values checked follow a pattern, the low
 * byte of three times the command number plus the transaction number, so a data set shows which
 * reply reached it. The tests set up a fault or an action on a progress report, run the service,
 * and then compare the requests sent, the data sets and what the frame, the user interface, the
 * log and the persistence manager recorded. DataSetValue is tested on the bench's offline data set
 * alone.
 */
#include "dtmcore/DtmSpecific/devicemodel/ZelkPeltoDownloadService.h"
#include "dtmcore/DtmSpecific/devicemodel/ZelkPeltoOnlineConsistencyService.h"
#include "dtmcore/DtmSpecific/devicemodel/ZelkPeltoUploadService.h"
#include "dtmcore/DtmSpecific/devicemodel/tests/ZelkTestBench.h"
#include "dtmcore/DtmSpecific/updaters/DataSetValue.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using zelk_test::ValueId;
using zelk_test::ZelkTestBench;
using Sent = std::vector<std::pair<int, std::wstring>>;

// Puts the additional 183 reads directly after 183/0, where the service sends them. The base list
// has 9 + 20 = 29 entries. On this bench the request data is just the transaction number as one
// byte, so 523/1 appears as {523, "01"}.
Sent UploadCommands(const std::vector<std::pair<int, std::wstring>>& linearisation)
{
    Sent sent = {{50, L""},    {54, L"01"},  {54, L"02"}, {54, L"03"}, {520, L""},
                 {523, L"00"}, {523, L"01"}, {180, L""},  {183, L"00"}};
    sent.insert(sent.end(), linearisation.begin(), linearisation.end());
    const Sent rest = {{190, L""}, {130, L""}, {140, L""}, {150, L""}, {151, L""}, {152, L""}, {156, L""},
                       {165, L""}, {172, L""}, {0, L""},   {9, L"01"}, {7, L""},   {14, L""},  {15, L""},
                       {12, L""},  {13, L""},  {16, L""},  {20, L""},  {90, L""},  {95, L""}};
    sent.insert(sent.end(), rest.begin(), rest.end());
    return sent;
}

class ZelkUploadTest : public ::testing::Test {
protected:
    ZelkUploadTest()
    {
        // An offline data set with a working copy, as the device model keeps it.
        m_bench.m_offline.CreateWorkingCopy();
    }
    // A given frame replaces only the notification target; everything else still comes from the
    // bench. Tests use this to act in the middle of a run.
    std::unique_ptr<CZelkPeltoUploadService> Make(IDTMNotification* frame = nullptr)
    {
        CUpDownLoadEnvironment environment = m_bench.Environment();
        if (frame != nullptr) {
            environment.m_pDTMNotification = frame;
        }
        return std::make_unique<CZelkPeltoUploadService>(environment);
    }

    ZelkTestBench m_bench;
};

TEST_F(ZelkUploadTest, SendsItsTwentyNineCommandsInOrderIntoTheOfflineDataSet)
{
    auto service = Make();
    ASSERT_TRUE(service->PrepareUpload());
    bool cancelled = true;

    EXPECT_TRUE(service->PerformUploadFromDevice(cancelled));

    EXPECT_FALSE(cancelled);
    // Skips one request, because the identity check on this bench is command 0 alone.
    EXPECT_EQ(m_bench.Sent(1), UploadCommands({}));
    EXPECT_EQ(service->GetUploadStep(), 29);
    EXPECT_EQ(service->GetUploadStepCount(), 29);
    for (int command : {50, 190, 520, 95}) {
        // The cast keeps the low byte: 190 * 3 = 570 gives 58, and 520 * 3 = 1560 gives 24. The
        // online data set has to keep its 0 for the same parameters.
        EXPECT_EQ(m_bench.Offline(ValueId(command, 0)), std::to_wstring(static_cast<BYTE>(command * 3))) << command;
        EXPECT_EQ(m_bench.Online(ValueId(command, 0)), L"0") << command;
    }
    EXPECT_EQ(m_bench.Offline(ValueId(523, 1)), std::to_wstring(static_cast<BYTE>(523 * 3 + 1)));
    EXPECT_EQ(m_bench.Offline(417), L"SN000001");
    EXPECT_EQ(m_bench.Offline(538), L"3");
    // Applied values and working copy have to be equal after the upload, otherwise the values read
    // would look like edits that the user has not applied yet.
    EXPECT_EQ(m_bench.OfflineValue(), m_bench.OfflineWorking());
    const std::vector<SHORT> percents = m_bench.m_frame.Percents();
    // 1 + 29 + 1 = 31 reports. The percentage is cut off, not rounded up: 1 * 100 / 29 = 3.4 gives
    // 3.
    ASSERT_EQ(percents.size(), 31u) << "the start, one report per command, the end";
    EXPECT_EQ(percents[1], 3) << "1 of 29";
    EXPECT_EQ(percents[29], 100) << "after the last command";
    EXPECT_EQ(m_bench.m_frame.m_states, std::vector<LONG>{3});
    EXPECT_EQ(m_bench.m_persistence.m_calls, (std::vector<std::wstring>{L"SetDirty", L"Publish 10"}));
    EXPECT_EQ(m_bench.m_parameters.GetActiveDataSetId(), 2);
}

TEST_F(ZelkUploadTest, ReadsTheLinearisationTableInAsManyPartsAsThePointsInUseAsk)
{
    // The step count grows with the extra reads, 29 plus one for each, so the progress still ends
    // on the last command. 17 points need three parts of 8 points, which makes two extra reads and
    // 31 steps.
    const struct {
        BYTE points;
        Sent extra;
        BYTE steps;
    } cases[] = {{8, {}, 29},
                 {9, {{183, L"01"}}, 30},
                 {17, {{183, L"01"}, {183, L"02"}}, 31},
                 {32, {{183, L"01"}, {183, L"02"}, {183, L"03"}}, 32}};
    for (const auto& c : cases) {
        m_bench.SetPointsInUse(c.points);
        m_bench.m_device.ClearRequests();
        auto service = Make();
        bool cancelled = true;
        EXPECT_TRUE(service->PerformUploadFromDevice(cancelled));
        EXPECT_EQ(m_bench.Sent(1), UploadCommands(c.extra)) << int{c.points};
        EXPECT_EQ(service->GetUploadStepCount(), c.steps);
        EXPECT_EQ(service->GetUploadStep(), c.steps);
    }
    // Only the last case reads part 3. Its value is 183 * 3 + 3 = 552, less 512, so 40.
    EXPECT_EQ(m_bench.Offline(ValueId(183, 3)), std::to_wstring(183 * 3 + 3 - 256 * 2));
}

TEST_F(ZelkUploadTest, AFailingCommandStopsTheUploadIsLoggedOnceAndRestores)
{
    auto service = Make();
    ASSERT_TRUE(service->PrepareUpload());
    // One timeout is enough to stop the list: the second 523 and everything after it are not sent.
    m_bench.m_device.TimeOut(1, 523);
    bool cancelled = true;

    EXPECT_FALSE(service->PerformUploadFromDevice(cancelled));

    EXPECT_FALSE(cancelled);
    EXPECT_EQ(m_bench.Sent(1).size(), 6u) << "50, three times 54, 520 and the failing 523";
    EXPECT_EQ(m_bench.m_logger.Details(L"Error during upload"),
              std::vector<std::wstring>{
                  L"Error executing the read command '523' with command number:\t523, transaction number:\t0."});
    // Command 50 had already been answered with 150, so the 0 shows that the values read before
    // the failure were taken back.
    EXPECT_EQ(m_bench.Offline(ValueId(50, 0)), L"0") << "the saved buffers are restored";
    EXPECT_TRUE(m_bench.m_frame.m_states.empty());
    EXPECT_TRUE(m_bench.m_persistence.m_calls.empty()) << "a failed upload publishes nothing";
}

// A device that answers with a refusal is still reachable, so the upload goes through the rest of
// its list and fails only at the end, naming the refused command to the user. A timeout, in
// contrast, ends the list at once.
TEST_F(ZelkUploadTest, CommandsAnsweredBusyOrWithAnErrorCodeEndTheUploadAsFailedAfterTheWholeList)
{
    GetLanguageSupport().AddText(L"UPLOAD_SERVICE_COMMANDS_REFUSED", L"Not answered: %s.");
    const struct {
        const char* fault;
        std::function<void(simhart::CSimulatedHartDevice&)> apply;
    } cases[] = {
        {"busy beyond the retries", [](simhart::CSimulatedHartDevice& device) { device.AnswerBusy(1000, 140); }},
        {"command not implemented", [](simhart::CSimulatedHartDevice& device) { device.RemoveAnswer(140, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        ZelkTestBench bench;
        bench.m_offline.CreateWorkingCopy();
        // Command 190 is read before the refused 140 and would put 58 here. Finding 77 afterwards
        // shows that the restore brings back unapplied edits as well as applied values.
        bench.SetOffline(ValueId(190, 0), L"77"); // an unapplied edit
        c.apply(bench.m_device);
        CZelkPeltoUploadService service(bench.Environment());
        ASSERT_TRUE(service.PrepareUpload());
        bool cancelled = true;

        EXPECT_FALSE(service.PerformUploadFromDevice(cancelled));

        EXPECT_FALSE(cancelled);
        const Sent sent = bench.Sent(1);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), (std::pair<int, std::wstring>{95, L""})) << "the list went on to its end";
        EXPECT_EQ(service.GetUploadStep(), 29);
        EXPECT_TRUE(bench.m_frame.m_states.empty()) << "never all data loaded";
        EXPECT_EQ(bench.Offline(ValueId(50, 0)), L"0") << "nothing of the upload is kept";
        EXPECT_EQ(bench.Offline(ValueId(190, 0)), L"77") << "the data set is as the preparation found it";
        ASSERT_FALSE(bench.m_frame.m_errors.empty());
        EXPECT_EQ(bench.m_frame.m_errors.back(), L"Not answered: '140' (140/0).");
        EXPECT_EQ(bench.m_logger.Details(L"Error during upload"),
                  std::vector<std::wstring>{
                      L"Error executing the read command '140' with command number:\t140, transaction number:\t0."});
        EXPECT_TRUE(bench.m_persistence.m_calls.empty()) << "a failed upload publishes nothing";
        // The saved state has to be released after the restore, so that a later upload does not go
        // back to this older one.
        EXPECT_FALSE(service.HasSnapshot());
    }
}

TEST_F(ZelkUploadTest, CancellingSkipsTheRestAndDoesNotPublish)
{
    std::unique_ptr<CZelkPeltoUploadService> service;
    // The fourth report follows the third command: one at the start, then one each after 50, 54/01
    // and 54/02. The lambda captures the service by reference, because the service can only be
    // made once the frame exists.
    services_test::ActingFrame frame(m_bench.m_frame, 4, [&] { service->Cancel(L"x"); });
    service = Make(&frame);
    bool cancelled = false;

    EXPECT_FALSE(service->PerformUploadFromDevice(cancelled));

    EXPECT_TRUE(cancelled);
    EXPECT_EQ(m_bench.Sent(1), (Sent{{50, L""}, {54, L"01"}, {54, L"02"}}));
    EXPECT_TRUE(m_bench.m_persistence.m_calls.empty());
    // The progress is closed with 100 even after a cancel.
    EXPECT_EQ(m_bench.m_frame.Percents().back(), 100);
}

TEST(ZelkDownloadTest, EveryDownloadSendsCommandZeroAlone)
{
    ZelkTestBench bench;
    CZelkPeltoDownloadService service(bench.Environment());
    // An added parameter must not bring a write command into the list. The three runs show in
    // addition that the list does not grow from one download to the next.
    service.AddParameter(200);
    for (int run = 0; run < 3; ++run) {
        bench.m_device.ClearRequests();
        bool cancelled = true;
        EXPECT_TRUE(service.PerformDownloadToDevice(cancelled));
        EXPECT_FALSE(cancelled);
        EXPECT_EQ(bench.m_device.Commands(), (std::vector<int>{0, 0})) << "identity check, then the list";
        ASSERT_EQ(service.GetCommands().Count(), 1u);
        EXPECT_EQ(service.GetCommands().At(0).m_commandNumber, 0);
        EXPECT_EQ(service.GetCommands().At(0).m_transactionNumber, 0);
    }
}

class ZelkOnlineConsistencyTest : public ::testing::Test {
protected:
    // The service receives the bundle as a raw pointer, so the fixture owns it and keeps it alive
    // beyond the service local to a test. A second call replaces the bundle and must not happen
    // while an earlier service is still in use.
    std::unique_ptr<CZelkPeltoOnlineConsistencyService> Make(IDTMNotification* frame = nullptr)
    {
        m_bundle = std::make_unique<CHartBaseLibraryInterfaces>(
            frame != nullptr ? frame : &m_bench.m_frame, &m_bench.m_ui, L"./", nullptr, &m_bench.m_container, nullptr,
            &m_bench.m_frame, &m_bench.m_persistence, &m_bench.m_device);
        return std::make_unique<CZelkPeltoOnlineConsistencyService>(&m_bench.m_service, &m_bench.m_online,
                                                                    m_bundle.get());
    }

    ZelkTestBench m_bench;
    std::unique_ptr<CHartBaseLibraryInterfaces> m_bundle;
};

TEST_F(ZelkOnlineConsistencyTest, ReadsItsFifteenCommandsIntoTheOnlineDataSet)
{
    auto service = Make();

    EXPECT_TRUE(service->CreateConsistentOnlineDataSet());

    EXPECT_TRUE(service->IsConsistent());
    const Sent expected = {{13, L""},  {15, L""},   {20, L""},   {156, L""},   {520, L""},
                           {50, L""},  {54, L"01"}, {54, L"02"}, {54, L"03"},  {48, L""},
                           {172, L""}, {180, L""},  {190, L""},  {523, L"00"}, {523, L"01"}};
    EXPECT_EQ(m_bench.Sent(), expected);
    EXPECT_EQ(m_bench.Online(ValueId(190, 0)), std::to_wstring(static_cast<BYTE>(190 * 3)));
    EXPECT_EQ(m_bench.Offline(ValueId(190, 0)), L"0");
    const std::vector<std::wstring> progress = m_bench.m_ui.Texts(140);
    // One report at the start and one after each of the 15 commands. 1 * 100 / 15 = 6.7 is cut off
    // to 6.
    ASSERT_GE(progress.size(), 16u);
    EXPECT_EQ(progress[1], L"6") << "1 of 15";
    EXPECT_EQ(progress[15], L"100") << "after the 15th command";
    EXPECT_EQ(m_bench.m_ui.Texts(142), std::vector<std::wstring>{L"success"});
}

TEST_F(ZelkOnlineConsistencyTest, AnAbortDuringTheFifthCommandEndsTheRunAfterIt)
{
    std::unique_ptr<CZelkPeltoOnlineConsistencyService> service;
    // The start report, then one report after each of the first four commands: the fifth runs.
    services_test::ActingFrame frame(m_bench.m_frame, 5, [&] { service->Abort(); });
    service = Make(&frame);
    // Marks the data consistent beforehand, so the false at the end shows that the aborted run
    // itself withdraws the mark.
    service->SetConsistent();

    EXPECT_FALSE(service->CreateConsistentOnlineDataSet());

    EXPECT_EQ(m_bench.Sent().size(), 5u);
    EXPECT_FALSE(service->IsConsistent());
    EXPECT_EQ(m_bench.m_ui.Texts(142), std::vector<std::wstring>{L"canceled"});
}

// Command 50 is the sixth of the list, so five replies are already stored when it times out.
// Unlike the upload, this run restores nothing: the value of command 13 stays at 39, and only the
// consistency mark tells that the set is incomplete.
TEST_F(ZelkOnlineConsistencyTest, AFailingCommandMakesTheDataInconsistentAndKeepsWhatWasRead)
{
    auto service = Make();
    m_bench.m_device.TimeOut(1, 50);

    EXPECT_FALSE(service->CreateConsistentOnlineDataSet());

    EXPECT_FALSE(service->IsConsistent());
    EXPECT_EQ(m_bench.Online(ValueId(13, 0)), std::to_wstring(13 * 3)) << "values read before stay";
    EXPECT_EQ(m_bench.m_ui.Texts(142), std::vector<std::wstring>{L"error"});
}

// A value set through DataSetValue counts as a pending change until CommitValue applies it. The
// commit has to clear that state and keep the value 2, and an id that the data set does not know
// ends in an exception.
TEST(DataSetValueTest, CommitValueMakesAnEditOfTheDTMAnAppliedValue)
{
    ZelkTestBench bench;
    bench.m_offline.CreateWorkingCopy();
    DataSetValue::SetUInt8(&bench.m_offline, 538, 2);
    EXPECT_TRUE(bench.m_offline.GetBufferAdministration()->HasChanges());
    DataSetValue::CommitValue(&bench.m_offline, 538);
    EXPECT_FALSE(bench.m_offline.GetBufferAdministration()->HasChanges());
    EXPECT_EQ(DataSetValue::GetUInt8(&bench.m_offline, 538), 2);
    EXPECT_THROW(DataSetValue::CommitValue(&bench.m_offline, 123456), std::exception);
}

} // namespace
