/*
 * Stores commands by key and registers their names with the lookup service. The list can be shared
 * between stores and is copied on the first change, at first with the commands themselves still
 * shared. A command is copied in turn only when it is to be edited.
 */
#include "DeviceModel/commands/CommandStore.h"

#include "dtmframework/foundation/CommonServices.h"

CCommandStore::CCommandStore(ICommonServices* commonServices) : m_pCommonServices(commonServices) {}

CCommandStore::~CCommandStore()
{
    m_commands.reset();
}

int CCommandStore::CommandNameId(int key)
{
    // The unsigned comparison also keeps negative keys out of the range. Key 48 gives 30048, while
    // 29999 and -1 are returned unchanged.
    return static_cast<DWORD>(key) <= 29998u ? key + 30000 : key;
}

CCommandStore::Commands& CCommandStore::OwnList()
{
    if (!m_ownList) {
        m_commands = m_commands ? std::make_shared<Commands>(*m_commands) : std::make_shared<Commands>();
        m_ownList = true;
    }
    // The list was made non-constant just above, for this store alone.
    return const_cast<Commands&>(*m_commands);
}

void CCommandStore::RegisterName(const CCommand& command, int key)
{
    if (m_pCommonServices) {
        INameLookup* lookup = m_pCommonServices->GetLookup();
        const _bstr_t name = command.GetName();
        // A name that is registered already keeps its first id.
        if (lookup && !lookup->HasName(name)) {
            lookup->Register(CommandNameId(key), name);
        }
    }
}

bool CCommandStore::AddCommand(CCommand* command, int key)
{
    if (!command || (m_commands && m_commands->count(key) != 0)) {
        return false;
    }
    // The store owns the command from here on; after a refusal above it still belongs to the
    // caller.
    OwnList().emplace(key, std::shared_ptr<CCommand>(command));
    RegisterName(*command, key);
    return true;
}

bool CCommandStore::ShareCommands(std::shared_ptr<const Commands> commands)
{
    if (!commands || (m_commands && !m_commands->empty())) {
        return false;
    }
    m_commands = std::move(commands);
    // Makes the next change copy the list instead of altering the shared one.
    m_ownList = false;
    for (const auto& [key, command] : *m_commands) {
        RegisterName(*command, key);
    }
    return true;
}

CCommand* CCommandStore::GetCommand(int key) const
{
    if (!m_commands) {
        return nullptr;
    }
    auto it = m_commands->find(key);
    return it == m_commands->end() ? nullptr : it->second.get();
}

CCommand* CCommandStore::EditCommand(int key)
{
    if (!GetCommand(key)) {
        return nullptr;
    }
    // The list must be the store's own before the count is read: a shared list still holds the
    // command too, which brings the count above 1 and leads to the copy.
    std::shared_ptr<CCommand>& command = OwnList().at(key);
    // A command that no other list holds is this store's own already.
    if (command.use_count() > 1) {
        command = command->Copy();
    }
    return command.get();
}

void CCommandStore::RemoveCommand(int key)
{
    if (!GetCommand(key)) {
        return;
    }
    Commands& commands = OwnList();
    auto it = commands.find(key);
    // The name is taken before the erase, which may destroy the command.
    const _bstr_t name = it->second->GetName();
    commands.erase(it);
    if (m_pCommonServices) {
        INameLookup* lookup = m_pCommonServices->GetLookup();
        if (lookup && lookup->HasName(name)) {
            lookup->Unregister(name);
        }
    }
}
