// The DTM released while its worker makes the online data set consistent with a device that answers
// slowly: the release aborts the upload, which sends nothing after the exchange under way, and
// joins the worker; a release that comes while the identity check before the upload runs keeps the
// upload from starting at all.
#include "dtmcore/tests/CoreWorkerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace core_test;

constexpr const wchar_t* kOnlineControl = L"ZELK_HART_PELTO_Online.UICtrl";

// The simulated transmitter, taking its time over every exchange once slowed down.
class SlowTransmitter : public simhart::CSimulatedHartDevice {
public:
    _bstr_t DataExchange(BYTE command, CDataExchangeStatus& status, const _bstr_t& request) override
    {
        ++m_exchanges;
        if (const int delay = m_delayMs.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        return CSimulatedHartDevice::DataExchange(command, status, request);
    }

    std::atomic<int> m_delayMs{0};
    std::atomic<int> m_exchanges{0};
};

class ReleaseDuringAConsistencyUpload : public ::testing::Test {
protected:
    ReleaseDuringAConsistencyUpload()
    {
        AddCoreTexts();
        m_image.InstallOn(m_device);
        m_core.SetUpDeviceModel(m_ui, m_persistence, m_channels);
        m_core.m_state = DtmStateOnline;
        m_device.m_delayMs = 100;
        EXPECT_TRUE(m_core.StartWorker());
    }
    ~ReleaseDuringAConsistencyUpload() override { m_core.StopWorker(); }

    // The online preparation of a control: the identity check when none was made, then the upload.
    void Prepare()
    {
        ASSERT_TRUE(m_core.PostRequest(new CommandRequest(CommandRequestType::PrepareOnline, _bstr_t(L"prepare"))));
    }
    // Waits in real time until count events begin with the prefix.
    bool WaitForEvents(const std::wstring& prefix, std::size_t count)
    {
        for (int i = 0; i < 3000; ++i) {
            if (m_log.With(prefix).size() >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    Testing::ScopedCapturingLogger m_logger;
    EventLog m_log;
    LoggingUIManager m_ui{m_log};
    LoggingPersistenceManager m_persistence{m_log};
    services_test::RecordingChannels m_channels;
    SlowTransmitter m_device;
    simhart::CPeltoDeviceImage m_image;
    TestCore m_core{m_log, m_device};
};

TEST_F(ReleaseDuringAConsistencyUpload, TheReleaseAbortsTheUploadWhichSendsNothingAfterTheExchangeUnderWay)
{
    m_core.SetIdentityCheckState(1);
    Prepare();
    // The start of the upload (140 "0") and the end of its first command.
    ASSERT_TRUE(WaitForEvents(Notification(L"*", 140, L""), 2));
    const int before = m_device.m_exchanges.load();

    // The last release of the DTM object.
    m_core.Terminate();
    const int after = m_device.m_exchanges.load();
    EXPECT_LE(after - before, 1) << "only the exchange under way when the release came is finished";
    EXPECT_FALSE(m_core.IsWorkerRunning());
    EXPECT_FALSE(m_core.WorkerOutlivedRelease());
    EXPECT_EQ(m_log.With(Notification(L"*", 142, L"")),
              std::vector<std::wstring>{Notification(L"*", 142, L"canceled")});
    EXPECT_FALSE(m_core.Model().GetOnlineConsistencyService()->IsConsistent());
    EXPECT_EQ(m_core.IdentityCheckState(), 0) << "the next online access reads the device again";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(m_device.m_exchanges.load(), after) << "nothing of the DTM runs after its release";
}

TEST_F(ReleaseDuringAConsistencyUpload, AReleaseDuringTheIdentityCheckKeepsTheUploadFromStarting)
{
    m_core.SetIdentityCheckState(0);
    Prepare();
    ASSERT_TRUE(WaitForEvents(Notification(kOnlineControl, 150, L""), 1));

    m_core.Terminate();
    EXPECT_FALSE(m_core.IsWorkerRunning());
    EXPECT_FALSE(m_core.WorkerOutlivedRelease());
    EXPECT_TRUE(m_log.With(Notification(L"*", 141, L"")).empty()) << "no upload started after the release";
    EXPECT_FALSE(m_core.Model().GetOnlineConsistencyService()->IsConsistent());
}

} // namespace
