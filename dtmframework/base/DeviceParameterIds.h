// The ids of the device's parameters that the DTM's own code and its controls' views both name.
#pragma once

#include "platform/com/Types.h"

namespace device_parameters {

// The standard HART parameters: the tag and the device status of every reply.
inline constexpr LONG kTag = -254;
inline constexpr LONG kDeviceStatus = -256;
inline constexpr LONG kSerialNumber = 417;
// The write protection (0 off, 1 on, others as the device reports them).
inline constexpr LONG kWriteProtect = 471;
inline constexpr LONG kExtendedDeviceStatus = 479;
inline constexpr LONG kLongTag = 501;
inline constexpr LONG kLoopCurrent = 531;
inline constexpr LONG kUpperRangeValue = 536;
inline constexpr LONG kLowerRangeValue = 537;
// The device variable that the primary variable maps.
inline constexpr LONG kPrimaryVariableCode = 539;
// The linearisation table: its 32 x values from the first, then its 32 y values.
inline constexpr LONG kLinearisationFirstX = 90000;
inline constexpr LONG kLinearisationFirstY = 90032;
// The picture of the device's NE 107 status.
inline constexpr LONG kNe107StatusImage = 80013;

} // namespace device_parameters
