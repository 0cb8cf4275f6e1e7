/*
 * Registers WebAddressFuzzEntry as a fuzz target through the macro.
 */
#include "platform/components/fuzz/WebAddressFuzzEntry.h"
#include "platform/fuzz/FuzzTarget.h"

ZELK_FUZZ_TARGET(platform::components::fuzz::WebAddressFuzzEntry)
