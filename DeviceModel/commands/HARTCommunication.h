// The HART side of the communication service, used by device methods and nested executions.
#pragma once

#include "DeviceModel/commands/CommandIdentifier.h"
#include "dtmframework/HART/HartAccessSynchron.h"

#include "platform/com/Bstr.h"

class IHARTCommunication {
public:
    virtual ~IHARTCommunication() = default;
    virtual CDataExchangeStatus ExecuteCommand(CCommandIdentifier& identifier) = 0;
    // The command's request values as the active data set shows them, edit buffer included, become
    // the values that its next execution sends (a device method's assignments).
    virtual void TakeOverRequestValues(const CCommandIdentifier& identifier) = 0;
    virtual void SuppressResponseCodeReports(bool suppress) = 0;
    virtual _bstr_t ExecuteRawCommand(CCommandIdentifier& identifier, CDataExchangeStatus& status) = 0;
    virtual void SetReadAdditionalStatus(bool read) = 0;
    virtual bool GetReadAdditionalStatus() = 0;
};
