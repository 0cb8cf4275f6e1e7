/*
 * Checks the data from which HART commands are chosen and described, without a device. Identifiers
 * carry the command and transaction number with their presets, and a command holds numbered
 * transactions with request items, reply items and response codes. Stores keep commands by key and
 * register their names in a lookup; several stores can share one list, and a store copies a shared
 * command before changing it. The selector maps parameter ids to identifiers, with separate maps
 * for reading and writing.
 */
#include "DeviceModel/commands/CommandIdentifier.h"
#include "DeviceModel/commands/CommandIdentifierHelper.h"
#include "DeviceModel/commands/CommandSelector.h"
#include "DeviceModel/commands/CommandStore.h"
#include "DeviceModel/commands/HARTCommand.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CommonServices.h"

#include "DeviceModel/commands/tests/HARTTestBench.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

TEST(HARTCommandIdentifier, DefaultAndNumberedConstruction)
{
    const CCommandIdentifier empty;
    // -1 marks a number that was not given, as 0 is a valid command and transaction number. The
    // separate flag m_numbersGiven records which constructor was used.
    EXPECT_EQ(empty.m_commandNumber, -1);
    EXPECT_EQ(empty.m_transactionNumber, -1);
    EXPECT_EQ(empty.m_numbersGiven, 0u);
    EXPECT_FALSE(empty.HasIndexParameter());

    const CCommandIdentifier numbered(53, 0);
    EXPECT_EQ(numbered.m_commandNumber, 53);
    EXPECT_EQ(numbered.m_transactionNumber, 0);
    EXPECT_EQ(numbered.m_numbersGiven, 1u);
}

TEST(HARTCommandIdentifier, CopiesOwnTheirPresets)
{
    // The original lives on the heap so that it can be destroyed before the copy is examined. If
    // the copy merely shared the presets, the checks after reset() would read freed memory.
    auto original = std::make_unique<CCommandIdentifier>(53, 1);
    original->SetIndexParameter(538, 3);
    original->m_readPresets.push_back(std::make_unique<CCommandIdentifier::Preset>(10, 1));
    original->m_readPresets.push_back(std::make_unique<CCommandIdentifier::Preset>(11, 2));
    original->m_writePresets.push_back(std::make_unique<CCommandIdentifier::Preset>(12, 3));

    CCommandIdentifier copy(*original);
    ASSERT_EQ(copy.m_readPresets.size(), 2u);
    EXPECT_NE(copy.m_readPresets[0].get(), original->m_readPresets[0].get());
    original.reset();
    EXPECT_EQ(*copy.m_readPresets[1], (CCommandIdentifier::Preset{11, 2}));
    EXPECT_EQ(*copy.m_writePresets[0], (CCommandIdentifier::Preset{12, 3}));
    EXPECT_EQ(copy.m_indexParameterId, 538);
    EXPECT_EQ(copy.m_indexValue, 3);

    CCommandIdentifier assigned;
    assigned = copy;
    EXPECT_EQ(assigned.m_commandNumber, 53);
    // The target was built without numbers and keeps its own 0, even though the assignment gives
    // it command number 53.
    EXPECT_EQ(assigned.m_numbersGiven, 0u) << "assignment keeps the numbers-given flag";
    EXPECT_EQ(assigned.m_readPresets.size(), 2u);
    const CCommandIdentifier& self = assigned;
    // Assigning an identifier to itself must not empty the preset lists before they are copied;
    // both read presets have to survive.
    assigned = self;
    EXPECT_EQ(assigned.m_readPresets.size(), 2u);
}

TEST(HARTCommandModel, ReplacingATransactionDropsItsItems)
{
    CHARTCommand command(520);
    EXPECT_EQ(command.GetName(), _bstr_t(L"520"));
    command.AddTransaction(0);
    command.AddReplyItem(7, 0, 0, -1, 0);
    command.AddRequestConstant(0x12, 0);
    EXPECT_TRUE(command.HasReplyItems(0));
    EXPECT_TRUE(command.HasRequestItems(0));
    // Adding a number that exists puts an empty transaction in its place, so the reply item and
    // the request constant added above are both gone.
    EXPECT_EQ(command.AddTransaction(0), 0);
    EXPECT_FALSE(command.HasReplyItems(0));
    EXPECT_FALSE(command.HasRequestItems(0));
    EXPECT_FALSE(command.HasReplyItems(4)) << "a transaction the command does not hold";
    EXPECT_NE(command.FindTransaction(0), nullptr);
    EXPECT_EQ(command.FindTransaction(1), nullptr);
}

