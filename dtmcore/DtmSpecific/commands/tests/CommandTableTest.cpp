// The device's command table: its consistency with the parameter definition, its size, the
// selection order, description keys, response codes and the upload list; damaged tables fail.
#include "dtmcore/DtmSpecific/commands/CommandTableBuilder.h"
#include "dtmcore/DtmSpecific/commands/CommunicationServiceInitializer.h"
#include "dtmcore/DtmSpecific/commands/tests/CommandTableBench.h"

#include "DeviceModel/commands/HARTCommand.h"
#include "DeviceModel/services/UploadService.h"
#include "dtmframework/base/LanguageSupport.h"
#include "platform/win32/FilePaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

using namespace CommandTable;
using commands_test::CommandTableBench;

namespace {

// Gives null both for a number the assembler does not hold and for a command that is not a
// CHARTCommand, because the cast of a null pointer is null too. Tests use this to show that a
// number is absent, so others must check the result before using it.
CHARTCommand* Command(CommandTableBench& bench, int number)
{
    return dynamic_cast<CHARTCommand*>(bench.Assembler().GetCommand(number));
}

// Looks for a part of the text, so an expected problem may leave out the end or the start of the
// message. An empty list contains nothing.
bool Contains(const std::vector<std::wstring>& problems, const std::wstring& part)
{
    return std::any_of(problems.begin(), problems.end(),
                       [&](const std::wstring& problem) { return problem.find(part) != std::wstring::npos; });
}

// Hands out a reference into the caller's table, so a damage case changes the table by assigning
// to the result. The reference holds only until the table or that command's transactions are
// resized.
TransactionSpec& Transaction(Table& table, int command, int transaction)
{
    // Matches by the numbers written in the table, not by position. If a number stands twice, the
    // first one is returned.
    for (CommandSpec& spec : table) {
        for (TransactionSpec& t : spec.transactions) {
            if (spec.number == command && t.number == transaction) {
                return t;
            }
        }
    }
    // Throwing keeps a damage case with a mistyped number from leaving the table intact unnoticed.
    throw std::out_of_range("no such transaction in the table");
}

} // namespace

// Checks the device's table against the online data set without building any command. The bench is
// made with false here and wherever a test runs an initializer itself or needs no commands.
TEST(CommandTable, MatchesTheWholeParameterDefinition)
{
    CommandTableBench bench(false);
    // Check returns its problems as a list instead of throwing, so one run can show all of them.
    const std::vector<std::wstring> problems = CCommandTableBuilder(DeviceCommandTable()).Check(&bench.m_online);
    std::wstring all;
    for (const std::wstring& problem : problems) {
        all += problem + L"\n";
    }
    // The joined text is converted to narrow characters because the test's message stream does not
    // print wide strings as text.
    EXPECT_TRUE(problems.empty()) << _bstr_t(all.c_str()).utf8();
}

// Pins the exact size of the parsed table. An entry lost or added as a whole can leave the rest
// consistent, so the comparison with the parameter definition alone might not notice it. Whoever
// changes the table on purpose must change these figures with it.
TEST(CommandTable, HasTheSizeOfTheDevicesCommandSet)
{
    CCommandTableBuilder builder(DeviceCommandTable());
    int transactions = 0;
    // Indexed by the item's kind, so Parameter, Constant and Element must have values from 0 to 2.
    // A further kind needs larger arrays here.
    int requestItems[3] = {};
    int replyItems[3] = {};
    int reads = 0;
    int writes = 0;
    int presets = 0;
    int codes = 0;
    int extended = 0;
    // Counts a parameter once however many transactions select it and in whichever direction: 336
    // read and 227 write entries make 563, but they name only 329 parameters.
    std::set<int> selected;
    for (const ParsedCommand& command : builder.Commands()) {
        // Numbers above 255 do not fit into a single byte; 520 and 523 are examples.
        extended += command.number > 255 ? 1 : 0;
        // Codes are counted per command, not per transaction, as the parsed command holds them.
        codes += static_cast<int>(command.codes.size());
        for (const ParsedTransaction& transaction : command.transactions) {
            ++transactions;
            for (const ParsedItem& item : transaction.request) {
                ++requestItems[item.kind];
            }
            for (const ParsedItem& item : transaction.reply) {
                ++replyItems[item.kind];
            }
            for (const ParsedSelection& entry : transaction.selection) {
                (entry.write ? writes : reads) += 1;
                // An index parameter id of 0 marks an entry without a preset, so the id decides
                // and not the index value, which may itself be 0.
                presets += entry.indexParameterId != 0 ? 1 : 0;
                selected.insert(entry.parameterId);
            }
        }
    }
    EXPECT_EQ(builder.Commands().size(), 78u);
    EXPECT_EQ(extended, 7);
    EXPECT_EQ(transactions, 125);
    EXPECT_EQ(requestItems[ParsedItem::Parameter], 255);
    EXPECT_EQ(requestItems[ParsedItem::Constant], 96);
    EXPECT_EQ(requestItems[ParsedItem::Element], 11);
    EXPECT_EQ(replyItems[ParsedItem::Parameter], 627);
    EXPECT_EQ(replyItems[ParsedItem::Constant], 102);
    EXPECT_EQ(replyItems[ParsedItem::Element], 76);
    EXPECT_EQ(reads, 336);
    EXPECT_EQ(writes, 227);
    EXPECT_EQ(presets, 4);
    EXPECT_EQ(selected.size(), 329u);
    EXPECT_EQ(codes, 405);
}

