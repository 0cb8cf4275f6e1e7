// The device-status page: the set bits of a device status byte, grouped by their status class,
// with an OK button.
#pragma once

#include "DeviceModel/methods/BuiltInUIBase.h"

class CMethodEnvironment;

class CBuiltInDisplayDeviceStatus : public CBuiltInUIBase {
public:
    CBuiltInDisplayDeviceStatus(const _bstr_t& title, CMethodEnvironment* environment, BYTE deviceStatus);

    bool WaitsForResponse() const override { return true; }

    // The language text of "DISPLAY_DEVICE_STATUS", ": \n", then one line per set bit of the
    // device-status parameter (-256) of the active data set: class name, ": ", description; the
    // classes in the order ERROR, WARNING, INFO, NORMAL, MAINTENANCE_REQUIRED,
    // OUT_OF_SPECIFICATION, FUNCTION_CHECK, FAILURE, NO_EFFECT. Empty when the parameter is no
    // 8-bit bit enumeration.
    static _bstr_t StatusText(CMethodEnvironment* environment, BYTE deviceStatus);

private:
    CMethodEnvironment* m_pEnvironment;
};
