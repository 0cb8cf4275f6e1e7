// The action-method initializer of the device: this device has no action methods, so it builds
// nothing. The method initializer runs it after the device methods.
#pragma once

#include "DeviceModel/services/InitializerBase.h"

class CActionMethodInitializer : public CMethodInitializerBase {
public:
    using CMethodInitializerBase::CMethodInitializerBase;
    ~CActionMethodInitializer() override = default;

    void Initialize() override {}
};
