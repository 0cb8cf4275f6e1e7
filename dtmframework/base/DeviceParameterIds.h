// The ids of the device's parameters that the DTM's own code and its controls' views both name.
#pragma once

#include "platform/com/Types.h"

namespace device_parameters {

inline constexpr LONG kLoopCurrent = 531;
inline constexpr LONG kUpperRangeValue = 536;
inline constexpr LONG kLowerRangeValue = 537;
// The device variable that the primary variable maps.
inline constexpr LONG kPrimaryVariableCode = 539;
// The linearisation table: its 32 x values from the first, then its 32 y values.
inline constexpr LONG kLinearisationFirstX = 90000;
inline constexpr LONG kLinearisationFirstY = 90032;

} // namespace device_parameters
