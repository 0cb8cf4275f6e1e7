/*
 * Runs uploads and downloads as an ordered list of commands against a simulated device and checks
 * the commands sent, the progress, the log and what is published. An upload reads into the offline
 * data set and a download writes from it; parameters and commands are added to the service before
 * it is performed. The two differ when they end early: an upload restores the saved values and
 * publishes nothing, while a download still publishes. The last two tests drive the command list
 * directly, for its progress arithmetic and for a communication service of the wrong kind.
 */
#include "DeviceModel/services/HARTDownloadService.h"
#include "DeviceModel/services/HartUploadService.h"
#include "DeviceModel/services/tests/ServicesTestBench.h"

#include <gtest/gtest.h>

namespace {

using services_test::DeviceParameters;
using services_test::ProgressReport;
using services_test::RecordingFrame;
using services_test::ServicesTestBench;

// One fixture serves both directions, as the two services are built from the same environment and
// filled through the same two methods.
template <class Service> class HARTTransferTest : public ::testing::Test {
protected:
    std::unique_ptr<Service> Make(const std::vector<int>& commands, bool withParameters = false,
                                  IDTMNotification* frame = nullptr)
    {
        // The frame has to be replaced in the environment before the service is constructed,
        // because the service receives the environment only there.
        CUpDownLoadEnvironment environment = m_bench.Environment();
        if (frame != nullptr) {
            environment.m_pDTMNotification = frame;
        }
        auto service = std::make_unique<Service>(environment);
        // With a command list these parameters are not transferred one by one; they only move the
        // point at which the progress of the commands starts.
        if (withParameters) {
            for (const auto& parameter : DeviceParameters()) {
                service->AddParameter(parameter.id);
            }
        }
        for (int command : commands) {
            service->AddCommand(command, 0);
        }
        return service;
    }

    ServicesTestBench m_bench;
};

using HARTUploadTest = HARTTransferTest<CHartUploadService>;
using HARTDownloadTest = HARTTransferTest<CHARTDownloadService>;

TEST_F(HARTUploadTest, RunsTheCommandListIntoTheOfflineDataSetInsteadOfTheParameters)
{
    // The numbers are not ascending, so the order of the requests shows that the list is worked
    // off as it was filled. Command 0 goes first to identify the device. Progress fractions are
    // cut, not rounded: 5 of 8 is 62.5 and is reported as 62.
    auto service = Make({152, 150, 154}, true);
    // Starts as true, so the later check proves that the call itself sets it to false.
    bool cancelled = true;

    EXPECT_TRUE(service->PerformUploadFromDevice(cancelled));

    EXPECT_FALSE(cancelled);
    EXPECT_EQ(m_bench.m_device.Commands(), (std::vector<int>{0, 152, 150, 154})) << "no parameter is read by itself";
    EXPECT_EQ(m_bench.Offline(202), L"1.50");
    EXPECT_EQ(m_bench.Offline(200), L"42");
    EXPECT_EQ(m_bench.Offline(204), L"658188");
    EXPECT_EQ(m_bench.Offline(201), L"0") << "no command of the list carries it";
    EXPECT_EQ(m_bench.Online(200), L"0");
    EXPECT_EQ(m_bench.m_parameters.GetActiveDataSetId(), 2);
    // Five inherited parameters and three commands: (i + 5) / 8.
    EXPECT_EQ(m_bench.m_frame.Percents(), (std::vector<SHORT>{0, 62, 75, 87, 100}));
    EXPECT_EQ(m_bench.m_frame.m_states, std::vector<LONG>{3});
    // An upload changes the stored data and marks it dirty before publishing; a download only
    // publishes.
    EXPECT_EQ(m_bench.m_persistence.m_calls, (std::vector<std::wstring>{L"SetDirty", L"Publish 10"}));
}

TEST_F(HARTUploadTest, AFailingCommandIsLoggedOnceByItsOwnNameAndEndsTheList)
{
    auto service = Make({150, 151, 152});
    // Spoils only the reply to 151, so 150 succeeds before the failure and 152 must not be sent.
    m_bench.m_device.ChangeReplyLength(-1, 1, 151);
    bool cancelled = true;

    EXPECT_FALSE(service->PerformUploadFromDevice(cancelled));

    EXPECT_FALSE(cancelled);
    EXPECT_EQ(m_bench.m_device.Commands(), (std::vector<int>{0, 150, 151}));
    // The first 0 is the start and the second belongs to command 150. A percentage follows a
    // command that succeeded, so the 33 of command 151 never appears, and neither does a final
    // 100.
    EXPECT_EQ(m_bench.m_frame.Percents(), (std::vector<SHORT>{0, 0}));
    EXPECT_EQ(m_bench.m_logger.Details(L"Error during upload"),
              std::vector<std::wstring>{
                  L"Error executing the read command '151' with command number:\t151, transaction number:\t0."});
    EXPECT_EQ(m_bench.m_logger.Count(L"Error during download"), 0);
    EXPECT_EQ(m_bench.Offline(200), L"0") << "the saved buffers are restored";
    EXPECT_TRUE(m_bench.m_frame.m_states.empty());
    EXPECT_TRUE(m_bench.m_persistence.m_calls.empty()) << "a failed upload publishes nothing";
}

TEST_F(HARTUploadTest, CancelBetweenCommandsRestoresAndDoesNotPublish)
{
    std::unique_ptr<CHartUploadService> service;
    // The frame acts on the second report, the one after command 150, so the cancel falls between
    // two commands. The service pointer is declared first and filled later because the frame needs
    // it in its callback, while the service needs the frame when it is made.
    services_test::ActingFrame frame(m_bench.m_frame, 2, [&] { service->Cancel(L"x"); });
    service = Make({150, 151, 152}, false, &frame);
    bool cancelled = false;

    EXPECT_FALSE(service->PerformUploadFromDevice(cancelled));

    EXPECT_TRUE(cancelled);
    EXPECT_EQ(m_bench.m_device.Commands(), (std::vector<int>{0, 150}));
    // A cancelled upload still ends at 100, unlike a failed one.
    EXPECT_EQ(m_bench.m_frame.Percents(), (std::vector<SHORT>{0, 0, 100}));
    EXPECT_EQ(m_bench.Offline(200), L"0");
    EXPECT_TRUE(m_bench.m_persistence.m_calls.empty());
    EXPECT_EQ(m_bench.m_parameters.GetActiveDataSetId(), 2);
}

TEST_F(HARTDownloadTest, WritesThroughTheCommandListFromTheOfflineDataSet)
{
    m_bench.SetOffline(200, L"5");
    // 258 is 0x0102, and the request carries the high byte first as "0102". The value 5 of
    // parameter 200 takes one byte.
    m_bench.SetOffline(201, L"258");
    auto service = Make({161, 160});
    bool cancelled = true;

    EXPECT_TRUE(service->PerformDownloadToDevice(cancelled));

    EXPECT_FALSE(cancelled);
    // Request 0 is the identification, so the commands of the list start at index 1.
    const std::vector<simhart::SimRequest> requests = m_bench.m_device.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].command, 161);
    EXPECT_EQ(requests[1].requestHex, L"0102");
    EXPECT_EQ(requests[2].command, 160);
    EXPECT_EQ(requests[2].requestHex, L"05");
    // No inherited parameters and two commands: 0 and 50.
    EXPECT_EQ(m_bench.m_frame.Percents(), (std::vector<SHORT>{0, 0, 50, 100}));
    EXPECT_EQ(m_bench.m_frame.m_states, std::vector<LONG>{3});
    EXPECT_EQ(m_bench.m_persistence.m_calls, std::vector<std::wstring>{L"Publish 10"});
    EXPECT_EQ(m_bench.m_parameters.GetActiveDataSetId(), 2);
}

