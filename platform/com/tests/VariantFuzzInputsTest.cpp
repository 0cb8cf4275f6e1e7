/*
 * Runs the kept "VariantStream" inputs through the fuzz entry as an ordinary test.
 */
#include "platform/com/fuzz/VariantStreamFuzzEntry.h"
#include "platform/fuzz/KeptInputs.h"

TEST(VariantFuzzInputs, StreamFormsHoldTheirProperties)
{
    fuzzing::ExpectKeptInputsHold(platform::com::fuzz::VariantStreamFuzzEntry, ZELK_FUZZ_CORPUS, "VariantStream");
}
