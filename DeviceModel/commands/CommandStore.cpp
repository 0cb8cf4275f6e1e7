#include "DeviceModel/commands/CommandStore.h"

#include "dtmframework/foundation/CommonServices.h"

CCommandStore::CCommandStore(ICommonServices* commonServices) : m_pCommonServices(commonServices) {}

CCommandStore::~CCommandStore()
{
    m_commands.clear();
}

int CCommandStore::CommandNameId(int key)
{
    return static_cast<DWORD>(key) <= 29998u ? key + 30000 : key;
}

bool CCommandStore::AddCommand(CCommand* command, int key)
{
    if (!command || m_commands.count(key) != 0) {
        return false;
    }
    const _bstr_t name = command->GetName();
    m_commands.emplace(key, std::unique_ptr<CCommand>(command));
    if (m_pCommonServices) {
        INameLookup* lookup = m_pCommonServices->GetLookup();
        if (lookup && !lookup->HasName(name)) {
            lookup->Register(CommandNameId(key), name);
        }
    }
    return true;
}

CCommand* CCommandStore::GetCommand(int key) const
{
    auto it = m_commands.find(key);
    return it == m_commands.end() ? nullptr : it->second.get();
}

void CCommandStore::RemoveCommand(int key)
{
    auto it = m_commands.find(key);
    if (it == m_commands.end()) {
        return;
    }
    const _bstr_t name = it->second->GetName();
    m_commands.erase(it);
    if (m_pCommonServices) {
        INameLookup* lookup = m_pCommonServices->GetLookup();
        if (lookup && lookup->HasName(name)) {
            lookup->Unregister(name);
        }
    }
}