TEST(HARTCommandModel, ItemsKeepTheirOrderAndKind)
{
    CHARTCommand command(9);
    command.AddTransaction(1);
    // The arguments are id, transaction, mask, extra value and group length, as the checks below
    // show: 5 goes into transaction 1 with mask 0xF0, extra value 48 and length 2. For a constant
    // the value comes first and the transaction second.
    command.AddReplyItem(5, 1, 0xF0, 48, 2);
    command.AddReplyConstant(0x7F, 1);
    // An index path may have several levels. With true the entry names a parameter whose value
    // gives the index, here 538; with false the number itself, here 1, is the index.
    command.AddReplyArrayItem(46001, new IndexPath{IndexPathEntry(538, true), IndexPathEntry(1, false)}, 1, 0, -1, 0);
    const TransactionItemRefs items = command.FindTransaction(1)->GetReplyItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->m_kind, CTransactionItem::Parameter);
    EXPECT_EQ(items[0]->m_mask, 0xF0u);
    EXPECT_EQ(items[0]->m_extraValue, 48);
    EXPECT_EQ(items[0]->m_groupLength, 2);
    EXPECT_EQ(items[1]->m_kind, CTransactionItem::Constant);
    EXPECT_EQ(items[1]->m_constant, 0x7F);
    EXPECT_EQ(items[2]->m_kind, CTransactionItem::Element);
    ASSERT_NE(items[2]->m_pIndexPath, nullptr);
    EXPECT_EQ(items[2]->m_pIndexPath->size(), 2u);
    EXPECT_EQ(items[2]->m_id, 46001);
}

TEST(HARTCommandModel, AnItemForAMissingTransactionIsRefused)
{
    CHARTCommand command(3);
    // Items can be added only after their transaction. Asking about a missing transaction merely
    // returns false or null, but adding to one throws.
    EXPECT_THROW(command.AddReplyItem(1, 0, 0, -1, 0), std::invalid_argument);
    EXPECT_THROW(command.AddRequestArrayItem(2, new IndexPath{}, 0, 0, -1, 0), std::invalid_argument);
}

TEST(HARTCommandModel, DescriptionsAndResponseCodes)
{
    CHARTCommand command(9);
    command.AddTransaction(1);
    command.SetTransactionDescription(_bstr_t(L"COMMAND_NR_9_TRANSACTION_1_RC_GENERIC_DESCR"), 1);
    // Transaction 2 does not exist, so the text is dropped without an exception, unlike an item
    // added to a missing transaction.
    command.SetTransactionDescription(_bstr_t(L"ignored"), 2);
    EXPECT_EQ(command.GetTransactionDescription(1), _bstr_t(L"COMMAND_NR_9_TRANSACTION_1_RC_GENERIC_DESCR"));
    EXPECT_EQ(command.GetTransactionDescription(2), _bstr_t(L""));

    command.AddResponseCode(new CHARTResponseCode(32, 4, _bstr_t(L"first"), _bstr_t(L"")));
    // The same code registered again replaces the earlier entry, so the lookup finds "busy" and
    // not "first".
    command.AddResponseCode(new CHARTResponseCode(32, 4, _bstr_t(L"busy"), _bstr_t(L"help")));
    ASSERT_NE(command.FindResponseCode(32), nullptr);
    EXPECT_EQ(command.FindResponseCode(32)->GetDescription(), _bstr_t(L"busy"));
    EXPECT_EQ(command.FindResponseCode(32)->GetHelp(), _bstr_t(L"help"));
    EXPECT_EQ(command.FindResponseCode(16), nullptr);

    // Code 32 belongs to the command as a whole, and the lookup for a transaction does not fall
    // back to it. Callers that want either level have to ask both.
    EXPECT_EQ(command.FindTransactionResponseCode(32, 1), nullptr);
    auto* transaction = dynamic_cast<CHARTTransaction*>(command.FindTransaction(1));
    ASSERT_NE(transaction, nullptr);
    // The cast is needed because FindTransaction returns the base type, which is not the one used
    // for adding response codes.
    transaction->AddResponseCode(new CHARTResponseCode(16, 4, _bstr_t(L"access_restricted"), _bstr_t(L"")));
    ASSERT_NE(command.FindTransactionResponseCode(16, 1), nullptr);
    EXPECT_EQ(command.FindTransactionResponseCode(16, 1)->GetType(), 4);
    EXPECT_EQ(command.FindTransactionResponseCode(16, 7), nullptr);
}

