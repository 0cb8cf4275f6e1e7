/*
 * Runs the kept fuzz inputs of the StreamWrapper and Repository corpora through their fuzz entry
 * functions, so that ordinary test runs repeat them too.
 */
#include "dtmframework/foundation/fuzz/RepositoryFuzzEntry.h"
#include "dtmframework/foundation/fuzz/StreamWrapperFuzzEntry.h"
#include "platform/fuzz/KeptInputs.h"

TEST(FoundationFuzzInputs, StreamItemsHoldTheirProperties)
{
    fuzzing::ExpectKeptInputsHold(foundation::fuzz::StreamWrapperFuzzEntry, ZELK_FUZZ_CORPUS, "StreamWrapper");
}

TEST(FoundationFuzzInputs, RepositoryStreamsHoldTheirProperties)
{
    fuzzing::ExpectKeptInputsHold(foundation::fuzz::RepositoryFuzzEntry, ZELK_FUZZ_CORPUS, "Repository");
}
