/*
 * Replays the kept corpus inputs through the HART request and response fuzz entries, so that an
 * ordinary test run checks their properties too.
 */
#include "dtmframework/HART/fuzz/HartRequestFuzzEntry.h"
#include "dtmframework/HART/fuzz/HartResponseFuzzEntry.h"
#include "platform/fuzz/KeptInputs.h"

TEST(HartFuzzInputs, FrameAnswersHoldTheirProperties)
{
    fuzzing::ExpectKeptInputsHold(hart::fuzz::HartResponseFuzzEntry, ZELK_FUZZ_CORPUS, "HartResponse");
}

TEST(HartFuzzInputs, DataExchangeRequestsHoldTheirProperties)
{
    fuzzing::ExpectKeptInputsHold(hart::fuzz::HartRequestFuzzEntry, ZELK_FUZZ_CORPUS, "HartRequest");
}
