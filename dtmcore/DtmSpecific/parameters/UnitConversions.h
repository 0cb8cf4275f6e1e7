// The amount of each volume unit of the guided setup in one litre, and the conversion of a volume
// between two of them. Percent and the customer's own unit count one to one with litres.
#pragma once

#include "platform/com/Types.h"

#include <optional>

// The amount of the unit in one litre; none for a code that is not a volume unit of the device.
std::optional<double> VolumeUnitFactor(DWORD unit);

// value / factor(from) * factor(to). False, and result left as it is, when either unit has no
// factor: an unknown unit never divides by zero nor turns a volume into 0.
bool ConvertVolume(double value, DWORD fromUnit, DWORD toUnit, double& result);
