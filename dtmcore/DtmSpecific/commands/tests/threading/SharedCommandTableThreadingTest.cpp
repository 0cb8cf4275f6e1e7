// Device models started on two threads at once share the one reading of the device's table and
// its commands, get the commands a table read on its own gives, and change copies of their own.
#include "dtmcore/DtmSpecific/commands/tests/CommandTableBench.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>
#include <thread>

using commands_test::CommandTableBench;
using commands_test::DescribeBuiltTable;

// Runs in two phases, first building two models at once and then changing both at once. Results
// are compared only after the threads of a phase have ended, so the checks themselves need no
// locking.
TEST(SharedCommandTableThreading, DeviceModelsStartedOnTwoThreadsShareTheCommandsAndChangeTheirOwnCopies)
{
    CommandTableBench first(false);
    CommandTableBench second(false);
    std::promise<void> go;
    // Holds both threads back until the promise is set, so that their start-ups overlap as far as
    // possible. A shared future is needed because more than one thread waits on it.
    const std::shared_future<void> started = go.get_future().share();
    // Captures the future by value, which gives each thread its own copy to wait on.
    auto build = [started](CommandTableBench& bench) {
        started.wait();
        CCommandInitializerCustom(&bench.Assembler(), &bench.Selector()).Initialize();
    };
    // std::thread copies its arguments; std::ref makes it work on the bench itself.
    std::thread one(build, std::ref(first));
    std::thread other(build, std::ref(second));
    go.set_value();
    one.join();
    other.join();

    // Built by an initializer that is given the table directly, so an error in the shared reading
    // cannot also be in the reference.
    CommandTableBench reference(false);
    CCommandInitializer(&reference.Assembler(), &reference.Selector(), CommandTable::DeviceCommandTable()).Initialize();
    const std::wstring expected = DescribeBuiltTable(reference);
    ASSERT_EQ(expected.find(L"missing"), std::wstring::npos);
    EXPECT_EQ(DescribeBuiltTable(first), expected);
    EXPECT_EQ(DescribeBuiltTable(second), expected);
    // Both threads must end up with the same object, even if both asked for the shared reading
    // first.
    EXPECT_EQ(first.Assembler().GetCommand(13), second.Assembler().GetCommand(13));

    // Each thread changes its model's commands while the other reads and changes its own.
    CCommand* shared = first.Assembler().GetCommand(13);
    // Edits the same command 13 in both models but adds a different code and removes a different
    // command, so a change that crosses over can be traced to its thread.
    auto change = [started](CommandTableBench& bench, int code, int removed) {
        started.wait();
        CCommandStore& store = *bench.Assembler().GetCommandStore();
        auto* command = dynamic_cast<CHARTCommand*>(store.EditCommand(13));
        command->AddResponseCode(new CHARTResponseCode(code, 1, _bstr_t(L"added"), _bstr_t(L"")));
        store.RemoveCommand(removed);
        // Described on the same thread, so this reading can overlap with the other thread's
        // changes.
        return DescribeBuiltTable(bench);
    };
    // Without std::launch::async the call could be put off until get() and the two changes would
    // run one after the other.
    std::future<std::wstring> firstChanged = std::async(std::launch::async, change, std::ref(first), 98, 520);
    std::future<std::wstring> secondChanged = std::async(std::launch::async, change, std::ref(second), 99, 172);
    const std::wstring firstTable = firstChanged.get();
    const std::wstring secondTable = secondChanged.get();
    // An entry is written as code, type and description, so code 98 with type 1 appears as "
    // 98:1:added".
    EXPECT_NE(firstTable.find(L" 98:1:added"), std::wstring::npos);
    EXPECT_EQ(firstTable.find(L" 99:1:added"), std::wstring::npos);
    EXPECT_NE(secondTable.find(L" 99:1:added"), std::wstring::npos);
    EXPECT_EQ(secondTable.find(L" 98:1:added"), std::wstring::npos);
    EXPECT_NE(first.Assembler().GetCommand(13), second.Assembler().GetCommand(13));
    // The pointer taken before the changes still refers to the shared command, which has received
    // neither code.
    EXPECT_EQ(dynamic_cast<CHARTCommand*>(shared)->FindResponseCode(98), nullptr);
    EXPECT_EQ(dynamic_cast<CHARTCommand*>(shared)->FindResponseCode(99), nullptr);
    // Command 520 was removed only from the first model and 172 only from the second.
    EXPECT_EQ(first.Assembler().GetCommand(520), nullptr);
    EXPECT_NE(second.Assembler().GetCommand(520), nullptr);
    EXPECT_EQ(second.Assembler().GetCommand(172), nullptr);
    EXPECT_NE(first.Assembler().GetCommand(172), nullptr);
    // A model started afterwards must get the unchanged shared commands, including the same object
    // for command 13.
    CommandTableBench later(false);
    CCommandInitializerCustom(&later.Assembler(), &later.Selector()).Initialize();
    EXPECT_EQ(later.Assembler().GetCommand(13), shared);
    EXPECT_EQ(DescribeBuiltTable(later), expected) << "the shared commands stay as they were";
}
