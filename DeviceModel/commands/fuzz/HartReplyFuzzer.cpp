/*
 * Makes HartReplyFuzzEntry the entry function of a fuzz target.
 */
#include "DeviceModel/commands/fuzz/HartReplyFuzzEntry.h"
#include "platform/fuzz/FuzzTarget.h"

ZELK_FUZZ_TARGET(model::fuzz::HartReplyFuzzEntry)
