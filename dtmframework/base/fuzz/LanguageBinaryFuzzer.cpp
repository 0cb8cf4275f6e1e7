#include "dtmframework/base/fuzz/LanguageBinaryFuzzEntry.h"
#include "tools/fuzzing/FuzzTarget.h"

ZELK_FUZZ_TARGET(base::fuzz::LanguageBinaryFuzzEntry)
