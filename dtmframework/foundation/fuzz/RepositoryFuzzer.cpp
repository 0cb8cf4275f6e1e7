#include "dtmframework/foundation/fuzz/RepositoryFuzzEntry.h"
#include "tools/fuzzing/FuzzTarget.h"

ZELK_FUZZ_TARGET(foundation::fuzz::RepositoryFuzzEntry)