TEST(HARTCommandIdentifierHelper, ParsesTheNumbers)
{
    CCommandIdentifierHelper helper;
    helper.Parse(_bstr_t(L"<CommandIdentifier commandNumber='48' commandTransaction='0'/>"));
    EXPECT_EQ(helper.m_commandNumber, 48);
    EXPECT_EQ(helper.m_transactionNumber, 0);
}

TEST(HARTCommandIdentifierHelper, RefusesDocumentsThatNameNoCommand)
{
    hart_test::AddTexts();
    struct Case {
        const wchar_t* xml;
        const char* why;
    } cases[] = {
        {L"<CommandIdentifier commandNumber='300' commandTransaction='0'/>", "number out of range"},
        {L"<Other commandNumber='48' commandTransaction='0'/>", "no CommandIdentifier element"},
        {L"<CommandIdentifier commandTransaction='0'/>", "missing number"},
        {L"<CommandIdentifier commandNumber='48'", "not well-formed"},
    };
    for (const Case& c : cases) {
        CCommandIdentifierHelper helper;
        bool refused = false;
        try {
            helper.Parse(_bstr_t(c.xml));
        } catch (...) {
            refused = true;
        }
        EXPECT_TRUE(refused) << c.why;
        // A refused document must leave the helper as it was built. Two of the documents do
        // contain 48, so this also shows that no number is taken over before the whole document is
        // accepted.
        EXPECT_EQ(helper.m_commandNumber, -1) << c.why;
    }
}

TEST(HARTCommandIdentifierHelper, OutOfRangeNumberNamesTheRange)
{
    CCommandIdentifierHelper helper;
    try {
        helper.Parse(_bstr_t(L"<CommandIdentifier commandNumber='300' commandTransaction='0'/>"));
        FAIL() << "no exception";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("Value is out of range"), std::string::npos);
    } catch (const CBaseException& error) {
        EXPECT_NE(error.GetMessage().wstr().find(L"Value is out of range"), std::wstring::npos);
    }
}

class CommandStoreTest : public ::testing::Test {
protected:
    CCommonServices m_common;
    // Declared after m_common because it is built with a pointer to it; the services are then also
    // destroyed after the store.
    CCommandStore m_store{&m_common};
    INameLookup& Lookup() { return *m_common.GetLookup(); }
};

TEST_F(CommandStoreTest, RegistersCommandNamesUnderTheirNameIds)
{
    // When AddCommand returns true the store takes over the pointer, so nothing here deletes it.
    // The second command is refused and therefore stays in a unique_ptr.
    auto* first = new CHARTCommand(48);
    EXPECT_TRUE(m_store.AddCommand(first, 48));
    EXPECT_EQ(Lookup().GetNameForID(30048), _bstr_t(L"48"));

    auto second = std::make_unique<CHARTCommand>(48);
    EXPECT_FALSE(m_store.AddCommand(second.get(), 48)) << "the key is taken; the command stays the caller's";
    EXPECT_EQ(m_store.GetCommand(48), first);
    EXPECT_EQ(m_store.GetCommand(49), nullptr);
}

