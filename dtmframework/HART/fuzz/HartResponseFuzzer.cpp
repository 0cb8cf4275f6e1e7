#include "dtmframework/HART/fuzz/HartResponseFuzzEntry.h"
#include "tools/fuzzing/FuzzTarget.h"

ZELK_FUZZ_TARGET(hart::fuzz::HartResponseFuzzEntry)
