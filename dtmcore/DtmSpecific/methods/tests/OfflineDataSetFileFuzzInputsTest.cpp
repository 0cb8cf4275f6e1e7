/*
 * Replays the kept corpus files through the entry function that the fuzzer uses, as an ordinary
 * test.
 */
#include "dtmcore/DtmSpecific/methods/fuzz/OfflineDataSetFileFuzzEntry.h"
#include "platform/fuzz/KeptInputs.h"

#include <gtest/gtest.h>

TEST(OfflineDataSetFileFuzzInputs, KeptFilesAreReadOrRefusedWithoutChangingAnything)
{
    fuzzing::ExpectKeptInputsHold(methods::fuzz::OfflineDataSetFileFuzzEntry, ZELK_FUZZ_CORPUS, "OfflineDataSetFile");
}
