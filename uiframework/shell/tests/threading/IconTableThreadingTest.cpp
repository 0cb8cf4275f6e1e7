// Controls on several threads share the icon table: its count, icons and files are taken under its
// lock.
#include "uiframework/shell/IconTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Four threads run 200 rounds each of acquire, store, look up and release. The ids they got are
// checked after the join: sorted, free of duplicates, and running from kFirstIconFileId to
// kFirstIconFileId + 799, which for 800 ids leaves no room for a gap.
TEST(IconTableThreading, ControlsOnSeveralThreadsCountAndStoreUnderTheLock)
{
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const std::filesystem::path empty =
        std::filesystem::temp_directory_path() / ("zelk-icon-threads-" + std::to_string(getpid()));
    std::filesystem::create_directories(empty);
    uiframework::testing::SetIconTableFolder(empty.wstring());
    AcquireIconTable(); // held throughout, so the icons stored below stay
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::vector<std::thread> threads;
    // Sized before the threads start, so the outer vector never moves while they run, and a thread
    // appends to its own inner vector without a lock.
    std::vector<std::vector<int>> ids(kThreads);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &ids] {
            for (int i = 0; i < kRounds; ++i) {
                AcquireIconTable();
                // Distinct fake handles: the table only keeps them.
                ids[static_cast<std::size_t>(t)].push_back(
                    AddIconToTable(reinterpret_cast<HICON>(static_cast<std::uintptr_t>(0)), 0));
                (void)GetIconById(46);
                ReleaseIconTable();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // The 800 paired acquires and releases cancel out, which leaves the one reference taken before
    // the threads started.
    EXPECT_EQ(uiframework::testing::IconTableReferences(), 1);
    std::vector<int> all;
    for (const auto& list : ids)
        all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "every icon got an id of its own";
    EXPECT_EQ(all.front(), kFirstIconFileId);
    EXPECT_EQ(all.back(), kFirstIconFileId + kThreads * kRounds - 1);
    ReleaseIconTable();
    uiframework::testing::SetIconTableFolder(L"");
    std::filesystem::remove_all(empty);
}

TEST(IconTableThreading, AFileThatThreadsAskForAtOnceIsEnteredOnce)
{
    AcquireIconTable();
    constexpr int kThreads = 4;
    constexpr int kRounds = 50;
    // Atomic, as the loader runs on whichever thread gets there first.
    std::atomic<int> loads{0};
    std::vector<std::vector<int>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &ids, &loads] {
            for (int i = 0; i < kRounds; ++i)
                ids[static_cast<std::size_t>(t)].push_back(EnterIconFileOnce(L"shared.ico", [&loads] {
                    ++loads;
                    return AddIconToTable(reinterpret_cast<HICON>(static_cast<std::uintptr_t>(0)), 0);
                }));
        });
    for (std::thread& thread : threads)
        thread.join();
    // One of the 200 calls ran the loader; the others must still return the id it stored, so each
    // list holds kFirstIconFileId 50 times.
    EXPECT_EQ(loads.load(), 1);
    for (const auto& list : ids)
        EXPECT_EQ(std::count(list.begin(), list.end(), kFirstIconFileId), kRounds);
    ReleaseIconTable();
}

} // namespace
