#include "dtmframework/documents/fuzz/PersistenceStreamFuzzEntry.h"
#include "tools/fuzzing/FuzzTarget.h"

ZELK_FUZZ_TARGET(documents::fuzz::PersistenceStreamFuzzEntry)
