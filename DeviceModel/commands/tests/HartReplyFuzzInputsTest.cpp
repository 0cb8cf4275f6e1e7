#include "DeviceModel/commands/fuzz/HartReplyFuzzEntry.h"
#include "tools/fuzzing/KeptInputs.h"

TEST(HartReplyFuzzInputs, RefusedRepliesChangeNoStoredValue)
{
    fuzzing::ExpectKeptInputsHold(model::fuzz::HartReplyFuzzEntry, ZELK_FUZZ_CORPUS, "HartReply");
}
