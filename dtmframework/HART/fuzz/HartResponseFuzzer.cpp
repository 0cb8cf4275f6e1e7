/*
 * Hands the checks on HART frame answers to the fuzzing macro.
 */
#include "dtmframework/HART/fuzz/HartResponseFuzzEntry.h"
#include "platform/fuzz/FuzzTarget.h"

ZELK_FUZZ_TARGET(hart::fuzz::HartResponseFuzzEntry)
