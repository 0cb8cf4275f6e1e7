// Device models share the one reading of the device's table: each gets the commands a table read on
// its own gives, shared until it changes one, with values of its own, and a damaged table fails
// every start-up.
#include "dtmcore/DtmSpecific/commands/CommandTableBuilder.h"
#include "dtmcore/DtmSpecific/commands/tests/CommandTableBench.h"

#include "DeviceModel/commands/CommandIdentifier.h"
#include "DeviceModel/commands/CommandSelector.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

using namespace CommandTable;
using commands_test::CommandTableBench;
using commands_test::DescribeBuiltTable;

namespace {

// Returns the stored object itself, not a copy, so two results can be compared by address to see
// whether models share a command.
CHARTCommand* Command(CommandTableBench& bench, int number)
{
    return dynamic_cast<CHARTCommand*>(bench.Assembler().GetCommand(number));
}

// The model of a table read by a builder of its own.
std::wstring TableReadOnItsOwn()
{
    // Given the table directly, this initializer reads it anew instead of taking the shared
    // reading. The result can therefore serve as an independent measure for the shared one.
    CommandTableBench reference(false);
    CCommandInitializer(&reference.Assembler(), &reference.Selector(), DeviceCommandTable()).Initialize();
    return DescribeBuiltTable(reference);
}

} // namespace

// Goes from sharing to separation: first equal descriptions and equal addresses, then a change to
// one model's command, then a read through each model.
TEST(SharedCommandTable, DeviceModelsShareTheCommandsUntilOneOfThemChangesOne)
{
    const std::wstring expected = TableReadOnItsOwn();
    // A reference that itself reports something missing would make the comparisons below
    // worthless, so the test stops here.
    ASSERT_EQ(expected.find(L"missing"), std::wstring::npos) << _bstr_t(expected.c_str()).utf8();

    CommandTableBench first;
    CommandTableBench second;
    EXPECT_EQ(DescribeBuiltTable(first), expected);
    EXPECT_EQ(DescribeBuiltTable(second), expected);

    // Both refer to the one set of commands; a change is made on a copy of the model's own.
    ASSERT_NE(Command(first, 13), nullptr);
    // Equal addresses prove sharing only because the line above rules out two null pointers.
    EXPECT_EQ(Command(first, 13), Command(second, 13));
    // EditCommand puts the model's own copy into its store and returns it, so later lookups
    // through this model find the copy. A change made through a pointer from GetCommand would
    // instead reach the shared command and with it every model.
    auto* mine = dynamic_cast<CHARTCommand*>(first.Assembler().GetCommandStore()->EditCommand(13));
    CHARTCommand* theirs = Command(second, 13);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(Command(first, 13), mine);
    mine->AddResponseCode(new CHARTResponseCode(99, 1, _bstr_t(L"added_to_one_model"), _bstr_t(L"")));
    EXPECT_NE(mine->FindResponseCode(99), nullptr);
    EXPECT_EQ(theirs->FindResponseCode(99), nullptr);
    // Compares the complete description, so a change anywhere else in the second model would show
    // too.
    EXPECT_EQ(DescribeBuiltTable(second), expected);

    // A read through one model fills its own data set only.
    first.m_image.SetField("date", {0x01, 0x02, 0x7F});
    // The value before any read, needed below to tell a filled data set from an unfilled one.
    const std::wstring untouched = second.Value(512);
    CCommandIdentifier readTag(13, 0);
    EXPECT_EQ(first.m_service->ExecuteCommand(readTag).m_code, 0);
    // The first model has run the command, but the second model's value must not move.
    EXPECT_EQ(second.Value(512), untouched);
    EXPECT_EQ(second.m_service->ExecuteCommand(readTag).m_code, 0);
    // The two simulated devices hold different dates, as only the first image was changed, so each
    // model must show the value of its own device.
    EXPECT_NE(first.Value(512), second.Value(512));
    // Without this check an unread value in the second model would also differ from the first and
    // pass.
    EXPECT_NE(second.Value(512), untouched);
}

