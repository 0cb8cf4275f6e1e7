// DTM bases that start and end on several threads at once: the process-wide count stays
// balanced and the last base's release of the shared texts races with no other base.
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/base/tests/DTMBaseTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Testing;

namespace {

TEST(DTMBaseLifecycleThreading, BasesStartingAndEndingAtOnceKeepTheCountBalanced)
{
    ScopedCapturingLogger logger;
    ASSERT_EQ(CDTMBaseImpl::GetInitializationCount(), 0);
    constexpr int kThreads = 6;
    constexpr int kRounds = 15;
    std::atomic<int> started{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            ++started;
            while (started < kThreads)
                std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) {
                FakeFactory factory;
                factory.realUIManager = (t % 2) == 0; // some bases run a notification thread
                TestDtm dtm(factory);
                if (!dtm.Initialize(nullptr)) {
                    ++failures;
                    continue;
                }
                if (CDTMBaseImpl::GetInitializationCount() < 1)
                    ++failures;
                GetLanguageSupport().GetText(_bstr_t(L"ANY_KEY"));
                dtm.Terminate();
            }
            CoUninitialize();
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(CDTMBaseImpl::GetInitializationCount(), 0);
    for (const LogRecord& record : logger.Records())
        EXPECT_NE(record.message, L"Imbalance between Initialize and Terminate detected!");
}

} // namespace
