// The two orders to reset the transmitter's configuration that command 199 carries in
// v_reset_cfg_mode: to the delivery default and to the factory default. Both are 16-bit codes.
#pragma once

#include "platform/com/Types.h"

inline constexpr DWORD RESET_TO_DELIVERY_DEFAULT = 0x0100;
inline constexpr DWORD RESET_TO_FACTORY_DEFAULT = 0x0200;
