#include "dtmframework/base/fuzz/LanguageXmlFuzzEntry.h"
#include "tools/fuzzing/FuzzTarget.h"

ZELK_FUZZ_TARGET(base::fuzz::LanguageXmlFuzzEntry)
