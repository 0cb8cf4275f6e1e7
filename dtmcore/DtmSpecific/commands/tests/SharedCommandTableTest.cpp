// Device models share the one reading of the device's table: each gets the commands a table read on
// its own gives, with commands and values of its own, and a damaged table fails every start-up.
#include "dtmcore/DtmSpecific/commands/CommandTableBuilder.h"
#include "dtmcore/DtmSpecific/commands/tests/CommandTableBench.h"

#include "DeviceModel/commands/CommandIdentifier.h"

#include <gtest/gtest.h>

#include <functional>

using namespace CommandTable;
using commands_test::CommandTableBench;
using commands_test::DescribeBuiltTable;

namespace {

CHARTCommand* Command(CommandTableBench& bench, int number)
{
    return dynamic_cast<CHARTCommand*>(bench.Assembler().GetCommand(number));
}

// The model of a table read by a builder of its own.
std::wstring TableReadOnItsOwn()
{
    CommandTableBench reference(false);
    CCommandInitializer(&reference.Assembler(), &reference.Selector(), DeviceCommandTable()).Initialize();
    return DescribeBuiltTable(reference);
}

} // namespace

TEST(SharedCommandTable, DeviceModelsBuiltOneAfterTheOtherGetCommandsOfTheirOwn)
{
    const std::wstring expected = TableReadOnItsOwn();
    ASSERT_EQ(expected.find(L"missing"), std::wstring::npos) << _bstr_t(expected.c_str()).utf8();

    CommandTableBench first;
    CommandTableBench second;
    EXPECT_EQ(DescribeBuiltTable(first), expected);
    EXPECT_EQ(DescribeBuiltTable(second), expected);

    CHARTCommand* mine = Command(first, 13);
    CHARTCommand* theirs = Command(second, 13);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    EXPECT_NE(mine, theirs);
    mine->AddResponseCode(new CHARTResponseCode(99, 1, _bstr_t(L"added_to_one_model"), _bstr_t(L"")));
    EXPECT_NE(mine->FindResponseCode(99), nullptr);
    EXPECT_EQ(theirs->FindResponseCode(99), nullptr);

    // A read through one model fills its own data set only.
    first.m_image.SetField("date", {0x01, 0x02, 0x7F});
    const std::wstring untouched = second.Value(512);
    CCommandIdentifier readTag(13, 0);
    EXPECT_EQ(first.m_service->ExecuteCommand(readTag).m_code, 0);
    EXPECT_EQ(second.Value(512), untouched);
    EXPECT_EQ(second.m_service->ExecuteCommand(readTag).m_code, 0);
    EXPECT_NE(first.Value(512), second.Value(512));
    EXPECT_NE(second.Value(512), untouched);
}

TEST(SharedCommandTable, ADamagedTableFailsEveryStartUpThatSharesIt)
{
    struct Case {
        const char* name;
        std::function<void(Table&)> damage;
        const wchar_t* problem;
    };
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
        const auto shared = std::make_shared<const CCommandTableBuilder>(table);
        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(start);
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