// The selection is shared like the commands, as one constant set that a selector replaces by its
// own as soon as it adds an entry.
TEST(SharedCommandTable, DeviceModelsShareOneSelectionUntilOneOfThemChangesIts)
{
    CommandTableBench first;
    CommandTableBench second;
    const std::shared_ptr<const CCommandSelector::Identifiers> shared = first.Selector().GetIdentifiers();
    // Two empty pointers would be equal as well, so the set must exist before the comparison means
    // anything.
    ASSERT_TRUE(shared);
    EXPECT_EQ(second.Selector().GetIdentifiers(), shared);
    ASSERT_TRUE(first.Selector().HasReadCommand(425));
    const std::map<int, std::vector<CCommandIdentifier>> reads = second.Selector().GetAllIdentifiers(false);

    // A change of one model's selection is its own: the other and the shared set stay as they were.
    first.Selector().AddCommandIdentifier(4711, 13, 0, false);
    EXPECT_NE(first.Selector().GetIdentifiers(), shared);
    EXPECT_TRUE(first.Selector().HasReadCommand(4711));
    // The first model's own set still holds the earlier entries; adding one does not start from an
    // empty selection.
    EXPECT_EQ(first.Selector().GetCommandIdentifierForParameter(425, false).m_commandNumber,
              second.Selector().GetCommandIdentifierForParameter(425, false).m_commandNumber);
    EXPECT_FALSE(second.Selector().HasReadCommand(4711));
    EXPECT_EQ(shared->read.count(4711), 0u);
    EXPECT_EQ(second.Selector().GetIdentifiers(), shared);
    EXPECT_EQ(second.Selector().GetAllIdentifiers(false).size(), reads.size());
    // The map has one key per parameter, and 4711 is new, so it grows by exactly one.
    EXPECT_EQ(first.Selector().GetAllIdentifiers(false).size(), reads.size() + 1);
}

// The first entry decides which command is used, so the order in merging matters: command 3,
// registered beforehand, must stay ahead of command 1 from the added set.
TEST(CommandSelector, IdentifiersAddedToRegistrationsComeAfterThem)
{
    auto set = std::make_shared<CCommandSelector::Identifiers>();
    set->read[7].push_back(CCommandIdentifier(1, 0));
    set->write[8].push_back(CCommandIdentifier(2, 0));
    CCommandSelector selector(nullptr);
    selector.AddCommandIdentifier(7, 3, 0, false);
    selector.AddIdentifiers(set);
    const std::map<int, std::vector<CCommandIdentifier>> reads = selector.GetAllIdentifiers(false);
    ASSERT_EQ(reads.at(7).size(), 2u);
    EXPECT_EQ(reads.at(7)[0].m_commandNumber, 3);
    EXPECT_EQ(reads.at(7)[1].m_commandNumber, 1);
    EXPECT_EQ(selector.GetCommandIdentifierForParameter(8, true).m_commandNumber, 2);
    // A selector that already has entries cannot simply refer to the given set. It merges into one
    // of its own, and the given set keeps its single entry for parameter 7.
    EXPECT_NE(selector.GetIdentifiers(), std::shared_ptr<const CCommandSelector::Identifiers>(set));
    EXPECT_EQ(set->read.at(7).size(), 1u);
}

// The reading is made once and used for two start-ups. The second must fail like the first, so a
// failed start may neither use up the problem nor mark the table as checked.
TEST(SharedCommandTable, ADamagedTableFailsEveryStartUpThatSharesIt)
{
    struct Case {
        const char* name;
        std::function<void(Table&)> damage;
        const wchar_t* problem;
    };
    // The two kinds are found differently: a missing code 0 shows in the table alone, but whether
    // parameter 4711 exists can only be told against a model's data set.
    const std::vector<Case> cases = {
        {"problem of the table itself", [](Table& t) { t.front().responseCodes = L"16 32"; },
         L"command 520 response codes: code 0 is missing"},
        {"problem against the data set", [](Table& t) { t.front().transactions.front().reply = L"4711"; },
         L"command 520 transaction 0 reply item 1 (4711): parameter 4711 does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table table = DeviceCommandTable();
        c.damage(table);
        // Building from a damaged table does not throw; the problem is raised by each Initialize
        // that uses the result.
        const auto shared = std::make_shared<const CCommandTableBuilder>(table);
        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(start);
            // A new bench for each start, so neither commands nor log lines of the first can
            // influence the second.
            CommandTableBench bench(false);
            CCommandInitializerCustom initializer(&bench.Assembler(), &bench.Selector(), shared);
            try {
                initializer.Initialize();
                ADD_FAILURE() << "the damaged table was accepted";
            } catch (const CCommandTableError& error) {
                EXPECT_NE(std::wstring(error.GetMessage().wstr()).find(c.problem), std::wstring::npos);
            }
            EXPECT_EQ(bench.Assembler().GetCommand(520), nullptr);
            EXPECT_TRUE(bench.m_logger.AnyContains(c.problem));
        }
    }
}