TEST_F(CommandStoreTest, NameIdsOfLargeAndNegativeKeys)
{
    struct Case {
        int key;
        int nameId;
    } cases[] = {{0, 30000}, {48, 30048}, {29998, 59998}, {29999, 29999}, {-1, -1}};
    // Key 48 becomes 30000 + 48 = 30048, and 29998 still becomes 59998. The next key, 29999, is
    // used unchanged, as is the negative -1.
    for (const Case& c : cases) {
        EXPECT_EQ(CCommandStore::CommandNameId(c.key), c.nameId) << c.key;
    }
    m_store.AddCommand(new CCommand(_bstr_t(L"cmd29999")), 29999);
    m_store.AddCommand(new CCommand(_bstr_t(L"cmdMinus1")), -1);
    EXPECT_EQ(Lookup().GetNameForID(29999), _bstr_t(L"cmd29999"));
    EXPECT_EQ(Lookup().GetNameForID(-1), _bstr_t(L"cmdMinus1"));
}

TEST_F(CommandStoreTest, AKnownNameIsNotRegisteredAgainAndRemovalUnregisters)
{
    // The name "1" is taken under id 5 before the command arrives. The command is stored all the
    // same, but no second id, 30001, is registered for its name.
    Lookup().Register(5, _bstr_t(L"1"));
    m_store.AddCommand(new CHARTCommand(1), 1);
    EXPECT_FALSE(Lookup().HasID(30001));
    EXPECT_NE(m_store.GetCommand(1), nullptr);

    m_store.AddCommand(new CHARTCommand(3), 3);
    EXPECT_TRUE(Lookup().HasName(_bstr_t(L"3")));
    // Removing a command also removes its name from the lookup. A second removal finds nothing and
    // must do no harm.
    m_store.RemoveCommand(3);
    EXPECT_EQ(m_store.GetCommand(3), nullptr);
    EXPECT_FALSE(Lookup().HasName(_bstr_t(L"3")));
    m_store.RemoveCommand(3); // nothing
}

namespace {

// A list of two commands as a table builds it once: command 3 with a request and a reply of one
// transaction and a response code on each level.
std::shared_ptr<const CCommandStore::Commands> SharedList()
{
    auto commands = std::make_shared<CCommandStore::Commands>();
    auto three = std::make_shared<CHARTCommand>(3);
    // The transaction has to exist before its description and items are added, as items for a
    // missing one are refused.
    three->AddTransaction(0);
    three->SetTransactionDescription(_bstr_t(L"read_current"), 0);
    three->AddRequestConstant(0x7F, 0);
    three->AddReplyItem(425, 0, 0, -1, 0);
    three->AddReplyArrayItem(9, new IndexPath{IndexPathEntry(1, false)}, 0, 0x0F, -1, 1);
    three->AddResponseCode(new CHARTResponseCode(0, 0, _bstr_t(L"success"), _bstr_t(L"")));
    auto* transaction = dynamic_cast<CHARTTransaction*>(three->FindTransaction(0));
    transaction->AddResponseCode(new CHARTResponseCode(8, 2, _bstr_t(L"warning"), _bstr_t(L"")));
    // The list is filled through a non-const pointer and returned as const, so the stores that
    // share it cannot add or remove entries in it.
    commands->emplace(3, three);
    commands->emplace(48, std::make_shared<CHARTCommand>(48));
    return commands;
}

} // namespace

TEST_F(CommandStoreTest, StoresShareOneListAndItsCommands)
{
    const auto list = SharedList();
    CCommonServices otherCommon;
    CCommandStore other(&otherCommon);
    ASSERT_TRUE(m_store.ShareCommands(list));
    ASSERT_TRUE(other.ShareCommands(list));
    // Both stores return the very objects of the list, so sharing copies no command. The names are
    // still registered for each store, in the lookup of its own services.
    EXPECT_EQ(m_store.GetCommand(3), list->at(3).get());
    EXPECT_EQ(other.GetCommand(3), list->at(3).get());
    EXPECT_EQ(m_store.GetCommand(5), nullptr);
    EXPECT_EQ(Lookup().GetNameForID(30003), _bstr_t(L"3"));
    EXPECT_EQ(otherCommon.GetLookup()->GetNameForID(30048), _bstr_t(L"48"));

    // A store that holds commands already keeps them.
    CCommandStore filled(&m_common);
    filled.AddCommand(new CHARTCommand(1), 1);
    EXPECT_FALSE(filled.ShareCommands(list));
    EXPECT_EQ(filled.GetCommand(3), nullptr);
    EXPECT_NE(filled.GetCommand(1), nullptr);
    // After the first call m_store is no longer empty, so even the same list is refused the second
    // time.
    EXPECT_FALSE(m_store.ShareCommands(list));
}

