// The ids of the parameters that only the DTM's code names: the index of the device variable that
// a command addresses, and the DTM's own helper variables.
#pragma once

#include "platform/com/Types.h"

namespace device_parameters {

// The index parameter that selects the device variable of the commands that address one.
inline constexpr LONG kDeviceVariableCode = 538;
// The volume units of the device and the copy that the guided set-up edits.
inline constexpr LONG kVolumeUnits = 162;
inline constexpr LONG kGuidedVolumeUnits = 189;
// The access level that the factory access grants (0, 1 or 2).
inline constexpr LONG kFactoryAccessLevel = 80001;
// The picture that shows the guided set-up's step.
inline constexpr LONG kBreadcrumbImage = 80002;
// The lists of the methods whose start warns of the loop, and of those whose warning names what
// they reset.
inline constexpr LONG kLoopWarningMethods = 80004;
inline constexpr LONG kWithoutLoopWarningMethods = 80005;

} // namespace device_parameters
