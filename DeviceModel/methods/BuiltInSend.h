// The two HART send built-ins: Send hands the exchange's status bytes back to the body,
// SendCommand does not.
#pragma once

#include "DeviceModel/commands/CommandIdentifier.h"
#include "DeviceModel/methods/HARTBuiltInComBase.h"

class CBuiltInSend : public CHARTBuiltInComBase {
public:
    // status: three bytes of the caller, or null; command 48 follows only with status bytes.
    CBuiltInSend(IVirtualMemory* dataSet, ICommunication* communication, IIdentificationService* identificationService,
                 CHARTBuiltInMasks* masks, const CCommandIdentifier& command, BYTE* status);

    void Execute() override;

private:
    CCommandIdentifier m_command;
    BYTE* m_pStatus;
};

class CBuiltInSendCommand : public CHARTBuiltInComBase {
public:
    CBuiltInSendCommand(IVirtualMemory* dataSet, ICommunication* communication,
                        IIdentificationService* identificationService, CHARTBuiltInMasks* masks,
                        const CCommandIdentifier& command);

    void Execute() override;

private:
    CCommandIdentifier m_command;
};
