#include "DeviceModel/commands/fuzz/HartReplyFuzzEntry.h"
#include "tools/fuzzing/FuzzTarget.h"

ZELK_FUZZ_TARGET(model::fuzz::HartReplyFuzzEntry)
