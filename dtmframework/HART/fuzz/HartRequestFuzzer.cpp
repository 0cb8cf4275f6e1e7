#include "dtmframework/HART/fuzz/HartRequestFuzzEntry.h"
#include "tools/fuzzing/FuzzTarget.h"

ZELK_FUZZ_TARGET(hart::fuzz::HartRequestFuzzEntry)