// Several commands can carry the same parameter; the entry registered first for a direction is the
// one used. Moving commands or selection entries in the table can therefore change which command
// is sent, even though every item stays the same.
TEST(CommandTable, FirstSelectionEntryDecidesWhichCommandServesAParameter)
{
    CommandTableBench bench;
    struct Case {
        int parameter;
        bool write;
        int command;
        int transaction;
        int indexParameter;
        int indexValue;
    };
    // Read and write are looked up apart: parameter 120 is read with command 165 but written with
    // command 53, after parameter 538 is set to 1. Two zeros at the end mean no preset. The row
    // for writing 107 has the index value 0 as well, but its index parameter 538 makes it a real
    // preset.
    const Case cases[] = {
        {120, false, 165, 0, 0, 0}, // pressureUnits: command 165 before command 9
        {141, false, 165, 0, 0, 0}, {162, false, 172, 0, 0, 0},   {531, false, 2, 0, 0, 0},
        {109, false, 9, 1, 0, 0},   {122, false, 9, 1, 0, 0},     {119, false, 9, 1, 0, 0},
        {401, false, 150, 0, 0, 0}, {90008, false, 183, 1, 0, 0}, {6, false, 523, 0, 0, 0},
        {54, false, 523, 1, 0, 0},  {-254, false, 13, 0, 0, 0},   {534, false, 2, 0, 0, 0},
        {120, true, 53, 0, 538, 1}, // with device_variable_code preset
        {107, true, 53, 0, 538, 0}, {162, true, 53, 0, 538, 3},   {420, true, 161, 0, 0, 0},
        {129, true, 34, 0, 0, 0},   {90031, true, 184, 31, 0, 0}, {90063, true, 184, 31, 0, 0},
        {49, true, 524, 0, 0, 0},   {60, true, 524, 1, 0, 0},     {118, true, 79, 4, 0, 0},
    };
    for (const Case& c : cases) {
        // The checks below do not stop the test, so each failure needs the parameter and direction
        // to be told apart.
        SCOPED_TRACE(testing::Message() << "parameter " << c.parameter << (c.write ? " write" : " read"));
        const CCommandIdentifier identifier = bench.Selector().GetCommandIdentifierForParameter(c.parameter, c.write);
        EXPECT_EQ(identifier.m_commandNumber, c.command);
        EXPECT_EQ(identifier.m_transactionNumber, c.transaction);
        EXPECT_EQ(identifier.m_indexParameterId, c.indexParameter);
        EXPECT_EQ(identifier.m_indexValue, c.indexValue);
    }
    // Carried by no command in that direction.
    EXPECT_FALSE(bench.Selector().HasReadCommand(118));
    // Parameters 118 and 531 both appear in the cases above in the opposite direction, 118 as
    // written and 531 as read. The false answers thus show that one direction does not stand in
    // for the other.
    EXPECT_FALSE(bench.Selector().HasWriteCommand(531));
    EXPECT_FALSE(bench.Selector().HasReadCommand(555)); // the placeholder of command 130
    // Asking for the identifier of a parameter without a command throws instead of giving an empty
    // identifier, so callers ask HasReadCommand or HasWriteCommand first when the parameter may
    // have none.
    EXPECT_THROW(bench.Selector().GetCommandIdentifierForParameter(555, false), CBaseException);
}

