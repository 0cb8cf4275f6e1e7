/*
 * Makes the XML language file entry a fuzz target.
 */
#include "dtmframework/base/fuzz/LanguageXmlFuzzEntry.h"
#include "platform/fuzz/FuzzTarget.h"

ZELK_FUZZ_TARGET(base::fuzz::LanguageXmlFuzzEntry)
