#include "platform/com/fuzz/VariantStreamFuzzEntry.h"
#include "tools/fuzzing/FuzzTarget.h"

ZELK_FUZZ_TARGET(platform::com::fuzz::VariantStreamFuzzEntry)