// Compares language keys, not translated texts. A key with TRANSACTION in it belongs to one
// transaction, one without it to the command. Even transaction 0 can have its own, as command 48
// shows, while transaction 3 of command 183 uses the command's key.
TEST(CommandTable, TransactionsCarryTheirDescriptionKeys)
{
    CommandTableBench bench;
    struct Case {
        int command;
        int transaction;
        const wchar_t* key;
    };
    const Case cases[] = {
        {520, 0, L"COMMAND_NR_520_RC_GENERIC_DESCR"},
        {9, 1, L"COMMAND_NR_9_TRANSACTION_1_RC_GENERIC_DESCR"},
        {48, 0, L"COMMAND_NR_48_TRANSACTION_0_RC_GENERIC_DESCR"},
        {184, 17, L"COMMAND_NR_184_TRANSACTION_17_RC_GENERIC_DESCR"},
        {183, 3, L"COMMAND_NR_183_RC_GENERIC_DESCR"},
        // A later transaction without one of its own is described by its command.
        {38, 1, L"COMMAND_NR_38_RC_GENERIC_DESCR"},
        {524, 1, L"COMMAND_NR_524_RC_GENERIC_DESCR"},
        {54, 4, L"COMMAND_NR_54_RC_GENERIC_DESCR"},
        {79, 2, L"COMMAND_NR_79_RC_GENERIC_DESCR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << c.command << " transaction " << c.transaction);
        CHARTCommand* command = Command(bench, c.command);
        // Ends the test here, as the next line would use a null pointer.
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->GetTransactionDescription(c.transaction).wstr(), std::wstring(c.key));
    }
    // The command's name is its number as text.
    EXPECT_EQ(Command(bench, 525)->GetName().wstr(), std::wstring(L"525"));
    // Command 36 has neither request nor reply items, yet it is in the table: a transaction
    // without data is valid and still yields a command.
    EXPECT_FALSE(Command(bench, 36)->HasRequestItems(0));
    EXPECT_FALSE(Command(bench, 36)->HasReplyItems(0));
    // A number the table does not have yields no command, not an empty one.
    EXPECT_EQ(Command(bench, 4), nullptr);
}

// A response code gets its meaning from its command. Code 9 has type 3 under command 35, type 5
// under command 36 and type 6 under command 161, so neither type nor key can be looked up by the
// code alone.
TEST(CommandTable, ResponseCodesHaveTheTypeAndKeyOfTheirCommand)
{
    CommandTableBench bench;
    struct Case {
        int command;
        int code;
        int type; // -1: no record
        const wchar_t* key;
    };
    const Case cases[] = {
        {35, 9, 3, L"lower_range_value_too_high"},
        {36, 9, 5, L"applied_process_too_high"},
        {161, 9, 6, L"CMD_161_9_Descr"},
        {524, 9, 3, L"CMD_524_9_Descr"},
        {6, 2, 3, L"invalid_poll_address_selection"},
        {44, 2, 3, L"invalid_selection"},
        {53, 12, 3, L"invalid_units"},
        {182, 12, 4, L"invalid_mode_selection"},
        {5, 0, -1, L""}, // no command 5
        {180, 2, -1, L""},
        {90, 6, -1, L""},
        {521, 36, 4, L"delayed_response_conflict"},
        {166, 18, 3, L"invalid_units"},
        {199, 95, 6, L"CMD_199_95_Descr"},
        {48, 14, 1, L"CMD_48_14_Descr"},
        {37, 14, 2, L"new_LRV_pushed_URV_over_USL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << c.command << " code " << c.code);
        CHARTCommand* command = Command(bench, c.command);
        // A missing command counts as a missing record. The row for command 5 thus passes through
        // the same check as code 2 of command 180, where the command may exist without that code.
        CHARTResponseCode* record = command ? command->FindResponseCode(c.code) : nullptr;
        if (c.type < 0) {
            EXPECT_EQ(record, nullptr);
            // The remaining checks need a record, and these rows expect none.
            continue;
        }
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetType(), c.type);
        EXPECT_EQ(record->GetDescription().wstr(), std::wstring(c.key));
        EXPECT_EQ(record->GetHelp().wstr(), std::wstring());
        // The codes are registered for the command as a whole. Looking for the same code under
        // transaction 0 must find nothing, or the command's record would be hidden behind a second
        // one.
        EXPECT_EQ(command->FindTransactionResponseCode(c.code, 0), nullptr);
    }

    // The commands that must have code 33. The comparison below works both ways: a listed command
    // without the code fails, and so does an unlisted command that has it.
    const std::set<int> delayed = {521, 524, 525, 526, 527, 22, 79};
    for (const CommandSpec& spec : DeviceCommandTable()) {
        SCOPED_TRACE(testing::Message() << "command " << spec.number);
        CHARTCommand* command = Command(bench, spec.number);
        ASSERT_NE(command, nullptr);
        // Every command in the table needs code 0 with type 0 and the same key.
        CHARTResponseCode* success = command->FindResponseCode(0);
        ASSERT_NE(success, nullptr);
        EXPECT_EQ(success->GetType(), 0);
        EXPECT_EQ(success->GetDescription().wstr(), std::wstring(L"no_command_specific_errors"));
        EXPECT_EQ(command->FindResponseCode(33) != nullptr, delayed.count(spec.number) == 1);
        // Codes 8 and 14 are optional, but where a command has one, its type must be 1 or 2. Code
        // 14 occurs with both: type 1 under command 48 and type 2 under command 37.
        for (int warning : {8, 14}) {
            if (CHARTResponseCode* record = command->FindResponseCode(warning)) {
                EXPECT_TRUE(record->GetType() == 1 || record->GetType() == 2) << warning;
            }
        }
    }
}

