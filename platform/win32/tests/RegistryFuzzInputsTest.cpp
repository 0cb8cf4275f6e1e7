/*
 * Runs the kept fuzz inputs through the registry file entry as an ordinary test.
 */
#include "platform/win32/fuzz/RegistryFileFuzzEntry.h"
#include "platform/fuzz/KeptInputs.h"

TEST(RegistryFuzzInputs, RegistryFilesHoldTheirProperties)
{
    fuzzing::ExpectKeptInputsHold(platform::win32::fuzz::RegistryFileFuzzEntry, ZELK_FUZZ_CORPUS, "RegistryFile");
}
