/*
 * Runs the online consistency service against a simulated device and checks that a run fills the
 * online data set, commits it and reports how it went. The fixture decides which parameters are
 * read and starts without an optimizer, so the command numbers recorded by the device show what
 * was read, in which order and how often. The tests compare that list with the result of the run
 * and with the codes and texts sent to the controls, for complete, failed and aborted runs.
 */
#include "DeviceModel/services/OnlineConsistencyService.h"
#include "DeviceModel/commands/CommunicationOptimizer.h"
#include "DeviceModel/parameters/DummyUpdater.h"
#include "DeviceModel/services/tests/ServicesTestBench.h"

#include <gtest/gtest.h>

namespace {

using services_test::CancellingCommunication;
using services_test::ProgressReport;
using services_test::ServicesTestBench;

class OnlineConsistencyServiceTest : public ::testing::Test {
protected:
    OnlineConsistencyServiceTest()
    {
        // These three get an updater while 203 and 204 do not, which is why a plain run sends only
        // 150, 151 and 152. The command lists expected below depend on this choice.
        for (LONG id : {200, 201, 202}) {
            m_bench.m_online.GetPrimitiveParameter(id)->AddUpdater(new CDummyUpdater(&m_bench.m_online, nullptr));
        }
        m_bench.m_online.GetPrimitiveParameter(-256)->SetHandling(3);
        // Without an optimizer each parameter is read by its own command, so a repeated number in
        // the device's list means a repeated attempt.
        m_bench.m_service.SetOptimizer(nullptr);
        m_bench.m_online.CreateWorkingCopy();
    }

    // Null selects the bench's own communication. A caller that passes another one keeps ownership
    // and must keep it alive while the service runs.
    std::unique_ptr<COnlineConsistencyService> MakeService(ICommunication* communication = nullptr)
    {
        return std::make_unique<COnlineConsistencyService>(communication ? communication : &m_bench.m_service,
                                                           &m_bench.m_online, &m_bench.m_bundle);
    }

