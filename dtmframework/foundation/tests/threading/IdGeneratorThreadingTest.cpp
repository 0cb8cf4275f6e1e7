// Ids handed out to concurrent callers.
#include "dtmframework/foundation/IdGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// Eight threads draw 2000 ids each and no id may repeat or be 0, even though every draw uses a new
// CIdGenerator, so uniqueness has to hold across instances.
TEST(IdGeneratorThreadingTest, ConcurrentCallersGetDistinctIds)
{
    constexpr int kThreads = 8;
    constexpr int kPerThread = 2000;
    // One list per thread, so the appends need no lock.
    std::vector<std::vector<DWORD>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                ids[t].push_back(CIdGenerator().GetId());
        });
    for (auto& t : threads)
        t.join();
    std::vector<DWORD> all;
    for (auto& v : ids)
        all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    // Sorting puts equal ids side by side, so comparing neighbours finds any duplicate.
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(std::count(all.begin(), all.end(), 0u), 0);
}

} // namespace