// Walks through each pairing of a transaction with a response code of its command and looks up
// both keys in the language file, as a report would need the two texts together.
TEST(CommandTable, EveryResponseCodeOfEveryTransactionIsToldInReadableWords)
{
    CLanguageSupportImpl language;
    // Loads the texts from the source tree, so a key added to the table needs its text in that
    // file before this test passes. 1033 is the Windows language id of US English.
    language.SetLanguageFromFile(
        _bstr_t(platform::FromSystemPath(
            (std::filesystem::path(ZELK_SOURCE_DIR) / "dtmcore/files/NLS/Language.xml").string())),
        L"1033", false);
    CommandTableBench bench;
    // A text made of the command and the code only says nothing the report does not say already.
    static const std::wregex numbersOnly(LR"(.*[Cc]ommand \d+: response code \d+.*)");
    // Collected instead of asserted one by one, so that a single run lists all the texts still to
    // be written.
    std::vector<std::wstring> unreadable;
    size_t reports = 0;
    for (const CommandSpec& spec : DeviceCommandTable()) {
        CHARTCommand* command = Command(bench, spec.number);
        ASSERT_NE(command, nullptr) << spec.number;
        for (const TransactionSpec& transactionSpec : spec.transactions) {
            const _bstr_t transaction = command->GetTransactionDescription(transactionSpec.number);
            // The codes belong to the command, so they are gone through again for every
            // transaction and counted each time.
            for (const auto& [code, record] : command->GetResponseCodes()) {
                ++reports;
                const std::wstring where = std::to_wstring(spec.number) + L"/" +
                                           std::to_wstring(transactionSpec.number) + L" code " + std::to_wstring(code);
                for (const _bstr_t& key : {transaction, record->GetDescription()}) {
                    const std::wstring text = language.GetText(key).wstr();
                    // HasText is asked separately, so the result does not rest on what GetText
                    // returns for an unknown key. The expression must match the whole text:
                    // "Command 48: response code 14" is rejected, while a text with words for the
                    // code passes.
                    if (!language.HasText(key) || text.empty() || std::regex_match(text, numbersOnly))
                        unreadable.push_back(where + L": '" + key.wstr() + L"' -> '" + text + L"'");
                }
            }
        }
    }
    // Without records the loops would find nothing unreadable and the test would pass empty. The
    // table's 405 codes, repeated for each further transaction, keep the count above this limit.
    EXPECT_GT(reports, 400u);
    std::wstring list;
    for (const std::wstring& line : unreadable)
        list += line + L"\n";
    EXPECT_TRUE(unreadable.empty()) << _bstr_t(list.c_str()).utf8();
}