TEST_F(HARTDownloadTest, AnEmptyListReports99ThenCompletes)
{
    // With neither parameters nor commands there is no total to divide by; a fixed 99 stands in
    // for the steps.
    auto service = Make({});
    bool cancelled = true;

    EXPECT_TRUE(service->PerformDownloadToDevice(cancelled));

    EXPECT_EQ(m_bench.m_device.Commands(), std::vector<int>{0});
    EXPECT_EQ(m_bench.m_frame.Percents(), (std::vector<SHORT>{0, 99, 100}));
    EXPECT_EQ(m_bench.m_frame.m_states, std::vector<LONG>{3});
}

TEST_F(HARTDownloadTest, AFailureStopsTheListWithOneRecordOfEachKind)
{
    auto service = Make({160, 161, 162});
    m_bench.m_device.TimeOut(1, 161);
    bool cancelled = true;

    EXPECT_FALSE(service->PerformDownloadToDevice(cancelled));

    EXPECT_FALSE(cancelled);
    EXPECT_EQ(m_bench.m_device.Commands(), (std::vector<int>{0, 160, 161}));
    EXPECT_EQ(m_bench.m_logger.Details(L"Error during download"),
              std::vector<std::wstring>{
                  L"Error executing the write command '161' with command number:\t161, transaction number:\t0."});
    // Details above counts the record of the device model. This loop counts the other kind: an
    // error from a different source whose location names the download method. One failure must
    // leave exactly one of each.
    int frameworkErrors = 0;
    for (const auto& record : m_bench.m_logger.Records()) {
        frameworkErrors +=
            record.level == LOG_LEVEL_ERROR && record.source != L">>DeviceModel<<" &&
                    record.location.find(L"CHARTDownloadService::PerformDownloadToDevice") != std::wstring::npos
                ? 1
                : 0;
    }
    EXPECT_EQ(frameworkErrors, 1);
    EXPECT_EQ(m_bench.m_frame.Percents(), (std::vector<SHORT>{0, 0}));
    // Command 160 had already reached the device when 161 failed, and the download publishes in
    // spite of the failure.
    EXPECT_EQ(m_bench.m_persistence.m_calls, std::vector<std::wstring>{L"Publish 10"});
}

