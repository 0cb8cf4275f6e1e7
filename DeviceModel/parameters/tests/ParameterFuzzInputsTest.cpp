/*
 * Runs the fuzz entry for parameter texts over the kept ParameterText inputs.
 */
#include "DeviceModel/parameters/fuzz/ParameterTextFuzzEntry.h"
#include "platform/fuzz/KeptInputs.h"

TEST(ParameterFuzzInputs, TypedTextsHoldTheirProperties)
{
    fuzzing::ExpectKeptInputsHold(model::fuzz::ParameterTextFuzzEntry, ZELK_FUZZ_CORPUS, "ParameterText");
}
