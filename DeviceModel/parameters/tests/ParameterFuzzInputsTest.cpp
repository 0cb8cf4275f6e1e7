#include "DeviceModel/parameters/fuzz/ParameterTextFuzzEntry.h"
#include "tools/fuzzing/KeptInputs.h"

TEST(ParameterFuzzInputs, TypedTextsHoldTheirProperties)
{
    fuzzing::ExpectKeptInputsHold(model::fuzz::ParameterTextFuzzEntry, ZELK_FUZZ_CORPUS, "ParameterText");
}
