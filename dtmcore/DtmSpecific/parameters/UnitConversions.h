// The size of the device's volume and density units, and the conversion of a value between two
// units of one kind. Percent and the customer's own volume unit count one to one with litres.
#pragma once

#include "platform/com/Types.h"

#include <optional>

// The amount of the volume unit in one litre; none for a code that is no volume unit of a fixed
// size (volumes at reference conditions and units of several definitions have none).
std::optional<double> VolumeUnitFactor(DWORD unit);
// The amount of the density unit in one kilogram per litre; none for a code that is no density
// unit of a fixed size (specific gravity and the degree scales have none).
std::optional<double> DensityUnitFactor(DWORD unit);

// value / factor(from) * factor(to). False, and result left as it is, when either unit has no
// factor: an unknown unit never divides by zero nor turns a value into 0.
bool ConvertVolume(double value, DWORD fromUnit, DWORD toUnit, double& result);
bool ConvertDensity(double value, DWORD fromUnit, DWORD toUnit, double& result);
