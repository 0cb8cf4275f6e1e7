// Device models started on two threads at once share the one reading of the device's table and
// still get the commands a table read on its own gives, each model its own.
#include "dtmcore/DtmSpecific/commands/tests/CommandTableBench.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

using commands_test::CommandTableBench;
using commands_test::DescribeBuiltTable;

TEST(SharedCommandTableThreading, DeviceModelsStartedOnTwoThreadsGetCommandsOfTheirOwn)
{
    CommandTableBench first(false);
    CommandTableBench second(false);
    std::promise<void> go;
    const std::shared_future<void> started = go.get_future().share();
    auto build = [started](CommandTableBench& bench) {
        started.wait();
        CCommandInitializerCustom(&bench.Assembler(), &bench.Selector()).Initialize();
    };
    std::thread one(build, std::ref(first));
    std::thread other(build, std::ref(second));
    go.set_value();
    one.join();
    other.join();

    CommandTableBench reference(false);
    CCommandInitializer(&reference.Assembler(), &reference.Selector(), CommandTable::DeviceCommandTable()).Initialize();
    const std::wstring expected = DescribeBuiltTable(reference);
    ASSERT_EQ(expected.find(L"missing"), std::wstring::npos);
    EXPECT_EQ(DescribeBuiltTable(first), expected);
    EXPECT_EQ(DescribeBuiltTable(second), expected);
    EXPECT_NE(first.Assembler().GetCommand(13), second.Assembler().GetCommand(13));
}
