// The check whether the connected device is the device type this DTM serves.
#pragma once

#include "platform/com/Bstr.h"

class IIdentificationService {
public:
    virtual ~IIdentificationService() = default;
    // True when the connected device answers with the expected identity. The HART check never
    // throws; a device's own check may let the failure of its further steps reach the caller.
    virtual bool IsExpectedDeviceTypeConnected() = 0;
    // The translated text explaining the last failed check.
    virtual _bstr_t GetErrorMessage() = 0;
};
