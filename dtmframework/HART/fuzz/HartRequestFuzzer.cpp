/*
 * Registers the round-trip check of HART requests as a fuzz target.
 */
#include "dtmframework/HART/fuzz/HartRequestFuzzEntry.h"
#include "platform/fuzz/FuzzTarget.h"

ZELK_FUZZ_TARGET(hart::fuzz::HartRequestFuzzEntry)
