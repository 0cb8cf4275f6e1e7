/*
 * Replays the kept inputs of the two document fuzz entries as ordinary tests, giving each entry
 * the common corpus setting and the name of its own input set.
 */
#include "dtmframework/documents/fuzz/ParameterDocumentFuzzEntry.h"
#include "dtmframework/documents/fuzz/PersistenceStreamFuzzEntry.h"
#include "platform/fuzz/KeptInputs.h"

TEST(DocumentsFuzzInputs, SavedDataSetsHoldTheirProperties)
{
    fuzzing::ExpectKeptInputsHold(documents::fuzz::PersistenceStreamFuzzEntry, ZELK_FUZZ_CORPUS, "PersistenceStream");
}

TEST(DocumentsFuzzInputs, FrameParameterDocumentsHoldTheirProperties)
{
    fuzzing::ExpectKeptInputsHold(documents::fuzz::ParameterDocumentFuzzEntry, ZELK_FUZZ_CORPUS, "ParameterDocument");
}
