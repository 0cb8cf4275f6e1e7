// The runner of the device's parameter definition: CParameterInitializer inside the exception scope
// that passes a failure on, so that the device model's start-up fails with it.
#pragma once

#include "DeviceModel/services/ParameterInitializerCustom.h"
#include "dtmcore/DtmSpecific/parameters/ParameterInitializer.h"

using CParameterInitializerCustom = CParameterInitializerCustomOf<CParameterInitializer>;
