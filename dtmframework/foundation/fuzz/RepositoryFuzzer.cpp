/*
 * Registers the repository round-trip check as a fuzz target.
 */
#include "dtmframework/foundation/fuzz/RepositoryFuzzEntry.h"
#include "platform/fuzz/FuzzTarget.h"

ZELK_FUZZ_TARGET(foundation::fuzz::RepositoryFuzzEntry)
