/*
 * Hands the VARIANT round-trip check to the fuzz target macro.
 */
#include "platform/com/fuzz/VariantStreamFuzzEntry.h"
#include "platform/fuzz/FuzzTarget.h"

ZELK_FUZZ_TARGET(platform::com::fuzz::VariantStreamFuzzEntry)
