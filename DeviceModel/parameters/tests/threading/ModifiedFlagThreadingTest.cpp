// The modified flag of a data set: set by the thread that changes the data set (the frame's
// parameter document, a control's edit) and read and cleared by the thread that publishes it (the
// worker after an upload), each under a lock of its own.
#include "DeviceModel/parameters/VirtualMemory.h"
#include "dtmframework/foundation/CommonServices.h"
#include "dtmframework/foundation/LookupService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

class NullLogger : public IDeviceModelLogger {
public:
    void Log(LONG, const _bstr_t&, const _bstr_t&) override {}
    void LogInfo(const _bstr_t&, const _bstr_t&) override {}
};

class Services : public ICommonServices {
public:
    IDeviceModelLogger* GetLogger() override { return &logger; }
    INameLookup* GetLookup() override { return &lookup; }
    NullLogger logger;
    CLookupService lookup;
};

TEST(ModifiedFlagThreadingTest, EveryChangeIsSeenByThePublisherOnItsOwnThread)
{
    Services services;
    CVirtualMemory dataSet{nullptr, &services, L"OfflineParameters", false};
    IParameterBufferAdministration* administration = dataSet.GetBufferAdministration();
    ASSERT_NE(administration, nullptr);
    administration->ClearModified();
    constexpr int kChanges = 2000;
    std::atomic<int> published{0};
    std::atomic<bool> stop{false};
    std::mutex publishLock; // the publisher's own lock, not the changer's
    std::thread publisher([&] {
        while (!stop.load()) {
            std::lock_guard<std::mutex> lock(publishLock);
            if (administration->IsModified()) {
                administration->ClearModified();
                ++published;
            }
        }
    });
    std::mutex changeLock;
    for (int i = 0; i < kChanges; ++i) {
        {
            std::lock_guard<std::mutex> lock(changeLock);
            administration->MarkModified();
        }
        // The next change comes once this one was published.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (published.load() <= i && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
    }
    stop = true;
    publisher.join();
    EXPECT_EQ(published.load(), kChanges);
    EXPECT_FALSE(administration->IsModified());
}

} // namespace
