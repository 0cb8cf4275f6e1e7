/*
 * Checks that an upload and an online consistency run can be stopped from a second thread while
 * they are in the middle of a read. A gate wrapped around the bench's communication halts the
 * worker in its first read and signals the test's thread, which then cancels or aborts and opens
 * the gate. This fixes the order of events without sleeping. Results written by the worker are
 * examined after it has been joined.
 */
#include "DeviceModel/parameters/DummyUpdater.h"
#include "DeviceModel/services/OnlineConsistencyService.h"
#include "DeviceModel/services/UploadService.h"
#include "DeviceModel/services/tests/ServicesTestBench.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

using services_test::DeviceParameters;
using services_test::ServicesTestBench;

// Holds the first read on the worker thread until the test's thread has done its part.
class GatedCommunication : public ICommunication {
public:
    explicit GatedCommunication(ICommunication* inner) : m_inner(inner) {}
    void ReadParameter(int id) override
    {
        // Only the first read is held. A promise can be fulfilled once and its future fetched
        // once, so passing here a second time would throw. The flag is a plain bool because only
        // the reading thread touches it.
        if (!m_gated) {
            m_gated = true;
            m_reading.set_value();
            m_release.get_future().wait();
        }
        m_inner->ReadParameter(id);
    }
    // Writes pass straight through; the gate acts on reads alone.
    void WriteParameter(int id, bool readDependents) override { m_inner->WriteParameter(id, readDependents); }
    void HandleCommunicationRequest(const CommunicationRequest* request) override
    {
        m_inner->HandleCommunicationRequest(request);
    }
    ICommunicationOptimizer* GetOptimizer() override { return m_inner->GetOptimizer(); }
    void SetOptimizer(ICommunicationOptimizer* optimizer) override { m_inner->SetOptimizer(optimizer); }

    // Each of these two may be called once per gate, in this order: waiting fetches the single
    // future, and releasing fulfils the single promise.
    void WaitUntilReading() { m_reading.get_future().wait(); }
    void Release() { m_release.set_value(); }

private:
    ICommunication* m_inner;
    bool m_gated = false;
    std::promise<void> m_reading;
    std::promise<void> m_release;
};

TEST(TransferThreadingTest, CancelAndASecondPreparationFromTheFramesThreadDuringAnUpload)
{
    ServicesTestBench bench;
    bench.SetOffline(200, L"5");
    bench.m_offline.CreateWorkingCopy();
    const std::vector<BYTE> before = bench.OfflineValue();
    GatedCommunication gate(&bench.m_service);
    CUpDownLoadEnvironment environment = bench.Environment();
    environment.m_pCommunication = &gate;
    CUploadService service(environment);
    for (const auto& parameter : DeviceParameters()) {
        service.AddParameter(parameter.id);
    }
    ASSERT_TRUE(service.PrepareUpload());

    bool cancelled = false;
    bool result = true;
    // The worker writes both variables through references, so they must not be read before the
    // join.
    std::thread worker([&] { result = service.PerformUploadFromDevice(cancelled); });
    gate.WaitUntilReading();
    // The worker is inside its first read and holds the snapshot, so this call has to be refused
    // without disturbing the run.
    EXPECT_FALSE(service.PrepareUpload());
    // Given before the release, so the worker is certain to find the cancel after its first read.
    // Without the release that follows, the join would wait forever.
    service.Cancel(L"invoke");
    gate.Release();
    worker.join();

    EXPECT_FALSE(result);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(bench.OfflineValue(), before);
    EXPECT_FALSE(service.HasSnapshot());
}

TEST(TransferThreadingTest, AnAbortFromAnotherThreadStopsTheConsistencyRunAsCanceled)
{
    ServicesTestBench bench;
    for (LONG id : {200, 201, 202}) {
        // Gives three online parameters something to update, so the run would have further reads
        // to do if it were not stopped.
        bench.m_online.GetPrimitiveParameter(id)->AddUpdater(new CDummyUpdater(&bench.m_online, nullptr));
    }
    GatedCommunication gate(&bench.m_service);
    COnlineConsistencyService service(&gate, &bench.m_online, &bench.m_bundle);

    bool result = true;
    std::thread worker([&] { result = service.CreateConsistentOnlineDataSet(); });
    gate.WaitUntilReading();
    service.Abort();
    // Asked while the run is still held in its read: an aborted run must not count as consistent
    // even before it has ended.
    EXPECT_FALSE(service.IsConsistent());
    gate.Release();
    worker.join();

    EXPECT_FALSE(result);
    EXPECT_FALSE(service.IsConsistent());
    EXPECT_EQ(bench.m_ui.Texts(142), std::vector<std::wstring>{L"canceled"});
    // The read already under way for parameter 200 completes, and nothing is sent for 201 and 202.
    EXPECT_EQ(bench.m_device.Commands(), std::vector<int>{150});
}

} // namespace
