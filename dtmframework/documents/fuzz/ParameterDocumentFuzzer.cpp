#include "dtmframework/documents/fuzz/ParameterDocumentFuzzEntry.h"
#include "tools/fuzzing/FuzzTarget.h"

ZELK_FUZZ_TARGET(documents::fuzz::ParameterDocumentFuzzEntry)