TEST_F(CommandStoreTest, AChangeOfOneStoreReachesNoOtherStore)
{
    const auto list = SharedList();
    CCommonServices otherCommon;
    CCommandStore other(&otherCommon);
    m_store.ShareCommands(list);
    other.ShareCommands(list);
    CCommand* shared = list->at(3).get();

    // The first EditCommand on a shared command puts a private copy into this store and returns
    // it; later calls return the same copy. Code that wants to change a command must use this
    // pointer, since GetCommand may return the object other stores see.
    auto* mine = dynamic_cast<CHARTCommand*>(m_store.EditCommand(3));
    ASSERT_NE(mine, nullptr);
    EXPECT_NE(mine, shared);
    EXPECT_EQ(m_store.GetCommand(3), mine);
    EXPECT_EQ(m_store.EditCommand(3), mine) << "copied once";
    EXPECT_EQ(m_store.EditCommand(5), nullptr);
    // The copy has everything of the shared command.
    EXPECT_EQ(mine->GetName(), _bstr_t(L"3"));
    EXPECT_EQ(mine->GetCommandNumber(), 3);
    EXPECT_EQ(mine->GetTransactionDescription(0), _bstr_t(L"read_current"));
    const TransactionItemRefs request = mine->FindTransaction(0)->GetRequestItems();
    const TransactionItemRefs reply = mine->FindTransaction(0)->GetReplyItems();
    ASSERT_EQ(request.size(), 1u);
    ASSERT_EQ(reply.size(), 2u);
    EXPECT_EQ(request[0]->m_kind, CTransactionItem::Constant);
    EXPECT_EQ(request[0]->m_constant, 0x7F);
    EXPECT_EQ(reply[0]->m_id, 425);
    EXPECT_EQ(reply[1]->m_kind, CTransactionItem::Element);
    EXPECT_EQ(reply[1]->m_mask, 0x0Fu);
    EXPECT_EQ(reply[1]->m_groupLength, 1);
    ASSERT_NE(reply[1]->m_pIndexPath, nullptr);
    // The index path is held by pointer, so the copy needs one of its own. Copying just the
    // pointer would tie both commands to one path.
    EXPECT_NE(reply[1]->m_pIndexPath, shared->FindTransaction(0)->GetReplyItems()[1]->m_pIndexPath);
    EXPECT_EQ(reply[1]->m_pIndexPath->size(), 1u);
    ASSERT_NE(mine->FindResponseCode(0), nullptr);
    EXPECT_EQ(mine->FindResponseCode(0)->GetDescription(), _bstr_t(L"success"));
    ASSERT_NE(mine->FindTransactionResponseCode(8, 0), nullptr);
    EXPECT_EQ(mine->FindTransactionResponseCode(8, 0)->GetType(), 2);

    // Changes of the one store stay its own.
    mine->AddResponseCode(new CHARTResponseCode(99, 1, _bstr_t(L"added"), _bstr_t(L"")));
    mine->AddReplyConstant(1, 0);
    // Removing a shared command takes it out of this store only: the other store still finds 48,
    // its lookup still knows the name, and the list keeps both entries.
    m_store.RemoveCommand(48);
    m_store.AddCommand(new CHARTCommand(7), 7);
    EXPECT_EQ(m_store.GetCommand(48), nullptr);
    EXPECT_NE(m_store.GetCommand(7), nullptr);
    EXPECT_EQ(other.GetCommand(3), shared);
    EXPECT_EQ(dynamic_cast<CHARTCommand*>(shared)->FindResponseCode(99), nullptr);
    EXPECT_EQ(shared->FindTransaction(0)->GetReplyItems().size(), 2u);
    EXPECT_NE(other.GetCommand(48), nullptr);
    EXPECT_EQ(other.GetCommand(7), nullptr);
    EXPECT_EQ(list->size(), 2u);
    EXPECT_TRUE(otherCommon.GetLookup()->HasName(_bstr_t(L"48")));

    // A command of the store's own is changed in place.
    CCommand* added = m_store.GetCommand(7);
    // Command 7 belongs to this store alone, so no copy is made and pointers obtained earlier stay
    // valid.
    EXPECT_EQ(m_store.EditCommand(7), added);
}

