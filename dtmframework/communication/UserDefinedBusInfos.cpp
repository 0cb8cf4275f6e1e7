/*
 * Maps protocol texts to prototypes; the mutex guards the map, not the use of a prototype that
 * Find returned.
 */
#include "dtmframework/communication/UserDefinedBusInfos.h"

CBusInformation* CUserDefinedBusInfos::Find(const _bstr_t& protocolId)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_prototypes.find(protocolId.wstr());
    return found == m_prototypes.end() ? nullptr : found->second.get();
}

void CUserDefinedBusInfos::Add(const _bstr_t& protocolId, std::unique_ptr<CBusInformation> prototype)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Replacing destroys the former prototype, so pointers to it from Find end here.
    m_prototypes[protocolId.wstr()] = std::move(prototype);
}

CUserDefinedBusInfos& CUserDefinedBusInfos::GetInstance()
{
    static CUserDefinedBusInfos instance;
    return instance;
}
