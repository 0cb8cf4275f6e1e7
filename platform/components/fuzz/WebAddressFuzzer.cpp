#include "platform/components/fuzz/WebAddressFuzzEntry.h"
#include "tools/fuzzing/FuzzTarget.h"

ZELK_FUZZ_TARGET(platform::components::fuzz::WebAddressFuzzEntry)
