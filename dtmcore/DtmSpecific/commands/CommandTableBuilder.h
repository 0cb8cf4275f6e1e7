// Reads a command table (CommandTable.h), checks it against the parameters of a data set and builds
// the HART command model from it: the commands with their transactions, items and response codes in
// the command store, and the selection entries in the command selector.
#pragma once

#include "DeviceModel/commands/CommandSelector.h"
#include "DeviceModel/commands/CommandStore.h"
#include "dtmcore/DtmSpecific/commands/CommandTable.h"
#include "dtmframework/foundation/BaseException.h"

#include "DeviceModel/parameters/IndexPathEntry.h"
#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

#include <memory>
#include <string>
#include <vector>

class CCommandAssembler;
class CHARTCommand;
class CHARTResponseCode;
class IVirtualMemory;

// The table does not match the data set or its own notation; the message lists every problem.
class CCommandTableError : public CBaseException {
public:
    CCommandTableError(const _bstr_t& location, const std::vector<std::wstring>& problems);
    const std::vector<std::wstring>& Problems() const { return m_problems; }

private:
    std::vector<std::wstring> m_problems;
};

namespace CommandTable {

// One item of a request or reply, read from the notation.
struct ParsedItem {
    enum Kind { Parameter, Constant, Element } kind = Parameter;
    int id = 0;
    DWORD mask = 0;
    BYTE constant = 0;
    IndexPath path;
    std::wstring text;
};

// One selection entry.
struct ParsedSelection {
    int parameterId = 0;
    bool write = false;
    int indexParameterId = 0; // 0: no preset
    int indexValue = 0;
};

struct ParsedCode {
    int code;
    int type;
    std::wstring key;
    // The code that every command built from the table gets a copy of.
    std::shared_ptr<const CHARTResponseCode> prototype{};
};

struct ParsedTransaction {
    int number = 0;
    std::wstring descriptionKey;
    _bstr_t sharedDescriptionKey{}; // null when there is no key
    std::vector<ParsedItem> request;
    std::vector<ParsedItem> reply;
    std::vector<ParsedSelection> selection;
    int requestBytes = 0;
    int replyBytes = 0;
};

struct ParsedCommand {
    int number = 0;
    std::vector<ParsedTransaction> transactions;
    std::vector<ParsedCode> codes;
    bool codesBeforeStore = false;
};

} // namespace CommandTable

// The table is read and checked on its own when the builder is made; the builder is immutable
// afterwards, so that one instance can serve every device model on any thread.
class CCommandTableBuilder {
public:
    // Reads the notation and checks what does not depend on a data set; the problems are reported
    // by Check and the unreadable notation stops Build.
    explicit CCommandTableBuilder(const CommandTable::Table& table);

    // The builder of the device's table, made once per process on first use.
    static std::shared_ptr<const CCommandTableBuilder> Device();

    // Every problem of the table against the data set; empty when consistent. First those of the
    // table itself, found when it was read, in table order: unreadable notation, unknown response
    // codes or keys, command numbers out of range, duplicate commands, transactions, selection
    // entries or response codes, no code 0. Then, in table order, those against the data set:
    // unknown parameters, composite elements that do not resolve, masks that do not fit their
    // parameter, sides whose items do not fill the command's byte count exactly.
    std::vector<std::wstring> Check(IVirtualMemory* dataSet) const;
    // Throws CCommandTableError when Check finds a problem.
    void CheckOrThrow(IVirtualMemory* dataSet) const;

    // Builds every command in table order into the container and the selector. A container that
    // holds no command yet refers to the builder's one set of commands, when the table itself has
    // no problem (a store copies a command
    // before it changes it). Into another container each command is built anew: one that cannot be
    // stored is deleted and ends the build with a CBaseException; the commands stored before it
    // stay, with their selection entries. The selector of a complete build refers to the builder's
    // one set of selection entries.
    void Build(CCommandAssembler& container, CCommandSelector& selector) const;

    const std::vector<CommandTable::ParsedCommand>& Commands() const { return m_commands; }

private:
    // Builds the commands in table order into the container; storedCount counts those stored.
    void BuildCommands(CCommandAssembler& container, std::size_t& storedCount) const;
    // The command of the table with its transactions and items; its codes too when withCodes.
    std::unique_ptr<CHARTCommand> MakeCommand(const CommandTable::ParsedCommand& parsed, bool withCodes) const;
    void CheckTable();
    // Makes once the texts and response codes that every build hands to the commands.
    void ShareTexts();

    std::vector<CommandTable::ParsedCommand> m_commands;
    // The selection entries of every command in table order; null when the notation is unreadable.
    std::shared_ptr<const CCommandSelector::Identifiers> m_selection;
    // Every command of the table, made once; null when the table has a problem of its own.
    std::shared_ptr<const CCommandStore::Commands> m_built;
    std::vector<std::wstring> m_parseProblems;
    std::vector<std::wstring> m_tableProblems;
};