// Each damage names its problem, and the initializer then builds nothing and fails the start-up.
TEST(CommandTable, DamagedTableFailsWithItsProblem)
{
    struct Case {
        const char* name;
        void (*damage)(Table&);
        const wchar_t* problem;
    };
    // Each row breaks one rule in an otherwise intact table. For example, 0x3FF00 has ten bits set
    // in a row, from bit 8 to bit 17, so the masked value needs 10 bits where the one-byte
    // parameter 381 offers 8. In the row with "51o" the last character is a letter, which stops
    // the item from being read at all.
    const Case cases[] = {
        {"missing parameter", [](Table& t) { Transaction(t, 1, 0).reply = L"602 99999"; },
         L"command 1 transaction 0 reply item 2 (99999): parameter 99999 does not exist"},
        {"wrong width", [](Table& t) { Transaction(t, 0, 0).replyBytes = 21; },
         L"command 0 transaction 0: the reply items take 22 bytes, the command carries 21"},
        {"parameter of another width", [](Table& t) { Transaction(t, 16, 0).reply = L"492"; },
         L"command 16 transaction 0: the reply items take 1 bytes, the command carries 3"},
        {"items beyond the byte count", [](Table& t) { Transaction(t, 6, 0).request = L"-255 474 498"; },
         L"command 6 transaction 0: the request items take 3 bytes, the command carries 2"},
        {"mask wider than its parameter", [](Table& t) { Transaction(t, 193, 0).request = L"378 381&0x3FF00"; },
         L"command 193 transaction 0 request item 2 (381&0x3FF00): a mask of 10 bits does not fit the "
         L"parameter's 1 bytes"},
        {"missing element", [](Table& t) { Transaction(t, 44, 0).request = L"46008[0][34][77]"; },
         L"command 44 transaction 0 request item 1 (46008[0][34][77]): the index path"},
        {"missing index parameter", [](Table& t) { Transaction(t, 53, 0).request = L"538 46001[=99998][1]"; },
         L"index parameter 99998 does not exist"},
        {"duplicate selection", [](Table& t) { Transaction(t, 140, 0).selection = L"reads 397 397"; },
         L"command 140 transaction 0 selection: the read entry of 397 stands twice"},
        {"unknown selected parameter", [](Table& t) { Transaction(t, 12, 0).selection = L"reads 510 4711"; },
         L"selection: parameter 4711 does not exist"},
        {"unreadable item", [](Table& t) { Transaction(t, 12, 0).reply = L"51o"; },
         L"command 12 transaction 0 reply: \"51o\": the parameter id is not a number"},
        {"duplicate transaction", [](Table& t) { Transaction(t, 38, 1).number = 0; },
         L"command 38 transaction 0: the transaction stands twice"},
        {"duplicate command", [](Table& t) { t.push_back(t.front()); }, L"command 520: the command stands twice"},
        {"unknown response code key", [](Table& t) { t.front().responseCodes = L"0 16:no_such_key"; },
         L"response code key \"no_such_key\" has no type"},
        {"response code without usual key", [](Table& t) { t.front().responseCodes = L"0 64"; },
         L"response code 64 has no usual key"},
        {"no code 0", [](Table& t) { t.front().responseCodes = L"16 32"; }, L"command 520 response codes: code 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that the damages do not add up.
        Table table = DeviceCommandTable();
        c.damage(table);
        CommandTableBench bench(false);
        // The same problem must show up three times: in the list from Check, in the error thrown
        // by the initializer and in the log.
        const std::vector<std::wstring> problems = CCommandTableBuilder(table).Check(&bench.m_online);
        // One damage may cause several problems, so the expected one need not stand first.
        EXPECT_TRUE(Contains(problems, c.problem)) << (problems.empty() ? "" : _bstr_t(problems[0].c_str()).utf8());

        // Creating the initializer does not fail on a damaged table; only Initialize does, which
        // is why just that call stands in the try block.
        CCommandInitializerCustom initializer(&bench.Assembler(), &bench.Selector(), table);
        try {
            initializer.Initialize();
            // Reached only when Initialize returns normally. An exception of another type is not
            // caught below and fails the test as well.
            ADD_FAILURE() << "the damaged table was accepted";
        } catch (const CCommandTableError& error) {
            EXPECT_NE(std::wstring(error.GetMessage().wstr()).find(c.problem), std::wstring::npos);
        }
        // Command 520 is the table's first. Its absence shows that the table is checked as a whole
        // before anything is stored, even when the damage lies in a much later command.
        EXPECT_EQ(bench.Assembler().GetCommand(520), nullptr);
        EXPECT_FALSE(bench.Selector().HasReadCommand(4));
        EXPECT_TRUE(bench.m_logger.AnyContains(c.problem));
    }
}

// Unlike a damaged table, a failure while storing is not thrown: Initialize returns, what was
// built before stays usable, and the rest is left out.
TEST(CommandTable, FailureWhileBuildingKeepsTheCommandsBefore)
{
    CommandTableBench bench(false);
    // Command 0 is stored already: the table's command 0 cannot be stored.
    bench.Assembler().AddCommand(new CHARTCommand(0), 0);
    // Given no table, the initializer takes the device's own, which passes the check, so the
    // failure comes only when command 0 is reached.
    CCommandInitializerCustom(&bench.Assembler(), &bench.Selector()).Initialize();
    EXPECT_NE(bench.Assembler().GetCommand(520), nullptr);
    EXPECT_NE(bench.Assembler().GetCommand(172), nullptr);
    // Commands are stored in table order and building stops at the first failure. Commands 520 and
    // 172 come before command 0, command 11 after it.
    EXPECT_EQ(bench.Assembler().GetCommand(11), nullptr);
    // Parameter 425 is served by a command stored before the failure, so selection entries are
    // registered along with each command and not at the end.
    EXPECT_TRUE(bench.Selector().HasReadCommand(425));
    // The command that could not be stored registered no selection entry.
    EXPECT_FALSE(bench.Selector().HasReadCommand(470));
    // As nothing is thrown, the log is where this failure can be seen.
    EXPECT_TRUE(bench.m_logger.AnyContains(L"Command 0 is stored already"));
}

namespace {

// Stands in for the upload service and only keeps the ids handed to it; nothing is uploaded, and
// removing a parameter has no effect.
class RecordingUpload : public IUploadService {
public:
    bool PerformUploadFromDevice(bool&) override { return false; }
    // Keeps order and repetitions, both of which the test below checks.
    void AddParameter(LONG id) override { ids.push_back(id); }
    void RemoveParameter(LONG) override {}
    void ClearParameters() override { ids.clear(); }
    void Cancel(const _bstr_t&) override {}
    void SetInvokeId(const _bstr_t&) override {}
    bool PrepareUpload() override { return false; }
    bool ContainsParameter(LONG id) override { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
    std::vector<LONG> ids;
};

} // namespace

// The order of the upload list decides the order in which the read commands are sent, so the test
// translates the list into commands and compares their first uses.
TEST(UploadParameterList, ReachesTheReadCommandsInTheirOrder)
{
    CommandTableBench bench;
    RecordingUpload upload;
    CCommunicationServiceInitializer(&upload, nullptr).Initialize();
    // Must hold before the fixed positions below are accessed.
    ASSERT_EQ(upload.ids.size(), 88u);
    EXPECT_EQ(upload.ids[0], -254);
    EXPECT_EQ(upload.ids[20], 389);
    EXPECT_EQ(upload.ids[68], 389);
    EXPECT_EQ(upload.ids[87], 54);
    // 88 ids but 87 different ones, as 389 stands in the list twice, at positions 20 and 68.
    EXPECT_EQ(std::set<LONG>(upload.ids.begin(), upload.ids.end()).size(), 87u);

    std::vector<std::pair<int, int>> order;
    for (LONG id : upload.ids) {
        // Checked first because the next line throws for a parameter that no command reads.
        ASSERT_TRUE(bench.Selector().HasReadCommand(id)) << id;
        const CCommandIdentifier identifier = bench.Selector().GetCommandIdentifierForParameter(id, false);
        const std::pair<int, int> use{identifier.m_commandNumber, identifier.m_transactionNumber};
        // Searching the vector keeps the order of first use, which a set would lose by sorting.
        // The second 389 adds nothing, since it leads to the same transaction as the first.
        if (std::find(order.begin(), order.end(), use) == order.end()) {
            order.push_back(use);
        }
    }
    // The 88 ids come down to 31 transactions. The first id, -254, is read with command 13,
    // transaction 0, and the last, 54, with command 523, transaction 1; these are the two ends of
    // this list.
    const std::vector<std::pair<int, int>> expected = {
        {13, 0}, {20, 0},  {520, 0}, {12, 0},  {15, 0},  {50, 0},  {165, 0}, {172, 0}, {54, 1},  {54, 2},  {54, 3},
        {3, 0},  {9, 1},   {130, 0}, {190, 0}, {180, 0}, {183, 0}, {183, 1}, {183, 2}, {183, 3}, {140, 0}, {7, 0},
        {0, 0},  {156, 0}, {152, 0}, {151, 0}, {16, 0},  {95, 0},  {90, 0},  {523, 0}, {523, 1},
    };
    EXPECT_EQ(order, expected);
}
