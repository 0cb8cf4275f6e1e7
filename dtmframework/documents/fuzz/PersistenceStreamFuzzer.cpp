/*
 * Hands the persistence stream check to the fuzz target macro.
 */
#include "dtmframework/documents/fuzz/PersistenceStreamFuzzEntry.h"
#include "platform/fuzz/FuzzTarget.h"

ZELK_FUZZ_TARGET(documents::fuzz::PersistenceStreamFuzzEntry)
