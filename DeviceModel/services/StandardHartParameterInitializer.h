// The three standard HART parameters that every data set holds before its generated table:
// -255 "polling_address", -254 "tag" and -256 "device_status".
#pragma once

#include "DeviceModel/services/InitializerBase.h"

#include "dtmframework/base/DeviceParameterIds.h"
#include "platform/com/Types.h"

constexpr LONG STANDARD_HART_TAG = device_parameters::kTag;
constexpr LONG STANDARD_HART_POLLING_ADDRESS = -255;
constexpr LONG STANDARD_HART_DEVICE_STATUS = device_parameters::kDeviceStatus;

class CStandardHartParameterInitializer : public CParameterInitializerBase {
public:
    using CParameterInitializerBase::CParameterInitializerBase;
    // Failures are not caught here: they leave to the caller.
    void Initialize() override;
};
