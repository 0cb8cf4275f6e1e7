/*
 * Runs one HART command through the base class's Exchange, in one variant with the caller's status
 * buffer and in the other without one.
 */
#include "DeviceModel/methods/BuiltInSend.h"

CBuiltInSend::CBuiltInSend(IVirtualMemory* dataSet, ICommunication* communication,
                           IIdentificationService* identificationService, CHARTBuiltInMasks* masks,
                           const CCommandIdentifier& command, BYTE* status)
    : CHARTBuiltInComBase(dataSet, communication, identificationService, masks), m_command(command), m_pStatus(status)
{
}

void CBuiltInSend::Execute()
{
    // The pointer is kept from construction until this call, so the caller's buffer must still
    // exist here. A null pointer also turns the third argument false.
    Exchange(m_command, m_pStatus, m_pStatus != nullptr, L"CBuiltInSend::Execute");
}

CBuiltInSendCommand::CBuiltInSendCommand(IVirtualMemory* dataSet, ICommunication* communication,
                                         IIdentificationService* identificationService, CHARTBuiltInMasks* masks,
                                         const CCommandIdentifier& command)
    : CHARTBuiltInComBase(dataSet, communication, identificationService, masks), m_command(command)
{
}

void CBuiltInSendCommand::Execute()
{
    // No status bytes go back to the caller, yet the third argument is fixed to true here, unlike
    // in CBuiltInSend.
    Exchange(m_command, nullptr, true, L"CBuiltInSendCommand::Execute");
}
