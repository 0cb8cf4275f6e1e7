/*
 * Hands the parameter document check to the fuzz target macro.
 */
#include "dtmframework/documents/fuzz/ParameterDocumentFuzzEntry.h"
#include "platform/fuzz/FuzzTarget.h"

ZELK_FUZZ_TARGET(documents::fuzz::ParameterDocumentFuzzEntry)
