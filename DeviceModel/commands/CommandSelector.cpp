#include "DeviceModel/commands/CommandSelector.h"

#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CommonServices.h"
#include "platform/win32/NumberText.h"

#include <cwchar>

CCommandSelector::CCommandSelector(ICommonServices* commonServices) : m_pCommonServices(commonServices) {}

CCommandSelector::~CCommandSelector() = default;

void CCommandSelector::AddCommandIdentifier(int parameterId, int commandNumber, int transactionNumber, bool write)
{
    AddPreparedCommandIdentifier(parameterId, CCommandIdentifier(commandNumber, transactionNumber), write);
}

void CCommandSelector::AddPreparedCommandIdentifier(int parameterId, const CCommandIdentifier& identifier, bool write)
{
    IdentifierMap& map = write ? m_writeMap : m_readMap;
    map[parameterId].push_back(identifier);
}

CCommandIdentifier CCommandSelector::GetCommandIdentifierForParameter(int parameterId, bool write) const
{
    const IdentifierMap& map = write ? m_writeMap : m_readMap;
    auto it = map.find(parameterId);
    if (it != map.end() && !it->second.empty()) {
        return it->second.front();
    }
    if (m_pCommonServices && m_pCommonServices->GetLogger()) {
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
    return write ? m_writeMap : m_readMap;
}

bool CCommandSelector::HasReadCommand(int parameterId) const
{
    return m_readMap.count(parameterId) != 0;
}

bool CCommandSelector::HasWriteCommand(int parameterId) const
{
    return m_writeMap.count(parameterId) != 0;
}
