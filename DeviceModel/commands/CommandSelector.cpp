/*
 * Keeps the command uses registered for each parameter, in separate maps for reading and writing,
 * and returns the first one registered. Lookups go through m_identifiers, while additions go
 * through Own(), which provides a set that may be changed. A selector that is still empty can take
 * over a prepared set without copying it and pays for a copy only when something is added later.
 */
#include "DeviceModel/commands/CommandSelector.h"

#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CommonServices.h"
#include "platform/win32/NumberText.h"

#include <cwchar>

CCommandSelector::CCommandSelector(ICommonServices* commonServices)
    : m_own(std::make_shared<Identifiers>()), m_pCommonServices(commonServices)
{
    // Assigned here and not in the initializer list, because m_identifiers is declared before
    // m_own and would be initialized from a pointer not yet constructed.
    m_identifiers = m_own;
}

CCommandSelector::~CCommandSelector() = default;

void CCommandSelector::AddCommandIdentifier(int parameterId, int commandNumber, int transactionNumber, bool write)
{
    AddPreparedCommandIdentifier(parameterId, CCommandIdentifier(commandNumber, transactionNumber), write);
}

void CCommandSelector::AddPreparedCommandIdentifier(int parameterId, const CCommandIdentifier& identifier, bool write)
{
    Identifiers& identifiers = Own();
    (write ? identifiers.write : identifiers.read)[parameterId].push_back(identifier);
}

void CCommandSelector::AddIdentifiers(const std::shared_ptr<const Identifiers>& identifiers)
{
    if (!identifiers)
        return;
    // Only a selector that is empty in both directions may switch to the given set, as
    // registrations it already had would be lost. Dropping m_own marks the set as shared.
    if (m_identifiers->read.empty() && m_identifiers->write.empty()) {
        m_identifiers = identifiers;
        m_own.reset();
        return;
    }
    Identifiers& own = Own();
    auto append = [](IdentifierMap& to, const IdentifierMap& from) {
        for (const auto& [parameterId, list] : from) {
            std::vector<CCommandIdentifier>& kept = to[parameterId];
            kept.insert(kept.end(), list.begin(), list.end());
        }
    };
    append(own.read, identifiers->read);
    append(own.write, identifiers->write);
}

CCommandSelector::Identifiers& CCommandSelector::Own()
{
    if (!m_own) {
        // The shared set is copied before the change, so other holders of it do not see the
        // addition.
        m_own = std::make_shared<Identifiers>(*m_identifiers);
        m_identifiers = m_own;
    }
    return *m_own;
}

CCommandIdentifier CCommandSelector::GetCommandIdentifierForParameter(int parameterId, bool write) const
{
    const IdentifierMap& map = Map(write);
    auto it = map.find(parameterId);
    if (it != map.end() && !it->second.empty()) {
        return it->second.front();
    }
    if (m_pCommonServices && m_pCommonServices->GetLogger()) {
        // The longer text has 38 characters before the number; with at most 11 for the id and the
        // terminator it needs 50 of the 64 places.
        wchar_t text[64];
        platform::SwPrintF(
            text, 64, write ? L"No command to write parameter with ID %d" : L"No command to read parameter with ID %d",
            parameterId);
        m_pCommonServices->GetLogger()->Log(0, _bstr_t(text), _bstr_t(L""));
    }
    const _bstr_t message =
        GetLanguageText(write ? L"COMMAND_SELECTOR_NO_COMMAND_WRITE" : L"COMMAND_SELECTOR_NO_COMMAND_READ");
    throw CBaseException(
        FormatLocation(L"CCommandSelector::GetCommandIdentifierForParameter", L"CommandSelection", write ? 177 : 163),
        512, message);
}

std::map<int, std::vector<CCommandIdentifier>> CCommandSelector::GetAllIdentifiers(bool write) const
{
    return Map(write);
}

bool CCommandSelector::HasReadCommand(int parameterId) const
{
    return m_identifiers->read.count(parameterId) != 0;
}

bool CCommandSelector::HasWriteCommand(int parameterId) const
{
    return m_identifiers->write.count(parameterId) != 0;
}
