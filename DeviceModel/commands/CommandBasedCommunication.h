// The command-level side of the communication service, used by the command data code and the
// optimizer.
#pragma once

#include "DeviceModel/commands/CommandIdentifier.h"

class CCommandAssembler;
class CCommandSelector;

class ICommandBasedCommunication {
public:
    virtual ~ICommandBasedCommunication() = default;
    virtual CCommandAssembler* GetCommandAssembler() = 0;
    virtual CCommandSelector* GetCommandSelector() = 0;
    // Run one command with its parameter actions; throw on failure.
    virtual void ExecuteReadCommand(CCommandIdentifier& identifier) = 0;
    virtual void ExecuteWriteCommand(CCommandIdentifier& identifier) = 0;
    // Throw when the parameter has no such command.
    virtual CCommandIdentifier GetCommandIdentifierForParameterRead(int parameterId) = 0;
    virtual CCommandIdentifier GetCommandIdentifierForParameterWrite(int parameterId) = 0;
};
