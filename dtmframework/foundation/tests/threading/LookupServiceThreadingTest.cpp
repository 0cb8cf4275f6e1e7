#include "dtmframework/foundation/LookupService.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kNames = 200;

// An instance built on its own thread with the same entries as the others, shared, then changed by
// a registration and a removal of its own. Answers the number of answers that were not as expected.
int BuildShareAndChange(int thread)
{
    CLookupService lookup;
    for (int id = 1; id <= kNames; ++id)
        lookup.Register(id, (L"shared_" + std::to_wstring(id)).c_str());
    lookup.Share();
    const std::wstring own = L"own_" + std::to_wstring(thread);
    lookup.Register(1000 + thread, own.c_str());
    lookup.Unregister((L"shared_" + std::to_wstring(thread + 1)).c_str());
    int wrong = lookup.IsShared() ? 0 : 1;
    for (int id = 1; id <= kNames; ++id) {
        const bool removed = id == thread + 1;
        wrong += lookup.HasID(id) == removed;
        if (!removed)
            wrong += lookup.GetNameForID(id) != _bstr_t((L"shared_" + std::to_wstring(id)).c_str());
    }
    for (int other = 0; other < 8; ++other)
        wrong += lookup.HasName((L"own_" + std::to_wstring(other)).c_str()) != (other == thread);
    wrong += lookup.FindIDForName(own.c_str()) != 1000 + thread;
    return wrong;
}

TEST(LookupServiceThreading, InstancesBuiltOnSeveralThreadsShareEntriesAndKeepTheirChanges)
{
    constexpr int kThreads = 8;
    int wrong[kThreads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &wrong] { wrong[t] = BuildShareAndChange(t); });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

} // namespace