    ServicesTestBench m_bench;
};

TEST_F(OnlineConsistencyServiceTest, ARunOverThreeParametersSignalsEveryStepAndMakesTheDataSetConsistent)
{
    auto service = MakeService();
    EXPECT_FALSE(service->IsConsistent());
    EXPECT_TRUE(service->CreateConsistentOnlineDataSet());
    EXPECT_TRUE(service->IsConsistent());
    EXPECT_EQ(m_bench.m_device.Commands(), (std::vector<int>{150, 151, 152}));
    EXPECT_EQ(m_bench.Online(201), L"4660");
    EXPECT_EQ(ServicesTestBench::Bytes(m_bench.m_online.GetBuffer(false)),
              ServicesTestBench::Bytes(m_bench.m_online.GetBuffer(true)))
        << "the working copy is committed";
    std::vector<LONG> runCodes;
    for (LONG code : m_bench.m_ui.Codes()) {
        if (code >= 140 && code <= 142) {
            runCodes.push_back(code);
        }
    }
    EXPECT_EQ(runCodes, (std::vector<LONG>{141, 140, 140, 140, 140, 140, 142}));
    // The share is rounded down: 1 of 3 parameters gives 33, 2 of 3 gives 66 and 3 of 3 gives 100.
    // The start adds the 0 and the end the second 100.
    EXPECT_EQ(m_bench.m_ui.Texts(140), (std::vector<std::wstring>{L"0", L"33", L"66", L"100", L"100"}));
    EXPECT_EQ(m_bench.m_ui.Texts(141), std::vector<std::wstring>{L""});
    EXPECT_EQ(m_bench.m_ui.Texts(142), std::vector<std::wstring>{L"success"});
    const std::vector<ProgressReport> expected = {{L"", 0, true},         {L"Loading", 33, true},
                                                  {L"Loading", 66, true}, {L"Loading", 100, true},
                                                  {L"", 100, true},       {L"", 100, false}};
    EXPECT_EQ(m_bench.m_frame.m_progress, expected);
}

TEST_F(OnlineConsistencyServiceTest, TheReadSubsetFlagSelectsTheReadableParameters)
{
    auto service = MakeService();
    service->SetReadSubsetFlag(1);
    EXPECT_EQ(service->GetReadSubsetFlag(), 1);
    EXPECT_TRUE(service->CreateConsistentOnlineDataSet());
    // 153 and 154 read parameters 203 and 204, which have no updater and come in through the flag
    // alone.
    EXPECT_EQ(m_bench.m_device.Commands(), (std::vector<int>{150, 151, 152, 153, 154}));
}

TEST_F(OnlineConsistencyServiceTest, AParameterCountsAsReadWhenOneOfFiveAttemptsSucceeds)
{
    auto service = MakeService();
    // Four bad replies leave exactly the fifth and last attempt to succeed.
    m_bench.m_device.ChangeReplyLength(-1, 4, 151);
    EXPECT_TRUE(service->CreateConsistentOnlineDataSet());
    EXPECT_EQ(m_bench.m_device.Commands(), (std::vector<int>{150, 151, 151, 151, 151, 151, 152}));
}

TEST_F(OnlineConsistencyServiceTest, FiveFailedAttemptsStopTheRunAsAnError)
{
    auto service = MakeService();
    // Marked consistent beforehand, so that the false below shows that the failed run took the
    // mark away.
    service->SetConsistent();
    m_bench.m_device.ChangeReplyLength(-1, 5, 151);
    EXPECT_FALSE(service->CreateConsistentOnlineDataSet());
    EXPECT_FALSE(service->IsConsistent());
    EXPECT_EQ(m_bench.m_device.Commands(), (std::vector<int>{150, 151, 151, 151, 151, 151}));
    EXPECT_EQ(m_bench.Online(200), L"42") << "values read before the failure stay";
    EXPECT_EQ(m_bench.m_ui.Texts(142), std::vector<std::wstring>{L"error"});
}

TEST_F(OnlineConsistencyServiceTest, AnAbortDuringTheRunIsReportedAsCanceledAndEndsWithTheRun)
{
    std::unique_ptr<COnlineConsistencyService> service;
    // The lambda captures the pointer by reference because the service is created only afterwards,
    // with this wrapper as its communication. The abort comes right after the first read, so 150
    // is the only command sent. The wrapper's counter then moves past 1 and leaves the second run
    // alone.
    CancellingCommunication aborting(&m_bench.m_service, 1, [&] { service->Abort(); });
    service = MakeService(&aborting);
    EXPECT_FALSE(service->CreateConsistentOnlineDataSet());
    EXPECT_FALSE(service->IsConsistent());
    EXPECT_EQ(m_bench.m_device.Commands(), std::vector<int>{150});
    EXPECT_EQ(m_bench.m_ui.Texts(142), std::vector<std::wstring>{L"canceled"});

    m_bench.m_device.ClearRequests();
    EXPECT_TRUE(service->CreateConsistentOnlineDataSet()) << "the abort ended with its run";
    EXPECT_EQ(m_bench.m_device.Commands(), (std::vector<int>{150, 151, 152}));
    EXPECT_TRUE(service->IsConsistent());
}

TEST_F(OnlineConsistencyServiceTest, AnAbortLeftFromBeforeTheRunDoesNotStopIt)
{
    auto service = MakeService();
    // The run has to drop this request when it starts; otherwise it would end as canceled.
    service->Abort();
    EXPECT_TRUE(service->CreateConsistentOnlineDataSet());
    EXPECT_EQ(m_bench.m_ui.Texts(142), std::vector<std::wstring>{L"success"});
}

TEST_F(OnlineConsistencyServiceTest, WithAnOptimizerACommandCoveringTwoParametersIsSentOnce)
{
    CParameterFactory factory(&m_bench.m_online, &m_bench.m_common);
    for (LONG id : {205, 206}) {
        factory.CreateNumericParameter(id, id == 205 ? L"Low" : L"High", 10);
        m_bench.m_online.GetPrimitiveParameter(id)->AddUpdater(new CDummyUpdater(&m_bench.m_online, nullptr));
        m_bench.m_service.GetCommandSelector()->AddCommandIdentifier(id, 170, 0, 0);
    }
    auto* command = new CHARTCommand(170);
    command->AddTransaction(0);
    // The reply items take their bytes in the order they are added: from the answer 0102, 205 gets
    // 1 and 206 gets 2.
    command->AddReplyItem(205, 0, 0, -1, 0);
    command->AddReplyItem(206, 0, 0, -1, 0);
    m_bench.m_service.GetCommandAssembler()->AddCommand(command, 170);
    m_bench.m_device.SetAnswer(170, 0, simhart::SimAnswer::Hex(L"0102"));
    m_bench.m_service.SetOptimizer(new CCommunicationOptimizer(m_bench.m_service.GetCommandSelector(),
                                                               m_bench.m_service.GetCommandAssembler(),
                                                               &m_bench.m_parameters, &m_bench.m_service));
    auto service = MakeService();

    EXPECT_TRUE(service->CreateConsistentOnlineDataSet());

    EXPECT_EQ(m_bench.m_device.Commands(), (std::vector<int>{150, 151, 152, 170}));
    EXPECT_EQ(m_bench.Online(205), L"1");
    EXPECT_EQ(m_bench.Online(206), L"2");
}

} // namespace
