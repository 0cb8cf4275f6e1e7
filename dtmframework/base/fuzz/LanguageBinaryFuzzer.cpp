/*
 * Makes the binary language file entry a fuzz target.
 */
#include "dtmframework/base/fuzz/LanguageBinaryFuzzEntry.h"
#include "platform/fuzz/FuzzTarget.h"

ZELK_FUZZ_TARGET(base::fuzz::LanguageBinaryFuzzEntry)
