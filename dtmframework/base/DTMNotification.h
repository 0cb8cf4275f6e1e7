// What the DTM base offers its services for reporting to the frame application.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

class IDTMNotification {
public:
    virtual ~IDTMNotification() = default;
    // Sends the text to the frame as an error message; a failure never reaches the caller.
    virtual void SignalError(const _bstr_t& text) = 0;
    // Reports progress to the frame; may be called from any thread; never raises.
    virtual void SignalProgress(const _bstr_t& text, SHORT percent, bool show) = 0;
};

class IDTMStatus {
public:
    virtual ~IDTMStatus() = default;
    // Stores whether the device holds data modified by the DTM and tells the controls.
    virtual void SetIsModifiedInDevice(bool modified) = 0;
    // The FDT version of the frame, as the version extender reports it: 0 FDT 1.2, 1 FDT 1.2.1;
    // 0 while no extender is selected.
    virtual LONG GetFdtVersion() { return 0; }
    // Stores the data-set state (1 "validModified", 2 "invalidModified", 3 "allDataLoaded", any
    // other value "default") and tells the controls when it changed.
    virtual void SetDataSetState(LONG state) = 0;
};
