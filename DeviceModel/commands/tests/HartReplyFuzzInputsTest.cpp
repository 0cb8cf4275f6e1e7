/*
 * Replays the kept fuzz inputs through the HART reply entry as a test.
 */
#include "DeviceModel/commands/fuzz/HartReplyFuzzEntry.h"
#include "platform/fuzz/KeptInputs.h"

TEST(HartReplyFuzzInputs, RefusedRepliesChangeNoStoredValue)
{
    fuzzing::ExpectKeptInputsHold(model::fuzz::HartReplyFuzzEntry, ZELK_FUZZ_CORPUS, "HartReply");
}
