// The built-in library of a HART method: the general built-ins, the two HART sends and the three
// pages that show what happened on the device.
#pragma once

#include "DeviceModel/commands/CommandIdentifier.h"
#include "DeviceModel/methods/BuiltInLibraryBase.h"

class CHARTBuiltInMasks;

class CHARTBuiltInLibrary : public CBuiltInLibraryBase {
public:
    CHARTBuiltInLibrary(const _bstr_t& title, CMethodEnvironment* environment);

    // One exchange under the masks; status (three bytes, or null) receives the code twice and the
    // device status byte. 0; a failed exchange ends the body by CBuiltInAbortException.
    LONG Send(const CCommandIdentifier& command, BYTE* status);
    LONG SendCommand(const CCommandIdentifier& command);
    // Pages that wait for OK; cancel_exception when the method is cancelled meanwhile.
    void DisplayResponseStatus(LONG command, BYTE responseCode);
    void DisplayDeviceStatus(BYTE deviceStatus);
    // Shows the message for three seconds; 0.
    LONG DisplayMessage(const _bstr_t& message, const VariableIdList* ids = nullptr);

    CHARTBuiltInMasks* GetHARTMasks() const;
};
