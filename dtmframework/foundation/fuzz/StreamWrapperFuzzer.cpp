#include "dtmframework/foundation/fuzz/StreamWrapperFuzzEntry.h"
#include "tools/fuzzing/FuzzTarget.h"

ZELK_FUZZ_TARGET(foundation::fuzz::StreamWrapperFuzzEntry)