TEST_F(HARTDownloadTest, AnErrorResponseCodeDoesNotStopTheList)
{
    // The device answers, but with response code 7. Only a failed exchange ends the list; a code
    // in a complete reply does not, so 161 is still sent.
    m_bench.m_device.SetAnswer(160, 0, simhart::SimAnswer::Hex(L"", 7));
    auto service = Make({160, 161});
    bool cancelled = true;

    EXPECT_TRUE(service->PerformDownloadToDevice(cancelled));

    EXPECT_EQ(m_bench.m_device.Commands(), (std::vector<int>{0, 160, 161}));
}

TEST_F(HARTDownloadTest, CancelBetweenCommandsStopsWithoutFinalProgressAndPublishes)
{
    std::unique_ptr<CHARTDownloadService> service;
    services_test::ActingFrame frame(m_bench.m_frame, 2, [&] { service->Cancel(L"x"); });
    service = Make({160, 161, 162}, false, &frame);
    bool cancelled = false;

    EXPECT_FALSE(service->PerformDownloadToDevice(cancelled));

    EXPECT_TRUE(cancelled);
    EXPECT_EQ(m_bench.m_device.Commands(), (std::vector<int>{0, 160}));
    // Here no final 100 follows the cancel, in contrast to the upload.
    EXPECT_EQ(m_bench.m_frame.Percents(), (std::vector<SHORT>{0, 0}));
    EXPECT_TRUE(m_bench.m_frame.m_states.empty());
    EXPECT_EQ(m_bench.m_persistence.m_calls, std::vector<std::wstring>{L"Publish 10"});
    bool again = true;
    // The same service object can be used again after a cancel. A flag that was still set would
    // end this run at once.
    EXPECT_TRUE(service->PerformDownloadToDevice(again)) << "the cancel flag was cleared";
    EXPECT_FALSE(again);
}

TEST(HARTCommandListTest, ProgressIsThePositionAmongParametersAndCommands)
{
    // 88 inherited parameters and four commands; the position 29 of 100.
    const struct {
        DWORD count;
        DWORD total;
        std::vector<WORD> expected;
    } cases[] = {{4, 92, {95, 96, 97, 98}}, {3, 3, {0, 33, 66}}, {72, 100, {}}};
    for (const auto& c : cases) {
        CHARTCommandList list;
        for (DWORD i = 0; i < c.count; ++i) {
            // Equal entries are kept, not merged: adding the same command four times gives four
            // steps.
            list.Add(0, 0);
        }
        std::vector<WORD> reported;
        std::atomic<bool> cancel{false};
        ServicesTestBench bench;
        list.Process(c.count, c.total, cancel, &bench.m_service, &bench.m_common, {L"m", L"%s%d%d", L"e"},
                     [&](WORD percent) { reported.push_back(percent); });
        if (c.count == 72) {
            // The first command is at position 28, so index 1 is position 29. In floating point 29
            // / 100 * 100 is slightly below 29 and is cut to 28. Changing the calculation to
            // integers would give 29 and alter the reported progress.
            EXPECT_EQ(reported[1], 28) << "29 of 100";
        } else {
            EXPECT_EQ(reported, c.expected);
        }
    }
}

TEST(HARTCommandListTest, AServiceThatIsNotHARTFailsTheCommand)
{
    ServicesTestBench bench;
    // The callback is empty, so nothing is cancelled; the failure comes only from the kind of
    // service.
    services_test::CancellingCommunication plain(&bench.m_service, 100, [] {});
    CHARTCommandList list;
    list.Add(150, 0);
    std::atomic<bool> cancel{false};
    EXPECT_THROW(list.Process(1, 1, cancel, &plain, &bench.m_common, {L"m", L"%s %d %d", L"failed"}, [](WORD) {}),
                 CBaseException);
    // The third text is the heading of the log record. The error is both logged once and thrown,
    // and no command reaches the device.
    EXPECT_EQ(bench.m_logger.Count(L"failed"), 1);
    EXPECT_TRUE(bench.m_device.Commands().empty());
}

} // namespace
