/*
 * Registers the stream wrapper round-trip check as a fuzz target.
 */
#include "dtmframework/foundation/fuzz/StreamWrapperFuzzEntry.h"
#include "platform/fuzz/FuzzTarget.h"

ZELK_FUZZ_TARGET(foundation::fuzz::StreamWrapperFuzzEntry)
