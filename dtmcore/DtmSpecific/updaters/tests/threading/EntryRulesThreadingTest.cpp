// The rules show, hide and write menu entries on the thread that changes a value, under the lock of
// the parameter set, while a control asks for the view of the menu on its own thread.
#include "dtmcore/DtmSpecific/updaters/tests/RuleBench.h"
#include "dtmframework/foundation/AutoLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace rules_test;

TEST(EntryRulesThreading, ViewsAreWrittenWhileTheRulesChangeTheirEntries)
{
    RuleBench bench;
    constexpr int kRounds = 60;
    std::atomic<int> wrong{0};
    std::thread worker([&] {
        for (int i = 0; i < kRounds; ++i) {
            CAutoLock lock(bench.parameters.GetLock());
            bench.Value(bench.online, 539).SetUInt8(static_cast<BYTE>(1 + i % 3));
            bench.Value(bench.online, 191).SetUInt8(i % 2 == 0 ? 3 : 1);
        }
    });
    std::thread control([&] {
        for (int i = 0; i < kRounds; ++i) {
            const _bstr_t view = bench.menus->GetMenuLayoutDescription(nullptr, kOnline, DATA_SET_ONLINE, 1005104);
            if (view.wstr().find(L"GenericView") == std::wstring::npos) {
                ++wrong;
            }
        }
    });
    worker.join();
    control.join();
    EXPECT_EQ(wrong.load(), 0);
    // The last round (code 3, mode 1) left the volume entries shown and the note empty.
    EXPECT_TRUE(bench.Entry(1006000).visible);
    EXPECT_FALSE(bench.Entry(1006003).visible);
    EXPECT_FALSE(bench.Entry(1006006).visible);
    EXPECT_EQ(bench.Entry(kLinModeNote).text.wstr(), L"");
}

TEST(EntryRulesThreading, TheStatusOfAMenuIsReadWhileARuleCopiesItsSharedEntries)
{
    for (int round = 0; round < 8; ++round) {
        RuleBench bench;
        IMenuItem* item = bench.menus->FindMenuItem(1005104);
        ASSERT_NE(item, nullptr);
        std::atomic<bool> changed{false};
        std::thread control([&] {
            while (!changed.load()) {
                bench.menus->GetMenuItemStatus(&bench.online, item);
            }
            bench.menus->GetMenuItemStatus(&bench.online, item);
        });
        {
            CAutoLock lock(bench.parameters.GetLock());
            bench.Value(bench.online, 191).SetUInt8(3);
        }
        changed.store(true);
        control.join();
        EXPECT_NE(bench.Entry(kLinModeNote).text.wstr(), L"") << round;
    }
}
