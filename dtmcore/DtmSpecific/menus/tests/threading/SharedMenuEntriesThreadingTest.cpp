// Device models started on two threads at once keep one copy of their menus' entries, and the
// entries each thread then changes are copies of its own model.
#include "dtmcore/DtmSpecific/devicemodel/tests/PeltoDeviceModelBench.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>
#include <thread>

TEST(SharedMenuEntriesThreading, DeviceModelsStartedOnTwoThreadsShareTheEntriesAndChangeTheirOwnCopies)
{
    pelto_test::PeltoDeviceModelBench<> first;
    pelto_test::PeltoDeviceModelBench<> second;
    std::promise<void> go;
    const std::shared_future<void> started = go.get_future().share();
    auto start = [started](pelto_test::PeltoDeviceModelBench<>& bench) {
        started.wait();
        bench.Start();
    };
    std::thread one(start, std::ref(first));
    std::thread other(start, std::ref(second));
    go.set_value();
    one.join();
    other.join();

    CMenuBuilder& mine = *first.MenuBuilder();
    CMenuBuilder& theirs = *second.MenuBuilder();
    const MenuEntry* shared = theirs.FindEntry(1006031);
    ASSERT_NE(shared, nullptr);
    const std::wstring fixed = shared->text.wstr();
    EXPECT_EQ(mine.FindEntry(1006031), shared);
    EXPECT_EQ(mine.FindEntry(1006045), theirs.FindEntry(1006045));

    // Each thread writes its model's entries while the other reads and writes its own.
    auto change = [started](CMenuBuilder& menus, const wchar_t* text) {
        started.wait();
        menus.SetEntryText(1006031, _bstr_t(text));
        menus.EditEntry(1006045)->visible = false;
        return menus.FindEntry(1006031)->text.wstr();
    };
    std::future<std::wstring> firstText = std::async(std::launch::async, change, std::ref(mine), L"first");
    std::future<std::wstring> secondText = std::async(std::launch::async, change, std::ref(theirs), L"second");
    EXPECT_EQ(firstText.get(), L"first");
    EXPECT_EQ(secondText.get(), L"second");
    EXPECT_NE(mine.FindEntry(1006031), theirs.FindEntry(1006031));
    EXPECT_EQ(shared->text.wstr(), fixed) << "the shared entries stay as they were";

    pelto_test::PeltoDeviceModelBench<> later;
    later.Start();
    EXPECT_EQ(later.MenuBuilder()->FindEntry(1006031), shared);
    EXPECT_TRUE(later.MenuBuilder()->FindEntry(1006045)->visible);
}