class CommandSelectorTest : public ::testing::Test {
protected:
    void SetUp() override { hart_test::AddTexts(); }
    // Nothing is handed to the logger, yet it receives what the selector logs. Being declared
    // first, it exists before the selector is built and outlives it.
    hart_test::CapturingLogger m_logger;
    CCommonServices m_common;
    CCommandSelector m_selector{&m_common};
};

TEST_F(CommandSelectorTest, TheFirstRegisteredIdentifierWins)
{
    m_selector.AddCommandIdentifier(107, 53, 0, false);
    // The second registration for the same parameter and direction does not displace the first, so
    // 53 is chosen. The loop asks twice because a lookup must neither use up an identifier nor
    // move on to the next.
    m_selector.AddCommandIdentifier(107, 54, 0, false);
    for (int i = 0; i < 2; ++i) {
        const CCommandIdentifier identifier = m_selector.GetCommandIdentifierForParameter(107, false);
        EXPECT_EQ(identifier.m_commandNumber, 53);
        EXPECT_EQ(identifier.m_transactionNumber, 0);
    }
    EXPECT_TRUE(m_selector.HasReadCommand(107));
    EXPECT_FALSE(m_selector.HasWriteCommand(107));
}

TEST_F(CommandSelectorTest, PreparedIdentifiersKeepTheirIndexParameter)
{
    CCommandIdentifier prepared(53, 0);
    prepared.SetIndexParameter(538, 2);
    // The last argument picks the map: true registers for writing, false for reading. The index
    // parameter 538 with value 2 must come back unchanged from the same map.
    m_selector.AddPreparedCommandIdentifier(537, prepared, true);
    const CCommandIdentifier chosen = m_selector.GetCommandIdentifierForParameter(537, true);
    EXPECT_EQ(chosen.m_indexParameterId, 538);
    EXPECT_EQ(chosen.m_indexValue, 2);
    EXPECT_FALSE(m_selector.HasReadCommand(537)) << "the read map is not the write map";
}

TEST_F(CommandSelectorTest, AMissingCommandIsLoggedAndThrown)
{
    // Parameter 107 gets a read command only, so the request for a write command below has to fail
    // although the id is known.
    m_selector.AddCommandIdentifier(107, 53, 0, false);
    try {
        m_selector.GetCommandIdentifierForParameter(107, true);
        FAIL() << "no exception";
    } catch (const CBaseException& error) {
        EXPECT_EQ(error.GetErrorCode(), 512);
        EXPECT_EQ(error.GetMessage(), _bstr_t(L"No command writes the parameter."));
        EXPECT_NE(error.GetLocation().wstr().find(L"CCommandSelector::GetCommandIdentifierForParameter"),
                  std::wstring::npos);
        // The place is compared as text, including the number after the colon, so a change of that
        // string in the selector has to be repeated here.
        EXPECT_NE(error.GetLocation().wstr().find(L"CommandSelection:177"), std::wstring::npos);
    }
    EXPECT_EQ(m_logger.Count(L"No command to write parameter with ID 107"), 1);
    // Nothing is registered for 999 in either direction. The flag false selects the wording for
    // reading, and the log names the id, which the exception's message for 107 does not contain.
    EXPECT_THROW(m_selector.GetCommandIdentifierForParameter(999, false), CBaseException);
    EXPECT_EQ(m_logger.Count(L"No command to read parameter with ID 999"), 1);
}

} // namespace
